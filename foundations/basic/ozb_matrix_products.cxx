/*
 * Dense products on vnl matrices, written into a result the caller owns. Each function checks
 * sizes and that the result is not an argument, aborting with a message otherwise, then sizes the
 * result only when its size differs. The products with B or diag(d)*B add whole scaled rows of B
 * into rows of the result through one helper, so inner loops run along contiguous rows; A*B' takes
 * dot products of row pairs instead. The two vector-matrix products differ only in the order rows
 * are accumulated: from the last up, or from the first down.
 */
#include "ozb_matrix_products.h"

#include <cstddef>
#include <cstdlib>
#include <iostream>

namespace
{
[[noreturn]] void fail(const char* what)
{
  std::cerr << what << std::endl;
  std::abort();
}

// Checked by address; writing into an argument would read elements already overwritten.
void check_not_same(const void* result, const void* arg, const char* function)
{
  if (result == arg)
  {
    std::cerr << function << " : the result must not be one of the arguments" << std::endl;
    std::abort();
  }
}

void check_n(int n, unsigned limit, const char* function)
{
  // The sign is tested before the cast, since a negative n cast to unsigned would wrap to a huge
  // value.
  if (n < 0 || static_cast<unsigned>(n) > limit)
  {
    std::cerr << function << " : n = " << n << " not in range 0 <= n <= " << limit << std::endl;
    std::abort();
  }
}

// Resize only when the size differs, then zero.
void size_and_zero(vnl_matrix<double>& M, unsigned r, unsigned c)
{
  // The zero fill is needed because callers accumulate into the result with +=.
  if (M.rows() != r || M.cols() != c)
    M.set_size(r, c);
  M.fill(0.0);
}

// y[k] += a * x[k] for k < n.
inline void add_scaled_row(double* __restrict y, const double* __restrict x, double a,
                           std::size_t n)
{
  for (std::size_t k = 0; k < n; ++k)
    y[k] += a * x[k];
}
} // namespace

void ozb_matrix_product(vnl_matrix<double>& AB, const vnl_matrix<double>& A,
                        const vnl_matrix<double>& B)
{
  if (B.rows() != A.cols())
    fail("Product : B.rows != A.cols");
  check_not_same(&AB, &A, "ozb_matrix_product");
  check_not_same(&AB, &B, "ozb_matrix_product");

  const unsigned nr = A.rows();
  const unsigned nk = A.cols();
  const unsigned nc = B.cols();
  size_and_zero(AB, nr, nc);
  for (unsigned i = 0; i < nr; ++i)
  {
    const double* a = A[i];
    double* ab = AB[i];
    for (unsigned j = 0; j < nk; ++j)
    {
      // A zero element skips a whole row of B, so an infinity or NaN in that row never reaches the
      // result.
      if (a[j] != 0.0)
        add_scaled_row(ab, B[j], a[j], nc);
    }
  }
}

void ozb_matrix_product_a_bt(vnl_matrix<double>& ABt, const vnl_matrix<double>& A,
                             const vnl_matrix<double>& B, int n)
{
  // Both A and B rows are read up to n, so n must fit the narrower of the two.
  check_n(n, A.cols() < B.cols() ? A.cols() : B.cols(), "ozb_matrix_product_a_bt");
  check_not_same(&ABt, &A, "ozb_matrix_product_a_bt");
  check_not_same(&ABt, &B, "ozb_matrix_product_a_bt");

  const unsigned nr = A.rows();
  const unsigned nc = B.rows();
  // Not zeroed: every element is assigned below. n = 0 gives all zeros.
  if (ABt.rows() != nr || ABt.cols() != nc)
    ABt.set_size(nr, nc);
  const std::size_t len = static_cast<std::size_t>(n);
  for (unsigned i = 0; i < nr; ++i)
  {
    const double* a = A[i];
    double* out = ABt[i];
    for (unsigned j = 0; j < nc; ++j)
    {
      const double* b = B[j];
      double sum = 0.0;
      for (std::size_t k = 0; k < len; ++k)
        sum += a[k] * b[k];
      out[j] = sum;
    }
  }
}

void ozb_matrix_product_a_bt(vnl_matrix<double>& ABt, const vnl_matrix<double>& A,
                             const vnl_matrix<double>& B)
{
  ozb_matrix_product_a_bt(ABt, A, B, static_cast<int>(A.cols()));
}

void JV_ProductAtB(vnl_matrix<double>& AtB, const vnl_matrix<double>& A,
                   const vnl_matrix<double>& B, int n)
{
  // Row i of A is paired with row i of B: a[j] times row i of B goes into row j of the result. For
  // A 3x2, B 3x4 and n = 2 the result is 2x4.
  if (A.rows() != B.rows())
    fail("JV_ProductAtB : B.rows != A.rows");
  check_n(n, A.cols(), "JV_ProductAtB");
  check_not_same(&AtB, &A, "JV_ProductAtB");
  check_not_same(&AtB, &B, "JV_ProductAtB");

  const unsigned nr = A.rows();
  const unsigned nc = B.cols();
  const unsigned nn = static_cast<unsigned>(n);
  size_and_zero(AtB, nn, nc);
  for (unsigned i = 0; i < nr; ++i)
  {
    const double* a = A[i];
    const double* b = B[i];
    for (unsigned j = 0; j < nn; ++j)
      add_scaled_row(AtB[j], b, a[j], nc);
  }
}

void JV_ProductAtB(vnl_matrix<double>& AtB, const vnl_matrix<double>& A,
                   const vnl_matrix<double>& B)
{
  JV_ProductAtB(AtB, A, B, static_cast<int>(A.cols()));
}

void ozb_matrix_product_adb(vnl_matrix<double>& ADB, const vnl_matrix<double>& A,
                            const vnl_vector<double>& d, const vnl_matrix<double>& B)
{
  if (B.rows() != A.cols())
    fail("ozb_matrix_product_adb : B.rows != A.cols");
  // A longer d is allowed; its extra elements are ignored.
  if (d.size() < A.cols())
    fail("ozb_matrix_product_adb : d.size() < A.cols");
  check_not_same(&ADB, &A, "ozb_matrix_product_adb");
  check_not_same(&ADB, &B, "ozb_matrix_product_adb");

  const unsigned nr = A.rows();
  const unsigned nk = A.cols();
  const unsigned nc = B.cols();
  size_and_zero(ADB, nr, nc);
  for (unsigned i = 0; i < nr; ++i)
  {
    const double* a = A[i];
    double* out = ADB[i];
    for (unsigned j = 0; j < nk; ++j)
    {
      const double f = d[j] * a[j];
      if (f != 0.0)
        add_scaled_row(out, B[j], f, nc);
    }
  }
}

void ozb_matrix_vector_product(const vnl_matrix<double>& M, const vnl_vector<double>& v,
                               vnl_vector<double>& r)
{
  // A shorter v is allowed; only the first v.size() columns of M are used.
  if (v.size() > M.cols())
    fail("ozb_matrix_vector_product : v.size() > M.cols");
  check_not_same(&r, &v, "ozb_matrix_vector_product");

  const std::size_t nr = M.rows();
  const std::size_t nc = M.cols();
  const std::size_t nv = v.size();
  // Not zeroed: every element is assigned below.
  if (r.size() != nr)
    r.set_size(nr);
  const double* __restrict x = v.data_block();
  double* __restrict y = r.data_block();

  // Four rows at a time: independent sums, each still accumulated from the last column down.
  std::size_t i = 0;
  for (; i + 4 <= nr; i += 4)
  {
    // The next three rows are found by offsets of nc, since a vnl_matrix stores its rows one after
    // another.
    const double* m0 = M[static_cast<unsigned>(i)];
    const double* m1 = m0 + nc;
    const double* m2 = m1 + nc;
    const double* m3 = m2 + nc;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    // Runs j from nv-1 down to 0; with nv = 0 the body never runs and the sums stay zero.
    for (std::size_t j = nv; j-- > 0;)
    {
      const double xj = x[j];
      s0 += m0[j] * xj;
      s1 += m1[j] * xj;
      s2 += m2[j] * xj;
      s3 += m3[j] * xj;
    }
    y[i] = s0;
    y[i + 1] = s1;
    y[i + 2] = s2;
    y[i + 3] = s3;
  }
  // Rows left over from the blocks of four: for nr = 7, one block then three single rows.
  for (; i < nr; ++i)
  {
    const double* m0 = M[static_cast<unsigned>(i)];
    double s0 = 0.0;
    for (std::size_t j = nv; j-- > 0;)
      s0 += m0[j] * x[j];
    y[i] = s0;
  }
}

namespace
{
// The checks of the vector-matrix products, reported under the name who.
void check_vector_matrix_sizes(const vnl_vector<double>& v, const vnl_matrix<double>& M,
                               const vnl_vector<double>& r, const char* who)
{
  // r.size() is the number of columns read, so it cannot exceed M.cols().
  if (r.size() > M.cols())
  {
    std::cerr << who << " : r.size() > M.cols" << std::endl;
    std::abort();
  }
  // Every row of M is weighted by v[i], so v must cover all rows.
  if (v.size() < M.rows())
  {
    std::cerr << who << " : v.size() < M.rows" << std::endl;
    std::abort();
  }
  check_not_same(&r, &v, who);
}
} // namespace

void ozb_vector_matrix_product(const vnl_vector<double>& v, const vnl_matrix<double>& M,
                               vnl_vector<double>& r)
{
  check_vector_matrix_sizes(v, M, r, "ozb_vector_matrix_product");
  const std::size_t nc = r.size();
  r.fill(0.0);
  double* y = r.data_block();
  for (unsigned i = M.rows(); i-- > 0;)
    add_scaled_row(y, M[i], v[i], nc);
}

void ozb_vector_matrix_product_rows_down(const vnl_vector<double>& v, const vnl_matrix<double>& M,
                                         vnl_vector<double>& r)
{
  check_vector_matrix_sizes(v, M, r, "ozb_vector_matrix_product_rows_down");
  const std::size_t nc = r.size();
  const std::size_t nr = M.rows();
  const std::size_t stride = M.cols();
  r.fill(0.0);
  double* __restrict y = r.data_block();
  const double* row = M.data_block();
  // nc rounded down to a multiple of four: nc = 10 gives 8, leaving two for the tail loop.
  const std::size_t nc4 = nc & ~std::size_t(3);
  // row advances by the full width M.cols() even when only the first nc columns are read.
  for (std::size_t i = 0; i < nr; ++i, row += stride)
  {
    const double* __restrict m = row;
    const double a = v[static_cast<unsigned>(i)];
    // Written four at a time so that the compiler keeps the loop vectorised; each element still
    // gets exactly y[k] + m[k] * a.
    std::size_t k = 0;
    for (; k < nc4; k += 4)
    {
      const double y0 = y[k] + m[k] * a;
      const double y1 = y[k + 1] + m[k + 1] * a;
      const double y2 = y[k + 2] + m[k + 2] * a;
      const double y3 = y[k + 3] + m[k + 3] * a;
      y[k] = y0;
      y[k + 1] = y1;
      y[k + 2] = y2;
      y[k + 3] = y3;
    }
    for (; k < nc; ++k)
      y[k] = y[k] + m[k] * a;
  }
}
