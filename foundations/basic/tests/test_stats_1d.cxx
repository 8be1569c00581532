// Running statistics: derived values, merging, comparison, printing and the binary record.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>

#include "../ozb_stats_1d.h"
#include "ozb_bytes.h"
#include "ozb_capture.h"

namespace
{
// Builds statistics by adding the samples in the given order.
ozb_stats_1d of(const std::vector<double>& xs)
{
  ozb_stats_1d s;
  for (double x : xs)
    s.add_sample(x);
  return s;
}

std::string summary(const ozb_stats_1d& s)
{
  std::ostringstream os;
  os << s;
  return os.str();
}
} // namespace

// A new object and a cleared one both report zero for every derived value and print "No samples."
TEST(ozb_stats_1d, empty_reports_zero_everywhere)
{
  ozb_stats_1d fresh;
  ozb_stats_1d cleared = of({4.0, -2.0});
  cleared.clear();
  for (const ozb_stats_1d& s : {fresh, cleared})
  {
    EXPECT_EQ(s.n_obs(), 0);
    EXPECT_EQ(s.mean(), 0.0);
    EXPECT_EQ(s.variance(), 0.0);
    EXPECT_EQ(s.sd(), 0.0);
    EXPECT_EQ(s.std_error(), 0.0);
    EXPECT_EQ(s.min(), 0.0);
    EXPECT_EQ(s.max(), 0.0);
    EXPECT_EQ(summary(s), "ozb_stats_1d: No samples.");
  }
  // Stale extremes of the cleared object do not count.
  EXPECT_TRUE(fresh == cleared);
}

TEST(ozb_stats_1d, derived_values)
{
  const ozb_stats_1d s = of({1.0, 2.0, 3.0});
  EXPECT_EQ(s.n_obs(), 3);
  EXPECT_DOUBLE_EQ(s.sum(), 6.0);
  EXPECT_DOUBLE_EQ(s.sum_sq(), 14.0);
  EXPECT_DOUBLE_EQ(s.mean(), 2.0);
  // 14/3 minus 2 squared gives 2/3; the standard error sqrt(2/3)/sqrt(3) gives sqrt(2/9).
  EXPECT_DOUBLE_EQ(s.variance(), 2.0 / 3.0);  // divisor n
  EXPECT_DOUBLE_EQ(s.sd(), std::sqrt(2.0 / 3.0));
  EXPECT_DOUBLE_EQ(s.std_error(), std::sqrt(2.0 / 9.0));
  EXPECT_EQ(s.min(), 1.0);
  EXPECT_EQ(s.max(), 3.0);
  // The sd is printed with six significant digits, and min and max are printed in brackets.
  EXPECT_EQ(summary(s), "ozb_stats_1d: mean: 2 sd: 0.816497 [1,3] N:3");

  const ozb_stats_1d one = of({-5.0});
  EXPECT_EQ(one.min(), -5.0);
  EXPECT_EQ(one.max(), -5.0);
  EXPECT_EQ(one.variance(), 0.0);
}

// Ten equal samples must give a variance of at least zero, so sd and std_error never become NaN.
TEST(ozb_stats_1d, variance_of_equal_samples_is_never_negative)
{
  // sum_sq/n - mean^2 rounds below zero for these.
  for (double x : {0.1, 1e8 + 0.3, 3.3, -7.7e-3})
  {
    ozb_stats_1d s;
    for (int i = 0; i < 10; ++i)
      s.add_sample(x);
    EXPECT_GE(s.variance(), 0.0) << x;
    EXPECT_FALSE(std::isnan(s.sd())) << x;
    EXPECT_FALSE(std::isnan(s.std_error())) << x;
  }
}

// Adding an empty object keeps the extremes, and adding to an empty object takes the other's.
// Otherwise min and max are the union of both ranges.
TEST(ozb_stats_1d, merging_takes_union_of_extremes)
{
  const ozb_stats_1d a = of({5.0, 6.0});
  const ozb_stats_1d empty;

  ozb_stats_1d x = a;
  x += empty;
  EXPECT_EQ(x.min(), 5.0);
  EXPECT_EQ(x.max(), 6.0);
  EXPECT_EQ(x.n_obs(), 2);

  ozb_stats_1d y;
  y += a;
  EXPECT_EQ(y.min(), 5.0);
  EXPECT_EQ(y.max(), 6.0);
  EXPECT_EQ(y.n_obs(), 2);

  const ozb_stats_1d both = of({1.0, 9.0, 4.0}) + a;
  EXPECT_TRUE(both == of({1.0, 9.0, 4.0, 5.0, 6.0}));
  EXPECT_EQ(both.min(), 1.0);
  EXPECT_EQ(both.max(), 9.0);

  const ozb_stats_1d inside = a + of({5.5});
  EXPECT_EQ(inside.min(), 5.0);
  EXPECT_EQ(inside.max(), 6.0);
}

// A difference of 1e-9 still compares equal, while one of 1e-6 does not. A different count makes
// the objects unequal whatever the sums.
TEST(ozb_stats_1d, comparison_tolerance)
{
  ozb_stats_1d a = of({1.0, 2.0});
  ozb_stats_1d b = of({1.0, 2.0 + 1e-9});
  ozb_stats_1d c = of({1.0, 2.0 + 1e-6});
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == of({1.0, 2.0, 0.0}));  // counts differ
}

TEST(ozb_stats_1d, record_written_by_hand)
{
  // short 1; int 2; then min, max, sum, sum_sq as doubles.
  const std::string expected = ozb_bytes({0x81, 0x82}) + ozb_le_double(-1.0) + ozb_le_double(3.0) +
                               ozb_le_double(2.0) + ozb_le_double(10.0);
  // For samples 3 and -1 the record holds min -1, max 3, sum 2 and sum_sq 10.
  EXPECT_EQ(ozb_record_of(of({3.0, -1.0})), expected);
  // An empty object writes the version and the count 0 only.
  EXPECT_EQ(ozb_record_of(ozb_stats_1d()), ozb_bytes({0x81, 0x80}));
}

TEST(ozb_stats_1d, record_round_trip)
{
  // Reading into an object that already holds a sample shows that the record replaces the old
  // contents rather than adding to them.
  for (const ozb_stats_1d& s : {of({}), of({2.5}), of({1.0, -4.0, 7.25})})
  {
    ozb_stats_1d back = of({100.0});
    ozb_istream_of in(ozb_record_of(s));
    vsl_b_read(in.bis, back);
    EXPECT_TRUE(!!in.bis);
    EXPECT_TRUE(back == s);
    EXPECT_EQ(back.n_obs(), s.n_obs());
  }
}

// A stored negative count gives an empty object with zero sums, and the stream stays good.
TEST(ozb_stats_1d, stored_negative_count_reads_as_empty)
{
  ozb_stats_1d s = of({1.0, 2.0});
  ozb_istream_of in(ozb_bytes({0x81, 0xFF}));  // version 1, count -1
  vsl_b_read(in.bis, s);
  EXPECT_TRUE(!!in.bis);
  EXPECT_EQ(s.n_obs(), 0);
  EXPECT_EQ(s.sum(), 0.0);
  EXPECT_EQ(s.sum_sq(), 0.0);
}

// An unknown version writes an error, sets badbit and leaves the object as it was.
TEST(ozb_stats_1d, unknown_version_leaves_object_and_sets_bad)
{
  const ozb_stats_1d before = of({1.0, 2.0});
  ozb_stats_1d s = before;
  ozb_istream_of in(ozb_bytes({0x82, 0x81}) + ozb_le_double(1.0));
  ozb_capture err(std::cerr);
  vsl_b_read(in.bis, s);
  EXPECT_EQ(err.str(), "I/O ERROR: ozb_stats_1d::b_read(vsl_b_istream&) \n"
                       "           Unknown version number 2\n");
  EXPECT_TRUE(in.bis.is().bad());
  EXPECT_TRUE(s == before);
}

TEST(ozb_stats_1d, truncated_record_leaves_object)
{
  const ozb_stats_1d before = of({1.0, 2.0});
  ozb_stats_1d s = before;
  // The record has one double where a non-empty record needs four, so the read fails and the
  // object keeps its two samples.
  ozb_istream_of in(ozb_bytes({0x81, 0x83}) + ozb_le_double(1.0));
  vsl_b_read(in.bis, s);
  EXPECT_FALSE(!!in.bis);
  EXPECT_TRUE(s == before);
  EXPECT_EQ(s.n_obs(), 2);
}
