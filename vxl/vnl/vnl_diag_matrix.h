/*
 * Represents a square diagonal matrix by one vnl_vector holding its diagonal, so storage and most
 * operations grow linearly with the size. Sizes, element access, iteration and data_block all go
 * to that vector. An off-diagonal element reads as zero and cannot be written. Products with full
 * matrices scale the rows or columns of a copy, while products with vectors and with other
 * diagonal matrices multiply elementwise. Sums and differences with full matrices first expand the
 * diagonal matrix to a dense vnl_matrix.
 */
#ifndef vnl_diag_matrix_h_
#define vnl_diag_matrix_h_
// vnl_diag_matrix<T>: a square diagonal matrix stored as its diagonal vector.
// operator<< prints "diag([ " then each diagonal element followed by a blank, then "])".

#include <cstddef>
#include <ostream>

#include <vnl/vnl_error.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

template <class T>
class vnl_diag_matrix
{
public:
  typedef T element_type;
  typedef T* iterator;
  typedef const T* const_iterator;

  vnl_diag_matrix() = default;
  // An nn x nn matrix; the diagonal's initial values are whatever vnl_vector(nn) gives.
  explicit vnl_diag_matrix(unsigned nn) : diagonal_(nn) {}
  vnl_diag_matrix(unsigned nn, const T& value) : diagonal_(nn, value) {}
  // The vector's length becomes both the row and the column count.
  explicit vnl_diag_matrix(const vnl_vector<T>& that) : diagonal_(that) {}

  unsigned rows() const { return static_cast<unsigned>(diagonal_.size()); }
  unsigned cols() const { return static_cast<unsigned>(diagonal_.size()); }
  unsigned columns() const { return cols(); }
  unsigned size() const { return rows(); }
  bool empty() const { return diagonal_.empty(); }
  void set_size(unsigned n) { diagonal_.set_size(n); }
  void resize(unsigned n) { diagonal_.set_size(n); }
  void clear() { diagonal_.clear(); }

  // Element (r, c): the diagonal element when r == c, else zero.
  T operator()(unsigned r, unsigned c) const { return r == c ? diagonal_[r] : T(0); }
  // Single-index access addresses the i-th diagonal element, with no bounds check.
  T& operator()(unsigned i) { return diagonal_[i]; }
  const T& operator()(unsigned i) const { return diagonal_[i]; }
  T& operator[](unsigned i) { return diagonal_[i]; }
  const T& operator[](unsigned i) const { return diagonal_[i]; }
  T get(unsigned r, unsigned c) const
  {
    // Unlike operator(), get checks both indices and aborts with a message when one is out of
    // range.
    if (r >= rows())
      vnl_error_matrix_row_index("vnl_diag_matrix::get", r, rows());
    if (c >= cols())
      vnl_error_matrix_col_index("vnl_diag_matrix::get", c, cols());
    return (*this)(r, c);
  }
  // Only diagonal elements can be set.
  void put(unsigned r, unsigned c, const T& v)
  {
    // An off-diagonal or out-of-range position is reported as a row-index error and aborts,
    // because only the diagonal has storage.
    if (r != c || r >= rows())
      vnl_error_matrix_row_index("vnl_diag_matrix::put", r, rows());
    diagonal_[r] = v;
  }

  const vnl_vector<T>& diagonal() const { return diagonal_; }
  vnl_vector<T> get_diagonal() const { return diagonal_; }
  vnl_diag_matrix<T>& set_diagonal(const vnl_vector<T>& v)
  {
    diagonal_ = v;
    return *this;
  }
  vnl_diag_matrix<T>& set(const vnl_vector<T>& v) { return set_diagonal(v); }
  vnl_diag_matrix<T>& fill_diagonal(const T& v)
  {
    diagonal_.fill(v);
    return *this;
  }
  vnl_diag_matrix<T>& fill(const T& v) { return fill_diagonal(v); }
  // Only the diagonal is stored, so filling it with 1 yields the identity of the current size.
  vnl_diag_matrix<T>& set_identity() { return fill_diagonal(T(1)); }

  T* data_block() { return diagonal_.data_block(); }
  const T* data_block() const { return diagonal_.data_block(); }
  iterator begin() { return diagonal_.begin(); }
  iterator end() { return diagonal_.end(); }
  const_iterator begin() const { return diagonal_.begin(); }
  const_iterator end() const { return diagonal_.end(); }

  // Replaces every diagonal element by its reciprocal; zero elements stay zero.
  void invert_in_place()
  {
    for (T& x : diagonal_)
      x = (x == T(0)) ? T(0) : static_cast<T>(T(1) / x);
  }
  T determinant() const
  {
    // Product of the diagonal; an empty matrix gives 1, e.g. diagonal {2, 3, 4} gives 24.
    T d = 1;
    for (const T& x : diagonal_)
      d *= x;
    return d;
  }
  // x with D x = b (b has size() elements).
  vnl_vector<T> solve(const vnl_vector<T>& b) const
  {
    // The right-hand side must match the size, else the call aborts.
    if (b.size() != diagonal_.size())
      vnl_error_vector_dimension("vnl_diag_matrix::solve", b.size(), diagonal_.size());
    vnl_vector<T> x(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
      x[i] = b[i] / diagonal_[i];
    return x;
  }
  void solve(const vnl_vector<T>& b, vnl_vector<T>* out) const { *out = solve(b); }

  vnl_matrix<T> as_matrix() const
  {
    // Starts from an all-zero dense matrix, so only the diagonal needs writing.
    vnl_matrix<T> m(rows(), cols(), T(0));
    for (unsigned i = 0; i < rows(); ++i)
      m(i, i) = diagonal_[i];
    return m;
  }
  vnl_matrix<T> asMatrix() const { return as_matrix(); }
  // This implicit conversion lets a diagonal matrix be passed wherever a vnl_matrix is expected,
  // at the cost of a dense copy.
  operator vnl_matrix<T>() const { return as_matrix(); }

  vnl_diag_matrix<T>& operator*=(T v)
  {
    // Scaling the diagonal scales the whole matrix, since off-diagonal zeros stay zero.
    diagonal_ *= v;
    return *this;
  }
  vnl_diag_matrix<T>& operator/=(T v)
  {
    diagonal_ /= v;
    return *this;
  }
  // Equality compares only the diagonals, including their lengths.
  bool operator==(const vnl_diag_matrix<T>& d) const { return diagonal_ == d.diagonal_; }
  bool operator!=(const vnl_diag_matrix<T>& d) const { return !(*this == d); }

private:
  vnl_vector<T> diagonal_;
};

template <class T>
inline std::ostream& operator<<(std::ostream& os, const vnl_diag_matrix<T>& d)
{
  os << "diag([ ";
  for (unsigned i = 0; i < d.rows(); ++i)
  {
    // Char element types are widened to int so they print as numbers rather than characters.
    if constexpr (std::is_same<T, unsigned char>::value || std::is_same<T, signed char>::value)
      os << static_cast<int>(d[i]) << ' ';
    else
      os << d[i] << ' ';
  }
  return os << "])";
}

// D * M, M * D (each row / column scaled).
template <class T>
inline vnl_matrix<T> operator*(const vnl_diag_matrix<T>& D, const vnl_matrix<T>& A)
{
  // D is square, so D times A needs D's size to equal A's row count.
  if (D.cols() != A.rows())
    vnl_error_matrix_dimension("vnl_diag_matrix * vnl_matrix", D.rows(), D.cols(), A.rows(), A.cols());
  vnl_matrix<T> r(A);
  for (unsigned i = 0; i < r.rows(); ++i)
    r.scale_row(i, D[i]);
  return r;
}
template <class T>
inline vnl_matrix<T> operator*(const vnl_matrix<T>& A, const vnl_diag_matrix<T>& D)
{
  if (A.cols() != D.rows())
    vnl_error_matrix_dimension("vnl_matrix * vnl_diag_matrix", A.rows(), A.cols(), D.rows(), D.cols());
  vnl_matrix<T> r(A);
  // Column j of A*D is column j of A times D[j].
  for (unsigned j = 0; j < r.cols(); ++j)
    r.scale_column(j, D[j]);
  return r;
}
template <class T>
inline vnl_vector<T> operator*(const vnl_diag_matrix<T>& D, const vnl_vector<T>& v)
{
  // D times a vector multiplies elementwise; length checks are left to element_product.
  return element_product(D.diagonal(), v);
}
template <class T>
inline vnl_vector<T> operator*(const vnl_vector<T>& v, const vnl_diag_matrix<T>& D)
{
  return element_product(v, D.diagonal());
}
template <class T>
inline vnl_diag_matrix<T> operator*(const vnl_diag_matrix<T>& A, const vnl_diag_matrix<T>& B)
{
  // The product of two diagonal matrices is diagonal, so only the diagonals are multiplied.
  return vnl_diag_matrix<T>(element_product(A.diagonal(), B.diagonal()));
}
template <class T>
inline vnl_diag_matrix<T> operator+(const vnl_diag_matrix<T>& A, const vnl_diag_matrix<T>& B)
{
  return vnl_diag_matrix<T>(A.diagonal() + B.diagonal());
}
template <class T>
inline vnl_diag_matrix<T> operator-(const vnl_diag_matrix<T>& A, const vnl_diag_matrix<T>& B)
{
  return vnl_diag_matrix<T>(A.diagonal() - B.diagonal());
}
template <class T>
inline vnl_matrix<T> operator+(const vnl_diag_matrix<T>& D, const vnl_matrix<T>& A)
{
  // These mixed sums need the dense form, because A's off-diagonal elements must survive in the
  // result.
  return D.as_matrix() + A;
}
template <class T>
inline vnl_matrix<T> operator+(const vnl_matrix<T>& A, const vnl_diag_matrix<T>& D)
{
  return A + D.as_matrix();
}
template <class T>
inline vnl_matrix<T> operator-(const vnl_diag_matrix<T>& D, const vnl_matrix<T>& A)
{
  return D.as_matrix() - A;
}
template <class T>
inline vnl_matrix<T> operator-(const vnl_matrix<T>& A, const vnl_diag_matrix<T>& D)
{
  return A - D.as_matrix();
}

#endif // vnl_diag_matrix_h_
