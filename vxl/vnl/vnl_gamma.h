#ifndef vnl_gamma_h_
#define vnl_gamma_h_
// The gamma function and the regularised incomplete gamma functions, computed by a fixed series /
// continued-fraction scheme so that results are the same on every platform:
// - vnl_log_gamma(x) = ln(2.50662827563479526904 + 225.525584619175212544/x - 268.295973841304927459/(x+1)
//   + 80.9030806934622512966/(x+2) - 5.00757863970517583837/(x+3) + 0.0114684895434781459556/(x+4))
//   + (x - 0.5) ln(x + 4.65) - (x + 4.65), for x > 0;
// - vnl_gamma_p(a, x) = P(a, x): 0 for x = 0; the series when x < a + 1, else 1 - the continued fraction
//   (at most 100 terms each, relative accuracy 3e-7); vnl_gamma_q(a, x) = 1 - P(a, x).
// Arguments outside the domain (a <= 0 or x < 0) print a message and give 0 (NaN for vnl_log_gamma of
// x <= 0 is avoided the same way).

double vnl_log_gamma(double x);
double vnl_gamma(double x);
double vnl_gamma_p(double a, double x);
double vnl_gamma_q(double a, double x);
// Cumulative chi-squared distribution with n_dof degrees of freedom: P(n_dof / 2, chi2 / 2).
double vnl_cum_prob_chi2(int n_dof, double chi2);

#endif // vnl_gamma_h_
