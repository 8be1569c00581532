// Symmetric eigensystems through Eigen's self-adjoint solver (ascending eigenvalues).

#include <vnl/algo/vnl_symmetric_eigensystem.h>

#include <cmath>
#include <iostream>

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

namespace
{
// Matches vnl_matrix's row-major storage for a copy-free Eigen::Map; the solver itself works on a
// column-major matrix.
template <class T>
using RowMajor = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
template <class T>
using ColMajor = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
} // namespace

template <class T>
bool vnl_symmetric_eigensystem_compute(const vnl_matrix<T>& A, vnl_matrix<T>& V, vnl_vector<T>& D)
{
  if (A.rows() != A.cols())
    vnl_error_matrix_nonsquare("vnl_symmetric_eigensystem_compute");
  const unsigned n = A.rows();
  // The outputs are sized before any early return, so even a failure leaves V at n x n and D at
  // length n.
  V.set_size(n, n);
  D.set_size(n);
  if (n == 0)
    return true;
  if (!A.is_finite())
  {
    std::cerr << "vnl_symmetric_eigensystem: matrix has non-finite elements\n";
    V.set_identity();
    D.fill(T(0));
    return false;
  }
  // The lower triangle of the row-major matrix, symmetrised, in double precision.
  const Eigen::Map<const RowMajor<T>> a(A.data_block(), n, n);
  // Float input is solved in double, and the self-adjoint solver reads only the lower triangle.
  ColMajor<double> ad = a.template cast<double>();
  Eigen::SelfAdjointEigenSolver<ColMajor<double>> es(ad, Eigen::ComputeEigenvectors);
  if (es.info() != Eigen::Success)
  {
    // The number printed after "ierr =" is the matrix order n.
    std::cerr << "vnl_symmetric_eigensystem: ierr = " << n << '\n';
    V.set_identity();
    D.fill(T(0));
    return false;
  }
  for (unsigned i = 0; i < n; ++i)
  {
    // Eigenvalues come out ascending and eigenvectors as unit columns, so column k of V stays
    // paired with D[k].
    D[i] = static_cast<T>(es.eigenvalues()(i));
    for (unsigned j = 0; j < n; ++j)
      V(i, j) = static_cast<T>(es.eigenvectors()(i, j));
  }
  return true;
}

template <class T>
vnl_symmetric_eigensystem<T>::vnl_symmetric_eigensystem(const vnl_matrix<T>& M) : n_(M.rows())
{
  vnl_vector<T> d;
  // The result of the compute call is not kept; after a failure V is the identity and D is zero.
  vnl_symmetric_eigensystem_compute(M, V, d);
  D.set_diagonal(d);
}

template <class T>
vnl_vector<T> vnl_symmetric_eigensystem<T>::get_eigenvector(int i) const
{
  return V.get_column(static_cast<unsigned>(i));
}

template <class T>
T vnl_symmetric_eigensystem<T>::get_eigenvalue(int i) const
{
  if (i < 0 || static_cast<unsigned>(i) >= n_)
    vnl_error_vector_index("vnl_symmetric_eigensystem::get_eigenvalue", static_cast<std::size_t>(i), n_);
  return D(static_cast<unsigned>(i));
}

template <class T>
vnl_matrix<T> vnl_symmetric_eigensystem<T>::rebuild_(const vnl_vector<T>& d) const
{
  // Scaling column j of V by d[j] and then multiplying by V' forms V diag(d) V' without building a
  // diagonal matrix.
  vnl_matrix<T> VD(V);
  for (unsigned j = 0; j < n_; ++j)
    VD.scale_column(j, d[j]);
  return VD * V.transpose();
}

template <class T>
vnl_vector<T> vnl_symmetric_eigensystem<T>::solve(const vnl_vector<T>& b) const
{
  // b * V is V' b. Dividing by each eigenvalue and mapping back with V solves M x = b, with zero
  // eigenvalues giving 0.
  vnl_vector<T> x = b * V; // V' b
  for (unsigned i = 0; i < n_; ++i)
    x[i] = D(i) != T(0) ? static_cast<T>(x[i] / D(i)) : T(0);
  return V * x;
}

template <class T>
T vnl_symmetric_eigensystem<T>::determinant() const
{
  // An empty system gives 1, and D = (2, 3) gives 6.
  T det = 1;
  for (unsigned i = 0; i < n_; ++i)
    det *= D(i);
  return det;
}

template <class T>
vnl_matrix<T> vnl_symmetric_eigensystem<T>::pinverse() const
{
  vnl_vector<T> d(n_);
  for (unsigned i = 0; i < n_; ++i)
  {
    if (D(i) == T(0))
    {
      std::cerr << "vnl_symmetric_eigensystem<T>::pinverse(): eigenvalue " << i << " is zero.\n";
      d[i] = T(0);
    }
    else
      d[i] = T(1) / D(i);
  }
  return rebuild_(d);
}

template <class T>
vnl_matrix<T> vnl_symmetric_eigensystem<T>::square_root() const
{
  vnl_vector<T> d(n_);
  // Absolute values keep the roots real: D = (-4, 9) gives roots (2, 3).
  for (unsigned i = 0; i < n_; ++i)
    d[i] = static_cast<T>(std::sqrt(std::fabs(D(i))));
  return rebuild_(d);
}

template <class T>
vnl_matrix<T> vnl_symmetric_eigensystem<T>::inverse_square_root() const
{
  vnl_vector<T> d(n_);
  // A zero eigenvalue gives 0 instead of an infinite root.
  for (unsigned i = 0; i < n_; ++i)
    d[i] = D(i) == T(0) ? T(0) : static_cast<T>(1.0 / std::sqrt(std::fabs(D(i))));
  return rebuild_(d);
}

template <class T>
vnl_matrix<T> vnl_symmetric_eigensystem<T>::recompose() const
{
  // D.diagonal() is the eigenvalue vector, so this rebuilds V D V'.
  return rebuild_(D.diagonal());
}

template class vnl_symmetric_eigensystem<double>;
template class vnl_symmetric_eigensystem<float>;
template bool vnl_symmetric_eigensystem_compute(const vnl_matrix<double>&, vnl_matrix<double>&,
                                                vnl_vector<double>&);
template bool vnl_symmetric_eigensystem_compute(const vnl_matrix<float>&, vnl_matrix<float>&,
                                                vnl_vector<float>&);
