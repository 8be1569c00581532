// Factor estimation: the least-squares fit, factors and residuals, the rank-deficient design, the
// text dump, misuse and the binary record.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <trov_factor_est.h>

#include "training_test_util.h"

using training_test::bytes;
using training_test::read_file;
using training_test::read_record_into;
using training_test::record_of;

namespace
{
// Copies a brace list into a vnl_vector so test cases can be written inline; an empty list gives a
// vector of size 0.
vnl_vector<double> vec(std::vector<double> v)
{
  vnl_vector<double> r(v.size());
  for (unsigned i = 0; i < v.size(); ++i)
    r[i] = v[i];
  return r;
}

//: Columns m + b f_j for the factors f.
vnl_matrix<double> on_a_line(const vnl_vector<double>& m, const vnl_vector<double>& b, const std::vector<double>& f)
{
  // Each column j is the exact model output for factor f[j], so a fit to these columns must
  // recover m and b with no error; the matrix has one row per data element and one column per
  // factor.
  vnl_matrix<double> data(m.size(), unsigned(f.size()));
  for (unsigned j = 0; j < f.size(); ++j)
    for (unsigned k = 0; k < m.size(); ++k)
      data(k, j) = m[k] + b[k] * f[j];
  return data;
}

// Compares element by element and streams the index into any failure; a size mismatch returns from
// this helper at once, since ASSERT only leaves the function it is in.
void expect_near(const vnl_vector<double>& a, const vnl_vector<double>& b, double tol)
{
  ASSERT_EQ(a.size(), b.size());
  for (unsigned k = 0; k < a.size(); ++k)
    EXPECT_NEAR(a[k], b[k], tol) << k;
}

} // namespace

TEST(trov_factor_est, data_on_a_line_give_its_mean_and_loading)
{
  const vnl_vector<double> m = vec({1, -2, 3}), b = vec({0.5, 2, -1});
  const std::vector<double> f = {-1, 0.5, 2, 3.5};
  trov_factor_est e;
  e.build(on_a_line(m, b, f), vec(f));
  expect_near(e.mean(), m, 1e-12);
  vnl_vector<double> mean, loading;
  e.get_params(mean, loading);
  expect_near(loading, b, 1e-12);
  // The pseudo-inverse of a one-column loading is a single row: 1 x 3 for three data elements.
  EXPECT_EQ(e.loading_pinv().rows(), 1u);
  EXPECT_EQ(e.loading_pinv().cols(), 3u);
  // factor_stats summarise the training factors: four of them, with mean (-1 + 0.5 + 2 + 3.5) / 4
  // = 1.25.
  EXPECT_EQ(e.factor_stats().n_obs(), 4);
  EXPECT_DOUBLE_EQ(e.factor_stats().mean(), 1.25);

  for (unsigned j = 0; j < f.size(); ++j)
  {
    const vnl_vector<double> x = on_a_line(m, b, {f[j]}).get_column(0);
    EXPECT_NEAR(e.factor(x), f[j], 1e-12);
    // r starts with 7 elements of 5 to show that factor_and_residual resizes and overwrites it,
    // here to three zeros because x lies on the line.
    vnl_vector<double> r(7, 5.0);
    EXPECT_NEAR(e.factor_and_residual(r, x), f[j], 1e-12);
    expect_near(r, vec({0, 0, 0}), 1e-12);
    vnl_vector<double> out;
    // data_vector builds mean + loading times the factor into out and returns it, so it undoes
    // factor for points on the line.
    expect_near(e.data_vector(out, f[j]), x, 1e-12);
  }

  // Off the line: the factor is the least-squares projection and the residual is orthogonal to
  // the loading.
  const vnl_vector<double> x = m + 2.0 * b + vec({1, 0, 0.5});
  vnl_vector<double> r;
  // The offset (1, 0, 0.5) has dot product 0.5 - 0.5 = 0 with b, so g works out to exactly 2 and
  // the residual is the offset itself.
  const double g = e.factor_and_residual(r, x);
  EXPECT_NEAR(g, 2.0 + (0.5 * 1 + -1 * 0.5) / dot_product(b, b), 1e-12);
  EXPECT_NEAR(dot_product(r, b), 0.0, 1e-12);
}

TEST(trov_factor_est, noisy_data_give_the_least_squares_line)
{
  // One dimension: y = 2 + 3 f with residuals +1, -1, -1, +1 (orthogonal to 1 and f).
  const std::vector<double> f = {0, 1, 2, 3};
  vnl_matrix<double> data(1, 4);
  const double noise[] = {1, -1, -1, 1};
  for (unsigned j = 0; j < 4; ++j)
    data(0, j) = 2 + 3 * f[j] + noise[j];
  trov_factor_est e;
  // Five factors are given for four examples, yet n_obs below is 4, so the fifth factor 99 does
  // not enter the statistics; fewer factors than examples aborts instead (see misuse_aborts).
  e.build(data, vec({0, 1, 2, 3, 99})); // extra factors are not used
  // The noise sums to 0 and gives 0 - 1 - 2 + 3 = 0 against f, so least squares returns intercept
  // 2 and slope 3 exactly.
  EXPECT_NEAR(e.mean()[0], 2.0, 1e-12);
  EXPECT_NEAR(e.loading()(0, 0), 3.0, 1e-12);
  EXPECT_EQ(e.factor_stats().n_obs(), 4);
}

TEST(trov_factor_est, equal_factors_give_the_smallest_fit_and_a_warning)
{
  // Every example has the factor 2: only mean + 2 loading = data mean is determined; the smallest
  // such pair is (1, 2) / 5 times the data mean.
  vnl_matrix<double> data(2, 3);
  const double xs[2][3] = {{4, 5, 6}, {-1, -1, -1}};
  for (unsigned k = 0; k < 2; ++k)
    for (unsigned j = 0; j < 3; ++j)
      data(k, j) = xs[k][j];
  const struct
  {
    std::vector<double> factors;
    unsigned n;
  } cases[] = {{{2, 2, 2}, 3}, {{2}, 1}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.n);
    // extract(2, n) takes the first n columns: the first row averages 5 over (4, 5, 6), or 4 for
    // the single column, and the second row always averages -1.
    vnl_matrix<double> d = data.extract(2, c.n);
    trov_factor_est e;
    // The warning goes to stderr, so the output is captured and searched for the text rather than
    // matched whole.
    testing::internal::CaptureStderr();
    e.build(d, vec(c.factors));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING: trov_factor_est::build() The factors do not vary"), std::string::npos) << err;
    // The minimum-norm solution of mean + 2 loading = μ puts μ/5 in the mean and 2μ/5 in the
    // loading: for μ = (5, -1) this gives mean (1, -0.2) and loading (2, -0.4).
    const double mean0 = c.n == 3 ? 5.0 : 4.0;
    expect_near(e.mean(), vec({mean0 / 5, -1.0 / 5}), 1e-12);
    EXPECT_NEAR(e.loading()(0, 0), 2 * mean0 / 5, 1e-12);
    EXPECT_NEAR(e.loading()(1, 0), -2.0 / 5, 1e-12);
  }

  // No examples at all: nothing is determined; the smallest fit is 0.
  trov_factor_est none;
  testing::internal::CaptureStderr();
  // A 2 x 0 matrix with an empty factor vector means zero examples but still two data elements.
  none.build(vnl_matrix<double>(2, 0), vnl_vector<double>());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The factors do not vary"), std::string::npos);
  expect_near(none.mean(), vec({0, 0}), 0.0);
  // With nothing fitted the loading is zero, so this data vector maps to factor 0.
  EXPECT_EQ(none.factor(vec({3, 4})), 0.0);

  // Factors that do vary give no warning.
  trov_factor_est e;
  testing::internal::CaptureStderr();
  e.build(data, vec({1, 2, 3}));
  // The exact match against an empty string proves there is no other stderr output either.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(trov_factor_est, a_factor_without_effect_on_the_data_gives_0_with_a_warning)
{
  const char* warning = "WARNING: trov_factor_est::build() The factor has no effect on the data";
  const struct
  {
    const char* what;
    vnl_vector<double> x;
    std::vector<double> factors;
  } cases[] = {
      {"three elements, factors 0..3", vec({5, -3, 7}), {0, 1, 2, 3}},
      {"one element, two factors", vec({0.1}), {-1, 1}},
      {"factors far from 0, close together", vec({1e4, 2e-3, -7}), {1000, 1001, 1002, 1003.5}},
      {"large factors", vec({1.5, 2.5}), {1e6, 3e6, -2e6, 5e5, 7e6}},
      {"large data", vec({3e12, -1e13, 4e11}), {0.1, 0.2, 0.3}},
      {"all zero", vec({0, 0}), {1, 2, 3}},
      {"twenty examples", vec({0.3, 0.7, -0.2, 1.1}),
       {1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225, 256, 289, 324, 361, 400}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Every example is the same vector: the data cannot tell the factor.
    vnl_matrix<double> data(c.x.size(), unsigned(c.factors.size()));
    // Every column is set to c.x, so the data mean is c.x and the data carry nothing about the
    // factor; the cases range over small, large, close-together and zero values.
    for (unsigned j = 0; j < data.cols(); ++j)
      data.set_column(j, c.x);
    trov_factor_est e;
    testing::internal::CaptureStderr();
    e.build(data, vec(c.factors));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    // The tolerance scales with the largest magnitude, for example 1e-6 * (1e13 + 1), about 1e7,
    // in the large-data case.
    expect_near(e.mean(), c.x, 1e-6 * (c.x.inf_norm() + 1));
    vnl_vector<double> mean, loading;
    e.get_params(mean, loading);
    // The loading is compared exactly: it must be zero, not merely small.
    EXPECT_EQ(loading, vnl_vector<double>(c.x.size(), 0.0));
    EXPECT_EQ(e.factor(c.x), 0.0);
    EXPECT_EQ(e.factor(e.mean()), 0.0);
    // Even an input that is off the mean gives exactly 0 once the loading is zero.
    EXPECT_EQ(e.factor(c.x + 1.0), 0.0);
    vnl_vector<double> r;
    EXPECT_EQ(e.factor_and_residual(r, c.x), 0.0);
    // With factor 0 the residual is exactly the data minus the mean.
    expect_near(r, c.x - e.mean(), 0.0);

    // The same factors with a small but real effect are estimated.
    vnl_matrix<double> moved = data;
    // The first element grows by step for each unit of factor, a change of the same relative size
    // as the tolerance above; the build must then give no warning and recover the factor of column
    // 1.
    const double step = 1e-6 * (c.x.inf_norm() + 1);
    for (unsigned j = 0; j < moved.cols(); ++j)
      moved(0, j) += step * c.factors[j];
    trov_factor_est m;
    testing::internal::CaptureStderr();
    m.build(moved, vec(c.factors));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NEAR(m.factor(moved.get_column(1)), c.factors[1], 1e-6 * (std::abs(c.factors[1]) + 1));
  }
}

TEST(trov_factor_est, set_then_get_params_returns_them)
{
  trov_factor_est e;
  // set takes the mean and loading directly, without any data.
  e.set(vec({1, 2}), vec({3, 4}));
  vnl_vector<double> m, b, m2, b2;
  e.get_params(m, b);
  // params and get_params return the same pair.
  e.params(m2, b2);
  EXPECT_EQ(m, vec({1, 2}));
  EXPECT_EQ(b, vec({3, 4}));
  EXPECT_EQ(m2, m);
  EXPECT_EQ(b2, b);
  // (7, 10) = (1, 2) + 2 * (3, 4), so the factor is 2.
  EXPECT_NEAR(e.factor(vec({1 + 6, 2 + 8})), 2.0, 1e-12);

  // A zero loading: every factor is 0.
  e.set(vec({1, 2}), vec({0, 0}));
  // With loading (0, 0), factor returns exactly 0.
  EXPECT_EQ(e.factor(vec({5, 5})), 0.0);
}

TEST(trov_factor_est, save_params_writes_mean_and_loading)
{
  trov_factor_est e;
  e.set(vec({1.5, -2}), vec({3, 0.25}));
  testing::internal::CaptureStdout();
  // On success save_params prints one line to stdout and returns true.
  EXPECT_TRUE(e.save_params("params.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved parameters of model to params.txt\n");
  // The file holds the mean on one line, then each loading element on its own line with a trailing
  // space, then an empty line.
  EXPECT_EQ(read_file("params.txt"), "1.5 -2\n3 \n0.25 \n\n");

  // A file that cannot be opened, or not written: reported, no success line.
  const struct
  {
    const char* path;
    const char* message;
  } cases[] = {
      {"no_such_dir/params.txt", "Unable to open no_such_dir/params.txt for output.\n"},
      {"/dev/full", "Unable to write parameters to /dev/full\n"},
  };
  for (const auto& c : cases)
  {
    // /dev/full opens but fails every write; where it cannot be opened, that case is skipped.
    if (std::string(c.path) == "/dev/full" && !std::ifstream("/dev/full"))
      continue;
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A failure returns false, explains itself on stderr and prints nothing on stdout.
    EXPECT_FALSE(e.save_params(c.path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(trov_factor_estDeathTest, misuse_aborts)
{
  trov_factor_est e;
  e.set(vec({1, 2}), vec({3, 4}));
  // EXPECT_DEATH matches a regular expression, so the parentheses in the expected messages are
  // escaped.
  EXPECT_DEATH(e.factor(vec({1, 2, 3})), "trov_factor_est::factor\\(\\) Data vector has 3 elements, the model 2");
  vnl_vector<double> r;
  EXPECT_DEATH(e.factor_and_residual(r, vec({1})), "trov_factor_est::factor_and_residual\\(\\)");
  // Two factors for three examples aborts, unlike the surplus that the noisy-data test accepts.
  EXPECT_DEATH(e.build(vnl_matrix<double>(2, 3, 1.0), vec({1, 2})),
               "trov_factor_est::build\\(\\) 2 factors given for 3 examples");
  EXPECT_DEATH(e.set(vec({1, 2}), vec({1})), "trov_factor_est::set\\(\\) Mean has 2 elements, loading 1");
}

TEST(trov_factor_est, record_by_hand)
{
  trov_factor_est e;
  e.set(vec({1, 2}), vec({3, 4}));
  ozb_stats_1d st;
  st.add_sample(0.5);
  st.add_sample(1.5);
  e.set_factor_stats(st);
  // For the one-column loading b = (3, 4), the pseudo-inverse is b transposed divided by b·b = 25.
  const double p0 = 3.0 / 25, p1 = 4.0 / 25;
  bytes b;
  // The hand-built record is version 1, the mean and the 2 x 1 loading; head keeps this part
  // before the 1 x 2 pseudo-inverse and the statistics are added.
  b.sint(1).dvec({1, 2}).dmat(2, 1, {3, 4});
  const std::string head = b.b;
  b.dmat(1, 2, {p0, p1});
  // The statistics: version, count, minimum, maximum, sum and sum of squares.
  const std::string stats = bytes().sint(1).sint(2).dbl(0.5).dbl(1.5).dbl(2.0).dbl(2.5).b;
  b.b += stats;
  const std::string rec = record_of(e);
  // Only the head and the statistics are compared byte by byte; the pseudo-inverse part is checked
  // here by size and below by reading it back.
  ASSERT_EQ(rec.size(), b.b.size());
  EXPECT_EQ(rec.substr(0, head.size()), head);
  EXPECT_EQ(rec.substr(rec.size() - stats.size()), stats);

  // Read back from the hand-written bytes (pseudo-inverse values as written).
  trov_factor_est back;
  ASSERT_TRUE(read_record_into(back, b.b));
  EXPECT_EQ(back.mean(), vec({1, 2}));
  EXPECT_EQ(back.loading()(1, 0), 4.0);
  EXPECT_EQ(back.loading_pinv()(0, 1), p1);
  EXPECT_EQ(back.factor_stats().n_obs(), 2);
  // (4, 6) minus the mean (1, 2) is (3, 4), and (3, 4)·(3, 4) / 25 = 1.
  EXPECT_NEAR(back.factor(vec({4, 6})), 1.0, 1e-12);

  // An empty estimator.
  EXPECT_EQ(record_of(trov_factor_est()), bytes().sint(1).dvec({}).dmat(0, 0, {}).dmat(0, 0, {}).sint(1).sint(0).b);
}

TEST(trov_factor_est, round_trip_through_the_loader)
{
  // Registering a prototype lets the read through a base pointer create a trov_factor_est from the
  // class name in the record.
  vsl_add_to_binary_loader(trov_factor_est());
  trov_factor_est e;
  e.build(on_a_line(vec({1, 2, 3}), vec({-1, 0, 1}), {0, 1, 2}), vec({0, 1, 2}));
  const std::unique_ptr<trov_factor_est_base> r =
      training_test::pointer_round_trip(static_cast<const trov_factor_est_base*>(&e));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->is_a(), "trov_factor_est");
  // Equal records show that the loaded copy has the same fit, pseudo-inverse and statistics.
  EXPECT_EQ(record_of(static_cast<const trov_factor_est&>(*r)), record_of(e));
}

TEST(trov_factor_est, damaged_records_leave_the_estimator_as_it_was)
{
  // Every structural error message starts with this prefix, followed by the text for the case.
  const std::string io = "I/O ERROR: vsl_b_read(vsl_b_istream&, trov_factor_est &) \n           ";
  // An empty statistics record (version 1, count 0) completes each of the otherwise damaged
  // records.
  const std::string stats = bytes().sint(1).sint(0).b;
  const struct
  {
    const char* what;
    std::string record;
    std::string message;
  } cases[] = {
      {"version 2", bytes().sint(2).dvec({}).dmat(0, 0, {}).dmat(0, 0, {}).b + stats, io + "Unknown version number 2\n"},
      {"loading rows", bytes().sint(1).dvec({1, 2}).dmat(3, 1, {1, 2, 3}).dmat(1, 2, {0, 0}).b + stats,
       io + "Mean of 2 elements with a 3 x 1 loading and a 1 x 2 pseudo-inverse\n"},
      {"loading columns", bytes().sint(1).dvec({1}).dmat(1, 2, {1, 2}).dmat(1, 1, {0}).b + stats,
       io + "Mean of 1 elements with a 1 x 2 loading and a 1 x 1 pseudo-inverse\n"},
      {"pseudo-inverse", bytes().sint(1).dvec({1, 2}).dmat(2, 1, {1, 2}).dmat(2, 1, {0, 0}).b + stats,
       io + "Mean of 2 elements with a 2 x 1 loading and a 2 x 1 pseudo-inverse\n"},
      {"truncated", bytes().sint(1).dvec({1, 2}).b.substr(0, 7), ""},
  };
  // e is given a known state and its record is kept, so each failed read can be shown to leave it
  // unchanged.
  trov_factor_est e;
  e.set(vec({5}), vec({2}));
  const std::string before = record_of(e);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string err;
    // The truncated case expects an empty message, so for it only the failure and the unchanged
    // state are checked.
    EXPECT_FALSE(read_record_into(e, c.record, &err));
    if (!c.message.empty()) {
      EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(record_of(e), before);
  }
}
