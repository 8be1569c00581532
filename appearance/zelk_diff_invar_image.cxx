/*
 * Turns each image plane into eight rotation-invariant combinations of Gaussian derivatives. It
 * convolves along x with kernels of orders 0 to 3, then convolves those results along y through
 * transposed views to get nine derivative images, and finally combines them pixel by pixel. A
 * diff_invar_workspace carries the kernels and intermediate images between calls and between the
 * planes of one image. Only vxl_byte and float sources are instantiated.
 */
#include "zelk_diff_invar_image.h"

#include <cmath>

#include <vil/algo/vil_convolve_1d.h>
#include <vil/algo/vil_gauss_filter.h>
#include <vil/vil_plane.h>
#include <vil/vil_transpose.h>
#include <vxl_config.h>

namespace
{
//: Half-width beyond which kernels are not made longer, whatever sigma (a limit that keeps the
//  size an int; such a kernel already spans any image).
const double max_half_width = double(1 << 24);

//: dest (already of src's size) becomes src convolved along its rows with the kernel whose
//  centre tap is centre and whose taps run from -h to h; the edge pixel's value continues beyond
//  both ends.
template <class srcT>
void convolve_rows(const vil_image_view<srcT>& src, vil_image_view<float>& dest, const double* centre, int h)
{
  vil_convolve_1d(src, dest, centre, -std::ptrdiff_t(h), std::ptrdiff_t(h), double(), vil_convolve_constant_extend,
                  vil_convolve_constant_extend);
}
} // namespace

// Example: sigma 1.5 gives h = trunc(5.0) = 5 and n = 11. A max_width of 8 then gives 8 | 1 = 9,
// and a max_width of 7 gives 7. The result is always odd.
unsigned diff_invar_kernel_size(double sigma, unsigned max_width)
{
  double h = 0.0;
  if (sigma > 0)
    h = std::trunc(3.0 * sigma + 0.5);
  if (h > max_half_width)
    h = max_half_width;
  unsigned n = 2 * unsigned(h) + 1;
  if (max_width != 0 && n > max_width)
    n = max_width | 1u;
  return n;
}

template <class T>
void diff_invar_plane(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width,
                      diff_invar_workspace& work)
{
  const unsigned ni = src.ni(), nj = src.nj();
  dest.set_size(ni, nj, 8);
  // An empty image leaves dest sized but with no pixels written.
  if (ni == 0 || nj == 0)
    return;

  const unsigned n = diff_invar_kernel_size(sigma, max_width);
  const int h = int(n / 2);
  for (unsigned d = 0; d < 4; ++d)
  {
    work.kernel[d].resize(n);
    // Regenerated on every call, and for every plane, because sigma and width may change between
    // calls.
    vil_gauss_filter_gen_ntap(sigma, d, work.kernel[d]);
  }
  // Pointers to the centre tap, since the convolution indexes the kernel from -h to h.
  const double* K[4] = {&work.kernel[0][h], &work.kernel[1][h], &work.kernel[2][h], &work.kernel[3][h]};

  // Along x: A_d = K_d along x.
  for (unsigned d = 0; d < 4; ++d)
  {
    work.along_x[d].set_size(ni, nj, 1);
    convolve_rows(src, work.along_x[d], K[d], h);
  }
  // Along y, through transposed views: the second-pass kernel and the first-pass image of each
  // derivative, in the order Lx, Ly, Lxx, Lxy, Lyy, Lxxx, Lxxy, Lxyy, Lyyy.
  static const unsigned y_order[9] = {0, 1, 0, 1, 2, 0, 1, 2, 3};
  static const unsigned x_order[9] = {1, 0, 2, 1, 0, 3, 2, 1, 0};
  for (unsigned i = 0; i < 9; ++i)
  {
    work.deriv[i].set_size(ni, nj, 1);
    // Transposing both the source and the destination makes the row convolution run along y. out
    // is a view, so the results land in deriv[i].
    vil_image_view<float> out = vil_transpose(work.deriv[i]);
    convolve_rows(vil_transpose(work.along_x[x_order[i]]), out, K[y_order[i]], h);
  }

  const vil_image_view<float>* L = work.deriv;
  float* planes[8];
  for (unsigned k = 0; k < 8; ++k)
    planes[k] = dest.top_left_ptr() + k * dest.planestep();
  for (unsigned i = 0; i < ni; ++i)
    for (unsigned j = 0; j < nj; ++j)
    {
      const double lx = L[0](i, j), ly = L[1](i, j);
      const double lxx = L[2](i, j), lxy = L[3](i, j), lyy = L[4](i, j);
      const double lxxx = L[5](i, j), lxxy = L[6](i, j), lxyy = L[7](i, j), lyyy = L[8](i, j);
      const double lx2 = lx * lx, ly2 = ly * ly, lxly = lx * ly;
      const double value[8] = {
          lx2 + ly2,
          lx2 * lxx + 2 * lxly * lxy + ly2 * lyy,
          ly2 * lxx - 2 * lxly * lxy + lx2 * lyy,
          lxly * (lxx - lyy) - (lx2 - ly2) * lxy,
          ly2 * ly * lxxx - 3 * lx * ly2 * lxxy + 3 * lx2 * ly * lxyy - lx2 * lx * lyyy,
          lx * ly2 * lxxx + (ly2 * ly - 2 * lx2 * ly) * lxxy + (lx2 * lx - 2 * lx * ly2) * lxyy + lx2 * ly * lyyy,
          lx2 * ly * lxxx + (2 * lx * ly2 - lx2 * lx) * lxxy + (ly2 * ly - 2 * lx2 * ly) * lxyy - lx * ly2 * lyyy,
          lx2 * lx * lxxx + 3 * lx2 * ly * lxxy + 3 * lx * ly2 * lxyy + ly2 * ly * lyyy,
      };
      const std::ptrdiff_t at = std::ptrdiff_t(i) * dest.istep() + std::ptrdiff_t(j) * dest.jstep();
      for (unsigned k = 0; k < 8; ++k)
        planes[k][at] = float(value[k]);
    }
}

template <class T>
void diff_invar_plane(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width)
{
  diff_invar_workspace work;
  diff_invar_plane(src, dest, sigma, max_width, work);
}

template <class T>
void diff_invar_image(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width,
                      diff_invar_workspace& work)
{
  // Sizing the whole destination first means each eight-plane view already has the size
  // diff_invar_plane asks for, so the pixels are written into dest.
  dest.set_size(src.ni(), src.nj(), 8 * src.nplanes());
  for (unsigned p = 0; p < src.nplanes(); ++p)
  {
    vil_image_view<float> planes = vil_planes(dest, 8 * p, 1, 8);
    // The same workspace serves every plane; its images keep their size across planes.
    diff_invar_plane(vil_plane(src, p), planes, sigma, max_width, work);
  }
}

template <class T>
void diff_invar_image(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width)
{
  diff_invar_workspace work;
  diff_invar_image(src, dest, sigma, max_width, work);
}

#define DIFF_INVAR_INSTANTIATE(T)                                                                               \
  template void diff_invar_plane(const vil_image_view<T>&, vil_image_view<float>&, double, unsigned,            \
                                 diff_invar_workspace&);                                                        \
  template void diff_invar_plane(const vil_image_view<T>&, vil_image_view<float>&, double, unsigned);           \
  template void diff_invar_image(const vil_image_view<T>&, vil_image_view<float>&, double, unsigned,            \
                                 diff_invar_workspace&);                                                        \
  template void diff_invar_image(const vil_image_view<T>&, vil_image_view<float>&, double, unsigned)

DIFF_INVAR_INSTANTIATE(vxl_byte);
DIFF_INVAR_INSTANTIATE(float);
