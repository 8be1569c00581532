#ifndef zelk_calc_shape_weights2_h_
#define zelk_calc_shape_weights2_h_
//:
// \file
// \brief Shape weights measured on the training set: how much the normalised texture changes
// when each shape parameter is moved.

#include "zelk_calc_shape_weights.h"

class fenk_image_pyramid_builder;
class trov_marked_images;

//: For every shape mode i, w(i) is the root-mean-square change of the texture (sampled and mapped
// into the texture-model frame) per unit of parameter i, over the examples of a training set and
// both directions of a displacement of `displacement` standard deviations of mode i about each
// example's fitted shape. Prints its progress and the weights on the standard output.
//
// The training data and the image-pyramid builder are referred to, not owned, and not stored:
// set_training_data must be called before calcWeights, and both must outlive every use of this
// object and of its copies.
//
// Record: short 1 and nothing else; a calculator read from a stream keeps its own references and
// displacement.
class zelk_calc_shape_weights2 : public zelk_calc_shape_weights
{
 public:
  //: No training data, displacement 0.1.
  zelk_calc_shape_weights2() = default;

  //: The examples to measure on and the builder of their image pyramids (not owned).
  void set_training_data(trov_marked_images& data, const fenk_image_pyramid_builder& pyr_builder);
  void set_displacement(double d) { displacement_ = d; }
  double displacement() const { return displacement_; }

  //: The measurement. Examples without points, with another number of points than the shape model's
  // shapes, without an image or with an image that the texture model's sampler cannot sample (of
  // another number of planes than it samples, or refused by it: zelk_unusable_example), and
  // examples whose sampling throws a sampling exception, are named on the error stream and left
  // out; every weight is 0.0 when no example remains. False, with a message, when no
  // training data was set, the texture model's region has no sampler, or moving a shape parameter
  // leaves an example's texture exactly unchanged ("No change when moved parameter ...").
  bool calcWeights(vnl_vector<double>& w, const trov_shape_model& shape_model,
                   const zelk_texture_model& texture_model) override;

  //: "zelk_calc_shape_weights2".
  std::string is_a() const override;
  zelk_calc_shape_weights* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the version. Another version than 1 prints "zelk_calc_shape_weights2::b_read()
  // Unexpected version number N" and puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;

 private:
  trov_marked_images* data_ = nullptr;
  const fenk_image_pyramid_builder* pyr_builder_ = nullptr;
  double displacement_ = 0.1;
};

#endif // zelk_calc_shape_weights2_h_
