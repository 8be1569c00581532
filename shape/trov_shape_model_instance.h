#ifndef trov_shape_model_instance_h_
#define trov_shape_model_instance_h_
// trov_shape_model_instance: one shape described by a trov_shape_model: shape parameters b, a pose
// (model frame to image frame) and an optional offset added to the model-frame points. It yields
// the model-frame points (mean + modes * b + offset) and the image-frame points (the model-frame
// points mapped by the pose), and fits pose and parameters to target points.
//
// A fit alternates, n times: the pose that maps the current model-frame points onto the target
// (the aligner), the target mapped into the model frame and projected onto the modes (the cache),
// and the parameter limiter applied to the result. The same engine fits textures when the model
// holds a 1-d texture aligner.
//
// Use:
//   trov_shape_model_instance inst(model);        // or inst.set_model(model); model outlives inst
//   inst.reset();                                 // per example: parameters 0, offset cleared
//   inst.fitToPoints(target, 5);                  // pose and limited parameters
//   inst.params(); inst.pose(); inst.points();    // image-frame points (brought up to date)
//
// Right after a fit, aligned_target() holds the target mapped into the model frame; the next call
// of points() overwrites that object with the image-frame points. Once bound, the plain fit
// allocates nothing per iteration.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "trov_app_model_instance_base.h"

class kesp_params_limiter;
class kesp_vector_model_cache;
class trov_aligner;
class trov_points;
class trov_shape_model;
class trov_shape_wt_fit;

class trov_shape_model_instance : public trov_app_model_instance_base
{
 public:
  //: Unbound: no model, empty vectors, no clones or point objects.
  trov_shape_model_instance();
  //: The default construction followed by set_model(model).
  explicit trov_shape_model_instance(const trov_shape_model& model);
  trov_shape_model_instance(const trov_shape_model_instance& other);
  trov_shape_model_instance& operator=(const trov_shape_model_instance& other);
  ~trov_shape_model_instance() override;
  //: Exchanges everything the two instances hold (model, owned parts, parameters, pose, offset and
  //  working storage); takes no memory.
  void swap(trov_shape_model_instance& other) noexcept;

  //: Bind to model, which must be a trov_shape_model (not owned; it must outlive the binding).
  //  Clones the model's reference shape (twice, for the two point objects), the vector model's
  //  cache (bound to it, without a mean override), the aligner, the weighted fitter when there is
  //  one and the limiter (bound to the vector model's density). Parameters: kept when non-empty,
  //  else the model's n_params zeros. Pose: the model's default pose when empty, else kept and
  //  checked against the new aligner. The offset is emptied and reset_clears_offset set.
  void set_model(const trov_app_model_base& model) override;
  //: The bound model; aborts when there is none.
  const trov_app_model_base& model() const override;
  const trov_shape_model& shapeModel() const;
  //: True when bound to a model.
  bool is_bound() const { return model_ != nullptr; }

  //: The instance's cache (a clone of the model's); aborts when there is none.
  kesp_vector_model_cache& vmInstance() const;
  //: The instance's aligner (a clone of the model's); aborts when there is none.
  const trov_aligner& aligner() const;
  //: The instance's weighted fitter, or null.
  const trov_shape_wt_fit* wt_fit() const { return wt_fit_; }
  //: Replace the instance's weighted fitter by a clone of f.
  void set_wt_fit(const trov_shape_wt_fit& f);
  //: The instance's limiter, or null when the model's vector model has none.
  const kesp_params_limiter* params_limiter() const { return limiter_; }
  //: Apply the limiter to the parameters in place (the points are recomputed when next asked for).
  void apply_limits();

  //: Fit pose and parameters to target (a point set of the model's class) with n iterations.
  //  Nothing happens when target is the instance's own working points object.
  void fitToPoints(const trov_points& target, int n) override;
  //: As fitToPoints, with one weight per point (wts).
  virtual void fitToPointsWithWts(const trov_points& target, const vnl_vector<double>& wts, int n);
  //: As fitToPointsWithWts, with the parameter density as prior; the weights are multiplied by the
  //  square of the pose's scale (their worth in the model frame).
  virtual void fitToPointsLikely(const trov_points& target, const vnl_vector<double>& wts, int n);
  //: As fitToPoints, with one 2x2 weight matrix per point: wts[0 .. target.n_points()-1], given in
  //  the image frame. Requires a weighted fitter.
  virtual void fitToPointsWithWtMat(const trov_points& target, const vnl_matrix<double>* wts, int n);
  //: reset(), fitToPoints(target, n), then an offset that makes the model-frame points equal the
  //  aligned target.
  void fitToPointsWithOffset(const trov_points& target, int n);

  //: Parameters to zero (same length), offset emptied when reset_clears_offset, the cache's
  //  current mean kept in force.
  void reset() override;
  //: Any length; a shorter vector uses the leading modes only.
  void set_params(const vnl_vector<double>& params) override;
  const vnl_vector<double>& params() const override { return params_; }
  //: Set the pose; while bound it must hold the aligner's nTransParams() values (else abort).
  void pose(const vnl_vector<double>& pose) override;
  const vnl_vector<double>& pose() const override { return pose_; }

  //: The offset added to the model-frame points (empty: none).
  const vnl_vector<double>& offset() const { return offset_; }
  void set_offset(const vnl_vector<double>& offset);
  bool reset_clears_offset() const { return reset_clears_offset_; }
  void set_reset_clears_offset(bool b) { reset_clears_offset_ = b; }

  //: Use mean instead of the vector model's mean (empty: back to the model's mean).
  void setMean(const vnl_vector<double>& mean);
  void setMean(const trov_points& mean);

  //: The model-frame points, brought up to date.
  virtual const trov_points& model_points() const;
  //: The image-frame points, brought up to date.
  const trov_points& points() const override;
  //: Fill pts with the image-frame points of the current parameters and pose, without the offset
  //  and without touching the instance's points.
  void points(trov_points& pts) const;
  //: The working points object: the target mapped into the model frame right after a fit.
  const trov_points& aligned_target() const;
  //: Leaves aligned_target() holding target mapped into the model frame by the current pose (the
  //  aligner's applyInvTrans), as a fit does, and the image-frame points to be recomputed: the last
  //  step of a fit that a caller carried out itself, after setting its pose and parameters.
  //  Nothing happens when target is the working points object itself.
  void set_aligned_target(const trov_points& target);

  //: "trov_shape_model_instance".
  std::string is_a() const override;
  trov_app_model_instance_base* clone() const override;
  //: Line break, "Params: " and the parameters, line break, "Pose  : " and the pose.
  void print_summary(std::ostream& os) const override;
  //: The class name, short 1, the pose and the parameters.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write (another class name, or another version, is reported
  //  and puts the stream into its bad state). Drops the
  //  cache, limiter, fitter and point objects; a bound instance clones the model's aligner again.
  //  Bind again with set_model before use. A read that fails (bad record or no memory) leaves the
  //  instance as it was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  void release();
  void invalidate()
  {
    points_valid_ = false;
    model_points_valid_ = false;
  }
  //: The per-element weights for the cache: wts itself when it has one value per element of the
  //  working vector; point weights repeated for every coordinate block otherwise.
  const vnl_vector<double>& element_wts(const vnl_vector<double>& wts, const char* who);
  void apply_limiter();

  const trov_shape_model* model_ = nullptr;
  kesp_vector_model_cache* cache_ = nullptr;
  trov_aligner* aligner_ = nullptr;
  trov_shape_wt_fit* wt_fit_ = nullptr;
  kesp_params_limiter* limiter_ = nullptr;
  vnl_vector<double> params_;
  vnl_vector<double> pose_;
  vnl_vector<double> offset_;
  bool reset_clears_offset_ = true;
  trov_points* model_pts_ = nullptr;
  trov_points* working_ = nullptr;
  std::vector<vnl_matrix<double>> work_mats_;
  vnl_vector<double> work_wts_;
  vnl_vector<double> work_elem_wts_;
  mutable bool points_valid_ = false;
  mutable bool model_points_valid_ = false;
};

#endif // trov_shape_model_instance_h_
