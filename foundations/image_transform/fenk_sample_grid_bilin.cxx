// Bilinear sampling over a regular grid of world points.

#include "fenk_sample_grid_bilin.h"

#include <cstdlib>
#include <iostream>
#include "fenk_bilin_detail.h"

namespace
{
using fenk_detail::view_layout;

// Grid regular in image coordinates: start (x0, y0), steps d1 along i (outer), d2 along j.
template <bool checked, class T>
void sample_image_grid(double* out, const view_layout<T>& L, double x0, double y0, double d1x, double d1y,
                       double d2x, double d2y, int n1, int n2)
{
  // Each grid point writes np consecutive values, one per plane, so row i starts at out + i.n.np.
  const unsigned np = L.np;
  // Row starts and points are reached by adding the steps, with no transform call per point;
  // rounding accumulates across the grid.
  for (int i = 0; i < n1; ++i, x0 += d1x, y0 += d1y)
  {
    double x = x0, y = y0;
    for (int j = 0; j < n2; ++j, x += d2x, y += d2y, out += np)
    {
      // checked is a template argument, so this branch is decided at compile time.
      if (checked)
        fenk_detail::bilin_checked(out, L, x, y);
      else
        fenk_detail::bilin_unsafe(out, L, x, y);
    }
  }
}

// Grid regular in world coordinates, every point mapped through W.
template <bool checked, class T>
void sample_world_grid(double* out, const view_layout<T>& L, const fenk_transform_2d& W,
                       const vgl_point_2d<double>& p0, const vgl_vector_2d<double>& u,
                       const vgl_vector_2d<double>& v, int m, int n)
{
  const unsigned np = L.np;
  double rx = p0.x(), ry = p0.y();
  for (int i = 0; i < m; ++i, rx += u.x(), ry += u.y())
  {
    double wx = rx, wy = ry;
    for (int j = 0; j < n; ++j, wx += v.x(), wy += v.y(), out += np)
    {
      // Every point is mapped on its own because a projective map does not keep equal spacing.
      const vgl_point_2d<double> q = W(wx, wy);
      if (checked)
        fenk_detail::bilin_checked(out, L, q.x(), q.y());
      else
        fenk_detail::bilin_unsafe(out, L, q.x(), q.y());
    }
  }
}

inline bool same_sign(double a, double b, double c, double d)
{
  // A zero anywhere gives false, so a corner mapping to infinity always forces the checked
  // sampler.
  return (a > 0 && b > 0 && c > 0 && d > 0) || (a < 0 && b < 0 && c < 0 && d < 0);
}
} // namespace

template <class T>
void fenk_sample_grid_bilin(vnl_vector<double>& vec, const fenk_image_2d_of<T>& image,
                            const vgl_point_2d<double>& p0, const vgl_vector_2d<double>& u,
                            const vgl_vector_2d<double>& v, int m, int n)
{
  if (m < 0 || n < 0)
  {
    std::cerr << "fenk_sample_grid_bilin() Negative number of samples: " << m << " x " << n << '\n';
    std::abort();
  }
  const fenk_transform_2d& W = image.world_to_image();
  const vil_image_view<T>& im = image.image();
  // Sizes are stored as doubles so bounds tests compare directly against real coordinates.
  const view_layout<T> L = {im.top_left_ptr(), im.nplanes(), im.istep(),        im.jstep(),
                            im.planestep(),    double(im.ni()), double(im.nj())};

  // b is grid point (m-1, 0) and c is (0, n-1); with m or n zero they are computed but unused, as
  // the early return below follows.
  const double bx = p0.x() + (m - 1) * u.x(), by = p0.y() + (m - 1) * u.y();
  const double cx = p0.x() + (n - 1) * v.x(), cy = p0.y() + (n - 1) * v.y();
  const vgl_point_2d<double> a = W(p0.x(), p0.y());
  const vgl_point_2d<double> b = W(bx, by);
  const vgl_point_2d<double> c = W(cx, cy);

  // Multiplying in size_t keeps m.n.np from overflowing int; for m = 3, n = 4 and two planes the
  // vector holds 24 values.
  vec.set_size(std::size_t(m) * std::size_t(n) * im.nplanes());
  if (vec.size() == 0) return;
  double* out = vec.data_block();

  if (W.form() != fenk_transform_2d::Projective)
  {
    // The grid is regular in the image too.
    double d1x = 0, d1y = 0, d2x = 0, d2y = 0;
    // With m = 1 the step stays 0, avoiding a division by zero.
    if (m >= 2)
    {
      // A non-projective map keeps equal spacing, so the image step is the mapped span over m-1; a
      // = (2, 3) and b = (10, 3) with m = 5 give d1 = (2, 0).
      d1x = (b.x() - a.x()) / (m - 1);
      d1y = (b.y() - a.y()) / (m - 1);
    }
    if (n >= 2)
    {
      d2x = (c.x() - a.x()) / (n - 1);
      d2y = (c.y() - a.y()) / (n - 1);
    }
    const double e1x = (m - 1) * d1x, e1y = (m - 1) * d1y;
    const double e2x = (n - 1) * d2x, e2y = (n - 1) * d2y;
    // Every grid point lies in the parallelogram with these four corners and the valid region is a
    // box, so four corners inside put every point inside and the unchecked sampler can run.
    const bool all_in = fenk_detail::all_in(a.x(), a.y(), L.ni, L.nj) &&
                        fenk_detail::all_in(a.x() + e1x, a.y() + e1y, L.ni, L.nj) &&
                        fenk_detail::all_in(a.x() + e2x, a.y() + e2y, L.ni, L.nj) &&
                        fenk_detail::all_in(a.x() + e1x + e2x, a.y() + e1y + e2y, L.ni, L.nj);
    if (all_in)
      sample_image_grid<false>(out, L, a.x(), a.y(), d1x, d1y, d2x, d2y, m, n);
    else
      sample_image_grid<true>(out, L, a.x(), a.y(), d1x, d1y, d2x, d2y, m, n);
    return;
  }

  // Projective: the mapped corners bound the mapped grid only when the grid stays on
  // one side of the line that maps to infinity.
  const double dx = bx + (n - 1) * v.x(), dy = by + (n - 1) * v.y();
  // d is the far corner, grid point (m-1, n-1).
  const vgl_point_2d<double> d = W(dx, dy);
  const bool all_in =
      same_sign(W.homogeneous_w(p0.x(), p0.y()), W.homogeneous_w(bx, by), W.homogeneous_w(cx, cy),
                W.homogeneous_w(dx, dy)) &&
      fenk_detail::all_in(a.x(), a.y(), L.ni, L.nj) && fenk_detail::all_in(b.x(), b.y(), L.ni, L.nj) &&
      fenk_detail::all_in(c.x(), c.y(), L.ni, L.nj) && fenk_detail::all_in(d.x(), d.y(), L.ni, L.nj);
  if (all_in)
    sample_world_grid<false>(out, L, W, p0, u, v, m, n);
  else
    sample_world_grid<true>(out, L, W, p0, u, v, m, n);
}

// Only byte and float images are instantiated here; a double image finds no definition at link
// time.
template void fenk_sample_grid_bilin(vnl_vector<double>&, const fenk_image_2d_of<vxl_byte>&,
                                     const vgl_point_2d<double>&, const vgl_vector_2d<double>&,
                                     const vgl_vector_2d<double>&, int, int);
template void fenk_sample_grid_bilin(vnl_vector<double>&, const fenk_image_2d_of<float>&,
                                     const vgl_point_2d<double>&, const vgl_vector_2d<double>&,
                                     const vgl_vector_2d<double>&, int, int);
