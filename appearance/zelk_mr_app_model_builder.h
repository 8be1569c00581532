#ifndef zelk_mr_app_model_builder_h_
#define zelk_mr_app_model_builder_h_
//:
// \file
// \brief Builds a multi-resolution appearance model from the examples of a training set.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <trov_mr_shape_model_builder.h>
#include <trov_mram_builder_base.h>

#include "zelk_app_model_builder.h"

class fenk_image_pyramid_builder;
class trov_ami_level_changer;
class trov_mr_shape_model;
class trov_points;
class trov_points_pyramid_builder;
class trov_shape_model;
class zelk_mr_app_model;

//: Builds a zelk_mr_app_model in five stages: the multi-resolution shape model (by the embedded
// trov_mr_shape_model_builder); the control points of every level's sampling region (the mean
// shape, scaled so that level 0 has about n_pixels sample positions and each level above has the
// linear size of the one below times the scale step); one pass over the examples, in which every
// level builder fits its shape model to the example and samples its texture (all textures of all
// levels are collected before any level is built); one zelk_app_model per level; and, when
// enabled, the per-element variance of the texture residuals left after fitting the new model to
// every example.
//
// Examples without points, with all their points at one place or with another number of points
// than most (named by the shape builder, and left out of the shape model too), without an image or
// with an image that a level's sampler cannot sample (one of another number of planes than it
// samples, zelk_region_sampler::image_planes, or one it refuses, zelk_region_sampler::
// sampling_problem: see zelk_unusable_example), and examples whose sampling throws a sampling
// exception, are left out of every level's collectors together, each named on the error stream
// with the reason. One usable example builds a model without modes whose texture residual
// variances are all 1.0. A build that cannot be made - no usable example, a sampling region
// without sample positions, defined control points of the wrong number - prints a message naming
// the builder, returns false and leaves the model as it was. A builder without the objects a
// build needs is refused the same way before any example is read.
//
// Missing files: a missing-file policy of the examples that stops the run (the stop policy, and
// the default policy's first checks of all points files and of all image files) stops the build:
// after the policy's message, a message of the builder naming the file, build returns false and
// the model is as it was. Under the skip policy an example whose points or image file is missing
// is left out as above and the build goes on; under the waiting policies the build waits.
// Progress goes to the standard output.
//
// The passes over the examples (sampling, residuals) run on ozb_thread_count() threads, each
// reading examples through a copy of the iterator (on one thread under the missing-file policy
// that waits); the examples are recorded, named and reported in their order, an exception an
// example raises reaches the caller as on one thread, and the model does not depend on the
// number of threads.
//
// Record (version 2): short 2; the image-pyramid builder and the level changer as polymorphic
// pointers (class name and record, or "VSL_NULL_PTR"); the shape builder's record; the level
// builders as a vector record (short 2, the count, and when it is not 0 a false flag and each
// zelk_app_model_builder record); double scale step; int pixel count; the defined control points
// as a polymorphic trov_points pointer; bool compute residuals. Version 1 ends after the defined
// control points.
class zelk_mr_app_model_builder : public trov_mram_builder_base
{
 public:
  //: Not configured: default shape builder, no level builders, no objects, scale step 0, pixel
  // count 0, no defined control points, compute residuals true.
  zelk_mr_app_model_builder();
  //: Clones of the other's objects, copies of its builders and values.
  zelk_mr_app_model_builder(const zelk_mr_app_model_builder& other);
  zelk_mr_app_model_builder& operator=(const zelk_mr_app_model_builder& other);
  ~zelk_mr_app_model_builder() override;

  //: Configures the builder: the shape builder is set with shape_builder, points_pyr_builder,
  // image_pyr_builder and allow_mean_changes (levels 0 to the points pyramid's top level); every
  // level gets a copy of level_builder; the image-pyramid builder becomes a clone of
  // image_pyr_builder and the level changer a new zelk_app_model_level_changer that allows changes
  // to the mean or not. The arguments may be this builder's own.
  void set(const trov_shape_model_builder& shape_builder, const zelk_app_model_builder& level_builder,
           double scale_step, int n_pixels, const trov_points_pyramid_builder& points_pyr_builder,
           const fenk_image_pyramid_builder& image_pyr_builder, bool allow_mean_changes);
  //: As set, with one shape model serving n_levels levels.
  void set_with_n_levels(const trov_shape_model_builder& shape_builder, const zelk_app_model_builder& level_builder,
                         int n_levels, double scale_step, int n_pixels,
                         const fenk_image_pyramid_builder& image_pyr_builder, bool allow_mean_changes);
  //: Control points that replace the mean shape as the level-0 region's points when one shape
  // model serves all levels (a clone is kept).
  void set_defined_control_points(const trov_points& points);
  const trov_points* defined_control_points() const { return defined_control_points_.get(); }
  //: Whether build ends with the measurement of the texture residuals.
  void set_compute_residuals(bool b) { compute_residuals_ = b; }
  bool compute_residuals() const { return compute_residuals_; }

  //: The objects held, or null.
  const fenk_image_pyramid_builder* imagePyrBuilder() const { return image_pyr_builder_.get(); }
  const trov_ami_level_changer* levelChanger() const { return level_changer_.get(); }
  const trov_mr_shape_model_builder& shape_builder() const { return shape_builder_; }
  //: The level builders, level 0 first.
  std::vector<zelk_app_model_builder>& level_builders() { return level_builders_; }
  const std::vector<zelk_app_model_builder>& level_builders() const { return level_builders_; }
  double scale_step() const { return scale_step_; }
  int n_pixels() const { return n_pixels_; }

  //: A new, empty zelk_mr_app_model.
  trov_mr_app_model_base* new_model() const override;
  //: Builds model (a zelk_mr_app_model; another class is misuse: a message and abort) from the
  // examples; see the class comment. True when the model was built; its name is kept.
  bool build(trov_mr_app_model_base& model, trov_marked_images& data) override;

  //: One shape model M for all levels: the level-0 region gets the mean shape of M under its
  // default pose (or the defined control points), scaled, when the region's sample count follows
  // its size, so that it has about n_pixels sample positions; level L gets those points times
  // scale_step^L. Every level builder is given M. False, with a message, when the defined control
  // points have another number of points than M's shapes ("Wrong number of control points.") or
  // the region has no sample positions.
  bool setControlPoints(const trov_shape_model& M, int n_pixels, double scale_step);
  //: Sizes every level's region: with one shape model for all levels as setControlPoints; else
  // level L's region gets the mean shape of level L's shape model, scaled to about a_L sample
  // positions, where a_0 = n_pixels and a_(L+1) = a_L * scale_step^d rounded half away from zero
  // (d the points' dimensions), and level builder L gets that shape model. False, with a message,
  // when a region has no sample positions.
  bool set_level_regions(const trov_mr_shape_model& shape_model, int n_pixels, double scale_step);
  //: Fits every level of model to every usable example and gives each level the variance of each
  // texture element's residual: the sum of squares over the examples divided by n-1 (every
  // variance 1.0 when only one example was used). Examples it cannot use are named and left out.
  void compute_residuals(zelk_mr_app_model& model, trov_marked_images& data);

  //: "zelk_mr_app_model_builder".
  std::string is_a() const override;
  trov_mram_builder_base* clone() const override;
  //: A line break, then indented: the shape builder, the level builders (vector summary), the
  // image-pyramid builder and the level changer (pointer forms), "Scale Step: " and
  // "Approx N.Pixels: " (no line break after the last).
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads versions 1 (compute residuals then true) and 2. Another version prints
  // "zelk_mr_app_model_builder::b_read() Unexpected version number N"; it, an unknown class, a
  // damaged record and a record whose level builders do not match the shape builder's levels
  // leave the stream bad (or failed) and the builder as it was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 2; }

 private:
  //: Why build cannot start, or "" when it can.
  std::string configuration_problem() const;
  //: The adding pass over the examples; the number of examples used.
  int add_examples(const trov_mr_shape_model& shape_model, trov_marked_images& data);
  void swap(zelk_mr_app_model_builder& other);

  trov_mr_shape_model_builder shape_builder_;
  std::vector<zelk_app_model_builder> level_builders_;
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr_builder_;
  std::unique_ptr<trov_ami_level_changer> level_changer_;
  double scale_step_ = 0.0;
  int n_pixels_ = 0;
  std::unique_ptr<trov_points> defined_control_points_;
  bool compute_residuals_ = true;
};

#endif // zelk_mr_app_model_builder_h_
