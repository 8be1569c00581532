#ifndef vil_resample_bilin_h_
#define vil_resample_bilin_h_
// Resampling an image on a regular grid by bilinear interpolation.

#include <vil/vil_bilin_interp.h>
#include <vil/vil_image_view.h>
#include <vil/vil_pixel_cast.h>

//: dest (resized to n1 x n2 with src's planes) gets dest(i, j, p) = src interpolated at
//  (x0 + i*dx1 + j*dx2, y0 + i*dy1 + j*dy2) in plane p, converted by truncation. When the four
//  corner points lie in [1, ni-2] x [1, nj-2] no point is checked; otherwise points outside
//  [0, ni-1] x [0, nj-1] give 0.
template <class sType, class dType>
void vil_resample_bilin(const vil_image_view<sType>& src, vil_image_view<dType>& dest, double x0, double y0,
                        double dx1, double dy1, double dx2, double dy2, int n1, int n2)
{
  if (n1 < 0) n1 = 0;
  if (n2 < 0) n2 = 0;
  const unsigned np = src.nplanes();
  dest.set_size(unsigned(n1), unsigned(n2), np);
  if (n1 == 0 || n2 == 0) return;
  const long ni = src.ni(), nj = src.nj();
  auto inside = [&](double x, double y) { return x >= 1 && y >= 1 && x <= ni - 2 && y <= nj - 2; };
  const double ax = (n1 - 1) * dx1, ay = (n1 - 1) * dy1, bx = (n2 - 1) * dx2, by = (n2 - 1) * dy2;
  const bool all_in = inside(x0, y0) && inside(x0 + ax, y0 + ay) && inside(x0 + bx, y0 + by) &&
                      inside(x0 + ax + bx, y0 + ay + by);
  const sType* plane0 = src.top_left_ptr();
  const std::ptrdiff_t istep = src.istep(), jstep = src.jstep(), pstep = src.planestep();
  double xj = x0, yj = y0;
  for (int j = 0; j < n2; ++j, xj += dx2, yj += dy2) {
    double x = xj, y = yj;
    for (int i = 0; i < n1; ++i, x += dx1, y += dy1)
      for (unsigned p = 0; p < np; ++p) {
        const double value = all_in ? vil_bilin_interp_raw(x, y, plane0 + p * pstep, istep, jstep)
                                    : vil_bilin_interp_safe(x, y, plane0 + p * pstep, int(ni), int(nj), istep, jstep);
        dest(unsigned(i), unsigned(j), p) = vil_pixel_cast<dType>(value);
      }
  }
}

#endif // vil_resample_bilin_h_
