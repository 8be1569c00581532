#ifndef xulp_chi2_h_
#define xulp_chi2_h_
//:
// \file
// \brief The chi-squared distribution: cumulative probability and quantile.

//: Probability that a chi-squared variable with n degrees of freedom lies below x: P(n/2, x/2),
// P the regularised lower incomplete gamma function.
double xulp_chi2_cum_prob(int n, double x);

//: The value c below which a chi-squared variable with n degrees of freedom lies with probability p,
// to within tol.
// The bracket [0, n] steps up by n until it holds the quantile, then bisection halves it until its
// lower half is at most tol wide; the midpoint is returned. p == 0 gives 0 at once.
// A probability outside [0, 1) prints a message to std::cerr and aborts.
// With n <= 0 the variable is identically 0, and 0 is returned.
double xulp_chi2_for_cum_prob(double p, int n, double tol);

#endif // xulp_chi2_h_
