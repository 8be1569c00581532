/*
 * Moves a zelk_app_model_instance from one level of a multi-resolution appearance model to
 * another. change_level checks the type of both instances and then takes one of three paths. With
 * a shape level changer, the shape is moved and the texture is sampled again at the moved points.
 * Without one, dest is fitted afresh to src's points, or, when mean changes are allowed, dest
 * first takes src's shape mean and offset. Each path ends with dest's combined parameters made
 * again from its parts. Only the flag is stored.
 */
#include "zelk_app_model_level_changer.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_pyramid.h>
#include <kesp_vector_model_cache.h>
#include <trov_points.h>
#include <trov_read_version.h>
#include <trov_shape_model_instance.h>

#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"

zelk_app_model_level_changer::~zelk_app_model_level_changer() = default;

namespace
{

// Inst carries const for the source. On a failed cast, the message names the role and the real
// class before aborting.
template <class Inst, class Base>
Inst& as_app_instance(Base& inst, const char* which)
{
  Inst* a = dynamic_cast<Inst*>(&inst);
  if (!a)
  {
    std::cerr << "zelk_app_model_level_changer::change_level() The " << which << " is a " << inst.is_a()
              << ", not a zelk_app_model_instance." << std::endl;
    std::abort();
  }
  return *a;
}

} // namespace

void zelk_app_model_level_changer::change_level(trov_app_model_instance_base& dest_base, int dest_level,
                                                const trov_app_model_instance_base& src_base, int src_level,
                                                const fenk_image_pyramid& image_pyramid) const
{
  zelk_app_model_instance& dest = as_app_instance<zelk_app_model_instance>(dest_base, "destination");
  const zelk_app_model_instance& src = as_app_instance<const zelk_app_model_instance>(src_base, "source");

  if (shape_level_changer_)
  {
    shape_level_changer_->change_level(dest.shape_instance(), dest_level, src.shape_instance(), src_level,
                                       image_pyramid);
    // The moved points are copied so that the fit and the texture sampling both use the points the
    // shape changer produced, while fitToPoints changes the shape instance.
    std::unique_ptr<trov_points> p(dest.shape_instance().points().clone());
    // The pyramid level is chosen by dest's texture model for the moved points.
    const int L = dest.model().texture_model().image_level(*p, image_pyramid);
    dest.shape_instance().fitToPoints(*p, 5);
    dest.texture_instance().sample_and_fit(image_pyramid(L), *p);
    dest.update_from_parts();
    return;
  }

  // The pyramid level is chosen from src's points.
  const int L = dest.model().texture_model().image_level(src.points(), image_pyramid);
  if (!allow_mean_changes_)
  {
    // fit resets dest and refits shape and texture, so nothing of src is kept apart from its
    // points.
    dest.fit(image_pyramid(L), src.points());
    return;
  }

  // src's mean, plus src's offset when there is one, becomes dest's mean. dest's offset is then
  // emptied.
  vnl_vector<double> m = src.shape_instance().vmInstance().mean();
  const vnl_vector<double>& offset = src.shape_instance().offset();
  if (!offset.empty())
    m += offset;
  trov_shape_model_instance& ds = dest.shape_instance();
  ds.setMean(m);
  ds.set_offset(vnl_vector<double>());
  ds.fitToPoints(src.points(), 5);
  dest.texture_instance().sample_and_fit(image_pyramid(L), ds.points());
  dest.update_from_parts();
}

std::string zelk_app_model_level_changer::is_a() const
{
  return "zelk_app_model_level_changer";
}

trov_ami_level_changer* zelk_app_model_level_changer::clone() const
{
  return new zelk_app_model_level_changer(*this);
}

void zelk_app_model_level_changer::print_summary(std::ostream& os) const
{
  if (shape_level_changer_)
    os << "A trov_smi_level_changer is defined.";
}

void zelk_app_model_level_changer::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, allow_mean_changes_);
}

void zelk_app_model_level_changer::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "zelk_app_model_level_changer::b_read() "))
    return;
  bool allow = allow_mean_changes_;
  vsl_b_read(bfs, allow);
  if (!bfs)
    return;
  allow_mean_changes_ = allow;
  // The shape level changer is not in the record, so it must be set again after a read.
  shape_level_changer_ = nullptr;
}
