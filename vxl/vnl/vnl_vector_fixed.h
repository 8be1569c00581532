/*
 * Keeps n elements in an array inside the object, so building, copying and resizing never allocate
 * and the size is part of the type. Operations between two fixed vectors of the same n loop over
 * that array directly and need no size checks. Most reductions, extract, update, normalize and
 * printing wrap data_ in a vnl_vector_ref (as_ref) and reuse vnl_vector's code, which reads and
 * writes this object's own array. Mixed operations with a vnl_vector go through the same ref, so a
 * size mismatch aborts there. Reading from a stream fills a copy first and assigns it back at the
 * end.
 */
#ifndef vnl_vector_fixed_h_
#define vnl_vector_fixed_h_
// vnl_vector_fixed<T, n>: a vector of n numbers held inside the object (no allocation). Elements of a
// default-constructed vector are zero. It converts to a vnl_vector_ref over its own storage, so it can be
// passed where a const vnl_vector<T>& is expected; as_vector() gives a copy.
// Typedefs: vnl_double_2, vnl_double_3, vnl_double_4, vnl_float_2, vnl_float_3, vnl_float_4, vnl_int_2,
// vnl_int_3, vnl_int_4.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <type_traits>

#include <vnl/vnl_error.h>
#include <vnl/vnl_math.h>
#include <vnl/vnl_numeric_traits.h>
#include <vnl/vnl_stream_read.h>
#include <vnl/vnl_vector.h>
#include <vnl/vnl_vector_ref.h>

template <class T, unsigned int n>
class vnl_vector_fixed
{
  // Ruling out n == 0 at compile time is what lets empty() always return false, x() read data_[0]
  // unchecked, and y()/z()/t() compute n - 1 without wrapping around.
  static_assert(n > 0, "vnl_vector_fixed needs at least one element");

public:
  typedef T element_type;
  typedef std::size_t size_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef typename vnl_numeric_traits<T>::abs_t abs_t;
  typedef typename vnl_numeric_traits<T>::real_t real_t;
  enum { SIZE = n };

  // Without this fill, a plain T data_[n] of a built-in type would hold indeterminate values.
  vnl_vector_fixed() { std::fill(data_, data_ + n, T(0)); }
  explicit vnl_vector_fixed(const T& v) { std::fill(data_, data_ + n, v); }
  // Reads exactly n values; the caller must supply at least n elements at datablck.
  explicit vnl_vector_fixed(const T* datablck) { std::copy(datablck, datablck + n, data_); }
  // Defaulting N to n makes enable_if depend on a template parameter, so for any other n this
  // constructor drops out of overload resolution instead of failing to compile: vnl_double_2(1.0,
  // 2.0) compiles, but vnl_double_3(1.0, 2.0) finds no matching constructor.
  template <unsigned int N = n, typename std::enable_if<N == 2, int>::type = 0>
  vnl_vector_fixed(const T& x, const T& y)
  {
    data_[0] = x;
    data_[1] = y;
  }
  template <unsigned int N = n, typename std::enable_if<N == 3, int>::type = 0>
  vnl_vector_fixed(const T& x, const T& y, const T& z)
  {
    data_[0] = x;
    data_[1] = y;
    data_[2] = z;
  }
  template <unsigned int N = n, typename std::enable_if<N == 4, int>::type = 0>
  vnl_vector_fixed(const T& x, const T& y, const T& z, const T& w)
  {
    data_[0] = x;
    data_[1] = y;
    data_[2] = z;
    data_[3] = w;
  }
  // From a vnl_vector of exactly n elements (another size aborts).
  vnl_vector_fixed(const vnl_vector<T>& v)
  {
    // The size is checked before anything is copied, so on a mismatch data_ is never written.
    if (v.size() != n)
      vnl_error_vector_dimension("vnl_vector_fixed(const vnl_vector&)", v.size(), n);
    std::copy(v.begin(), v.end(), data_);
  }
  vnl_vector_fixed<T, n>& operator=(const vnl_vector<T>& v)
  {
    if (v.size() != n)
      vnl_error_vector_dimension("vnl_vector_fixed::operator=(const vnl_vector&)", v.size(), n);
    std::copy(v.begin(), v.end(), data_);
    return *this;
  }

  // Static and constexpr, so n can be used in constant expressions without an object.
  static constexpr std::size_t size() { return n; }
  bool empty() const { return false; }
  T* data_block() { return data_; }
  const T* data_block() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + n; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + n; }

  vnl_vector_ref<T> as_ref() { return vnl_vector_ref<T>(n, data_); }
  // const_cast is needed only because the ref is built from a non-const pointer; the ref is
  // returned const, so only its const members can be called on it.
  const vnl_vector_ref<T> as_ref() const { return vnl_vector_ref<T>(n, const_cast<T*>(data_)); }
  vnl_vector<T> as_vector() const { return vnl_vector<T>(data_, n); }
  // This conversion is what lets a fixed vector bind to a const vnl_vector<T>& parameter. The ref
  // shares data_ and copies nothing, so it is valid only while this object exists.
  operator const vnl_vector_ref<T>() const { return as_ref(); }

  T& operator()(std::size_t i) { return data_[i]; }
  const T& operator()(std::size_t i) const { return data_[i]; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T get(std::size_t i) const
  {
    if (i >= n)
      vnl_error_vector_index("vnl_vector_fixed::get", i, n);
    return data_[i];
  }
  void put(std::size_t i, const T& v)
  {
    if (i >= n)
      vnl_error_vector_index("vnl_vector_fixed::put", i, n);
    data_[i] = v;
  }
  T& x() { return data_[0]; }
  // The index is clamped to n - 1 so that short vectors never read past the array. For n = 2, z()
  // and t() both return data_[1].
  T& y() { return data_[std::min(1u, n - 1)]; }
  T& z() { return data_[std::min(2u, n - 1)]; }
  T& t() { return data_[std::min(3u, n - 1)]; }
  const T& x() const { return data_[0]; }
  const T& y() const { return data_[std::min(1u, n - 1)]; }
  const T& z() const { return data_[std::min(2u, n - 1)]; }
  const T& t() const { return data_[std::min(3u, n - 1)]; }

  vnl_vector_fixed<T, n>& fill(const T& v)
  {
    std::fill(data_, data_ + n, v);
    return *this;
  }
  // Copies exactly n elements from p; p must point to at least that many.
  vnl_vector_fixed<T, n>& copy_in(const T* p)
  {
    std::copy(p, p + n, data_);
    return *this;
  }
  vnl_vector_fixed<T, n>& set(const T* p) { return copy_in(p); }
  void copy_out(T* p) const { std::copy(data_, data_ + n, p); }

  vnl_vector_fixed<T, n>& operator+=(T s)
  {
    for (unsigned i = 0; i < n; ++i)
      data_[i] += s;
    return *this;
  }
  vnl_vector_fixed<T, n>& operator-=(T s)
  {
    for (unsigned i = 0; i < n; ++i)
      data_[i] -= s;
    return *this;
  }
  vnl_vector_fixed<T, n>& operator*=(T s)
  {
    for (unsigned i = 0; i < n; ++i)
      data_[i] *= s;
    return *this;
  }
  vnl_vector_fixed<T, n>& operator/=(T s)
  {
    for (unsigned i = 0; i < n; ++i)
      data_[i] /= s;
    return *this;
  }
  // No size check is needed here because both operands have the same n by type.
  vnl_vector_fixed<T, n>& operator+=(const vnl_vector_fixed<T, n>& v)
  {
    for (unsigned i = 0; i < n; ++i)
      data_[i] += v.data_[i];
    return *this;
  }
  vnl_vector_fixed<T, n>& operator-=(const vnl_vector_fixed<T, n>& v)
  {
    for (unsigned i = 0; i < n; ++i)
      data_[i] -= v.data_[i];
    return *this;
  }
  // The cast is needed because negating a small integer type promotes it to int.
  vnl_vector_fixed<T, n> operator-() const
  {
    vnl_vector_fixed<T, n> r;
    for (unsigned i = 0; i < n; ++i)
      r.data_[i] = static_cast<T>(-data_[i]);
    return r;
  }
  vnl_vector_fixed<T, n> operator+() const { return *this; }

  vnl_vector_fixed<T, n> apply(T (*f)(T)) const
  {
    vnl_vector_fixed<T, n> r;
    for (unsigned i = 0; i < n; ++i)
      r.data_[i] = f(data_[i]);
    return r;
  }
  // The bounds check and the abort come from vnl_vector::extract. The result is a heap-allocated
  // vnl_vector of len elements, not a fixed vector.
  vnl_vector<T> extract(std::size_t len, std::size_t start = 0) const { return as_ref().extract(len, start); }
  vnl_vector_fixed<T, n>& update(const vnl_vector<T>& v, std::size_t start = 0)
  {
    // Writes through the ref into data_. A ref cannot grow, so v must fit at start or the call
    // aborts.
    as_ref().update(v, start);
    return *this;
  }

  // For vnl_int_2 (3, 4): 9 + 16 = 25, and two_norm then gives sqrt(25.0) = 5.
  abs_t squared_magnitude() const
  {
    abs_t s = 0;
    for (unsigned i = 0; i < n; ++i)
      s += static_cast<abs_t>(data_[i] * data_[i]);
    return s;
  }
  abs_t magnitude() const { return two_norm(); }
  abs_t two_norm() const { return static_cast<abs_t>(std::sqrt(static_cast<real_t>(squared_magnitude()))); }
  // These reductions run vnl_vector's loops on data_ through a ref without copying, so
  // empty-vector cases never arise and the results match vnl_vector's.
  abs_t one_norm() const { return as_ref().one_norm(); }
  abs_t inf_norm() const { return as_ref().inf_norm(); }
  abs_t rms() const { return as_ref().rms(); }
  T sum() const { return as_ref().sum(); }
  T mean() const { return as_ref().mean(); }
  T min_value() const { return as_ref().min_value(); }
  T max_value() const { return as_ref().max_value(); }
  std::size_t arg_min() const { return as_ref().arg_min(); }
  std::size_t arg_max() const { return as_ref().arg_max(); }
  vnl_vector_fixed<T, n>& normalize()
  {
    // Scales data_ in place through the ref; a zero vector is left unchanged.
    as_ref().normalize();
    return *this;
  }
  vnl_vector_fixed<T, n>& flip()
  {
    std::reverse(data_, data_ + n);
    return *this;
  }
  bool is_finite() const { return as_ref().is_finite(); }
  bool has_nans() const { return as_ref().has_nans(); }
  bool is_zero() const { return as_ref().is_zero(); }

  // Compares element by element with T's ==; no length check is needed because both sizes are n.
  bool operator==(const vnl_vector_fixed<T, n>& v) const { return std::equal(data_, data_ + n, v.data_); }
  bool operator!=(const vnl_vector_fixed<T, n>& v) const { return !(*this == v); }

  // Elements separated by single blanks.
  void print(std::ostream& os) const { as_ref().print(os); }

private:
  T data_[n];
};

template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator+(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  // Each binary operator copies its left operand and reuses the matching compound operator on the
  // copy.
  vnl_vector_fixed<T, n> r(a);
  return r += b;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator-(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  vnl_vector_fixed<T, n> r(a);
  return r -= b;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator+(const vnl_vector_fixed<T, n>& a, T s)
{
  vnl_vector_fixed<T, n> r(a);
  return r += s;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator+(T s, const vnl_vector_fixed<T, n>& a)
{
  vnl_vector_fixed<T, n> r(a);
  return r += s;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator-(const vnl_vector_fixed<T, n>& a, T s)
{
  vnl_vector_fixed<T, n> r(a);
  return r -= s;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator-(T s, const vnl_vector_fixed<T, n>& a)
{
  // s - a cannot reuse -=, so the result is built element by element into a zeroed r.
  vnl_vector_fixed<T, n> r;
  for (unsigned i = 0; i < n; ++i)
    r[i] = s - a[i];
  return r;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator*(const vnl_vector_fixed<T, n>& a, T s)
{
  vnl_vector_fixed<T, n> r(a);
  return r *= s;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator*(T s, const vnl_vector_fixed<T, n>& a)
{
  vnl_vector_fixed<T, n> r(a);
  return r *= s;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> operator/(const vnl_vector_fixed<T, n>& a, T s)
{
  vnl_vector_fixed<T, n> r(a);
  return r /= s;
}
// Mixed with vnl_vector (sizes must agree).
template <class T, unsigned int n>
inline vnl_vector<T> operator+(const vnl_vector_fixed<T, n>& a, const vnl_vector<T>& b)
{
  // The result is a dynamic vnl_vector. If b.size() differs from n, check_size_ in
  // vnl_vector::operator+ aborts.
  return a.as_ref() + b;
}
template <class T, unsigned int n>
inline vnl_vector<T> operator+(const vnl_vector<T>& a, const vnl_vector_fixed<T, n>& b)
{
  return a + b.as_ref();
}
template <class T, unsigned int n>
inline vnl_vector<T> operator-(const vnl_vector_fixed<T, n>& a, const vnl_vector<T>& b)
{
  return a.as_ref() - b;
}
template <class T, unsigned int n>
inline vnl_vector<T> operator-(const vnl_vector<T>& a, const vnl_vector_fixed<T, n>& b)
{
  return a - b.as_ref();
}

// Both operands have n elements by type, so no size check is made.
template <class T, unsigned int n>
inline T dot_product(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  T s = 0;
  for (unsigned i = 0; i < n; ++i)
    s += a[i] * b[i];
  return s;
}
template <class T, unsigned int n>
inline T dot_product(const vnl_vector_fixed<T, n>& a, const vnl_vector<T>& b)
{
  // This overload delegates to the vnl_vector version, which aborts when b.size() != n.
  return dot_product(a.as_ref(), b);
}
template <class T, unsigned int n>
inline T dot_product(const vnl_vector<T>& a, const vnl_vector_fixed<T, n>& b)
{
  return dot_product(a, b.as_ref());
}
template <class T, unsigned int n>
inline T inner_product(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  return dot_product(a, b);
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> element_product(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  vnl_vector_fixed<T, n> r;
  for (unsigned i = 0; i < n; ++i)
    r[i] = a[i] * b[i];
  return r;
}
template <class T, unsigned int n>
inline vnl_vector_fixed<T, n> element_quotient(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  vnl_vector_fixed<T, n> r;
  for (unsigned i = 0; i < n; ++i)
    r[i] = a[i] / b[i];
  return r;
}
template <class T, unsigned int n>
inline T vnl_vector_ssd(const vnl_vector_fixed<T, n>& a, const vnl_vector_fixed<T, n>& b)
{
  T s = 0;
  for (unsigned i = 0; i < n; ++i)
    s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}
template <class T>
inline T cross_2d(const vnl_vector_fixed<T, 2>& a, const vnl_vector_fixed<T, 2>& b)
{
  // For a = (1, 0) and b = (0, 1): 1*1 - 0*0 = 1.
  return a[0] * b[1] - a[1] * b[0];
}
template <class T>
inline vnl_vector_fixed<T, 3> cross_3d(const vnl_vector_fixed<T, 3>& a, const vnl_vector_fixed<T, 3>& b)
{
  // Uses the three-value constructor that exists because n is 3. For (1,0,0) and (0,1,0): (0*0 -
  // 0*1, 0*0 - 1*0, 1*1 - 0*0) = (0, 0, 1).
  return vnl_vector_fixed<T, 3>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

template <class T, unsigned int n>
inline std::ostream& operator<<(std::ostream& os, const vnl_vector_fixed<T, n>& v)
{
  v.print(os);
  return os;
}
template <class T, unsigned int n>
inline std::istream& operator>>(std::istream& is, vnl_vector_fixed<T, n>& v)
{
  // Read into a copy, so that running out of memory meanwhile (std::bad_alloc) leaves v as it was.
  vnl_vector_fixed<T, n> read = v;
  // Each >> writes into the copy; the loop does not stop when the stream fails partway through.
  vnl_detail::read_passing_exceptions(is, [&]() {
    for (unsigned i = 0; i < n; ++i)
      is >> read[i];
  });
  // This assignment runs whether or not the read succeeded, so after a failure v holds whatever
  // the copy contains. Callers must check is to know whether all n values were read.
  v = read;
  return is;
}

// Shorthand names for the common 2-, 3- and 4-element vectors of double, float and int.
typedef vnl_vector_fixed<double, 2> vnl_double_2;
typedef vnl_vector_fixed<double, 3> vnl_double_3;
typedef vnl_vector_fixed<double, 4> vnl_double_4;
typedef vnl_vector_fixed<float, 2> vnl_float_2;
typedef vnl_vector_fixed<float, 3> vnl_float_3;
typedef vnl_vector_fixed<float, 4> vnl_float_4;
typedef vnl_vector_fixed<int, 2> vnl_int_2;
typedef vnl_vector_fixed<int, 3> vnl_int_3;
typedef vnl_vector_fixed<int, 4> vnl_int_4;

#endif // vnl_vector_fixed_h_
