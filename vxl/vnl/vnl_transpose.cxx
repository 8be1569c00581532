/*
 * Products with the transpose of a double matrix are computed without ever forming that transpose.
 * Each operator checks the shapes first, then allocates the result, then fills it through Eigen
 * views of the row-major storage, or through vec_mat.
 */
#include <vnl/vnl_transpose.h>

#include <Eigen/Core>

namespace
{
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstMat = Eigen::Map<const RowMajor>;
using MutMat = Eigen::Map<RowMajor>;
ConstMat map(const vnl_matrix<double>& m) { return ConstMat(m.data_block(), m.rows(), m.cols()); }
} // namespace

vnl_vector<double> vnl_transpose::operator*(const vnl_vector<double>& v) const
{
  // M' v needs v to have as many entries as M has rows. The result then has M.cols() entries.
  if (v.size() != M_.rows())
    vnl_error_matrix_dimension("vnl_transpose * vnl_vector", M_.cols(), M_.rows(), v.size(), 1);
  vnl_vector<double> r(M_.cols());
  vnl_detail::vec_mat(v.data_block(), M_.data_block(), M_.rows(), M_.cols(), r.data_block());
  return r;
}

vnl_matrix<double> vnl_transpose::operator*(const vnl_matrix<double>& B) const
{
  if (B.rows() != M_.rows())
    vnl_error_matrix_dimension("vnl_transpose * vnl_matrix", M_.cols(), M_.rows(), B.rows(), B.cols());
  vnl_matrix<double> r(M_.cols(), B.cols());
  // An empty result, with zero rows or columns, is returned as constructed and its storage is
  // never mapped.
  if (r.size() != 0)
    MutMat(r.data_block(), r.rows(), r.cols()).noalias() = map(M_).transpose() * map(B);
  return r;
}

vnl_matrix<double> operator*(const vnl_matrix<double>& A, const vnl_transpose& Mt)
{
  const vnl_matrix<double>& M = Mt.matrix();
  if (A.cols() != M.cols())
    vnl_error_matrix_dimension("vnl_matrix * vnl_transpose", A.rows(), A.cols(), M.cols(), M.rows());
  vnl_matrix<double> r(A.rows(), M.rows());
  // A M' needs A and M to have equal column counts. A 2×3 A and a 4×3 M, for example, give a 2×4
  // result.
  if (r.size() != 0)
    MutMat(r.data_block(), r.rows(), r.cols()).noalias() = map(A) * map(M).transpose();
  return r;
}
