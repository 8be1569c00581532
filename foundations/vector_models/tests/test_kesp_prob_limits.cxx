// Limits on the log density of the parameters.

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include <kesp_prob_limits.h>
#include <vsl/vsl_binary_io.h>

#include "kesp_test_io.h"
#include "kesp_test_util.h"

// The default acceptance is 0.995. Binding sets log_p_min to the density's log-probability
// threshold for that acceptance.
TEST(kesp_prob_limits, binding_sets_the_threshold_of_the_density)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  kesp_prob_limits lim;
  EXPECT_EQ(lim.acceptance(), 0.995);
  lim.set_pdf(&g);
  EXPECT_EQ(lim.log_p_min(), g.log_prob_thresh(0.995));
  // Independently: log_k less half the 2-degree 99.5% point of chi-squared.
  EXPECT_NEAR(lim.log_p_min(), g.log_k() - 0.5 * 10.5966347331, 0.0006);

  // Changing the acceptance after binding recomputes log_p_min at once, with no need to bind
  // again.
  lim.set_acceptance(0.9);
  EXPECT_EQ(lim.acceptance(), 0.9);
  EXPECT_EQ(lim.log_p_min(), g.log_prob_thresh(0.9));
}

TEST(kesp_prob_limits, apply_moves_implausible_vectors_onto_the_threshold)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  kesp_prob_limits lim;
  lim.set_pdf(&g);

  // (1, 1) is above the threshold, so it is left exactly as it was.
  vnl_vector<double> inside = kesp_vec({1.0, 1.0});
  lim.apply_limit(inside);
  EXPECT_EQ(inside, kesp_vec({1.0, 1.0}));

  // (20, 0) is far below the threshold. It ends up exactly on the threshold, with its zero element
  // kept. Worked number: variance 4 gives an sd of 2, and a radius of sqrt(10.5966) ≈ 3.255 sds
  // gives about 6.51.
  vnl_vector<double> outside = kesp_vec({20.0, 0.0});
  lim.apply_limit(outside);
  EXPECT_NEAR(g.log_p(outside), lim.log_p_min(), 1e-12);
  EXPECT_NEAR(outside[0], 2.0 * std::sqrt(10.5966347331), 0.001);
  EXPECT_EQ(outside[1], 0.0);

  // Unbound: nothing happens.
  kesp_prob_limits unbound;
  vnl_vector<double> b = kesp_vec({20.0, 0.0});
  unbound.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({20.0, 0.0}));
}

// Unbound, the summary shows only the acceptance. Once bound, it appends "radius/sds: " with no
// separator, followed by about 3.255 for this density.
TEST(kesp_prob_limits, summary)
{
  kesp_prob_limits lim;
  std::ostringstream unbound;
  lim.print_summary(unbound);
  EXPECT_EQ(unbound.str(), "Acceptance prob: 0.995");

  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  lim.set_pdf(&g);
  std::ostringstream bound;
  lim.print_summary(bound);
  const std::string prefix = "Acceptance prob: 0.995radius/sds: ";
  ASSERT_EQ(bound.str().substr(0, prefix.size()), prefix);
  EXPECT_NEAR(std::atof(bound.str().c_str() + prefix.size()), std::sqrt(10.5966347331), 2e-4);
}

namespace
{
// log_p_min -1.5, prob 0.995, written out by hand.
std::string prob_record(int version)
{
  // The first byte is built from the version, and the raw bytes of the two doubles follow.
  return kesp_bytes({0x80 + version,
                     0, 0, 0, 0, 0, 0, 0xF8, 0xBF,              // -1.5
                     0xD7, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0xEF, 0x3F}); // 0.995
}
} // namespace

TEST(kesp_prob_limits, record)
{
  kesp_record_reader r(prob_record(1));
  kesp_prob_limits read;
  // The acceptance is set to 0.5 first, so the test shows that reading replaces it.
  read.set_acceptance(0.5);
  vsl_b_read(r.bfs(), read);
  EXPECT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(read.log_p_min(), -1.5);
  EXPECT_EQ(read.acceptance(), 0.995);
  // Writing what was read reproduces the record byte for byte.
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, read); }), prob_record(1));

  // Binding recomputes the stored threshold.
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  read.set_pdf(&g);
  EXPECT_EQ(read.log_p_min(), g.log_prob_thresh(0.995));
}

TEST(kesp_prob_limits, unknown_version_leaves_the_limiter_and_makes_the_stream_bad)
{
  kesp_record_reader r(prob_record(3));
  kesp_prob_limits read;
  // After a failed read the limiter still has 0.5 acceptance and a log_p_min of 0.0, the value an
  // unbound limiter reports.
  read.set_acceptance(0.5);
  testing::internal::CaptureStderr();
  read.b_read(r.bfs());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "I/O ERROR: vsl_b_read(vsl_b_istream&, kesp_prob_limits&) \n"
            "           Unknown version number 3\n");
  EXPECT_TRUE(r.bfs().is().bad());
  EXPECT_EQ(read.acceptance(), 0.5);
  EXPECT_EQ(read.log_p_min(), 0.0);
}

TEST(kesp_prob_limits, stored_probability_outside_the_range_is_damage)
{
  // prob 1.0: binding would abort in the chi-squared quantile.
  const std::string one = prob_record(1).substr(0, 9) + kesp_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  kesp_record_reader r(one);
  kesp_prob_limits read;
  testing::internal::CaptureStderr();
  read.b_read(r.bfs());
  // The read reports an I/O error, marks the stream bad and leaves the acceptance at its default
  // of 0.995.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("I/O ERROR: "), std::string::npos);
  EXPECT_TRUE(r.bfs().is().bad());
  EXPECT_EQ(read.acceptance(), 0.995);
}
