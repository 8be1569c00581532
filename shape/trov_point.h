#ifndef trov_point_h_
#define trov_point_h_
// trov_point: a plain record of four coordinates through which the dimension-independent
// operations of the point sets pass single points. A 2-d set uses x and y, a 1-d set x; the
// coordinates a set does not have are 0 in every point it produces.

class trov_point
{
 public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 0.0;

  trov_point() = default;
  //: A point whose first coordinate is v; the other three are 0.
  explicit trov_point(double v) : x(v) {}
  trov_point(double x0, double y0, double z0 = 0.0, double w0 = 0.0) : x(x0), y(y0), z(z0), w(w0) {}

  //: Add another point, coordinate by coordinate (all four).
  trov_point& operator+=(const trov_point& p)
  {
    x += p.x;
    y += p.y;
    z += p.z;
    w += p.w;
    return *this;
  }

  //: Subtract another point, coordinate by coordinate (all four).
  trov_point& operator-=(const trov_point& p)
  {
    x -= p.x;
    y -= p.y;
    z -= p.z;
    w -= p.w;
    return *this;
  }

  //: Multiply every coordinate by s.
  trov_point& operator*=(double s)
  {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
  }

  //: A new point whose coordinates are these multiplied by the reciprocal of d.
  trov_point operator/(double d) const
  {
    const double r = 1.0 / d;
    return trov_point(x * r, y * r, z * r, w * r);
  }

  //: x*x + y*y + z*z; the fourth coordinate takes no part.
  double sqr_length() const { return x * x + y * y + z * z; }
};

inline trov_point operator+(trov_point a, const trov_point& b) { return a += b; }
inline trov_point operator-(trov_point a, const trov_point& b) { return a -= b; }
inline trov_point operator*(trov_point a, double s) { return a *= s; }
inline trov_point operator*(double s, trov_point a) { return a *= s; }

inline bool operator==(const trov_point& a, const trov_point& b)
{
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const trov_point& a, const trov_point& b) { return !(a == b); }

#endif // trov_point_h_
