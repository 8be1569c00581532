#include "vil_gauss_filter.h"

#include <cmath>
#include <utility>
#include <vil/vil_pixel_cast.h>
#include <vnl/vnl_erf.h>
#include <vxl_config.h>

namespace
{
// Error function (vnl_erf). Beyond |x| = 10 the value is +-1 in double precision; it is returned
// directly so that infinite arguments (and squares that overflow) give +-1.
double erf_p(double x)
{
  if (x > 10) return 1.0;
  if (x < -10) return -1.0;
  return vnl_erf(x);
}

// Applies the five taps to one line of n values (step s), writing n results (step d).
// Lines of at least four values use the edge and penultimate taps; shorter lines extend the edge
// value, which is the same rule.
template <class srcT, class destT, bool vertical_order>
void filter_line(const srcT* s, std::ptrdiff_t ss, destT* d, std::ptrdiff_t ds, unsigned n,
                 const vil_gauss_filter_5tap_params& p)
{
  if (n == 0) return;
  const double f0 = p.filt0(), f1 = p.filt1(), f2 = p.filt2();
  if (n < 4) {
    const double taps[5] = {f2, f1, f0, f1, f2};
    for (int x = 0; x < int(n); ++x) {
      double sum = 0.0;
      for (int k = -2; k <= 2; ++k) {
        int idx = x + k;
        if (idx < 0) idx = 0;
        if (idx > int(n) - 1) idx = int(n) - 1;
        sum += taps[k + 2] * s[idx * ss];
      }
      d[x * ds] = vil_pixel_round<destT>(sum);
    }
    return;
  }
  const double e0 = p.filt_edge0(), e1 = p.filt_edge1(), e2 = p.filt_edge2();
  const double pn1 = p.filt_pen_edge_n1(), p0 = p.filt_pen_edge0(), p1 = p.filt_pen_edge1(), p2 = p.filt_pen_edge2();
  auto S = [&](std::ptrdiff_t i) -> double { return double(s[i * ss]); };
  const std::ptrdiff_t m = n;
  if (!vertical_order) {
    d[0] = vil_pixel_round<destT>(e0 * S(0) + e1 * S(1) + e2 * S(2));
    d[ds] = vil_pixel_round<destT>(pn1 * S(0) + p0 * S(1) + p1 * S(2) + p2 * S(3));
  }
  else {
    d[0] = vil_pixel_round<destT>(e2 * S(2) + e1 * S(1) + e0 * S(0));
    d[ds] = vil_pixel_round<destT>(p2 * S(3) + p1 * S(2) + p0 * S(1) + pn1 * S(0));
  }
  const srcT* q = s + 2 * ss;
  destT* out = d + 2 * ds;
  for (std::ptrdiff_t x = 2; x < m - 2; ++x, q += ss, out += ds)
    *out = vil_pixel_round<destT>(f2 * q[-2 * ss] + f1 * q[-ss] + f0 * q[0] + f1 * q[ss] + f2 * q[2 * ss]);
  d[(m - 2) * ds] = vil_pixel_round<destT>(p2 * S(m - 4) + p1 * S(m - 3) + p0 * S(m - 2) + pn1 * S(m - 1));
  if (!vertical_order)
    d[(m - 1) * ds] = vil_pixel_round<destT>(e2 * S(m - 3) + e1 * S(m - 2) + e0 * S(m - 1));
  else
    d[(m - 1) * ds] = vil_pixel_round<destT>(e0 * S(m - 1) + e1 * S(m - 2) + e2 * S(m - 3));
}
} // namespace

vil_gauss_filter_5tap_params::vil_gauss_filter_5tap_params(double sigma) : sigma_(sigma)
{
  // Identity unless the weights below can be formed.
  filt0_ = 1.0;
  filt1_ = filt2_ = 0.0;
  filt_edge0_ = 1.0;
  filt_edge1_ = filt_edge2_ = 0.0;
  filt_pen_edge_n1_ = 0.0;
  filt_pen_edge0_ = 1.0;
  filt_pen_edge1_ = filt_pen_edge2_ = 0.0;
  if (!(sigma > 0)) return;
  const double z = 1.0 / (std::sqrt(2.0) * sigma);
  if (!std::isfinite(z)) return;
  const double g0 = erf_p(0.5 * z) - erf_p(-0.5 * z);
  const double g1 = erf_p(1.5 * z) - erf_p(0.5 * z);
  const double g2 = erf_p(2.5 * z) - erf_p(1.5 * z);
  const double t = 2 * (g2 + g1) + g0;
  if (!(t > 0) || !std::isfinite(t)) return;
  filt0_ = g0 / t;
  filt1_ = g1 / t;
  filt2_ = g2 / t;
  filt_edge0_ = (g0 + g1 + g2) / t;
  filt_edge1_ = g1 / t;
  filt_edge2_ = g2 / t;
  filt_pen_edge_n1_ = (g1 + g2) / t;
  filt_pen_edge0_ = g0 / t;
  filt_pen_edge1_ = g1 / t;
  filt_pen_edge2_ = g2 / t;
}

template <class srcT, class destT>
void vil_gauss_filter_5tap(const srcT* src_im, std::ptrdiff_t src_istep, std::ptrdiff_t src_jstep, destT* dest_im,
                           std::ptrdiff_t dest_istep, std::ptrdiff_t dest_jstep, unsigned nx, unsigned ny,
                           const vil_gauss_filter_5tap_params& params, destT* work, std::ptrdiff_t work_jstep)
{
  if (nx == 0 || ny == 0) return;
  for (unsigned y = 0; y < ny; ++y)
    filter_line<srcT, destT, false>(src_im + y * src_jstep, src_istep, work + y * work_jstep, 1, nx, params);
  for (unsigned x = 0; x < nx; ++x)
    filter_line<destT, destT, true>(work + x, work_jstep, dest_im + x * dest_istep, dest_jstep, ny, params);
}

template <class srcT, class destT>
void vil_gauss_filter_5tap(const vil_image_view<srcT>& src_im, vil_image_view<destT>& dest_im,
                           const vil_gauss_filter_5tap_params& params, vil_image_view<destT>& work)
{
  const unsigned ni = src_im.ni(), nj = src_im.nj(), np = src_im.nplanes();
  dest_im.set_size(ni, nj, np);
  work.set_size(ni, nj, 1);
  if (ni == 0 || nj == 0) return;
  // The line filter walks the work image with a unit column step.
  if (work.istep() != 1) {
    work.clear();
    work.set_size(ni, nj, 1);
  }
  for (unsigned p = 0; p < np; ++p)
    vil_gauss_filter_5tap(src_im.top_left_ptr() + p * src_im.planestep(), src_im.istep(), src_im.jstep(),
                          dest_im.top_left_ptr() + p * dest_im.planestep(), dest_im.istep(), dest_im.jstep(), ni, nj,
                          params, work.top_left_ptr(), work.jstep());
}

template <class srcT, class destT>
void vil_gauss_filter_5tap(const vil_image_view<srcT>& src_im, vil_image_view<destT>& dest_im,
                           const vil_gauss_filter_5tap_params& params)
{
  vil_image_view<destT> work;
  vil_gauss_filter_5tap(src_im, dest_im, params, work);
}

#define VIL_GAUSS_FILTER_5TAP_INSTANTIATE(srcT, destT)                                                          \
  template void vil_gauss_filter_5tap(const srcT*, std::ptrdiff_t, std::ptrdiff_t, destT*, std::ptrdiff_t,      \
                                      std::ptrdiff_t, unsigned, unsigned, const vil_gauss_filter_5tap_params&,  \
                                      destT*, std::ptrdiff_t);                                                  \
  template void vil_gauss_filter_5tap(const vil_image_view<srcT>&, vil_image_view<destT>&,                      \
                                      const vil_gauss_filter_5tap_params&, vil_image_view<destT>&);             \
  template void vil_gauss_filter_5tap(const vil_image_view<srcT>&, vil_image_view<destT>&,                      \
                                      const vil_gauss_filter_5tap_params&)

VIL_GAUSS_FILTER_5TAP_INSTANTIATE(vxl_byte, vxl_byte);
VIL_GAUSS_FILTER_5TAP_INSTANTIATE(vxl_byte, float);
VIL_GAUSS_FILTER_5TAP_INSTANTIATE(float, float);
VIL_GAUSS_FILTER_5TAP_INSTANTIATE(double, double);

namespace
{
// Taps F(b) - F(a) over the unit intervals [a, b] of n taps, with F(x) = P(x) exp(-x^2/(2 sd^2)).
// With scaled set, F is multiplied by exp(e^2/(2 sd^2)) for the edge e nearest 0, so that kernels
// of very small sd keep their leading taps instead of underflowing to 0.
void derivative_taps(double sd, const double* poly, std::size_t n_poly, bool scaled, std::vector<double>& filter)
{
  const std::size_t n = filter.size();
  const double centre = (double(n) - 1) / 2;
  const double k = 1.0 / (2 * sd * sd);
  const double e_min = (n % 2 == 1) ? 0.5 : 0.0;
  auto F = [&](double x) {
    double p = 0.0;
    for (std::size_t c = n_poly; c-- > 0;) p = p * x + poly[c];
    const double expo = scaled ? -(x * x - e_min * e_min) * k : -x * x * k;
    return p * std::exp(expo);
  };
  for (std::size_t j = 0; j < n; ++j) {
    const double a = double(j) - centre - 0.5;
    filter[j] = F(a + 1) - F(a);
  }
}
} // namespace

void vil_gauss_filter_gen_ntap(double sd, unsigned diff, std::vector<double>& filter)
{
  const std::size_t n = filter.size();
  if (n == 0) return;
  if (!(sd > 1e-6) || !std::isfinite(sd)) sd = 1e-6;
  const double centre = (double(n) - 1) / 2;
  if (diff == 0) {
    const double z = 1.0 / (std::sqrt(2.0) * sd);
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double a = double(j) - centre - 0.5;
      filter[j] = erf_p((a + 1) * z) - erf_p(a * z);
      sum += filter[j];
    }
    if (sum > 0)
      for (double& f : filter) f /= sum;
    return;
  }
  // P starts as 1 and becomes P(x) (eta x) + P'(x) diff-1 times. Its diff coefficients live on
  // the stack for the usual orders, so that kernels can be made anew for every image without
  // allocating.
  const double eta = -1.0 / (2 * sd * sd);
  const std::size_t n_poly = diff;
  double small[2][16];
  std::vector<double> large[2];
  double* poly = small[0];
  double* next = small[1];
  if (n_poly > 16) {
    large[0].resize(n_poly);
    large[1].resize(n_poly);
    poly = large[0].data();
    next = large[1].data();
  }
  poly[0] = 1.0;
  for (std::size_t size = 1; size < n_poly; ++size) {
    for (std::size_t c = 0; c <= size; ++c) next[c] = 0.0;
    for (std::size_t c = 0; c < size; ++c) {
      next[c + 1] += eta * poly[c];
      if (c > 0) next[c - 1] += double(c) * poly[c];
    }
    std::swap(poly, next);
  }
  derivative_taps(sd, poly, n_poly, false, filter);
  double abs_sum = 0.0;
  for (double f : filter) abs_sum += std::fabs(f);
  if (!(abs_sum > 1e-280) || !std::isfinite(abs_sum)) {
    derivative_taps(sd, poly, n_poly, true, filter);
    abs_sum = 0.0;
    for (double f : filter) abs_sum += std::fabs(f);
  }
  if (abs_sum > 0 && std::isfinite(abs_sum))
    for (double& f : filter) f /= abs_sum;
  else
    for (double& f : filter) f = 0.0;
}
