/*
 * Holds a 2-d point as two coordinates of type T that start at the origin. Subtracting two points
 * gives a vgl_vector_2d, and adding or subtracting a vector gives a point. centre, midpoint and
 * vgl_distance build on those operators.
 */
#ifndef vgl_point_2d_h_
#define vgl_point_2d_h_
//:
// \file
// \brief Point in 2-d. Point - point gives a vgl_vector_2d; point + vector gives a point.

#include <ostream>

#include <vgl/vgl_vector_2d.h>

template <class T>
class vgl_point_2d
{
 public:
  //: The origin.
  vgl_point_2d() = default;
  vgl_point_2d(T px, T py) : x_(px), y_(py) {}
  // v must point to at least two values; v[0] becomes x and v[1] becomes y.
  explicit vgl_point_2d(const T v[2]) : x_(v[0]), y_(v[1]) {}

  T x() const { return x_; }
  T y() const { return y_; }
  // These non-const overloads return references, so callers can assign to a coordinate directly.
  T& x() { return x_; }
  T& y() { return y_; }

  void set(T px, T py)
  {
    x_ = px;
    y_ = py;
  }
  void set(const T v[2])
  {
    x_ = v[0];
    y_ = v[1];
  }

  // Compares exactly with no tolerance, so floating points that differ only by rounding compare
  // unequal.
  bool operator==(const vgl_point_2d<T>& p) const { return x_ == p.x_ && y_ == p.y_; }
  bool operator!=(const vgl_point_2d<T>& p) const { return !operator==(p); }

  vgl_point_2d<T>& operator+=(const vgl_vector_2d<T>& v)
  {
    x_ += v.x();
    y_ += v.y();
    return *this;
  }
  vgl_point_2d<T>& operator-=(const vgl_vector_2d<T>& v)
  {
    x_ -= v.x();
    y_ -= v.y();
    return *this;
  }

 private:
  T x_ = T(0);
  T y_ = T(0);
};

template <class T>
inline vgl_vector_2d<T> operator-(const vgl_point_2d<T>& p1, const vgl_point_2d<T>& p2)
{
  return vgl_vector_2d<T>(p1.x() - p2.x(), p1.y() - p2.y());
}
template <class T>
inline vgl_point_2d<T> operator+(const vgl_point_2d<T>& p, const vgl_vector_2d<T>& v)
{
  return vgl_point_2d<T>(p.x() + v.x(), p.y() + v.y());
}
template <class T>
inline vgl_point_2d<T> operator-(const vgl_point_2d<T>& p, const vgl_vector_2d<T>& v)
{
  return vgl_point_2d<T>(p.x() - v.x(), p.y() - v.y());
}

//: The point halfway between p1 and p2.
template <class T>
inline vgl_point_2d<T> centre(const vgl_point_2d<T>& p1, const vgl_point_2d<T>& p2)
{
  // The sum is divided in T, so integer types truncate: x values 1 and 2 give (1+2)/2 = 1.
  return vgl_point_2d<T>(T((p1.x() + p2.x()) / 2), T((p1.y() + p2.y()) / 2));
}

//: p1 + f (p2 - p1).
template <class T>
inline vgl_point_2d<T> midpoint(const vgl_point_2d<T>& p1, const vgl_point_2d<T>& p2, T f = T(0.5))
{
  // f = 0 gives p1 and f = 1 gives p2. For integer T the default T(0.5) is 0, so omitting f
  // returns p1.
  return vgl_point_2d<T>(T((1 - f) * p1.x() + f * p2.x()), T((1 - f) * p1.y() + f * p2.y()));
}

//: Distance between two points.
template <class T>
inline double vgl_distance(const vgl_point_2d<T>& p1, const vgl_point_2d<T>& p2)
{
  // The difference is formed in T, and only the vector's length is taken in double.
  return (p1 - p2).length();
}

//: Writes "<vgl_point_2d x,y> " (with a trailing blank).
template <class T>
inline std::ostream& operator<<(std::ostream& os, const vgl_point_2d<T>& p)
{
  return os << "<vgl_point_2d " << p.x() << ',' << p.y() << "> ";
}

#endif // vgl_point_2d_h_
