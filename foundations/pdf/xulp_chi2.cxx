#include "xulp_chi2.h"

#include <cstdlib>
#include <iostream>

#include <ozb_gamma.h>

double xulp_chi2_cum_prob(int n, double x)
{
  return ozb_gamma_p(0.5 * n, 0.5 * x);
}

double xulp_chi2_for_cum_prob(double p, int n, double tol)
{
  // Written so that a NaN probability is refused as well.
  if (!(p >= 0.0 && p < 1.0))
  {
    std::cerr << "xulp_chi2_for_cum_prob : Illegal value for probability. (Outside range [0,1) )"
              << std::endl;
    std::abort();
  }
  if (p == 0.0)
    return 0.0;
  // No degrees of freedom: the variable is 0 with certainty (and a bracket stepping by n would
  // never move).
  if (n <= 0)
    return 0.0;

  const double a = 0.5 * n;
  double upper = n;
  double lower = 0.0;
  while (ozb_gamma_p(a, 0.5 * upper) < p)
  {
    lower = upper;
    upper += n;
  }

  double mid = 0.5 * (lower + upper);
  // The bracket stops shrinking once lower and upper are neighbouring doubles; ending there as
  // well keeps a tolerance of 0 (or below) from looping for ever.
  while (mid - lower > tol && mid != lower && mid != upper)
  {
    if (ozb_gamma_p(a, 0.5 * mid) <= p)
      lower = mid;
    else
      upper = mid;
    mid = 0.5 * (lower + upper);
  }
  return mid;
}
