#include "kesp_ellipsoid_limits.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_chi2.h>
#include <xulp_pdf_base.h>

kesp_ellipsoid_limits::~kesp_ellipsoid_limits() = default;

void kesp_ellipsoid_limits::set_pdf(const xulp_pdf_base* pdf)
{
  pdf_ = pdf;
  set_acceptance(prob_);
}

void kesp_ellipsoid_limits::set_acceptance(double prob)
{
  prob_ = prob;
  if (!pdf_)
    return;
  const unsigned n = pdf_->n_dims();
  chi2_thresh_.resize(n);
  for (unsigned i = 0; i < n; ++i)
    chi2_thresh_[i] = xulp_chi2_for_cum_prob(prob, static_cast<int>(i + 1), 0.001);
}

void kesp_ellipsoid_limits::apply_limit(vnl_vector<double>& b) const
{
  const unsigned m = b.size();
  if (m == 0 || !pdf_)
    return;
  const vnl_vector<double>& v = pdf_->variance();
  if (m > chi2_thresh_.size() || m > v.size())
  {
    std::cerr << "kesp_ellipsoid_limits::apply_limit() Vector has " << m
              << " elements, the density " << pdf_->n_dims() << " dimensions." << std::endl;
    std::abort();
  }

  double M = 0.0;
  for (unsigned i = 0; i < m; ++i)
  {
    // A zero element adds nothing, even over a zero variance (where 0/0 would poison the sum).
    if (b[i] != 0.0)
      M += b[i] * b[i] / v[i];
  }
  const double t = chi2_thresh_[m - 1];
  if (M <= t)
    return;
  // M above t, or not a number. An infinite M (a non-zero element over a zero variance) gives a
  // factor of 0: the vector is pulled onto the mean.
  b *= std::sqrt(t / M);
}

std::string kesp_ellipsoid_limits::is_a() const
{
  return "kesp_ellipsoid_limits";
}

kesp_params_limiter* kesp_ellipsoid_limits::clone() const
{
  return new kesp_ellipsoid_limits(*this);
}

void kesp_ellipsoid_limits::print_summary(std::ostream& os) const
{
  os << "Acceptance prob: " << prob_;
}

void kesp_ellipsoid_limits::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, prob_);
}

void kesp_ellipsoid_limits::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, kesp_ellipsoid_limits&) "))
    return;
  double prob = prob_;
  vsl_b_read(bfs, prob);
  if (!bfs)
    return;
  if (!acceptance_read_ok(bfs, prob, "vsl_b_read(vsl_b_istream&, kesp_ellipsoid_limits&) "))
    return;
  prob_ = prob;
}
