#ifndef vgl_vector_2d_h_
#define vgl_vector_2d_h_
//:
// \file
// \brief Direction vector in 2-d (the difference of two points).

#include <cmath>
#include <ostream>

template <class T>
class vgl_vector_2d
{
 public:
  T x_ = T(0);
  T y_ = T(0);

  //: The zero vector.
  vgl_vector_2d() = default;
  vgl_vector_2d(T vx, T vy) : x_(vx), y_(vy) {}

  T x() const { return x_; }
  T y() const { return y_; }
  T& x() { return x_; }
  T& y() { return y_; }

  void set(T vx, T vy)
  {
    x_ = vx;
    y_ = vy;
  }

  //: Euclidean length.
  double length() const { return std::sqrt(0.0 + double(x_) * double(x_) + double(y_) * double(y_)); }
  //: Squared length, computed in T.
  T sqr_length() const { return x_ * x_ + y_ * y_; }

  bool operator==(const vgl_vector_2d<T>& v) const { return x_ == v.x_ && y_ == v.y_; }
  bool operator!=(const vgl_vector_2d<T>& v) const { return !operator==(v); }

  vgl_vector_2d<T>& operator+=(const vgl_vector_2d<T>& v)
  {
    x_ += v.x_;
    y_ += v.y_;
    return *this;
  }
  vgl_vector_2d<T>& operator-=(const vgl_vector_2d<T>& v)
  {
    x_ -= v.x_;
    y_ -= v.y_;
    return *this;
  }
  vgl_vector_2d<T>& operator*=(double s)
  {
    x_ = T(x_ * s);
    y_ = T(y_ * s);
    return *this;
  }
  vgl_vector_2d<T>& operator/=(double s)
  {
    x_ = T(x_ / s);
    y_ = T(y_ / s);
    return *this;
  }
};

template <class T>
inline double length(const vgl_vector_2d<T>& v) { return v.length(); }
template <class T>
inline T sqr_length(const vgl_vector_2d<T>& v) { return v.sqr_length(); }

template <class T>
inline vgl_vector_2d<T> operator+(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return vgl_vector_2d<T>(a.x() + b.x(), a.y() + b.y());
}
template <class T>
inline vgl_vector_2d<T> operator-(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return vgl_vector_2d<T>(a.x() - b.x(), a.y() - b.y());
}
template <class T>
inline vgl_vector_2d<T> operator+(const vgl_vector_2d<T>& v) { return v; }
template <class T>
inline vgl_vector_2d<T> operator-(const vgl_vector_2d<T>& v) { return vgl_vector_2d<T>(-v.x(), -v.y()); }
template <class T>
inline vgl_vector_2d<T> operator*(double s, const vgl_vector_2d<T>& v)
{
  return vgl_vector_2d<T>(T(v.x() * s), T(v.y() * s));
}
template <class T>
inline vgl_vector_2d<T> operator*(const vgl_vector_2d<T>& v, double s)
{
  return vgl_vector_2d<T>(T(v.x() * s), T(v.y() * s));
}
template <class T>
inline vgl_vector_2d<T> operator/(const vgl_vector_2d<T>& v, double s)
{
  return vgl_vector_2d<T>(T(v.x() / s), T(v.y() / s));
}

//: a.x*b.x + a.y*b.y
template <class T>
inline T dot_product(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return a.x() * b.x() + a.y() * b.y();
}
template <class T>
inline T inner_product(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b) { return dot_product(a, b); }

//: a.x*b.y - a.y*b.x (the z component of the 3-d cross product).
template <class T>
inline T cross_product(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return a.x() * b.y() - a.y() * b.x();
}

//: Cosine of the angle between a and b.
template <class T>
inline double cos_angle(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return double(dot_product(a, b)) / (a.length() * b.length());
}

//: Signed angle in radians from a to b (counter-clockwise positive), in (-pi, pi].
template <class T>
inline double signed_angle(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return std::atan2(double(cross_product(a, b)), double(dot_product(a, b)));
}

//: Unsigned angle in radians between a and b, in [0, pi].
template <class T>
inline double angle(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b)
{
  return std::fabs(signed_angle(a, b));
}

//: v divided by its length (a zero vector stays zero).
template <class T>
inline vgl_vector_2d<T> normalized(const vgl_vector_2d<T>& v)
{
  const double l = v.length();
  return l == 0.0 ? v : v / l;
}

//: Divides v by its length in place (a zero vector stays zero).
template <class T>
inline void normalize(vgl_vector_2d<T>& v)
{
  v = normalized(v);
}

//: v turned a quarter turn counter-clockwise: (-y, x).
template <class T>
inline vgl_vector_2d<T> rotated_90(const vgl_vector_2d<T>& v) { return vgl_vector_2d<T>(-v.y(), v.x()); }

//: True when a and b are parallel. With eps <= 0 (or a zero cross product) this is cross_product == 0;
// otherwise cross^2 < eps^2 |a|^2 |b|^2.
template <class T>
inline bool parallel(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b, double eps = 0.0)
{
  const T cross = cross_product(a, b);
  if (eps <= 0 || cross == T(0))
    return cross == T(0);
  return double(cross) * double(cross) < eps * eps * double(a.sqr_length()) * double(b.sqr_length());
}

//: True when a and b are orthogonal; as parallel with the dot product.
template <class T>
inline bool orthogonal(const vgl_vector_2d<T>& a, const vgl_vector_2d<T>& b, double eps = 0.0)
{
  const T dot = dot_product(a, b);
  if (eps <= 0 || dot == T(0))
    return dot == T(0);
  return double(dot) * double(dot) < eps * eps * double(a.sqr_length()) * double(b.sqr_length());
}

//: Writes "<vgl_vector_2d x,y> " (with a trailing blank).
template <class T>
inline std::ostream& operator<<(std::ostream& os, const vgl_vector_2d<T>& v)
{
  return os << "<vgl_vector_2d " << v.x() << ',' << v.y() << "> ";
}

#endif // vgl_vector_2d_h_
