#ifndef vnl_float_4x4_h_
#define vnl_float_4x4_h_
// The fixed-size matrix typedef vnl_float_4x4.
#include <vnl/vnl_matrix_fixed.h>
#endif // vnl_float_4x4_h_
