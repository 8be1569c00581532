/*
 * Shared machinery for the triangle samplers. Free functions check and downcast the region, points
 * and image: one set reports problems as text, the other prints a message and aborts. Other
 * helpers work on boxes of mapped points (bounds, margin tests, growth, pixel windows), which a
 * sampler uses to choose between checked and unchecked sampling and to size its smoothing window.
 * zelk_tri_scales derives the world and image scales and throws the degeneracy exception on bad
 * input. The reading helpers consume property keys, and zelk_tri_base_settings rolls the base
 * settings back when a binary read fails. zelk_tri_sampling<T> owns the reference-frame default
 * image, writes sample vectors into it chord by chord, and warps it onto image points.
 */
#include "zelk_tri_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>

#include <fenk_transform_2d.h>
#include <lirn_tri_vertices.h>
#include <lirn_triangulation_warp.h>
#include <trov_points_2d.h>

#include "trov_exception.h"
#include "zelk_region_sampler.h"
#include "zelk_triangles_to_sample.h"

// Any region other than triangles is treated as a programming error here: the class name is
// printed and the program aborts instead of returning.
const zelk_triangles_to_sample& zelk_tri_region(const zelk_region_sampler& s, const char* cls)
{
  const zelk_region_to_sample& r = s.region();
  const zelk_triangles_to_sample* t = dynamic_cast<const zelk_triangles_to_sample*>(&r);
  if (t == nullptr)
  {
    std::cerr << cls << " The region must be a zelk_triangles_to_sample, not a " << r.is_a() << std::endl;
    std::abort();
  }
  return *t;
}

// Unlike zelk_tri_region, this reports problems as text instead of aborting. It checks, in order,
// the base's problems, the region kind, the control points and the image pixel type; the first
// problem found is returned.
template <class T>
std::string zelk_tri_sampling_problem(const zelk_region_sampler& s, const fenk_image& image)
{
  std::string why = s.zelk_region_sampler::sampling_problem(image);
  if (!why.empty())
    return why;
  const zelk_region_to_sample& r = s.region();
  const zelk_triangles_to_sample* t = dynamic_cast<const zelk_triangles_to_sample*>(&r);
  if (t == nullptr)
    return "samples zelk_triangles_to_sample regions, not a " + r.is_a();
  if (!t->has_control_points())
    return "has a sampling region without control points";
  if (dynamic_cast<const fenk_image_2d_of<T>*>(&image) == nullptr)
    return std::string("samples fenk_image_2d_of<") + vil_pixel_type_name(static_cast<const T*>(nullptr)) +
           "> images, not " + image.is_a();
  // Reached only when the base found nothing, so this returns the empty string, meaning sampling
  // can go ahead.
  return why;
}

// Only 2-D point sets can be placed in a plane image; any other kind aborts.
const trov_points_2d& zelk_tri_points_2d(const trov_points& points, const char* who)
{
  const trov_points_2d* p = dynamic_cast<const trov_points_2d*>(&points);
  if (p == nullptr)
  {
    std::cerr << who << "Points must be a trov_points_2d, not a " << points.is_a() << std::endl;
    std::abort();
  }
  return *p;
}

template <class T>
const fenk_image_2d_of<T>& zelk_tri_image_of(const fenk_image& image, const char* who)
{
  const fenk_image_2d_of<T>* im = dynamic_cast<const fenk_image_2d_of<T>*>(&image);
  if (im == nullptr)
  {
    std::cerr << who << "Image must be a fenk_image_2d_of<" << vil_pixel_type_name(static_cast<const T*>(nullptr))
              << ">, not a " << image.is_a() << std::endl;
    std::abort();
  }
  return *im;
}

// The non-const overload reuses the const check; the const_cast only gives back the constness the
// caller already had.
template <class T>
fenk_image_2d_of<T>& zelk_tri_image_of(fenk_image& image, const char* who)
{
  return const_cast<fenk_image_2d_of<T>&>(zelk_tri_image_of<T>(static_cast<const fenk_image&>(image), who));
}

// out receives the points in image coordinates. The count must equal the region's control points,
// or the program aborts before anything is written to out.
void zelk_tri_map_points(std::vector<vgl_point_2d<double>>& out, const zelk_triangles_to_sample& r,
                         const trov_points& points, const fenk_transform_2d& w2i, const char* who)
{
  const int n_ctrl = r.controlPts().n_points();
  if (points.n_points() != n_ctrl)
  {
    std::cerr << who << "Expected " << n_ctrl << " points. "
              << "Got " << points.n_points() << std::endl;
    std::cerr << "ImToVec(): " << r << std::endl;
    std::abort();
  }
  // With no control points and no points, the count test above passes, so this catches a region
  // whose sample tables remain in place.
  if (n_ctrl == 0 && r.n_pixels() > 0)
  {
    // Only after the region was given an empty point set, which leaves its tables in place.
    std::cerr << who << "No points to place " << r.n_pixels() << " samples." << std::endl;
    std::abort();
  }
  zelk_tri_points_2d(points, who).get_vgl_points(out);
  // Skipping the identity transform leaves the coordinates as read and saves a mapping per point.
  if (w2i.form() != fenk_transform_2d::Identity)
    for (vgl_point_2d<double>& p : out)
      p = w2i(p.x(), p.y());
}

void zelk_tri_check_planes(unsigned expected, unsigned got, const char* who)
{
  if (expected == got)
    return;
  std::cerr << who << "Expected " << expected << "-plane image "
            << "got a " << got << "-plane image." << std::endl;
  std::abort();
}

// Gives false for points that are not 2-D, an empty set, or any mapped coordinate that is not
// finite; box may then be partly written and must not be used.
bool zelk_tri_mapped_box(const trov_points& points, const fenk_transform_2d& w2i, zelk_tri_box& box)
{
  const trov_points_2d* p2 = dynamic_cast<const trov_points_2d*>(&points);
  if (p2 == nullptr || p2->n_points() == 0)
    return false;
  const std::size_t n = std::size_t(p2->n_points());
  const double* xs = p2->vector().data_block();
  // The point vector holds every x first and then every y, so the y values start n entries after
  // the x values.
  const double* ys = xs + n;
  const bool identity = w2i.form() == fenk_transform_2d::Identity;
  for (std::size_t i = 0; i < n; ++i)
  {
    double x = xs[i], y = ys[i];
    if (!identity)
    {
      const vgl_point_2d<double> q = w2i(x, y);
      x = q.x();
      y = q.y();
    }
    if (!std::isfinite(x) || !std::isfinite(y))
      return false;
    // The first point seeds all four bounds; later points only widen them.
    if (i == 0)
    {
      box.lo_x = box.hi_x = x;
      box.lo_y = box.hi_y = y;
      continue;
    }
    if (x < box.lo_x) box.lo_x = x;
    if (x > box.hi_x) box.hi_x = x;
    if (y < box.lo_y) box.lo_y = y;
    if (y > box.hi_y) box.hi_y = y;
  }
  return true;
}

bool zelk_tri_margins_allow(const zelk_tri_box& box, double ni, double nj, double right_offset)
{
  const double cx = (box.lo_x + box.hi_x) * 0.5, cy = (box.lo_y + box.hi_y) * 0.5;
  const double Lx = cx + (box.lo_x - cx) * 1.05, Ly = cy + (box.lo_y - cy) * 1.05;
  const double Hx = cx + (box.hi_x - cx) * 1.05, Hy = cy + (box.hi_y - cy) * 1.05;
  return 0.05 * ni < Lx && 0.05 * nj < Ly && Hx < 0.95 * ni - right_offset && Hy < 0.95 * nj - right_offset;
}

// Every read within reach of the box must land at or after pixel 0 and strictly before n - 1. The
// slack grows with the coordinates' size to absorb rounding. Example: box 10..90, reach 2, ni 100:
// 8 >= 0 and 92 + slack < 99.
bool zelk_tri_reads_inside(const zelk_tri_box& box, double reach_x, double reach_y, unsigned ni, unsigned nj)
{
  const double extent = std::max(std::max(std::fabs(box.lo_x), std::fabs(box.hi_x)),
                                 std::max(std::fabs(box.lo_y), std::fabs(box.hi_y)));
  const double slack = 1e-6 * (1.0 + extent);
  const double rx = reach_x + slack, ry = reach_y + slack;
  return box.lo_x - rx >= 0 && box.lo_y - ry >= 0 && box.hi_x + rx < double(ni) - 1 &&
         box.hi_y + ry < double(nj) - 1;
}

// Scales the box about its centre. Example: 0..10 with factor 1.1 becomes -0.5..10.5.
zelk_tri_box zelk_tri_grow(const zelk_tri_box& box, double factor)
{
  const double cx = (box.lo_x + box.hi_x) * 0.5, cy = (box.lo_y + box.hi_y) * 0.5;
  zelk_tri_box g;
  g.lo_x = cx + (box.lo_x - cx) * factor;
  g.lo_y = cy + (box.lo_y - cy) * factor;
  g.hi_x = cx + (box.hi_x - cx) * factor;
  g.hi_y = cy + (box.hi_y - cy) * factor;
  return g;
}

zelk_tri_box zelk_tri_world_box(const trov_points& points)
{
  trov_point lo, hi;
  points.bounds(lo, hi);
  zelk_tri_box b;
  b.lo_x = lo.x;
  b.lo_y = lo.y;
  b.hi_x = hi.x;
  b.hi_y = hi.y;
  return b;
}

// Maps all four corners and takes their bounds, so a rotating transform still gives an
// axis-aligned box that covers the mapped corners.
zelk_tri_box zelk_tri_map_box(const zelk_tri_box& box, const fenk_transform_2d& w2i)
{
  const vgl_point_2d<double> c[4] = {w2i(box.lo_x, box.lo_y), w2i(box.hi_x, box.lo_y), w2i(box.lo_x, box.hi_y),
                                     w2i(box.hi_x, box.hi_y)};
  zelk_tri_box m;
  m.lo_x = m.hi_x = c[0].x();
  m.lo_y = m.hi_y = c[0].y();
  for (const vgl_point_2d<double>& p : c)
  {
    m.lo_x = std::min(m.lo_x, p.x());
    m.hi_x = std::max(m.hi_x, p.x());
    m.lo_y = std::min(m.lo_y, p.y());
    m.hi_y = std::max(m.hi_y, p.y());
  }
  return m;
}

namespace
{
//: lo..hi (pixel coordinates, rounded halves away from zero) grown by margin and cut to 0..n-1.
//  Coordinates far outside are first brought to just outside the image, which changes nothing
//  in the result and keeps every conversion to an integer defined.
bool image_range(double lo, double hi, double margin, unsigned n, unsigned& first, unsigned& count)
{
  const double far = margin + 2.0;
  lo = std::min(std::max(lo, -far), double(n) + far);
  hi = std::min(std::max(hi, -far), double(n) + far);
  // Example: lo 3.5, hi 7.2, margin 4, n 10: round gives 4 and 7, so a = max(0, 0) = 0 and b =
  // min(11, 9) = 9, giving first 0 and count 10.
  const double a = std::max(std::round(lo) - margin, 0.0);
  const double b = std::min(std::round(hi) + margin, double(n) - 1);
  // The negated test also gives false when a NaN coordinate has carried through to a or b.
  if (!(a <= b))
    return false;
  first = unsigned(a);
  count = unsigned(b - a) + 1;
  return true;
}
} // namespace

// Both axes must give a non-empty range. When x fails, y is never computed and w.y0 and w.nj keep
// their old values.
bool zelk_tri_image_window(const zelk_tri_box& box, double margin, unsigned ni, unsigned nj, zelk_tri_window& w)
{
  return image_range(box.lo_x, box.hi_x, margin, ni, w.x0, w.ni) &&
         image_range(box.lo_y, box.hi_y, margin, nj, w.y0, w.nj);
}

// s is the points' size over the region's; k is the image length of a world step of length s,
// measured along the diagonal (h, h). Example: s 2 and a transform scaling by 3 give h 1.414, d
// (4.24, 4.24) and k 6.
void zelk_tri_scales(const trov_points& points, const zelk_triangles_to_sample& r, const fenk_transform_2d& w2i,
                     const char* name, double& s, double& k)
{
  const vnl_vector<double>& pv = points.vector();
  for (std::size_t i = 0; i < pv.size(); ++i)
    if (!std::isfinite(pv[i]))
      throw trov_exception_instance_degeneracy(std::string(name) + "<>: Points are not finite.");
  zelk_tri_box box;
  // The mapped box catches points that are finite in world coordinates but not after the mapping
  // into the image.
  if (points.n_points() > 0 && dynamic_cast<const trov_points_2d*>(&points) != nullptr &&
      !zelk_tri_mapped_box(points, w2i, box))
    throw trov_exception_instance_degeneracy(std::string(name) + "<>: Points are not finite.");
  // The negated comparison also rejects a NaN scale, along with zero and negative ones.
  if (!(r.scale() > 0) || !std::isfinite(r.scale()))
    throw trov_exception_instance_degeneracy(std::string(name) + "<>: Control points have no scale.");
  s = points.scale() / r.scale();
  const double h = s * std::sqrt(0.5);
  const vgl_vector_2d<double> d = w2i.delta(vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(h, h));
  k = std::sqrt(d.x() * d.x() + d.y() * d.y());
  if (!std::isfinite(k))
    throw trov_exception_instance_degeneracy(std::string(name) + "<>: Scale in the image is not finite.");
}

// Snapshot of the base settings, taken before a read, so that accept can restore them if the read
// fails.
zelk_tri_base_settings::zelk_tri_base_settings(const zelk_region_sampler& s)
  : sample_interp_(s.sample_interp()), warp_interp_(s.warp_interp()), n_default_planes_(s.n_default_planes())
{
}

void zelk_tri_base_settings::restore(zelk_region_sampler& s) const
{
  s.set_sample_interp(sample_interp_);
  s.set_warp_interp(warp_interp_);
  s.set_n_default_planes(n_default_planes_);
}

// A problem on a still-good stream is reported and marks the stream bad. Any bad stream, including
// one that failed earlier, then restores the snapshot and gives false, so the snapshot must be
// taken before reading starts.
bool zelk_tri_base_settings::accept(vsl_b_istream& bfs, zelk_region_sampler& s, const char* who,
                                    const std::string& problem) const
{
  if (!!bfs && !problem.empty())
  {
    std::cerr << "I/O ERROR: " << who << "\n           " << problem << '\n';
    vsl_detail::set_bad(bfs);
  }
  if (!bfs)
  {
    restore(s);
    return false;
  }
  return true;
}

// The key is erased so a later check for unknown labels does not see it. A missing or empty value
// keeps code unchanged; otherwise code is the word's 1-based position, e.g. "cdf" in {"sigmoid",
// "cdf"} gives 2. An unknown word gives false and leaves code unchanged.
bool zelk_tri_read_code(ozb_read_props_type& props, const char* key, std::initializer_list<const char*> words,
                        const char* what, const char* first_line, int& code)
{
  const ozb_read_props_type::iterator it = props.find(key);
  if (it == props.end())
    return true;
  const std::string value = it->second;
  props.erase(it);
  if (value.empty())
    return true;
  int c = 1;
  for (const char* word : words)
  {
    if (value == word)
    {
      code = c;
      return true;
    }
    ++c;
  }
  std::cerr << first_line << '\n' << "Unknown " << what << " \"" << value << "\"" << std::endl;
  return false;
}

bool zelk_tri_read_triangles(ozb_read_props_type& props, zelk_region_sampler& s, const char* cls)
{
  const ozb_read_props_type::iterator it = props.find("tri_filepath");
  if (it == props.end())
    return true;
  const std::string path = it->second;
  props.erase(it);
  if (path.empty())
    return true;
  // The region kind is checked only once a non-empty path is given, so an empty key never aborts.
  const zelk_triangles_to_sample& r = zelk_tri_region(s, cls);
  std::vector<lirn_tri_vertices> triangles;
  // When loading fails, the region's triangles are left as they were.
  if (!lirn_tri_vertices_io::load_the_tri(path, triangles))
  {
    std::cerr << "ERROR: " << cls << "::init_from_stream :\n"
              << "Can't read triangulation file \"" << path << "\"\n"
              << std::endl;
    return false;
  }
  // The sampler is bound to the region it configures; zelk_tri_region refused any other kind.
  const_cast<zelk_triangles_to_sample&>(r).set_triangles(triangles);
  return true;
}

void zelk_tri_throw_outside_image(const char* name)
{
  throw trov_exception_instance_outside_image(std::string(name) + "<>: Sampling completely outside image.");
}

// NaN and negative values give 0, values of 255 and above give 255, and anything else is
// truncated, e.g. 12.9 becomes 12.
template <>
vxl_byte zelk_tri_pixel<vxl_byte>(double d)
{
  if (!(d >= 0.0))
    return 0;
  if (d >= 255.0)
    return 255;
  return vxl_byte(d);
}

template <>
float zelk_tri_pixel<float>(double d)
{
  // Floats are stored unclamped.
  return float(d);
}

// ---- zelk_tri_sampling ----

template <class T>
zelk_tri_sampling<T>::zelk_tri_sampling(const zelk_tri_sampling& s)
  : ref_points_(s.ref_points_), image_points_(s.image_points_), samples_on_image_(s.samples_on_image_)
{
  // The default image is deep-copied so the copy owns its pixels instead of sharing them with s.
  default_image_.deep_copy(s.default_image_);
}

template <class T>
zelk_tri_sampling<T>& zelk_tri_sampling<T>::operator=(const zelk_tri_sampling& s)
{
  if (this == &s)
    return *this;
  default_image_.deep_copy(s.default_image_);
  ref_points_ = s.ref_points_;
  image_points_ = s.image_points_;
  samples_on_image_ = s.samples_on_image_;
  return *this;
}

// Only the plane count is enforced; the width and height are kept. The valid region is the
// region's box with a 2-pixel margin: x 10..20 gives a start at 8 and a width of 15, covering
// 8..22. The whole view is then zeroed, not just the valid region.
template <class T>
void zelk_tri_sampling<T>::clear_default(fenk_image_2d_of<T>& image, const zelk_triangles_to_sample& r,
                                         unsigned n_planes) const
{
  vil_image_view<T>& view = image.image();
  if (view.nplanes() != n_planes)
    view.set_size(view.ni(), view.nj(), n_planes);
  const vgl_box_2d<int>& box = r.box();
  image.set_valid_region(box.min_x() - 2, box.max_x() - box.min_x() + 5, box.min_y() - 2,
                         box.max_y() - box.min_y() + 5);
  view.fill(T(0));
}

// Within v, plane p starts at p * plane_stride + first, and table entries lie step apart. The
// gradient sampler passes 2n, 1 and 2, so it reads the second value of each pair.
template <class T>
void zelk_tri_sampling<T>::reconstruct_default(fenk_image_2d_of<T>& image, const zelk_triangles_to_sample& r,
                                               unsigned n_planes, const double* v, std::size_t plane_stride,
                                               std::size_t first, std::size_t step) const
{
  clear_default(image, r, n_planes);
  vil_image_view<T>& view = image.image();
  const std::vector<ozb_chord>& chords = r.chords();
  const std::vector<vgl_point_2d<int>>& fill = r.fill_pairs();
  const std::size_t n = r.tri_coords().size();

  // Pixel of world (0, 0), rounded halves away from zero.
  const vgl_point_2d<double> origin = image.world_to_image()(0.0, 0.0);
  // Chord coordinates are taken relative to world (0, 0), so this offset turns them into view
  // indices.
  const std::ptrdiff_t x0 = std::ptrdiff_t(std::round(origin.x()));
  const std::ptrdiff_t y0 = std::ptrdiff_t(std::round(origin.y()));
  const std::ptrdiff_t xs = view.istep(), ys = view.jstep();

  for (unsigned p = 0; p < view.nplanes(); ++p)
  {
    T* plane = view.top_left_ptr() + p * view.planestep();
    // Chords in list order, each from its end backwards, take the values from the last one
    // backwards: value k lands on the pixel of table entry k.
    const double* value = v + p * plane_stride + first + n * step;
    for (const ozb_chord& c : chords)
    {
      T* row = plane + (y0 + c.y()) * ys;
      for (int x = c.end_x(); x >= c.start_x(); --x)
      {
        value -= step;
        row[(x0 + x) * xs] = zelk_tri_pixel<T>(*value);
      }
    }
    // Pairs are (destination, source) and are applied in order, so a later pair can copy a pixel
    // an earlier pair filled. A trailing odd entry is ignored.
    for (std::size_t i = 0; i + 1 < fill.size(); i += 2)
    {
      const vgl_point_2d<int>& dest = fill[i];
      const vgl_point_2d<int>& src = fill[i + 1];
      plane[(x0 + dest.x()) * xs + (y0 + dest.y()) * ys] = plane[(x0 + src.x()) * xs + (y0 + src.y()) * ys];
    }
  }
}

template <class T>
void zelk_tri_sampling<T>::warp_default(fenk_image_2d_of<T>& dest, const trov_points& points,
                                        const zelk_triangles_to_sample& r, bool bilinear, const char* who)
{
  // The image points are refreshed on every call, but the reference points are read from the
  // control points only while the cache is empty.
  zelk_tri_points_2d(points, who).get_vgl_points(image_points_);
  if (ref_points_.empty())
    zelk_tri_points_2d(r.controlPts(), who).get_vgl_points(ref_points_);
  lirn_triangulation_warp<T, T> warp;
  warp.warp(dest, image_points_, default_image_, ref_points_, r.triangles(), bilinear);
}

// Explicit instantiations for the two pixel types the samplers use.
template class zelk_tri_sampling<vxl_byte>;
template class zelk_tri_sampling<float>;

template const fenk_image_2d_of<vxl_byte>& zelk_tri_image_of(const fenk_image&, const char*);
template const fenk_image_2d_of<float>& zelk_tri_image_of(const fenk_image&, const char*);
template fenk_image_2d_of<vxl_byte>& zelk_tri_image_of(fenk_image&, const char*);
template fenk_image_2d_of<float>& zelk_tri_image_of(fenk_image&, const char*);
template std::string zelk_tri_sampling_problem<vxl_byte>(const zelk_region_sampler&, const fenk_image&);
template std::string zelk_tri_sampling_problem<float>(const zelk_region_sampler&, const fenk_image&);
