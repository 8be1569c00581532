#ifndef vnl_math_h_
#define vnl_math_h_
// Mathematical constants and small numeric helpers, in the namespace vnl_math (vnl_math::pi,
// vnl_math::rnd(x), ...) and under the older free-function names (vnl_math_rnd(x), vnl_math_sqr(x), ...).
//
// Rounding: vnl_math::rnd / vnl_math_rnd round halves away from zero (2.5 -> 3, -2.5 -> -3), computed as
// x >= 0 ? int(x + 0.5) : int(x - 0.5). rnd_halfinttoeven rounds halves to even, rnd_halfintup rounds
// halves towards +infinity. floor and ceil return int.

#include <cmath>
#include <limits>
#include <type_traits>

namespace vnl_math
{
// Constants.
constexpr double e = 2.71828182845904523536;
constexpr double log2e = 1.44269504088896340736;
constexpr double log10e = 0.43429448190325182765;
constexpr double ln2 = 0.69314718055994530942;
constexpr double ln10 = 2.30258509299404568402;
constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 6.28318530717958647692;
constexpr double pi_over_2 = 1.57079632679489661923;
constexpr double pi_over_4 = 0.78539816339744830962;
constexpr double pi_over_180 = 0.01745329251994329577;
constexpr double one_over_pi = 0.31830988618379067154;
constexpr double two_over_pi = 0.63661977236758134308;
constexpr double deg_per_rad = 57.2957795130823208768;
constexpr double sqrt2pi = 2.50662827463100050242;
constexpr double two_over_sqrtpi = 1.12837916709551257390;
constexpr double one_over_sqrt2pi = 0.39894228040143267794;
constexpr double sqrt2 = 1.41421356237309504880;
constexpr double sqrt1_2 = 0.70710678118654752440;
constexpr double sqrt1_3 = 0.57735026918962573106;
constexpr double euler = 0.57721566490153286061;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double sqrteps = 1.490116119384765625e-08;
constexpr float float_eps = std::numeric_limits<float>::epsilon();
constexpr float float_sqrteps = 3.4526698e-4f;
constexpr double maxdouble = std::numeric_limits<double>::max();
constexpr float maxfloat = std::numeric_limits<float>::max();
constexpr int maxint = std::numeric_limits<int>::max();

// Classification (integers are always finite and never NaN).
template <class T>
inline bool isnan(T x)
{
  if constexpr (std::is_floating_point<T>::value)
    return std::isnan(x);
  else
    return (void)x, false;
}
template <class T>
inline bool isinf(T x)
{
  if constexpr (std::is_floating_point<T>::value)
    return std::isinf(x);
  else
    return (void)x, false;
}
template <class T>
inline bool isfinite(T x)
{
  if constexpr (std::is_floating_point<T>::value)
    return std::isfinite(x);
  else
    return (void)x, true;
}

// Rounding to int: halves away from zero.
inline int rnd(double x) { return x >= 0.0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5); }
inline int rnd(float x) { return x >= 0.0f ? static_cast<int>(x + 0.5f) : static_cast<int>(x - 0.5f); }

// Rounding to int: halves towards +infinity (-1.5 -> -1, 1.5 -> 2).
inline int rnd_halfintup(double x) { return static_cast<int>(std::floor(x + 0.5)); }
inline int rnd_halfintup(float x) { return static_cast<int>(std::floor(x + 0.5f)); }

// Rounding to int: halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -1.5 -> -2).
inline int rnd_halfinttoeven(double x)
{
  double r = std::floor(x + 0.5);
  if (r - x == 0.5 && std::fmod(r, 2.0) != 0.0)
    r -= 1.0;
  return static_cast<int>(r);
}
inline int rnd_halfinttoeven(float x) { return rnd_halfinttoeven(static_cast<double>(x)); }

// Largest integer not greater than x; smallest integer not less than x.
inline int floor(double x) { return static_cast<int>(std::floor(x)); }
inline int floor(float x) { return static_cast<int>(std::floor(x)); }
inline int ceil(double x) { return static_cast<int>(std::ceil(x)); }
inline int ceil(float x) { return static_cast<int>(std::ceil(x)); }

// Absolute value, of the argument's own type.
template <class T>
inline T abs(T x)
{
  if constexpr (std::is_unsigned<T>::value || std::is_same<T, bool>::value)
    return x;
  else
    return x < T(0) ? T(-x) : x;
}

// Larger / smaller of two values, in their common type.
template <class A, class B>
inline typename std::common_type<A, B>::type max(A a, B b)
{
  typedef typename std::common_type<A, B>::type C;
  const C x = a, y = b;
  return x < y ? y : x;
}
template <class A, class B>
inline typename std::common_type<A, B>::type min(A a, B b)
{
  typedef typename std::common_type<A, B>::type C;
  const C x = a, y = b;
  return y < x ? y : x;
}

template <class T>
inline T sqr(T x) { return static_cast<T>(x * x); }
template <class T>
inline T cube(T x) { return static_cast<T>(x * x * x); }

// Sign: -1, 0 or +1 (sgn); -1 or +1 with +1 for zero (sgn0).
template <class T>
inline int sgn(T x) { return x != T(0) ? (x < T(0) ? -1 : 1) : 0; }
template <class T>
inline int sgn0(T x) { return x < T(0) ? -1 : 1; }

template <class T>
inline T squared_magnitude(T x) { return static_cast<T>(x * x); }

inline double hypot(double x, double y) { return std::hypot(x, y); }
inline float hypot(float x, float y) { return std::hypot(x, y); }
inline double cuberoot(double x) { return std::cbrt(x); }
inline float cuberoot(float x) { return std::cbrt(x); }

// Remainder with the sign of the dividend (truncated) or of the divisor (floored).
inline double remainder_truncated(double x, double y) { return std::fmod(x, y); }
inline double remainder_floored(double x, double y)
{
  const double r = std::fmod(x, y);
  return (r != 0.0 && ((r < 0.0) != (y < 0.0))) ? r + y : r;
}

// An angle brought into [0, 2pi) or [-pi, pi).
inline double angle_0_to_2pi(double angle)
{
  angle = std::fmod(angle, twopi);
  if (angle >= 0.0)
    return angle;
  angle += twopi;
  return angle < twopi ? angle : 0.0;
}
inline double angle_minuspi_to_pi(double angle)
{
  angle = std::fmod(angle, twopi);
  if (angle >= pi)
    angle -= twopi;
  if (angle < -pi)
    angle += twopi;
  return angle;
}
} // namespace vnl_math

// Older spellings.
template <class T>
inline bool vnl_math_isnan(T x) { return vnl_math::isnan(x); }
template <class T>
inline bool vnl_math_isinf(T x) { return vnl_math::isinf(x); }
template <class T>
inline bool vnl_math_isfinite(T x) { return vnl_math::isfinite(x); }
inline int vnl_math_rnd(double x) { return vnl_math::rnd(x); }
inline int vnl_math_rnd(float x) { return vnl_math::rnd(x); }
inline int vnl_math_rnd_halfintup(double x) { return vnl_math::rnd_halfintup(x); }
inline int vnl_math_rnd_halfintup(float x) { return vnl_math::rnd_halfintup(x); }
inline int vnl_math_rnd_halfinttoeven(double x) { return vnl_math::rnd_halfinttoeven(x); }
inline int vnl_math_rnd_halfinttoeven(float x) { return vnl_math::rnd_halfinttoeven(x); }
inline int vnl_math_floor(double x) { return vnl_math::floor(x); }
inline int vnl_math_floor(float x) { return vnl_math::floor(x); }
inline int vnl_math_ceil(double x) { return vnl_math::ceil(x); }
inline int vnl_math_ceil(float x) { return vnl_math::ceil(x); }
template <class T>
inline T vnl_math_abs(T x) { return vnl_math::abs(x); }
template <class A, class B>
inline typename std::common_type<A, B>::type vnl_math_max(A a, B b) { return vnl_math::max(a, b); }
template <class A, class B>
inline typename std::common_type<A, B>::type vnl_math_min(A a, B b) { return vnl_math::min(a, b); }
template <class T>
inline T vnl_math_sqr(T x) { return vnl_math::sqr(x); }
template <class T>
inline T vnl_math_cube(T x) { return vnl_math::cube(x); }
template <class T>
inline int vnl_math_sgn(T x) { return vnl_math::sgn(x); }
template <class T>
inline int vnl_math_sgn0(T x) { return vnl_math::sgn0(x); }
template <class T>
inline T vnl_math_squared_magnitude(T x) { return vnl_math::squared_magnitude(x); }
inline double vnl_math_hypot(double x, double y) { return vnl_math::hypot(x, y); }
inline double vnl_math_cuberoot(double x) { return vnl_math::cuberoot(x); }

#endif // vnl_math_h_
