#ifndef vil_bilin_interp_h_
#define vil_bilin_interp_h_
// Bilinear interpolation of one plane of an image at a real position (x, y), x along i and y
// along j.
//
// With px = int(x), py = int(y), fx = x - px, fy = y - py and p the pixel (px, py):
//   i1 = p[0] + (p[ystep] - p[0]) * fy,  i2 = p[xstep] + (p[xstep+ystep] - p[xstep]) * fy,
//   value = i1 + (i2 - i1) * fx.
// The differences of neighbouring pixels are formed in the pixel's own arithmetic (int for bytes,
// float for floats) before they meet the double weights.

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <type_traits>
#include <vil/vil_image_view.h>

namespace vil_bilin_detail
{
// Difference of two pixels in the pixel's promoted arithmetic; unsigned 32- and 64-bit pixels are
// subtracted in double so that the difference cannot wrap.
template <class T>
inline auto sub(const T& a, const T& b)
{
  if constexpr (std::is_unsigned_v<decltype(+T())> && sizeof(decltype(+T())) >= 4)
    return double(a) - double(b);
  else
    return a - b;
}
} // namespace vil_bilin_detail

//: Interpolated value with no checks at all; needs 0 <= x < nx-1 and 0 <= y < ny-1 (it reads the
//  pixels right of and below (int x, int y)).
template <class T>
inline double vil_bilin_interp_unsafe(double x, double y, const T* data, std::ptrdiff_t xstep, std::ptrdiff_t ystep)
{
  using vil_bilin_detail::sub;
  const int p1x = int(x);
  const double normx = x - p1x;
  const int p1y = int(y);
  const double normy = y - p1y;
  const T* pix1 = data + p1y * ystep + p1x * xstep;
  const double i1 = pix1[0] + sub(pix1[ystep], pix1[0]) * normy;
  const double i2 = pix1[xstep] + sub(pix1[xstep + ystep], pix1[xstep]) * normy;
  return i1 + (i2 - i1) * normx;
}

//: As vil_bilin_interp_unsafe, but a position on the last column or row (fx or fy zero) does not
//  read the pixel beyond it.
template <class T>
inline double vil_bilin_interp_raw(double x, double y, const T* data, std::ptrdiff_t xstep, std::ptrdiff_t ystep)
{
  using vil_bilin_detail::sub;
  const int p1x = int(x);
  const double normx = x - p1x;
  const int p1y = int(y);
  const double normy = y - p1y;
  const T* pix1 = data + p1y * ystep + p1x * xstep;
  if (normx == 0 && normy == 0) return pix1[0];
  if (normx == 0) return pix1[0] + sub(pix1[ystep], pix1[0]) * normy;
  if (normy == 0) return pix1[0] + sub(pix1[xstep], pix1[0]) * normx;
  const double i1 = pix1[0] + sub(pix1[ystep], pix1[0]) * normy;
  const double i2 = pix1[xstep] + sub(pix1[xstep + ystep], pix1[xstep]) * normy;
  return i1 + (i2 - i1) * normx;
}

//: Interpolated value, or 0 when x < 0, y < 0, x > nx-1 or y > ny-1 (or x or y is NaN).
template <class T>
inline double vil_bilin_interp_safe(double x, double y, const T* data, int nx, int ny, std::ptrdiff_t xstep,
                                    std::ptrdiff_t ystep)
{
  if (!(x >= 0 && y >= 0 && x <= nx - 1 && y <= ny - 1)) return 0.0;
  return vil_bilin_interp_raw(x, y, data, xstep, ystep);
}

//: Interpolated value with the position first clamped into [0, nx-1] x [0, ny-1].
template <class T>
inline double vil_bilin_interp_safe_extend(double x, double y, const T* data, int nx, int ny, std::ptrdiff_t xstep,
                                           std::ptrdiff_t ystep)
{
  if (nx <= 0 || ny <= 0) return 0.0;
  if (!(x >= 0)) x = 0;
  if (!(y >= 0)) y = 0;
  if (x > nx - 1) x = nx - 1;
  if (y > ny - 1) y = ny - 1;
  return vil_bilin_interp_raw(x, y, data, xstep, ystep);
}

//: Interpolated value of a position that must lie inside [0, nx-1] x [0, ny-1]; the process
//  aborts otherwise.
template <class T>
inline double vil_bilin_interp(double x, double y, const T* data, int nx, int ny, std::ptrdiff_t xstep,
                               std::ptrdiff_t ystep)
{
  if (!(x >= 0 && y >= 0 && x <= nx - 1 && y <= ny - 1)) {
    std::cerr << "vil_bilin_interp(): position (" << x << ", " << y << ") outside an image of " << nx << " x "
              << ny << '\n';
    std::abort();
  }
  return vil_bilin_interp_raw(x, y, data, xstep, ystep);
}

// The same on plane p of a view.
template <class T>
inline double vil_bilin_interp_unsafe(const vil_image_view<T>& view, double x, double y, unsigned p = 0)
{
  return vil_bilin_interp_unsafe(x, y, view.top_left_ptr() + p * view.planestep(), view.istep(), view.jstep());
}

template <class T>
inline double vil_bilin_interp_raw(const vil_image_view<T>& view, double x, double y, unsigned p = 0)
{
  return vil_bilin_interp_raw(x, y, view.top_left_ptr() + p * view.planestep(), view.istep(), view.jstep());
}

template <class T>
inline double vil_bilin_interp_safe(const vil_image_view<T>& view, double x, double y, unsigned p = 0)
{
  return vil_bilin_interp_safe(x, y, view.top_left_ptr() + p * view.planestep(), int(view.ni()), int(view.nj()),
                               view.istep(), view.jstep());
}

template <class T>
inline double vil_bilin_interp_safe_extend(const vil_image_view<T>& view, double x, double y, unsigned p = 0)
{
  return vil_bilin_interp_safe_extend(x, y, view.top_left_ptr() + p * view.planestep(), int(view.ni()),
                                      int(view.nj()), view.istep(), view.jstep());
}

template <class T>
inline double vil_bilin_interp(const vil_image_view<T>& view, double x, double y, unsigned p = 0)
{
  return vil_bilin_interp(x, y, view.top_left_ptr() + p * view.planestep(), int(view.ni()), int(view.nj()),
                          view.istep(), view.jstep());
}

#endif // vil_bilin_interp_h_
