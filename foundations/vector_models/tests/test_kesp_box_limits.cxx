// Box limits: a number of standard deviations about zero for each parameter.

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include <kesp_box_limits.h>
#include <vsl/vsl_binary_io.h>

#include "kesp_test_io.h"
#include "kesp_test_util.h"

TEST(kesp_box_limits, limits_from_the_density)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  kesp_box_limits box;
  EXPECT_EQ(box.n_sds(), 3.0);
  box.set_pdf(&g);
  EXPECT_EQ(box.pdf(), &g);
  EXPECT_EQ(box.b_min(), kesp_vec({-6.0, -3.0}));
  EXPECT_EQ(box.b_max(), kesp_vec({6.0, 3.0}));

  struct limit_case
  {
    vnl_vector<double> b;
    vnl_vector<double> expected;
  };
  const limit_case cases[] = {
    {kesp_vec({7.0, -4.0}), kesp_vec({6.0, -3.0})},   // outside both ways
    {kesp_vec({-7.0, 4.0}), kesp_vec({-6.0, 3.0})},
    {kesp_vec({1.0, 1.0}), kesp_vec({1.0, 1.0})},     // inside
    {kesp_vec({6.0, -3.0}), kesp_vec({6.0, -3.0})},   // on the boundary
    {kesp_vec({0.5, 30.0}), kesp_vec({0.5, 3.0})},    // one element out
    {kesp_vec({-6.5}), kesp_vec({-6.0})},             // fewer parameters than the density
  };
  for (const limit_case& c : cases)
  {
    vnl_vector<double> b = c.b;
    box.apply_limit(b);
    EXPECT_EQ(b, c.expected) << "b = " << c.b;
  }

  // Changing the number of standard deviations recomputes the limits of a bound box.
  box.set_n_sds(2.0);
  EXPECT_EQ(box.b_max(), kesp_vec({4.0, 2.0}));
}

TEST(kesp_box_limits, zero_variance_gives_a_zero_width_interval)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({0.0, 4.0}));
  kesp_box_limits box;
  box.set_pdf(&g);
  vnl_vector<double> b = kesp_vec({5.0, 1.0});
  box.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({0.0, 1.0}));
  b = kesp_vec({-5.0, 1.0});
  box.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({0.0, 1.0}));
}

TEST(kesp_box_limits, acceptance_probability_sets_the_number_of_sds)
{
  // One dimension: the two-sided 99.5% point of a normal distribution, 2.80703376834.
  const xulp_axis_gaussian g1 = kesp_zero_mean_gaussian(kesp_vec({1.0}));
  kesp_box_limits box;
  box.set_pdf(&g1);
  box.set_acceptance(0.995);
  // The quantile of chi-squared is found to within 0.001: n_sds to within 0.001 / (2 n_sds).
  EXPECT_NEAR(box.n_sds(), 2.80703376834, 2e-4);
  EXPECT_EQ(box.b_max()[0], box.n_sds());

  // Two dimensions: each axis is cut at prob^(1/2); 0.9025 gives 0.95 per axis, 1.95996 sds.
  const xulp_axis_gaussian g2 = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  box.set_pdf(&g2);
  box.set_acceptance(0.9025);
  EXPECT_NEAR(box.n_sds(), std::sqrt(3.84145882069), 3e-4);
  EXPECT_EQ(box.b_max()[0], 2.0 * box.n_sds());

  // Nothing changes while no density is bound.
  kesp_box_limits unbound;
  unbound.set_acceptance(0.5);
  EXPECT_EQ(unbound.n_sds(), 3.0);
}

TEST(kesp_box_limitsDeathTest, certain_acceptance_and_too_long_vectors_abort)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  kesp_box_limits box;
  box.set_pdf(&g);
  EXPECT_DEATH(box.set_acceptance(1.0), "xulp_chi2_for_cum_prob : Illegal value for probability");
  vnl_vector<double> b(3, 1.0);
  EXPECT_DEATH(box.apply_limit(b), "kesp_box_limits::apply_limit\\(\\)");
}

TEST(kesp_box_limits, summary_and_clone)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({4.0, 1.0}));
  kesp_box_limits box;
  box.set_pdf(&g);
  std::ostringstream os;
  box.print_summary(os);
  EXPECT_EQ(os.str(), "Limits for 2-D vectors. N.SDs: 3");
  EXPECT_EQ(box.is_a(), "kesp_box_limits");

  kesp_params_limiter* c = box.clone();
  EXPECT_EQ(c->is_a(), "kesp_box_limits");
  EXPECT_EQ(c->pdf(), &g); // a copy refers to the same density
  vnl_vector<double> b = kesp_vec({9.0, 9.0});
  c->apply_limit(b);
  EXPECT_EQ(b, kesp_vec({6.0, 3.0}));
  delete c;
}

namespace
{
// n_sds 2.5, b_min (-6), b_max (6), written out by hand.
std::string box_record(int version)
{
  return kesp_bytes({0x80 + version,
                     0, 0, 0, 0, 0, 0, 0x04, 0x40,           // 2.5
                     0x82, 0x81, 0xFF, 0, 0, 0, 0, 0, 0, 0x18, 0xC0, // (-6)
                     0x82, 0x81, 0xFF, 0, 0, 0, 0, 0, 0, 0x18, 0x40}); // (6)
}
} // namespace

TEST(kesp_box_limits, record)
{
  kesp_box_limits box;
  box.set_n_sds(2.5);
  box.set_limits(kesp_vec({-6.0}), kesp_vec({6.0}));
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, box); }), box_record(1));

  kesp_record_reader r(box_record(1));
  kesp_box_limits read;
  vsl_b_read(r.bfs(), read);
  EXPECT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(read.n_sds(), 2.5);
  EXPECT_EQ(read.b_min(), kesp_vec({-6.0}));
  EXPECT_EQ(read.b_max(), kesp_vec({6.0}));
}

TEST(kesp_box_limits, unknown_version_is_reported_and_leaves_the_limiter)
{
  kesp_record_reader r(box_record(3));
  kesp_box_limits read;
  read.set_n_sds(1.5);
  testing::internal::CaptureStderr();
  read.b_read(r.bfs());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kesp_box_limits::b_read() Unexpected version number 3\n");
  EXPECT_TRUE(r.bfs().is().bad());
  EXPECT_EQ(read.n_sds(), 1.5);
}

TEST(kesp_box_limits, damaged_record_leaves_the_limiter)
{
  // b_max of two elements against b_min of one.
  const std::string mismatched =
    box_record(1).substr(0, 20) +
    kesp_bytes({0x82, 0x82, 0xFF, 0, 0, 0, 0, 0, 0, 0x18, 0x40, 0, 0, 0, 0, 0, 0, 0x18, 0x40});
  const std::string truncated = box_record(1).substr(0, 25);
  for (const std::string& bytes : {mismatched, truncated})
  {
    kesp_record_reader r(bytes);
    kesp_box_limits read;
    testing::internal::CaptureStderr();
    read.b_read(r.bfs());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!r.bfs());
    EXPECT_EQ(read.n_sds(), 3.0);
    EXPECT_EQ(read.b_min().size(), 0u);
  }

  // A stream that has already failed is left alone.
  kesp_record_reader r(box_record(3));
  r.bfs().is().setstate(std::ios::failbit);
  kesp_box_limits read;
  read.b_read(r.bfs());
  EXPECT_EQ(read.n_sds(), 3.0);
}
