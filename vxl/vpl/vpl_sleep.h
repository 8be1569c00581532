#ifndef vpl_sleep_h_
#define vpl_sleep_h_
// Declared in vpl.h (VXL header name kept for callers).
#include <vpl/vpl.h>
#endif
