// Chi-squared cumulative probability and quantile.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <xulp_chi2.h>

namespace
{
struct quantile_case
{
  double p;
  int n;
  double expected; // from an independent high-precision computation (agrees with printed tables)
};

const quantile_case quantile_cases[] = {
  {0.5, 1, 0.45493642312},   {0.5, 2, 1.38629436112},   {0.95, 1, 3.84145882069},
  {0.95, 2, 5.99146454711},  {0.95, 3, 7.81472790325},  {0.95, 5, 11.0704976935},
  {0.95, 10, 18.3070380533}, {0.99, 4, 13.276704136},   {0.995, 1, 7.87943857662},
  {0.995, 2, 10.5966347331}, {0.995, 3, 12.8381564666}, {0.1, 3, 0.584374374155},
  {0.9, 20, 28.4119805843},
};
} // namespace

TEST(xulp_chi2, quantile_matches_independent_values_within_tolerance)
{
  for (const quantile_case& c : quantile_cases)
  {
    SCOPED_TRACE(testing::Message() << "p=" << c.p << " n=" << c.n);
    // Bisection leaves the midpoint within tol of the quantile; the incomplete gamma function
    // adds a relative error of a few 1e-7.
    EXPECT_NEAR(xulp_chi2_for_cum_prob(c.p, c.n, 0.001), c.expected, 0.001 + 1e-5);
  }
}

TEST(xulp_chi2, smaller_tolerance_gives_closer_quantile)
{
  EXPECT_NEAR(xulp_chi2_for_cum_prob(0.95, 3, 1e-7), 7.81472790325, 1e-5);
}

TEST(xulp_chi2, bisection_halves_the_first_bracket_ten_times)
{
  // Bracket [0, 2] found at once; ten halvings bring the half-width to 2^-10 < 0.001.
  const double r = xulp_chi2_for_cum_prob(0.5, 2, 0.001);
  EXPECT_EQ(r * 1024.0, std::floor(r * 1024.0));
  EXPECT_NEAR(r, 2.0 * std::log(2.0), 0.001);

  // The bracket steps up by n = 1 to [3, 4] before it is halved.
  const double s = xulp_chi2_for_cum_prob(0.95, 1, 0.001);
  EXPECT_GT(s, 3.0);
  EXPECT_LT(s, 4.0);
  EXPECT_EQ(s * 1024.0, std::floor(s * 1024.0));
}

TEST(xulp_chi2, zero_probability_gives_zero)
{
  EXPECT_EQ(xulp_chi2_for_cum_prob(0.0, 3, 0.001), 0.0);
}

TEST(xulp_chi2, no_degrees_of_freedom_gives_zero_without_looping)
{
  EXPECT_EQ(xulp_chi2_for_cum_prob(0.5, 0, 0.001), 0.0);
  EXPECT_EQ(xulp_chi2_for_cum_prob(0.5, -2, 0.001), 0.0);
}

TEST(xulp_chi2, zero_tolerance_ends)
{
  const double r = xulp_chi2_for_cum_prob(0.95, 2, 0.0);
  EXPECT_NEAR(r, 5.99146454711, 1e-5);
}

TEST(xulp_chi2DeathTest, probability_outside_range_aborts)
{
  const char* msg = "xulp_chi2_for_cum_prob : Illegal value for probability\\. \\(Outside range "
                    "\\[0,1\\) \\)";
  EXPECT_DEATH(xulp_chi2_for_cum_prob(1.0, 2, 0.001), msg);
  EXPECT_DEATH(xulp_chi2_for_cum_prob(-0.1, 2, 0.001), msg);
  EXPECT_DEATH(xulp_chi2_for_cum_prob(std::numeric_limits<double>::quiet_NaN(), 2, 0.001), msg);
}

TEST(xulp_chi2, cumulative_probability)
{
  // Two degrees of freedom: 1 - exp(-x/2).
  EXPECT_NEAR(xulp_chi2_cum_prob(2, 3.0), 1.0 - std::exp(-1.5), 1e-6);
  EXPECT_NEAR(xulp_chi2_cum_prob(3, 2.0), 0.42759329552912017, 1e-6);
  EXPECT_NEAR(xulp_chi2_cum_prob(5, 7.5), 0.81397016639713298, 1e-6);
  EXPECT_EQ(xulp_chi2_cum_prob(4, 0.0), 0.0);
}
