#ifndef vnl_vector_h_
#define vnl_vector_h_
// vnl_vector<T>: a vector of numbers held in one contiguous block (data_block()), so that it can be handed
// to numeric libraries without copying.
//
// - Elements of a new or resized vector are zero.
// - set_size(n) keeps the storage (and the values) when n equals the current size.
// - A vector made by vnl_vector_ref wraps memory it does not own: it never reallocates, and changing its
//   size aborts.
// - Storage is allocated before anything is changed: when an allocation fails (std::bad_alloc), the vector
//   is left as it was.
// - Arithmetic between vectors of different sizes is misuse and aborts with a message.
// - operator<< prints the elements separated by single blanks (no newline); operator>> reads size()
//   numbers, or every number up to the end of the stream when the vector is empty; running out of memory
//   while reading is std::bad_alloc, never a stream that merely failed.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

#include <vnl/vnl_error.h>
#include <vnl/vnl_math.h>
#include <vnl/vnl_numeric_traits.h>
#include <vnl/vnl_stream_read.h>

template <class T>
class vnl_matrix;
template <class T>
class vnl_vector_ref;

template <class T>
class vnl_vector
{
public:
  typedef T element_type;
  typedef std::size_t size_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef typename vnl_numeric_traits<T>::abs_t abs_t;
  typedef typename vnl_numeric_traits<T>::real_t real_t;

  vnl_vector() = default;
  explicit vnl_vector(std::size_t len) { allocate_(len); }
  vnl_vector(std::size_t len, const T& v0)
  {
    allocate_(len);
    std::fill(data, data + len, v0);
  }
  // len elements copied from values[0 .. n-1]; n must be len (kept for the older calling form).
  vnl_vector(std::size_t len, int n, const T values[])
  {
    allocate_(len);
    if (n > 0)
      std::copy(values, values + std::min<std::size_t>(len, static_cast<std::size_t>(n)), data);
  }
  // n elements copied from datablck.
  vnl_vector(const T* datablck, std::size_t n)
  {
    allocate_(n);
    std::copy(datablck, datablck + n, data);
  }
  vnl_vector(std::initializer_list<T> init)
  {
    allocate_(init.size());
    std::copy(init.begin(), init.end(), data);
  }
  vnl_vector(const vnl_vector<T>& v) { copy_construct_(v); }
  // A copy of the referenced elements (a reference never hands its memory over, not even as an rvalue).
  vnl_vector(const vnl_vector_ref<T>& v);
  // Takes v's storage. Only a vector that owns its storage should be moved from: another is copied, and a
  // failure to allocate the copy here would end the program.
  vnl_vector(vnl_vector<T>&& v) noexcept
  {
    if (v.m_LetArrayManageMemory)
    {
      num_elmts = v.num_elmts;
      data = v.data;
      v.num_elmts = 0;
      v.data = nullptr;
    }
    else
      copy_construct_(v);
  }
  virtual ~vnl_vector() { destroy(); }

  vnl_vector<T>& operator=(const vnl_vector<T>& v)
  {
    if (this == &v)
      return *this;
    if (v.num_elmts == num_elmts)
    {
      if (num_elmts != 0)
        std::copy(v.data, v.data + v.num_elmts, data);
    }
    else
    {
      if (!m_LetArrayManageMemory)
        vnl_error_ref_resize("vnl_vector<T>::operator=");
      T* fresh = nullptr;
      if (v.num_elmts != 0)
      {
        fresh = new T[v.num_elmts];
        std::copy(v.data, v.data + v.num_elmts, fresh);
      }
      adopt_(fresh, v.num_elmts);
    }
    return *this;
  }
  vnl_vector<T>& operator=(vnl_vector<T>&& v)
  {
    if (this != &v)
    {
      if (m_LetArrayManageMemory && v.m_LetArrayManageMemory)
      {
        std::swap(num_elmts, v.num_elmts);
        std::swap(data, v.data);
      }
      else
        *this = static_cast<const vnl_vector<T>&>(v);
    }
    return *this;
  }
  // Sets every element to v.
  vnl_vector<T>& operator=(const T& v) { return fill(v); }

  // Size and storage.
  std::size_t size() const { return num_elmts; }
  bool empty() const { return num_elmts == 0; }
  // Resizes; returns true. The values are kept when the size does not change, else all are zero.
  bool set_size(std::size_t n)
  {
    if (n == num_elmts)
      return true;
    if (!m_LetArrayManageMemory)
      vnl_error_ref_resize("vnl_vector<T>::set_size");
    adopt_(new_block_(n), n);
    return true;
  }
  void clear()
  {
    if (num_elmts != 0)
      set_size(0);
  }
  T* data_block() { return data; }
  const T* data_block() const { return data; }
  iterator begin() { return data; }
  iterator end() { return data + num_elmts; }
  const_iterator begin() const { return data; }
  const_iterator end() const { return data + num_elmts; }
  // A reference to this vector's storage.
  vnl_vector_ref<T> as_ref();
  const vnl_vector_ref<T> as_ref() const;
  bool owns_data() const { return m_LetArrayManageMemory; }

  // Element access: operator() and operator[] are unchecked; get and put check the index.
  T& operator()(std::size_t i) { return data[i]; }
  const T& operator()(std::size_t i) const { return data[i]; }
  T& operator[](std::size_t i) { return data[i]; }
  const T& operator[](std::size_t i) const { return data[i]; }
  T get(std::size_t i) const
  {
    if (i >= num_elmts)
      vnl_error_vector_index("vnl_vector<T>::get", i, num_elmts);
    return data[i];
  }
  void put(std::size_t i, const T& v)
  {
    if (i >= num_elmts)
      vnl_error_vector_index("vnl_vector<T>::put", i, num_elmts);
    data[i] = v;
  }
  T& x() { return data[0]; }
  T& y() { return data[1]; }
  T& z() { return data[2]; }
  T& t() { return data[3]; }
  const T& x() const { return data[0]; }
  const T& y() const { return data[1]; }
  const T& z() const { return data[2]; }
  const T& t() const { return data[3]; }

  vnl_vector<T>& fill(const T& v)
  {
    std::fill(data, data + num_elmts, v);
    return *this;
  }
  // Copies size() elements in from / out to ptr.
  vnl_vector<T>& copy_in(const T* ptr)
  {
    std::copy(ptr, ptr + num_elmts, data);
    return *this;
  }
  vnl_vector<T>& set(const T* ptr) { return copy_in(ptr); }
  void copy_out(T* ptr) const { std::copy(data, data + num_elmts, ptr); }

  // Arithmetic in place.
  vnl_vector<T>& operator+=(T s)
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      data[i] += s;
    return *this;
  }
  vnl_vector<T>& operator-=(T s)
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      data[i] -= s;
    return *this;
  }
  vnl_vector<T>& operator*=(T s)
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      data[i] *= s;
    return *this;
  }
  vnl_vector<T>& operator/=(T s)
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      data[i] /= s;
    return *this;
  }
  vnl_vector<T>& operator+=(const vnl_vector<T>& v)
  {
    check_size_(v, "vnl_vector<T>::operator+=");
    for (std::size_t i = 0; i < num_elmts; ++i)
      data[i] += v.data[i];
    return *this;
  }
  vnl_vector<T>& operator-=(const vnl_vector<T>& v)
  {
    check_size_(v, "vnl_vector<T>::operator-=");
    for (std::size_t i = 0; i < num_elmts; ++i)
      data[i] -= v.data[i];
    return *this;
  }
  // this := M * this.
  vnl_vector<T>& pre_multiply(const vnl_matrix<T>& M);
  // this := this * M.
  vnl_vector<T>& post_multiply(const vnl_matrix<T>& M);
  vnl_vector<T>& operator*=(const vnl_matrix<T>& M) { return post_multiply(M); }

  // Arithmetic giving new vectors.
  vnl_vector<T> operator+() const { return *this; }
  vnl_vector<T> operator-() const
  {
    vnl_vector<T> r(num_elmts);
    for (std::size_t i = 0; i < num_elmts; ++i)
      r.data[i] = static_cast<T>(-data[i]);
    return r;
  }
  vnl_vector<T> operator+(T s) const { return vnl_vector<T>(*this) += s; }
  vnl_vector<T> operator-(T s) const { return vnl_vector<T>(*this) -= s; }
  vnl_vector<T> operator*(T s) const { return vnl_vector<T>(*this) *= s; }
  vnl_vector<T> operator/(T s) const { return vnl_vector<T>(*this) /= s; }
  vnl_vector<T> operator+(const vnl_vector<T>& v) const
  {
    check_size_(v, "vnl_vector<T>::operator+");
    vnl_vector<T> r(num_elmts);
    for (std::size_t i = 0; i < num_elmts; ++i)
      r.data[i] = data[i] + v.data[i];
    return r;
  }
  vnl_vector<T> operator-(const vnl_vector<T>& v) const
  {
    check_size_(v, "vnl_vector<T>::operator-");
    vnl_vector<T> r(num_elmts);
    for (std::size_t i = 0; i < num_elmts; ++i)
      r.data[i] = data[i] - v.data[i];
    return r;
  }
  // Row vector times matrix.
  vnl_vector<T> operator*(const vnl_matrix<T>& M) const;

  // Applies f to every element.
  vnl_vector<T> apply(T (*f)(T)) const
  {
    vnl_vector<T> r(num_elmts);
    for (std::size_t i = 0; i < num_elmts; ++i)
      r.data[i] = f(data[i]);
    return r;
  }
  vnl_vector<T> apply(T (*f)(const T&)) const
  {
    vnl_vector<T> r(num_elmts);
    for (std::size_t i = 0; i < num_elmts; ++i)
      r.data[i] = f(data[i]);
    return r;
  }

  // Sub-vectors: len elements starting at start / v copied in at start.
  vnl_vector<T> extract(std::size_t len, std::size_t start = 0) const
  {
    if (start > num_elmts || len > num_elmts - start)
      vnl_error_vector_dimension("vnl_vector<T>::extract", start + len, num_elmts);
    return vnl_vector<T>(data + start, len);
  }
  vnl_vector<T>& update(const vnl_vector<T>& v, std::size_t start = 0)
  {
    if (start > num_elmts || v.num_elmts > num_elmts - start)
      vnl_error_vector_dimension("vnl_vector<T>::update", start + v.num_elmts, num_elmts);
    std::copy(v.data, v.data + v.num_elmts, data + start);
    return *this;
  }

  // Reductions.
  abs_t squared_magnitude() const
  {
    abs_t s = 0;
    for (std::size_t i = 0; i < num_elmts; ++i)
      s += static_cast<abs_t>(data[i] * data[i]);
    return s;
  }
  abs_t magnitude() const { return two_norm(); }
  abs_t one_norm() const
  {
    abs_t s = 0;
    for (std::size_t i = 0; i < num_elmts; ++i)
      s += static_cast<abs_t>(vnl_math::abs(data[i]));
    return s;
  }
  abs_t two_norm() const { return static_cast<abs_t>(std::sqrt(static_cast<real_t>(squared_magnitude()))); }
  abs_t inf_norm() const
  {
    abs_t m = 0;
    for (std::size_t i = 0; i < num_elmts; ++i)
    {
      const abs_t a = static_cast<abs_t>(vnl_math::abs(data[i]));
      if (a > m)
        m = a;
    }
    return m;
  }
  abs_t rms() const
  {
    return num_elmts == 0 ? abs_t(0)
                          : static_cast<abs_t>(std::sqrt(static_cast<real_t>(squared_magnitude()) /
                                                         static_cast<real_t>(num_elmts)));
  }
  T sum() const
  {
    T s = 0;
    for (std::size_t i = 0; i < num_elmts; ++i)
      s += data[i];
    return s;
  }
  // Mean of the elements (0 for an empty vector).
  T mean() const { return num_elmts == 0 ? T(0) : static_cast<T>(sum() / static_cast<T>(num_elmts)); }
  // Smallest / largest element (0 for an empty vector) and the index of its first occurrence.
  T min_value() const { return num_elmts == 0 ? T(0) : *std::min_element(data, data + num_elmts); }
  T max_value() const { return num_elmts == 0 ? T(0) : *std::max_element(data, data + num_elmts); }
  std::size_t arg_min() const
  {
    return num_elmts == 0 ? 0 : static_cast<std::size_t>(std::min_element(data, data + num_elmts) - data);
  }
  std::size_t arg_max() const
  {
    return num_elmts == 0 ? 0 : static_cast<std::size_t>(std::max_element(data, data + num_elmts) - data);
  }

  // Scales to unit two-norm (a zero vector is left as it is).
  vnl_vector<T>& normalize()
  {
    const real_t m = std::sqrt(static_cast<real_t>(squared_magnitude()));
    if (m != real_t(0))
      for (std::size_t i = 0; i < num_elmts; ++i)
        data[i] = static_cast<T>(data[i] / m);
    return *this;
  }
  // Reverses the order of the elements.
  vnl_vector<T>& flip()
  {
    std::reverse(data, data + num_elmts);
    return *this;
  }
  // Cyclic shift: element i moves to position (i + shift) mod size().
  vnl_vector<T> roll(int shift) const
  {
    vnl_vector<T> r(num_elmts);
    if (num_elmts == 0)
      return r;
    const long n = static_cast<long>(num_elmts);
    for (long i = 0; i < n; ++i)
      r.data[static_cast<std::size_t>(((i + shift) % n + n) % n)] = data[i];
    return r;
  }
  void swap(vnl_vector<T>& v)
  {
    if (m_LetArrayManageMemory && v.m_LetArrayManageMemory)
    {
      std::swap(num_elmts, v.num_elmts);
      std::swap(data, v.data);
    }
    else
    {
      vnl_vector<T> tmp(*this);
      *this = v;
      v = tmp;
    }
  }

  bool is_finite() const
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      if (!vnl_math::isfinite(data[i]))
        return false;
    return true;
  }
  bool has_nans() const
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      if (vnl_math::isnan(data[i]))
        return true;
    return false;
  }
  bool is_zero() const
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
      if (!(data[i] == T(0)))
        return false;
    return true;
  }
  void assert_size(std::size_t n) const
  {
    if (n != num_elmts)
      vnl_error_vector_dimension("vnl_vector<T>::assert_size", num_elmts, n);
  }

  bool operator_eq(const vnl_vector<T>& v) const
  {
    return num_elmts == v.num_elmts && std::equal(data, data + num_elmts, v.data);
  }
  bool operator==(const vnl_vector<T>& v) const { return operator_eq(v); }
  bool operator!=(const vnl_vector<T>& v) const { return !operator_eq(v); }

  // Writes the elements separated by single blanks.
  void print(std::ostream& os) const
  {
    for (std::size_t i = 0; i < num_elmts; ++i)
    {
      if (i != 0)
        os << ' ';
      os << data[i];
    }
  }
  // Reads size() numbers, or all numbers to the end of the stream when empty; false on failure.
  // Running out of memory meanwhile is std::bad_alloc, out of the call, and leaves the vector as it was.
  bool read_ascii(std::istream& s)
  {
    if (num_elmts != 0)
    {
      std::vector<T> values(data, data + num_elmts); // replaced one by one as they are read
      vnl_detail::read_passing_exceptions(s, [&]() {
        for (std::size_t i = 0; i < num_elmts; ++i)
          s >> values[i];
      });
      std::copy(values.begin(), values.end(), data);
      return !s.fail();
    }
    std::vector<T> values;
    vnl_detail::read_passing_exceptions(s, [&]() {
      T value;
      while (s >> value)
        values.push_back(value);
    });
    set_size(values.size());
    std::copy(values.begin(), values.end(), data);
    return true;
  }
  static vnl_vector<T> read(std::istream& s)
  {
    vnl_vector<T> v;
    v.read_ascii(s);
    return v;
  }

protected:
  std::size_t num_elmts = 0;
  T* data = nullptr;
  bool m_LetArrayManageMemory = true;

  // n zeroed elements (null for none).
  static T* new_block_(std::size_t n) { return n != 0 ? new T[n]() : nullptr; }
  // For constructors: the storage first, then the size, so that nothing claims elements it lacks.
  void allocate_(std::size_t n)
  {
    data = new_block_(n);
    num_elmts = n;
  }
  void copy_construct_(const vnl_vector<T>& v)
  {
    if (v.num_elmts != 0)
    {
      data = new T[v.num_elmts];
      std::copy(v.data, v.data + v.num_elmts, data);
    }
    num_elmts = v.num_elmts;
  }
  // Replaces the storage by block, of n elements, allocated already; frees the old one.
  void adopt_(T* block, std::size_t n) noexcept
  {
    if (m_LetArrayManageMemory)
      delete[] data;
    data = block;
    num_elmts = n;
  }
  void destroy()
  {
    if (m_LetArrayManageMemory)
      delete[] data;
    data = nullptr;
    num_elmts = 0;
  }
  void check_size_(const vnl_vector<T>& v, const char* fcn) const
  {
    if (v.num_elmts != num_elmts)
      vnl_error_vector_dimension(fcn, num_elmts, v.num_elmts);
  }
};

// Scalar on the left.
template <class T>
inline vnl_vector<T> operator+(T s, const vnl_vector<T>& v)
{
  return v + s;
}
template <class T>
inline vnl_vector<T> operator-(T s, const vnl_vector<T>& v)
{
  vnl_vector<T> r(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    r[i] = s - v[i];
  return r;
}
template <class T>
inline vnl_vector<T> operator*(T s, const vnl_vector<T>& v)
{
  return v * s;
}

// Products of two vectors of equal size.
template <class T>
inline T dot_product(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  if (a.size() != b.size())
    vnl_error_vector_dimension("dot_product", a.size(), b.size());
  T s = 0;
  const T* pa = a.data_block();
  const T* pb = b.data_block();
  for (std::size_t i = 0; i < a.size(); ++i)
    s += pa[i] * pb[i];
  return s;
}
template <class T>
inline T inner_product(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  return dot_product(a, b);
}
template <class T>
inline T bracket(const vnl_vector<T>& u, const vnl_matrix<T>& A, const vnl_vector<T>& v);
template <class T>
inline vnl_vector<T> element_product(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  if (a.size() != b.size())
    vnl_error_vector_dimension("element_product", a.size(), b.size());
  vnl_vector<T> r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    r[i] = a[i] * b[i];
  return r;
}
template <class T>
inline vnl_vector<T> element_quotient(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  if (a.size() != b.size())
    vnl_error_vector_dimension("element_quotient", a.size(), b.size());
  vnl_vector<T> r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    r[i] = a[i] / b[i];
  return r;
}
// Sum of squared differences.
template <class T>
inline T vnl_vector_ssd(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  if (a.size() != b.size())
    vnl_error_vector_dimension("vnl_vector_ssd", a.size(), b.size());
  T s = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    const T d = a[i] - b[i];
    s += d * d;
  }
  return s;
}
// Cosine of the angle between a and b; the angle itself.
template <class T>
inline double cos_angle(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  const double ab = static_cast<double>(dot_product(a, b));
  const double aa = static_cast<double>(a.squared_magnitude());
  const double bb = static_cast<double>(b.squared_magnitude());
  return ab / std::sqrt(aa * bb);
}
template <class T>
inline double angle(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  double c = cos_angle(a, b);
  if (c > 1.0)
    c = 1.0;
  if (c < -1.0)
    c = -1.0;
  return std::acos(c);
}
// Cross products of 2-d (a scalar) and 3-d vectors.
template <class T>
inline T cross_2d(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  if (a.size() < 2 || b.size() < 2)
    vnl_error_vector_dimension("cross_2d", a.size(), b.size());
  return a[0] * b[1] - a[1] * b[0];
}
template <class T>
inline vnl_vector<T> cross_3d(const vnl_vector<T>& a, const vnl_vector<T>& b)
{
  if (a.size() != 3 || b.size() != 3)
    vnl_error_vector_dimension("cross_3d", a.size(), b.size());
  vnl_vector<T> r(3);
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
  return r;
}

template <class T>
inline void swap(vnl_vector<T>& a, vnl_vector<T>& b)
{
  a.swap(b);
}

template <class T>
inline std::ostream& operator<<(std::ostream& os, const vnl_vector<T>& v)
{
  v.print(os);
  return os;
}
// Bytes print as numbers, not characters.
template <>
inline void vnl_vector<unsigned char>::print(std::ostream& os) const
{
  for (std::size_t i = 0; i < num_elmts; ++i)
  {
    if (i != 0)
      os << ' ';
    os << static_cast<int>(data[i]);
  }
}
template <>
inline void vnl_vector<signed char>::print(std::ostream& os) const
{
  for (std::size_t i = 0; i < num_elmts; ++i)
  {
    if (i != 0)
      os << ' ';
    os << static_cast<int>(data[i]);
  }
}
template <class T>
inline std::istream& operator>>(std::istream& is, vnl_vector<T>& v)
{
  v.read_ascii(is);
  return is;
}

#include <vnl/vnl_vector_ref.h>

#endif // vnl_vector_h_
