#ifndef zelk_app_model_instance_h_
#define zelk_app_model_instance_h_
//:
// \file
// \brief One configuration of a single-level appearance model (shape, texture and the combined
// parameters that generate both) and its fit to an image and landmark points.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include <trov_app_model_instance_base.h>
#include <trov_shape_model_instance.h>

#include "zelk_app_model.h"
#include "zelk_texture_model_instance.h"

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image;
class kesp_params_limiter;
class kesp_vector_model_cache;
class trov_app_model_base;
class trov_points;
class zelk_vector_normaliser;

//: An instance of a zelk_app_model: shape parameters and pose (a trov_shape_model_instance),
// texture parameters and pose (a zelk_texture_model_instance) and the combined parameters c.
// The instance keeps its own clones of the combined model's cache and limiter.
//
// Use (the tool's road):
//   zelk_app_model_instance inst;
//   inst.set_model(mr_model.level(0));      // the model outlives the instance
//   for each example: inst.reset(); inst.fit(image, points);
//     inst.shape_instance().params()   (b_s)
//     inst.texture_instance().params() (b_t)
//     inst.params()                    (c)
//
// Record: short 1, the texture instance's record, the shape instance's record, c, the limiter as a
// polymorphic pointer. The model and the cache are not stored.
class zelk_app_model_instance : public trov_app_model_instance_base
{
 public:
  //: No model, empty vectors, no cache or limiter.
  zelk_app_model_instance();
  //: Bound to model (set_model).
  explicit zelk_app_model_instance(const zelk_app_model& model);
  zelk_app_model_instance(const zelk_app_model_instance& other);
  //: Copies the model pointer, both held instances and c, and clones the cache and the limiter.
  zelk_app_model_instance& operator=(const zelk_app_model_instance& other);
  ~zelk_app_model_instance() override;

  //: Binds the instance to model, which must be a zelk_app_model (not owned; it must outlive the
  // binding): the shape instance to its shape model, the texture instance to its texture model,
  // new clones of the combined model's cache and limiter (bound to the combined density). c is kept
  // when it already has as many elements as the combined model has parameters; otherwise it
  // becomes that many zeros and the instance is reset. Shape and texture parameters of another
  // length than their models' become zeros of the right length, and poses of another length than
  // the new aligners take become the models' default poses. A binding that runs out of memory
  // leaves the instance as it was.
  void set_model(const trov_app_model_base& model) override;
  //: The model; "zelk_app_model_instance::model(): None defined." and abort when none.
  const zelk_app_model& model() const override;
  //: True when bound to a model.
  bool is_bound() const { return model_ != nullptr; }

  //: Fits the shape alone to points with n iterations, keeps the texture parameters, and projects
  // the result onto the combined model with the texture elements weighted 0. Prints a warning line.
  void fitToPoints(const trov_points& points, int n_iterations) override;

  //: Shape and texture parameters 0, c all zeros, texture pose the texture model's default pose.
  void reset() override;
  //: c := c'; b_s and b_t are regenerated from the combined model's reconstruction of c.
  void set_params(const vnl_vector<double>& c) override;
  const vnl_vector<double>& params() const override { return c_; }
  //: The shape instance's pose.
  void pose(const vnl_vector<double>& p) override { shape_inst_.pose(p); }
  const vnl_vector<double>& pose() const override { return shape_inst_.pose(); }
  //: The shape instance's points in the image frame.
  const trov_points& points() const override { return shape_inst_.points(); }

  //: The fit of one example: reset and fit the shape to points (5 iterations), then twice: sample
  // the texture of image at the shape points and fit it (2 iterations), join the weighted shape
  // parameters and the texture parameters, project onto the combined model, limit, set_params.
  void fit(const fenk_image& image, const trov_points& points);

  //: c from the current b_s and b_t (combine, project, limit); the two instances are unchanged.
  void params_from_parts();
  //: params_from_parts, then b_s and b_t regenerated from the new c.
  void update_from_parts();

  trov_shape_model_instance& shape_instance() { return shape_inst_; }
  const trov_shape_model_instance& shape_instance() const { return shape_inst_; }
  zelk_texture_model_instance& texture_instance() { return texture_inst_; }
  const zelk_texture_model_instance& texture_instance() const { return texture_inst_; }
  //: The instance's combined cache and limiter, or null before set_model (and the cache after an
  // unbound b_read).
  kesp_vector_model_cache* cache() const { return cache_; }
  const kesp_params_limiter* limiter() const { return limiter_; }
  //: Replaces the limiter by a clone of limiter, bound to the combined density (aborts with the
  // model message when unbound).
  void set_limiter(const kesp_params_limiter& limiter);
  //: The last combined vector (weighted b_s then b_t, or the reconstruction from c).
  const vnl_vector<double>& combined() const { return x_; }

  //: The current texture in the image frame and in the texture-model frame.
  const vnl_vector<double>& texture_image_frame() const { return texture_inst_.image_frame_texture(); }
  const vnl_vector<double>& texture_model_frame() const { return texture_inst_.model_frame_texture(); }

  //: Sets pose and shape parameters, then samples image at the shape points into texture.
  void sample_texture(vnl_vector<double>& texture, const fenk_image& image, const vnl_vector<double>& b_s,
                      const vnl_vector<double>& pose);
  //: The texture instance's residual sampled at the shape instance's points.
  void texture_residual(vnl_vector<double>& r, const fenk_image& image);
  //: As above, after setting shape parameters and pose.
  void texture_residual(vnl_vector<double>& r, const fenk_image& image, const vnl_vector<double>& b_s,
                        const vnl_vector<double>& pose);

  //: Sets the reset-clears-offset flag of the shape instance and of the texture shape instance.
  void set_reset_clears_offset(bool flag);
  bool reset_clears_offset() const { return shape_inst_.reset_clears_offset(); }

  //: Writes the texture into image at the shape points (see zelk_texture_model_instance).
  void reconstruct(fenk_image& image);
  void reconstruct(fenk_image& image, const zelk_vector_normaliser& normaliser);
  void reconstruct(fenk_image& image, const vnl_vector<double>& increment, const zelk_vector_normaliser& normaliser);

  //: "zelk_app_model_instance".
  std::string is_a() const override;
  trov_app_model_instance_base* clone() const override;
  //: A line end, then indented lines: the texture instance, the shape instance, c as "(..)".
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write (version 1; another version prints a message and puts
  // the stream into its bad state). An
  // unbound instance stays unbound, without a cache, until set_model (which keeps the read c). A
  // bound instance is bound to its model again at once (cache cloned, the read limiter bound to
  // the combined density), so it never keeps a cache without the matching parts. A record that
  // fails to read leaves the instance as it was and the stream failed; so does a read that runs
  // out of memory.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  //: model() in the form the fits use.
  const zelk_app_model& checked_model() const;
  //: Steps 2 to 4 of set_params: reconstruct x from c_, split it, set b_s and b_t.
  void parts_from_params();
  void release();
  //: Exchanges with next the model, both held instances, the cache, the limiter and c (the working
  // vectors stay); the way a new state, built aside in next, is taken over. Takes no memory.
  void take(zelk_app_model_instance& next) noexcept;

  const zelk_app_model* model_ = nullptr;
  zelk_texture_model_instance texture_inst_;
  trov_shape_model_instance shape_inst_;
  kesp_vector_model_cache* cache_ = nullptr;
  kesp_params_limiter* limiter_ = nullptr;
  vnl_vector<double> c_;
  vnl_vector<double> x_;
  // Scratch kept between calls so that a fit allocates nothing once sizes are settled.
  vnl_vector<double> work_bs_;
  vnl_vector<double> work_bt_;
  vnl_vector<double> work_wts_;
};

#endif // zelk_app_model_instance_h_
