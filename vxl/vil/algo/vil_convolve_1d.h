#ifndef vil_convolve_1d_h_
#define vil_convolve_1d_h_
// One-dimensional convolution along the rows (i direction) of an image, with a choice of what
// happens beyond the ends of each row.

#include <cstddef>
#include <vil/vil_image_view.h>
#include <vil/vil_pixel_cast.h>

//: What an output near an end of a row is made of.
enum vil_convolve_boundary_option
{
  vil_convolve_ignore_edge,      //!< outputs near the end are left unchanged
  vil_convolve_no_extend,        //!< outputs near the end are set to 0
  vil_convolve_zero_extend,      //!< samples beyond the end are 0
  vil_convolve_constant_extend,  //!< samples beyond the end equal the end sample
  vil_convolve_reflect_extend,   //!< mirrored about the end sample, which is not repeated
  vil_convolve_periodic_extend,  //!< the row repeats
  vil_convolve_trim              //!< taps beyond the end are dropped and the sum rescaled
};

namespace vil_convolve_detail
{
// Index of sample idx of a row of n samples under option opt; -1 when the sample is dropped.
inline std::ptrdiff_t map_index(std::ptrdiff_t idx, std::ptrdiff_t n, vil_convolve_boundary_option opt)
{
  if (idx >= 0 && idx < n) return idx;
  switch (opt) {
    case vil_convolve_constant_extend: return idx < 0 ? 0 : n - 1;
    case vil_convolve_reflect_extend: {
      if (n == 1) return 0;
      const std::ptrdiff_t period = 2 * (n - 1);
      std::ptrdiff_t r = idx % period;
      if (r < 0) r += period;
      return r < n ? r : period - r;
    }
    case vil_convolve_periodic_extend: {
      std::ptrdiff_t r = idx % n;
      return r < 0 ? r + n : r;
    }
    default: return -1;
  }
}
} // namespace vil_convolve_detail

//: Convolves one row of nx samples (step s_step) into dest (step d_step). kernel points to tap 0
//  and has taps k_lo .. k_hi; output i pairs tap k with sample i + k_lo + k_hi - k (sample i - k
//  for a symmetric support). Each product is converted to accumT and summed, from k_hi down to k_lo
//  (k_lo up to k_hi for outputs near the end of the row); the sum is converted to destT by
//  truncation. Outputs whose taps reach beyond the start of the row follow start_option, those
//  beyond its end end_option; a row shorter than the kernel is handled sample by sample.
template <class srcT, class destT, class kernelT, class accumT>
inline void vil_convolve_1d(const srcT* src0, unsigned nx, std::ptrdiff_t s_step, destT* dest0, std::ptrdiff_t d_step,
                            const kernelT* kernel, std::ptrdiff_t k_lo, std::ptrdiff_t k_hi, accumT /*accum*/,
                            vil_convolve_boundary_option start_option, vil_convolve_boundary_option end_option)
{
  using vil_convolve_detail::map_index;
  const std::ptrdiff_t n = nx;
  if (n == 0 || k_hi < k_lo) return;
  const std::ptrdiff_t shift = k_lo + k_hi;
  // Interior: every sample i + shift - k lies in [0, n-1] for all k.
  const std::ptrdiff_t i_first = -k_lo, i_last = n - 1 - k_hi;
  accumT kernel_sum = accumT(0);
  for (std::ptrdiff_t k = k_lo; k <= k_hi; ++k) kernel_sum += accumT(kernel[k]);

  for (std::ptrdiff_t i = 0; i < n; ++i) {
    destT* d = dest0 + i * d_step;
    if (i >= i_first && i <= i_last) {
      accumT sum = accumT(0);
      const srcT* s = src0 + (i + shift - k_hi) * s_step;
      for (std::ptrdiff_t k = k_hi; k >= k_lo; --k, s += s_step) sum += accumT(*s * kernel[k]);
      *d = vil_pixel_cast<destT>(sum);
      continue;
    }
    const bool at_start = i < i_first;
    const bool at_end = i > i_last;
    if (at_start && (start_option == vil_convolve_ignore_edge || start_option == vil_convolve_no_extend)) {
      if (start_option == vil_convolve_no_extend) *d = destT(0);
      continue;
    }
    if (at_end && (end_option == vil_convolve_ignore_edge || end_option == vil_convolve_no_extend)) {
      if (end_option == vil_convolve_no_extend) *d = destT(0);
      continue;
    }
    accumT sum = accumT(0), used = accumT(0);
    bool trimmed = false;
    auto term = [&](std::ptrdiff_t k) {
      const std::ptrdiff_t idx = i + shift - k;
      const vil_convolve_boundary_option opt = idx < 0 ? start_option : end_option;
      const std::ptrdiff_t m = map_index(idx, n, opt);
      if (m < 0) {
        if (opt == vil_convolve_trim) trimmed = true;
        return;
      }
      sum += accumT(src0[m * s_step] * kernel[k]);
      used += accumT(kernel[k]);
    };
    if (at_start)
      for (std::ptrdiff_t k = k_hi; k >= k_lo; --k) term(k);
    else
      for (std::ptrdiff_t k = k_lo; k <= k_hi; ++k) term(k);
    if (trimmed) sum = used != accumT(0) ? accumT(sum * (kernel_sum / used)) : accumT(0);
    *d = vil_pixel_cast<destT>(sum);
  }
}

//: Convolves every row of every plane of src into dest (resized to src's size); see the row form.
template <class srcT, class destT, class kernelT, class accumT>
inline void vil_convolve_1d(const vil_image_view<srcT>& src_im, vil_image_view<destT>& dest_im, const kernelT* kernel,
                            std::ptrdiff_t k_lo, std::ptrdiff_t k_hi, accumT ac,
                            vil_convolve_boundary_option start_option, vil_convolve_boundary_option end_option)
{
  const unsigned ni = src_im.ni(), nj = src_im.nj(), np = src_im.nplanes();
  dest_im.set_size(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      vil_convolve_1d(src_im.top_left_ptr() + p * src_im.planestep() + j * src_im.jstep(), ni, src_im.istep(),
                      dest_im.top_left_ptr() + p * dest_im.planestep() + j * dest_im.jstep(), dest_im.istep(),
                      kernel, k_lo, k_hi, ac, start_option, end_option);
}

#endif // vil_convolve_1d_h_
