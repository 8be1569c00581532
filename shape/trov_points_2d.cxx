/*
 * Implements the set of 2-d points stored as one vector with all x values first and all y values
 * after them, so most methods take pointers to the two blocks, x at the start and y at n = size/2.
 * set refuses odd lengths by aborting; get_points and set_points, and their vgl counterparts,
 * convert between the blocks and point records. The measures (scale, cog, bounds, bounding_box)
 * treat a set with no points as a special case. transform_by sends each point through a
 * fenk_transform_2d and skips the identity. The record is this class's version followed by the
 * base record.
 */
#include "trov_points_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vsl/vsl_indent.h>

#include <fenk_transform_2d.h>

#include "trov_read_version.h"

trov_points_2d::~trov_points_2d() = default;

void trov_points_2d::set(const vnl_vector<double>& v)
{
  // An odd length would leave a y block without a matching x block, so it is treated as a caller
  // fault.
  if (v.size() % 2 != 0) {
    std::cerr << "trov_points_2d::set() Must supply an even-dimensioned vector." << std::endl
              << "    size() = " << v.size() << std::endl;
    std::abort();
  }
  v_ = v;
}

void trov_points_2d::get_points(std::vector<trov_point>& pts) const
{
  // A vector of fewer than two values holds no complete point, so pts is emptied.
  if (v_.size() < 2) {
    pts.clear();
    return;
  }
  const std::size_t n = v_.size() / 2;
  pts.resize(n);
  const double* x = v_.data_block();
  // Point i is (x[i], y[i]) = (v_[i], v_[n + i]): the vector (1, 2, 3, 4) gives n = 2 and the
  // points (1, 3) and (2, 4).
  const double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    pts[i].x = x[i];
    pts[i].y = y[i];
  }
}

void trov_points_2d::set_points(const std::vector<trov_point>& pts)
{
  const std::size_t m = pts.size();
  if (v_.size() != 2 * m)
    v_.set_size(2 * m);
  double* x = v_.data_block();
  // The new length is 2m, so the y block starts at element m.
  double* y = x + m;
  for (std::size_t i = 0; i < m; ++i) {
    x[i] = pts[i].x;
    y[i] = pts[i].y;
  }
}

double trov_points_2d::scale() const
{
  const std::size_t n = v_.size() / 2;
  if (n == 0)
    return 0.0;
  const double* x = v_.data_block();
  const double* y = x + n;
  double sx = 0.0, sy = 0.0, ss = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    ss += x[i] * x[i] + y[i] * y[i];
  }
  const double mx = sx / n, my = sy / n;
  // The mean squared distance from the centre of gravity is ss/n - mx² - my²: points (0,0) and
  // (2,0) give sx = 2, sy = 0, ss = 4, mx = 1, v = 2 - 1 = 1, so the scale is 1. The guard absorbs
  // rounding that makes v slightly negative.
  const double v = ss / n - mx * mx - my * my;
  return v > 0.0 ? std::sqrt(v) : 0.0;
}

trov_point trov_points_2d::cog() const
{
  const std::size_t n = v_.size() / 2;
  if (n == 0)
    return trov_point();
  const double* x = v_.data_block();
  const double* y = x + n;
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  return trov_point(sx / n, sy / n);
}

void trov_points_2d::scale_by(double s)
{
  // Scaling about the origin multiplies both blocks alike, so the loop runs over the whole vector
  // rather than point by point.
  if (v_.size() < 2 || s == 1.0)
    return;
  double* d = v_.data_block();
  const std::size_t len = v_.size();
  for (std::size_t i = 0; i < len; ++i)
    d[i] *= s;
}

void trov_points_2d::translate_by(const trov_point& t)
{
  const std::size_t n = v_.size() / 2;
  // A zero translation leaves every value as it is, so the pass is skipped.
  if (n == 0 || (t.x == 0.0 && t.y == 0.0))
    return;
  double* x = v_.data_block();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] += t.x;
    y[i] += t.y;
  }
}

// The first value of a block starts both extremes; every later value lowers the minimum or
// raises the maximum.
static void trov_block_range(const double* d, std::size_t n, double& lo, double& hi)
{
  lo = hi = d[0];
  for (std::size_t i = 1; i < n; ++i) {
    if (d[i] < lo)
      lo = d[i];
    else if (d[i] > hi)
      hi = d[i];
  }
}

void trov_points_2d::bounds(trov_point& lo, trov_point& hi) const
{
  lo = trov_point();
  hi = trov_point();
  const std::size_t n = v_.size() / 2;
  if (n == 0)
    return;
  // The x and y ranges are found separately, so the corners lo and hi need not be points of the
  // set.
  trov_block_range(v_.data_block(), n, lo.x, hi.x);
  trov_block_range(v_.data_block() + n, n, lo.y, hi.y);
}

std::string trov_points_2d::is_a() const { return "trov_points_2d"; }

trov_points* trov_points_2d::clone() const { return new trov_points_2d(*this); }

void trov_points_2d::print_summary(std::ostream& os) const
{
  const int n = n_points();
  if (n <= 0) {
    os << "No points";
    return;
  }
  os << n << " points: " << std::endl;
  const double* x = v_.data_block();
  const double* y = x + n;
  for (int i = 0; i < n; ++i)
    os << vsl_indent() << '(' << x[i] << ',' << y[i] << ')' << std::endl;
}

void trov_points_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  trov_points::b_write(bfs);
}

void trov_points_2d::b_read(vsl_b_istream& bfs)
{
  if (trov_read_version(bfs, "trov_points_2d::b_read() "))
    trov_points::b_read(bfs);
}

void trov_points_2d::set_vgl_points(const std::vector<vgl_point_2d<double>>& p)
{
  const std::size_t m = p.size();
  if (v_.size() != 2 * m)
    v_.set_size(2 * m);
  double* x = v_.data_block();
  double* y = x + m;
  for (std::size_t i = 0; i < m; ++i) {
    x[i] = p[i].x();
    y[i] = p[i].y();
  }
}

void trov_points_2d::get_vgl_points(std::vector<vgl_point_2d<double>>& p) const
{
  if (v_.size() < 2) {
    p.clear();
    return;
  }
  const std::size_t n = v_.size() / 2;
  p.resize(n);
  const double* x = v_.data_block();
  const double* y = x + n;
  for (std::size_t i = 0; i < n; ++i)
    p[i].set(x[i], y[i]);
}

vgl_box_2d<double> trov_points_2d::bounding_box() const
{
  vgl_box_2d<double> box;
  const std::size_t n = v_.size() / 2;
  if (n == 0)
    return box;
  const double* x = v_.data_block();
  const double* y = x + n;
  // The default box is empty; adding the first point makes it a single point, and each later point
  // grows it.
  box.add(vgl_point_2d<double>(x[0], y[0]));
  for (std::size_t i = 1; i < n; ++i)
    box.add(vgl_point_2d<double>(x[i], y[i]));
  return box;
}

void trov_points_2d::transform_by(const fenk_transform_2d& T)
{
  const std::size_t n = v_.size() / 2;
  // The identity form maps each point to itself, so the loop is skipped.
  if (n == 0 || T.form() == fenk_transform_2d::Identity)
    return;
  double* x = v_.data_block();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    // Both coordinates of the point are read before either is written, so x[i] and y[i] are
    // replaced by the transformed pair together.
    const vgl_point_2d<double> p = T(x[i], y[i]);
    x[i] = p.x();
    y[i] = p.y();
  }
}
