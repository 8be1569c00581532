#ifndef vnl_int_4_h_
#define vnl_int_4_h_
// The fixed-size vector typedef vnl_int_4.
#include <vnl/vnl_vector_fixed.h>
#endif // vnl_int_4_h_
