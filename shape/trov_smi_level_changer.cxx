/*
 * Moves a shape model instance from one level of a multi-resolution model to another. Both
 * instances must be trov_shape_model_instance objects, and a points-pyramid builder must be
 * linked, or the change aborts. When every level shares one shape model, or the levels are equal,
 * the pose and parameters are copied directly. Otherwise the image-frame points are carried one
 * level at a time and the destination is refitted. The builder is not serialized, so after b_read
 * the owner must link it again through setPointsPyrBuilder before calling change_level.
 */
#include "trov_smi_level_changer.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <kesp_vector_model_cache.h>

#include "trov_points.h"
#include "trov_points_pyramid_builder.h"
#include "trov_read_version.h"
#include "trov_shape_model_instance.h"

namespace
{
// The number of fit iterations used only when the points are carried between different levels.
const int n_fit_iterations = 3;

void wrong_class(const char* which)
{
  std::cerr << "trov_smi_level_changer::change_level() "
            << "The " << which << " instance is not a trov_shape_model_instance." << std::endl;
  std::abort();
}
} // namespace

trov_smi_level_changer::~trov_smi_level_changer() = default;

void trov_smi_level_changer::change_level(trov_app_model_instance_base& dest_base, int dest_level,
                                          const trov_app_model_instance_base& src_base, int src_level,
                                          const fenk_image_pyramid& /*image_pyramid*/) const
{
  auto* dest_ptr = dynamic_cast<trov_shape_model_instance*>(&dest_base);
  if (!dest_ptr)
    wrong_class("destination");
  const auto* src_ptr = dynamic_cast<const trov_shape_model_instance*>(&src_base);
  if (!src_ptr)
    wrong_class("source");
  trov_shape_model_instance& dest = *dest_ptr;
  const trov_shape_model_instance& src = *src_ptr;

  const trov_points_pyramid_builder* builder = pointsPyrBuilder();
  if (!builder)
  {
    std::cerr << "trov_smi_level_changer::change_level() "
              << "No points pyramid builder linked." << std::endl;
    std::abort();
  }

  // When every level shares one shape model, the pose and parameters transfer unchanged, and only
  // this branch copies the source mean.
  if (builder->same_on_all_levels())
  {
    // One shape model serves every level.
    dest.pose(src.pose());
    dest.set_params(src.params());
    if (allow_mean_changes_)
    {
      const vnl_vector<double> mean = src.vmInstance().mean();
      dest.setMean(mean);
    }
    return;
  }
  // Equal levels share a model here, and the mean is not copied.
  if (dest_level == src_level)
  {
    dest.pose(src.pose());
    dest.set_params(src.params());
    return;
  }

  // Carry the image-frame points one level at a time; the level given to the builder is always
  // the level of its input points.
  const trov_points& src_points = src.points();
  // p and q are used in turn: each step writes into q and copies it back to p. Example: going from
  // level 1 to level 3 produces p at level 2, then q at level 3, which is copied into p.
  std::unique_ptr<trov_points> p(src_points.clone());
  std::unique_ptr<trov_points> q(src_points.clone());
  if (dest_level > src_level)
  {
    builder->coarser_points(*p, src_points, src_level);
    for (int L = src_level + 1; L < dest_level; ++L)
    {
      builder->coarser_points(*q, *p, L);
      p->vector() = q->vector();
    }
  }
  else
  {
    builder->finer_points(*p, src_points, src_level);
    for (int L = src_level - 1; L > dest_level; --L)
    {
      builder->finer_points(*q, *p, L);
      p->vector() = q->vector();
    }
  }

  dest.fitToPoints(*p, n_fit_iterations);
  if (allow_mean_changes_)
  {
    // Move the mean so that the model-frame points equal the aligned target.
    vnl_vector<double> m = dest.aligned_target().vector();
    m -= dest.model_points().vector();
    m += dest.vmInstance().mean();
    dest.setMean(m);
  }
}

std::string trov_smi_level_changer::is_a() const { return "trov_smi_level_changer"; }

trov_ami_level_changer* trov_smi_level_changer::clone() const { return new trov_smi_level_changer(*this); }

void trov_smi_level_changer::print_summary(std::ostream& os) const
{
  os << builder_ << '\n';
  os << vsl_indent() << (allow_mean_changes_ ? "Changes to mean allowed." : "Changes to mean not allowed.") << '\n';
}

void trov_smi_level_changer::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, allow_mean_changes_);
}

void trov_smi_level_changer::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_smi_level_changer::b_read() "))
    return;
  bool allow = false;
  vsl_b_read(bfs, allow);
  // On a failed read, the flag and the builder keep their previous values.
  if (!bfs)
    return;
  // The builder is cleared because it is not stored in the stream.
  builder_ = nullptr;
  allow_mean_changes_ = allow;
}
