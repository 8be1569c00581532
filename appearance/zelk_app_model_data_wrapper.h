#ifndef zelk_app_model_data_wrapper_h_
#define zelk_app_model_data_wrapper_h_
//:
// \file
// \brief The combined vectors of an appearance model, made on the fly from shape parameters and
// texture samples.

#include <string>

#include <vnl/vnl_vector.h>

#include <ozb_data_wrapper.h>
#include <trov_points_1d.h>
#include <trov_shape_model_instance.h>

class zelk_app_model;

//: Walks a wrapper of shape-parameter vectors and a wrapper of texture samples together (neither
// owned; both must outlive this wrapper) and presents, for each pair, the combined vector of the
// appearance model (not owned): the texture is fitted by the model's texture shape model (3
// iterations: texture pose, projection onto the texture modes, limits) and joined with the
// weighted shape parameters (zelk_app_model::combined_vector). The appearance model must refer to
// its shape model and hold its texture model.
class zelk_app_model_data_wrapper : public ozb_data_wrapper<vnl_vector<double>>
{
 public:
  //: Both wrappers are reset and the first combined vector is made. Wrappers of different sizes
  // print "zelk_app_model_data_wrapper::zelk_app_model_data_wrapper", "  Different number of
  // samples in shape and texture data.", "Shapes  : n" and "Textures: m" on the error stream, and
  // abort.
  zelk_app_model_data_wrapper(ozb_data_wrapper<vnl_vector<double>>& shape_data,
                              ozb_data_wrapper<vnl_vector<double>>& texture_data, const zelk_app_model& model);

  //: The shape data's size and index.
  unsigned size() const override;
  unsigned index() const override;
  //: Both wrappers back to the first vector; the combined vector is made again.
  void reset() override;
  //: The current combined vector.
  const vnl_vector<double>& current() override;
  //: Both wrappers advance (the shape data first); the combined vector is made when both still
  // hold a vector, else the current vector stays as it was and false is returned.
  bool next() override;
  //: A new wrapper over the same data and model (which resets the shared wrappers).
  ozb_data_wrapper<vnl_vector<double>>* clone() const override;
  //: "zelk_app_model_data_wrapper".
  std::string is_a() const override;
  bool is_class(const std::string& s) const override;
  //: Length of the combined vectors: the numbers of shape and texture parameters together.
  virtual unsigned dimension() const;

 private:
  void make_current();

  const zelk_app_model* model_;
  ozb_data_wrapper<vnl_vector<double>>* shape_data_;
  ozb_data_wrapper<vnl_vector<double>>* texture_data_;
  vnl_vector<double> current_;
  trov_points_1d texture_;
  trov_shape_model_instance texture_instance_;
};

#endif // zelk_app_model_data_wrapper_h_
