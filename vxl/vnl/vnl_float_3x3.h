#ifndef vnl_float_3x3_h_
#define vnl_float_3x3_h_
// The fixed-size matrix typedef vnl_float_3x3.
#include <vnl/vnl_matrix_fixed.h>
#endif // vnl_float_3x3_h_
