#ifndef vnl_float_2x2_h_
#define vnl_float_2x2_h_
// The fixed-size matrix typedef vnl_float_2x2.
#include <vnl/vnl_matrix_fixed.h>
#endif // vnl_float_2x2_h_
