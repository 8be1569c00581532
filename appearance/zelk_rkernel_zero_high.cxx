/*
 * Zeroes, in place, the elements of a vector that lie outside plus or minus thresh times the
 * vector's root-mean-square value. prepare keeps no state, so apply depends only on thresh_ and
 * the vector given.
 */
#include "zelk_rkernel_zero_high.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>

zelk_rkernel_zero_high::~zelk_rkernel_zero_high() = default;

void zelk_rkernel_zero_high::set_thresh(double x)
{
  // Storing the magnitude keeps the bound b non-negative. A thresh of 0 zeroes every nonzero
  // element.
  thresh_ = std::fabs(x);
}

void zelk_rkernel_zero_high::prepare(const vnl_vector<double>&) {}

void zelk_rkernel_zero_high::apply(vnl_vector<double>& v) const
{
  const std::size_t n = v.size();
  if (n == 0)
    return;
  double* d = v.data_block();
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    s += d[i] * d[i];
  // Example: v = (1,1,1,1,10) gives s = 104 and rms = sqrt(20.8), about 4.56. With thresh 2, b is
  // about 9.12, so only the 10 becomes 0. An all-zero vector gives b = 0 and is left unchanged.
  const double r = (s > 0.0) ? std::sqrt(s / static_cast<double>(n)) : 0.0;
  const double b = thresh_ * r;
  for (std::size_t i = 0; i < n; ++i)
    if (d[i] < -b || d[i] > b)
      d[i] = 0.0;
}

std::string zelk_rkernel_zero_high::is_a() const
{
  return "zelk_rkernel_zero_high";
}

zelk_robust_kernel* zelk_rkernel_zero_high::clone() const
{
  return new zelk_rkernel_zero_high(*this);
}

void zelk_rkernel_zero_high::print_summary(std::ostream& os) const
{
  os << " thresh: " << thresh_;
}

void zelk_rkernel_zero_high::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, thresh_);
}

void zelk_rkernel_zero_high::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "zelk_rkernel_zero_high::b_read() "))
    return;
  // The value is read into a local so that a failed read keeps the old thresh_.
  double t = thresh_;
  vsl_b_read(bfs, t);
  if (!bfs)
    return;
  thresh_ = t;
}
