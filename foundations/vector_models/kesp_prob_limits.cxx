/*
 * A limiter that asks the bound density for the log-probability threshold of its acceptance
 * probability, and lets that density move an implausible vector to its nearest plausible point.
 * The threshold is stored in log_p_min_ whenever the density or the probability changes. Both
 * values are written; reading stages them and commits only after the probability passes the base
 * class range check.
 */
#include "kesp_prob_limits.h"

#include <cmath>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_chi2.h>
#include <xulp_pdf_base.h>

kesp_prob_limits::~kesp_prob_limits() = default;

void kesp_prob_limits::set_pdf(const xulp_pdf_base* pdf)
{
  pdf_ = pdf;
  // Rebinding recomputes log_p_min_, so the threshold of an earlier density is not kept.
  set_acceptance(prob_);
}

void kesp_prob_limits::set_acceptance(double prob)
{
  prob_ = prob;
  if (pdf_)
    log_p_min_ = pdf_->log_prob_thresh(prob);
}

void kesp_prob_limits::apply_limit(vnl_vector<double>& b) const
{
  if (pdf_)
    pdf_->nearest_plausible(b, log_p_min_);
}

std::string kesp_prob_limits::is_a() const
{
  return "kesp_prob_limits";
}

kesp_params_limiter* kesp_prob_limits::clone() const
{
  return new kesp_prob_limits(*this);
}

void kesp_prob_limits::print_summary(std::ostream& os) const
{
  os << "Acceptance prob: " << prob_;
  if (pdf_)
    os << "radius/sds: "
       << std::sqrt(xulp_chi2_for_cum_prob(prob_, static_cast<int>(pdf_->n_dims()), 0.001));
}

void kesp_prob_limits::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, log_p_min_);
  vsl_b_write(bfs, prob_);
}

void kesp_prob_limits::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, kesp_prob_limits&) "))
    return;
  double log_p_min = log_p_min_;
  double prob = prob_;
  vsl_b_read(bfs, log_p_min);
  vsl_b_read(bfs, prob);
  if (!bfs)
    return;
  if (!acceptance_read_ok(bfs, prob, "vsl_b_read(vsl_b_istream&, kesp_prob_limits&) "))
    return;
  log_p_min_ = log_p_min;
  prob_ = prob;
}
