// Large double and float matrix products, computed by Eigen over the row-major storage in place.

#include <vnl/vnl_matrix.h>

#include <Eigen/Core>

namespace
{
// Row-major storage matches vnl_matrix's layout, so each Map below views the caller's buffer in
// place instead of copying it.
template <class T>
using RowMajor = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
template <class T>
using Vec = Eigen::Matrix<T, Eigen::Dynamic, 1>;
template <class T>
using ConstMat = Eigen::Map<const RowMajor<T>>;
template <class T>
using ConstVec = Eigen::Map<const Vec<T>>;

template <class T>
void gemv_(const T* A, std::size_t r, std::size_t c, const T* x, T* y)
{
  // Computes y = A x with A of r rows and c columns, so x has c entries and y has r. noalias lets
  // Eigen write straight into y without a temporary, so y must not overlap A or x.
  Eigen::Map<Vec<T>>(y, Eigen::Index(r)).noalias() =
      ConstMat<T>(A, Eigen::Index(r), Eigen::Index(c)) * ConstVec<T>(x, Eigen::Index(c));
}
template <class T>
void gemtv_(const T* A, std::size_t r, std::size_t c, const T* x, T* y)
{
  // Computes y = A' x over the same buffer, so here x has r entries and y has c. For example, a
  // 2×3 A takes a 2-vector and fills a 3-vector.
  Eigen::Map<Vec<T>>(y, Eigen::Index(c)).noalias() =
      ConstMat<T>(A, Eigen::Index(r), Eigen::Index(c)).transpose() * ConstVec<T>(x, Eigen::Index(r));
}
template <class T>
void gemm_(const T* A, std::size_t r, std::size_t k, const T* B, std::size_t c, T* C)
{
  // C (r×c) = A (r×k) · B (k×c). For example, a 2×3 A times a 3×4 B fills 8 entries of C. C must
  // not overlap A or B.
  Eigen::Map<RowMajor<T>>(C, Eigen::Index(r), Eigen::Index(c)).noalias() =
      ConstMat<T>(A, Eigen::Index(r), Eigen::Index(k)) * ConstMat<T>(B, Eigen::Index(k), Eigen::Index(c));
}
} // namespace

namespace vnl_detail
{
// Each overload only picks the template for its element type.
void gemv(const double* A, std::size_t r, std::size_t c, const double* x, double* y) { gemv_(A, r, c, x, y); }
void gemv(const float* A, std::size_t r, std::size_t c, const float* x, float* y) { gemv_(A, r, c, x, y); }
void gemtv(const double* A, std::size_t r, std::size_t c, const double* x, double* y) { gemtv_(A, r, c, x, y); }
void gemtv(const float* A, std::size_t r, std::size_t c, const float* x, float* y) { gemtv_(A, r, c, x, y); }
void gemm(const double* A, std::size_t r, std::size_t k, const double* B, std::size_t c, double* C)
{
  gemm_(A, r, k, B, c, C);
}
void gemm(const float* A, std::size_t r, std::size_t k, const float* B, std::size_t c, float* C)
{
  gemm_(A, r, k, B, c, C);
}
} // namespace vnl_detail
