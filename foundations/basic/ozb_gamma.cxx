/*
 * Computes ln Gamma and the regularised incomplete gamma functions P and Q. The public functions
 * choose an evaluation by comparing x with a + 1: below it the series for P, otherwise the
 * continued fraction for Q, each scaled by the prefactor exp(-x + a ln x - ln Gamma(a)); the other
 * function is one minus that result. The fraction helper is shared by Q and by its log.
 */
#include "ozb_gamma.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
// Shared limits: the most terms either evaluation takes, the relative tolerance that stops it, and
// the floor that keeps a denominator away from zero.
const int max_iterations = 200;
const double eps = 3e-7;
const double fp_min = 1e-30;

// Continued fraction for Q(a, x) without its prefactor; false when it did not converge.
bool gamma_cf_fraction(double a, double x, double& h)
{
  // h is built as a running product of factors c*d; c starts huge so that its first update reduces
  // to about b.
  double b = x + 1.0 - a;
  double c = 1.0 / fp_min;
  double d = 1.0 / b;
  h = d;
  for (int i = 1; i <= max_iterations; ++i)
  {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    // A denominator that falls to near zero is replaced by fp_min rather than divided by.
    if (std::fabs(d) < fp_min)
      d = fp_min;
    c = b + an / c;
    if (std::fabs(c) < fp_min)
      c = fp_min;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    // Stops once a factor changes h by less than eps; on false h holds the last partial product,
    // which callers drop.
    if (std::fabs(del - 1.0) < eps)
      return true;
  }
  return false;
}
} // namespace

double ozb_log_gamma(double x)
{
  static const double c[6] = {76.18009172947146,      -86.50532032941677,
                              24.01409824083091,      -1.231739572450155,
                              0.001208650973866179,   -5.395239384953e-6};
  const double t = x + 5.5;
  double ser = 1.000000000190015;
  for (int j = 0; j < 6; ++j)
    ser += c[j] / (x + j + 1);
  return (x + 0.5) * std::log(t) - t + std::log(2.5066282746310007 * ser / x);
}

double ozb_gamma_ser(double a, double x)
{
  const double g = ozb_log_gamma(a);
  if (x < 0.0)
  {
    std::cerr << "ozb_gamma_ser : x less than 0" << std::endl;
    std::abort();
  }
  // Returns before log(x) would be taken of zero.
  if (x == 0.0)
    return 0.0;

  double ap = a;
  // Sums x^n / (a (a+1) ... (a+n)): the first term is 1/a and each step multiplies by x/(a+n).
  double term = 1.0 / a;
  double sum = term;
  for (int n = 0; n < max_iterations; ++n)
  {
    ap += 1.0;
    term *= x / ap;
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * eps)
      return sum * std::exp(-x + a * std::log(x) - g);
  }
  std::cerr << "ozb_gamma_ser : Failed to converge." << std::endl
            << "a = " << a << "   x= " << x << std::endl
            << "Returning best guess." << std::endl;
  return sum * std::exp(-x + a * std::log(x) - g);
}

double ozb_gamma_cf(double a, double x)
{
  const double g = ozb_log_gamma(a);
  double h = 0.0;
  if (!gamma_cf_fraction(a, x, h))
  {
    std::cerr << "ozb_gamma_cf : Failed to converge. a=" << a << " x=" << x << std::endl;
    // A Q of 1.0 here makes ozb_gamma_p return 0.
    return 1.0;
  }
  return std::exp(-x + a * std::log(x) - g) * h;
}

double NR_log_gamma_cf(double a, double x)
{
  const double g = ozb_log_gamma(a);
  double h = 0.0;
  if (!gamma_cf_fraction(a, x, h))
  {
    std::cerr << "NR_log_gamma_cf : Failed to converge." << std::endl;
    std::abort();
  }
  // Stays in logs, adding log(h) instead of exponentiating, so a very small Q is not rounded to
  // zero before its log.
  return a * std::log(x) - x - g + std::log(h);
}

double ozb_gamma_p(double a, double x)
{
  // For a = 2 the switch is at 3: x = 2.5 uses the series, x = 3 the fraction.
  if (x < a + 1.0)
    return ozb_gamma_ser(a, x);
  return 1.0 - ozb_gamma_cf(a, x);
}

double ozb_gamma_q(double a, double x)
{
  if (x < a + 1.0)
    return 1.0 - ozb_gamma_ser(a, x);
  return ozb_gamma_cf(a, x);
}

double ozb_log_gamma_q(double a, double x)
{
  if (x < a + 1.0)
    return std::log(1.0 - ozb_gamma_ser(a, x));
  return NR_log_gamma_cf(a, x);
}
