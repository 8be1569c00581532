#ifndef vnl_float_2_h_
#define vnl_float_2_h_
// The fixed-size vector typedef vnl_float_2.
#include <vnl/vnl_vector_fixed.h>
#endif // vnl_float_2_h_
