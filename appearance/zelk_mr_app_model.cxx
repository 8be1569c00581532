/*
 * Combines a multi-resolution shape model, one appearance model per level and a name into a
 * multi-resolution appearance model. Each level is linked to the shape model's model for that
 * level; when the shape model has one model per level, this model's level changer, which must be a
 * zelk_app_model_level_changer, is pointed at the shape model's changer. Copying and assigning
 * relink after the data are in place, since the links must point into this object's own shape
 * model. Reading fills a temporary, checks that it can be linked and that its level sizes fit, and
 * only then takes it over by swap.
 */
#include "zelk_mr_app_model.h"

#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <kesp_vector_model.h>
#include <trov_ami_level_changer.h>
#include <trov_read_version.h>

#include "zelk_app_model_level_changer.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"

namespace
{

// Sets badbit so that callers testing the stream see the failure.
bool reject(vsl_b_istream& bfs, const std::string& what)
{
  std::cerr << "I/O ERROR: zelk_mr_app_model::b_read(vsl_b_istream&)\n"
            << "           " << what << '\n';
  bfs.is().clear(std::ios::badbit);
  return false;
}

} // namespace

zelk_mr_app_model::zelk_mr_app_model() = default;

// The base is default-constructed and then assigned, so copying shares the relinking done by
// operator=.
zelk_mr_app_model::zelk_mr_app_model(const zelk_mr_app_model& other)
  : trov_mr_app_model_base()
{
  *this = other;
}

zelk_mr_app_model& zelk_mr_app_model::operator=(const zelk_mr_app_model& other)
{
  if (this == &other)
    return *this;
  trov_mr_app_model_base::operator=(other);
  shape_model_ = other.shape_model_;
  levels_ = other.levels_;
  name_ = other.name_;
  // The copied levels still refer to other's shape models; relinking points them at this object's
  // shape_model_.
  link_levels();
  return *this;
}

zelk_mr_app_model::~zelk_mr_app_model() = default;

// Links are not redone here; b_read calls link_levels after its swap.
void zelk_mr_app_model::swap(zelk_mr_app_model& other)
{
  swap_base(other);
  shape_model_.swap(other.shape_model_);
  levels_.swap(other.levels_);
  name_.swap(other.name_);
}

zelk_app_model& zelk_mr_app_model::level(int L)
{
  if (L < 0 || L > max_level())
  {
    std::cerr << "zelk_mr_app_model::level() Level " << L << " is not in the range 0.." << max_level() << '.'
              << std::endl;
    std::abort();
  }
  return levels_[static_cast<std::size_t>(L)];
}

const zelk_app_model& zelk_mr_app_model::level(int L) const
{
  if (L < 0 || L > max_level())
  {
    std::cerr << "zelk_mr_app_model::level() Level " << L << " is not in the range 0.." << max_level() << '.'
              << std::endl;
    std::abort();
  }
  return levels_[static_cast<std::size_t>(L)];
}

const trov_points_pyramid_builder& zelk_mr_app_model::pointsPyrBuilder() const
{
  return shape_model_.pointsPyrBuilder();
}

void zelk_mr_app_model::link_levels()
{
  // Each level L is linked to shape model L, indexing levels_ directly from min_level to
  // max_level.
  for (int L = min_level(); L <= max_level(); ++L)
    levels_[static_cast<std::size_t>(L)].set_shape_model(shape_model_.shapeModel(L));
  link_level_changers();
}

void zelk_mr_app_model::link_level_changers()
{
  // With a single shape model there is no shape level changer to link to.
  if (shape_model_.single_model())
    return;
  trov_ami_level_changer& own = levelChanger();
  const trov_ami_level_changer& shape_lc = shape_model_.levelChanger();
  zelk_app_model_level_changer* lc = dynamic_cast<zelk_app_model_level_changer*>(&own);
  if (!lc)
  {
    std::cerr << "zelk_mr_app_model::link_level_changers() The level changer is a " << own.is_a()
              << ", not a zelk_app_model_level_changer." << std::endl;
    std::abort();
  }
  lc->set_shape_level_changer(&shape_lc);
}

void zelk_mr_app_model::set_allow_mean_changes(bool allow)
{
  // With one shape model this model's changer governs mean changes; otherwise the shape model's
  // changer does.
  if (shape_model_.single_model())
    levelChanger().set_allow_mean_changes(allow);
  else
    shape_model_.levelChanger().set_allow_mean_changes(allow);
}

std::string zelk_mr_app_model::is_a() const
{
  return "zelk_mr_app_model";
}

trov_mr_app_model_base* zelk_mr_app_model::clone() const
{
  return new zelk_mr_app_model(*this);
}

void zelk_mr_app_model::print_summary(std::ostream& os) const
{
  trov_mr_app_model_base::print_summary(os);
  os << '\n'
     << vsl_indent() << static_cast<const trov_mr_app_model_base&>(shape_model_) << '\n'
     << vsl_indent() << "Level Range: " << min_level() << ".." << max_level() << '\n';
  for (int L = min_level(); L <= max_level(); ++L)
    os << vsl_indent() << "Level " << L << ") : "
       << static_cast<const trov_app_model_base&>(levels_[static_cast<std::size_t>(L)]) << '\n';
}

void zelk_mr_app_model::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  trov_mr_app_model_base::b_write(bfs);
  vsl_b_write(bfs, name_);
  shape_model_.b_write(bfs);
  vsl_b_write(bfs, static_cast<unsigned>(levels_.size()));
  for (const zelk_app_model& a : levels_)
    a.b_write(bfs);
}

bool zelk_mr_app_model::check_linkable(std::string& why) const
{
  const std::size_t n = levels_.size();
  if (n > 0)
  {
    // With 3 levels and a shape model that is not single, 3 shape models are needed; 2 give the
    // mismatch message.
    const std::size_t need = shape_model_.single_model() ? 1 : n;
    if (shape_model_.models().size() < need)
    {
      why = "The model has " + std::to_string(n) + " levels, its shape model " +
            std::to_string(shape_model_.models().size()) + " shape models.";
      return false;
    }
  }
  if (shape_model_.single_model())
    return true;
  // Checked in the order link_level_changers relies on: a changer of the right class here and one
  // in the shape model.
  if (!has_level_changer())
  {
    why = "The model has no level changer to link to the shape model's.";
    return false;
  }
  if (!dynamic_cast<const zelk_app_model_level_changer*>(&levelChanger()))
  {
    why = "The model's level changer is a " + levelChanger().is_a() + ", not a zelk_app_model_level_changer.";
    return false;
  }
  if (!shape_model_.has_level_changer())
  {
    why = "The shape model has one model per level but no level changer.";
    return false;
  }
  return true;
}

bool zelk_mr_app_model::check_level_sizes(std::string& why) const
{
  for (std::size_t L = 0; L < levels_.size(); ++L)
  {
    const std::string problem = levels_[L].size_problem();
    if (!problem.empty())
    {
      why = "Level " + std::to_string(L) + ": " + problem + '.';
      return false;
    }
  }
  return true;
}

void zelk_mr_app_model::b_read(vsl_b_istream& bfs)
{
  // A version of 0 means the version could not be read or was refused, already reported.
  const short version = trov_read_version(bfs, "zelk_mr_app_model::b_read() ", 2);
  if (version == 0)
    return;

  // Everything is read into tmp and taken over only when the whole record is usable.
  zelk_mr_app_model tmp;
  tmp.trov_mr_app_model_base::b_read(bfs);
  if (version == 2)
    vsl_b_read(bfs, tmp.name_);
  tmp.shape_model_.b_read(bfs);
  // Written unsigned; read unsigned too, so that every count a writer can give reads back.
  unsigned n = 0;
  vsl_b_read(bfs, n);
  if (!bfs)
    return;
  // Checked before resize, so a corrupt count cannot make the vector allocate that many levels.
  if (n > max_stored_levels)
  {
    reject(bfs, "The model claims " + std::to_string(n) + " levels; at most " +
                  std::to_string(max_stored_levels) + " are accepted.");
    return;
  }
  tmp.levels_.resize(n);
  for (zelk_app_model& a : tmp.levels_)
  {
    a.b_read(bfs);
    if (!bfs)
      return;
  }

  std::string why;
  // Checked before link_levels, which aborts on a level changer of the wrong class.
  if (!tmp.check_linkable(why))
  {
    reject(bfs, why);
    return;
  }
  tmp.link_levels();
  // Run once each level has its shape model set by link_levels.
  if (!tmp.check_level_sizes(why))
  {
    reject(bfs, why);
    return;
  }

  // Taken over, not copied.
  swap(tmp);
  // The links made in tmp were to tmp's own members; this relinks to the shape model and level
  // changer now held here.
  link_levels();
}
