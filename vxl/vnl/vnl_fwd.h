/*
 * Forward-declares the vector and matrix class templates, so headers can name them without
 * including their definitions. It also defines the common fixed-size double typedefs.
 */
#ifndef vnl_fwd_h_
#define vnl_fwd_h_
// Forward declarations of the vector and matrix classes.

template <class T>
class vnl_vector;
template <class T>
class vnl_matrix;
template <class T>
class vnl_vector_ref;
template <class T>
class vnl_matrix_ref;
template <class T, unsigned int n>
class vnl_vector_fixed;
template <class T, unsigned int R, unsigned int C>
class vnl_matrix_fixed;
template <class T>
class vnl_diag_matrix;

typedef vnl_vector_fixed<double, 2> vnl_double_2;
typedef vnl_vector_fixed<double, 3> vnl_double_3;
typedef vnl_vector_fixed<double, 4> vnl_double_4;
typedef vnl_matrix_fixed<double, 2, 2> vnl_double_2x2;
typedef vnl_matrix_fixed<double, 3, 3> vnl_double_3x3;
typedef vnl_matrix_fixed<double, 4, 4> vnl_double_4x4;

#endif // vnl_fwd_h_
