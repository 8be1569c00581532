// Singular value decomposition through Eigen over the contiguous row-major storage.

#include <vnl/algo/vnl_svd.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include <Eigen/Core>
#include <Eigen/SVD>

namespace
{
// Matches vnl_matrix's contiguous row-major storage, so Eigen::Map can view M without copying.
template <class T>
using RowMajor = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

//: The decomposition of a (thin U, full V) for every element type: float matrices are decomposed in
//  double, which is at least as accurate and keeps Eigen's decompositions instantiated once.
void decompose(const Eigen::MatrixXd& a, Eigen::MatrixXd& u, Eigen::MatrixXd& v, Eigen::VectorXd& w)
{
  // Small problems by one-sided Jacobi (most accurate); larger ones by divide and conquer.
  if (std::min(a.rows(), a.cols()) <= 16)
  {
    // Thin U is m x min(m,n) and full V is n x n. Both solvers return the singular values in
    // decreasing order.
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeFullV);
    u = svd.matrixU();
    v = svd.matrixV();
    w = svd.singularValues();
  }
  else
  {
    Eigen::BDCSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeFullV);
    u = svd.matrixU();
    v = svd.matrixV();
    w = svd.singularValues();
  }
}
} // namespace

template <class T>
vnl_svd<T>::vnl_svd(const vnl_matrix<T>& M, double zero_out_tol)
  : m_(M.rows()), n_(M.cols()), U_(m_, n_), W_(n_), Winverse_(n_), V_(n_, n_), rank_(0), last_tol_(0),
    valid_(true)
{
  // An empty matrix skips the decomposition; zero_out_absolute(0) only sets the tolerance, the
  // rank and the inverses from W_.
  if (m_ == 0 || n_ == 0)
  {
    zero_out_absolute(0.0);
    return;
  }
  if (!M.is_finite())
  {
    std::cerr << "vnl_svd<T>::vnl_svd() -- Warning, suspicious return value from the decomposition: the "
              << M.rows() << " x " << M.cols() << " matrix has non-finite elements\n";
    // Returns before any part is filled in, with rank 0.
    valid_ = false;
    rank_ = 0;
    return;
  }

  const Eigen::Map<const RowMajor<T>> A(M.data_block(), m_, n_);
  Eigen::MatrixXd u, v;
  Eigen::VectorXd w;
  decompose(A.template cast<double>(), u, v, w);

  // Only the first k columns of U_ and the first k entries of W_ are assigned here; when m >= n,
  // that is all of them.
  const unsigned k = static_cast<unsigned>(w.size()); // min(m, n)
  for (unsigned i = 0; i < m_; ++i)
    for (unsigned j = 0; j < k; ++j)
      U_(i, j) = static_cast<T>(u(i, j));
  for (unsigned i = 0; i < n_; ++i)
    for (unsigned j = 0; j < n_; ++j)
      V_(i, j) = static_cast<T>(v(i, j));
  for (unsigned i = 0; i < k; ++i)
    W_(i) = static_cast<singval_t>(w(i));

  // The sign of the tolerance selects the mode: -1e-6 with w_max = 10 zeroes every |w| <= 1e-5.
  if (zero_out_tol >= 0)
    zero_out_absolute(zero_out_tol);
  else
    zero_out_relative(-zero_out_tol);
}

template <class T>
void vnl_svd<T>::zero_out_absolute(double tol)
{
  last_tol_ = tol;
  // rank starts at the number of values and drops by one for each zeroed value. W = (5, 1e-9, 0)
  // with tol 1e-8 gives rank 1 and Winverse = (0.2, 0, 0).
  rank_ = W_.rows();
  for (unsigned k = 0; k < W_.rows(); ++k)
  {
    singval_t& weight = W_(k);
    if (std::fabs(static_cast<double>(weight)) <= tol)
    {
      Winverse_(k) = 0;
      weight = 0;
      --rank_;
    }
    else
      Winverse_(k) = singval_t(1) / weight;
  }
}

template <class T>
void vnl_svd<T>::zero_out_relative(double tol)
{
  zero_out_absolute(tol * std::fabs(static_cast<double>(sigma_max())));
}

template <class T>
typename vnl_svd<T>::singval_t vnl_svd<T>::well_condition() const
{
  const singval_t mx = sigma_max();
  return mx == singval_t(0) ? singval_t(0) : sigma_min() / mx;
}

template <class T>
typename vnl_svd<T>::singval_t vnl_svd<T>::determinant_magnitude() const
{
  // For a square matrix this is |det M|; with no singular values it is 0.
  singval_t product = W_.size() ? singval_t(1) : singval_t(0);
  for (unsigned k = 0; k < W_.size(); ++k)
    product *= W_(k);
  return product;
}

template <class T>
vnl_matrix<T> vnl_svd<T>::pinverse(unsigned int rnk) const
{
  // Because the values are in decreasing order, the zeroed ones come last, so the first min(rnk,
  // rank) columns carry the nonzero values.
  rnk = std::min(rnk, rank_);
  // V diag(1/w) U'
  vnl_matrix<T> VW(V_);
  for (unsigned j = 0; j < n_; ++j)
    VW.scale_column(j, j < rnk ? static_cast<T>(Winverse_(j)) : T(0));
  return VW * U_.transpose();
}

template <class T>
vnl_matrix<T> vnl_svd<T>::tinverse(unsigned int rnk) const
{
  return pinverse(rnk).transpose();
}

template <class T>
vnl_matrix<T> vnl_svd<T>::recompose(unsigned int rnk) const
{
  rnk = std::min(rnk, rank_);
  vnl_matrix<T> UW(U_);
  for (unsigned j = 0; j < n_; ++j)
    UW.scale_column(j, j < rnk ? static_cast<T>(W_(j)) : T(0));
  return UW * V_.transpose();
}

template <class T>
vnl_vector<T> vnl_svd<T>::solve(const vnl_vector<T>& y) const
{
  if (y.size() != m_)
    vnl_error_vector_dimension("vnl_svd<T>::solve", y.size(), m_);
  // Multiplying the row vector y by U_ gives U' y, one entry per column of U.
  vnl_vector<T> x = y * U_; // U' y
  for (unsigned i = 0; i < x.size(); ++i)
  {
    const singval_t weight = W_(i);
    // Zero singular values give zero components, so the result is the minimum-norm least-squares
    // solution.
    x[i] = weight != singval_t(0) ? static_cast<T>(x[i] / weight) : T(0);
  }
  return V_ * x;
}

template <class T>
vnl_matrix<T> vnl_svd<T>::solve(const vnl_matrix<T>& B) const
{
  if (B.rows() != m_)
    vnl_error_matrix_dimension("vnl_svd<T>::solve", m_, n_, B.rows(), B.cols());
  vnl_matrix<T> x = U_.transpose() * B;
  for (unsigned i = 0; i < x.rows(); ++i)
  {
    const singval_t weight = W_(i);
    x.scale_row(i, weight != singval_t(0) ? static_cast<T>(singval_t(1) / weight) : T(0));
  }
  return V_ * x;
}

template <class T>
void vnl_svd<T>::solve(const T* rhs, T* lhs) const
{
  // Reads m_ values from rhs and writes n_ values to lhs.
  const vnl_vector<T> x = solve(vnl_vector<T>(rhs, m_));
  x.copy_out(lhs);
}

template <class T>
void vnl_svd<T>::solve_preinverted(const vnl_vector<T>& y, vnl_vector<T>* out) const
{
  if (y.size() != m_)
    vnl_error_vector_dimension("vnl_svd<T>::solve_preinverted", y.size(), m_);
  vnl_vector<T> x = y * U_;
  // Winverse_ holds 0 wherever W_ was zeroed, so this matches solve without dividing.
  for (unsigned i = 0; i < x.size(); ++i)
    x[i] = static_cast<T>(x[i] * Winverse_(i));
  *out = V_ * x;
}

template <class T>
vnl_matrix<T> vnl_svd<T>::nullspace() const
{
  // The dimension is n - rank: a 3 x 3 matrix of rank 2 gives the last column of V.
  return nullspace(static_cast<int>(n_) - static_cast<int>(rank_));
}

template <class T>
vnl_matrix<T> vnl_svd<T>::nullspace(int k) const
{
  // k is clamped to 0..n, and the extract starts at column n - kk, so it takes the last kk
  // columns.
  const unsigned kk = static_cast<unsigned>(std::max(0, std::min(k, static_cast<int>(n_))));
  return V_.extract(V_.rows(), kk, 0, n_ - kk);
}

template <class T>
vnl_matrix<T> vnl_svd<T>::left_nullspace() const
{
  return left_nullspace(static_cast<int>(n_) - static_cast<int>(rank_));
}

template <class T>
vnl_matrix<T> vnl_svd<T>::left_nullspace(int k) const
{
  const unsigned kk = static_cast<unsigned>(std::max(0, std::min(k, static_cast<int>(n_))));
  return U_.extract(U_.rows(), kk, 0, n_ - kk);
}

template <class T>
vnl_vector<T> vnl_svd<T>::nullvector() const
{
  if (n_ == 0)
    return vnl_vector<T>();
  // The last column of V pairs with the smallest singular value.
  return V_.get_column(n_ - 1);
}

template <class T>
vnl_vector<T> vnl_svd<T>::left_nullvector() const
{
  if (n_ == 0)
    return vnl_vector<T>();
  // This is the last column of U that the decomposition filled, paired with the smallest of the
  // min(m,n) computed values.
  return U_.get_column(std::min(m_, n_) - 1);
}

template class vnl_svd<double>;
template class vnl_svd<float>;
