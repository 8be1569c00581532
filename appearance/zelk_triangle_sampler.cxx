#include "zelk_triangle_sampler.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>

#include <vil/vil_bilin_interp.h>
#include <vsl/vsl_binary_io.h>

#include <lirn_tri_coord.h>
#include <lirn_tri_vertices.h>
#include <lirn_triangulation_warp.h>
#include <trov_points_2d.h>
#include <trov_read_version.h>

#include "trov_exception.h"
#include "zelk_triangles_to_sample.h"

namespace
{
template <class T>
struct pixel_traits;

template <>
struct pixel_traits<vxl_byte>
{
  static const char* name() { return "vxl_byte"; }
  //: Truncated toward zero and clamped to 0..255 (NaN gives 0).
  static vxl_byte from_double(double d)
  {
    if (!(d >= 0.0))
      return 0;
    if (d >= 255.0)
      return 255;
    return vxl_byte(d);
  }
};

template <>
struct pixel_traits<float>
{
  static const char* name() { return "float"; }
  static float from_double(double d) { return float(d); }
};

//: Layout of the image being sampled.
template <class T>
struct image_layout
{
  const T* data;
  std::ptrdiff_t istep, jstep, pstep;
  unsigned np;
  int ni, nj;
};

//: Position of a table entry among the points P (image coordinates).
inline void place(const lirn_tri_coord& e, const vgl_point_2d<double>* P, double& x, double& y)
{
  const vgl_point_2d<double>& a = P[e.i1];
  const vgl_point_2d<double>& b = P[e.i2];
  const vgl_point_2d<double>& c = P[e.i3];
  x = e.w1 * a.x() + e.w2 * b.x() + e.w3 * c.x();
  y = e.w1 * a.y() + e.w2 * b.y() + e.w3 * c.y();
}

// The sampling kernels. Checked: positions off the image (or NaN) give 0. Bilinear or nearest
// pixel. NP: the number of planes when it is 1 or 3, 0 for any other number (read from the
// layout). The value of plane p goes to out[p * stride]. Everything that does not change per
// sample is decided outside the loops, so the loops hold no allocation, no virtual call and no
// switch on the transform or the path.

template <class T, bool Checked, bool Bilinear, unsigned NP>
inline void sample_one(double* out, std::size_t stride, double x, double y, const image_layout<T>& L)
{
  const unsigned np = NP ? NP : L.np;
  if (Bilinear)
  {
    if (Checked)
    {
      if (!(x >= 0 && y >= 0 && x <= L.ni - 1 && y <= L.nj - 1))
      {
        for (unsigned p = 0; p < np; ++p)
          out[p * stride] = 0.0;
        return;
      }
      // vil_bilin_interp_raw reads no neighbour whose weight is 0, so the last column and row
      // are reached without overrun.
      for (unsigned p = 0; p < np; ++p)
        out[p * stride] = vil_bilin_interp_raw(x, y, L.data + p * L.pstep, L.istep, L.jstep);
    }
    else
    {
      for (unsigned p = 0; p < np; ++p)
        out[p * stride] = vil_bilin_interp_unsafe(x, y, L.data + p * L.pstep, L.istep, L.jstep);
    }
  }
  else
  {
    std::ptrdiff_t offset;
    if (Checked)
    {
      // Rounding halves away from zero lands inside 0..n-1 exactly for -0.5 < x < n - 0.5.
      if (!(x > -0.5 && y > -0.5 && x < L.ni - 0.5 && y < L.nj - 0.5))
      {
        for (unsigned p = 0; p < np; ++p)
          out[p * stride] = 0.0;
        return;
      }
      // Exact rounding of the half-way cases: the fraction x - trunc(x) carries no rounding error.
      int i = int(x), j = int(y);
      if (x - i >= 0.5)
        ++i;
      if (y - j >= 0.5)
        ++j;
      offset = std::ptrdiff_t(i) * L.istep + std::ptrdiff_t(j) * L.jstep;
    }
    else
      offset = std::ptrdiff_t(int(x + 0.5)) * L.istep + std::ptrdiff_t(int(y + 0.5)) * L.jstep;
    const T* pix = L.data + offset;
    for (unsigned p = 0; p < np; ++p)
      out[p * stride] = pix[p * L.pstep];
  }
}

//: Every entry of the table; sample k goes to v[p*n + k].
template <class T, bool Checked, bool Bilinear, unsigned NP>
void sample_loop(double* v, const lirn_tri_coord* table, std::size_t n, const vgl_point_2d<double>* P,
                 const image_layout<T>& L)
{
  for (std::size_t k = 0; k < n; ++k)
  {
    double x, y;
    place(table[k], P, x, y);
    sample_one<T, Checked, Bilinear, NP>(v + k, n, x, y, L);
  }
}

template <class T, bool Checked, bool Bilinear>
void sample_planes(double* v, const lirn_tri_coord* table, std::size_t n, const vgl_point_2d<double>* P,
                   const image_layout<T>& L)
{
  if (L.np == 1)
    sample_loop<T, Checked, Bilinear, 1>(v, table, n, P, L);
  else if (L.np == 3)
    sample_loop<T, Checked, Bilinear, 3>(v, table, n, P, L);
  else
    sample_loop<T, Checked, Bilinear, 0>(v, table, n, P, L);
}

template <class T, bool Checked>
void sample_all(double* v, const std::vector<lirn_tri_coord>& table, const vgl_point_2d<double>* P,
                const image_layout<T>& L, bool bilinear)
{
  if (table.empty() || L.np == 0)
    return;
  if (bilinear)
    sample_planes<T, Checked, true>(v, &table[0], table.size(), P, L);
  else
    sample_planes<T, Checked, false>(v, &table[0], table.size(), P, L);
}

template <class T>
image_layout<T> layout_of(const vil_image_view<T>& im)
{
  image_layout<T> L;
  L.data = im.top_left_ptr();
  L.istep = im.istep();
  L.jstep = im.jstep();
  L.pstep = im.planestep();
  L.np = im.nplanes();
  L.ni = int(im.ni());
  L.nj = int(im.nj());
  return L;
}

//: The points of a 2-d set as (x, y) pairs; a set of another kind aborts.
const trov_points_2d& points_2d(const trov_points& points, const std::string& who)
{
  const trov_points_2d* p = dynamic_cast<const trov_points_2d*>(&points);
  if (p == nullptr)
  {
    std::cerr << who << "Points must be a trov_points_2d, not a " << points.is_a() << std::endl;
    std::abort();
  }
  return *p;
}
} // namespace

// ---- construction ----

template <class T>
zelk_triangle_sampler<T>::zelk_triangle_sampler() = default;

template <class T>
zelk_triangle_sampler<T>::zelk_triangle_sampler(const zelk_triangle_sampler& s)
  : zelk_region_sampler(s), ref_points_(s.ref_points_), image_points_(s.image_points_)
{
  default_image_.deep_copy(s.default_image_);
}

template <class T>
zelk_triangle_sampler<T>& zelk_triangle_sampler<T>::operator=(const zelk_triangle_sampler& s)
{
  if (this == &s)
    return *this;
  zelk_region_sampler::operator=(s);
  default_image_.deep_copy(s.default_image_);
  ref_points_ = s.ref_points_;
  image_points_ = s.image_points_;
  return *this;
}

template <class T>
zelk_triangle_sampler<T>::~zelk_triangle_sampler() = default;

template <class T>
std::string zelk_triangle_sampler<T>::is_a() const
{
  return std::string("zelk_triangle_sampler<") + pixel_traits<T>::name() + ">";
}

template <class T>
zelk_region_sampler* zelk_triangle_sampler<T>::clone() const
{
  return new zelk_triangle_sampler<T>(*this);
}

template <class T>
void zelk_triangle_sampler<T>::print_summary(std::ostream&) const
{
}

// ---- helpers ----

template <class T>
const zelk_triangles_to_sample& zelk_triangle_sampler<T>::tri_region() const
{
  const zelk_region_to_sample& r = region();
  const zelk_triangles_to_sample* t = dynamic_cast<const zelk_triangles_to_sample*>(&r);
  if (t == nullptr)
  {
    std::cerr << "zelk_triangle_sampler<T> The region must be a zelk_triangles_to_sample, not a " << r.is_a()
              << std::endl;
    std::abort();
  }
  return *t;
}

template <class T>
const fenk_image_2d_of<T>& zelk_triangle_sampler<T>::image_of(const fenk_image& image, const char* who)
{
  const fenk_image_2d_of<T>* im = dynamic_cast<const fenk_image_2d_of<T>*>(&image);
  if (im == nullptr)
  {
    std::cerr << who << "Image must be a fenk_image_2d_of<" << pixel_traits<T>::name() << ">, not a "
              << image.is_a() << std::endl;
    std::abort();
  }
  return *im;
}

template <class T>
fenk_image_2d_of<T>& zelk_triangle_sampler<T>::image_of(fenk_image& image, const char* who)
{
  return const_cast<fenk_image_2d_of<T>&>(image_of(static_cast<const fenk_image&>(image), who));
}

template <class T>
void zelk_triangle_sampler<T>::load_image_points(const fenk_image_2d_of<T>& image, const trov_points& points,
                                                 const char* who)
{
  const zelk_triangles_to_sample& r = tri_region();
  const int n_ctrl = r.controlPts().n_points();
  if (points.n_points() != n_ctrl)
  {
    std::cerr << who << "Expected " << n_ctrl << " points. "
              << "Got " << points.n_points() << std::endl;
    std::cerr << "ImToVec(): " << r << std::endl;
    std::abort();
  }
  if (n_ctrl == 0 && r.n_pixels() > 0)
  {
    // Only after the region was given an empty point set, which leaves its tables in place.
    std::cerr << who << "No points to place " << r.n_pixels() << " samples." << std::endl;
    std::abort();
  }
  if (image.image().nplanes() != n_default_planes())
  {
    std::cerr << who << "Expected " << n_default_planes() << "-plane image "
              << "got a " << image.image().nplanes() << "-plane image." << std::endl;
    std::abort();
  }
  points_2d(points, who).get_vgl_points(image_points_);
  const fenk_transform_2d& w2i = image.world_to_image();
  if (w2i.form() != fenk_transform_2d::Identity)
    for (vgl_point_2d<double>& p : image_points_)
      p = w2i(p.x(), p.y());
}

template <class T>
bool zelk_triangle_sampler<T>::nochecks_allowed(const fenk_image_2d_of<T>& image, const trov_points& points) const
{
  // The sample positions are convex combinations of the points mapped into the image, so the
  // box of the mapped points bounds them, whatever the transform (the box of two mapped corners
  // would not under a rotation or a reflection).
  const trov_points_2d* p2 = dynamic_cast<const trov_points_2d*>(&points);
  if (p2 == nullptr || p2->n_points() == 0)
    return false;
  const std::size_t n = std::size_t(p2->n_points());
  const double* xs = p2->vector().data_block();
  const double* ys = xs + n;
  const fenk_transform_2d& w2i = image.world_to_image();
  const bool identity = w2i.form() == fenk_transform_2d::Identity;
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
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
    if (i == 0)
    {
      lo_x = hi_x = x;
      lo_y = hi_y = y;
      continue;
    }
    if (x < lo_x) lo_x = x;
    if (x > hi_x) hi_x = x;
    if (y < lo_y) lo_y = y;
    if (y > hi_y) hi_y = y;
  }
  const double cx = (lo_x + hi_x) * 0.5, cy = (lo_y + hi_y) * 0.5;
  const double Lx = cx + (lo_x - cx) * 1.05, Ly = cy + (lo_y - cy) * 1.05;
  const double Hx = cx + (hi_x - cx) * 1.05, Hy = cy + (hi_y - cy) * 1.05;
  const double ni = image.image().ni(), nj = image.image().nj();
  return 0.05 * ni < Lx && 0.05 * nj < Ly && Hx < 0.95 * ni - 1 && Hy < 0.95 * nj - 1;
}

// ---- sampling ----

template <class T>
void zelk_triangle_sampler<T>::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  const vnl_vector<double>& pv = points.vector();
  if (pv.size() > 0 && std::isnan(pv[0]))
    throw trov_exception_instance_degeneracy("zelk_triangle_sampler<>: Points are NaNs.");

  if (!tri_region().all_inside())
  {
    sample1_checks(v, image, points);
    return;
  }
  const fenk_image_2d_of<T>& im = image_of(image, "zelk_triangle_sampler<T>::sample() ");
  if (nochecks_allowed(im, points))
    sample1_nochecks(v, image, points);
  else
    sample1_checks(v, image, points);
}

template <class T>
void zelk_triangle_sampler<T>::sample1_checks(double* v, const fenk_image& image, const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::sample() ";
  const fenk_image_2d_of<T>& im = image_of(image, who);
  load_image_points(im, points, who);
  sample_all<T, true>(v, tri_region().tri_coords(), image_points_.data(), layout_of(im.image()),
                      sample_interp() != 0);
}

template <class T>
void zelk_triangle_sampler<T>::sample1_nochecks(double* v, const fenk_image& image, const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::sample() ";
  const fenk_image_2d_of<T>& im = image_of(image, who);
  load_image_points(im, points, who);
  sample_all<T, false>(v, tri_region().tri_coords(), image_points_.data(), layout_of(im.image()),
                       sample_interp() != 0);
}

template <class T>
void zelk_triangle_sampler<T>::subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                                          const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::subSample1() ";
  const fenk_image_2d_of<T>& im = image_of(image, who);
  load_image_points(im, points, who);
  const std::vector<lirn_tri_coord>& table = tri_region().tri_coords();
  for (int index : indices)
    if (index < 0 || std::size_t(index) >= table.size())
    {
      std::cerr << who << "Index " << index << " outside the sample table 0.." << int(table.size()) - 1
                << std::endl;
      std::abort();
    }

  const std::size_t m = indices.size();
  const image_layout<T> L = layout_of(im.image());
  const bool bilinear = sample_interp() != 0;
  for (std::size_t k = 0; k < m; ++k)
  {
    const lirn_tri_coord& e = table[std::size_t(indices[k])];
    if (e.i1 < 0)
    {
      for (unsigned p = 0; p < L.np; ++p)
        v[p * m + k] = 0.0;
      std::cout << "zelk_triangle_sampler<T>::sample "
                << " Point " << indices[k] << " outside sample area." << std::endl;
      continue;
    }
    double x, y;
    place(e, image_points_.data(), x, y);
    if (bilinear)
      sample_one<T, true, true, 0>(v + k, m, x, y, L);
    else
      sample_one<T, true, false, 0>(v + k, m, x, y, L);
  }
}

// ---- reconstruction ----

template <class T>
void zelk_triangle_sampler<T>::clearDefault(fenk_image& image)
{
  fenk_image_2d_of<T>& im = image_of(image, "zelk_triangle_sampler<T>::clearDefault() ");
  vil_image_view<T>& view = im.image();
  if (view.nplanes() != n_default_planes())
    view.set_size(view.ni(), view.nj(), n_default_planes());
  const vgl_box_2d<int>& box = tri_region().box();
  im.set_valid_region(box.min_x() - 2, box.max_x() - box.min_x() + 5, box.min_y() - 2,
                      box.max_y() - box.min_y() + 5);
  view.fill(T(0));
}

template <class T>
void zelk_triangle_sampler<T>::reconstructDefault1(fenk_image& image, const double* v)
{
  fenk_image_2d_of<T>& im = image_of(image, "zelk_triangle_sampler<T>::reconstructDefault1() ");
  vil_image_view<T>& view = im.image();
  if (view.nplanes() != n_default_planes())
    view.set_size(view.ni(), view.nj(), n_default_planes());
  clearDefault(im);

  const zelk_triangles_to_sample& r = tri_region();
  const std::vector<ozb_chord>& chords = r.chords();
  const std::vector<vgl_point_2d<int>>& fill = r.fill_pairs();
  const std::size_t n = r.tri_coords().size();

  // Pixel of world (0, 0), rounded halves away from zero.
  const vgl_point_2d<double> origin = im.world_to_image()(0.0, 0.0);
  const std::ptrdiff_t x0 = std::ptrdiff_t(std::round(origin.x()));
  const std::ptrdiff_t y0 = std::ptrdiff_t(std::round(origin.y()));
  const std::ptrdiff_t xs = view.istep(), ys = view.jstep();

  for (unsigned p = 0; p < view.nplanes(); ++p)
  {
    T* plane = view.top_left_ptr() + p * view.planestep();
    // Chords in list order, each from its end backwards, take the values from the last one
    // backwards: value k lands on the pixel of table entry k.
    const double* value = v + p * n + n;
    for (const ozb_chord& c : chords)
    {
      T* row = plane + (y0 + c.y()) * ys;
      for (int x = c.end_x(); x >= c.start_x(); --x)
        row[(x0 + x) * xs] = pixel_traits<T>::from_double(*--value);
    }
    for (std::size_t i = 0; i + 1 < fill.size(); i += 2)
    {
      const vgl_point_2d<int>& dest = fill[i];
      const vgl_point_2d<int>& src = fill[i + 1];
      plane[(x0 + dest.x()) * xs + (y0 + dest.y()) * ys] = plane[(x0 + src.x()) * xs + (y0 + src.y()) * ys];
    }
  }
}

template <class T>
void zelk_triangle_sampler<T>::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::reconstruct() ";
  fenk_image_2d_of<T>& dest = image_of(image, who);
  const trov_points_2d& target = points_2d(points, who);
  reconstructDefault1(default_image_, v);

  target.get_vgl_points(image_points_);
  const zelk_triangles_to_sample& r = tri_region();
  if (ref_points_.empty())
    points_2d(r.controlPts(), who).get_vgl_points(ref_points_);

  lirn_triangulation_warp<T, T> warp;
  warp.warp(dest, image_points_, default_image_, ref_points_, r.triangles(), warp_interp() != 0);
}

// ---- configuration and record ----

template <class T>
bool zelk_triangle_sampler<T>::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;

  const ozb_read_props_type::const_iterator it = props.find("tri_filepath");
  if (it != props.end() && !it->second.empty())
  {
    const zelk_triangles_to_sample& r = tri_region();
    std::vector<lirn_tri_vertices> triangles;
    if (!lirn_tri_vertices_io::load_the_tri(it->second, triangles))
    {
      std::cerr << "ERROR: zelk_triangle_sampler<T>::init_from_stream :\n"
                << "Can't read triangulation file \"" << it->second << "\"\n"
                << std::endl;
      return false;
    }
    // The sampler is bound to the region it configures; tri_region() refused any other kind.
    const_cast<zelk_triangles_to_sample&>(r).set_triangles(triangles);
  }
  props.erase("tri_filepath");
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_triangle_sampler<T>::init_from_stream",
                                "Some unknown property labels in  description \n");
}

template <class T>
void zelk_triangle_sampler<T>::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
}

template <class T>
void zelk_triangle_sampler<T>::b_read(vsl_b_istream& bfs)
{
  // Version 1 holds nothing more; version 2 the region sampler's record.
  if (trov_read_version(bfs, "zelk_triangle_sampler<T>::b_read() ", 2) == 2)
    zelk_region_sampler::b_read(bfs);
}

// ---- older names ----

zelk_triangle_sampler_byte::~zelk_triangle_sampler_byte() = default;

std::string zelk_triangle_sampler_byte::is_a() const
{
  return "zelk_triangle_sampler_byte";
}

zelk_region_sampler* zelk_triangle_sampler_byte::clone() const
{
  return new zelk_triangle_sampler_byte(*this);
}

zelk_triangle_sampler_float::~zelk_triangle_sampler_float() = default;

std::string zelk_triangle_sampler_float::is_a() const
{
  return "zelk_triangle_sampler_float";
}

zelk_region_sampler* zelk_triangle_sampler_float::clone() const
{
  return new zelk_triangle_sampler_float(*this);
}

template class zelk_triangle_sampler<vxl_byte>;
template class zelk_triangle_sampler<float>;
