#ifndef lirn_auto_triangulator_h_
#define lirn_auto_triangulator_h_
// Greedy triangulation of a point set: pairs of points are joined by straight edges, shortest
// first, each edge being accepted when it crosses and overlaps none accepted before it; every
// set of three mutually joined points is then a triangle. The outlines of named parts of a shape
// can be forced in as edges first; an edge from an outline point to a point of any part must then
// leave the outline on one fixed side.

#include <vector>

#include <vgl/vgl_point_2d.h>

#include <trov_parts.h>

#include "lirn_tri_vertices.h"

//: A candidate edge between points i < j, of squared length length2.
struct lirn_candidate_edge
{
  int i = 0;
  int j = 0;
  double length2 = 0.0;
};

class lirn_auto_triangulator
{
 public:
  lirn_auto_triangulator() = default;

  //: Replaces triangles by the greedy triangulation of points.
  void triangulate(std::vector<lirn_tri_vertices>& triangles, const std::vector<vgl_point_2d<double>>& points) const;

  //: Replaces triangles by the greedy triangulation of points with the outlines of parts forced
  //  in. Candidates of equal length keep the order in which they were generated (i ascending,
  //  then j ascending). Parts that use an index outside the point list, closed boundaries of
  //  fewer than two indices and parts of an unknown form are left out. Coincident points give
  //  triangles of zero area; nothing aborts.
  void triangulate(std::vector<lirn_tri_vertices>& triangles, const std::vector<vgl_point_2d<double>>& points,
                   const trov_parts& parts) const;
};

//: Signed distance of p from the line through p1 and p2, positive on the side where
//  (p2 - p1) x (p - p1) > 0. Coincident p1 and p2 (no line): a message on std::cerr and abort.
double JQ_DistPntToLine(vgl_point_2d<double> p1, vgl_point_2d<double> p2, vgl_point_2d<double> p);

//: True when segment a-b meets segment c-d (touching at an end counts); meet receives the
//  meeting point. Parallel segments never meet.
bool lirn_segments_intersect(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                             const vgl_point_2d<double>& c, const vgl_point_2d<double>& d,
                             vgl_point_2d<double>& meet);
bool lirn_segments_intersect(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                             const vgl_point_2d<double>& c, const vgl_point_2d<double>& d);

//: True when b - a and d - c are parallel (tolerance angle_tol) and c lies within dist_tol of the
//  line through a and b. When a and b coincide, "on the line" means within dist_tol of a.
bool lirn_segments_collinear(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                             const vgl_point_2d<double>& c, const vgl_point_2d<double>& d, double angle_tol,
                             double dist_tol);

//: True when the segments are collinear and share more than an end point, compared along the
//  dominant axis of a-b.
bool lirn_segments_overlap(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b,
                           const vgl_point_2d<double>& c, const vgl_point_2d<double>& d, double angle_tol,
                           double dist_tol);

#endif // lirn_auto_triangulator_h_
