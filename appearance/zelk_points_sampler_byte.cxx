/*
 * Samples a two-dimensional byte image at world points given through a points region. sample1 maps
 * the points into image coordinates in the reused image_points_ buffer, then picks the checked or
 * unchecked read path. Each path calls load_image_points again; it aborts when the point count
 * differs from the region's control points or the plane count from n_default_planes. read_points
 * is instantiated for checked or unchecked and bilinear or nearest reads, and writes values
 * plane-major. Of reconstruction, only clearDefault prepares an image, zeroed over the region's
 * sample box; the binary record carries just a version.
 */
#include "zelk_points_sampler_byte.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>

#include <vil/vil_bilin_interp.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>
#include <trov_read_version.h>

#include "trov_exception.h"
#include "zelk_points_to_sample.h"

namespace
{
const char* const sample_who = "zelk_points_sampler_byte::sample() ";

// Any class other than the byte image prints the caller's prefix and aborts, so callers never
// receive a null reference.
const fenk_image_2d_of<vxl_byte>& byte_image(const fenk_image& image, const char* who)
{
  const fenk_image_2d_of<vxl_byte>* im = dynamic_cast<const fenk_image_2d_of<vxl_byte>*>(&image);
  if (im == nullptr)
  {
    std::cerr << who << "Image must be a fenk_image_2d_of<vxl_byte>, not a " << image.is_a() << std::endl;
    std::abort();
  }
  return *im;
}

//: Reads every point of P (image coordinates) in every plane of im: point k of plane p goes to
//  v[p * n + k]. Checked: a position off the image (or not finite) gives 0. Bilinear or nearest
//  pixel. No test at all on the unchecked path. Returns the number of points read from the image
//  (all of them on the unchecked path).
template <bool Checked, bool Bilinear>
std::size_t read_points(double* v, const vgl_point_2d<double>* P, std::size_t n, const vil_image_view<vxl_byte>& im)
{
  std::size_t n_missed = 0;
  const vxl_byte* data = im.top_left_ptr();
  const std::ptrdiff_t istep = im.istep(), jstep = im.jstep(), pstep = im.planestep();
  const unsigned np = im.nplanes();
  const int ni = int(im.ni()), nj = int(im.nj());
  for (std::size_t k = 0; k < n; ++k)
  {
    const double x = P[k].x(), y = P[k].y();
    if (Bilinear)
    {
      // The negated test also rejects NaN coordinates, since every comparison with NaN is false;
      // bilinear positions must lie within the pixel grid 0..ni-1 and 0..nj-1.
      if (Checked && !(x >= 0 && y >= 0 && x <= ni - 1 && y <= nj - 1))
      {
        for (unsigned p = 0; p < np; ++p)
          v[p * n + k] = 0.0;
        ++n_missed;
        continue;
      }
      // Plane-major layout: with n = 3 points and 2 planes, point 1 of plane 1 goes to v[4].
      for (unsigned p = 0; p < np; ++p)
        v[p * n + k] = Checked ? vil_bilin_interp_raw(x, y, data + p * pstep, istep, jstep)
                               : vil_bilin_interp_unsafe(x, y, data + p * pstep, istep, jstep);
      continue;
    }
    // On the unchecked path int(x + 0.5) rounds as lround does, because nochecks_allowed admits
    // only non-negative positions.
    std::ptrdiff_t offset;
    if (Checked)
    {
      // Rounding halves away from zero lands inside 0..n-1 exactly for -0.5 < x < n - 0.5.
      if (!(x > -0.5 && y > -0.5 && x < ni - 0.5 && y < nj - 0.5))
      {
        for (unsigned p = 0; p < np; ++p)
          v[p * n + k] = 0.0;
        ++n_missed;
        continue;
      }
      // lround rounds halves away from zero: x = 2.5 reads column 3 and x = -0.4 reads column 0.
      offset = std::ptrdiff_t(std::lround(x)) * istep + std::ptrdiff_t(std::lround(y)) * jstep;
    }
    else
      offset = std::ptrdiff_t(int(x + 0.5)) * istep + std::ptrdiff_t(int(y + 0.5)) * jstep;
    for (unsigned p = 0; p < np; ++p)
      v[p * n + k] = data[offset + p * pstep];
  }
  // The count of positions that landed on the image; sample1_checks treats 0 as sampling wholly
  // outside.
  return n - n_missed;
}

// Turns the runtime interpolation flag into the template choice, so that the per-point loop tests
// only compile-time constants.
template <bool Checked>
std::size_t read_points(double* v, const std::vector<vgl_point_2d<double>>& P, const vil_image_view<vxl_byte>& im,
                        bool bilinear)
{
  if (bilinear)
    return read_points<Checked, true>(v, P.data(), P.size(), im);
  return read_points<Checked, false>(v, P.data(), P.size(), im);
}
} // namespace

zelk_points_sampler_byte::zelk_points_sampler_byte() = default;

zelk_points_sampler_byte::~zelk_points_sampler_byte() = default;

std::string zelk_points_sampler_byte::is_a() const
{
  return "zelk_points_sampler_byte";
}

zelk_region_sampler* zelk_points_sampler_byte::clone() const
{
  return new zelk_points_sampler_byte(*this);
}

void zelk_points_sampler_byte::print_summary(std::ostream&) const
{
}

// Used by sampling, clearing and load_image_points; a missing region or one of another class is
// fatal here rather than reported.
const zelk_points_to_sample& zelk_points_sampler_byte::points_region() const
{
  const zelk_region_to_sample& r = region();
  const zelk_points_to_sample* p = dynamic_cast<const zelk_points_to_sample*>(&r);
  if (p == nullptr)
  {
    std::cerr << "zelk_points_sampler_byte The region must be a zelk_points_to_sample, not a " << r.is_a()
              << std::endl;
    std::abort();
  }
  return *p;
}

// ---- sampling ----

std::string zelk_points_sampler_byte::sampling_problem(const fenk_image& image) const
{
  // The base's problems are reported first; an empty result means sampling can go ahead.
  std::string why = zelk_region_sampler::sampling_problem(image);
  if (!why.empty())
    return why;
  const zelk_region_to_sample& r = region();
  if (dynamic_cast<const zelk_points_to_sample*>(&r) == nullptr)
    return "samples zelk_points_to_sample regions, not a " + r.is_a();
  if (!r.has_control_points())
    return "has a sampling region without control points";
  if (dynamic_cast<const fenk_image_2d_of<vxl_byte>*>(&image) == nullptr)
    return "samples fenk_image_2d_of<vxl_byte> images, not " + image.is_a();
  return why;
}

const vil_image_view<vxl_byte>& zelk_points_sampler_byte::load_image_points(const fenk_image& image,
                                                                            const trov_points& points)
{
  const zelk_points_to_sample& r = points_region();
  const fenk_image_2d_of<vxl_byte>& im = byte_image(image, sample_who);
  // A point-count mismatch prints the region as well before aborting.
  const int n_ctrl = r.controlPts().n_points();
  if (points.n_points() != n_ctrl)
  {
    std::cerr << sample_who << "Expected " << n_ctrl << " points. "
              << "Got " << points.n_points() << std::endl;
    std::cerr << "Region: " << r << std::endl;
    std::abort();
  }
  const vil_image_view<vxl_byte>& view = im.image();
  if (view.nplanes() != n_default_planes())
  {
    std::cerr << sample_who << "Expected " << n_default_planes() << "-plane image "
              << "got a " << view.nplanes() << "-plane image." << std::endl;
    std::abort();
  }
  const trov_points_2d* p2 = dynamic_cast<const trov_points_2d*>(&points);
  if (p2 == nullptr)
  {
    std::cerr << sample_who << "Points must be a trov_points_2d, not a " << points.is_a() << std::endl;
    std::abort();
  }
  // image_points_ holds world coordinates until the loop below maps them; the mapping is skipped
  // for an identity transform.
  p2->get_vgl_points(image_points_);
  const fenk_transform_2d& w2i = im.world_to_image();
  if (w2i.form() != fenk_transform_2d::Identity)
    for (vgl_point_2d<double>& p : image_points_)
      p = w2i(p.x(), p.y());
  return view;
}

// An empty point set is never allowed the unchecked path, which also keeps the reads of element 0
// below valid.
bool zelk_points_sampler_byte::nochecks_allowed(const vil_image_view<vxl_byte>& view) const
{
  if (image_points_.empty())
    return false;
  double lo_x = image_points_[0].x(), hi_x = lo_x;
  double lo_y = image_points_[0].y(), hi_y = lo_y;
  for (const vgl_point_2d<double>& p : image_points_)
  {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
      return false;
    if (p.x() < lo_x) lo_x = p.x();
    if (p.x() > hi_x) hi_x = p.x();
    if (p.y() < lo_y) lo_y = p.y();
    if (p.y() > hi_y) hi_y = p.y();
  }
  // Example: points spanning x 40..60 give centre 50 and a box grown to 39.5..60.5; in a
  // 100-pixel-wide image that clears 5 and 95, so the margins hold.
  const double cx = (lo_x + hi_x) * 0.5, cy = (lo_y + hi_y) * 0.5;
  const double Lx = cx + (lo_x - cx) * 1.05, Ly = cy + (lo_y - cy) * 1.05;
  const double Hx = cx + (hi_x - cx) * 1.05, Hy = cy + (hi_y - cy) * 1.05;
  const double ni = view.ni(), nj = view.nj();
  const bool margins = 0.05 * ni < Lx && 0.05 * nj < Ly && Hx < 0.95 * ni && Hy < 0.95 * nj;
  // The margins alone leave the last column and row open to reads beyond them in images of
  // fewer than 20 pixels a side: bilinear interpolation reads the pixel after trunc(x).
  const bool inside = lo_x >= 0 && lo_y >= 0 && hi_x < ni - 1 && hi_y < nj - 1;
  return margins && inside;
}

void zelk_points_sampler_byte::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  // The path is chosen on the points as they land in the image; the path maps them again (a
  // cost of the order of reading them).
  const bool all_inside = points_region().all_inside();
  // The && short-circuits: without the all-inside flag the points are not mapped here, only by the
  // checked path.
  if (all_inside && nochecks_allowed(load_image_points(image, points)))
    sample1_nochecks(v, image, points);
  else
    sample1_checks(v, image, points);
}

void zelk_points_sampler_byte::sample1_checks(double* v, const fenk_image& image, const trov_points& points)
{
  // The throw is kept apart from an empty point set: with no points the read returns 0, yet
  // nothing is thrown.
  const vil_image_view<vxl_byte>& view = load_image_points(image, points);
  // Points of which none lies on the image give no texture: the example is not sampled.
  if (read_points<true>(v, image_points_, view, sample_interp() != 0) == 0 && !image_points_.empty())
    throw trov_exception_instance_outside_image("zelk_points_sampler_byte: Sampling completely outside image.");
}

void zelk_points_sampler_byte::sample1_nochecks(double* v, const fenk_image& image, const trov_points& points)
{
  const vil_image_view<vxl_byte>& view = load_image_points(image, points);
  // Valid only when nochecks_allowed held for these points; no position is tested here.
  read_points<false>(v, image_points_, view, sample_interp() != 0);
}

void zelk_points_sampler_byte::subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&)
{
  std::cerr << "zelk_points_sampler_byte::subSample1() Not yet implemented." << std::endl;
  std::abort();
}

// ---- reconstruction ----

void zelk_points_sampler_byte::clearDefault(fenk_image& image)
{
  fenk_image_2d_of<vxl_byte>& im =
      const_cast<fenk_image_2d_of<vxl_byte>&>(byte_image(image, "zelk_points_sampler_byte::clearDefault() "));
  vil_image_view<vxl_byte>& view = im.image();
  if (view.nplanes() != n_default_planes())
    view.set_size(view.ni(), view.nj(), n_default_planes());
  // Example: a sample box from (10, 20) to (30, 25) gives a valid region starting at (8, 18) of
  // size 25 by 10, a margin of 2 on each side plus one for the inclusive bounds.
  const vgl_box_2d<int>& box = points_region().sample_box();
  im.set_valid_region(box.min_x() - 2, box.max_x() - box.min_x() + 5, box.min_y() - 2,
                      box.max_y() - box.min_y() + 5);
  // Every plane is zeroed, whether or not set_size was called above.
  view.fill(0);
}

void zelk_points_sampler_byte::reconstructDefault1(fenk_image&, const double*)
{
  region();
  std::cerr << "zelk_points_sampler_byte::reconstructDefault1() Not yet implemented." << std::endl;
  std::abort();
}

void zelk_points_sampler_byte::reconstruct1(fenk_image&, const double*, const trov_points&)
{
  std::cerr << "zelk_points_sampler_byte::reconstruct1() Not yet implemented." << std::endl;
}

// ---- configuration and record ----

bool zelk_points_sampler_byte::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  if (!zelk_region_sampler::init_from_stream(is, extra))
    return false;
  // region_ptr may be null when the configuration set no region; only a region of the wrong class
  // is refused.
  const zelk_region_to_sample* r = region_ptr();
  if (r != nullptr && dynamic_cast<const zelk_points_to_sample*>(r) == nullptr)
  {
    std::cerr << "ERROR: zelk_points_sampler_byte::init_from_stream :\n"
              << "The region must be a zelk_points_to_sample, not a " << r->is_a() << std::endl;
    return false;
  }
  return true;
}

void zelk_points_sampler_byte::b_write(vsl_b_ostream& bfs) const
{
  // The region and the settings read by init_from_stream are not part of the record.
  vsl_b_write(bfs, version_no());
}

void zelk_points_sampler_byte::b_read(vsl_b_istream& bfs)
{
  trov_read_version(bfs, "zelk_points_sampler_byte::b_read() ", 1);
}
