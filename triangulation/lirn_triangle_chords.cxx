/*
 * Rasterises one triangle row by row. set sorts the vertices by descending y into p0_, p1_ and
 * p2_, fixes the range of covered rows and builds the three edge lines. chord then gives, for an
 * integer row, the integer columns inside the triangle, widened to any vertex within half a row.
 * The binary form stores a version and the sorted vertices, and reading them back runs set again.
 */
#include "lirn_triangle_chords.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include <vgl/io/vgl_io_point_2d.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

namespace
{
// Conversion to int toward zero, held within +-1e9 so that loops over rows and columns cannot
// overflow; values that are not numbers give 0.
int to_int_toward_zero(double v)
{
  const double limit = 1e9;
  // A NaN is the only value that is not equal to itself.
  if (!(v == v))
    return 0;
  if (v > limit)
    return int(limit);
  if (v < -limit)
    return -int(limit);
  return int(v);
}
} // namespace

lirn_triangle_chords::lirn_triangle_chords()
{
  set(vgl_point_2d<double>(0, 0), vgl_point_2d<double>(0, 0), vgl_point_2d<double>(0, 0));
}

lirn_triangle_chords::lirn_triangle_chords(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                                           const vgl_point_2d<double>& p3)
{
  set(p1, p2, p3);
}

lirn_triangle_chords::line lirn_triangle_chords::edge(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b)
{
  line l;
  // Describes x as a function of y along the edge: slope is dx/dy and offset is x at y = 0. For a
  // = (0, 0) and b = (2, 4) this gives slope 0.5 and offset 0; a horizontal edge keeps slope 0 and
  // x = a.x().
  const double dy = b.y() - a.y();
  if (dy == 0)
  {
    l.slope = 0;
    l.offset = a.x();
  }
  else
  {
    l.slope = (b.x() - a.x()) / dy;
    l.offset = a.x() - a.y() * l.slope;
  }
  return l;
}

void lirn_triangle_chords::set(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                               const vgl_point_2d<double>& p3)
{
  // On ties p1 stays above p2, and p3 goes below an equal upper or lower vertex, so p0_.y() >=
  // p1_.y() >= p2_.y() always holds.
  vgl_point_2d<double> upper = p1, lower = p2;
  if (p1.y() < p2.y())
  {
    upper = p2;
    lower = p1;
  }
  if (p3.y() > upper.y())
  {
    p0_ = p3;
    p1_ = upper;
    p2_ = lower;
  }
  else if (p3.y() > lower.y())
  {
    p0_ = upper;
    p1_ = p3;
    p2_ = lower;
  }
  else
  {
    p0_ = upper;
    p1_ = lower;
    p2_ = p3;
  }

  const bool finite = std::isfinite(p0_.x()) && std::isfinite(p0_.y()) && std::isfinite(p1_.x()) &&
                      std::isfinite(p1_.y()) && std::isfinite(p2_.x()) && std::isfinite(p2_.y());
  if (finite)
  {
    // Rows run from the ceiling of the lowest y to the floor of the highest: y from 1.2 to 4.8
    // gives rows 2..4.
    min_row_ = to_int_toward_zero(std::ceil(p2_.y()));
    max_row_ = to_int_toward_zero(std::floor(p0_.y()));
  }
  else
  {
    // Covers no row.
    min_row_ = 1;
    max_row_ = 0;
  }
  e01_ = edge(p0_, p1_);
  e02_ = edge(p0_, p2_);
  e12_ = edge(p1_, p2_);
}

void lirn_triangle_chords::x_range(double y, double& lo, double& hi) const
{
  if (y > p0_.y())
  {
    lo = hi = p0_.x();
    return;
  }
  if (y < p2_.y())
  {
    lo = hi = p2_.x();
    return;
  }
  // e02_ spans the full height of the triangle; the other side follows e01_ above p1_ and e12_ at
  // or below it.
  const double c = e02_.x_at(y);
  const double d = (y > p1_.y()) ? e01_.x_at(y) : e12_.x_at(y);
  if (d < c)
  {
    lo = d;
    hi = c;
  }
  else if (d > c)
  {
    lo = c;
    hi = d;
  }
  else
    lo = hi = c;
}

void lirn_triangle_chords::chord(int y, int& x_lo, int& x_hi) const
{
  double lo = 0, hi = 0;
  const double yd = y;
  x_range(yd, lo, hi);
  auto widen = [&lo, &hi](double x) {
    if (x < lo)
      lo = x;
    else if (x > hi)
      hi = x;
  };
  // A vertex within half a row of y widens the span, so a thin tip still reaches a pixel.
  if (yd - p0_.y() > -0.5)
    widen(p0_.x());
  if (std::fabs(yd - p1_.y()) < 0.5)
    widen(p1_.x());
  if (yd - p2_.y() < 0.5)
    widen(p2_.x());
  // lo is rounded up unless it lies within 0.001 above an integer, and hi is rounded down: lo 2.3
  // and hi 5.7 give columns 3..5.
  x_lo = to_int_toward_zero(lo + 0.999);
  x_hi = to_int_toward_zero(hi);
}

ozb_chord lirn_triangle_chords::chord(int y) const
{
  int x_lo = 0, x_hi = 0;
  chord(y, x_lo, x_hi);
  return ozb_chord(x_lo, x_hi, y);
}

void lirn_triangle_chords::print(std::ostream& os) const { os << p0_ << p1_ << p2_; }

void lirn_triangle_chords::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, p0_);
  vsl_b_write(bfs, p1_);
  vsl_b_write(bfs, p2_);
}

void lirn_triangle_chords::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "lirn_triangle_chords::b_read() "))
    return;
  vgl_point_2d<double> a, b, c;
  vsl_b_read(bfs, a);
  vsl_b_read(bfs, b);
  vsl_b_read(bfs, c);
  // The object changes only when all three points were read.
  if (!bfs)
    return;
  set(a, b, c);
}

std::ostream& operator<<(std::ostream& os, const lirn_triangle_chords& c)
{
  os << c.is_a() << ": ";
  vsl_indent_inc(os);
  c.print(os);
  vsl_indent_dec(os);
  return os;
}

void vsl_b_write(vsl_b_ostream& bfs, const lirn_triangle_chords& c) { c.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, lirn_triangle_chords& c) { c.b_read(bfs); }
