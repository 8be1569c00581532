/*
 * Implements the set of 1-d points, where the coordinate vector v_ is itself the list of point
 * values, so each operation is one pass over its data block. get_points and set_points convert
 * between that vector and trov_point records through the x field alone. The measures (cog, scale,
 * bounds) give all-zero results for an empty set. The record is this class's version followed by
 * the base record, and the base record is read only when the version check passes.
 */
#include "trov_points_1d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vsl/vsl_indent.h>

#include "trov_read_version.h"

trov_points_1d::~trov_points_1d() = default;

void trov_points_1d::get_points(std::vector<trov_point>& pts) const
{
  const std::size_t n = v_.size();
  if (n == 0) {
    pts.clear();
    return;
  }
  // Only x of each entry is written below, so any other field of a reused entry in pts keeps what
  // it held.
  pts.resize(n);
  const double* d = v_.data_block();
  for (std::size_t i = 0; i < n; ++i)
    pts[i].x = d[i];
}

void trov_points_1d::set_points(const std::vector<trov_point>& pts)
{
  const std::size_t m = pts.size();
  // Every element is overwritten by the loop, so no old value survives a change of length.
  if (v_.size() != m)
    v_.set_size(m);
  double* d = v_.data_block();
  for (std::size_t i = 0; i < m; ++i)
    d[i] = pts[i].x;
}

double trov_points_1d::scale() const
{
  const std::size_t n = v_.size();
  if (n == 0)
    return 0.0;
  const double* d = v_.data_block();
  double s = 0.0, ss = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[i];
    ss += d[i] * d[i];
  }
  // The variance is the mean of squares minus the square of the mean: values 1 and 3 give s = 4,
  // ss = 10, m = 2, v = 5 - 4 = 1, so the scale is 1. Rounding can push v slightly below zero,
  // hence the guard.
  const double m = s / n;
  const double v = ss / n - m * m;
  return v > 0.0 ? std::sqrt(v) : 0.0;
}

trov_point trov_points_1d::cog() const
{
  const std::size_t n = v_.size();
  if (n == 0)
    return trov_point();
  const double* d = v_.data_block();
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    s += d[i];
  return trov_point(s / n);
}

void trov_points_1d::scale_by(double s)
{
  const std::size_t n = v_.size();
  // A factor of 1 changes nothing, so the pass is skipped.
  if (n == 0 || s == 1.0)
    return;
  double* d = v_.data_block();
  for (std::size_t i = 0; i < n; ++i)
    d[i] *= s;
}

void trov_points_1d::translate_by(const trov_point& t)
{
  const std::size_t n = v_.size();
  if (n == 0 || t.x == 0.0)
    return;
  double* d = v_.data_block();
  for (std::size_t i = 0; i < n; ++i)
    d[i] += t.x;
}

void trov_points_1d::bounds(trov_point& lo, trov_point& hi) const
{
  lo = trov_point();
  hi = trov_point();
  const std::size_t n = v_.size();
  if (n == 0)
    return;
  const double* d = v_.data_block();
  // The first value starts both ends; since lo <= hi always holds, a value below lo cannot also be
  // above hi, so else-if misses nothing.
  lo.x = hi.x = d[0];
  for (std::size_t i = 1; i < n; ++i) {
    if (d[i] < lo.x)
      lo.x = d[i];
    else if (d[i] > hi.x)
      hi.x = d[i];
  }
}

std::string trov_points_1d::is_a() const { return "trov_points_1d"; }

trov_points* trov_points_1d::clone() const { return new trov_points_1d(*this); }

void trov_points_1d::print_summary(std::ostream& os) const
{
  const int n = n_points();
  if (n <= 0) {
    os << "No points";
    return;
  }
  os << n << " points: " << std::endl;
  const double* d = v_.data_block();
  for (int i = 0; i < n; ++i)
    os << vsl_indent() << '(' << d[i] << ')' << std::endl;
}

void trov_points_1d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  trov_points::b_write(bfs);
}

void trov_points_1d::b_read(vsl_b_istream& bfs)
{
  // A zero version means the stream is bad or the version is unknown, so the base record is not
  // read.
  if (trov_read_version(bfs, "trov_points_1d::b_read() "))
    trov_points::b_read(bfs);
}
