/*
 * Computes barycentric weights of a point in a triangle of indexed points, and writes and reads
 * them with vsl binary I/O. set expresses the point's offset from points[a] in terms of the two
 * edges leaving a. The weight w1 then makes up the three weights' sum to one. The readers read
 * into temporaries and assign only after a complete read. lirn_tri_coords_in_range checks every
 * index against a point count.
 */
#include "lirn_tri_coord.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include <vgl/vgl_vector_2d.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>

void lirn_tri_coord::set(double x, double y, const std::vector<vgl_point_2d<double>>& points, int a, int b, int c,
                         int tri)
{
  i1 = a;
  i2 = b;
  i3 = c;
  const vgl_point_2d<double>& p1 = points[a];
  const vgl_vector_2d<double> u = points[b] - p1;
  const vgl_vector_2d<double> v = points[c] - p1;
  const double dx = x - p1.x();
  const double dy = y - p1.y();
  const double det = u.x() * v.y() - u.y() * v.x();
  // A determinant near zero means the three points are nearly collinear or repeated, so no unique
  // weights exist.
  if (std::fabs(det) < 1e-8)
  {
    std::cerr << "lirn_tri_coord::set() Illegal data - not sufficiently triangular." << '\n'
              << "i1: " << a << " i2: " << b << " i3: " << c << '\n'
              << "p1: " << u << '\n'
              << "p2: " << v << '\n';
    std::abort();
  }
  triangle = tri;
  const double r = 1.0 / det;
  // Cramer's rule for d = w2.u + w3.v. Example: p1 = (0,0), b = (1,0), c = (0,1) and (x,y) =
  // (0.25,0.5) give det = 1, w2 = 0.25, w3 = 0.5 and w1 = 0.25.
  w2 = static_cast<float>((dx * v.y() - dy * v.x()) * r);
  const double w3d = (dy * u.x() - dx * u.y()) * r;
  w3 = static_cast<float>(w3d);
  // w1 is computed from the float-rounded w2 and the unrounded w3.
  w1 = static_cast<float>(1.0 - (w3d + static_cast<double>(w2)));
}

std::ostream& operator<<(std::ostream& os, const lirn_tri_coord& c)
{
  return os << "lirn_tri_coord: (" << c.w1 << 'x' << c.i1 << " + " << c.w2 << 'x' << c.i2 << " + " << c.w3 << 'x'
            << c.i3 << ") Triangle: " << c.triangle;
}

void vsl_print_summary(std::ostream& os, const lirn_tri_coord& c) { os << c; }

void vsl_b_write(vsl_b_ostream& bfs, const lirn_tri_coord& c)
{
  vsl_b_write(bfs, c.i1);
  vsl_b_write(bfs, c.i2);
  vsl_b_write(bfs, c.i3);
  vsl_b_write(bfs, c.w1);
  vsl_b_write(bfs, c.w2);
  vsl_b_write(bfs, c.w3);
  vsl_b_write(bfs, c.triangle);
}

void vsl_b_read(vsl_b_istream& bfs, lirn_tri_coord& c)
{
  if (!bfs)
    return;
  // Reading into a temporary leaves c unchanged when the stream fails partway through.
  lirn_tri_coord r;
  vsl_b_read(bfs, r.i1);
  vsl_b_read(bfs, r.i2);
  vsl_b_read(bfs, r.i3);
  vsl_b_read(bfs, r.w1);
  vsl_b_read(bfs, r.w2);
  vsl_b_read(bfs, r.w3);
  vsl_b_read(bfs, r.triangle);
  if (!bfs)
    return;
  c = r;
}

void vsl_b_write(vsl_b_ostream& bfs, const std::vector<lirn_tri_coord>& table)
{
  vsl_b_write<lirn_tri_coord>(bfs, table);
}

void vsl_b_read(vsl_b_istream& bfs, std::vector<lirn_tri_coord>& table)
{
  if (!bfs)
    return;
  // Every entry takes at least 16 bytes: four ints of one byte or more and three floats.
  vsl_b_read_record_list(bfs, table, 16);
  // A truncated table is damage, not a shorter table.
  if (!bfs)
    vsl_detail::set_bad(bfs);
}

bool lirn_tri_coords_in_range(const std::vector<lirn_tri_coord>& table, int n_points)
{
  // An empty table passes for any point count.
  for (const lirn_tri_coord& c : table)
    if (c.i1 < 0 || c.i2 < 0 || c.i3 < 0 || c.i1 >= n_points || c.i2 >= n_points || c.i3 >= n_points)
      return false;
  return true;
}
