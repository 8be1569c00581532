#ifndef zelk_app_model_builder_h_
#define zelk_app_model_builder_h_
//:
// \file
// \brief Builds the appearance model of one pyramid level from training examples that arrive one
// at a time.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "zelk_texture_model_builder.h"

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image;
class fenk_image_pyramid;
class kesp_vector_model_builder;
class ozb_data_collector;
class trov_points;
class trov_shape_model;
class zelk_app_model;
class zelk_calc_shape_weights;

//: Fits the level's shape model to each example's points and collects the shape parameters; its
// texture builder samples the texture at the fitted points. build() then makes the level's
// zelk_app_model: the texture model, the weights of the shape parameters (from a weight
// calculator) and a combined linear model of the weighted shape parameters and the texture
// parameters. Held by value; no clone.
//
// The shape model is referred to, not owned (the multi-resolution builder sets it).
//
// Record (version 2): short 2; the texture builder's record; the shape collector, the combined
// builder and the weight calculator as polymorphic pointers (class name and record, or
// "VSL_NULL_PTR"); double var prop; the point weights (vnl_vector<double>); the points to weight
// (a vector record of unsigned). Version 1 ends after the var prop.
class zelk_app_model_builder
{
 public:
  //: No shape model, default texture builder, no combined builder, weight calculator or shape
  // collector, var prop -1.0, no point weights.
  zelk_app_model_builder();
  //: Clones of the other's owned objects; the shape-model reference is shared.
  zelk_app_model_builder(const zelk_app_model_builder& other);
  zelk_app_model_builder& operator=(const zelk_app_model_builder& other);
  virtual ~zelk_app_model_builder();

  //: Copies of texture_builder and clones of the others; no shape model; no point weights and no
  // points to weight. Var prop is kept.
  void set(const zelk_texture_model_builder& texture_builder, const ozb_data_collector& shape_collector,
           const kesp_vector_model_builder& combined_builder, const zelk_calc_shape_weights& weights);

  //: The level's shape model (not owned).
  void set_shape_model(const trov_shape_model& shape_model) { shape_model_ = &shape_model; }
  //: Refers to no shape model (the multi-resolution builder's, when the model it gave is gone).
  void clear_shape_model() { shape_model_ = nullptr; }
  //: Proportion of the combined variance the combined model keeps; negative leaves the combined
  // builder's own choice; values above 1 are stored as 1.0.
  void set_var_prop(double var_prop);
  double var_prop() const { return var_prop_; }
  //: One weight per shape point for fitting the examples (empty: unweighted fits).
  void set_point_weights(const vnl_vector<double>& w) { point_weights_ = w; }
  const vnl_vector<double>& point_weights() const { return point_weights_; }
  //: The points to fit with weight 1 (the others get 0); the point weights are made from them for
  // shapes of the examples' number of points.
  void set_points_to_weight(const std::vector<unsigned>& points) { points_to_weight_ = points; }
  const std::vector<unsigned>& points_to_weight() const { return points_to_weight_; }

  //: The combined builder; "zelk_app_model_builder::builder() No builder defined." and abort.
  kesp_vector_model_builder& builder();
  //: The shape model; "zelk_app_model_builder::shapeModel() No model defined." and abort.
  const trov_shape_model& shapeModel() const;
  //: The shape collector; "zelk_app_model_builder::shapeCollector() No collector defined." and abort.
  ozb_data_collector& shapeCollector();
  //: The weight calculator, or null.
  const zelk_calc_shape_weights* weights() const { return weights_; }
  zelk_texture_model_builder& texture_builder() { return texture_builder_; }
  const zelk_texture_model_builder& texture_builder() const { return texture_builder_; }

  //: True when everything a build needs is held (texture region with a sampler, texture and shape
  // collectors, combined builder, weight calculator), and the points to weight and point weights
  // suit shapes of n_points points; otherwise false with the reason in why. A negative n_points
  // skips the checks that need it. The region's sample positions are not asked for: the
  // multi-resolution builder places and sizes the region on the mean shape of the examples first
  // (a region freshly configured has none), and then requires them.
  bool can_build(int n_points, std::string& why) const;

  //: Both collectors forget their samples.
  void clear();
  //: Passed to the texture builder.
  void set_n_samples(int n);

  //: Fits the shape model to points (5 iterations, weighted by the point weights when there are
  // any), records the shape parameters, and has the texture builder sample and record the texture
  // at the fitted points on the pyramid level its region chooses.
  void add_example(const fenk_image_pyramid& pyramid, const trov_points& points);
  //: As above, on image.
  void add_example(const fenk_image& image, const trov_points& points);
  //: The first half of add_example: the shape parameters and the texture of the example, without
  // recording them. Sampling exceptions pass to the caller.
  void sample_example(vnl_vector<double>& shape_params, vnl_vector<double>& texture,
                      const fenk_image_pyramid& pyramid, const trov_points& points);
  //: The second half: records both.
  void record_example(const vnl_vector<double>& shape_params, const vnl_vector<double>& texture);

  //: Builds model from the collected examples: its texture model, the region's control-point scale
  // (the scale of the pose that fits the shape model to the region's control points), the shape
  // weights, and the combined model (at most min(n-1, samples/2) modes, fewer when the combined
  // builder's maximum is smaller; with no more examples than shape parameters and an eigen builder,
  // an extra covariance stands in for the missing examples, and the combined builder keeps it and
  // the lowered maximum; a later build with more examples drops that covariance). False, with a
  // message, when the texture model or the weights cannot be made.
  bool build(zelk_app_model& model);

  //: "zelk_app_model_builder".
  virtual std::string is_a() const;
  //: A line break; indented "Var.Prop: ", "Texture Builder : ", "Shape Collector : ", "Combined
  // Builder: ", "Weight Calculator: ", "Point Weights Defined " n lines; then "Points to weight: "
  // and "All equal" or the indices, each followed by a blank.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads versions 1 and 2. Another version prints "zelk_app_model_builder::b_read() Unexpected
  // version number N"; it, an unknown class and a damaged record leave the stream bad (or failed)
  // and the builder as it was. The builder read refers to no shape model.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 2; }

  //: Makes the point weights for shapes of n_points points from the points to weight, as sampling
  // an example does first (nothing when there are no points to weight or the weights are made).
  // Copies made afterwards sample without changing their weights.
  void update_point_weights(unsigned n_points);

 private:
  void swap(zelk_app_model_builder& other);

  const trov_shape_model* shape_model_ = nullptr;
  zelk_texture_model_builder texture_builder_;
  kesp_vector_model_builder* combined_builder_ = nullptr;
  zelk_calc_shape_weights* weights_ = nullptr;
  double var_prop_ = -1.0;
  ozb_data_collector* shape_collector_ = nullptr;
  vnl_vector<double> point_weights_;
  std::vector<unsigned> points_to_weight_;
  // Work vectors of add_example.
  vnl_vector<double> shape_params_;
  vnl_vector<double> texture_;
};

void vsl_b_write(vsl_b_ostream& bfs, const zelk_app_model_builder& b);
void vsl_b_read(vsl_b_istream& bfs, zelk_app_model_builder& b);
//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const zelk_app_model_builder& b);
//: As above, or the indentation and "No zelk_app_model_builder defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const zelk_app_model_builder* b);
void vsl_print_summary(std::ostream& os, const zelk_app_model_builder& b);

#endif // zelk_app_model_builder_h_
