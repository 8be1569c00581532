#ifndef vnl_double_2x3_h_
#define vnl_double_2x3_h_
// The fixed-size matrix typedef vnl_double_2x3.
#include <vnl/vnl_matrix_fixed.h>
#endif // vnl_double_2x3_h_
