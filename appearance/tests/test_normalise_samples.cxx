// The normalisation of sampled values: the worked values of the four routines, empty runs, runs
// of zeros (0, never NaN), ties (ranked in the order of their positions) and values that are not
// numbers (ranked last, without upsetting the sort).

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "../zelk_normalise_samples.h"

namespace
{
void expect_values(const std::vector<double>& got, const std::vector<double>& expected, const char* what)
{
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], 1e-15) << what << " element " << i;
}
} // namespace

TEST(zelk_normalise_samples, worked_values)
{
  std::vector<unsigned> index;
  std::vector<double> length;

  std::vector<double> v = {1, 2, 3};
  zelk_value_sigmoid(6.0, v.data(), 3);  // mean 2
  expect_values(v, {1.0 / 3, 1.0 / 2, 3.0 / 5}, "value sigmoid");

  v = {5, 1, 3};
  zelk_value_cdf(v.data(), 3, index);
  expect_values(v, {2.0 / 3, 0.0, 1.0 / 3}, "value cdf");

  v = {3, 4, 0, 0};
  zelk_pair_sigmoid(v.data(), 2, 7.0);  // m = 4 * 7 / 2 = 14
  expect_values(v, {3.0 / 19, 4.0 / 19, 0.0, 0.0}, "pair sigmoid");

  v = {3, 4, 0, 1, 0, 0};
  zelk_pair_cdf(3, v.data(), index, length);
  expect_values(v, {2.0 / 5, 8.0 / 15, 0.0, 1.0 / 3, 0.0, 0.0}, "pair cdf");
}

TEST(zelk_normalise_samples, empty_runs_stay_unchanged)
{
  std::vector<unsigned> index;
  std::vector<double> length;
  double sentinel[2] = {7.0, -7.0};
  zelk_value_sigmoid(3.0, sentinel, 0);
  zelk_value_cdf(sentinel, 0, index);
  zelk_pair_sigmoid(sentinel, 0, 3.0);
  zelk_pair_sigmoid(sentinel, -1, 3.0);
  zelk_pair_cdf(0, sentinel, index, length);
  zelk_pair_cdf(-2, sentinel, index, length);
  EXPECT_EQ(sentinel[0], 7.0);
  EXPECT_EQ(sentinel[1], -7.0);
}

TEST(zelk_normalise_samples, runs_of_zeros_give_zeros_under_the_sigmoids)
{
  std::vector<double> v(6, 0.0);
  zelk_value_sigmoid(0.0, v.data(), 6);
  expect_values(v, std::vector<double>(6, 0.0), "value sigmoid");
  zelk_pair_sigmoid(v.data(), 3, 0.0);
  expect_values(v, std::vector<double>(6, 0.0), "pair sigmoid");
  // A zero among other values stays 0.
  v = {0, 4};
  zelk_value_sigmoid(4.0, v.data(), 2);
  expect_values(v, {0.0, 2.0 / 3}, "value sigmoid with a zero");
}

TEST(zelk_normalise_samples, ties_rank_in_the_order_of_their_positions)
{
  std::vector<unsigned> index;
  std::vector<double> length;
  std::vector<double> v = {2, 0, 2, 0, 2};
  zelk_value_cdf(v.data(), 5, index);
  expect_values(v, {2.0 / 5, 0.0, 3.0 / 5, 1.0 / 5, 4.0 / 5}, "value cdf");

  // Pairs of equal length (and the zero pairs, which count as 1e-10) keep their order too.
  v = {0, 0, 3, 4, 4, 3, 0, 0, -5, 0};
  zelk_pair_cdf(5, v.data(), index, length);
  const double r2 = (2.0 / 5) / 5, r3 = (3.0 / 5) / 5, r4 = (4.0 / 5) / 5;
  expect_values(v, {0.0, 0.0, 3 * r2, 4 * r2, 4 * r3, 3 * r3, 0.0, 0.0, -5 * r4, 0.0}, "pair cdf");
}

TEST(zelk_normalise_samples, values_that_are_not_numbers_rank_last)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<unsigned> index;
  std::vector<double> v;
  for (int i = 0; i < 64; ++i)
    v.push_back(i % 3 == 0 ? nan : double((i * 37) % 64));
  zelk_value_cdf(v.data(), unsigned(v.size()), index);
  // 22 NaNs take the top ranks in the order of their positions; the others keep their order.
  int nan_rank = 42;
  for (int i = 0; i < 64; ++i)
    if (i % 3 == 0)
    {
      EXPECT_EQ(v[i], nan_rank / 64.0) << i;
      ++nan_rank;
    }
    else
      EXPECT_LT(v[i], 42 / 64.0) << i;
}

TEST(zelk_normalise_samples, the_cdf_workspace_is_reused)
{
  std::vector<unsigned> index;
  std::vector<double> length;
  std::vector<double> v = {3, 1, 2, 0, 5, 4};
  zelk_pair_cdf(3, v.data(), index, length);
  const unsigned* kept_index = index.data();
  const double* kept_length = length.data();
  zelk_pair_cdf(3, v.data(), index, length);
  zelk_value_cdf(v.data(), 3, index);
  EXPECT_EQ(index.data(), kept_index);
  EXPECT_EQ(length.data(), kept_length);
}
