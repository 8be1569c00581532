#ifndef vnl_double_2_h_
#define vnl_double_2_h_
// The fixed-size vector typedef vnl_double_2.
#include <vnl/vnl_vector_fixed.h>
#endif // vnl_double_2_h_
