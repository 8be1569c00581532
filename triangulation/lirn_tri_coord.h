#ifndef lirn_tri_coord_h_
#define lirn_tri_coord_h_
// lirn_tri_coord: a pixel expressed in barycentric coordinates of one triangle of a point list:
// (x, y) = w1 P[i1] + w2 P[i2] + w3 P[i3]. Tables of these records (one per sample pixel) let a
// sampler place every pixel of a reference frame in an image at other points with three
// multiply-adds, without any search.

#include <iosfwd>
#include <vector>

#include <vgl/vgl_point_2d.h>

class vsl_b_ostream;
class vsl_b_istream;

class lirn_tri_coord
{
 public:
  //: No triangle: i1 (and every other index) -1, weights 0.
  lirn_tri_coord() = default;

  //: Record for the point (x, y) in the triangle (i1, i2, i3) of points, whose index in its
  //  triangle list is triangle. A triangle whose two edge vectors from points[i1] have a cross
  //  product below 1e-8 in magnitude is not a triangle: the message
  //  "lirn_tri_coord::set() Illegal data - not sufficiently triangular." and the details go to
  //  std::cerr and the process aborts. The indices must lie in the point list (not checked).
  void set(double x, double y, const std::vector<vgl_point_2d<double>>& points, int i1, int i2, int i3,
           int triangle);

  bool operator==(const lirn_tri_coord& c) const
  {
    return i1 == c.i1 && i2 == c.i2 && i3 == c.i3 && w1 == c.w1 && w2 == c.w2 && w3 == c.w3 &&
           triangle == c.triangle;
  }
  bool operator!=(const lirn_tri_coord& c) const { return !(*this == c); }

  int i1 = -1;
  int i2 = -1;
  int i3 = -1;
  float w1 = 0.0f;
  float w2 = 0.0f;
  float w3 = 0.0f;
  //: Index of the triangle in its triangle list.
  int triangle = -1;
};

//: "lirn_tri_coord: (w1xi1 + w2xi2 + w3xi3) Triangle: t", no line end.
std::ostream& operator<<(std::ostream& os, const lirn_tri_coord& c);
void vsl_print_summary(std::ostream& os, const lirn_tri_coord& c);

//: Binary record: int i1, i2, i3, float w1, w2, w3, int triangle (no version).
void vsl_b_write(vsl_b_ostream& bfs, const lirn_tri_coord& c);
void vsl_b_read(vsl_b_istream& bfs, lirn_tri_coord& c);
//: List record: short 2; the count (unsigned); when the count is not 0, bool false and the
//  entries.
void vsl_b_write(vsl_b_ostream& bfs, const std::vector<lirn_tri_coord>& table);
//: Reads list versions 2 and 1 (count, then the entries with no form flag). An unknown version,
//  a refused form flag or a damaged or truncated record puts the stream into its bad state and
//  leaves the table as it was.
void vsl_b_read(vsl_b_istream& bfs, std::vector<lirn_tri_coord>& table);

//: True when every entry's three point indices lie in 0 .. n_points-1 (so that a table read from
//  a file can be used with a list of n_points points without further tests).
bool lirn_tri_coords_in_range(const std::vector<lirn_tri_coord>& table, int n_points);

#endif // lirn_tri_coord_h_
