#ifndef vnl_double_3x2_h_
#define vnl_double_3x2_h_
// The fixed-size matrix typedef vnl_double_3x2.
#include <vnl/vnl_matrix_fixed.h>
#endif // vnl_double_3x2_h_
