// Cholesky factorisation in the column order of the classical positive-definite routine (it reports the
// first leading minor that is not positive definite); the condition estimate comes from Eigen.

#include <vnl/algo/vnl_cholesky.h>

#include <cmath>
#include <iostream>

#include <Eigen/Cholesky>
#include <Eigen/Core>

namespace
{
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ColMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
} // namespace

vnl_cholesky::vnl_cholesky(const vnl_matrix<double>& M, Operation mode)
  : L_(M.rows(), M.cols()), rcond_(0.0), num_dims_rank_def_(0)
{
  if (M.rows() != M.cols())
    vnl_error_matrix_nonsquare("vnl_cholesky");
  const unsigned n = M.rows();
  // Only the two opposite corner entries are compared, and the check just warns and goes on.
  if (n > 0 && std::fabs(M(0, n - 1) - M(n - 1, 0)) > 1e-8)
    std::cerr << "vnl_cholesky: WARNING: unsymmetric: " << M << '\n';

  // Row j of L from the lower triangle of M: L(j,k) = (M(j,k) - sum_i<k L(k,i) L(j,i)) / L(k,k).
  for (unsigned j = 0; j < n; ++j)
  {
    // s collects the squares of row j's off-diagonal entries. For M = [[4,2],[2,3]], row 0 gives
    // L(0,0) = 2; row 1 gives L(1,0) = 2/2 = 1, s = 1 and L(1,1) = sqrt(3-1).
    double s = 0.0;
    for (unsigned k = 0; k < j; ++k)
    {
      double t = M(j, k);
      for (unsigned i = 0; i < k; ++i)
        t -= L_(k, i) * L_(j, i);
      t /= L_(k, k);
      L_(j, k) = t;
      s += t * t;
    }
    s = M(j, j) - s;
    // Written as !(s > 0) so that a NaN pivot also stops the loop. The count is the order of the
    // failing leading minor: [[1,2],[2,1]] leaves s = 1-4 = -3 at j = 1, giving 2. Rows after j
    // stay uncomputed.
    if (!(s > 0.0))
    {
      num_dims_rank_def_ = static_cast<int>(j + 1);
      break;
    }
    L_(j, j) = std::sqrt(s);
  }

  if (mode == estimate_condition)
  {
    nullvector_.set_size(n);
    if (num_dims_rank_def_ == 0 && n > 0)
    {
      const Eigen::Map<const RowMajor> a(M.data_block(), n, n);
      // The mapped view reads M row-major; copying it into a column-major matrix gives Eigen's LLT
      // its own layout.
      const ColMajor ac = a;
      Eigen::LLT<ColMajor, Eigen::Lower> llt(ac);
      rcond_ = llt.info() == Eigen::Success ? llt.rcond() : 0.0;
      // A vector close to the null space: inverse iteration from the ones vector.
      vnl_vector<double> z(n, 1.0);
      // Each solve applies M^-1, which most enlarges the component along the eigenvector of the
      // smallest eigenvalue. Normalising keeps the values finite and is skipped when the norm is
      // zero or not finite.
      for (int it = 0; it < 10; ++it)
      {
        solve_in_place_(z.data_block());
        const double mag = z.two_norm();
        if (mag > 0.0 && std::isfinite(mag))
          z /= mag;
      }
      nullvector_ = z;
    }
    if (num_dims_rank_def_ != 0)
      std::cerr << "vnl_cholesky: rcond=" << rcond_ << " so " << num_dims_rank_def_
                << " dimensions of non-posdeffness\n";
  }
  else if (mode == verbose && num_dims_rank_def_ != 0)
    std::cerr << "vnl_cholesky: " << num_dims_rank_def_ << " dimensions of non-posdeffness\n";
}

void vnl_cholesky::solve_in_place_(double* x) const
{
  // Both passes read L only on and below the diagonal; the back pass uses column i of L as row i
  // of L'.
  const unsigned n = L_.rows();
  // L y = b, then L' x = y.
  for (unsigned i = 0; i < n; ++i)
  {
    double t = x[i];
    const double* row = L_[i];
    for (unsigned k = 0; k < i; ++k)
      t -= row[k] * x[k];
    x[i] = t / row[i];
  }
  for (unsigned i = n; i-- > 0;)
  {
    double t = x[i];
    for (unsigned k = i + 1; k < n; ++k)
      t -= L_(k, i) * x[k];
    x[i] = t / L_(i, i);
  }
}

vnl_vector<double> vnl_cholesky::solve(const vnl_vector<double>& b) const
{
  if (b.size() != L_.rows())
    vnl_error_vector_dimension("vnl_cholesky::solve", b.size(), L_.rows());
  vnl_vector<double> x(b.size());
  if (num_dims_rank_def_ != 0)
    return x;
  x = b;
  solve_in_place_(x.data_block());
  return x;
}

double vnl_cholesky::determinant() const
{
  if (num_dims_rank_def_ != 0)
    return 0.0;
  // det M = det(L)^2 = (product of L's diagonal)^2. In the example above, (2*sqrt(2))^2 = 8 = 4*3
  // - 2*2.
  double d = 1.0;
  for (unsigned i = 0; i < L_.rows(); ++i)
    d *= L_(i, i);
  return d * d;
}

vnl_matrix<double> vnl_cholesky::inverse() const
{
  const unsigned n = L_.rows();
  vnl_matrix<double> inv(n, n);
  if (num_dims_rank_def_ != 0)
  {
    std::cerr << "vnl_cholesky: Calling inverse() on rank-deficient matrix\n";
    return inv;
  }
  vnl_vector<double> col(n);
  for (unsigned j = 0; j < n; ++j)
  {
    // Column j of the inverse is the solution of M x = e_j.
    col.fill(0.0);
    col[j] = 1.0;
    solve_in_place_(col.data_block());
    inv.set_column(j, col);
  }
  // Symmetrise the rounding.
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = i + 1; j < n; ++j)
      inv(i, j) = inv(j, i) = 0.5 * (inv(i, j) + inv(j, i));
  return inv;
}

vnl_matrix<double> vnl_cholesky::lower_triangle() const { return L_; }

vnl_matrix<double> vnl_cholesky::upper_triangle() const { return L_.transpose(); }
