#ifndef ozb_gamma_h_
#define ozb_gamma_h_
// The log of the gamma function and the regularised incomplete gamma functions
// P(a, x) = gamma(a, x) / Gamma(a) and Q(a, x) = 1 - P(a, x).
// All are defined for a > 0 (and x >= 0 for the incomplete functions).

//: ln Gamma(x) for x > 0 (Lanczos series, six terms).
double ozb_log_gamma(double x);

//: P(a, x) by its series; meant for x < a + 1. Aborts for x < 0; warns when it does not converge.
double ozb_gamma_ser(double a, double x);

//: Q(a, x) by its continued fraction; meant for x >= a + 1. Warns and returns 1.0 when it does not
// converge.
double ozb_gamma_cf(double a, double x);

//: ln Q(a, x) by the continued fraction; aborts when it does not converge.
double NR_log_gamma_cf(double a, double x);

//: P(a, x), the regularised lower incomplete gamma function.
double ozb_gamma_p(double a, double x);

//: Q(a, x) = 1 - P(a, x).
double ozb_gamma_q(double a, double x);

//: ln Q(a, x).
double ozb_log_gamma_q(double a, double x);

#endif // ozb_gamma_h_
