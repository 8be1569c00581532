// Bilinear sampling along a line of world points.

#include "fenk_sample_profile_bilin.h"

#include <cstdlib>
#include <iostream>
#include "fenk_bilin_detail.h"

namespace
{
using fenk_detail::view_layout;

// Line regular in image coordinates.
template <bool checked, class T>
void sample_image_line(double* out, const view_layout<T>& L, double x, double y, double dx, double dy, int n)
{
  const unsigned np = L.np;
  // Each sample writes np consecutive values and out moves past them; positions are reached by
  // adding the step, not by mapping each point.
  for (int i = 0; i < n; ++i, x += dx, y += dy, out += np)
  {
    if (checked)
      fenk_detail::bilin_checked(out, L, x, y);
    else
      fenk_detail::bilin_unsafe(out, L, x, y);
  }
}

// Line regular in world coordinates, every point mapped through W.
template <bool checked, class T>
void sample_world_line(double* out, const view_layout<T>& L, const fenk_transform_2d& W, double x, double y,
                       double dx, double dy, int n)
{
  const unsigned np = L.np;
  for (int i = 0; i < n; ++i, x += dx, y += dy, out += np)
  {
    // Mapped point by point, since a projective map does not keep equal spacing along the line.
    const vgl_point_2d<double> q = W(x, y);
    if (checked)
      fenk_detail::bilin_checked(out, L, q.x(), q.y());
    else
      fenk_detail::bilin_unsafe(out, L, q.x(), q.y());
  }
}
} // namespace

template <class T>
void fenk_sample_profile_bilin(vnl_vector<double>& vec, const fenk_image_2d_of<T>& image,
                               const vgl_point_2d<double>& p0, const vgl_vector_2d<double>& u, int n)
{
  if (n < 0)
  {
    std::cerr << "fenk_sample_profile_bilin() Negative number of samples: " << n << '\n';
    std::abort();
  }
  const fenk_transform_2d& W = image.world_to_image();
  const vil_image_view<T>& im = image.image();
  const view_layout<T> L = {im.top_left_ptr(), im.nplanes(), im.istep(),        im.jstep(),
                            im.planestep(),    double(im.ni()), double(im.nj())};

  // e is the last point, p0 + (n-1).u; with n = 0 it is unused because of the early return below.
  const double ex = p0.x() + (n - 1) * u.x(), ey = p0.y() + (n - 1) * u.y();
  const vgl_point_2d<double> a = W(p0.x(), p0.y());
  const vgl_point_2d<double> b = W(ex, ey);

  // A zero n or plane count leaves an empty vector, and the next line returns.
  vec.set_size(std::size_t(n) * im.nplanes());
  if (vec.size() == 0) return;
  double* out = vec.data_block();

  if (W.form() != fenk_transform_2d::Projective)
  {
    double dx = 0, dy = 0;
    if (n >= 2)
    {
      // For n = 3, a = (1, 1) and b = (5, 3) the step is (2, 1), sampling (1, 1), (3, 2) and (5,
      // 3); with n = 1 the step stays 0, avoiding a division by zero.
      dx = (b.x() - a.x()) / (n - 1);
      dy = (b.y() - a.y()) / (n - 1);
    }
    // The valid region is a box, so both ends inside put the whole segment inside and the
    // unchecked sampler can run.
    const bool all_in = fenk_detail::all_in(a.x(), a.y(), L.ni, L.nj) &&
                        fenk_detail::all_in(a.x() + (n - 1) * dx, a.y() + (n - 1) * dy, L.ni, L.nj);
    if (all_in)
      sample_image_line<false>(out, L, a.x(), a.y(), dx, dy, n);
    else
      sample_image_line<true>(out, L, a.x(), a.y(), dx, dy, n);
    return;
  }

  // Projective: both ends inside with a margin, and the whole line on one side of the
  // line that maps to infinity, so that the mapped ends bound every mapped point.
  const double w0 = W.homogeneous_w(p0.x(), p0.y()), w1 = W.homogeneous_w(ex, ey);
  // A zero w at either end gives false, so a point mapped to infinity always takes the checked
  // path.
  const bool all_in = ((w0 > 0 && w1 > 0) || (w0 < 0 && w1 < 0)) &&
                      fenk_detail::all_in(a.x(), a.y(), L.ni, L.nj) &&
                      fenk_detail::all_in(b.x(), b.y(), L.ni, L.nj);
  // The world start and step are passed, not their images, because each point is mapped inside the
  // loop.
  if (all_in)
    sample_world_line<false>(out, L, W, p0.x(), p0.y(), u.x(), u.y(), n);
  else
    sample_world_line<true>(out, L, W, p0.x(), p0.y(), u.x(), u.y(), n);
}

// Byte and float instantiations only; other pixel types find no definition at link time.
template void fenk_sample_profile_bilin(vnl_vector<double>&, const fenk_image_2d_of<vxl_byte>&,
                                        const vgl_point_2d<double>&, const vgl_vector_2d<double>&, int);
template void fenk_sample_profile_bilin(vnl_vector<double>&, const fenk_image_2d_of<float>&,
                                        const vgl_point_2d<double>&, const vgl_vector_2d<double>&, int);
