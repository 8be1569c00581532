/*
 * Keeps a running summary of a stream of numbers: the count, sum, sum of squares and extremes, all
 * updated in constant time per sample. Every derived figure (mean, variance, sd, standard error)
 * is computed on demand from those fields, and each returns 0 when there are no samples. Two
 * summaries merge by adding their sums and counts, which gives exactly what adding both sample
 * streams to one object would give. Binary I/O writes the four doubles only when the count is
 * non-zero, and reading mirrors that layout.
 */
#include "ozb_stats_1d.h"

#include <cmath>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

// min_v_ and max_v_ are left as they are: they are ignored while n_obs_ is 0, and the next
// add_sample overwrites them.
void ozb_stats_1d::clear()
{
  n_obs_ = 0;
  sum_ = 0.0;
  sum_sq_ = 0.0;
}

void ozb_stats_1d::add_sample(double x)
{
  // The first sample seeds the extremes; otherwise stale min_v_ and max_v_ would win the
  // comparisons below.
  if (n_obs_ == 0)
  {
    min_v_ = x;
    max_v_ = x;
    sum_ = x;
    sum_sq_ = x * x;
    n_obs_ = 1;
    return;
  }
  if (x < min_v_)
    min_v_ = x;
  if (x > max_v_)
    max_v_ = x;
  ++n_obs_;
  sum_ += x;
  sum_sq_ += x * x;
}

double ozb_stats_1d::mean() const
{
  if (n_obs_ == 0)
    return 0.0;
  return sum_ / n_obs_;
}

// This is E[x^2] minus the squared mean. For samples 1 and 3: sum 4, sum_sq 10, n 2, so m = 2 and
// v = 10/2 - 4 = 1, giving sd 1 and std_error sqrt(1/2), about 0.707.
double ozb_stats_1d::variance() const
{
  if (n_obs_ == 0)
    return 0.0;
  const double n = n_obs_;
  const double m = sum_ / n;
  const double v = sum_sq_ / n - m * m;
  // Rounding can take the difference of two nearly equal terms below zero.
  return v > 0.0 ? v : 0.0;
}

double ozb_stats_1d::sd() const
{
  if (n_obs_ == 0)
    return 0.0;
  return std::sqrt(variance());
}

double ozb_stats_1d::std_error() const
{
  if (n_obs_ == 0)
    return 0.0;
  return std::sqrt(variance() / n_obs_);
}

double ozb_stats_1d::min() const
{
  return n_obs_ == 0 ? 0.0 : min_v_;
}

double ozb_stats_1d::max() const
{
  return n_obs_ == 0 ? 0.0 : max_v_;
}

// An empty other changes nothing; an empty this copies other's extremes, because its own extremes
// are stale.
ozb_stats_1d& ozb_stats_1d::operator+=(const ozb_stats_1d& other)
{
  if (other.n_obs_ == 0)
    return *this;
  if (n_obs_ == 0)
  {
    min_v_ = other.min_v_;
    max_v_ = other.max_v_;
  }
  else
  {
    if (other.min_v_ < min_v_)
      min_v_ = other.min_v_;
    if (other.max_v_ > max_v_)
      max_v_ = other.max_v_;
  }
  sum_ += other.sum_;
  sum_sq_ += other.sum_sq_;
  n_obs_ += other.n_obs_;
  return *this;
}

ozb_stats_1d operator+(const ozb_stats_1d& a, const ozb_stats_1d& b)
{
  ozb_stats_1d r = a;
  r += b;
  return r;
}

// The extremes are compared through min() and max(), so two empty summaries are equal whatever
// their stale min_v_ and max_v_ hold.
bool ozb_stats_1d::operator==(const ozb_stats_1d& other) const
{
  const double tol = 1e-8;
  return n_obs_ == other.n_obs_ && std::fabs(sum_ - other.sum_) < tol &&
         std::fabs(sum_sq_ - other.sum_sq_) < tol && std::fabs(min() - other.min()) < tol &&
         std::fabs(max() - other.max()) < tol;
}

void ozb_stats_1d::print_summary(std::ostream& os) const
{
  os << "ozb_stats_1d: ";
  if (n_obs_ == 0)
    os << "No samples.";
  else
    os << "mean: " << mean() << " sd: " << sd() << " [" << min() << ',' << max()
       << "] N:" << n_obs_;
}

std::ostream& operator<<(std::ostream& os, const ozb_stats_1d& stats)
{
  stats.print_summary(os);
  return os;
}

void vsl_print_summary(std::ostream& os, const ozb_stats_1d& stats)
{
  stats.print_summary(os);
}

void ozb_stats_1d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, n_obs_);
  if (n_obs_ != 0)
  {
    vsl_b_write(bfs, min_v_);
    vsl_b_write(bfs, max_v_);
    vsl_b_write(bfs, sum_);
    vsl_b_write(bfs, sum_sq_);
  }
}

// Values are read into locals and committed only if the stream is still good, so a failed read
// leaves the object as it was. A stored count of 0 or less clears the object, matching b_write,
// which writes no doubles in that case.
void ozb_stats_1d::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "ozb_stats_1d::b_read(vsl_b_istream&) "))
    return;
  int n = 0;
  vsl_b_read(bfs, n);
  if (!bfs)
    return;
  if (n <= 0)
  {
    clear();
    return;
  }
  double mn = 0.0, mx = 0.0, s = 0.0, ss = 0.0;
  vsl_b_read(bfs, mn);
  vsl_b_read(bfs, mx);
  vsl_b_read(bfs, s);
  vsl_b_read(bfs, ss);
  if (!bfs)
    return;
  n_obs_ = n;
  min_v_ = mn;
  max_v_ = mx;
  sum_ = s;
  sum_sq_ = ss;
}

void vsl_b_write(vsl_b_ostream& bfs, const ozb_stats_1d& stats)
{
  stats.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, ozb_stats_1d& stats)
{
  stats.b_read(bfs);
}
