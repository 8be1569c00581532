/*
 * Computes and applies a box of parameter limits. calc_limits derives symmetric bounds from the
 * bound density's variances and n_sds; set_pdf, set_acceptance and set_n_sds each lead into it.
 * apply_limit clamps vectors into the stored box. set_limits replaces the box directly, and any
 * later recalculation overwrites it. Records keep n_sds and both bounds but not the density.
 */
#include "kesp_box_limits.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_chi2.h>
#include <xulp_pdf_base.h>

kesp_box_limits::~kesp_box_limits() = default;

void kesp_box_limits::set_pdf(const xulp_pdf_base* pdf)
{
  pdf_ = pdf;
  calc_limits();
}

void kesp_box_limits::set_acceptance(double prob)
{
  if (!pdf_)
    return;
  const unsigned n = pdf_->n_dims();
  if (n == 0)
    return;
  // If each of the n axes keeps a share q and the axes are treated as independent, the box keeps
  // q^n, so q = prob^(1/n); for example, prob 0.81 with n 2 gives q 0.9.
  n_sds_ = std::sqrt(xulp_chi2_for_cum_prob(std::pow(prob, 1.0 / n), 1, 0.001));
  calc_limits();
}

void kesp_box_limits::set_n_sds(double n_sds)
{
  n_sds_ = n_sds;
  if (pdf_)
    calc_limits();
}

void kesp_box_limits::set_limits(const vnl_vector<double>& b_min, const vnl_vector<double>& b_max)
{
  b_min_ = b_min;
  b_max_ = b_max;
}

void kesp_box_limits::calc_limits()
{
  if (!pdf_)
    return;
  vnl_vector<double> sd = pdf_->variance();
  const unsigned n = sd.size();
  for (unsigned i = 0; i < n; ++i)
    if (sd[i] > 0.0)
      sd[i] = std::sqrt(sd[i]);
  b_max_ = n_sds_ * sd;
  b_min_ = -n_sds_ * sd;
}

void kesp_box_limits::apply_limit(vnl_vector<double>& b) const
{
  const unsigned n = b.size();
  if (n > b_min_.size() || n > b_max_.size())
  {
    std::cerr << "kesp_box_limits::apply_limit() Vector has " << n << " elements, the limits "
              << b_min_.size() << " and " << b_max_.size() << '.' << std::endl;
    std::abort();
  }
  const double* lo = b_min_.data_block();
  const double* hi = b_max_.data_block();
  // Limits longer than b are allowed, and only their first n entries are used.
  for (unsigned i = 0; i < n; ++i)
  {
    if (b[i] < lo[i])
      b[i] = lo[i];
    else if (b[i] > hi[i])
      b[i] = hi[i];
  }
}

std::string kesp_box_limits::is_a() const
{
  return "kesp_box_limits";
}

kesp_params_limiter* kesp_box_limits::clone() const
{
  return new kesp_box_limits(*this);
}

void kesp_box_limits::print_summary(std::ostream& os) const
{
  os << "Limits for " << b_min_.size() << "-D vectors. N.SDs: " << n_sds_;
}

void kesp_box_limits::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, n_sds_);
  vsl_b_write(bfs, b_min_);
  vsl_b_write(bfs, b_max_);
}

void kesp_box_limits::b_read(vsl_b_istream& bfs)
{
  // Nothing can be read from a failed stream; leave the limiter as it is.
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_box_limits::b_read() "))
    return;
  // The fields are read into locals so that a failed read leaves the limiter unchanged; n_sds
  // starts from the current value.
  double n_sds = n_sds_;
  vnl_vector<double> b_min;
  vnl_vector<double> b_max;
  vsl_b_read(bfs, n_sds);
  vsl_b_read(bfs, b_min);
  vsl_b_read(bfs, b_max);
  if (!bfs)
    return;
  // The bounds must match in length; a mismatch is rejected before anything is stored.
  if (b_min.size() != b_max.size())
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, kesp_box_limits&) \n"
              << "           Lower limits have " << b_min.size() << " elements, upper limits "
              << b_max.size() << '\n';
    bfs.is().clear(std::ios::badbit);
    return;
  }
  n_sds_ = n_sds;
  b_min_ = b_min;
  b_max_ = b_max;
}
