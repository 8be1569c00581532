#ifndef trov_mr_shape_model_builder_h_
#define trov_mr_shape_model_builder_h_
//:
// \file
// \brief Builds a multi-resolution shape model from the examples of a training set: one shape
// model per level of the points pyramid, or a single one for all levels when the pyramid puts the
// same points on every level.
//
// Record: short 1; the level builders as a vector record (short 2, the count, and when it is not 0
// a false flag and each trov_shape_model_builder record); int min level; int max level; bool
// single model; the image-pyramid builder, the level changer and the points-pyramid builder, each
// as a polymorphic pointer (class name and record, or "VSL_NULL_PTR").

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <trov_mram_builder_base.h>

#include "trov_shape_model_builder.h"

class fenk_image_pyramid_builder;
class trov_ami_level_changer;
class trov_points_pyramid_builder;

class trov_mr_shape_model_builder : public trov_mram_builder_base
{
 public:
  //: Not configured: no level builders, levels 0..-1, single model, no objects held.
  trov_mr_shape_model_builder();
  //: Clones of the other's objects, copies of its level builders, its levels and flag.
  trov_mr_shape_model_builder(const trov_mr_shape_model_builder& b);
  trov_mr_shape_model_builder& operator=(const trov_mr_shape_model_builder& b);
  ~trov_mr_shape_model_builder() override;

  //: Levels 0 to the points-pyramid builder's n_levels()-1 (at least one level, else a message
  //  and abort), each with a copy of level_builder; a single model when that builder puts the
  //  same points on all levels; clones of both pyramid builders; a new trov_smi_level_changer
  //  that allows changes to the mean or not. The arguments may be this builder's own.
  void set(const trov_shape_model_builder& level_builder, const trov_points_pyramid_builder& points_pyr_builder,
           const fenk_image_pyramid_builder& image_pyr_builder, bool allow_mean_changes);
  //: set() with a trov_same_points_pyramid_builder of n_levels levels: one model for all levels.
  void set_with_n_levels(const trov_shape_model_builder& level_builder, int n_levels,
                         const fenk_image_pyramid_builder& image_pyr_builder, bool allow_mean_changes);

  //: A new, empty trov_mr_shape_model.
  trov_mr_app_model_base* new_model() const override;
  //: Builds model (a trov_mr_shape_model) from the examples: the model is set to levels 0 to
  //  max_level() with clones of the three objects held here; then, when the model keeps one shape
  //  model for all levels, level builder 0 builds it from the examples' points; otherwise level
  //  builder k builds level k, for k from min_level() to max_level(), from level k of every
  //  example's points pyramid. Examples without points, with all their points at one place, or
  //  with another number of points than the others, are named on the error stream and left out
  //  of every level (see trov_read_example_shapes); one usable example builds models without
  //  modes. With no usable example: a message, false, and the model as it was. A missing-file
  //  policy of the examples that stops the run (the stop policy, and the default policy's first
  //  check of all points files) stops the build the same way, after the policy's message and one
  //  naming the file; under the skip policy an example whose points file is missing is left out.
  //  A builder that is not configured, or a model of another class, is misuse: a message and
  //  abort.
  bool build(trov_mr_app_model_base& model, trov_marked_images& data) override;

  int min_level() const { return min_level_; }
  int max_level() const { return max_level_; }
  //: True when the builder was configured for one shape model serving all levels.
  bool single_model() const { return single_model_; }
  //: The level builders, level 0 first (max_level()+1 of them).
  const std::vector<trov_shape_model_builder>& level_builders() const { return level_builders_; }
  //: Level builder L; an L without one prints a message and aborts.
  trov_shape_model_builder& level_builder(int L);
  //: The objects held, or null.
  const trov_points_pyramid_builder* pointsPyrBuilder() const { return points_pyr_builder_.get(); }
  const fenk_image_pyramid_builder* imagePyrBuilder() const { return image_pyr_builder_.get(); }
  const trov_ami_level_changer* levelChanger() const { return level_changer_.get(); }

  //: "trov_mr_shape_model_builder".
  std::string is_a() const override;
  trov_mram_builder_base* clone() const override;
  //: A line break; "Levels: " min ".." max; the first level builder (when there is one); the
  //  image-pyramid builder, the points-pyramid builder and the level changer in pointer form; each
  //  on its own indented line ending in a line break.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write. A version other than 1 prints
  //  "trov_mr_shape_model_builder::b_read() Unexpected version number N"; it, an unknown class, a
  //  damaged record and a record whose parts do not agree (a level count other than max level + 1,
  //  a min level below 0 or above the max level, a points-pyramid builder with another number of
  //  levels) leave the stream bad and the builder as it was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  std::vector<trov_shape_model_builder> level_builders_;
  int min_level_ = 0;
  int max_level_ = -1;
  bool single_model_ = true;
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr_builder_;
  std::unique_ptr<trov_ami_level_changer> level_changer_;
  std::unique_ptr<trov_points_pyramid_builder> points_pyr_builder_;
};

#endif // trov_mr_shape_model_builder_h_
