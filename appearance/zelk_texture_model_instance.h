#ifndef zelk_texture_model_instance_h_
#define zelk_texture_model_instance_h_
//:
// \file
// \brief One texture of a texture model: its parameters and pose, the last sampled texture and a
// sampler of its own.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include <trov_points_1d.h>
#include <trov_shape_model_instance.h>

#include "zelk_linear_texture_fit.h"

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image;
class trov_points;
class zelk_region_sampler;
class zelk_texture_model;
class zelk_vector_normaliser;

//: One texture described by a zelk_texture_model. The texture parameters b_t and the texture pose
// live in a trov_shape_model_instance of the model's texture shape model; the instance owns a clone
// of the region's sampler, bound to the model's region.
//
// Use:
//   zelk_texture_model_instance ti(texture_model);   // the model outlives ti
//   ti.sample_and_fit(image, points);                // sample, reset, fit with 2 iterations
//   ti.params(); ti.pose();
//
// Record: the class name "zelk_texture_model_instance" (string), short 1, the texture shape
// instance's record, the sampler as a polymorphic pointer. The model and the texture are not stored.
class zelk_texture_model_instance
{
 public:
  //: No model, no sampler.
  zelk_texture_model_instance();
  //: Bound to model (set_model).
  explicit zelk_texture_model_instance(const zelk_texture_model& model);
  //: Shares the model, copies the texture shape instance and clones the sampler; the last sampled
  // texture is not copied.
  zelk_texture_model_instance(const zelk_texture_model_instance& other);
  zelk_texture_model_instance& operator=(const zelk_texture_model_instance& other);
  virtual ~zelk_texture_model_instance();
  //: Exchanges with other what an assignment copies (the model, the texture shape instance, the
  //  sampler and the mode-space fitter); each keeps its last texture. Takes no memory.
  void swap(zelk_texture_model_instance& other) noexcept;

  //: Binds the instance to model (not owned; it must outlive the binding): the texture shape
  // instance is bound to the model's texture shape model, and a fresh clone of the region's sampler
  // (bound to the region) replaces the instance's sampler. Texture parameters of another length
  // than the model's become zeros of the model's length, and a pose of another length than the
  // model's aligner takes becomes the model's default pose. A binding that runs out of memory
  // leaves the instance as it was.
  void set_model(const zelk_texture_model& model);
  //: The model; "zelk_texture_model_instance::model() No model defined." and abort when none.
  const zelk_texture_model& model() const;
  //: True when bound to a model.
  bool is_bound() const { return model_ != nullptr; }

  //: The sampler; "zelk_texture_model_instance::sampler() No model defined." and abort when no
  // model is bound ("... No sampler defined." when the model's region had none to give).
  zelk_region_sampler& sampler();
  //: The sampler held, or null (an instance read from a stream holds an unbound one).
  const zelk_region_sampler* sampler_ptr() const { return sampler_; }

  //: Parameters to 0 (the mean texture); the pose is kept.
  void reset() { shape_inst_.reset(); }
  void set_params(const vnl_vector<double>& b_t) { shape_inst_.set_params(b_t); }
  const vnl_vector<double>& params() const { return shape_inst_.params(); }
  void set_pose(const vnl_vector<double>& pose) { shape_inst_.pose(pose); }
  const vnl_vector<double>& pose() const { return shape_inst_.pose(); }

  //: The texture shape instance (texture parameters and pose).
  trov_shape_model_instance& shape_instance() { return shape_inst_; }
  const trov_shape_model_instance& shape_instance() const { return shape_inst_; }

  //: The last texture sampled or built.
  const trov_points_1d& texture() const { return texture_; }
  //: The texture of the current parameters in the image frame (after the pose).
  const vnl_vector<double>& image_frame_texture() const { return shape_inst_.points().vector(); }
  //: The texture of the current parameters in the texture-model frame.
  const vnl_vector<double>& model_frame_texture() const { return shape_inst_.model_points().vector(); }
  //: Right after a fit: the fitted texture mapped into the model frame.
  const vnl_vector<double>& aligned_texture() const { return shape_inst_.aligned_target().vector(); }

  //: Samples image at points into the texture, resets the parameters and fits the texture shape
  // instance to the sample with 2 iterations (pose, projection, limits). Models of textures with
  // an eigen model and the gain-and-offset aligner are fitted in the space of their modes
  // (zelk_linear_texture_fit), which reads the texture modes once instead of three times.
  void sample_and_fit(const fenk_image& image, const trov_points& points);

  //: Samples image at points into out, then maps it into the model frame by the inverse of the
  // current pose.
  void sample_normalised(trov_points_1d& out, const fenk_image& image, const trov_points& points);

  //: Samples into the texture, resets, fits with 1 iteration and gives r := the aligned sample less
  // the model-frame texture.
  void sample_residual(vnl_vector<double>& r, const fenk_image& image, const trov_points& points);
  //: As sample_residual, with texture in place of a sampled one.
  void residual(vnl_vector<double>& r, const vnl_vector<double>& texture);

  //: Samples into out, finds the pose mapping the aligner's reference texture onto the sample, maps
  // the sample into the reference frame and sets that pose.
  void sample_and_align_to_normal(trov_points_1d& out, const fenk_image& image, const trov_points& points);
  //: As sample_and_align_to_normal, with the current image-frame texture as the reference.
  void sample_and_align_to_model(trov_points_1d& out, const fenk_image& image, const trov_points& points);

  //: Writes the image-frame texture into image at points.
  void reconstruct(fenk_image& image, const trov_points& points);
  //: Sets b_t and pose, then writes the image-frame texture at points.
  void reconstruct(fenk_image& image, const vnl_vector<double>& b_t, const vnl_vector<double>& pose,
                   const trov_points& points);
  //: Sets b_t and pose, then writes the image-frame texture into the sampler's default frame.
  void reconstruct(fenk_image& image, const vnl_vector<double>& b_t, const vnl_vector<double>& pose);
  //: Writes the model-frame texture (normaliser.in_model_frame()) or the image-frame texture,
  // transformed by normaliser.apply, at points.
  void reconstruct(fenk_image& image, const zelk_vector_normaliser& normaliser, const trov_points& points);
  //: As above, into the sampler's default frame.
  void reconstruct(fenk_image& image, const zelk_vector_normaliser& normaliser);
  //: Writes the model-frame texture plus increment, mapped into the image frame by the pose unless
  // normaliser.in_model_frame(), then transformed by normaliser.apply, at points.
  void reconstruct(fenk_image& image, const vnl_vector<double>& increment, const zelk_vector_normaliser& normaliser,
                   const trov_points& points);
  //: Writes the model-frame texture plus increment, mapped into the image frame by the pose, at points.
  void reconstruct(fenk_image& image, const vnl_vector<double>& increment, const trov_points& points);

  //: "zelk_texture_model_instance".
  virtual std::string is_a() const;
  //: A line end; indented "Params: (..)", a line end; indented "Transform: (..)", a line end;
  // indented, the sampler.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the record of b_write. Another leading class name prints the "Attempted to load object
  // of type" message (unprintable bytes of the name as \xHH); a version other than 1 prints its message;
  // both put the stream into its bad state. A bound
  // instance binds the read texture shape instance and the read sampler to its model again. A
  // record that fails to read leaves the instance as it was and the stream failed; so does a read
  // that runs out of memory.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 1; }

 private:
  //: The model-frame texture plus increment, into texture_.
  void build_incremented(const vnl_vector<double>& increment);

  const zelk_texture_model* model_ = nullptr;
  trov_shape_model_instance shape_inst_;
  zelk_region_sampler* sampler_ = nullptr;
  trov_points_1d texture_;
  vnl_vector<double> work_pose_;
  zelk_linear_texture_fit mode_fit_;
};

void vsl_b_write(vsl_b_ostream& bfs, const zelk_texture_model_instance& inst);
void vsl_b_read(vsl_b_istream& bfs, zelk_texture_model_instance& inst);
//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model_instance& inst);
//: As above, or "No zelk_texture_model_instance defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model_instance* inst);
void vsl_print_summary(std::ostream& os, const zelk_texture_model_instance& inst);

#endif // zelk_texture_model_instance_h_
