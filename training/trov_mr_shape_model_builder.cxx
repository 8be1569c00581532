/*
 * Builds a multi-resolution shape model. set or set_with_n_levels must run first, giving one copy
 * of a level shape-model builder per pyramid level plus owned points-pyramid and image-pyramid
 * builders and a level changer. build fills a trov_mr_shape_model built aside and swaps it into
 * the caller's model only on success: with a single model the first level builder learns from the
 * examples, otherwise each usable shape becomes a points pyramid and each level's builder learns
 * from that level's vectors. Owned parts are cloned on copy and saved polymorphically; a read is
 * checked whole before anything changes.
 */
#include "trov_mr_shape_model_builder.h"

#include <cstdlib>
#include <iostream>

#include <fenk_image_pyramid_builder.h>
#include <ozb_out_of_memory.h>
#include <trov_ami_level_changer.h>
#include <trov_mr_shape_model.h>
#include <trov_points.h>
#include <trov_points_pyramid.h>
#include <trov_points_pyramid_builder.h>
#include <trov_read_version.h>
#include <trov_same_points_pyramid_builder.h>
#include <trov_smi_level_changer.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

namespace
{
// Fewest bytes a stored level builder takes: its version and four "VSL_NULL_PTR" names.
const std::size_t min_level_builder_bytes = 1 + 4 * 13;

// Copies an owned polymorphic part through clone, keeping null as null, so a copied builder never
// shares a pyramid builder or changer with its source.
template <class T>
std::unique_ptr<T> clone_or_null(const std::unique_ptr<T>& p)
{
  return std::unique_ptr<T>(p ? p->clone() : nullptr);
}

// Reports a record whose parts do not fit together and puts the stream into its bad state, so that
// any later read from it also fails.
void read_error(vsl_b_istream& bfs, const std::string& problem)
{
  std::cerr << "I/O ERROR: trov_mr_shape_model_builder::b_read(vsl_b_istream&)\n"
            << "           " << problem << '\n';
  vsl_detail::set_bad(bfs);
}
} // namespace

trov_mr_shape_model_builder::trov_mr_shape_model_builder() = default;

// Level builders and the level range are copied by value; the three owned parts are cloned.
trov_mr_shape_model_builder::trov_mr_shape_model_builder(const trov_mr_shape_model_builder& b)
  : trov_mram_builder_base(b)
  , level_builders_(b.level_builders_)
  , min_level_(b.min_level_)
  , max_level_(b.max_level_)
  , single_model_(b.single_model_)
  , image_pyr_builder_(clone_or_null(b.image_pyr_builder_))
  , level_changer_(clone_or_null(b.level_changer_))
  , points_pyr_builder_(clone_or_null(b.points_pyr_builder_))
{
}

trov_mr_shape_model_builder& trov_mr_shape_model_builder::operator=(const trov_mr_shape_model_builder& b)
{
  if (this == &b)
    return *this;
  image_pyr_builder_ = clone_or_null(b.image_pyr_builder_);
  level_changer_ = clone_or_null(b.level_changer_);
  points_pyr_builder_ = clone_or_null(b.points_pyr_builder_);
  level_builders_ = b.level_builders_;
  min_level_ = b.min_level_;
  max_level_ = b.max_level_;
  single_model_ = b.single_model_;
  return *this;
}

trov_mr_shape_model_builder::~trov_mr_shape_model_builder() = default;

void trov_mr_shape_model_builder::set(const trov_shape_model_builder& level_builder,
                                      const trov_points_pyramid_builder& points_pyr_builder,
                                      const fenk_image_pyramid_builder& image_pyr_builder, bool allow_mean_changes)
{
  // A points-pyramid builder of 0 or fewer levels leaves no level to build, so the program ends.
  const int n = points_pyr_builder.n_levels();
  if (n < 1)
  {
    std::cerr << "trov_mr_shape_model_builder::set() The points-pyramid builder gives " << n
              << " levels; at least 1 is needed." << std::endl;
    std::abort();
  }
  // Copies first: the arguments may belong to this builder.
  const trov_shape_model_builder level_copy(level_builder);
  std::unique_ptr<trov_points_pyramid_builder> points_pyr(points_pyr_builder.clone());
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr(image_pyr_builder.clone());
  // The changer is always a new trov_smi_level_changer, so whatever changer was held before is
  // replaced.
  std::unique_ptr<trov_ami_level_changer> changer(new trov_smi_level_changer);
  changer->set_allow_mean_changes(allow_mean_changes);

  // After set the range is always 0..n-1; e.g. n = 3 gives levels 0, 1, 2 and three copies of the
  // level builder.
  min_level_ = 0;
  max_level_ = n - 1;
  // Kept for the binary record; build asks the freshly set model instead.
  single_model_ = points_pyr->same_on_all_levels();
  level_builders_.assign(std::size_t(n), level_copy);
  points_pyr_builder_ = std::move(points_pyr);
  image_pyr_builder_ = std::move(image_pyr);
  level_changer_ = std::move(changer);
}

void trov_mr_shape_model_builder::set_with_n_levels(const trov_shape_model_builder& level_builder, int n_levels,
                                                    const fenk_image_pyramid_builder& image_pyr_builder,
                                                    bool allow_mean_changes)
{
  // set copies this local builder through clone, so it may go out of scope when this call returns.
  trov_same_points_pyramid_builder points_pyr_builder;
  points_pyr_builder.set_n_levels(n_levels);
  set(level_builder, points_pyr_builder, image_pyr_builder, allow_mean_changes);
}

trov_shape_model_builder& trov_mr_shape_model_builder::level_builder(int L)
{
  // Negative levels and levels at or past the count both end the program; e.g. with 3 builders,
  // level 3 aborts.
  if (L < 0 || std::size_t(L) >= level_builders_.size())
  {
    std::cerr << "trov_mr_shape_model_builder::level_builder() No builder for level " << L << std::endl;
    std::abort();
  }
  return level_builders_[std::size_t(L)];
}

// The caller owns the new, unbuilt model.
trov_mr_app_model_base* trov_mr_shape_model_builder::new_model() const { return new trov_mr_shape_model; }

bool trov_mr_shape_model_builder::build(trov_mr_app_model_base& model, trov_marked_images& data)
{
  const char* who = "trov_mr_shape_model_builder::build()";
  // Only a trov_mr_shape_model can be filled; any other model type ends the program.
  trov_mr_shape_model* target = dynamic_cast<trov_mr_shape_model*>(&model);
  if (target == nullptr)
  {
    std::cerr << who << " The model is a " << model.is_a() << ", not a trov_mr_shape_model." << std::endl;
    std::abort();
  }
  // A builder that was never set, or that was read with a null part, cannot build and ends the
  // program.
  if (level_builders_.empty() || !image_pyr_builder_ || !points_pyr_builder_ || !level_changer_)
  {
    std::cerr << who << " The builder is not configured: call set() or set_with_n_levels() first." << std::endl;
    std::abort();
  }

  return ozb_build_within_memory(who, [&] {
    // Built aside, so that a failed build leaves the caller's model as it was.
    trov_mr_shape_model built;
    // max_level_ + 1 levels so that levels are indexed from 0; e.g. max_level_ 2 gives levels
    // 0..2.
    built.set(max_level_ + 1, *image_pyr_builder_, *points_pyr_builder_, *level_changer_);

    // The model decides whether one shape model serves every level.
    if (built.single_model())
    {
      // Only the first level builder is used here, and it reads the examples itself; on failure
      // target stays untouched.
      if (!level_builders_[0].build_from_examples(built.shapeModel(0), data))
      {
        std::cerr << who << " No model built." << std::endl;
        return false;
      }
      target->swap(built);
      return true;
    }

    // A failed read of the example shapes returns false, leaving target as it was.
    trov_example_shapes usable;
    if (!trov_read_example_shapes(usable, data, who))
      return false;
    const std::size_t n = usable.shapes.size();
    if (n == 0)
    {
      std::cerr << who << " 0 usable examples; at least 1 is needed. No model built." << std::endl;
      return false;
    }
    // One list per level, indexed by level directly; only levels min_level_..max_level_ receive n
    // vectors.
    std::vector<std::vector<vnl_vector<double>>> level_shapes(std::size_t(max_level_ + 1));
    for (int k = min_level_; k <= max_level_; ++k)
      level_shapes[std::size_t(k)].resize(n);
    trov_points_pyramid pyramid;
    for (std::size_t j = 0; j < n; ++j)
    {
      // The shared prototype takes each shape in turn before its pyramid is built, and the pyramid
      // object is reused for every example.
      usable.prototype->set(usable.shapes[j]);
      points_pyr_builder_->build(pyramid, *usable.prototype);
      // Too few levels, e.g. 2 when max_level_ is 2, means a misconfigured points-pyramid builder
      // and ends the program.
      if (pyramid.n_levels() <= max_level_)
      {
        std::cerr << who << " The points-pyramid builder made " << pyramid.n_levels() << " levels, levels up to "
                  << max_level_ << " are needed." << std::endl;
        std::abort();
      }
      for (int k = min_level_; k <= max_level_; ++k)
        level_shapes[std::size_t(k)][j] = pyramid.points(k).vector();
    }
    for (int k = min_level_; k <= max_level_; ++k)
    {
      const std::vector<vnl_vector<double>>& shapes = level_shapes[std::size_t(k)];
      // The first level whose builder fails returns false; later levels stay unbuilt and target
      // stays unchanged.
      if (!level_builders_[std::size_t(k)].build_from_vectors(built.shapeModel(k), shapes.data(), unsigned(n)))
        return false;
    }
    target->swap(built);
    return true;
  });
}

std::string trov_mr_shape_model_builder::is_a() const { return "trov_mr_shape_model_builder"; }

trov_mram_builder_base* trov_mr_shape_model_builder::clone() const { return new trov_mr_shape_model_builder(*this); }

void trov_mr_shape_model_builder::print_summary(std::ostream& os) const
{
  // Only the first level builder is printed, whatever the others hold.
  os << '\n' << vsl_indent() << "Levels: " << min_level_ << ".." << max_level_ << '\n';
  if (!level_builders_.empty())
    os << vsl_indent() << level_builders_[0] << '\n';
  os << vsl_indent() << image_pyr_builder_.get() << '\n';
  os << vsl_indent() << points_pyr_builder_.get() << '\n';
  os << vsl_indent() << level_changer_.get() << '\n';
}

void trov_mr_shape_model_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  // b_read reads the fields back in this same order: level builders, range, flag, then
  // image-pyramid builder, changer and points-pyramid builder.
  vsl_b_write(bfs, level_builders_);
  vsl_b_write(bfs, min_level_);
  vsl_b_write(bfs, max_level_);
  vsl_b_write(bfs, single_model_);
  vsl_b_write(bfs, image_pyr_builder_.get());
  vsl_b_write(bfs, level_changer_.get());
  vsl_b_write(bfs, points_pyr_builder_.get());
}

void trov_mr_shape_model_builder::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_mr_shape_model_builder::b_read() "))
    return;

  // Read into temporaries; the builder changes only when the whole record is sound.
  std::vector<trov_shape_model_builder> levels;
  vsl_b_read_record_list(bfs, levels, min_level_builder_bytes);
  int min_level = 0, max_level = -1;
  bool single = true;
  vsl_b_read(bfs, min_level);
  vsl_b_read(bfs, max_level);
  vsl_b_read(bfs, single);
  fenk_image_pyramid_builder* image_pyr = nullptr;
  trov_ami_level_changer* changer = nullptr;
  trov_points_pyramid_builder* points_pyr = nullptr;
  vsl_b_read(bfs, image_pyr);
  // Each pointer goes under a unique_ptr as soon as it is read, so any early return deletes what
  // was read.
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr_owner(image_pyr);
  vsl_b_read(bfs, changer);
  std::unique_ptr<trov_ami_level_changer> changer_owner(changer);
  vsl_b_read(bfs, points_pyr);
  std::unique_ptr<trov_points_pyramid_builder> points_pyr_owner(points_pyr);
  if (!bfs)
    return;

  const std::string range = std::to_string(min_level) + ".." + std::to_string(max_level);
  // Compared as long long so that max_level + 1 cannot overflow at the top of int; e.g. 3 builders
  // need max_level 2.
  if (static_cast<long long>(levels.size()) != static_cast<long long>(max_level) + 1)
  {
    read_error(bfs, std::to_string(levels.size()) + " level builders for levels " + range);
    return;
  }
  // A negative minimum, or a minimum above the maximum, is refused, except for the record of no
  // level builders with levels 0..-1.
  if (min_level < 0 || (min_level > max_level && !(levels.empty() && min_level == 0)))
  {
    read_error(bfs, "Invalid levels " + range);
    return;
  }
  // A null points-pyramid builder skips this check; otherwise its level count must match the
  // range, e.g. 3 for levels 0..2.
  if (points_pyr && points_pyr->n_levels() != max_level + 1)
  {
    read_error(bfs, "The points-pyramid builder has " + std::to_string(points_pyr->n_levels()) +
                      " levels, the builder levels " + range);
    return;
  }

  // The members change only here, after every check has passed, so a failed read leaves the
  // builder as it was.
  level_builders_.swap(levels);
  min_level_ = min_level;
  max_level_ = max_level;
  single_model_ = single;
  image_pyr_builder_ = std::move(image_pyr_owner);
  level_changer_ = std::move(changer_owner);
  points_pyr_builder_ = std::move(points_pyr_owner);
}
