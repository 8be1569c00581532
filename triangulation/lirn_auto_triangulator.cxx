/*
 * Builds a greedy triangulation of 2-d points on a lirn_edge_graph and supplies the segment tests
 * used to reject edges. triangulate first adds the edges of the usable part outlines and records,
 * for each point, the first part that holds it. It then generates every other pair as a candidate,
 * filtered by a side rule at outline corners. Candidates are sorted by squared length, and each
 * one that neither crosses nor overlaps an edge already in the graph is added; the graph then
 * lists the triangles. The segment helpers are free functions and keep no state.
 */
#include "lirn_auto_triangulator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>

#include <vgl/vgl_vector_2d.h>

#include "lirn_edge_graph.h"

// ---------------------------------------------------------------------------------------------
// Segment geometry

double JQ_DistPntToLine(vgl_point_2d<double> p1, vgl_point_2d<double> p2, vgl_point_2d<double> p)
{
  const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
  const double L = std::sqrt(dx * dx + dy * dy);
  if (L == 0)
  {
    std::cerr << "JQ_DistPntToLine : Pt1 = Pt2 - no line can be drawn through." << '\n';
    std::abort();
  }
  // The cross product of the line direction with p - p1, divided by the length. Example: p1 =
  // (0,0), p2 = (2,0) and p = (1,3) give (2*3 - 0*1)/2 = 3.
  return (dx * (p.y() - p1.y()) - dy * (p.x() - p1.x())) / L;
}

bool lirn_segments_intersect(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                             const vgl_point_2d<double>& c, const vgl_point_2d<double>& d,
                             vgl_point_2d<double>& meet)
{
  const double d1x = b.x() - a.x(), d1y = b.y() - a.y();
  const double d2x = d.x() - c.x(), d2y = d.y() - c.y();
  // det is the cross product of the two directions. It is zero for parallel segments or a
  // zero-length one, and both cases are reported as not meeting.
  const double det = d1x * d2y - d1y * d2x;
  if (det == 0)
    return false;
  // t is the position of the meeting point of the two lines along a-b, 0 at a and 1 at b; it comes
  // from crossing both sides of a + t.d1 = c + s.d2 with d2.
  const double t = (d2y * (c.x() - a.x()) - d2x * (c.y() - a.y())) / det;
  // The negated range test also rejects a NaN t.
  if (!(t >= 0 && t <= 1))
    return false;
  double s;
  // s is found from the larger component of d - c. Both components cannot be zero here, because
  // det would then have been zero.
  if (std::fabs(d2y) < std::fabs(d2x))
    s = (a.x() + t * d1x - c.x()) / d2x;
  else
    s = (a.y() + t * d1y - c.y()) / d2y;
  if (!(s >= 0 && s <= 1))
    return false;
  meet.set(a.x() + t * d1x, a.y() + t * d1y);
  return true;
}

bool lirn_segments_intersect(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                             const vgl_point_2d<double>& c, const vgl_point_2d<double>& d)
{
  vgl_point_2d<double> meet;
  return lirn_segments_intersect(a, b, c, d, meet);
}

bool lirn_segments_collinear(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                             const vgl_point_2d<double>& c, const vgl_point_2d<double>& d, double angle_tol,
                             double dist_tol)
{
  if (!parallel(b - a, d - c, angle_tol))
    return false;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  // This case is handled here because JQ_DistPntToLine aborts on a zero-length line.
  if (std::sqrt(dx * dx + dy * dy) == 0)
  {
    // a and b coincide: there is no line, only the point.
    const double ex = c.x() - a.x(), ey = c.y() - a.y();
    return std::sqrt(ex * ex + ey * ey) < dist_tol;
  }
  return std::fabs(JQ_DistPntToLine(a, b, c)) < dist_tol;
}

bool lirn_segments_overlap(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                           const vgl_point_2d<double>& c, const vgl_point_2d<double>& d, double angle_tol,
                           double dist_tol)
{
  if (!lirn_segments_collinear(a, b, c, d, angle_tol, dist_tol))
    return false;
  // Positions are compared on the axis along which a-b changes most, so a near-vertical segment is
  // not compared on an almost constant x.
  const bool y_axis = std::fabs(a.x() - b.x()) < std::fabs(a.y() - b.y());
  const double a1 = y_axis ? a.y() : a.x(), b1 = y_axis ? b.y() : b.x();
  const double c2 = y_axis ? c.y() : c.x(), d2 = y_axis ? d.y() : d.x();
  const double lo1 = std::min(a1, b1), hi1 = std::max(a1, b1);
  const double lo2 = std::min(c2, d2), hi2 = std::max(c2, d2);
  // The comparisons are strict, so segments that only touch end to end do not overlap: [0,1] and
  // [1,2] give 1 > 1, which is false.
  return hi1 > lo2 && hi2 > lo1;
}

// ---------------------------------------------------------------------------------------------
// Triangulation

namespace
{
// Fixed tolerances for the parallel and on-line tests used while accepting edges.
const double angle_tol = 0.00001;
const double dist_tol = 0.00001;

inline double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// True when the candidate (i, j) crosses or overlaps an accepted edge.
bool crosses_accepted(const lirn_edge_graph& graph, const std::vector<vgl_point_2d<double>>& pts, int i, int j)
{
  const vgl_point_2d<double>& A = pts[i];
  const vgl_point_2d<double>& B = pts[j];
  const int n = graph.n();
  for (int b = 0; b < n; ++b)
    for (int k : graph.neighbours(b))
    {
      // Each undirected edge is visited once, from its smaller end b. Edges whose larger end is i
      // or j are skipped.
      if (k <= b || k == i || k == j)
        continue;
      const vgl_point_2d<double>& Qb = pts[b];
      const vgl_point_2d<double>& Qk = pts[k];
      // An accepted edge whose smaller end is i or j shares that end with the candidate, and
      // lirn_segments_intersect counts touching ends as meeting. So only a collinear overlap
      // rejects the candidate here.
      if (b == i || b == j)
      {
        if (lirn_segments_overlap(A, B, Qb, Qk, angle_tol, dist_tol))
          return true;
      }
      else if (lirn_segments_intersect(A, B, Qb, Qk) || lirn_segments_overlap(A, B, Qb, Qk, angle_tol, dist_tol))
        return true;
    }
  return false;
}

bool usable_part(const trov_part& part, int n)
{
  const int form = part.form();
  if (form != trov_part::open_boundary && form != trov_part::closed_boundary && form != trov_part::set_of_points)
    return false;
  const std::vector<int>& s = part.indices();
  for (int v : s)
    if (v < 0 || v >= n)
      return false;
  // A closed boundary needs at least two indices, because its closing edge and the corner lookup
  // read s[0], s[m-1] and s[m-2].
  if (form == trov_part::closed_boundary && s.size() < 2)
    return false;
  return true;
}
} // namespace

void lirn_auto_triangulator::triangulate(std::vector<lirn_tri_vertices>& triangles,
                                         const std::vector<vgl_point_2d<double>>& points) const
{
  triangulate(triangles, points, trov_parts());
}

void lirn_auto_triangulator::triangulate(std::vector<lirn_tri_vertices>& triangles,
                                         const std::vector<vgl_point_2d<double>>& points,
                                         const trov_parts& parts) const
{
  const int n = int(points.size());
  lirn_edge_graph graph;
  graph.init(n);

  // The parts that can be used, in part order.
  std::vector<const trov_part*> used;
  for (const trov_part& part : parts.parts())
    if (usable_part(part, n))
      used.push_back(&part);

  // Outline edges (an index repeated next to itself joins nothing).
  for (const trov_part* part : used)
  {
    const std::vector<int>& s = part->indices();
    const int m = int(s.size());
    if (part->form() == trov_part::set_of_points)
      continue;
    for (int k = 0; k + 1 < m; ++k)
      if (s[k] != s[k + 1])
        graph.add_edge(s[k], s[k + 1]);
    // Closes the loop from the last index back to the first, unless they are the same index.
    if (part->form() == trov_part::closed_boundary && s[0] != s[m - 1])
      graph.add_edge(s[0], s[m - 1]);
  }

  // For every point: the first part that holds it and the position of its first occurrence there,
  // and whether any part holds it.
  std::vector<int> first_part(std::size_t(n), -1), first_pos(std::size_t(n), -1);
  std::vector<char> in_part(std::size_t(n), 0);
  for (int p = 0; p < int(used.size()); ++p)
  {
    const std::vector<int>& s = used[p]->indices();
    for (int k = 0; k < int(s.size()); ++k)
    {
      const int v = s[k];
      in_part[v] = 1;
      if (first_part[v] < 0)
      {
        first_part[v] = p;
        first_pos[v] = k;
      }
    }
  }

  // Candidates, in generation order.
  std::vector<lirn_candidate_edge> candidates;
  // Room for every pair; for example, 5 points reserve 10.
  if (n > 1)
    candidates.reserve(std::size_t(n) * std::size_t(n - 1) / 2);
  for (int i = 0; i + 1 < n; ++i)
  {
    // Only the first part holding i is used. If that part is a set of points, i gets no side rule
    // even when a later outline holds it.
    const trov_part* outline = (first_part[i] >= 0) ? used[first_part[i]] : nullptr;
    if (outline && outline->form() == trov_part::set_of_points)
      outline = nullptr;
    for (int j = i + 1; j < n; ++j)
    {
      // Pairs already joined by an outline edge are not generated again.
      if (graph.has_edge(i, j))
        continue;
      lirn_candidate_edge e;
      e.i = i;
      e.j = j;
      const double dx = points[i].x() - points[j].x(), dy = points[i].y() - points[j].y();
      e.length2 = dx * dx + dy * dy;
      // When i has no outline, or j lies in no part, the pair is always kept.
      if (!outline || !in_part[j])
      {
        candidates.push_back(e);
        continue;
      }
      // i lies on an outline and j in a part: the edge must leave i's corner on the negative side.
      const std::vector<int>& s = outline->indices();
      const int m = int(s.size());
      const int p = first_pos[i];
      int prev, next;
      // prev and next are i's neighbours along the outline; on a closed boundary they wrap around
      // at either end.
      if (p > 0 && p < m - 1)
      {
        prev = s[p - 1];
        next = s[p + 1];
      }
      else if (outline->form() == trov_part::closed_boundary && p == 0)
      {
        prev = s[m - 1];
        next = s[1];
      }
      else if (outline->form() == trov_part::closed_boundary && p == m - 1)
      {
        prev = s[m - 2];
        next = s[0];
      }
      else
        continue; // an end of an open boundary
      const vgl_point_2d<double>& P = points[prev];
      const vgl_point_2d<double>& C = points[i];
      const vgl_point_2d<double>& N = points[next];
      const vgl_point_2d<double>& J = points[j];
      // turn is the cross product of the incoming and outgoing outline directions at C. s1 and s2
      // are the sides of J relative to the lines P-C and C-N.
      const double turn = cross(C.x() - P.x(), C.y() - P.y(), N.x() - C.x(), N.y() - C.y());
      const double s1 = cross(C.x() - P.x(), C.y() - P.y(), J.x() - P.x(), J.y() - P.y());
      const double s2 = cross(N.x() - C.x(), N.y() - C.y(), J.x() - C.x(), J.y() - C.y());
      // At a corner with turn < 0, J must lie on the negative side of both lines; at any other
      // corner, of either line. Example: P = (0,0), C = (1,0), N = (1,1) give turn = 1, and J =
      // (2,-1) gives s1 = -1, so the edge is kept.
      const bool keep = (turn < 0) ? (s1 < 0 && s2 < 0) : (s1 < 0 || s2 < 0);
      if (keep)
        candidates.push_back(e);
    }
  }

  // Shortest first; equal lengths keep their generation order on every platform.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const lirn_candidate_edge& a, const lirn_candidate_edge& b) { return a.length2 < b.length2; });

  // Each candidate is tested against the edges accepted so far, so a shorter edge accepted earlier
  // blocks a longer one that crosses it.
  for (const lirn_candidate_edge& e : candidates)
    if (!crosses_accepted(graph, points, e.i, e.j))
      graph.add_edge(e.i, e.j);

  // Replaces the caller's list with the graph's triangles, which are rebuilt here if any edges
  // were added.
  triangles = graph.triangles();
}
