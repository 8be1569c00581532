/*
 * Keeps a trov_shape_model for each pyramid level, or one shared by all levels, and the valid
 * level range, on top of the helper objects owned by trov_mr_app_model_base. set() fixes the
 * levels, the number of models and the helpers; shapeModel() maps a level to a list element,
 * always element 0 when single. b_write stores the base record, the levels, the models and the
 * single flag, in that order. b_read fills a fresh model, checks each part and takes it over by
 * swap() only at the end.
 */
#include "trov_mr_shape_model.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include "trov_points_pyramid_builder.h"
#include "trov_read_version.h"
#include "trov_same_points_pyramid_builder.h"
#include "trov_smi_level_changer.h"

namespace
{
// Fewest bytes a stored shape model can take: version, three null pointers, an empty pose.
const std::size_t min_shape_model_bytes = 40;

// Setting the stream bad makes the caller's later reads fail too, so a caller sees the failure by
// checking the stream.
void read_error(vsl_b_istream& bfs, const std::string& problem)
{
  std::cerr << "I/O ERROR: trov_mr_shape_model::b_read(vsl_b_istream&)\n"
            << "           " << problem << '\n';
  vsl_detail::set_bad(bfs);
}
} // namespace

// The base copy clones and links the helpers; the shape models are copied by value.
trov_mr_shape_model::trov_mr_shape_model(const trov_mr_shape_model& that)
  : trov_mr_app_model_base(that)
  , models_(that.models_)
  , min_level_(that.min_level_)
  , max_level_(that.max_level_)
  , single_model_(that.single_model_)
{
}

trov_mr_shape_model& trov_mr_shape_model::operator=(const trov_mr_shape_model& that)
{
  if (&that == this)
    return *this;
  // The base goes first; if one of its clones throws, the shape models and levels are still
  // unchanged.
  trov_mr_app_model_base::operator=(that);
  models_ = that.models_;
  min_level_ = that.min_level_;
  max_level_ = that.max_level_;
  single_model_ = that.single_model_;
  return *this;
}

trov_mr_shape_model::~trov_mr_shape_model() = default;

// Only pointers, vector buffers and plain values are exchanged, so nothing is allocated, which
// lets b_read finish with a swap that cannot fail.
void trov_mr_shape_model::swap(trov_mr_shape_model& that)
{
  swap_base(that);
  models_.swap(that.models_);
  std::swap(min_level_, that.min_level_);
  std::swap(max_level_, that.max_level_);
  std::swap(single_model_, that.single_model_);
}

const trov_shape_model& trov_mr_shape_model::shapeModel(int L) const
{
  // Single: L = 5 with one model gives i = 0 and element 0. Per level: L = 3 with three models
  // gives i = 3, past the end, so abort. A default model (single, empty list) aborts for every L.
  const long i = single_model_ ? 0 : L;
  if (L < 0 || i >= static_cast<long>(models_.size()))
  {
    std::cerr << "trov_mr_shape_model::shapeModel() "
              << "No shape model for level " << L << std::endl;
    std::abort();
  }
  return models_[i];
}

trov_shape_model& trov_mr_shape_model::shapeModel(int L)
{
  const trov_mr_shape_model& self = *this;
  return const_cast<trov_shape_model&>(self.shapeModel(L));
}

trov_app_model_base& trov_mr_shape_model::level(int L) { return shapeModel(L); }

const trov_app_model_base& trov_mr_shape_model::level(int L) const { return shapeModel(L); }

void trov_mr_shape_model::set(int n_levels, const fenk_image_pyramid_builder& image_pyr_builder,
                              const trov_points_pyramid_builder& points_pyr_builder,
                              const trov_ami_level_changer& level_changer)
{
  if (n_levels < 0)
  {
    std::cerr << "trov_mr_shape_model::set() "
              << "Number of levels must not be negative: " << n_levels << std::endl;
    std::abort();
  }
  min_level_ = 0;
  // n_levels = 0 gives levels 0 to -1, so n_levels() reports 0.
  max_level_ = n_levels - 1;
  single_model_ = points_pyr_builder.same_on_all_levels();
  // resize keeps existing models: 4 levels with a builder not the same on all levels gives 4
  // models, with one that is gives 1.
  models_.resize(single_model_ ? 1 : n_levels);
  setImagePyrBuilder(image_pyr_builder);
  setPointsPyrBuilder(points_pyr_builder);
  // The changer is set last; link() runs in both setters, so the changer is given the new points
  // builder either way.
  setLevelChanger(level_changer);
}

void trov_mr_shape_model::set(int n_levels)
{
  if (n_levels < 0)
  {
    std::cerr << "trov_mr_shape_model::set() "
              << "Number of levels must not be negative: " << n_levels << std::endl;
    std::abort();
  }
  min_level_ = 0;
  max_level_ = n_levels - 1;
  single_model_ = true;
  models_.resize(1);
  // The changer is set before the builder; setPointsPyrBuilder then links the two.
  setLevelChanger(trov_smi_level_changer());
  setPointsPyrBuilder(trov_same_points_pyramid_builder());
}

std::string trov_mr_shape_model::is_a() const { return "trov_mr_shape_model"; }

trov_mr_app_model_base* trov_mr_shape_model::clone() const { return new trov_mr_shape_model(*this); }

void trov_mr_shape_model::print_summary(std::ostream& os) const
{
  trov_mr_app_model_base::print_summary(os);
  os << '\n' << vsl_indent() << "Valid Model Levels: " << min_level_ << " to " << max_level_ << '\n';
  // The branch follows the list size, not single_model_.
  if (models_.size() == 1)
  {
    os << vsl_indent() << "Single shape model : " << static_cast<const trov_app_model_base&>(models_[0]);
    return;
  }
  for (std::size_t i = 0; i < models_.size(); ++i)
    os << vsl_indent() << "Level " << i << ": " << static_cast<const trov_app_model_base&>(models_[i]) << '\n';
}

void trov_mr_shape_model::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  trov_mr_app_model_base::b_write(bfs);
  vsl_b_write(bfs, min_level_);
  vsl_b_write(bfs, max_level_);
  // The count goes before the models, which are written bare (no class name) because every element
  // is a trov_shape_model.
  vsl_b_write(bfs, static_cast<unsigned>(models_.size()));
  for (const trov_shape_model& m : models_)
    m.b_write(bfs);
  vsl_b_write(bfs, single_model_);
}

void trov_mr_shape_model::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_mr_shape_model::b_read() "))
    return;

  // Everything is read into a new model and taken over only when the whole record is sound.
  trov_mr_shape_model r;
  // The qualified call reads only the base record into r; r's own b_read would expect the derived
  // version first.
  r.trov_mr_app_model_base::b_read(bfs);
  int min_level = 0, max_level = 0;
  unsigned n = 0;
  vsl_b_read(bfs, min_level);
  vsl_b_read(bfs, max_level);
  vsl_b_read(bfs, n);
  if (!bfs)
    return;
  // Example: levels 0 to 1023 pass; 0 to 1024, or 2 to 1, are rejected.
  if (min_level < 0 || max_level < min_level || max_level > max_stored_level)
  {
    read_error(bfs, "Invalid levels " + std::to_string(min_level) + " to " + std::to_string(max_level));
    return;
  }
  // Checks the count against 40 bytes per model before resize, so a corrupt count of a million
  // would need 40,000,000 bytes in the stream and is rejected without allocating.
  if (!bfs.can_hold(n, min_shape_model_bytes))
  {
    read_error(bfs, "Stored number of shape models " + std::to_string(n) + " is more than the stream holds");
    return;
  }
  r.models_.resize(n);
  for (trov_shape_model& m : r.models_)
  {
    // The first failed model ends the read; r is dropped and this model is untouched.
    m.b_read(bfs);
    if (!bfs)
      return;
  }
  bool single = true;
  vsl_b_read(bfs, single);
  if (!bfs)
    return;
  // Without the single-model flag, level L is element L of the list.
  if (!single && n <= static_cast<unsigned>(max_level))
  {
    read_error(bfs, std::to_string(n) + " shape models for levels " + std::to_string(min_level) + " to " +
                      std::to_string(max_level));
    return;
  }
  r.min_level_ = min_level;
  r.max_level_ = max_level;
  r.single_model_ = single;
  // The old contents end up in r and are freed when r goes out of scope.
  swap(r);
}
