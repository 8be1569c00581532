/*
 * Inverts 1x1 to 4x4 matrices in closed form by scaling the adjugate by the reciprocal of the
 * determinant, computed once. Each fixed-size overload tests for a zero determinant before
 * dividing. The vnl_matrix overload copies into the matching fixed-size type, inverts, and
 * converts back. The transpose variants invert first, then transpose.
 */
#ifndef vnl_inverse_h_
#define vnl_inverse_h_
// Closed-form inverses of 1x1 to 4x4 matrices: the adjugate times 1/det.
// A singular matrix (det == 0) gives a matrix of zeros.
// vnl_inverse_transpose(m) is the transpose of the inverse.

#include <vnl/vnl_det.h>
#include <vnl/vnl_error.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_fixed.h>

template <class T>
inline vnl_matrix_fixed<T, 1, 1> vnl_inverse(const vnl_matrix_fixed<T, 1, 1>& m)
{
  vnl_matrix_fixed<T, 1, 1> r;
  // Only a non-zero element is inverted; otherwise r keeps its zero value.
  if (m(0, 0) != T(0))
    r(0, 0) = T(1) / m(0, 0);
  return r;
}

template <class T>
inline vnl_matrix_fixed<T, 2, 2> vnl_inverse(const vnl_matrix_fixed<T, 2, 2>& m)
{
  // Example: {{1,2},{3,4}} has det -2, giving the inverse {{-2,1},{1.5,-0.5}}.
  T det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  if (det == T(0))
    return vnl_matrix_fixed<T, 2, 2>();
  // The reciprocal is taken once and then multiplied in, rather than divided four times.
  det = T(1) / det;
  T d[4];
  d[0] = m(1, 1) * det;
  d[1] = -m(0, 1) * det;
  d[2] = -m(1, 0) * det;
  d[3] = m(0, 0) * det;
  // d holds the result row by row: swapped diagonal, negated off-diagonal.
  return vnl_matrix_fixed<T, 2, 2>(d);
}

template <class T>
inline vnl_matrix_fixed<T, 3, 3> vnl_inverse(const vnl_matrix_fixed<T, 3, 3>& m)
{
  // The determinant is tested before any division, so a singular input returns early without
  // dividing by zero.
  T det = vnl_det(m);
  if (det == T(0))
    return vnl_matrix_fixed<T, 3, 3>();
  det = T(1) / det;
  T d[9];
  // Each entry is a 2x2 cofactor placed transposed, so d[1] (row 0, column 1) comes from the
  // cofactor of element (1, 0).
  d[0] = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) * det;
  d[1] = (m(2, 1) * m(0, 2) - m(2, 2) * m(0, 1)) * det;
  d[2] = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * det;
  d[3] = (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) * det;
  d[4] = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * det;
  d[5] = (m(1, 0) * m(0, 2) - m(1, 2) * m(0, 0)) * det;
  d[6] = (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) * det;
  d[7] = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * det;
  d[8] = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * det;
  return vnl_matrix_fixed<T, 3, 3>(d);
}

template <class T>
inline vnl_matrix_fixed<T, 4, 4> vnl_inverse(const vnl_matrix_fixed<T, 4, 4>& m)
{
  // Adjugate from the 2x2 sub-determinants of the top two and bottom two rows.
  const T s0 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
  // Each s is a 2x2 minor of rows 0 and 1 on one column pair; the c with the same index comes from
  // rows 2 and 3 on the complementary column pair.
  const T s1 = m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2);
  const T s2 = m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3);
  const T s3 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
  const T s4 = m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3);
  const T s5 = m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3);
  const T c5 = m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3);
  const T c4 = m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3);
  const T c3 = m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2);
  const T c2 = m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3);
  const T c1 = m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2);
  const T c0 = m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1);
  // Laplace expansion along the top two rows: the determinant is the signed sum of each top minor
  // times its complementary bottom minor.
  const T det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  vnl_matrix_fixed<T, 4, 4> r;
  // For a singular input, r is returned before any entry is written.
  if (det == T(0))
    return r;
  const T k = T(1) / det;
  // Every entry reuses the shared minors, so each needs only three products before scaling by k.
  r(0, 0) = (m(1, 1) * c5 - m(1, 2) * c4 + m(1, 3) * c3) * k;
  r(0, 1) = (-m(0, 1) * c5 + m(0, 2) * c4 - m(0, 3) * c3) * k;
  r(0, 2) = (m(3, 1) * s5 - m(3, 2) * s4 + m(3, 3) * s3) * k;
  r(0, 3) = (-m(2, 1) * s5 + m(2, 2) * s4 - m(2, 3) * s3) * k;
  r(1, 0) = (-m(1, 0) * c5 + m(1, 2) * c2 - m(1, 3) * c1) * k;
  r(1, 1) = (m(0, 0) * c5 - m(0, 2) * c2 + m(0, 3) * c1) * k;
  r(1, 2) = (-m(3, 0) * s5 + m(3, 2) * s2 - m(3, 3) * s1) * k;
  r(1, 3) = (m(2, 0) * s5 - m(2, 2) * s2 + m(2, 3) * s1) * k;
  r(2, 0) = (m(1, 0) * c4 - m(1, 1) * c2 + m(1, 3) * c0) * k;
  r(2, 1) = (-m(0, 0) * c4 + m(0, 1) * c2 - m(0, 3) * c0) * k;
  r(2, 2) = (m(3, 0) * s4 - m(3, 1) * s2 + m(3, 3) * s0) * k;
  r(2, 3) = (-m(2, 0) * s4 + m(2, 1) * s2 - m(2, 3) * s0) * k;
  r(3, 0) = (-m(1, 0) * c3 + m(1, 1) * c1 - m(1, 2) * c0) * k;
  r(3, 1) = (m(0, 0) * c3 - m(0, 1) * c1 + m(0, 2) * c0) * k;
  r(3, 2) = (-m(3, 0) * s3 + m(3, 1) * s1 - m(3, 2) * s0) * k;
  r(3, 3) = (m(2, 0) * s3 - m(2, 1) * s1 + m(2, 2) * s0) * k;
  return r;
}

// Inverse of a square vnl_matrix of size 1 to 4 (another size aborts).
template <class T>
inline vnl_matrix<T> vnl_inverse(const vnl_matrix<T>& m)
{
  if (m.rows() != m.cols())
    vnl_error_matrix_nonsquare("vnl_inverse");
  // Sizes 1 to 4 are copied into a fixed-size matrix, inverted there, and copied back; any other
  // size aborts.
  switch (m.rows())
  {
    case 1:
      return vnl_inverse(vnl_matrix_fixed<T, 1, 1>(m)).as_matrix();
    case 2:
      return vnl_inverse(vnl_matrix_fixed<T, 2, 2>(m)).as_matrix();
    case 3:
      return vnl_inverse(vnl_matrix_fixed<T, 3, 3>(m)).as_matrix();
    case 4:
      return vnl_inverse(vnl_matrix_fixed<T, 4, 4>(m)).as_matrix();
    default:
      vnl_error_matrix_dimension("vnl_inverse (sizes 1 to 4 only)", m.rows(), m.cols(), 4, 4);
  }
}

// Declared for any n, but it compiles only where a fixed-size vnl_inverse exists, i.e. n from 1 to
// 4.
template <class T, unsigned int n>
inline vnl_matrix_fixed<T, n, n> vnl_inverse_transpose(const vnl_matrix_fixed<T, n, n>& m)
{
  return vnl_inverse(m).transpose();
}
template <class T>
inline vnl_matrix<T> vnl_inverse_transpose(const vnl_matrix<T>& m)
{
  return vnl_inverse(m).transpose();
}

#endif // vnl_inverse_h_
