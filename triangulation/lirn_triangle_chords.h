#ifndef lirn_triangle_chords_h_
#define lirn_triangle_chords_h_
// lirn_triangle_chords: scan conversion of one triangle with real-valued vertices into the
// integer rows it covers and, for each row, its first and last pixel column.

#include <iosfwd>
#include <string>

#include <vgl/vgl_point_2d.h>

#include <ozb_chord.h>

class vsl_b_ostream;
class vsl_b_istream;

class lirn_triangle_chords
{
 public:
  //: All three points at (0, 0).
  lirn_triangle_chords();
  lirn_triangle_chords(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                       const vgl_point_2d<double>& p3);

  //: Sorts the points so that y(P0) >= y(P1) >= y(P2) (points of equal height keep the order
  //  given), then computes the rows and the edge lines.
  void set(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2, const vgl_point_2d<double>& p3);

  //: The interval [lo, hi] of the triangle at height y (a vertex's x above or below it).
  void x_range(double y, double& lo, double& hi) const;
  //: First and last pixel column of row y; empty when x_lo > x_hi.
  void chord(int y, int& x_lo, int& x_hi) const;
  //: The same as a row span (start x, end x, y).
  ozb_chord chord(int y) const;

  const vgl_point_2d<double>& P0() const { return p0_; }
  const vgl_point_2d<double>& P1() const { return p1_; }
  const vgl_point_2d<double>& P2() const { return p2_; }
  //: ceil(y(P2)); the triangle covers no row when min_row() > max_row().
  int min_row() const { return min_row_; }
  //: floor(y(P0)).
  int max_row() const { return max_row_; }

  std::string is_a() const { return "lirn_triangle_chords"; }
  short version_no() const { return 1; }
  //: Writes P0, P1 and P2 as "<vgl_point_2d x,y> " each.
  void print(std::ostream& os) const;
  //: short 1, then P0, P1, P2 (sorted) as point records.
  void b_write(vsl_b_ostream& bfs) const;
  //: Reads a record written by b_write and sets the object up from its points. A damaged record
  //  puts the stream into its bad state and leaves the object as it was; a version other than 1
  //  aborts.
  void b_read(vsl_b_istream& bfs);

 private:
  struct line
  {
    double slope = 0;
    double offset = 0;
    double x_at(double y) const { return slope * y + offset; }
  };
  static line edge(const vgl_point_2d<double>& a, const vgl_point_2d<double>& b);

  vgl_point_2d<double> p0_, p1_, p2_;
  int min_row_ = 0;
  int max_row_ = 0;
  line e01_, e02_, e12_;
};

//: "lirn_triangle_chords: " and the print, one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const lirn_triangle_chords& c);
void vsl_b_write(vsl_b_ostream& bfs, const lirn_triangle_chords& c);
void vsl_b_read(vsl_b_istream& bfs, lirn_triangle_chords& c);

#endif // lirn_triangle_chords_h_
