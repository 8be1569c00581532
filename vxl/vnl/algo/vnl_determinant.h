#ifndef vnl_determinant_h_
#define vnl_determinant_h_
// Determinant of a square matrix of any size (T = double or float): closed forms up to 4x4, LU with
// partial pivoting beyond. An empty matrix has determinant 1.

#include <vnl/vnl_matrix.h>

template <class T>
T vnl_determinant(const vnl_matrix<T>& M, bool balance = false);

#endif // vnl_determinant_h_
