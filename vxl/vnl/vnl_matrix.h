#ifndef vnl_matrix_h_
#define vnl_matrix_h_
// vnl_matrix<T>: a rows x cols matrix stored row by row in one contiguous block (data_block()), so that it
// can be mapped by numeric libraries without copying; M[r] is a pointer to row r.
//
// - Elements of a new or resized matrix are zero; set_size(r, c) keeps the storage and the values when the
//   size is unchanged.
// - A matrix made by vnl_matrix_ref wraps memory it does not own: it never reallocates, and a change of size
//   aborts.
// - Storage is allocated before anything is changed: when an allocation fails (std::bad_alloc), the matrix
//   is left as it was.
// - Arithmetic between matrices of mismatched sizes is misuse and aborts with a message.
// - Products of large double and float matrices are computed by an optimised kernel; small ones inline.
// - operator<< prints each row as its elements each followed by one blank, then a newline.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <vnl/vnl_error.h>
#include <vnl/vnl_math.h>
#include <vnl/vnl_numeric_traits.h>
#include <vnl/vnl_stream_read.h>
#include <vnl/vnl_vector.h>

template <class T>
class vnl_matrix_ref;

// Optimised kernels for large double and float products (row-major storage, no aliasing between the result
// and the operands).
namespace vnl_detail
{
// y(r) = A(r x c) * x(c)
void gemv(const double* A, std::size_t r, std::size_t c, const double* x, double* y);
void gemv(const float* A, std::size_t r, std::size_t c, const float* x, float* y);
// y(c) = A(r x c)' * x(r)
void gemtv(const double* A, std::size_t r, std::size_t c, const double* x, double* y);
void gemtv(const float* A, std::size_t r, std::size_t c, const float* x, float* y);
// C(r x c) = A(r x k) * B(k x c)
void gemm(const double* A, std::size_t r, std::size_t k, const double* B, std::size_t c, double* C);
void gemm(const float* A, std::size_t r, std::size_t k, const float* B, std::size_t c, float* C);

template <class T>
constexpr bool has_fast_kernel = std::is_same<T, double>::value || std::is_same<T, float>::value;
constexpr std::size_t gemv_threshold = 256;   // elements of the matrix
constexpr std::size_t gemm_threshold = 4096;  // multiply-adds

template <class T>
inline void mat_vec(const T* A, std::size_t r, std::size_t c, const T* x, T* y)
{
  if constexpr (has_fast_kernel<T>)
    if (r * c >= gemv_threshold)
    {
      gemv(A, r, c, x, y);
      return;
    }
  for (std::size_t i = 0; i < r; ++i)
  {
    const T* row = A + i * c;
    T s = 0;
    for (std::size_t j = 0; j < c; ++j)
      s += row[j] * x[j];
    y[i] = s;
  }
}
template <class T>
inline void vec_mat(const T* x, const T* A, std::size_t r, std::size_t c, T* y)
{
  if constexpr (has_fast_kernel<T>)
    if (r * c >= gemv_threshold)
    {
      gemtv(A, r, c, x, y);
      return;
    }
  std::fill(y, y + c, T(0));
  for (std::size_t i = 0; i < r; ++i)
  {
    const T* row = A + i * c;
    const T xi = x[i];
    for (std::size_t j = 0; j < c; ++j)
      y[j] += xi * row[j];
  }
}
template <class T>
inline void mat_mat(const T* A, std::size_t r, std::size_t k, const T* B, std::size_t c, T* C)
{
  if constexpr (has_fast_kernel<T>)
    if (r * k * c >= gemm_threshold)
    {
      gemm(A, r, k, B, c, C);
      return;
    }
  std::fill(C, C + r * c, T(0));
  for (std::size_t i = 0; i < r; ++i)
  {
    T* crow = C + i * c;
    for (std::size_t l = 0; l < k; ++l)
    {
      const T a = A[i * k + l];
      const T* brow = B + l * c;
      for (std::size_t j = 0; j < c; ++j)
        crow[j] += a * brow[j];
    }
  }
}
} // namespace vnl_detail

template <class T>
class vnl_matrix
{
public:
  typedef T element_type;
  typedef std::size_t size_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef typename vnl_numeric_traits<T>::abs_t abs_t;
  typedef typename vnl_numeric_traits<T>::real_t real_t;

  vnl_matrix() = default;
  vnl_matrix(unsigned r, unsigned c) { allocate_(r, c); }
  vnl_matrix(unsigned r, unsigned c, const T& v0)
  {
    allocate_(r, c);
    std::fill(data, data + size(), v0);
  }
  // r x c matrix filled row by row from the first n values (the rest zero).
  vnl_matrix(unsigned r, unsigned c, unsigned n, const T values[])
  {
    allocate_(r, c);
    std::copy(values, values + std::min<std::size_t>(n, size()), data);
  }
  // r x c matrix copied row by row from datablck.
  vnl_matrix(const T* datablck, unsigned r, unsigned c)
  {
    allocate_(r, c);
    std::copy(datablck, datablck + size(), data);
  }
  vnl_matrix(const vnl_matrix<T>& m) { copy_construct_(m); }
  // A copy of the referenced elements (a reference never hands its memory over, not even as an rvalue).
  vnl_matrix(const vnl_matrix_ref<T>& m);
  // Takes m's storage. Only a matrix that owns its storage should be moved from: another is copied, and a
  // failure to allocate the copy here would end the program.
  vnl_matrix(vnl_matrix<T>&& m) noexcept
  {
    if (m.m_LetArrayManageMemory)
    {
      num_rows = m.num_rows;
      num_cols = m.num_cols;
      data = m.data;
      m.num_rows = m.num_cols = 0;
      m.data = nullptr;
    }
    else
      copy_construct_(m);
  }
  virtual ~vnl_matrix() { destroy(); }

  vnl_matrix<T>& operator=(const vnl_matrix<T>& m)
  {
    if (this == &m)
      return *this;
    if (m.num_rows == num_rows && m.num_cols == num_cols)
    {
      if (size() != 0)
        std::copy(m.data, m.data + size(), data);
    }
    else if (m.size() == size() && data != nullptr)
    {
      // Same number of elements: the block is kept, only the shape changes.
      if (!m_LetArrayManageMemory)
        vnl_error_ref_resize("vnl_matrix<T>::operator=");
      num_rows = m.num_rows;
      num_cols = m.num_cols;
      std::copy(m.data, m.data + size(), data);
    }
    else
    {
      if (!m_LetArrayManageMemory)
        vnl_error_ref_resize("vnl_matrix<T>::operator=");
      const std::size_t n = m.size();
      T* fresh = nullptr;
      if (n != 0)
      {
        fresh = new T[n];
        std::copy(m.data, m.data + n, fresh);
      }
      adopt_(fresh, m.num_rows, m.num_cols);
    }
    return *this;
  }
  vnl_matrix<T>& operator=(vnl_matrix<T>&& m)
  {
    if (this != &m)
    {
      if (m_LetArrayManageMemory && m.m_LetArrayManageMemory)
      {
        std::swap(num_rows, m.num_rows);
        std::swap(num_cols, m.num_cols);
        std::swap(data, m.data);
      }
      else
        *this = static_cast<const vnl_matrix<T>&>(m);
    }
    return *this;
  }
  vnl_matrix<T>& operator=(const T& v) { return fill(v); }

  // Size and storage.
  unsigned rows() const { return num_rows; }
  unsigned cols() const { return num_cols; }
  unsigned columns() const { return num_cols; }
  std::size_t size() const { return static_cast<std::size_t>(num_rows) * num_cols; }
  bool empty() const { return num_rows == 0 || num_cols == 0; }
  // Resizes; returns true. The values are kept when the size does not change, else all are zero.
  bool set_size(unsigned r, unsigned c)
  {
    if (r == num_rows && c == num_cols)
      return true;
    if (!m_LetArrayManageMemory)
      vnl_error_ref_resize("vnl_matrix<T>::set_size");
    if (static_cast<std::size_t>(r) * c == size() && data != nullptr)
    {
      // Same number of elements: keep the block, only the shape changes; values are reset.
      num_rows = r;
      num_cols = c;
      std::fill(data, data + size(), T(0));
      return true;
    }
    adopt_(new_block_(static_cast<std::size_t>(r) * c), r, c);
    return true;
  }
  void clear()
  {
    if (num_rows != 0 || num_cols != 0)
      set_size(0, 0);
  }
  T* data_block() { return data; }
  const T* data_block() const { return data; }
  iterator begin() { return data; }
  iterator end() { return data + size(); }
  const_iterator begin() const { return data; }
  const_iterator end() const { return data + size(); }
  vnl_matrix_ref<T> as_ref();
  const vnl_matrix_ref<T> as_ref() const;
  bool owns_data() const { return m_LetArrayManageMemory; }

  // Element access: operator() and operator[] are unchecked; get and put check the indices.
  T& operator()(unsigned r, unsigned c) { return data[static_cast<std::size_t>(r) * num_cols + c]; }
  const T& operator()(unsigned r, unsigned c) const { return data[static_cast<std::size_t>(r) * num_cols + c]; }
  T* operator[](unsigned r) { return data + static_cast<std::size_t>(r) * num_cols; }
  const T* operator[](unsigned r) const { return data + static_cast<std::size_t>(r) * num_cols; }
  T get(unsigned r, unsigned c) const
  {
    check_index_(r, c, "vnl_matrix<T>::get");
    return (*this)(r, c);
  }
  void put(unsigned r, unsigned c, const T& v)
  {
    check_index_(r, c, "vnl_matrix<T>::put");
    (*this)(r, c) = v;
  }

  vnl_matrix<T>& fill(const T& v)
  {
    std::fill(data, data + size(), v);
    return *this;
  }
  vnl_matrix<T>& fill_diagonal(const T& v)
  {
    const unsigned n = std::min(num_rows, num_cols);
    for (unsigned i = 0; i < n; ++i)
      (*this)(i, i) = v;
    return *this;
  }
  // The diagonal becomes v (v must have min(rows, cols) elements).
  vnl_matrix<T>& set_diagonal(const vnl_vector<T>& v)
  {
    const unsigned n = std::min(num_rows, num_cols);
    if (v.size() != n)
      vnl_error_vector_dimension("vnl_matrix<T>::set_diagonal", v.size(), n);
    for (unsigned i = 0; i < n; ++i)
      (*this)(i, i) = v[i];
    return *this;
  }
  vnl_matrix<T>& set_identity()
  {
    fill(T(0));
    return fill_diagonal(T(1));
  }
  vnl_matrix<T>& copy_in(const T* p)
  {
    std::copy(p, p + size(), data);
    return *this;
  }
  vnl_matrix<T>& set(const T* p) { return copy_in(p); }
  void copy_out(T* p) const { std::copy(data, data + size(), p); }

  // Rows and columns.
  vnl_vector<T> get_row(unsigned r) const
  {
    if (r >= num_rows)
      vnl_error_matrix_row_index("vnl_matrix<T>::get_row", r, num_rows);
    return vnl_vector<T>((*this)[r], num_cols);
  }
  vnl_vector<T> get_column(unsigned c) const
  {
    if (c >= num_cols)
      vnl_error_matrix_col_index("vnl_matrix<T>::get_column", c, num_cols);
    vnl_vector<T> v(num_rows);
    for (unsigned i = 0; i < num_rows; ++i)
      v[i] = (*this)(i, c);
    return v;
  }
  vnl_vector<T> get_diagonal() const
  {
    const unsigned n = std::min(num_rows, num_cols);
    vnl_vector<T> v(n);
    for (unsigned i = 0; i < n; ++i)
      v[i] = (*this)(i, i);
    return v;
  }
  // n rows starting at row / n columns starting at column.
  vnl_matrix<T> get_n_rows(unsigned row, unsigned n) const { return extract(n, num_cols, row, 0); }
  vnl_matrix<T> get_n_columns(unsigned column, unsigned n) const { return extract(num_rows, n, 0, column); }
  vnl_matrix<T>& set_row(unsigned r, const T* v)
  {
    if (r >= num_rows)
      vnl_error_matrix_row_index("vnl_matrix<T>::set_row", r, num_rows);
    std::copy(v, v + num_cols, (*this)[r]);
    return *this;
  }
  vnl_matrix<T>& set_row(unsigned r, const vnl_vector<T>& v)
  {
    if (v.size() != num_cols)
      vnl_error_vector_dimension("vnl_matrix<T>::set_row", v.size(), num_cols);
    return set_row(r, v.data_block());
  }
  vnl_matrix<T>& set_row(unsigned r, T v)
  {
    if (r >= num_rows)
      vnl_error_matrix_row_index("vnl_matrix<T>::set_row", r, num_rows);
    std::fill((*this)[r], (*this)[r] + num_cols, v);
    return *this;
  }
  vnl_matrix<T>& set_column(unsigned c, const T* v)
  {
    if (c >= num_cols)
      vnl_error_matrix_col_index("vnl_matrix<T>::set_column", c, num_cols);
    for (unsigned i = 0; i < num_rows; ++i)
      (*this)(i, c) = v[i];
    return *this;
  }
  vnl_matrix<T>& set_column(unsigned c, const vnl_vector<T>& v)
  {
    if (v.size() != num_rows)
      vnl_error_vector_dimension("vnl_matrix<T>::set_column", v.size(), num_rows);
    return set_column(c, v.data_block());
  }
  vnl_matrix<T>& set_column(unsigned c, T v)
  {
    if (c >= num_cols)
      vnl_error_matrix_col_index("vnl_matrix<T>::set_column", c, num_cols);
    for (unsigned i = 0; i < num_rows; ++i)
      (*this)(i, c) = v;
    return *this;
  }
  // Columns of m copied in from column starting_column on.
  vnl_matrix<T>& set_columns(unsigned starting_column, const vnl_matrix<T>& m)
  {
    if (m.num_rows != num_rows || starting_column > num_cols || m.num_cols > num_cols - starting_column)
      vnl_error_matrix_dimension("vnl_matrix<T>::set_columns", num_rows, num_cols, m.num_rows,
                                 starting_column + m.num_cols);
    return update(m, 0, starting_column);
  }
  vnl_matrix<T>& scale_row(unsigned r, T v)
  {
    if (r >= num_rows)
      vnl_error_matrix_row_index("vnl_matrix<T>::scale_row", r, num_rows);
    T* p = (*this)[r];
    for (unsigned j = 0; j < num_cols; ++j)
      p[j] *= v;
    return *this;
  }
  vnl_matrix<T>& scale_column(unsigned c, T v)
  {
    if (c >= num_cols)
      vnl_error_matrix_col_index("vnl_matrix<T>::scale_column", c, num_cols);
    for (unsigned i = 0; i < num_rows; ++i)
      (*this)(i, c) *= v;
    return *this;
  }
  // Scales every row (column) with a non-zero norm to unit two-norm.
  vnl_matrix<T>& normalize_rows()
  {
    for (unsigned i = 0; i < num_rows; ++i)
    {
      real_t s = 0;
      for (unsigned j = 0; j < num_cols; ++j)
        s += static_cast<real_t>((*this)(i, j)) * static_cast<real_t>((*this)(i, j));
      if (s != real_t(0))
      {
        const real_t scale = real_t(1) / std::sqrt(s);
        for (unsigned j = 0; j < num_cols; ++j)
          (*this)(i, j) = static_cast<T>((*this)(i, j) * scale);
      }
    }
    return *this;
  }
  vnl_matrix<T>& normalize_columns()
  {
    for (unsigned j = 0; j < num_cols; ++j)
    {
      real_t s = 0;
      for (unsigned i = 0; i < num_rows; ++i)
        s += static_cast<real_t>((*this)(i, j)) * static_cast<real_t>((*this)(i, j));
      if (s != real_t(0))
      {
        const real_t scale = real_t(1) / std::sqrt(s);
        for (unsigned i = 0; i < num_rows; ++i)
          (*this)(i, j) = static_cast<T>((*this)(i, j) * scale);
      }
    }
    return *this;
  }

  // Sub-matrices.
  vnl_matrix<T> extract(unsigned r, unsigned c, unsigned top = 0, unsigned left = 0) const
  {
    vnl_matrix<T> sub(r, c);
    extract(sub, top, left);
    return sub;
  }
  // Fills sub (already sized) from the block whose top left corner is (top, left).
  void extract(vnl_matrix<T>& sub, unsigned top = 0, unsigned left = 0) const
  {
    if (top > num_rows || left > num_cols || sub.num_rows > num_rows - top || sub.num_cols > num_cols - left)
      vnl_error_matrix_dimension("vnl_matrix<T>::extract", num_rows, num_cols, top + sub.num_rows,
                                 left + sub.num_cols);
    for (unsigned i = 0; i < sub.num_rows; ++i)
      std::copy((*this)[top + i] + left, (*this)[top + i] + left + sub.num_cols, sub[i]);
  }
  // Copies m in with its top left corner at (top, left).
  vnl_matrix<T>& update(const vnl_matrix<T>& m, unsigned top = 0, unsigned left = 0)
  {
    if (top > num_rows || left > num_cols || m.num_rows > num_rows - top || m.num_cols > num_cols - left)
      vnl_error_matrix_dimension("vnl_matrix<T>::update", num_rows, num_cols, top + m.num_rows,
                                 left + m.num_cols);
    for (unsigned i = 0; i < m.num_rows; ++i)
      std::copy(m[i], m[i] + m.num_cols, (*this)[top + i] + left);
    return *this;
  }

  // Transposes and flips.
  vnl_matrix<T> transpose() const
  {
    vnl_matrix<T> t(num_cols, num_rows);
    for (unsigned i = 0; i < num_rows; ++i)
      for (unsigned j = 0; j < num_cols; ++j)
        t(j, i) = (*this)(i, j);
    return t;
  }
  vnl_matrix<T> conjugate_transpose() const { return transpose(); }
  vnl_matrix<T>& inplace_transpose()
  {
    if (num_rows == num_cols)
    {
      for (unsigned i = 0; i < num_rows; ++i)
        for (unsigned j = i + 1; j < num_cols; ++j)
          std::swap((*this)(i, j), (*this)(j, i));
    }
    else
    {
      const vnl_matrix<T> t = transpose();
      num_rows = t.num_rows;
      num_cols = t.num_cols;
      std::copy(t.data, t.data + size(), data);
    }
    return *this;
  }
  vnl_matrix<T>& flipud()
  {
    for (unsigned i = 0; i < num_rows / 2; ++i)
      std::swap_ranges((*this)[i], (*this)[i] + num_cols, (*this)[num_rows - 1 - i]);
    return *this;
  }
  vnl_matrix<T>& fliplr()
  {
    for (unsigned i = 0; i < num_rows; ++i)
      std::reverse((*this)[i], (*this)[i] + num_cols);
    return *this;
  }

  // Arithmetic in place.
  vnl_matrix<T>& operator+=(T s)
  {
    for (std::size_t i = 0; i < size(); ++i)
      data[i] += s;
    return *this;
  }
  vnl_matrix<T>& operator-=(T s)
  {
    for (std::size_t i = 0; i < size(); ++i)
      data[i] -= s;
    return *this;
  }
  vnl_matrix<T>& operator*=(T s)
  {
    for (std::size_t i = 0; i < size(); ++i)
      data[i] *= s;
    return *this;
  }
  vnl_matrix<T>& operator/=(T s)
  {
    for (std::size_t i = 0; i < size(); ++i)
      data[i] /= s;
    return *this;
  }
  vnl_matrix<T>& operator+=(const vnl_matrix<T>& m)
  {
    check_same_size_(m, "vnl_matrix<T>::operator+=");
    for (std::size_t i = 0; i < size(); ++i)
      data[i] += m.data[i];
    return *this;
  }
  vnl_matrix<T>& operator-=(const vnl_matrix<T>& m)
  {
    check_same_size_(m, "vnl_matrix<T>::operator-=");
    for (std::size_t i = 0; i < size(); ++i)
      data[i] -= m.data[i];
    return *this;
  }
  vnl_matrix<T>& operator*=(const vnl_matrix<T>& m)
  {
    *this = *this * m;
    return *this;
  }

  vnl_matrix<T> operator+() const { return *this; }
  vnl_matrix<T> operator-() const
  {
    vnl_matrix<T> r(num_rows, num_cols);
    for (std::size_t i = 0; i < size(); ++i)
      r.data[i] = static_cast<T>(-data[i]);
    return r;
  }
  vnl_matrix<T> operator+(T s) const { return vnl_matrix<T>(*this) += s; }
  vnl_matrix<T> operator-(T s) const { return vnl_matrix<T>(*this) -= s; }
  vnl_matrix<T> operator*(T s) const { return vnl_matrix<T>(*this) *= s; }
  vnl_matrix<T> operator/(T s) const { return vnl_matrix<T>(*this) /= s; }
  vnl_matrix<T> operator+(const vnl_matrix<T>& m) const { return vnl_matrix<T>(*this) += m; }
  vnl_matrix<T> operator-(const vnl_matrix<T>& m) const { return vnl_matrix<T>(*this) -= m; }
  vnl_matrix<T> operator*(const vnl_matrix<T>& m) const
  {
    if (num_cols != m.num_rows)
      vnl_error_matrix_dimension("vnl_matrix<T>::operator*", num_rows, num_cols, m.num_rows, m.num_cols);
    vnl_matrix<T> r(num_rows, m.num_cols);
    vnl_detail::mat_mat(data, num_rows, num_cols, m.data, m.num_cols, r.data);
    return r;
  }
  vnl_vector<T> operator*(const vnl_vector<T>& v) const
  {
    if (num_cols != v.size())
      vnl_error_matrix_dimension("vnl_matrix<T>::operator*(vnl_vector)", num_rows, num_cols, v.size(), 1);
    vnl_vector<T> r(num_rows);
    vnl_detail::mat_vec(data, num_rows, num_cols, v.data_block(), r.data_block());
    return r;
  }

  vnl_matrix<T> apply(T (*f)(T)) const
  {
    vnl_matrix<T> r(num_rows, num_cols);
    for (std::size_t i = 0; i < size(); ++i)
      r.data[i] = f(data[i]);
    return r;
  }
  vnl_matrix<T> apply(T (*f)(const T&)) const
  {
    vnl_matrix<T> r(num_rows, num_cols);
    for (std::size_t i = 0; i < size(); ++i)
      r.data[i] = f(data[i]);
    return r;
  }

  // Norms and reductions over all elements.
  abs_t array_one_norm() const
  {
    abs_t s = 0;
    for (std::size_t i = 0; i < size(); ++i)
      s += static_cast<abs_t>(vnl_math::abs(data[i]));
    return s;
  }
  abs_t array_two_norm() const { return frobenius_norm(); }
  abs_t array_inf_norm() const
  {
    abs_t m = 0;
    for (std::size_t i = 0; i < size(); ++i)
    {
      const abs_t a = static_cast<abs_t>(vnl_math::abs(data[i]));
      if (a > m)
        m = a;
    }
    return m;
  }
  abs_t absolute_value_sum() const { return array_one_norm(); }
  abs_t absolute_value_max() const { return array_inf_norm(); }
  // Largest row sum of absolute values (operator inf-norm); largest column sum (operator 1-norm).
  abs_t operator_inf_norm() const
  {
    abs_t m = 0;
    for (unsigned i = 0; i < num_rows; ++i)
    {
      abs_t s = 0;
      for (unsigned j = 0; j < num_cols; ++j)
        s += static_cast<abs_t>(vnl_math::abs((*this)(i, j)));
      if (s > m)
        m = s;
    }
    return m;
  }
  abs_t operator_one_norm() const
  {
    abs_t m = 0;
    for (unsigned j = 0; j < num_cols; ++j)
    {
      abs_t s = 0;
      for (unsigned i = 0; i < num_rows; ++i)
        s += static_cast<abs_t>(vnl_math::abs((*this)(i, j)));
      if (s > m)
        m = s;
    }
    return m;
  }
  abs_t frobenius_norm() const
  {
    real_t s = 0;
    for (std::size_t i = 0; i < size(); ++i)
      s += static_cast<real_t>(data[i]) * static_cast<real_t>(data[i]);
    return static_cast<abs_t>(std::sqrt(s));
  }
  abs_t fro_norm() const { return frobenius_norm(); }
  abs_t rms() const
  {
    if (size() == 0)
      return abs_t(0);
    const real_t f = static_cast<real_t>(frobenius_norm());
    return static_cast<abs_t>(f / std::sqrt(static_cast<real_t>(size())));
  }
  T sum() const
  {
    T s = 0;
    for (std::size_t i = 0; i < size(); ++i)
      s += data[i];
    return s;
  }
  T mean() const { return size() == 0 ? T(0) : static_cast<T>(sum() / static_cast<T>(size())); }
  T min_value() const { return size() == 0 ? T(0) : *std::min_element(data, data + size()); }
  T max_value() const { return size() == 0 ? T(0) : *std::max_element(data, data + size()); }
  // Index (row * cols + col) of the first smallest / largest element.
  unsigned arg_min() const
  {
    return size() == 0 ? 0u : static_cast<unsigned>(std::min_element(data, data + size()) - data);
  }
  unsigned arg_max() const
  {
    return size() == 0 ? 0u : static_cast<unsigned>(std::max_element(data, data + size()) - data);
  }

  // Tests.
  bool is_identity() const
  {
    for (unsigned i = 0; i < num_rows; ++i)
      for (unsigned j = 0; j < num_cols; ++j)
        if (!((*this)(i, j) == (i == j ? T(1) : T(0))))
          return false;
    return true;
  }
  bool is_identity(double tol) const
  {
    for (unsigned i = 0; i < num_rows; ++i)
      for (unsigned j = 0; j < num_cols; ++j)
      {
        const double d = static_cast<double>((*this)(i, j)) - (i == j ? 1.0 : 0.0);
        if (std::fabs(d) > tol)
          return false;
      }
    return true;
  }
  bool is_zero() const
  {
    for (std::size_t i = 0; i < size(); ++i)
      if (!(data[i] == T(0)))
        return false;
    return true;
  }
  bool is_zero(double tol) const
  {
    for (std::size_t i = 0; i < size(); ++i)
      if (std::fabs(static_cast<double>(data[i])) > tol)
        return false;
    return true;
  }
  bool is_finite() const
  {
    for (std::size_t i = 0; i < size(); ++i)
      if (!vnl_math::isfinite(data[i]))
        return false;
    return true;
  }
  bool has_nans() const
  {
    for (std::size_t i = 0; i < size(); ++i)
      if (vnl_math::isnan(data[i]))
        return true;
    return false;
  }
  void assert_size(unsigned r, unsigned c) const
  {
    if (r != num_rows || c != num_cols)
      vnl_error_matrix_dimension("vnl_matrix<T>::assert_size", num_rows, num_cols, r, c);
  }
  void assert_finite() const
  {
    if (!is_finite())
    {
      vnl_error_matrix_dimension("vnl_matrix<T>::assert_finite (matrix has non-finite elements)", num_rows,
                                 num_cols, num_rows, num_cols);
    }
  }

  bool operator_eq(const vnl_matrix<T>& m) const
  {
    return num_rows == m.num_rows && num_cols == m.num_cols && std::equal(data, data + size(), m.data);
  }
  bool operator==(const vnl_matrix<T>& m) const { return operator_eq(m); }
  bool operator!=(const vnl_matrix<T>& m) const { return !operator_eq(m); }

  void swap(vnl_matrix<T>& m)
  {
    if (m_LetArrayManageMemory && m.m_LetArrayManageMemory)
    {
      std::swap(num_rows, m.num_rows);
      std::swap(num_cols, m.num_cols);
      std::swap(data, m.data);
    }
    else
    {
      vnl_matrix<T> tmp(*this);
      *this = m;
      m = tmp;
    }
  }

  // Writes each row as its elements each followed by a blank, then a newline.
  void print(std::ostream& os) const
  {
    for (unsigned i = 0; i < num_rows; ++i)
    {
      for (unsigned j = 0; j < num_cols; ++j)
        print_element_(os, (*this)(i, j)) << ' ';
      os << '\n';
    }
  }
  // Reads rows() x cols() numbers; an empty matrix takes its width from the first line and its height from
  // the number of values up to the end of the stream. False on failure.
  // Running out of memory meanwhile is std::bad_alloc, out of the call, and leaves the matrix as it was.
  bool read_ascii(std::istream& s)
  {
    if (!empty())
    {
      std::vector<T> values(data, data + size()); // replaced one by one as they are read
      vnl_detail::read_passing_exceptions(s, [&]() {
        for (std::size_t i = 0; i < values.size(); ++i)
          s >> values[i];
      });
      std::copy(values.begin(), values.end(), data);
      return !s.fail();
    }
    std::string line;
    // Skip blank lines before the first row.
    std::vector<T> first;
    vnl_detail::read_passing_exceptions(s, [&]() {
      while (first.empty() && std::getline(s, line))
      {
        std::istringstream ls(line);
        vnl_detail::read_passing_exceptions(ls, [&]() {
          T value;
          while (ls >> value)
            first.push_back(value);
        });
      }
    });
    if (first.empty())
      return false;
    std::vector<T> values(first);
    vnl_detail::read_passing_exceptions(s, [&]() {
      T value;
      while (s >> value)
        values.push_back(value);
    });
    const std::size_t c = first.size();
    if (values.size() % c != 0)
      return false;
    set_size(static_cast<unsigned>(values.size() / c), static_cast<unsigned>(c));
    std::copy(values.begin(), values.end(), data);
    return true;
  }
  static vnl_matrix<T> read(std::istream& s)
  {
    vnl_matrix<T> m;
    m.read_ascii(s);
    return m;
  }

protected:
  unsigned num_rows = 0;
  unsigned num_cols = 0;
  T* data = nullptr;
  bool m_LetArrayManageMemory = true;

  // n zeroed elements (null for none).
  static T* new_block_(std::size_t n) { return n != 0 ? new T[n]() : nullptr; }
  // For constructors: the storage first, then the size, so that nothing claims elements it lacks.
  void allocate_(unsigned r, unsigned c)
  {
    data = new_block_(static_cast<std::size_t>(r) * c);
    num_rows = r;
    num_cols = c;
  }
  void copy_construct_(const vnl_matrix<T>& m)
  {
    const std::size_t n = m.size();
    if (n != 0)
    {
      data = new T[n];
      std::copy(m.data, m.data + n, data);
    }
    num_rows = m.num_rows;
    num_cols = m.num_cols;
  }
  // Replaces the storage by block, of r x c elements, allocated already; frees the old one.
  void adopt_(T* block, unsigned r, unsigned c) noexcept
  {
    if (m_LetArrayManageMemory)
      delete[] data;
    data = block;
    num_rows = r;
    num_cols = c;
  }
  void destroy()
  {
    if (m_LetArrayManageMemory)
      delete[] data;
    data = nullptr;
    num_rows = num_cols = 0;
  }
  void check_index_(unsigned r, unsigned c, const char* fcn) const
  {
    if (r >= num_rows)
      vnl_error_matrix_row_index(fcn, r, num_rows);
    if (c >= num_cols)
      vnl_error_matrix_col_index(fcn, c, num_cols);
  }
  void check_same_size_(const vnl_matrix<T>& m, const char* fcn) const
  {
    if (m.num_rows != num_rows || m.num_cols != num_cols)
      vnl_error_matrix_dimension(fcn, num_rows, num_cols, m.num_rows, m.num_cols);
  }
  static std::ostream& print_element_(std::ostream& os, const T& v)
  {
    if constexpr (std::is_same<T, unsigned char>::value || std::is_same<T, signed char>::value)
      return os << static_cast<int>(v);
    else
      return os << v;
  }
};

// Scalar on the left.
template <class T>
inline vnl_matrix<T> operator+(T s, const vnl_matrix<T>& m)
{
  return m + s;
}
template <class T>
inline vnl_matrix<T> operator-(T s, const vnl_matrix<T>& m)
{
  vnl_matrix<T> r(m.rows(), m.cols());
  for (std::size_t i = 0; i < m.size(); ++i)
    r.data_block()[i] = s - m.data_block()[i];
  return r;
}
template <class T>
inline vnl_matrix<T> operator*(T s, const vnl_matrix<T>& m)
{
  return m * s;
}

template <class T>
inline vnl_matrix<T> element_product(const vnl_matrix<T>& a, const vnl_matrix<T>& b)
{
  if (a.rows() != b.rows() || a.cols() != b.cols())
    vnl_error_matrix_dimension("element_product", a.rows(), a.cols(), b.rows(), b.cols());
  vnl_matrix<T> r(a.rows(), a.cols());
  for (std::size_t i = 0; i < a.size(); ++i)
    r.data_block()[i] = a.data_block()[i] * b.data_block()[i];
  return r;
}
template <class T>
inline vnl_matrix<T> element_quotient(const vnl_matrix<T>& a, const vnl_matrix<T>& b)
{
  if (a.rows() != b.rows() || a.cols() != b.cols())
    vnl_error_matrix_dimension("element_quotient", a.rows(), a.cols(), b.rows(), b.cols());
  vnl_matrix<T> r(a.rows(), a.cols());
  for (std::size_t i = 0; i < a.size(); ++i)
    r.data_block()[i] = a.data_block()[i] / b.data_block()[i];
  return r;
}
// u v' (u.size() x v.size()).
template <class T>
inline vnl_matrix<T> outer_product(const vnl_vector<T>& u, const vnl_vector<T>& v)
{
  vnl_matrix<T> r(static_cast<unsigned>(u.size()), static_cast<unsigned>(v.size()));
  for (std::size_t i = 0; i < u.size(); ++i)
    for (std::size_t j = 0; j < v.size(); ++j)
      r(static_cast<unsigned>(i), static_cast<unsigned>(j)) = u[i] * v[j];
  return r;
}
// u' A v.
template <class T>
inline T bracket(const vnl_vector<T>& u, const vnl_matrix<T>& A, const vnl_vector<T>& v)
{
  if (u.size() != A.rows() || v.size() != A.cols())
    vnl_error_matrix_dimension("bracket", A.rows(), A.cols(), u.size(), v.size());
  T s = 0;
  for (unsigned i = 0; i < A.rows(); ++i)
  {
    T r = 0;
    for (unsigned j = 0; j < A.cols(); ++j)
      r += A(i, j) * v[j];
    s += u[i] * r;
  }
  return s;
}
template <class T>
inline vnl_matrix<T> transpose(const vnl_matrix<T>& m)
{
  return m.transpose();
}
template <class T>
inline void swap(vnl_matrix<T>& a, vnl_matrix<T>& b)
{
  a.swap(b);
}

// Vector members that need the matrix.
template <class T>
inline vnl_vector<T> vnl_vector<T>::operator*(const vnl_matrix<T>& M) const
{
  if (num_elmts != M.rows())
    vnl_error_matrix_dimension("vnl_vector<T>::operator*(vnl_matrix)", 1, num_elmts, M.rows(), M.cols());
  vnl_vector<T> r(M.cols());
  vnl_detail::vec_mat(data, M.data_block(), M.rows(), M.cols(), r.data_block());
  return r;
}
template <class T>
inline vnl_vector<T>& vnl_vector<T>::pre_multiply(const vnl_matrix<T>& M)
{
  vnl_vector<T> r = M * (*this);
  return *this = std::move(r);
}
template <class T>
inline vnl_vector<T>& vnl_vector<T>::post_multiply(const vnl_matrix<T>& M)
{
  vnl_vector<T> r = (*this) * M;
  return *this = std::move(r);
}

template <class T>
inline std::ostream& operator<<(std::ostream& os, const vnl_matrix<T>& m)
{
  m.print(os);
  return os;
}
template <class T>
inline std::istream& operator>>(std::istream& is, vnl_matrix<T>& m)
{
  m.read_ascii(is);
  return is;
}

#include <vnl/vnl_matrix_ref.h>

#endif // vnl_matrix_h_
