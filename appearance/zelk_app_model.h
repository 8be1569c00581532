#ifndef zelk_app_model_h_
#define zelk_app_model_h_
//:
// \file
// \brief The appearance model of one pyramid level: texture model, shape model and a combined
// linear model of weighted shape parameters and texture parameters.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include <trov_app_model_base.h>

#include "zelk_texture_model.h"

class vsl_b_ostream;
class vsl_b_istream;
class kesp_vector_model;
class trov_shape_model;

//: The appearance model of one level. It refers to (does not own) the level's shape model, holds
// the texture model by value and owns the combined model of the combined vectors
//   x = (w_s[0] b_s[0], ..., w_s[n_s-1] b_s[n_s-1], b_t[0], ..., b_t[n_t-1])
// where n_s and n_t are the numbers of shape and texture parameters.
//
// Record: short 1, the texture model's record, the combined model as a polymorphic pointer, the
// shape weights, the texture residual variances. The shape-model reference is not stored: the
// multi-resolution model sets it after reading (zelk_mr_app_model::link_levels).
class zelk_app_model : public trov_app_model_base
{
 public:
  //: No shape model, default texture model, no combined model, empty vectors.
  zelk_app_model();
  zelk_app_model(const zelk_app_model& other);
  //: Copies the shape-model reference, the texture model and both vectors, and clones the combined
  // model.
  zelk_app_model& operator=(const zelk_app_model& other);
  //: Takes over the other's texture model, combined model and vectors (the other is left with
  // whatever this one held) and its shape-model reference; allocates nothing.
  zelk_app_model& operator=(zelk_app_model&& other);
  ~zelk_app_model() override;

  //: The shape model; "zelk_app_model::shapeModel() No model defined." and abort when none.
  const trov_shape_model& shapeModel() const;
  //: The shape model, or null.
  const trov_shape_model* shape_model_ptr() const { return shape_model_; }
  //: Stores the reference (not owned).
  void set_shape_model(const trov_shape_model& shape_model) { shape_model_ = &shape_model; }

  //: The combined model; "zelk_app_model::model() No model defined." and abort when none.
  const kesp_vector_model& model() const;
  kesp_vector_model& model();
  //: True when a combined model is held.
  bool has_model() const { return combined_ != nullptr; }
  //: Number of combined parameters (aborts like model()).
  int n_params() const;
  //: The variance of each combined parameter, from the combined model's density (aborts like
  // model(); empty when the combined model has no density).
  const vnl_vector<double>& param_variances() const;

  const zelk_texture_model& texture_model() const { return texture_model_; }
  zelk_texture_model& texture_model() { return texture_model_; }

  //: Stores the shape-model reference, a clone of combined and the weights; empties the texture
  // residual variances.
  void set(const trov_shape_model& shape_model, const kesp_vector_model& combined,
           const vnl_vector<double>& shape_weights);
  //: As above, and assigns the texture model.
  void set(const trov_shape_model& shape_model, const zelk_texture_model& texture_model,
           const kesp_vector_model& combined, const vnl_vector<double>& shape_weights);

  //: One weight per shape parameter.
  const vnl_vector<double>& shape_weights() const { return w_s_; }

  void set_texture_res_var(const vnl_vector<double>& v) { tex_res_var_ = v; }
  //: The own texture residual variances when there are any, else the residual variances of the
  // texture model's vector model.
  const vnl_vector<double>& texture_res_var() const;

  //: The control-point scale of the texture model's region.
  double region_scale() const;

  //: Why the sizes of this level's parts disagree, so that a fit would stop the program, or "":
  // fewer shape weights than shape parameters, a combined model whose vectors are not as long as
  // the shape and texture parameters together, or a sampler whose texture vectors
  // (zelk_region_sampler::long_vector_size) are not as long as the texture model's. Parts that are
  // missing are not asked about.
  std::string size_problem() const;

  //: x := (w_s . b_s, 0 ..., b_t, 0 ...), of n_s + n_t elements (x is resized only when its length
  // differs). b_s must not be longer than n_s, b_t not longer than n_t, and the weights must cover
  // b_s; otherwise a message and abort.
  void combined_vector(vnl_vector<double>& x, const vnl_vector<double>& b_s, const vnl_vector<double>& b_t) const;

  //: b_s[i] := x[i] / w_s[i] (0 where the weight is 0), b_t[j] := x[n_s + j]; b_s and b_t are
  // resized to n_s and n_t where they differ. x must have at least n_s + n_t elements and the
  // weights at least n_s; otherwise a message and abort.
  void split_combined_vector(vnl_vector<double>& b_s, vnl_vector<double>& b_t, const vnl_vector<double>& x) const;

  //: True when the combined models are both absent or of the same class, the texture models are
  // equal, and the weights and the texture residual variances have equal lengths and sums of
  // squared differences below 1e-6.
  bool operator==(const zelk_app_model& other) const;
  bool operator!=(const zelk_app_model& other) const { return !(*this == other); }

  //: "zelk_app_model".
  std::string is_a() const override;
  trov_app_model_base* clone() const override;
  //: A line end; indented "Texture Model : " and the texture model, a line end; indented
  // "Combined Model: " and the combined model.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write (version 1; another version prints a message and puts the
  // stream into its bad state). The
  // model read has no shape model. A record that fails to read leaves the model as it was and the
  // stream failed.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  const trov_shape_model* shape_model_ = nullptr;
  zelk_texture_model texture_model_;
  kesp_vector_model* combined_ = nullptr;
  vnl_vector<double> w_s_;
  vnl_vector<double> tex_res_var_;
};

#endif // zelk_app_model_h_
