/*
 * Halves an image in each direction by smoothing and keeping every second sample, carrying the
 * first and last samples of each line across unsmoothed. vil_gauss_reduce_1d reduces one line with
 * the weights 0.05, 0.25, 0.4, 0.25, 0.05. The 2-d form reduces every row into a work image and
 * then every column of that work image into dest. The view form sizes dest to (ni+1)/2 by (nj+1)/2
 * and handles each plane in turn. vil_gauss_reduce_121 instead applies a 3x3 [1 2 1] smoothing at
 * the even positions and copies the border pixels.
 */
#include "vil_gauss_reduce.h"

namespace
{
// One smoothed value from five neighbours a..e centred on c, in the arithmetic of each type.
inline vxl_byte reduce5(vxl_byte a, vxl_byte b, vxl_byte c, vxl_byte d, vxl_byte e)
{
  // The weights sum to 1, so a result stays within 0..255. Adding 0.5 before truncating rounds to
  // nearest: five samples of 200 give 200.5, stored as 200.
  return vxl_byte(0.5 + 0.05 * a + 0.05 * e + 0.25 * b + 0.25 * d + 0.4 * c);
}

template <class T>
inline T reduce5_int(T a, T b, T c, T d, T e)
{
  // Truncation goes toward zero, so the added 0.5 rounds only non-negative sums to nearest. A sum
  // of -3.2 becomes -2.7, stored as -2.
  return T(0.5 + 0.05 * a + 0.25 * b + 0.05 * e + 0.25 * d + 0.4 * c);
}
inline vxl_int_16 reduce5(vxl_int_16 a, vxl_int_16 b, vxl_int_16 c, vxl_int_16 d, vxl_int_16 e)
{
  return reduce5_int(a, b, c, d, e);
}
inline vxl_uint_16 reduce5(vxl_uint_16 a, vxl_uint_16 b, vxl_uint_16 c, vxl_uint_16 d, vxl_uint_16 e)
{
  return reduce5_int(a, b, c, d, e);
}
inline vxl_int_32 reduce5(vxl_int_32 a, vxl_int_32 b, vxl_int_32 c, vxl_int_32 d, vxl_int_32 e)
{
  return reduce5_int(a, b, c, d, e);
}

inline float reduce5(float a, float b, float c, float d, float e)
{
  // Floating types keep the weighted sum unrounded.
  return 0.05f * (a + e) + 0.25f * (b + d) + 0.40f * c;
}

inline double reduce5(double a, double b, double c, double d, double e)
{
  return 0.05 * (a + e) + 0.25 * (b + d) + 0.40 * c;
}

// 3x3 [1 2 1]^T [1 2 1] / 16 about s2[0], rows s1 (above), s2, s3 (below); sum in float.
template <class T>
inline float sum121(const T* s1, const T* s2, const T* s3, std::ptrdiff_t is)
{
  // The nine weights sum to 1. The function reads one step before and after the centre on each of
  // the three rows, so the centre must not lie on a border.
  return 0.0625f * s1[-is] + 0.125f * s1[0] + 0.0625f * s1[is] + 0.125f * s2[-is] + 0.25f * s2[0] +
         0.125f * s2[is] + 0.0625f * s3[-is] + 0.125f * s3[0] + 0.0625f * s3[is];
}

inline vxl_byte smooth121(const vxl_byte* s1, const vxl_byte* s2, const vxl_byte* s3, std::ptrdiff_t is)
{
  // The sum is rounded to nearest by adding 0.5 before truncating.
  return vxl_byte(0.5 + sum121(s1, s2, s3, is));
}

inline float smooth121(const float* s1, const float* s2, const float* s3, std::ptrdiff_t is)
{
  return sum121(s1, s2, s3, is);
}
} // namespace

template <class T>
void vil_gauss_reduce_1d(const T* src, unsigned n, std::ptrdiff_t s_step, T* dest, std::ptrdiff_t d_step)
{
  if (n == 0) return;
  dest[0] = src[0];
  if (n < 3) return;
  // There are m smoothed outputs followed by one copied sample. For n = 7, m = 2: samples 2 and 4
  // are smoothed and dest[3] = src[6], giving 4 = (7+1)/2 outputs. For n = 8 the same happens and
  // src[7] is unused.
  const unsigned m = (n - 3) / 2;
  const T* s = src + 2 * s_step;
  T* d = dest + d_step;
  for (unsigned k = 0; k < m; ++k, s += 2 * s_step, d += d_step)
    *d = reduce5(s[-2 * s_step], s[-s_step], s[0], s[s_step], s[2 * s_step]);
  *d = *s;
}

template <class T>
void vil_gauss_reduce(const T* src_im, unsigned src_ni, unsigned src_nj, std::ptrdiff_t s_x_step,
                      std::ptrdiff_t s_y_step, T* dest_im, std::ptrdiff_t d_x_step, std::ptrdiff_t d_y_step,
                      T* work_im, std::ptrdiff_t w_x_step, std::ptrdiff_t w_y_step)
{
  if (src_ni == 0 || src_nj == 0) return;
  // The work image receives ni2 columns for each of the src_nj source rows.
  const unsigned ni2 = (src_ni + 1) / 2;
  for (unsigned y = 0; y < src_nj; ++y)
    vil_gauss_reduce_1d(src_im + y * s_y_step, src_ni, s_x_step, work_im + y * w_y_step, w_x_step);
  for (unsigned x = 0; x < ni2; ++x)
    vil_gauss_reduce_1d(work_im + x * w_x_step, src_nj, w_y_step, dest_im + x * d_x_step, d_y_step);
}

template <class T>
void vil_gauss_reduce(const vil_image_view<T>& src_im, vil_image_view<T>& dest_im, vil_image_view<T>& work_im)
{
  const unsigned ni = src_im.ni(), nj = src_im.nj(), np = src_im.nplanes();
  const unsigned ni2 = (ni + 1) / 2, nj2 = (nj + 1) / 2;
  dest_im.set_size(ni2, nj2, np);
  if (ni == 0 || nj == 0) return;
  // A work image that is large enough is reused. Otherwise it becomes ni2 x nj x 1, and its single
  // plane is shared by every source plane in turn.
  if (work_im.ni() < ni2 || work_im.nj() < nj || work_im.nplanes() == 0) work_im.set_size(ni2, nj, 1);
  for (unsigned p = 0; p < np; ++p)
    vil_gauss_reduce(src_im.top_left_ptr() + p * src_im.planestep(), ni, nj, src_im.istep(), src_im.jstep(),
                     dest_im.top_left_ptr() + p * dest_im.planestep(), dest_im.istep(), dest_im.jstep(),
                     work_im.top_left_ptr(), work_im.istep(), work_im.jstep());
}

template <class T>
void vil_gauss_reduce_121(const vil_image_view<T>& src_im, vil_image_view<T>& dest_im)
{
  const int ni = int(src_im.ni()), nj = int(src_im.nj());
  const unsigned np = src_im.nplanes();
  const int ni2 = (ni + 1) / 2, nj2 = (nj + 1) / 2;
  dest_im.set_size(unsigned(ni2), unsigned(nj2), np);
  if (ni == 0 || nj == 0) return;
  const std::ptrdiff_t sis = src_im.istep(), sjs = src_im.jstep();
  const std::ptrdiff_t dis = dest_im.istep(), djs = dest_im.jstep();
  for (unsigned p = 0; p < np; ++p) {
    const T* splane = src_im.top_left_ptr() + p * src_im.planestep();
    T* dplane = dest_im.top_left_ptr() + p * dest_im.planestep();
    // Row 0: every second source pixel, copied.
    for (int c = 0; c < ni2; ++c) dplane[c * dis] = splane[2 * c * sis];
    // Smoothed rows, each with a copied first column (and last column when ni is odd).
    for (int r = 1; r <= (nj - 2) / 2; ++r) {
      // r stops at (nj-2)/2, so s3 (source row 2r+1) stays inside the image. When nj is even, r
      // reaches the last destination row.
      const T* s2 = splane + 2 * r * sjs;
      const T* s1 = s2 - sjs;
      const T* s3 = s2 + sjs;
      T* d = dplane + r * djs;
      d[0] = s2[0];
      // c stops at (ni-2)/2, so the right-hand neighbour 2c+1 exists. When ni is odd, the last
      // column is copied from source column ni-1 instead.
      for (int c = 1; c <= (ni - 2) / 2; ++c)
        d[c * dis] = smooth121(s1 + 2 * c * sis, s2 + 2 * c * sis, s3 + 2 * c * sis, sis);
      if (ni % 2 == 1) d[(ni2 - 1) * dis] = s2[(ni - 1) * sis];
    }
    // Last row (odd nj): every second pixel of the last source row, copied.
    if (nj % 2 == 1) {
      // When nj is odd, destination row nj2-1 comes from source row nj-1, which has no row below
      // it to smooth with.
      const T* s = splane + (nj - 1) * sjs;
      T* d = dplane + (nj2 - 1) * djs;
      for (int c = 0; c < ni2; ++c) d[c * dis] = s[2 * c * sis];
    }
  }
}

// The macro instantiates the line, raw-pointer and view forms for one pixel type.
// vil_gauss_reduce_121 is instantiated separately, only for the two types that have a smooth121
// overload.
#define VIL_GAUSS_REDUCE_INSTANTIATE(T)                                                                        \
  template void vil_gauss_reduce_1d(const T*, unsigned, std::ptrdiff_t, T*, std::ptrdiff_t);                   \
  template void vil_gauss_reduce(const T*, unsigned, unsigned, std::ptrdiff_t, std::ptrdiff_t, T*,              \
                                 std::ptrdiff_t, std::ptrdiff_t, T*, std::ptrdiff_t, std::ptrdiff_t);           \
  template void vil_gauss_reduce(const vil_image_view<T>&, vil_image_view<T>&, vil_image_view<T>&)

VIL_GAUSS_REDUCE_INSTANTIATE(vxl_byte);
VIL_GAUSS_REDUCE_INSTANTIATE(vxl_int_16);
VIL_GAUSS_REDUCE_INSTANTIATE(vxl_uint_16);
VIL_GAUSS_REDUCE_INSTANTIATE(vxl_int_32);
VIL_GAUSS_REDUCE_INSTANTIATE(float);
VIL_GAUSS_REDUCE_INSTANTIATE(double);

template void vil_gauss_reduce_121(const vil_image_view<vxl_byte>&, vil_image_view<vxl_byte>&);
template void vil_gauss_reduce_121(const vil_image_view<float>&, vil_image_view<float>&);
