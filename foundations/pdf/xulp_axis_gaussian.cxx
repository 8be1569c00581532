/*
 * Implements a Gaussian density with one variance per coordinate. set() stores mean and variances
 * in the base class and then derives the cached log normalising constant log_k_ and the standard
 * deviations sd_; b_read re-derives both after a successful base read, and these are the two
 * places where the caches are refreshed. log_p, gradient, log_prob_thresh and nearest_plausible
 * all rest on mahalanobis_sq, the sum of squared deviations each divided by its variance.
 * new_sampler returns a sampler that draws through sd().
 */
#include "xulp_axis_gaussian.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include "xulp_axis_gaussian_sampler.h"
#include "xulp_chi2.h"

namespace
{
const double xulp_two_pi = 6.28318530717958647692528676655900576839;
}

xulp_axis_gaussian::~xulp_axis_gaussian() = default;

void xulp_axis_gaussian::set(const vnl_vector<double>& mean, const vnl_vector<double>& variance)
{
  if (mean.size() != variance.size())
  {
    std::cerr << "xulp_axis_gaussian::set() Mean has " << mean.size()
              << " elements but variance has " << variance.size() << std::endl;
    std::abort();
  }
  // The base values must be stored first, because calc_log_k and calc_sd both read variance().
  set_mean_and_variance(mean, variance);
  calc_log_k();
  calc_sd();
}

// Example: variances 4 and 9 give sum_log_var = ln 36 ≈ 3.584 and n ln(2 pi) ≈ 2 × 1.838 = 3.676,
// so log_k_ ≈ -0.5 × 7.260 = -3.630.
void xulp_axis_gaussian::calc_log_k()
{
  const vnl_vector<double>& v = variance();
  const unsigned n = v.size();
  double sum_log_var = 0.0;
  for (unsigned i = 0; i < n; ++i)
    sum_log_var += std::log(v[i]);
  log_k_ = -0.5 * (n * std::log(xulp_two_pi) + sum_log_var);
}

void xulp_axis_gaussian::calc_sd()
{
  const vnl_vector<double>& v = variance();
  const unsigned n = v.size();
  // Resizing on every call keeps sd_ the same length as the variances when the dimension changes.
  sd_.set_size(n);
  for (unsigned i = 0; i < n; ++i)
    sd_[i] = std::sqrt(v[i]);
}

double xulp_axis_gaussian::mahalanobis_sq(const vnl_vector<double>& x) const
{
  const unsigned n = n_dims();
  if (x.size() != n)
  {
    std::cerr << "xulp_axis_gaussian::mahalanobis_sq() Vector has " << x.size()
              << " elements, the density has " << n << " dimensions." << std::endl;
    std::abort();
  }
  const double* m = mean().data_block();
  const double* v = variance().data_block();
  const double* px = x.data_block();
  // Example: mean (1, -2), variances (4, 9), x = (3, 1) gives 2²/4 + 3²/9 = 1 + 1 = 2, so log_p(x)
  // ≈ -3.630 - 1 = -4.630.
  double sum = 0.0;
  for (unsigned i = 0; i < n; ++i)
  {
    const double d = px[i] - m[i];
    sum += d * d / v[i];
  }
  return sum;
}

double xulp_axis_gaussian::log_p(const vnl_vector<double>& x) const
{
  return log_k_ - 0.5 * mahalanobis_sq(x);
}

void xulp_axis_gaussian::gradient(vnl_vector<double>& g, const vnl_vector<double>& x, double& p) const
{
  const unsigned n = n_dims();
  if (g.size() != n)
    g.set_size(n);
  // The density is computed once and shared by every element; the derivative of exp(log_k - 0.5 d)
  // in element i is p times -(x_i - mean_i) / variance_i.
  p = std::exp(log_k_ - 0.5 * mahalanobis_sq(x));
  const double* m = mean().data_block();
  const double* v = variance().data_block();
  for (unsigned i = 0; i < n; ++i)
    g[i] = -p * (x[i] - m[i]) / v[i];
}

xulp_sampler_base* xulp_axis_gaussian::new_sampler() const
{
  xulp_axis_gaussian_sampler* s = new xulp_axis_gaussian_sampler;
  // The sampler keeps this density's address (the tests check model() == &g) and reads its mean
  // and sd on every draw, so the density has to outlive the sampler.
  s->set_model(*this);
  return s;
}

double xulp_axis_gaussian::log_prob_thresh(double pass_proportion) const
{
  // This replaces the sampling estimate of the base class with the exact threshold: the log
  // density at the squared distance that a chi-squared variable with n_dims degrees of freedom
  // stays below with probability pass_proportion. A proportion outside [0, 1) aborts inside
  // xulp_chi2_for_cum_prob.
  return log_k_ - 0.5 * xulp_chi2_for_cum_prob(pass_proportion, n_dims(), 0.001);
}

void xulp_axis_gaussian::nearest_plausible(vnl_vector<double>& x, double log_p_min) const
{
  // Twice the distance of the threshold below the peak log density. A threshold above the peak
  // cannot be reached by any point: the mean, where the density is highest, is the nearest.
  double limit = -2.0 * (log_p_min - log_k_);
  if (limit < 0.0)
    limit = 0.0;
  const double d = mahalanobis_sq(x);
  // This also covers d == 0 when limit is 0, so the division below never has a zero denominator.
  if (d <= limit)
    return;
  // Moving x to mean + s (x - mean) scales d by s², and the log density becomes log_k - 0.5 s² d.
  // Choosing s² d = limit therefore lands exactly on log_p_min. Example: d = 8 and limit = 2 give
  // s = 0.5, which halves every deviation; limit 0 gives s = 0 and puts x on the mean.
  const double s = std::sqrt(limit / d);
  const double* m = mean().data_block();
  const unsigned n = n_dims();
  for (unsigned i = 0; i < n; ++i)
    x[i] = m[i] + s * (x[i] - m[i]);
}

std::string xulp_axis_gaussian::is_a() const
{
  static const std::string class_name = "xulp_axis_gaussian";
  return class_name;
}

bool xulp_axis_gaussian::is_class(const std::string& s) const
{
  return s == xulp_axis_gaussian::is_a() || xulp_pdf_base::is_class(s);
}

xulp_pdf_base* xulp_axis_gaussian::clone() const
{
  return new xulp_axis_gaussian(*this);
}

void xulp_axis_gaussian::print_summary(std::ostream& os) const
{
  os << '\n' << vsl_indent();
  xulp_pdf_base::print_summary(os);
}

void xulp_axis_gaussian::b_write(vsl_b_ostream& bfs) const
{
  // The base record that follows carries its own version number as well.
  vsl_b_write(bfs, version_no());
  b_write_base(bfs);
}

void xulp_axis_gaussian::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, xulp_axis_gaussian &)"))
    return;
  // On a failed base read, mean and variance are unchanged, so the cached log_k_ and sd_ still
  // match them and are not recomputed.
  if (b_read_base(bfs))
  {
    calc_log_k();
    calc_sd();
  }
}
