#ifndef vnl_double_4_h_
#define vnl_double_4_h_
// The fixed-size vector typedef vnl_double_4.
#include <vnl/vnl_vector_fixed.h>
#endif // vnl_double_4_h_
