#ifndef zelk_texture_model_builder_h_
#define zelk_texture_model_builder_h_
//:
// \file
// \brief Collects texture vectors sampled over a region and builds a texture model from them.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include <trov_shape_model_builder.h>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image;
class fenk_image_pyramid;
class kesp_vector_model_builder;
class ozb_data_collector;
class trov_aligner;
class trov_points;
class zelk_region_to_sample;
class zelk_texture_model;

//: Samples the texture of each example over its region, keeps the samples in a data collector, and
// builds a zelk_texture_model: the region and a shape-style model of the texture vectors, built by
// a trov_shape_model_builder whose aligner works on 1-d texture vectors. Held by value; no clone.
//
// Record: the class name "zelk_texture_model_builder" (string); short 1; the shape builder's
// record; the region and the collector as polymorphic pointers (class name and record, or
// "VSL_NULL_PTR"); double control-point scale; double var prop.
class zelk_texture_model_builder
{
 public:
  //: Empty shape builder, no region, no collector, control-point scale 1.0, var prop -1.0.
  zelk_texture_model_builder();
  //: Clones of the other's region and collector; the sample buffer is not copied.
  zelk_texture_model_builder(const zelk_texture_model_builder& other);
  zelk_texture_model_builder& operator=(const zelk_texture_model_builder& other);
  virtual ~zelk_texture_model_builder();

  //: The shape builder gets vm_builder and aligner; the region and the collector become clones of
  // the ones given (the collector is cleared); the control-point scale becomes that of the
  // region's control points (the region must have control points, else its message and abort).
  void set(const kesp_vector_model_builder& vm_builder, const trov_aligner& aligner,
           const zelk_region_to_sample& region, const ozb_data_collector& collector);

  //: Proportion of the texture variance the texture model keeps; a negative value leaves the
  // vector-model builder's own choice; values above 1 are stored as 1.0.
  void set_var_prop(double var_prop);
  double var_prop() const { return var_prop_; }
  //: Root-mean-square radius of the region's control points when the builder was set.
  double control_point_scale() const { return control_point_scale_; }

  //: The builder of the model of the textures.
  trov_shape_model_builder& shape_builder() { return shape_builder_; }
  const trov_shape_model_builder& shape_builder() const { return shape_builder_; }

  //: The region; "zelk_texture_model_builder::region() No object defined." and abort when none.
  zelk_region_to_sample& region();
  const zelk_region_to_sample& region() const;
  bool has_region() const { return region_ != nullptr; }
  //: The collector; "zelk_texture_model_builder::collector() None available." and abort when none.
  ozb_data_collector& collector();
  const ozb_data_collector& collector() const;
  bool has_collector() const { return collector_ != nullptr; }

  //: The collector forgets its samples.
  void clear();
  //: Tells the collector how many samples will come.
  void set_n_samples(int n);

  //: Samples the texture of image at points (in its world frame) and records it.
  void add_example(const fenk_image& image, const trov_points& points);
  //: As above, on the pyramid level the region chooses for points.
  void add_example(const fenk_image_pyramid& pyramid, const trov_points& points);

  //: The texture of image at points, into texture (resized to the sampler's vector size); nothing
  // is recorded. Sampling exceptions pass to the caller. The region must have a sampler.
  void sample(vnl_vector<double>& texture, const fenk_image& image, const trov_points& points) const;
  //: As above, on the pyramid level the region chooses for points.
  void sample(vnl_vector<double>& texture, const fenk_image_pyramid& pyramid, const trov_points& points) const;
  //: Records texture.
  void record(const vnl_vector<double>& texture);

  //: Builds model from the recorded textures: the model gets a clone of the region and an empty
  // texture shape model, which the shape builder then builds in place (with the mode choice 0 to
  // the number of samples and var prop, when var prop is not negative). False, with a message,
  // when there are no samples (the model then holds the region and an empty texture shape model).
  bool build(zelk_texture_model& model);

  //: "zelk_texture_model_builder".
  virtual std::string is_a() const;
  //: A line break, then indented lines "Var.Prop: ", "Model: " (the shape builder) and "Region: ",
  // each ending in a line break.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the record of b_write. A leading class name other than "zelk_texture_model_builder"
  // prints "DerivedClass::load : Attempted to load object of type <name> into object of type
  // zelk_texture_model_builder"; a version other than 1 prints "zelk_texture_model_builder::b_read()
  // Unexpected version number N"; a collector of a class that cannot record vectors prints an
  // "I/O ERROR: ". All three, an unknown class and a damaged record leave the stream bad (or
  // failed) and the builder as it was.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 1; }

 private:
  void swap(zelk_texture_model_builder& other);

  trov_shape_model_builder shape_builder_;
  zelk_region_to_sample* region_ = nullptr;
  ozb_data_collector* collector_ = nullptr;
  double control_point_scale_ = 1.0;
  double var_prop_ = -1.0;
  vnl_vector<double> sample_;
};

void vsl_b_write(vsl_b_ostream& bfs, const zelk_texture_model_builder& b);
void vsl_b_read(vsl_b_istream& bfs, zelk_texture_model_builder& b);
//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model_builder& b);
//: As above, or the indentation and "No zelk_texture_model_builder defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model_builder* b);
void vsl_print_summary(std::ostream& os, const zelk_texture_model_builder& b);

#endif // zelk_texture_model_builder_h_
