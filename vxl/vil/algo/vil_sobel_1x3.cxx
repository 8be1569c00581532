/*
 * Computes central-difference gradients of each image plane. The strided core walks one plane row
 * by row. It writes half the difference of the right and left neighbours into gi, and half the
 * difference of the next and previous rows into gj. Pixels on the outer ring get zero. The view
 * overloads resize their outputs to the source's size, then call the core once per plane, either
 * into two images or into planes 2p and 2p+1 of one image.
 */
#include "vil_sobel_1x3.h"

#include <vxl_config.h>

namespace
{
// Half the difference a - b in the arithmetic of each pixel type.
inline float half_diff(vxl_byte a, vxl_byte b) { return 0.5f * float(a) - 0.5f * float(b); }
// The byte overload converts each operand to float before subtracting, so a smaller minuend gives
// a negative result rather than an unsigned wrap.
inline float half_diff(float a, float b) { return 0.5f * (a - b); }
inline double half_diff(double a, double b) { return 0.5 * (a - b); }
} // namespace

template <class srcT, class destT>
void vil_sobel_1x3(const srcT* src, std::ptrdiff_t s_istep, std::ptrdiff_t s_jstep, destT* gi,
                   std::ptrdiff_t gi_istep, std::ptrdiff_t gi_jstep, destT* gj, std::ptrdiff_t gj_istep,
                   std::ptrdiff_t gj_jstep, unsigned ni, unsigned nj)
{
  // An empty plane writes nothing. With a single row or column, every pixel is a border pixel and
  // gets 0.
  if (ni == 0 || nj == 0) return;
  for (unsigned j = 0; j < nj; ++j) {
    // For example, nj = 3 makes rows 0 and 2 borders, so only row 1 is differenced.
    const bool border_row = j == 0 || j + 1 == nj;
    destT* ri = gi + j * gi_jstep;
    destT* rj = gj + j * gj_jstep;
    const srcT* s = src + j * s_jstep;
    for (unsigned i = 0; i < ni; ++i) {
      // Border pixels lack a neighbour on one side. Writing 0 there keeps the p[-step] and
      // p[+step] reads inside the plane.
      if (border_row || i == 0 || i + 1 == ni) {
        ri[i * gi_istep] = destT(0);
        rj[i * gj_istep] = destT(0);
      }
      else {
        const srcT* p = s + i * s_istep;
        // With 200 on the left and 10 on the right in a byte row, gi = 0.5*10 - 0.5*200 = -95.
        ri[i * gi_istep] = destT(half_diff(p[s_istep], p[-s_istep]));
        rj[i * gj_istep] = destT(half_diff(p[s_jstep], p[-s_jstep]));
      }
    }
  }
}

template <class srcT, class destT>
void vil_sobel_1x3(const vil_image_view<srcT>& src, vil_image_view<destT>& grad_i, vil_image_view<destT>& grad_j)
{
  const unsigned ni = src.ni(), nj = src.nj(), np = src.nplanes();
  // set_size runs first, so the pointers and steps read afterwards describe the resized outputs.
  grad_i.set_size(ni, nj, np);
  grad_j.set_size(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    vil_sobel_1x3(src.top_left_ptr() + p * src.planestep(), src.istep(), src.jstep(),
                  grad_i.top_left_ptr() + p * grad_i.planestep(), grad_i.istep(), grad_i.jstep(),
                  grad_j.top_left_ptr() + p * grad_j.planestep(), grad_j.istep(), grad_j.jstep(), ni, nj);
}

template <class srcT, class destT>
void vil_sobel_1x3(const vil_image_view<srcT>& src, vil_image_view<destT>& grad_ij)
{
  const unsigned ni = src.ni(), nj = src.nj(), np = src.nplanes();
  grad_ij.set_size(ni, nj, 2 * np);
  for (unsigned p = 0; p < np; ++p)
    vil_sobel_1x3(src.top_left_ptr() + p * src.planestep(), src.istep(), src.jstep(),
                  grad_ij.top_left_ptr() + 2 * p * grad_ij.planestep(), grad_ij.istep(), grad_ij.jstep(),
                  grad_ij.top_left_ptr() + (2 * p + 1) * grad_ij.planestep(), grad_ij.istep(), grad_ij.jstep(),
                  ni, nj);
}

#define VIL_SOBEL_1X3_INSTANTIATE(srcT, destT)                                                                  \
  template void vil_sobel_1x3(const srcT*, std::ptrdiff_t, std::ptrdiff_t, destT*, std::ptrdiff_t,              \
                              std::ptrdiff_t, destT*, std::ptrdiff_t, std::ptrdiff_t, unsigned, unsigned);      \
  template void vil_sobel_1x3(const vil_image_view<srcT>&, vil_image_view<destT>&, vil_image_view<destT>&);     \
  template void vil_sobel_1x3(const vil_image_view<srcT>&, vil_image_view<destT>&)

VIL_SOBEL_1X3_INSTANTIATE(vxl_byte, float);
VIL_SOBEL_1X3_INSTANTIATE(float, float);
VIL_SOBEL_1X3_INSTANTIATE(double, double);
