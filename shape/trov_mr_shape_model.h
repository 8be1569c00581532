#ifndef trov_mr_shape_model_h_
#define trov_mr_shape_model_h_
// trov_mr_shape_model: the shape models of all levels of an image pyramid, either one per level
// or a single one that serves every level (when the points-pyramid builder puts the same points
// on every level). It owns the image-pyramid builder, the points-pyramid builder and the level
// changer of the whole multi-resolution model (see trov_mr_app_model_base).
//
// Record (inside the model file it follows the multi-resolution appearance model's base part and
// name): short 1; the trov_mr_app_model_base record; int min level; int max level; unsigned
// number of shape models and that many bare trov_shape_model records; bool single model.

#include <iosfwd>
#include <string>
#include <vector>

#include "trov_mr_app_model_base.h"
#include "trov_shape_model.h"

class trov_mr_shape_model : public trov_mr_app_model_base
{
 public:
  //: No shape models, levels 0 to 0, single model, no owned objects.
  trov_mr_shape_model() = default;
  //: Clones of the owned objects (linked), copies of the shape models and the levels.
  trov_mr_shape_model(const trov_mr_shape_model& that);
  trov_mr_shape_model& operator=(const trov_mr_shape_model& that);
  ~trov_mr_shape_model() override;
  //: Exchanges everything with that (owned objects, shape models and levels), copying nothing.
  void swap(trov_mr_shape_model& that);

  //: The shape model of level L (as the single-level base).
  trov_app_model_base& level(int L) override;
  const trov_app_model_base& level(int L) const override;
  //: The single model when one serves all levels, else element L of the list. A level with no
  //  model (L negative, or beyond the list) prints a message and aborts.
  trov_shape_model& shapeModel(int L);
  const trov_shape_model& shapeModel(int L) const;

  int min_level() const override { return min_level_; }
  int max_level() const override { return max_level_; }
  //: True when one shape model serves all levels.
  bool single_model() const { return single_model_; }
  //: The shape models, lowest level first (one when single_model()).
  const std::vector<trov_shape_model>& models() const { return models_; }

  //: Levels 0 to n_levels-1; single model when the points-pyramid builder puts the same points on
  //  every level; one or n_levels models (existing ones kept, new ones empty); clones of the three
  //  objects, the changer linked to the points-pyramid builder. n_levels must not be negative.
  void set(int n_levels, const fenk_image_pyramid_builder& image_pyr_builder,
           const trov_points_pyramid_builder& points_pyr_builder, const trov_ami_level_changer& level_changer);
  //: Levels 0 to n_levels-1, one model, a default shape-instance level changer and a default
  //  same-points builder (linked); the image-pyramid builder is left as it was.
  void set(int n_levels);

  //: "trov_mr_shape_model".
  std::string is_a() const override;
  trov_mr_app_model_base* clone() const override;
  //: The base part, then "Valid Model Levels: " min " to " max, then "Single shape model : " and
  //  the model when the list holds one model, else one "Level " i ": " line per model.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write (version 1 only; another version is reported and puts
  //  the stream into its bad state). Damaged content (a
  //  negative min level, max level below min level or above max_stored_level, a count the
  //  stream cannot hold, fewer models than levels without the single-model flag, a failed nested
  //  record) reports "I/O ERROR: ", puts the stream into its bad state and leaves the model as it
  //  was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

  //: Highest max level a stored record may give.
  static const int max_stored_level = 1023;

 private:
  std::vector<trov_shape_model> models_;
  int min_level_ = 0;
  int max_level_ = 0;
  bool single_model_ = true;
};

#endif // trov_mr_shape_model_h_
