// Ellipsoid limits: the Mahalanobis length of the parameters against the chi-squared quantile.

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include <kesp_ellipsoid_limits.h>
#include <vsl/vsl_binary_io.h>

#include "kesp_test_io.h"
#include "kesp_test_util.h"

namespace
{
// Exercises kesp_ellipsoid_limits, which keeps the Mahalanobis length of a parameter vector under
// an axis-aligned Gaussian within a chi-squared threshold, and scales vectors that lie outside
// back onto the boundary. Thresholds are computed when a density is bound, one per number of
// parameters, from the acceptance probability (0.995 by default). set_acceptance recomputes them
// only once a density is bound. mahalanobis_sq is the reference length, the sum of b_i² / var_i:
// (10, 10) with variances (4, 1) gives 25 + 100 = 125. The binary record and its refusal of bad
// versions and probabilities are covered too.
double mahalanobis_sq(const vnl_vector<double>& b, const vnl_vector<double>& var)
{
  double m = 0.0;
  for (unsigned i = 0; i < b.size(); ++i)
    m += b[i] * b[i] / var[i];
  return m;
}
} // namespace

TEST(kesp_ellipsoid_limits, thresholds_per_number_of_parameters)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({1.0, 1.0, 1.0}));
  kesp_ellipsoid_limits lim;
  EXPECT_EQ(lim.acceptance(), 0.995);
  lim.set_pdf(&g);
  // Independent 99.5% points of chi-squared with 1, 2 and 3 degrees of freedom.
  const double expected[] = {7.87943857662, 10.5966347331, 12.8381564666};
  // There is one threshold per density dimension, so three variances give three thresholds.
  ASSERT_EQ(lim.chi2_thresh().size(), 3u);
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_NEAR(lim.chi2_thresh()[i], expected[i], 0.0011) << i + 1 << " degrees";

  lim.set_acceptance(0.95);
  // Changing the acceptance on a bound limiter recomputes the thresholds: at 95%, two degrees give
  // about 5.99.
  EXPECT_NEAR(lim.chi2_thresh()[1], 5.99146454711, 0.0011);
}

TEST(kesp_ellipsoid_limits, threshold_follows_the_length_of_the_vector)
{
  vnl_vector<double> var(10, 1.0);
  var[0] = 4.0;
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(var);
  kesp_ellipsoid_limits lim;
  lim.set_pdf(&g);
  // Index 1 is the threshold for two parameters; the threshold follows the length of b, not the
  // density's 10 dimensions.
  const double t2 = lim.chi2_thresh()[1];
  EXPECT_NEAR(t2, 10.5966347331, 0.0011);

  // Inside: unchanged.
  vnl_vector<double> inside = kesp_vec({3.0, 2.0});
  // Its length is 9/4 + 4/1 = 6.25, below t2 ≈ 10.6.
  lim.apply_limit(inside);
  EXPECT_EQ(inside, kesp_vec({3.0, 2.0}));

  // On the 2-degree boundary (well outside the 10-degree one would not matter): unchanged.
  vnl_vector<double> on = kesp_vec({2.0 * std::sqrt(t2), 0.0});
  const vnl_vector<double> on_before = on;
  // Its length is (2√t2)² / 4 = t2, exactly on the boundary, so it is not scaled beyond rounding.
  lim.apply_limit(on);
  EXPECT_DOUBLE_EQ(on[0], on_before[0]);
  EXPECT_EQ(on[1], 0.0);

  // Outside: scaled towards zero onto the boundary.
  vnl_vector<double> outside = kesp_vec({10.0, 10.0});
  // The length 125 exceeds t2, so both elements are scaled by √(t2/125) ≈ 0.29, which keeps them
  // equal and positive.
  lim.apply_limit(outside);
  EXPECT_NEAR(mahalanobis_sq(outside, var), t2, 1e-9);
  EXPECT_DOUBLE_EQ(outside[0], outside[1]);
  EXPECT_GT(outside[0], 0.0);

  // An empty vector is left alone.
  vnl_vector<double> empty;
  lim.apply_limit(empty);
  EXPECT_EQ(empty.size(), 0u);
}

TEST(kesp_ellipsoid_limits, zero_variance_gives_the_natural_limit)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({0.0, 1.0, 1.0}));
  kesp_ellipsoid_limits lim;
  lim.set_pdf(&g);

  // A zero element over the zero variance adds nothing.
  vnl_vector<double> b = kesp_vec({0.0, 1.0, 1.0});
  lim.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({0.0, 1.0, 1.0}));

  b = kesp_vec({0.0, 5.0, 0.0});
  // (0, 5, 0) has length 25, above the three-parameter threshold ≈ 12.84, so b[1] is scaled until
  // b[1]² equals it.
  lim.apply_limit(b);
  EXPECT_EQ(b[0], 0.0);
  EXPECT_NEAR(b[1] * b[1], lim.chi2_thresh()[2], 1e-9);

  // A non-zero element where no spread is allowed: the vector is pulled onto the mean.
  b = kesp_vec({0.5, 1.0, 0.0});
  lim.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({0.0, 0.0, 0.0}));
}

TEST(kesp_ellipsoid_limits, unbound_does_nothing)
{
  kesp_ellipsoid_limits lim;
  // Without a density there are no thresholds, so nothing is limited.
  vnl_vector<double> b = kesp_vec({100.0});
  lim.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({100.0}));
  lim.set_acceptance(0.5);
  EXPECT_EQ(lim.acceptance(), 0.5);
  EXPECT_TRUE(lim.chi2_thresh().empty());
}

TEST(kesp_ellipsoid_limitsDeathTest, vector_longer_than_the_density_aborts)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({1.0, 1.0}));
  kesp_ellipsoid_limits lim;
  lim.set_pdf(&g);
  vnl_vector<double> b(3, 1.0);
  // A vector longer than the density's dimension aborts.
  EXPECT_DEATH(lim.apply_limit(b), "kesp_ellipsoid_limits::apply_limit\\(\\)");
  kesp_ellipsoid_limits certain;
  certain.set_acceptance(1.0); // stored only: nothing is bound
  // An acceptance of 1.0 has no finite quantile, so the abort happens when the density is bound.
  EXPECT_DEATH(certain.set_pdf(&g), "xulp_chi2_for_cum_prob : Illegal value for probability");
}

TEST(kesp_ellipsoid_limits, summary_and_record)
{
  kesp_ellipsoid_limits lim;
  lim.set_acceptance(0.98);
  std::ostringstream os;
  lim.print_summary(os);
  // The summary holds the acceptance probability only.
  EXPECT_EQ(os.str(), "Acceptance prob: 0.98");

  const std::string hand = kesp_bytes({0x81, 0x5C, 0x8F, 0xC2, 0xF5, 0x28, 0x5C, 0xEF, 0x3F});
  // The written record must match bytes written by hand, and reading those bytes must restore
  // 0.98.
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, lim); }), hand);

  kesp_record_reader r(hand);
  kesp_ellipsoid_limits read;
  vsl_b_read(r.bfs(), read);
  EXPECT_FALSE(!r.bfs());
  EXPECT_EQ(read.acceptance(), 0.98);
}

TEST(kesp_ellipsoid_limits, unknown_version_or_bad_probability_leaves_the_limiter)
{
  struct bad_case
  {
    std::string bytes;
    std::string message;
  };
  // Each damaged record must mark the stream bad and leave the acceptance at its default 0.995.
  const bad_case cases[] = {
    {kesp_bytes({0x82, 0x5C, 0x8F, 0xC2, 0xF5, 0x28, 0x5C, 0xEF, 0x3F}),
     "I/O ERROR: vsl_b_read(vsl_b_istream&, kesp_ellipsoid_limits&) \n"
     "           Unknown version number 2\n"},
    {kesp_bytes({0x81, 0, 0, 0, 0, 0, 0, 0xF8, 0xBF}), // -1.5
     "I/O ERROR: vsl_b_read(vsl_b_istream&, kesp_ellipsoid_limits&) \n"
     "           Acceptance probability -1.5 outside [0,1)\n"},
  };
  for (const bad_case& c : cases)
  {
    kesp_record_reader r(c.bytes);
    kesp_ellipsoid_limits read;
    testing::internal::CaptureStderr();
    read.b_read(r.bfs());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(r.bfs().is().bad());
    EXPECT_EQ(read.acceptance(), 0.995);
  }
}
