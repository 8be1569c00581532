#ifndef trov_shape_model_h_
#define trov_shape_model_h_
// trov_shape_model: the single-level statistical model of a class of point sets. It joins a linear
// vector model of shape vectors expressed in a reference frame, the aligner that defines that frame
// and the pose carrying a shape into an image, the pose new instances start from, and an optional
// weighted fitter. Fitting happens in trov_shape_model_instance, which clones what it needs.
//
// With a 1-d texture aligner the same class models texture vectors.
//
// Usable model: it has a vector model and an aligner, and the vector model's vectors are point sets
// of the class of the aligner's reference shape (for 2-d sets all x values, then all y values).

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "trov_app_model_base.h"

class kesp_vector_model;
class trov_aligner;
class trov_points;
class trov_shape_wt_fit;

class trov_shape_model : public trov_app_model_base
{
 public:
  //: No vector model, no aligner, empty default pose, no weighted fitter.
  trov_shape_model();
  //: The default construction followed by set(vm, aligner).
  trov_shape_model(const kesp_vector_model& vm, const trov_aligner& aligner);
  trov_shape_model(const trov_shape_model& other);
  trov_shape_model& operator=(const trov_shape_model& other);
  //: Take over other's vector model, aligner, fitter and default pose without copying them; other
  //  is left without them.
  trov_shape_model(trov_shape_model&& other) noexcept;
  trov_shape_model& operator=(trov_shape_model&& other) noexcept;
  ~trov_shape_model() override;

  //: Store clones of vm and aligner, drop the weighted fitter and make the default pose the
  //  aligner's identity.
  void set(const kesp_vector_model& vm, const trov_aligner& aligner);
  //: Replace only the aligner (by a clone); the default pose becomes its identity.
  void set_aligner(const trov_aligner& aligner);

  //: Set the default pose; it must hold the aligner's nTransParams() values (else message, abort).
  void defaultPose(const vnl_vector<double>& pose);
  const vnl_vector<double>& defaultPose() const { return default_pose_; }

  //: Replace the weighted fitter by a clone of f.
  void set_wt_fit(const trov_shape_wt_fit& f);
  //: The weighted fitter, or null.
  const trov_shape_wt_fit* wt_fit() const { return wt_fit_; }
  bool has_wt_fit() const { return wt_fit_ != nullptr; }

  //: The vector model; aborts when there is none.
  kesp_vector_model& model();
  const kesp_vector_model& model() const;
  //: The aligner; aborts when there is none.
  trov_aligner& aligner();
  const trov_aligner& aligner() const;
  //: True when the model holds a vector model / an aligner.
  bool has_model() const { return vm_ != nullptr; }
  bool has_aligner() const { return aligner_ != nullptr; }

  //: The aligner's reference shape; instances clone it to get point sets of the right class.
  const trov_points& reference_points() const;

  //: Number of shape parameters: the vector model's n_params.
  int n_params() const;
  //: The variance of each mode in the vector model's parameter density (empty when the vector
  //  model has no density).
  const vnl_vector<double>& mode_variances() const;
  //: Number of points of a model shape; 0 without an aligner.
  int n_points() const;

  //: True when both models hold vector models, aligners and weighted fitters of the same classes
  //  (or both lack one). Contents are not compared.
  bool operator==(const trov_shape_model& other) const;
  bool operator!=(const trov_shape_model& other) const { return !(*this == other); }

  //: "trov_shape_model".
  std::string is_a() const override;
  trov_app_model_base* clone() const override;
  //: A line break, then "Vector Model: ", "Aligner: ", "Default Transform: (...)" and
  //  "Weighted Fitter: " lines; no line break after the last.
  void print_summary(std::ostream& os) const override;
  //: short 1, vector model, aligner (polymorphic pointers), default pose, weighted fitter.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write. A damaged record (including an aligner that could align no
  //  points, trov_aligner::points_problem, and a default pose whose length does not fit the
  //  aligner read) reports an "I/O ERROR: ", puts the stream into its bad state and leaves
  //  the model as it was; a version other than 1 prints its message and does the same.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  void release();

  kesp_vector_model* vm_ = nullptr;
  trov_aligner* aligner_ = nullptr;
  vnl_vector<double> default_pose_;
  trov_shape_wt_fit* wt_fit_ = nullptr;
};

//: Class name, ": " and the summary with the indentation raised.
std::ostream& operator<<(std::ostream& os, const trov_shape_model& m);
void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_model& m);
void vsl_b_read(vsl_b_istream& bfs, trov_shape_model& m);
void vsl_print_summary(std::ostream& os, const trov_shape_model& m);

#endif // trov_shape_model_h_
