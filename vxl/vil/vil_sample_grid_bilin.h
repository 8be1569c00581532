#ifndef vil_sample_grid_bilin_h_
#define vil_sample_grid_bilin_h_
// Bilinear sampling of an image on a regular grid of points.

#include <vil/vil_bilin_interp.h>
#include <vil/vil_image_view.h>
#include <vil/vil_sample_profile_bilin.h>

//: Samples the n1 x n2 points (x0 + i*dx1 + j*dx2, y0 + i*dy1 + j*dy2), i outer, j inner, in
//  every plane: v[(i*n2 + j)*nplanes + p]. Points outside the image give 0. When the four corners
//  are well inside, no point is checked.
template <class imType, class vecType>
void vil_sample_grid_bilin(vecType* v, const vil_image_view<imType>& image, double x0, double y0, double dx1,
                           double dy1, double dx2, double dy2, unsigned n1, unsigned n2)
{
  if (n1 == 0 || n2 == 0) return;
  const unsigned ni = image.ni(), nj = image.nj(), np = image.nplanes();
  const double ax = (n1 - 1) * dx1, ay = (n1 - 1) * dy1, bx = (n2 - 1) * dx2, by = (n2 - 1) * dy2;
  const bool all_in = vil_sample_bilin_point_in_image(x0, y0, ni, nj) &&
                      vil_sample_bilin_point_in_image(x0 + ax, y0 + ay, ni, nj) &&
                      vil_sample_bilin_point_in_image(x0 + bx, y0 + by, ni, nj) &&
                      vil_sample_bilin_point_in_image(x0 + ax + bx, y0 + ay + by, ni, nj);
  const imType* plane0 = image.top_left_ptr();
  const std::ptrdiff_t istep = image.istep(), jstep = image.jstep(), pstep = image.planestep();
  double xi = x0, yi = y0;
  if (all_in) {
    for (unsigned i = 0; i < n1; ++i, xi += dx1, yi += dy1) {
      double x = xi, y = yi;
      for (unsigned j = 0; j < n2; ++j, x += dx2, y += dy2)
        for (unsigned p = 0; p < np; ++p)
          *v++ = vecType(vil_bilin_interp_unsafe(x, y, plane0 + p * pstep, istep, jstep));
    }
  }
  else {
    for (unsigned i = 0; i < n1; ++i, xi += dx1, yi += dy1) {
      double x = xi, y = yi;
      for (unsigned j = 0; j < n2; ++j, x += dx2, y += dy2)
        for (unsigned p = 0; p < np; ++p)
          *v++ = vecType(vil_bilin_interp_safe(x, y, plane0 + p * pstep, int(ni), int(nj), istep, jstep));
    }
  }
}

#endif // vil_sample_grid_bilin_h_
