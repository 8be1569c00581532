/*
 * Computes determinants of 1x1 to 4x4 matrices with explicit cofactor formulas. Input can be row
 * pointers, separate elements, fixed-size matrices or a square vnl_matrix. The element and matrix
 * overloads all end in the row-pointer forms, and the 4x4 form builds 3x3 minors and calls the 3x3
 * form, so each size has exactly one formula.
 */
#ifndef vnl_det_h_
#define vnl_det_h_
// Closed-form determinants of 1x1 to 4x4 matrices, given by rows, by elements or as matrices.
// (vnl/algo/vnl_determinant.h handles any size.)

#include <vnl/vnl_error.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_fixed.h>

template <class T>
inline T vnl_det(const T* row0, const T* row1)
{
  // Rows {1,2} and {3,4} give 1*4 - 2*3 = -2.
  return row0[0] * row1[1] - row0[1] * row1[0];
}

template <class T>
inline T vnl_det(const T* row0, const T* row1, const T* row2)
{
  // Cofactor expansion down the first column: rows {1,2,0}, {3,4,0}, {0,0,1} give 4 - 6 = -2.
  return row0[0] * row1[1] * row2[2] - row0[0] * row2[1] * row1[2] - row1[0] * row0[1] * row2[2] +
         row1[0] * row2[1] * row0[2] + row2[0] * row0[1] * row1[2] - row2[0] * row1[1] * row0[2];
}

template <class T>
inline T vnl_det(const T* row0, const T* row1, const T* row2, const T* row3)
{
  // Expansion along the first row with 3x3 minors.
  const T* r[4] = {row0, row1, row2, row3};
  T det = 0;
  for (int c = 0; c < 4; ++c)
  {
    T m[3][3];
    for (int i = 1; i < 4; ++i)
    {
      // k counts the minor's columns, skipping column c: for c = 1 it takes columns 0, 2 and 3 of
      // rows 1 to 3.
      int k = 0;
      for (int j = 0; j < 4; ++j)
        if (j != c)
          m[i - 1][k++] = r[i][j];
    }
    const T minor = vnl_det(m[0], m[1], m[2]);
    // Cofactor signs alternate +, -, +, - across the first row.
    det += (c % 2 == 0 ? r[0][c] : -r[0][c]) * minor;
  }
  return det;
}

template <class T>
inline T vnl_det(T m00, T m01, T m10, T m11)
{
  return m00 * m11 - m01 * m10;
}

template <class T>
inline T vnl_det(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
{
  const T r0[3] = {m00, m01, m02}, r1[3] = {m10, m11, m12}, r2[3] = {m20, m21, m22};
  return vnl_det(r0, r1, r2);
}

template <class T>
inline T vnl_det(const vnl_matrix_fixed<T, 1, 1>& m)
{
  return m(0, 0);
}
template <class T>
inline T vnl_det(const vnl_matrix_fixed<T, 2, 2>& m)
{
  return vnl_det(m[0], m[1]);
}
template <class T>
inline T vnl_det(const vnl_matrix_fixed<T, 3, 3>& m)
{
  return vnl_det(m[0], m[1], m[2]);
}
template <class T>
inline T vnl_det(const vnl_matrix_fixed<T, 4, 4>& m)
{
  return vnl_det(m[0], m[1], m[2], m[3]);
}

// Determinant of a square matrix of size 1 to 4 (another size aborts).
template <class T>
inline T vnl_det(const vnl_matrix<T>& m)
{
  if (m.rows() != m.cols())
    vnl_error_matrix_nonsquare("vnl_det");
  // A vnl_matrix stores rows contiguously, so m[i] serves directly as the row pointer the
  // fixed-size formulas expect.
  switch (m.rows())
  {
    case 1:
      return m(0, 0);
    case 2:
      return vnl_det(m[0], m[1]);
    case 3:
      return vnl_det(m[0], m[1], m[2]);
    case 4:
      return vnl_det(m[0], m[1], m[2], m[3]);
    default:
      vnl_error_matrix_dimension("vnl_det (sizes 1 to 4 only)", m.rows(), m.cols(), 4, 4);
  }
}

#endif // vnl_det_h_
