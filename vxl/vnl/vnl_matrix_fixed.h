/*
 * Provides a matrix type whose row and column counts are template parameters, so the R*C elements
 * live in a two-dimensional array inside the object, sizes are checked at compile time and no heap
 * memory is used. Element access, fills and element-wise arithmetic work directly on that array
 * through data_block() and begin()/end(). Most reductions, norms, flips and row/column setters
 * instead build a vnl_matrix_ref over the same array and call the dynamic matrix code, so the two
 * share one storage layout and one set of algorithms. Free operators give matrix-matrix,
 * matrix-vector and scalar arithmetic, with inner dimensions deduced from the template arguments,
 * plus mixed forms that fall back to vnl_matrix. Stream operators print rows one per line and read
 * all R*C values in row order.
 */
#ifndef vnl_matrix_fixed_h_
#define vnl_matrix_fixed_h_
// vnl_matrix_fixed<T, R, C>: an R x C matrix held row by row inside the object (no allocation). Elements
// of a default-constructed matrix are zero. It converts to a vnl_matrix_ref over its own storage, so it
// can be passed where a const vnl_matrix<T>& is expected; as_matrix() gives a copy.
// operator<< prints each row with the elements separated by blanks (no trailing blank), then a newline.
// Typedefs: vnl_double_2x2, vnl_double_2x3, vnl_double_3x2, vnl_double_3x3, vnl_double_3x4,
// vnl_double_4x4, vnl_float_2x2, vnl_float_3x3, vnl_float_4x4.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <type_traits>

#include <vnl/vnl_error.h>
#include <vnl/vnl_math.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_ref.h>
#include <vnl/vnl_numeric_traits.h>
#include <vnl/vnl_stream_read.h>
#include <vnl/vnl_vector.h>
#include <vnl/vnl_vector_fixed.h>

template <class T, unsigned int R, unsigned int C>
class vnl_matrix_fixed
{
  // Because neither dimension can be zero, empty() can return false without looking at the data.
  static_assert(R > 0 && C > 0, "vnl_matrix_fixed needs at least one row and one column");

public:
  typedef T element_type;
  typedef std::size_t size_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef typename vnl_numeric_traits<T>::abs_t abs_t;
  typedef typename vnl_numeric_traits<T>::real_t real_t;

  // T(0) must be constructible for every element type used, since the default constructor
  // zero-fills.
  vnl_matrix_fixed() { std::fill(begin(), end(), T(0)); }
  // Explicit so a bare scalar never turns into a matrix by accident; every element gets v.
  explicit vnl_matrix_fixed(const T& v) { std::fill(begin(), end(), v); }
  // Copied row by row from R*C values.
  explicit vnl_matrix_fixed(const T* datablck) { std::copy(datablck, datablck + R * C, begin()); }
  // From a vnl_matrix of exactly R x C (another size aborts).
  vnl_matrix_fixed(const vnl_matrix<T>& m)
  {
    // The check happens before copying, so the copy always reads exactly R*C elements from m.
    if (m.rows() != R || m.cols() != C)
      vnl_error_matrix_dimension("vnl_matrix_fixed(const vnl_matrix&)", R, C, m.rows(), m.cols());
    std::copy(m.begin(), m.end(), begin());
  }
  vnl_matrix_fixed<T, R, C>& operator=(const vnl_matrix<T>& m)
  {
    if (m.rows() != R || m.cols() != C)
      vnl_error_matrix_dimension("vnl_matrix_fixed::operator=(const vnl_matrix&)", R, C, m.rows(), m.cols());
    std::copy(m.begin(), m.end(), begin());
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& operator=(const T& v) { return fill(v); }

  static constexpr unsigned rows() { return R; }
  static constexpr unsigned cols() { return C; }
  static constexpr unsigned columns() { return C; }
  // The product is done in std::size_t, so it is not limited to the range of unsigned; a 3x4
  // matrix gives 12.
  static constexpr std::size_t size() { return std::size_t(R) * C; }
  bool empty() const { return false; }
  // The two-dimensional array is contiguous and row-major, so the flat index of (r, c) is r*C + c;
  // in a 3x4 matrix (1, 2) is at offset 6.
  T* data_block() { return &data_[0][0]; }
  const T* data_block() const { return &data_[0][0]; }
  iterator begin() { return data_block(); }
  iterator end() { return data_block() + R * C; }
  const_iterator begin() const { return data_block(); }
  const_iterator end() const { return data_block() + R * C; }

  // The returned reference aliases this object's array, so writes through it change the matrix and
  // it must not outlive it.
  vnl_matrix_ref<T> as_ref() { return vnl_matrix_ref<T>(R, C, data_block()); }
  const vnl_matrix_ref<T> as_ref() const { return vnl_matrix_ref<T>(R, C, const_cast<T*>(data_block())); }
  // Unlike as_ref(), this allocates and copies, so later changes to either matrix do not affect
  // the other.
  vnl_matrix<T> as_matrix() const { return vnl_matrix<T>(data_block(), R, C); }
  operator const vnl_matrix_ref<T>() const { return as_ref(); }

  // No bounds check here, unlike get() and put(); use those when an index may be out of range.
  T& operator()(unsigned r, unsigned c) { return data_[r][c]; }
  const T& operator()(unsigned r, unsigned c) const { return data_[r][c]; }
  // Returns a pointer to the start of row r, so m[r][c] reaches the same element as m(r, c).
  T* operator[](unsigned r) { return data_[r]; }
  const T* operator[](unsigned r) const { return data_[r]; }
  T get(unsigned r, unsigned c) const
  {
    check_index_(r, c, "vnl_matrix_fixed::get");
    return data_[r][c];
  }
  void put(unsigned r, unsigned c, const T& v)
  {
    check_index_(r, c, "vnl_matrix_fixed::put");
    data_[r][c] = v;
  }

  vnl_matrix_fixed<T, R, C>& fill(const T& v)
  {
    std::fill(begin(), end(), v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& fill_diagonal(const T& v)
  {
    // Sets only the leading min(R, C) diagonal entries; for a 3x4 matrix that is (0,0), (1,1) and
    // (2,2), and other elements are left as they were.
    for (unsigned i = 0; i < R && i < C; ++i)
      data_[i][i] = v;
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_diagonal(const vnl_vector<T>& v)
  {
    as_ref().set_diagonal(v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_identity()
  {
    // Zeroing first is needed because fill_diagonal leaves off-diagonal elements untouched; a 2x3
    // matrix becomes rows 1 0 0 and 0 1 0.
    fill(T(0));
    return fill_diagonal(T(1));
  }
  // Reads exactly R*C values from p in row order; the caller must supply that many.
  vnl_matrix_fixed<T, R, C>& copy_in(const T* p)
  {
    std::copy(p, p + R * C, begin());
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set(const T* p) { return copy_in(p); }
  void copy_out(T* p) const { std::copy(begin(), end(), p); }

  vnl_vector_fixed<T, C> get_row(unsigned r) const
  {
    if (r >= R)
      vnl_error_matrix_row_index("vnl_matrix_fixed::get_row", r, R);
    // A row is C contiguous elements, so the vector can be built straight from the row pointer.
    return vnl_vector_fixed<T, C>(data_[r]);
  }
  vnl_vector_fixed<T, R> get_column(unsigned c) const
  {
    if (c >= C)
      vnl_error_matrix_col_index("vnl_matrix_fixed::get_column", c, C);
    // A column is strided by C in memory, so it is gathered element by element instead of copied
    // as a block.
    vnl_vector_fixed<T, R> v;
    for (unsigned i = 0; i < R; ++i)
      v[i] = data_[i][c];
    return v;
  }
  vnl_vector<T> get_diagonal() const { return as_ref().get_diagonal(); }
  vnl_matrix_fixed<T, R, C>& set_row(unsigned r, const T* v)
  {
    as_ref().set_row(r, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_row(unsigned r, const vnl_vector<T>& v)
  {
    as_ref().set_row(r, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_row(unsigned r, const vnl_vector_fixed<T, C>& v)
  {
    // The fixed-size vector already has length C, so its raw data can be passed without a length
    // check.
    as_ref().set_row(r, v.data_block());
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_row(unsigned r, T v)
  {
    as_ref().set_row(r, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_column(unsigned c, const T* v)
  {
    as_ref().set_column(c, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_column(unsigned c, const vnl_vector<T>& v)
  {
    as_ref().set_column(c, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_column(unsigned c, const vnl_vector_fixed<T, R>& v)
  {
    as_ref().set_column(c, v.data_block());
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& set_column(unsigned c, T v)
  {
    as_ref().set_column(c, v);
    return *this;
  }
  // The result is a dynamic vnl_matrix because r and c are run-time values, not template
  // parameters.
  vnl_matrix<T> extract(unsigned r, unsigned c, unsigned top = 0, unsigned left = 0) const
  {
    return as_ref().extract(r, c, top, left);
  }
  vnl_matrix_fixed<T, R, C>& update(const vnl_matrix<T>& m, unsigned top = 0, unsigned left = 0)
  {
    as_ref().update(m, top, left);
    return *this;
  }

  vnl_matrix_fixed<T, C, R> transpose() const
  {
    // The result has swapped template arguments; for a 2x3 input, element (0, 2) lands at (2, 0)
    // of the 3x2 output.
    vnl_matrix_fixed<T, C, R> t;
    for (unsigned i = 0; i < R; ++i)
      for (unsigned j = 0; j < C; ++j)
        t(j, i) = data_[i][j];
    return t;
  }

  vnl_matrix_fixed<T, R, C>& operator+=(T s)
  {
    // Range-for walks begin() to end(), so the scalar reaches every element in row-major order.
    for (T& x : *this)
      x += s;
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& operator-=(T s)
  {
    for (T& x : *this)
      x -= s;
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& operator*=(T s)
  {
    for (T& x : *this)
      x *= s;
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& operator/=(T s)
  {
    for (T& x : *this)
      x /= s;
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& operator+=(const vnl_matrix_fixed<T, R, C>& m)
  {
    for (std::size_t i = 0; i < R * C; ++i)
      data_block()[i] += m.data_block()[i];
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& operator-=(const vnl_matrix_fixed<T, R, C>& m)
  {
    for (std::size_t i = 0; i < R * C; ++i)
      data_block()[i] -= m.data_block()[i];
    return *this;
  }
  // Only a C x C right factor keeps the shape R x C, so that is the only in-place product offered.
  vnl_matrix_fixed<T, R, C>& operator*=(const vnl_matrix_fixed<T, C, C>& m)
  {
    // The product is built in a temporary because row i's original values are still needed for
    // later columns; writing into data_ directly would use already-overwritten entries.
    vnl_matrix_fixed<T, R, C> r;
    for (unsigned i = 0; i < R; ++i)
      for (unsigned j = 0; j < C; ++j)
      {
        T s = 0;
        for (unsigned k = 0; k < C; ++k)
          s += data_[i][k] * m(k, j);
        r(i, j) = s;
      }
    return *this = r;
  }
  vnl_matrix_fixed<T, R, C> operator-() const
  {
    vnl_matrix_fixed<T, R, C> r;
    for (std::size_t i = 0; i < R * C; ++i)
      r.data_block()[i] = static_cast<T>(-data_block()[i]);
    return r;
  }
  vnl_matrix_fixed<T, R, C> operator+() const { return *this; }

  // Takes a plain function pointer, and returns a new matrix with f applied to each element,
  // leaving this one unchanged.
  vnl_matrix_fixed<T, R, C> apply(T (*f)(T)) const
  {
    vnl_matrix_fixed<T, R, C> r;
    for (std::size_t i = 0; i < R * C; ++i)
      r.data_block()[i] = f(data_block()[i]);
    return r;
  }

  // These reductions and tests run on the dynamic matrix code through as_ref(), so their results
  // match those of a vnl_matrix with the same elements.
  abs_t array_one_norm() const { return as_ref().array_one_norm(); }
  abs_t array_two_norm() const { return as_ref().array_two_norm(); }
  abs_t array_inf_norm() const { return as_ref().array_inf_norm(); }
  abs_t absolute_value_sum() const { return as_ref().absolute_value_sum(); }
  abs_t absolute_value_max() const { return as_ref().absolute_value_max(); }
  abs_t frobenius_norm() const { return as_ref().frobenius_norm(); }
  abs_t fro_norm() const { return frobenius_norm(); }
  abs_t rms() const { return as_ref().rms(); }
  T sum() const { return as_ref().sum(); }
  T mean() const { return as_ref().mean(); }
  T min_value() const { return as_ref().min_value(); }
  T max_value() const { return as_ref().max_value(); }
  unsigned arg_min() const { return as_ref().arg_min(); }
  unsigned arg_max() const { return as_ref().arg_max(); }
  bool is_identity() const { return as_ref().is_identity(); }
  bool is_identity(double tol) const { return as_ref().is_identity(tol); }
  bool is_zero() const { return as_ref().is_zero(); }
  bool is_zero(double tol) const { return as_ref().is_zero(tol); }
  bool is_finite() const { return as_ref().is_finite(); }
  bool has_nans() const { return as_ref().has_nans(); }
  vnl_matrix_fixed<T, R, C>& normalize_rows()
  {
    as_ref().normalize_rows();
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& normalize_columns()
  {
    as_ref().normalize_columns();
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& scale_row(unsigned r, T v)
  {
    as_ref().scale_row(r, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& scale_column(unsigned c, T v)
  {
    as_ref().scale_column(c, v);
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& flipud()
  {
    as_ref().flipud();
    return *this;
  }
  vnl_matrix_fixed<T, R, C>& fliplr()
  {
    as_ref().fliplr();
    return *this;
  }

  // Compares element by element with no tolerance, so for floating types any NaN makes the
  // matrices unequal.
  bool operator==(const vnl_matrix_fixed<T, R, C>& m) const { return std::equal(begin(), end(), m.begin()); }
  bool operator!=(const vnl_matrix_fixed<T, R, C>& m) const { return !(*this == m); }

  // Each row: elements separated by blanks, then a newline.
  void print(std::ostream& os) const
  {
    for (unsigned i = 0; i < R; ++i)
    {
      for (unsigned j = 0; j < C; ++j)
      {
        if (j != 0)
          os << ' ';
        // Character element types are printed as numbers: a stored 65 prints as 65, not as the
        // character A.
        if constexpr (std::is_same<T, unsigned char>::value || std::is_same<T, signed char>::value)
          os << static_cast<int>(data_[i][j]);
        else
          os << data_[i][j];
      }
      os << '\n';
    }
  }

private:
  // Row-major storage that every accessor, iterator and as_ref() view relies on.
  T data_[R][C];

  // The row is checked before the column and fcn names the caller in the error message.
  static void check_index_(unsigned r, unsigned c, const char* fcn)
  {
    if (r >= R)
      vnl_error_matrix_row_index(fcn, r, R);
    if (c >= C)
      vnl_error_matrix_col_index(fcn, c, C);
  }
};

// Each binary scalar and matrix operator copies the left operand and applies the matching compound
// assignment, so its rules are those of the member operator.
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator+(const vnl_matrix_fixed<T, R, C>& a, const vnl_matrix_fixed<T, R, C>& b)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r += b;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator-(const vnl_matrix_fixed<T, R, C>& a, const vnl_matrix_fixed<T, R, C>& b)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r -= b;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator+(const vnl_matrix_fixed<T, R, C>& a, T s)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r += s;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator-(const vnl_matrix_fixed<T, R, C>& a, T s)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r -= s;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator*(const vnl_matrix_fixed<T, R, C>& a, T s)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r *= s;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator*(T s, const vnl_matrix_fixed<T, R, C>& a)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r *= s;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator/(const vnl_matrix_fixed<T, R, C>& a, T s)
{
  vnl_matrix_fixed<T, R, C> r(a);
  return r /= s;
}
// K must match for both operands, so mismatched inner sizes fail to compile; a 2x3 times 3x4 gives
// 2x4, each entry a sum of 3 products.
template <class T, unsigned int R, unsigned int K, unsigned int C>
inline vnl_matrix_fixed<T, R, C> operator*(const vnl_matrix_fixed<T, R, K>& a, const vnl_matrix_fixed<T, K, C>& b)
{
  vnl_matrix_fixed<T, R, C> r;
  for (unsigned i = 0; i < R; ++i)
    for (unsigned j = 0; j < C; ++j)
    {
      // The sum starts from zero of type T and accumulates in T, so integer types can overflow.
      T s = 0;
      for (unsigned k = 0; k < K; ++k)
        s += a(i, k) * b(k, j);
      r(i, j) = s;
    }
  return r;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_vector_fixed<T, R> operator*(const vnl_matrix_fixed<T, R, C>& a, const vnl_vector_fixed<T, C>& v)
{
  // Each result entry is the dot product of row i of a with v, giving a vector of length R.
  vnl_vector_fixed<T, R> r;
  for (unsigned i = 0; i < R; ++i)
  {
    T s = 0;
    for (unsigned j = 0; j < C; ++j)
      s += a(i, j) * v[j];
    r[i] = s;
  }
  return r;
}
// Treats v as a row vector: entry j is the sum over i of v[i] * a(i, j), giving length C.
template <class T, unsigned int R, unsigned int C>
inline vnl_vector_fixed<T, C> operator*(const vnl_vector_fixed<T, R>& v, const vnl_matrix_fixed<T, R, C>& a)
{
  vnl_vector_fixed<T, C> r;
  for (unsigned j = 0; j < C; ++j)
  {
    T s = 0;
    for (unsigned i = 0; i < R; ++i)
      s += v[i] * a(i, j);
    r[j] = s;
  }
  return r;
}
// Mixed with the dynamic types (sizes must agree).
template <class T, unsigned int R, unsigned int C>
inline vnl_vector<T> operator*(const vnl_matrix_fixed<T, R, C>& a, const vnl_vector<T>& v)
{
  // These mixed forms go through vnl_matrix_ref, so sizes are checked at run time and the results
  // are dynamic types.
  return a.as_ref() * v;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix<T> operator*(const vnl_matrix_fixed<T, R, C>& a, const vnl_matrix<T>& m)
{
  return a.as_ref() * m;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix<T> operator*(const vnl_matrix<T>& m, const vnl_matrix_fixed<T, R, C>& a)
{
  return m * a.as_ref();
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix<T> operator+(const vnl_matrix_fixed<T, R, C>& a, const vnl_matrix<T>& m)
{
  return a.as_ref() + m;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix<T> operator-(const vnl_matrix_fixed<T, R, C>& a, const vnl_matrix<T>& m)
{
  return a.as_ref() - m;
}

// Multiplies matching elements; both operands must have the same R x C, which the template
// enforces.
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> element_product(const vnl_matrix_fixed<T, R, C>& a,
                                                 const vnl_matrix_fixed<T, R, C>& b)
{
  vnl_matrix_fixed<T, R, C> r;
  for (std::size_t i = 0; i < R * C; ++i)
    r.data_block()[i] = a.data_block()[i] * b.data_block()[i];
  return r;
}
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> element_quotient(const vnl_matrix_fixed<T, R, C>& a,
                                                  const vnl_matrix_fixed<T, R, C>& b)
{
  // Divides element by element with no check for zero divisors.
  vnl_matrix_fixed<T, R, C> r;
  for (std::size_t i = 0; i < R * C; ++i)
    r.data_block()[i] = a.data_block()[i] / b.data_block()[i];
  return r;
}
// With u = (1, 2) and v = (3, 4, 5) the 2x3 result has rows 3 4 5 and 6 8 10.
template <class T, unsigned int R, unsigned int C>
inline vnl_matrix_fixed<T, R, C> outer_product(const vnl_vector_fixed<T, R>& u, const vnl_vector_fixed<T, C>& v)
{
  vnl_matrix_fixed<T, R, C> r;
  for (unsigned i = 0; i < R; ++i)
    for (unsigned j = 0; j < C; ++j)
      r(i, j) = u[i] * v[j];
  return r;
}

template <class T, unsigned int R, unsigned int C>
inline std::ostream& operator<<(std::ostream& os, const vnl_matrix_fixed<T, R, C>& m)
{
  m.print(os);
  return os;
}
template <class T, unsigned int R, unsigned int C>
inline std::istream& operator>>(std::istream& is, vnl_matrix_fixed<T, R, C>& m)
{
  // Read into a copy, so that running out of memory meanwhile (std::bad_alloc) leaves m as it was.
  vnl_matrix_fixed<T, R, C> read = m;
  // Values are read in row-major order, matching the layout print() writes.
  vnl_detail::read_passing_exceptions(is, [&]() {
    for (T& x : read)
      is >> x;
  });
  // The result is copied back only after the read step returns.
  m = read;
  return is;
}

// Names follow the template order, rows then columns, so vnl_double_3x4 has 3 rows and 4 columns.
typedef vnl_matrix_fixed<double, 2, 2> vnl_double_2x2;
typedef vnl_matrix_fixed<double, 2, 3> vnl_double_2x3;
typedef vnl_matrix_fixed<double, 3, 2> vnl_double_3x2;
typedef vnl_matrix_fixed<double, 3, 3> vnl_double_3x3;
typedef vnl_matrix_fixed<double, 3, 4> vnl_double_3x4;
typedef vnl_matrix_fixed<double, 4, 4> vnl_double_4x4;
typedef vnl_matrix_fixed<float, 2, 2> vnl_float_2x2;
typedef vnl_matrix_fixed<float, 3, 3> vnl_float_3x3;
typedef vnl_matrix_fixed<float, 4, 4> vnl_float_4x4;

#endif // vnl_matrix_fixed_h_
