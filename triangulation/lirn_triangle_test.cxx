/*
 * Prepares a point-in-triangle test once per triangle, then uses it to rasterise a triangle into a
 * mask and to search lists of triangles. set orders the points and derives the edge vectors and
 * the grown box that inside reads, so set must run before any query.
 */
#include "lirn_triangle_test.h"

#include <algorithm>
#include <cmath>

lirn_triangle_test::lirn_triangle_test(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                                       const vgl_point_2d<double>& p3)
{
  set(p1, p2, p3);
}

void lirn_triangle_test::set(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                             const vgl_point_2d<double>& p3)
{
  a_ = p1;
  // Swapping B and C fixes the orientation that inside relies on: a point is accepted when all
  // three edge cross products are at most 0.
  if (cross_product(p2 - p1, p3 - p1) > 0)
  {
    b_ = p3;
    c_ = p2;
  }
  else
  {
    b_ = p2;
    c_ = p3;
  }
  ab_ = b_ - a_;
  bc_ = c_ - b_;
  ca_ = a_ - c_;
  // The box only rejects early, so growing it cannot admit a point that the cross products reject.
  const double grow = 0.0001;
  min_x_ = std::min(std::min(a_.x(), b_.x()), c_.x()) - grow;
  min_y_ = std::min(std::min(a_.y(), b_.y()), c_.y()) - grow;
  max_x_ = std::max(std::max(a_.x(), b_.x()), c_.x()) + grow;
  max_y_ = std::max(std::max(a_.y(), b_.y()), c_.y()) + grow;
}

void lirn_fill_triangle(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                        const vgl_point_2d<double>& p3, vil_image_view<vxl_byte>& mask, vxl_byte value)
{
  if (mask.ni() == 0 || mask.nj() == 0)
    return;
  // A point that is not a number would make every test hold.
  for (const vgl_point_2d<double>* p : {&p1, &p2, &p3})
    if (!std::isfinite(p->x()) || !std::isfinite(p->y()))
      return;
  const lirn_triangle_test test(p1, p2, p3);
  // Limits are worked out in double, so that far-off or non-finite points give an empty range.
  const double i_lo = std::max(0.0, std::ceil(test.min_x()));
  // Example: a vertex at x = 5.0 gives max_x 5.0001 and floor 5, so column 5 is still visited.
  const double i_hi = std::min(std::floor(test.max_x()), double(mask.ni()) - 1.0);
  const double j_lo = std::max(0.0, std::ceil(test.min_y()));
  const double j_hi = std::min(std::floor(test.max_y()), double(mask.nj()) - 1.0);
  if (!(i_lo <= i_hi) || !(j_lo <= j_hi))
    return;
  // Both limits already lie in 0 .. ni-1 or 0 .. nj-1, so the casts to int cannot overflow.
  const int i0 = int(i_lo), i1 = int(i_hi), j0 = int(j_lo), j1 = int(j_hi);
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i)
      if (test.inside(i, j))
        mask(unsigned(i), unsigned(j)) = value;
}

int lirn_find_triangle(double x, double y, const std::vector<lirn_triangle_test>& tests)
{
  const int n = int(tests.size());
  // A point on an edge shared by two triangles is inside both, so the lower index wins.
  for (int k = 0; k < n; ++k)
    if (tests[k].inside(x, y))
      return k;
  return -1;
}

int lirn_nearest_triangle(double x, double y, const std::vector<lirn_triangle_test>& tests)
{
  const double third = 0.3333333333333333;
  int best = -1;
  // best_d2 is compared only once best >= 0, so its start value does not matter.
  double best_d2 = 0.0;
  const int n = int(tests.size());
  for (int k = 0; k < n; ++k)
  {
    const lirn_triangle_test& t = tests[k];
    const double cx = (t.a().x() + t.b().x() + t.c().x()) * third;
    const double cy = (t.a().y() + t.b().y() + t.c().y()) * third;
    const double d2 = (cx - x) * (cx - x) + (cy - y) * (cy - y);
    if (best < 0 || d2 < best_d2)
    {
      best = k;
      best_d2 = d2;
    }
  }
  return best;
}
