/*
 * Evaluates the log-gamma and gamma functions and the regularised incomplete gamma functions P and
 * Q. vnl_gamma_p and vnl_gamma_q validate their arguments, then choose by x: a power series for x
 * < a + 1, else a continued fraction for Q. Each result is completed with 1 minus the other where
 * needed. Both helpers share the iteration cap and the accuracy, and scale by exp(-x + a ln x - ln
 * Gamma(a)) from vnl_log_gamma.
 */
#include <vnl/vnl_gamma.h>

#include <cmath>
#include <iostream>

namespace
{
// These shared limits bind the series and the continued fraction alike.
constexpr int max_iterations = 100;
constexpr double accuracy = 3e-7;
constexpr double tiny = 1e-30;

// P(a, x) by its series, for x < a + 1.
double gamma_series(double a, double x)
{
  // Returns early because the final scaling takes log(x), which is undefined at 0.
  if (x == 0.0)
    return 0.0;
  double a_i = a;
  double term = 1.0 / a;
  double sum = term;
  int i = 0;
  for (; i < max_iterations; ++i)
  {
    a_i += 1.0;
    // Each term is the previous one times x / (a + n), summing x^n / (a (a+1) ... (a+n)).
    term *= x / a_i;
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * accuracy)
      break;
  }
  // Hitting the cap only prints a warning; the partial sum is still returned.
  if (i == max_iterations)
    std::cerr << "vnl_gamma_series: did not converge in " << max_iterations << " iterations (a=" << a
              << ", x=" << x << ")\n";
  return sum * std::exp(-x + a * std::log(x) - vnl_log_gamma(a));
}

// Q(a, x) by its continued fraction (modified Lentz), for x >= a + 1.
double gamma_continued_fraction(double a, double x)
{
  // Modified Lentz setup: c starts at 1/tiny and d at 1/b, and f accumulates the product of the
  // delta factors.
  double b = x + 1.0 - a;
  double c = 1.0 / tiny;
  double d = 1.0 / b;
  double f = d;
  int i = 1;
  for (; i <= max_iterations; ++i)
  {
    // The n-th partial numerator is n (a - n), while b advances by 2 each step.
    const double an = i * (a - i);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny)
      d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny)
      c = tiny;
    d = 1.0 / d;
    const double delta = d * c;
    f *= delta;
    // Stops once a further factor changes f by less than the relative accuracy.
    if (std::fabs(delta - 1.0) < accuracy)
      break;
  }
  if (i > max_iterations)
    std::cerr << "vnl_gamma_continued_fraction: did not converge in " << max_iterations << " iterations (a="
              << a << ", x=" << x << ")\n";
  return std::exp(-x + a * std::log(x) - vnl_log_gamma(a)) * f;
}
} // namespace

double vnl_log_gamma(double x)
{
  // Written as !(x > 0) so that NaN is rejected too; the caller gets 0 after the message.
  if (!(x > 0.0))
  {
    std::cerr << "vnl_log_gamma: argument " << x << " is not positive\n";
    return 0.0;
  }
  const double series = 2.50662827563479526904 + 225.525584619175212544 / x - 268.295973841304927459 / (x + 1) +
                        80.9030806934622512966 / (x + 2) - 5.00757863970517583837 / (x + 3) +
                        0.0114684895434781459556 / (x + 4);
  return std::log(series) + (x - 0.5) * std::log(x + 4.65) - (x + 4.65);
}

double vnl_gamma(double x) { return std::exp(vnl_log_gamma(x)); }

double vnl_gamma_p(double a, double x)
{
  if (!(a > 0.0) || !(x >= 0.0))
  {
    std::cerr << "vnl_gamma_p: invalid arguments a=" << a << ", x=" << x << '\n';
    return 0.0;
  }
  // For example, a = 0.5 and x = 0.25 take the series, while x = 2 takes 1 - Q.
  if (x < a + 1.0)
    return gamma_series(a, x);
  return 1.0 - gamma_continued_fraction(a, x);
}

double vnl_gamma_q(double a, double x)
{
  if (!(a > 0.0) || !(x >= 0.0))
  {
    std::cerr << "vnl_gamma_q: invalid arguments a=" << a << ", x=" << x << '\n';
    return 0.0;
  }
  if (x < a + 1.0)
    return 1.0 - gamma_series(a, x);
  return gamma_continued_fraction(a, x);
}

// For example, 2 degrees of freedom and chi2 = 2 give P(1, 1).
double vnl_cum_prob_chi2(int n_dof, double chi2) { return vnl_gamma_p(0.5 * n_dof, 0.5 * chi2); }
