#ifndef zelk_mr_app_model_h_
#define zelk_mr_app_model_h_
//:
// \file
// \brief The multi-resolution appearance model: one single-level appearance model per pyramid
// level, the multi-resolution shape model that supplies each level's shape model, and the
// framework objects of its base. Its record is the whole content of a model file (".qmd").

#include <iosfwd>
#include <string>
#include <vector>

#include <trov_mr_app_model_base.h>
#include <trov_mr_shape_model.h>

#include "zelk_app_model.h"

class vsl_b_ostream;
class vsl_b_istream;

//: One zelk_app_model per level (level 0 first) and a trov_mr_shape_model held by value. Level L
// refers to the shape model of level L of the held shape model; unless one shape model serves all
// levels, this model's level changer (a zelk_app_model_level_changer) refers to the shape model's
// level changer. Both links are rebuilt after every read and assignment (link_levels).
//
// Reading a model file:
//   vsl_b_ifstream bfs(path);                 // checks the stream header
//   zelk_mr_app_model model;
//   vsl_b_read(bfs, model);                   // the record; the levels are linked
//   if (!bfs) ...                             // damaged or truncated file: model unchanged
//   if (model.max_level() < 0) ...            // a model without levels
//   zelk_app_model_instance inst(model.level(0));
//
// Record (version 2 written): short 2; the base record (short 1, image-pyramid builder,
// points-pyramid builder, level changer as polymorphic pointers); the name (string, version 2
// only); the trov_mr_shape_model record; the number of levels n (unsigned); n zelk_app_model
// records.
class zelk_mr_app_model : public trov_mr_app_model_base
{
 public:
  //: Largest number of levels a record may hold.
  static const unsigned max_stored_levels = 1024;

  //: No base objects, default shape model, no levels, name "".
  zelk_mr_app_model();
  zelk_mr_app_model(const zelk_mr_app_model& other);
  //: The base's assignment (clones, linked), the shape model, the levels and the name; then
  // link_levels().
  zelk_mr_app_model& operator=(const zelk_mr_app_model& other);
  //: Exchanges the whole of the two models; allocates nothing. The links of each stay valid (they
  // refer to objects that move with the model).
  void swap(zelk_mr_app_model& other);
  ~zelk_mr_app_model() override;

  //: The appearance model of level L; a level outside min_level()..max_level() prints a message
  // and aborts.
  zelk_app_model& level(int L) override;
  const zelk_app_model& level(int L) const override;

  //: The points-pyramid builder of the held shape model (aborts when it has none).
  const trov_points_pyramid_builder& pointsPyrBuilder() const override;

  //: Always 0.
  int min_level() const override { return 0; }
  //: Number of levels less 1 (-1 without levels).
  int max_level() const override { return static_cast<int>(levels_.size()) - 1; }

  //: The levels, level 0 first. After changing the list or the shape model, call link_levels().
  std::vector<zelk_app_model>& levels() { return levels_; }
  const std::vector<zelk_app_model>& levels() const { return levels_; }

  //: The multi-resolution shape model.
  trov_mr_shape_model& shape_model() { return shape_model_; }
  const trov_mr_shape_model& shape_model() const { return shape_model_; }

  void set_name(const std::string& name) { name_ = name; }
  const std::string& name() const { return name_; }

  //: Gives every level the shape model of its level (the single one when one serves all), then
  // link_level_changers().
  void link_levels();
  //: Unless one shape model serves all levels: gives this model's level changer a reference to the
  // shape model's level changer. Aborts with the base's message when either has none, and with a
  // message of its own when this model's changer is not a zelk_app_model_level_changer.
  void link_level_changers();
  //: Passes the flag to the level changer that does the work: the shape model's when it has one
  // model per level, this model's own when one shape model serves all levels.
  void set_allow_mean_changes(bool allow);

  //: "zelk_mr_app_model".
  std::string is_a() const override;
  trov_mr_app_model_base* clone() const override;
  //: The base's summary; the shape model; "Level Range: 0..max"; one "Level L) : " line per level.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads versions 1 (no name; the name becomes "") and 2; another version prints a message and
  // puts the stream into its bad state. The level count is read unsigned, so every count written
  // reads back. A record that cannot be used - truncated, a level count above max_stored_levels,
  // more levels than the shape model has models, missing or mismatched level changers where they
  // must be linked, or parts whose sizes disagree (shape weights, combined model, texture model and
  // sampler) - reports an "I/O ERROR: " (a truncated one only fails the stream), leaves the stream
  // failed and the model as it was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 2; }

 private:
  //: Checks that the links can be made; false (with a message) when not.
  bool check_linkable(std::string& why) const;
  //: Checks that the sizes of each level's parts agree; false (with a message) when not.
  bool check_level_sizes(std::string& why) const;

  trov_mr_shape_model shape_model_;
  std::vector<zelk_app_model> levels_;
  std::string name_;
};

#endif // zelk_mr_app_model_h_
