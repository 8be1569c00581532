#ifndef vil_sample_profile_bilin_h_
#define vil_sample_profile_bilin_h_
// Bilinear sampling of an image along a line of equally spaced points.

#include <vil/vil_bilin_interp.h>
#include <vil/vil_image_view.h>

//: True when (x, y) is far enough inside an image of ni x nj for unchecked interpolation.
inline bool vil_sample_bilin_point_in_image(double x, double y, unsigned ni, unsigned nj)
{
  return x >= 1 && y >= 1 && x + 2 <= ni && y + 2 <= nj;
}

//: Samples n points (x0 + k*dx, y0 + k*dy), k = 0..n-1, in every plane: v[k*nplanes + p] is plane p
//  at point k (cast to vecType). Points outside the image give 0. The positions advance by
//  repeated addition of (dx, dy).
template <class imType, class vecType>
void vil_sample_profile_bilin(vecType* v, const vil_image_view<imType>& image, double x0, double y0, double dx,
                              double dy, unsigned n)
{
  if (n == 0) return;
  const unsigned np = image.nplanes();
  const bool all_in = vil_sample_bilin_point_in_image(x0, y0, image.ni(), image.nj()) &&
                      vil_sample_bilin_point_in_image(x0 + (n - 1) * dx, y0 + (n - 1) * dy, image.ni(), image.nj());
  const imType* plane0 = image.top_left_ptr();
  const std::ptrdiff_t istep = image.istep(), jstep = image.jstep(), pstep = image.planestep();
  double x = x0, y = y0;
  if (all_in) {
    for (unsigned k = 0; k < n; ++k, x += dx, y += dy)
      for (unsigned p = 0; p < np; ++p)
        *v++ = vecType(vil_bilin_interp_unsafe(x, y, plane0 + p * pstep, istep, jstep));
  }
  else {
    const int ni = int(image.ni()), nj = int(image.nj());
    for (unsigned k = 0; k < n; ++k, x += dx, y += dy)
      for (unsigned p = 0; p < np; ++p)
        *v++ = vecType(vil_bilin_interp_safe(x, y, plane0 + p * pstep, ni, nj, istep, jstep));
  }
}

#endif // vil_sample_profile_bilin_h_
