#ifndef fenk_bilin_detail_h_
#define fenk_bilin_detail_h_
// Bilinear interpolation kernels shared by the world-coordinate samplers (internal).
// The arithmetic is VXL's: the differences of neighbouring pixels are taken in the
// pixel's own arithmetic type, then weighted in double.

#include <cstddef>

namespace fenk_detail
{
//: Pixel (0, 0) of plane 0, steps and sizes of a view.
template <class T>
struct view_layout
{
  const T* data;
  unsigned np;
  std::ptrdiff_t istep, jstep, pstep;
  double ni, nj;
};

//: True when the interpolation at (x, y) needs no bound check: x >= 1, y >= 1,
//  x + 2 <= ni, y + 2 <= nj. False for NaN.
inline bool all_in(double x, double y, double ni, double nj)
{
  return x >= 1 && y >= 1 && x + 2 <= ni && y + 2 <= nj;
}

//: True when (x, y) lies in [0, ni-1] x [0, nj-1]. False for NaN.
inline bool inside(double x, double y, double ni, double nj)
{
  return x >= 0 && y >= 0 && x <= ni - 1 && y <= nj - 1;
}

//: All planes at (x, y), which must satisfy all_in (up to rounding well below a pixel).
template <class T>
inline void bilin_unsafe(double* out, const view_layout<T>& L, double x, double y)
{
  const int px = int(x), py = int(y);
  const double fx = x - px, fy = y - py;
  const std::ptrdiff_t xs = L.istep, ys = L.jstep;
  const T* p = L.data + py * ys + px * xs;
  if (L.np == 1)
  {
    const double i1 = p[0] + (p[ys] - p[0]) * fy;
    const double i2 = p[xs] + (p[xs + ys] - p[xs]) * fy;
    out[0] = i1 + (i2 - i1) * fx;
    return;
  }
  for (unsigned k = 0; k < L.np; ++k, p += L.pstep)
  {
    const double i1 = p[0] + (p[ys] - p[0]) * fy;
    const double i2 = p[xs] + (p[xs + ys] - p[xs]) * fy;
    out[k] = i1 + (i2 - i1) * fx;
  }
}

//: All planes at (x, y); 0 outside [0, ni-1] x [0, nj-1] and for NaN. Neighbours with
//  weight 0 are not read, so the last column and row are reached without overrun.
template <class T>
inline void bilin_checked(double* out, const view_layout<T>& L, double x, double y)
{
  if (!inside(x, y, L.ni, L.nj))
  {
    for (unsigned k = 0; k < L.np; ++k) out[k] = 0.0;
    return;
  }
  const int px = int(x), py = int(y);
  const double fx = x - px, fy = y - py;
  const std::ptrdiff_t xs = L.istep, ys = L.jstep;
  const T* p = L.data + py * ys + px * xs;
  for (unsigned k = 0; k < L.np; ++k, p += L.pstep)
  {
    if (fx == 0 && fy == 0)
      out[k] = p[0];
    else if (fx == 0)
      out[k] = p[0] + (p[ys] - p[0]) * fy;
    else if (fy == 0)
      out[k] = p[0] + (p[xs] - p[0]) * fx;
    else
    {
      const double i1 = p[0] + (p[ys] - p[0]) * fy;
      const double i2 = p[xs] + (p[xs + ys] - p[xs]) * fy;
      out[k] = i1 + (i2 - i1) * fx;
    }
  }
}
} // namespace fenk_detail

#endif // fenk_bilin_detail_h_
