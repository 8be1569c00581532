// Automatic (greedy) triangulation, its edge graph and segment tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../lirn_auto_triangulator.h"
#include "../lirn_edge_graph.h"
#include "lirn_test_util.h"

namespace
{
typedef vgl_point_2d<double> pt;
typedef std::vector<pt> pt_list;
typedef std::vector<lirn_tri_vertices> tri_list;

tri_list triangulate(const pt_list& p, const trov_parts& parts = trov_parts())
{
  tri_list t = {{7, 7, 7}};
  lirn_auto_triangulator().triangulate(t, p, parts);
  return t;
}

double signed_area(const pt& a, const pt& b, const pt& c)
{
  return 0.5 * ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()));
}

// Convex hull (counter-clockwise, no collinear points) by the monotone chain.
pt_list hull_of(pt_list p)
{
  std::sort(p.begin(), p.end(), [](const pt& a, const pt& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
  pt_list h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i)
  {
    while (k >= 2 && signed_area(h[k - 2], h[k - 1], p[i]) <= 0)
      --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i)
  {
    while (k >= t && signed_area(h[k - 2], h[k - 1], p[i - 1]) <= 0)
      --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

bool strictly_inside(const pt& q, const pt& a, const pt& b, const pt& c)
{
  const double s = signed_area(a, b, c);
  const double s1 = signed_area(q, b, c), s2 = signed_area(a, q, c), s3 = signed_area(a, b, q);
  if (s > 0)
    return s1 > 1e-9 && s2 > 1e-9 && s3 > 1e-9;
  return s1 < -1e-9 && s2 < -1e-9 && s3 < -1e-9;
}

// The triangles cover the convex hull of the points exactly once: their areas add up to the
// hull's, every sample point inside the hull lies in exactly one triangle and every one outside
// in none, and no triangle is flat.
void expect_hull_covered_once(const pt_list& p, const tri_list& t)
{
  const pt_list h = hull_of(p);
  double hull_area = 0;
  for (std::size_t k = 1; k + 1 < h.size(); ++k)
    hull_area += signed_area(h[0], h[k], h[k + 1]);
  double sum = 0;
  for (const lirn_tri_vertices& v : t)
  {
    const double a = std::fabs(signed_area(p[v.v1], p[v.v2], p[v.v3]));
    EXPECT_GT(a, 1e-9) << v;
    sum += a;
  }
  EXPECT_NEAR(sum, hull_area, 1e-9 * hull_area);

  double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
  for (const pt& q : p)
  {
    lo_x = std::min(lo_x, q.x());
    lo_y = std::min(lo_y, q.y());
    hi_x = std::max(hi_x, q.x());
    hi_y = std::max(hi_y, q.y());
  }
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i)
    {
      const pt q(lo_x + (hi_x - lo_x) * (i + 0.3173) / 40.0, lo_y + (hi_y - lo_y) * (j + 0.1291) / 40.0);
      bool in_hull = true;
      for (std::size_t k = 0; k < h.size(); ++k)
        if (signed_area(h[k], h[(k + 1) % h.size()], q) <= 1e-9)
          in_hull = false;
      int n = 0;
      for (const lirn_tri_vertices& v : t)
        n += strictly_inside(q, p[v.v1], p[v.v2], p[v.v3]);
      EXPECT_EQ(n, in_hull ? 1 : 0) << q;
    }
}

trov_part make_part(std::vector<int> indices, int form)
{
  trov_part p;
  p.set_indices(indices);
  p.set_form(form);
  return p;
}
} // namespace

TEST(lirn_auto_triangulator, too_few_points)
{
  EXPECT_TRUE(triangulate(pt_list()).empty());
  EXPECT_TRUE(triangulate(lirn_pts({{1, 1}})).empty());
  EXPECT_TRUE(triangulate(lirn_pts({{1, 1}, {3, 4}})).empty());
  EXPECT_TRUE(triangulate(lirn_pts({{0, 0}, {1, 0}, {2, 0}})).empty()); // the long edge overlaps the short ones
}

TEST(lirn_auto_triangulator, small_sets_by_hand)
{
  // The shortest side first, lower index first, then the third point.
  EXPECT_EQ(triangulate(lirn_pts({{0, 0}, {10, 0}, {1, 1}})), (tri_list{{0, 2, 1}}));
  // A point inside a triangle: three inner triangles and the enclosing one.
  EXPECT_EQ(triangulate(lirn_pts({{0, 0}, {10, 0}, {5, 10}, {5, 3}})),
            (tri_list{{0, 3, 1}, {0, 3, 2}, {1, 3, 2}, {0, 1, 2}}));
  // A rectangle: of the two diagonals of equal length the first generated, (0, 2), is kept.
  EXPECT_EQ(triangulate(lirn_pts({{0, 0}, {4, 0}, {4, 3}, {0, 3}})), (tri_list{{0, 3, 2}, {1, 2, 0}}));
  EXPECT_EQ(triangulate(lirn_pts({{4, 0}, {0, 0}, {0, 3}, {4, 3}})), (tri_list{{0, 3, 2}, {1, 2, 0}}));
}

TEST(lirn_auto_triangulator, convex_sets_are_covered_once)
{
  // Points on an ellipse and inside it, placed by a fixed pseudo-random sequence.
  pt_list p;
  for (int k = 0; k < 14; ++k)
    p.push_back(pt(50 + 40 * std::cos(0.4488 * k), 30 + 25 * std::sin(0.4488 * k)));
  unsigned s = 12345;
  auto next = [&s]() {
    s = s * 1103515245u + 12345u;
    return double((s >> 8) & 0xFFFF) / 65536.0;
  };
  for (int k = 0; k < 30; ++k)
  {
    const double r = 0.9 * std::sqrt(next()), a = 6.2831853 * next();
    p.push_back(pt(50 + 40 * r * std::cos(a), 30 + 25 * r * std::sin(a)));
  }
  const tri_list t = triangulate(p);
  EXPECT_EQ(t.size(), 2 * p.size() - 14 - 2);
  expect_hull_covered_once(p, t);

  // A regular grid: many candidates of equal length, and points along the hull's sides.
  pt_list grid;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i)
      grid.push_back(pt(i, j));
  const tri_list tg = triangulate(grid);
  EXPECT_EQ(tg.size(), 2u * 4u * 3u);
  expect_hull_covered_once(grid, tg);
  // Each unit square is cut by the diagonal generated first, from its lower-left corner.
  for (const lirn_tri_vertices& v : tg)
  {
    const int a = std::min({v.v1, v.v2, v.v3}), c = std::max({v.v1, v.v2, v.v3});
    EXPECT_EQ(c - a, 6) << v; // the corner (i, j) and (i + 1, j + 1)
  }
}

TEST(lirn_auto_triangulator, outlines_of_parts)
{
  const pt_list p = lirn_pts({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {-1, -1}});
  trov_parts parts;
  parts.parts().push_back(make_part({0, 1, 2, 3}, trov_part::closed_boundary));
  parts.parts().push_back(make_part({4}, trov_part::set_of_points));
  // The sides are forced in; (0, 4) leaves corner 0 away from the square and is no candidate;
  // (2, 4) would pass through point 0 and is rejected; of the diagonals (0, 2) comes first.
  EXPECT_EQ(triangulate(p, parts), (tri_list{{0, 1, 2}, {2, 3, 0}}));

  // With point 4 in no part, (0, 4) is a candidate and joins point 4 to the square.
  trov_parts square_only;
  square_only.parts().push_back(parts.part(0));
  const tri_list t = triangulate(p, square_only);
  bool joined = false;
  for (const lirn_tri_vertices& v : t)
    joined = joined || ((v.v1 == 4 || v.v2 == 4 || v.v3 == 4) && (v.v1 == 0 || v.v2 == 0 || v.v3 == 0));
  EXPECT_TRUE(joined);
}

TEST(lirn_auto_triangulator, an_end_of_an_open_outline_joins_no_point_of_a_part)
{
  // Unconstrained, the three points make one triangle. With the open outline 0-1-2 the two
  // sides are forced in, and the pair (0, 2) from the end 0 to a point of a part is dropped.
  const pt_list p = lirn_pts({{0, 0}, {10, 0}, {1, 0.5}});
  EXPECT_EQ(triangulate(p), (tri_list{{0, 2, 1}}));
  trov_parts parts;
  parts.parts().push_back(make_part({0, 1, 2}, trov_part::open_boundary));
  EXPECT_TRUE(triangulate(p, parts).empty());
}

TEST(lirn_auto_triangulator, unusable_parts_are_left_out)
{
  const pt_list p = lirn_pts({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  trov_parts parts;
  parts.parts().push_back(make_part({0, 99}, trov_part::open_boundary));
  parts.parts().push_back(make_part({-1, 2}, trov_part::closed_boundary));
  parts.parts().push_back(make_part({1}, trov_part::closed_boundary));
  parts.parts().push_back(make_part({1, 3}, 5));
  EXPECT_EQ(triangulate(p, parts), triangulate(p));
}

TEST(lirn_auto_triangulator, coincident_points_do_not_abort)
{
  // One coincident pair: their zero-length edge comes first, and a triangle that holds both
  // points is flat.
  EXPECT_EQ(triangulate(lirn_pts({{0, 0}, {4, 0}, {0, 4}, {0, 0}})), (tri_list{{0, 1, 2}}));
  EXPECT_EQ(triangulate(lirn_pts({{0, 0}, {0, 0}, {3, 0}})), (tri_list{{0, 1, 2}}));

  // Two coincident pairs and three points at one place: triangulated all the same.
  const pt_list two = lirn_pts({{0, 0}, {4, 0}, {0, 4}, {0, 0}, {4, 0}});
  const tri_list t2 = triangulate(two);
  double area = 0;
  for (const lirn_tri_vertices& v : t2)
    area += std::fabs(signed_area(two[v.v1], two[v.v2], two[v.v3]));
  EXPECT_NEAR(area, 8.0, 1e-12);
  const pt_list three = lirn_pts({{1, 1}, {1, 1}, {1, 1}, {5, 1}, {1, 5}});
  EXPECT_FALSE(triangulate(three).empty());
}

TEST(lirn_edge_graph, edges_neighbours_and_triangles)
{
  lirn_edge_graph g;
  g.init(4);
  g.add_edge(0, 1);
  g.add_edge(1, 0); // already joined
  g.add_edge(2, 1);
  EXPECT_TRUE(g.triangles().empty());
  g.add_edge(0, 2);
  g.add_edge(0, 9); // outside the graph
  EXPECT_TRUE(g.has_edge(1, 2));
  EXPECT_FALSE(g.has_edge(0, 3));
  EXPECT_EQ(g.edges().size(), 3u);
  EXPECT_EQ(g.edges()[1], std::make_pair(2, 1));
  EXPECT_EQ(g.neighbours(1), (std::vector<int>{0, 2}));
  EXPECT_EQ(g.triangles(), (tri_list{{0, 1, 2}}));
  g.init(3);
  EXPECT_TRUE(g.edges().empty());
  EXPECT_TRUE(g.triangles().empty());
}

TEST(lirn_segments, intersections_and_overlaps)
{
  const struct
  {
    pt a, b, c, d;
    bool intersect, overlap;
  } cases[] = {
    {pt(0, 0), pt(2, 2), pt(0, 2), pt(2, 0), true, false},   // crossing
    {pt(0, 0), pt(2, 0), pt(2, 0), pt(3, 5), true, false},   // touching at an end
    {pt(0, 0), pt(2, 0), pt(1, 0), pt(1, 3), true, false},   // an end on the other segment
    {pt(0, 0), pt(2, 0), pt(3, -1), pt(3, 1), false, false}, // apart
    {pt(0, 0), pt(2, 0), pt(1, 0), pt(3, 0), false, true},   // collinear, sharing a stretch
    {pt(0, 0), pt(2, 0), pt(2, 0), pt(3, 0), false, false},  // collinear, end to end
    {pt(0, 0), pt(0, 4), pt(0, 1), pt(0, 2), false, true},   // vertical: compared along y
    {pt(0, 0), pt(2, 0), pt(0, 1), pt(2, 1), false, false},  // parallel, apart
    {pt(1, 1), pt(1, 1), pt(0, 0), pt(2, 2), false, false},  // a point on a segment: no line
  };
  for (const auto& k : cases)
  {
    EXPECT_EQ(lirn_segments_intersect(k.a, k.b, k.c, k.d), k.intersect) << k.a << k.b << k.c << k.d;
    EXPECT_EQ(lirn_segments_overlap(k.a, k.b, k.c, k.d, 0.00001, 0.00001), k.overlap) << k.a << k.b << k.c << k.d;
  }
  vgl_point_2d<double> meet;
  ASSERT_TRUE(lirn_segments_intersect(pt(0, 0), pt(4, 4), pt(0, 4), pt(4, 0), meet));
  EXPECT_EQ(meet, pt(2, 2));

  EXPECT_DOUBLE_EQ(JQ_DistPntToLine(pt(0, 0), pt(2, 0), pt(5, 3)), 3.0);
  EXPECT_DOUBLE_EQ(JQ_DistPntToLine(pt(0, 0), pt(2, 0), pt(5, -3)), -3.0);
  EXPECT_TRUE(lirn_segments_collinear(pt(0, 0), pt(1, 1), pt(3, 3), pt(5, 5), 0.00001, 0.00001));
  EXPECT_FALSE(lirn_segments_collinear(pt(0, 0), pt(1, 1), pt(3, 3.001), pt(5, 5.001), 0.00001, 0.00001));
  EXPECT_TRUE(lirn_segments_collinear(pt(1, 1), pt(1, 1), pt(1, 1), pt(5, 5), 0.00001, 0.00001));
}

TEST(lirn_segments_death, distance_to_a_line_through_one_point_aborts)
{
  EXPECT_DEATH(JQ_DistPntToLine(pt(1, 1), pt(1, 1), pt(0, 0)),
               "JQ_DistPntToLine : Pt1 = Pt2 - no line can be drawn through.\n");
}
