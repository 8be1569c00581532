#ifndef vnl_erf_h_
#define vnl_erf_h_
// The error function through the incomplete gamma function: vnl_erf(x) = sign(x) P(0.5, x^2)
// (vnl_gamma.h), and its complement.

#include <vnl/vnl_gamma.h>

inline double vnl_erf(double x)
{
  return x < 0 ? -vnl_gamma_p(0.5, x * x) : vnl_gamma_p(0.5, x * x);
}

inline double vnl_erfc(double x) { return 1.0 - vnl_erf(x); }

#endif // vnl_erf_h_
