#ifndef vnl_double_3x4_h_
#define vnl_double_3x4_h_
// The fixed-size matrix typedef vnl_double_3x4.
#include <vnl/vnl_matrix_fixed.h>
#endif // vnl_double_3x4_h_
