#ifndef vnl_int_2_h_
#define vnl_int_2_h_
// The fixed-size vector typedef vnl_int_2.
#include <vnl/vnl_vector_fixed.h>
#endif // vnl_int_2_h_
