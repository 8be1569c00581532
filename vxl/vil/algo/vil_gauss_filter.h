#ifndef vil_gauss_filter_h_
#define vil_gauss_filter_h_
// Gaussian smoothing: the separable five-tap filter with sigma-dependent weights, and sampled
// Gaussian derivative kernels of any length.

#include <cstddef>
#include <vector>
#include <vil/vil_image_view.h>

//: Weights of the five-tap filter for a given sigma (in pixels). With z = 1/(sqrt(2) sigma),
//  g0 = erf(z/2) - erf(-z/2), g1 = erf(3z/2) - erf(z/2), g2 = erf(5z/2) - erf(3z/2) and
//  T = g0 + 2(g1 + g2): the interior taps are g2/T, g1/T, g0/T, g1/T, g2/T; the edge and
//  penultimate pixels fold the taps beyond the edge onto the edge pixel. A sigma that is not
//  positive (or so small that the weights cannot be formed) gives the identity filter.
class vil_gauss_filter_5tap_params
{
 public:
  explicit vil_gauss_filter_5tap_params(double sigma);

  double sigma() const { return sigma_; }
  //: Centre tap, and the taps one and two pixels away from it.
  double filt0() const { return filt0_; }
  double filt1() const { return filt1_; }
  double filt2() const { return filt2_; }
  //: Taps of an edge pixel: on itself (g0+g1+g2)/T, on the next pixel inwards g1/T, on the one
  //  after g2/T.
  double filt_edge0() const { return filt_edge0_; }
  double filt_edge1() const { return filt_edge1_; }
  double filt_edge2() const { return filt_edge2_; }
  //: Taps of the pixel next to an edge: on the edge pixel (g1+g2)/T, on itself g0/T, on the two
  //  pixels further in g1/T and g2/T.
  double filt_pen_edge_n1() const { return filt_pen_edge_n1_; }
  double filt_pen_edge0() const { return filt_pen_edge0_; }
  double filt_pen_edge1() const { return filt_pen_edge1_; }
  double filt_pen_edge2() const { return filt_pen_edge2_; }

 private:
  double sigma_;
  double filt0_, filt1_, filt2_;
  double filt_edge0_, filt_edge1_, filt_edge2_;
  double filt_pen_edge_n1_, filt_pen_edge0_, filt_pen_edge1_, filt_pen_edge2_;
};

//: Five-tap smoothing of one plane of nx x ny pixels: every row into work (nx x ny, row step
//  work_jstep, unit column step), then every column of work into dest. Each result is converted to
//  destT (integer types round halves away from zero and saturate). Lines shorter than four pixels
//  treat positions beyond the edge as copies of the edge pixel, which is what the edge taps do for
//  longer lines. Instantiated for (vxl_byte, vxl_byte), (vxl_byte, float), (float, float) and
//  (double, double).
template <class srcT, class destT>
void vil_gauss_filter_5tap(const srcT* src_im, std::ptrdiff_t src_istep, std::ptrdiff_t src_jstep, destT* dest_im,
                           std::ptrdiff_t dest_istep, std::ptrdiff_t dest_jstep, unsigned nx, unsigned ny,
                           const vil_gauss_filter_5tap_params& params, destT* work, std::ptrdiff_t work_jstep);

//: dest (resized to src's size) becomes src smoothed plane by plane with the five-tap filter;
//  work is scratch space (ni x nj x 1).
template <class srcT, class destT>
void vil_gauss_filter_5tap(const vil_image_view<srcT>& src_im, vil_image_view<destT>& dest_im,
                           const vil_gauss_filter_5tap_params& params, vil_image_view<destT>& work);

//: The same with scratch space of its own.
template <class srcT, class destT>
void vil_gauss_filter_5tap(const vil_image_view<srcT>& src_im, vil_image_view<destT>& dest_im,
                           const vil_gauss_filter_5tap_params& params);

//: Fills filter (whose size gives the number of taps n) with a sampled Gaussian of standard
//  deviation sd, or its derivative of order diff. Tap k covers the unit interval centred on
//  k - (n-1)/2 (so taps are centred on the middle tap for odd n and straddle the centre for even
//  n); a kernel used with vil_convolve_1d is centred at &filter[n/2] with taps -(n/2) .. n-1-n/2.
//  diff 0: differences of erf over each interval, normalised to sum 1. diff >= 1: differences
//  of P(x) exp(-x^2/(2 sd^2)) at the interval ends, P starting as 1 and replaced diff-1 times by
//  P(x) (eta x) + P'(x) with eta = -1/(2 sd^2), normalised so that the absolute values sum to 1.
//  As sd tends to 0 the kernels tend to their finite-difference limits; a kernel whose taps are all
//  zero (for example one tap of a derivative) stays all zero.
void vil_gauss_filter_gen_ntap(double sd, unsigned diff, std::vector<double>& filter);

#endif // vil_gauss_filter_h_
