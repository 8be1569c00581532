// Log gamma and the regularised incomplete gamma functions against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../ozb_gamma.h"
#include "ozb_capture.h"

namespace
{
// P(a, x) in closed form for a = 1/2, 1, 2, 3.
double closed_p(double a, double x)
{
  // Any a other than 1/2, 1 and 2 falls through to the a = 3 form, so the cases below use only
  // these four values; for a = 1/2, P is erf(sqrt(x)).
  if (a == 0.5)
    return std::erf(std::sqrt(x));
  if (a == 1.0)
    return 1.0 - std::exp(-x);
  if (a == 2.0)
    return 1.0 - std::exp(-x) * (1.0 + x);
  return 1.0 - std::exp(-x) * (1.0 + x + x * x / 2.0);
}
} // namespace

// Gamma(1) = Gamma(2) = 1, Gamma(5) = 4! = 24 and Gamma(1/2) = sqrt(pi); the loop then compares
// with std::lgamma under a tolerance that grows with the value, e.g. about 7e-7 at x = 170.5 where
// log gamma is near 704.
TEST(ozb_log_gamma, known_values)
{
  EXPECT_NEAR(ozb_log_gamma(1.0), 0.0, 1e-10);
  EXPECT_NEAR(ozb_log_gamma(2.0), 0.0, 1e-10);
  EXPECT_NEAR(ozb_log_gamma(5.0), std::log(24.0), 1e-10);
  EXPECT_NEAR(ozb_log_gamma(0.5), 0.5 * std::log(M_PI), 1e-10);
  for (double x : {0.1, 1.5, 7.25, 33.0, 170.5})
    EXPECT_NEAR(ozb_log_gamma(x), std::lgamma(x), 1e-9 * (1.0 + std::fabs(std::lgamma(x)))) << x;
}

TEST(ozb_gamma_p, matches_closed_forms_on_both_branches)
{
  struct c
  {
    double a, x;
  };
  // x < a + 1 takes the series, x >= a + 1 the continued fraction.
  for (const c& k : {c{1, 1}, c{1, 3}, c{1, 0.01}, c{1, 2}, c{0.5, 0.3}, c{0.5, 1.5}, c{0.5, 8},
                     c{2, 2.9}, c{2, 3}, c{2, 12}, c{3, 0.5}, c{3, 3.99}, c{3, 4}, c{3, 40}})
  {
    SCOPED_TRACE(testing::Message() << "a=" << k.a << " x=" << k.x);
    const double p = closed_p(k.a, k.x);
    EXPECT_NEAR(ozb_gamma_p(k.a, k.x), p, 1e-7);
    EXPECT_NEAR(ozb_gamma_q(k.a, k.x), 1.0 - p, 1e-7);
    // Q is checked in logs only where 1 - p keeps some digits: for a = 3, x = 40 it is about
    // exp(-40) * 841, near 4e-15, so that case is skipped.
    if (1.0 - p > 1e-12)
    {
      EXPECT_NEAR(ozb_log_gamma_q(k.a, k.x), std::log(1.0 - p), 1e-6);
    }
  }
  EXPECT_NEAR(ozb_gamma_p(1, 1), 1.0 - std::exp(-1.0), 1e-7);
  EXPECT_NEAR(ozb_gamma_p(1, 3), 1.0 - std::exp(-3.0), 1e-7);
  // Q(1, 30) = exp(-30), so its log is exactly -30; taken as 1 - P it would have lost most of its
  // digits.
  EXPECT_NEAR(ozb_log_gamma_q(1, 30), -30.0, 1e-6);  // continued fraction in logs
}

TEST(ozb_gamma_ser, zero_and_negative_x)
{
  EXPECT_EQ(ozb_gamma_ser(2.5, 0.0), 0.0);
  EXPECT_EQ(ozb_gamma_p(2.5, 0.0), 0.0);
  EXPECT_DEATH(ozb_gamma_ser(1.0, -0.5), "ozb_gamma_ser : x less than 0");
}

TEST(ozb_gamma_ser, no_convergence_warns_and_returns_estimate)
{
  ozb_capture err(std::cerr);
  // With a = x = 1e6, x lies below a + 1, so the series is taken and stops before converging; the
  // estimate must still lie strictly between 0 and 0.5.
  const double p = ozb_gamma_ser(1e6, 1e6);
  EXPECT_EQ(err.str(), "ozb_gamma_ser : Failed to converge.\n"
                       "a = 1e+06   x= 1e+06\n"
                       "Returning best guess.\n");
  EXPECT_GT(p, 0.0);
  EXPECT_LT(p, 0.5);
}

TEST(ozb_gamma_cf, no_convergence_warns_and_returns_one)
{
  ozb_capture err(std::cerr);
  EXPECT_EQ(ozb_gamma_cf(1e6, 1e6 + 1), 1.0);
  EXPECT_EQ(err.str(), "ozb_gamma_cf : Failed to converge. a=1e+06 x=1e+06\n");
}

TEST(NR_log_gamma_cf, no_convergence_aborts)
{
  EXPECT_DEATH(NR_log_gamma_cf(1e6, 1e6 + 1), "NR_log_gamma_cf : Failed to converge\\.");
}
