/*
 * Computes the determinant of a square matrix, dispatching by size to vnl_det or to an Eigen LU
 * over the row-major storage.
 */
#include <vnl/algo/vnl_determinant.h>

#include <vnl/vnl_det.h>

#include <Eigen/Core>
#include <Eigen/LU>

template <class T>
T vnl_determinant(const vnl_matrix<T>& M, bool /*balance*/)
{
  if (M.rows() != M.cols())
    vnl_error_matrix_nonsquare("vnl_determinant");
  const unsigned n = M.rows();
  if (n == 0)
    return T(1);
  if (n <= 4)
    return vnl_det(M);
  typedef Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMajor;
  const Eigen::Map<const RowMajor> a(M.data_block(), n, n);
  // The LU determinant is the product of U's diagonal, with its sign taken from the row swaps.
  return Eigen::PartialPivLU<RowMajor>(a).determinant();
}

template double vnl_determinant(const vnl_matrix<double>&, bool);
template float vnl_determinant(const vnl_matrix<float>&, bool);
