// Dense products into caller-owned results, against plain reference sums.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

#include "../ozb_matrix_products.h"

namespace
{
// Entries are uniform in [-2, 2) from a fixed seed, so every run sees the same matrices;
// with_zeros puts exact zeros where i + 2j is a multiple of 3, e.g. at (0, 0), (1, 1) and (3, 0),
// to reach the products' zero-skipping paths. A zero entry draws no number, so the two settings
// give different values elsewhere.
vnl_matrix<double> random_matrix(unsigned r, unsigned c, unsigned seed, bool with_zeros = true)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  vnl_matrix<double> M(r, c);
  for (unsigned i = 0; i < r; ++i)
    for (unsigned j = 0; j < c; ++j)
      M(i, j) = (with_zeros && (i + 2 * j) % 3 == 0) ? 0.0 : u(gen);
  return M;
}

vnl_vector<double> random_vector(unsigned n, unsigned seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  vnl_vector<double> v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = u(gen);
  return v;
}

// An ASSERT here ends only this helper, so on a shape mismatch the element loop is skipped and the
// calling test goes on; elements must agree to 1e-12 absolutely.
void expect_matrix_near(const vnl_matrix<double>& M, const vnl_matrix<double>& R)
{
  ASSERT_EQ(M.rows(), R.rows());
  ASSERT_EQ(M.cols(), R.cols());
  for (unsigned i = 0; i < R.rows(); ++i)
    for (unsigned j = 0; j < R.cols(); ++j)
      EXPECT_NEAR(M(i, j), R(i, j), 1e-12) << "at " << i << "," << j;
}

struct shape
{
  unsigned r, k, c;
};

// Each shape is r x k times k x c; a zero in any place checks that empty inputs give correctly
// sized results, and k = 0 gives an r x c result of zeros, e.g. 2 x 0 times 0 x 3.
const shape shapes[] = {{0, 0, 0}, {0, 3, 2}, {2, 0, 3}, {3, 2, 0}, {1, 5, 1},
                        {1, 1, 6}, {5, 1, 1}, {4, 6, 5}, {9, 7, 3}};
} // namespace

TEST(ozb_matrix_product, matches_reference_on_shapes)
{
  for (const shape& s : shapes)
  {
    SCOPED_TRACE(testing::Message() << s.r << "x" << s.k << " times " << s.k << "x" << s.c);
    const vnl_matrix<double> A = random_matrix(s.r, s.k, 1);
    const vnl_matrix<double> B = random_matrix(s.k, s.c, 2, false);
    vnl_matrix<double> R(s.r, s.c, 0.0);
    for (unsigned i = 0; i < s.r; ++i)
      for (unsigned j = 0; j < s.c; ++j)
        for (unsigned l = 0; l < s.k; ++l)
          R(i, j) += A(i, l) * B(l, j);
    // The result starts as 1 x 1 holding 7, so the product must resize it and keep nothing of its
    // old content.
    vnl_matrix<double> AB(1, 1, 7.0);
    ozb_matrix_product(AB, A, B);
    expect_matrix_near(AB, R);
  }
}

TEST(ozb_matrix_product, reuses_result_storage_and_overwrites_it)
{
  const vnl_matrix<double> A = random_matrix(3, 4, 3);
  const vnl_matrix<double> B = random_matrix(4, 2, 4);
  vnl_matrix<double> AB(3, 2, 99.0);
  // With the result already 3 x 2 its block must be used as it is, and its 99s must all be
  // overwritten, as the comparison with a product into an empty matrix shows.
  const double* storage = AB.data_block();
  ozb_matrix_product(AB, A, B);
  EXPECT_EQ(AB.data_block(), storage);
  vnl_matrix<double> fresh;
  ozb_matrix_product(fresh, A, B);
  expect_matrix_near(AB, fresh);
}

TEST(ozb_matrix_product, zero_factors_are_skipped)
{
  // 0 * inf would be NaN if the zero term were formed.
  vnl_matrix<double> A(1, 2);
  A(0, 0) = 0.0;
  A(0, 1) = 2.0;
  vnl_matrix<double> B(2, 2);
  B(0, 0) = std::numeric_limits<double>::infinity();
  B(0, 1) = 1.0;
  B(1, 0) = 3.0;
  B(1, 1) = 4.0;
  vnl_matrix<double> AB;
  ozb_matrix_product(AB, A, B);
  // Only with the 0 * inf term left out does AB(0, 0) come to 2 * 3 = 6; AB(0, 1) is 0 * 1 + 2 * 4
  // = 8.
  EXPECT_EQ(AB(0, 0), 6.0);
  EXPECT_EQ(AB(0, 1), 8.0);
}

TEST(ozb_matrix_product_a_bt, leading_columns_only)
{
  const vnl_matrix<double> A = random_matrix(4, 6, 5);
  const vnl_matrix<double> B = random_matrix(3, 6, 6);
  for (int n : {0, 1, 4, 6})
  {
    SCOPED_TRACE(n);
    // A times the transpose of B over only the first n columns of both; n = 0 gives all zeros,
    // which must replace the 5s.
    vnl_matrix<double> R(4, 3, 0.0);
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 3; ++j)
        for (int l = 0; l < n; ++l)
          R(i, j) += A(i, l) * B(j, l);
    vnl_matrix<double> ABt(4, 3, 5.0);
    const double* storage = ABt.data_block();
    ozb_matrix_product_a_bt(ABt, A, B, n);
    expect_matrix_near(ABt, R);
    EXPECT_EQ(ABt.data_block(), storage);
  }
  vnl_matrix<double> all, six;
  // Without n all columns are used, the same as n = 6 here.
  ozb_matrix_product_a_bt(all, A, B);
  ozb_matrix_product_a_bt(six, A, B, 6);
  expect_matrix_near(all, six);

  vnl_matrix<double> empty;
  // 0 x 2 times the transpose of 1 x 2 is 0 x 1: rows of A by rows of B.
  ozb_matrix_product_a_bt(empty, vnl_matrix<double>(0, 2), vnl_matrix<double>(1, 2));
  EXPECT_EQ(empty.rows(), 0u);
  EXPECT_EQ(empty.cols(), 1u);
}

TEST(JV_ProductAtB, leading_columns_of_A)
{
  const vnl_matrix<double> A = random_matrix(5, 4, 7);
  const vnl_matrix<double> B = random_matrix(5, 3, 8);
  for (int n : {0, 2, 4})
  {
    SCOPED_TRACE(n);
    // The result has one row per leading column of A taken and B's 3 columns; it is resized from 1
    // x 1 each time, down to 0 x 3 for n = 0.
    vnl_matrix<double> R(n, 3, 0.0);
    for (int j = 0; j < n; ++j)
      for (unsigned k = 0; k < 3; ++k)
        for (unsigned i = 0; i < 5; ++i)
          R(j, k) += A(i, j) * B(i, k);
    vnl_matrix<double> AtB(1, 1, 3.0);
    JV_ProductAtB(AtB, A, B, n);
    expect_matrix_near(AtB, R);
  }
  vnl_matrix<double> all, four;
  // Without n, all 4 columns of A are used.
  JV_ProductAtB(all, A, B);
  JV_ProductAtB(four, A, B, 4);
  expect_matrix_near(all, four);

  // 1 x N by 1 x M: an outer product.
  const vnl_matrix<double> a = random_matrix(1, 3, 9, false);
  const vnl_matrix<double> b = random_matrix(1, 2, 10, false);
  vnl_matrix<double> outer;
  JV_ProductAtB(outer, a, b);
  ASSERT_EQ(outer.rows(), 3u);
  ASSERT_EQ(outer.cols(), 2u);
  // Each element of the outer product is a single product, here a(0, 2) * b(0, 1), so it must
  // match to within a few units in the last place.
  EXPECT_DOUBLE_EQ(outer(2, 1), a(0, 2) * b(0, 1));
}

TEST(ozb_matrix_product_adb, matches_reference_and_skips_zero_factors)
{
  const vnl_matrix<double> A = random_matrix(3, 4, 11);
  vnl_vector<double> d = random_vector(4, 12);
  d[1] = 0.0;
  vnl_matrix<double> B = random_matrix(4, 2, 13, false);
  B(1, 0) = std::numeric_limits<double>::infinity();  // only ever met with d[1] = 0
  // The reference leaves out j = 1, where d[1] = 0 would meet the infinity; had the product formed
  // that term the result would be NaN and fail.
  vnl_matrix<double> R(3, 2, 0.0);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned k = 0; k < 2; ++k)
      for (unsigned j = 0; j < 4; ++j)
        if (j != 1)
          R(i, k) += A(i, j) * d[j] * B(j, k);
  vnl_matrix<double> ADB;
  ozb_matrix_product_adb(ADB, A, d, B);
  expect_matrix_near(ADB, R);
}

TEST(ozb_matrix_vector_product, matches_reference_on_shapes)
{
  for (const shape& s : shapes)
  {
    SCOPED_TRACE(testing::Message() << s.r << "x" << s.k);
    const vnl_matrix<double> M = random_matrix(s.r, s.k, 14);
    const vnl_vector<double> v = random_vector(s.k, 15);
    // r starts with 3 elements of 1, so the product must resize it to M's rows, down to 0 for the
    // empty shapes.
    vnl_vector<double> r(3, 1.0);
    ozb_matrix_vector_product(M, v, r);
    ASSERT_EQ(r.size(), s.r);
    for (unsigned i = 0; i < s.r; ++i)
    {
      double sum = 0.0;
      for (unsigned j = 0; j < s.k; ++j)
        sum += M(i, j) * v[j];
      EXPECT_NEAR(r[i], sum, 1e-12);
    }
  }
}

TEST(ozb_matrix_vector_product, short_v_uses_leading_columns_and_empty_v_gives_zeros)
{
  const vnl_matrix<double> M = random_matrix(6, 5, 16);
  const vnl_vector<double> v = random_vector(2, 17);
  vnl_vector<double> r(6, 4.0);
  const double* storage = r.data_block();
  // v has 2 elements against M's 5 columns, so only columns 0 and 1 enter, and r keeps its storage
  // since its size already fits.
  ozb_matrix_vector_product(M, v, r);
  EXPECT_EQ(r.data_block(), storage);
  // The expected sum is written column 1 then column 0, the order in which the product adds.
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(r[i], M(i, 1) * v[1] + M(i, 0) * v[0]);

  // An empty v leaves every row sum empty: r stays 6 long and is all zeros.
  ozb_matrix_vector_product(M, vnl_vector<double>(), r);
  ASSERT_EQ(r.size(), 6u);
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_EQ(r[i], 0.0);
}

TEST(ozb_matrix_vector_product, sums_from_the_last_column_down)
{
  // Row (1, 1e16, -1e16) times (1, 1, 1): from the last column down the sum is exactly 1; from
  // the first column up it would be 0. Five rows cover both the blocked and the remaining rows.
  vnl_matrix<double> M(5, 3);
  for (unsigned i = 0; i < 5; ++i)
  {
    // Distinct first entries tell the rows apart; the last two columns cancel exactly when they
    // are added first.
    M(i, 0) = 1.0 + i;
    M(i, 1) = 1e16;
    M(i, 2) = -1e16;
  }
  vnl_vector<double> r;
  ozb_matrix_vector_product(M, vnl_vector<double>(3, 1.0), r);
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_EQ(r[i], 1.0 + i);
}

TEST(ozb_vector_matrix_product, computes_only_the_columns_the_result_has)
{
  const vnl_matrix<double> M = random_matrix(5, 4, 18);
  const vnl_vector<double> v = random_vector(5, 19);
  vnl_vector<double> r(2, 8.0);
  const double* storage = r.data_block();
  // r has 2 elements against M's 4 columns: only those 2 columns are computed and r is not
  // resized, while v covers M's 5 rows.
  ozb_vector_matrix_product(v, M, r);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r.data_block(), storage);
  for (unsigned k = 0; k < 2; ++k)
  {
    double sum = 0.0;
    for (unsigned i = 0; i < 5; ++i)
      sum += v[i] * M(i, k);
    EXPECT_NEAR(r[k], sum, 1e-12);
  }

  // A longer v: its extra elements are not used.
  vnl_vector<double> longer(7, 100.0);
  for (unsigned i = 0; i < 5; ++i)
    longer[i] = v[i];
  vnl_vector<double> r2(2);
  // r2's starting content is unset; it must come out bit for bit as r did, since v's extra
  // elements are ignored.
  ozb_vector_matrix_product(longer, M, r2);
  EXPECT_EQ(r2[0], r[0]);
  EXPECT_EQ(r2[1], r[1]);

  // Empty result, empty matrix.
  vnl_vector<double> none;
  // A result of size 0 asks for no columns and stays empty.
  ozb_vector_matrix_product(v, M, none);
  EXPECT_EQ(none.size(), 0u);
  vnl_vector<double> zeros(3, 1.0);
  // A 0 x 3 matrix with an empty v gives three empty sums, so the 1s become 0s.
  ozb_vector_matrix_product(vnl_vector<double>(), vnl_matrix<double>(0, 3), zeros);
  EXPECT_EQ(zeros, vnl_vector<double>(3, 0.0));
}

TEST(ozb_vector_matrix_product, sums_from_the_last_row_up)
{
  vnl_matrix<double> M(3, 1);
  M(0, 0) = 1.0;
  M(1, 0) = 1e16;
  M(2, 0) = -1e16;
  vnl_vector<double> r(1);
  // From the last row up, -1e16 + 1e16 is 0 and adding 1 gives exactly 1.
  ozb_vector_matrix_product(vnl_vector<double>(3, 1.0), M, r);
  EXPECT_EQ(r[0], 1.0);
}

TEST(ozb_vector_matrix_product_rows_down, sums_each_column_from_the_first_row_down)
{
  // Widths around the four-at-a-time steps; results shorter than the matrix use its leading
  // columns. Every element is the plain sum taken row by row, bit for bit.
  for (unsigned nc : {1u, 3u, 4u, 7u, 9u})
    for (unsigned nr : {nc, nc - 1})
    {
      const vnl_matrix<double> M = random_matrix(6, nc, 20 + nc);
      vnl_vector<double> v = random_vector(8, 30 + nc); // longer than needed: the extra is unused
      vnl_vector<double> r(nr, 5.0);
      const double* storage = r.data_block();
      ozb_vector_matrix_product_rows_down(v, M, r);
      ASSERT_EQ(r.size(), nr);
      EXPECT_EQ(r.data_block(), storage);
      for (unsigned k = 0; k < nr; ++k)
      {
        double sum = 0.0;
        for (unsigned i = 0; i < 6; ++i)
          sum = sum + M(i, k) * v[i];
        EXPECT_EQ(r[k], sum) << nc << ' ' << k;
      }
    }

  vnl_matrix<double> M(3, 1);
  M(0, 0) = 1.0;
  M(1, 0) = 1e16;
  M(2, 0) = -1e16;
  vnl_vector<double> r(1);
  ozb_vector_matrix_product_rows_down(vnl_vector<double>(3, 1.0), M, r);
  EXPECT_EQ(r[0], 0.0); // (1 + 1e16) - 1e16; from the last row up it is 1

  vnl_vector<double> zeros(3, 1.0);
  // As in the other vector-matrix product, an empty 0 x 3 case gives zeros of the result's length.
  ozb_vector_matrix_product_rows_down(vnl_vector<double>(), vnl_matrix<double>(0, 3), zeros);
  EXPECT_EQ(zeros, vnl_vector<double>(3, 0.0));
}

// Sizes that do not fit abort, with the checks' messages.
struct bad_call
{
  const char* name;
  std::function<void()> call;
  // A regular expression matched against the dying call's error output, which is why dots and
  // brackets are escaped.
  const char* message;
};

// Google Test prints a parameter with this, so failures name the case rather than dumping its
// bytes.
void PrintTo(const bad_call& c, std::ostream* os)
{
  *os << c.name;
}

class product_misuse : public testing::TestWithParam<bad_call>
{
};

TEST_P(product_misuse, aborts)
{
  EXPECT_DEATH(GetParam().call(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    ozb_products, product_misuse,
    testing::Values(
        bad_call{"product_2x3_by_2x3",
                 [] {
                   vnl_matrix<double> AB;
                   // B has 2 rows where A has 3 columns.
                   ozb_matrix_product(AB, vnl_matrix<double>(2, 3), vnl_matrix<double>(2, 3));
                 },
                 "Product : B\\.rows != A\\.cols"},
        bad_call{"at_b_rows_differ",
                 [] {
                   vnl_matrix<double> R;
                   JV_ProductAtB(R, vnl_matrix<double>(2, 3), vnl_matrix<double>(3, 3));
                 },
                 "JV_ProductAtB : B\\.rows != A\\.rows"},
        bad_call{"at_b_n_too_large",
                 [] {
                   vnl_matrix<double> R;
                   // n = 4 asks for more than A's 3 columns.
                   JV_ProductAtB(R, vnl_matrix<double>(2, 3), vnl_matrix<double>(2, 3), 4);
                 },
                 "JV_ProductAtB : n = 4 not in range"},
        bad_call{"a_bt_n_beyond_B",
                 [] {
                   vnl_matrix<double> R;
                   // No n is given, so it defaults to A's 3 columns, more than B's 2; hence the
                   // message shows n = 3.
                   ozb_matrix_product_a_bt(R, vnl_matrix<double>(2, 3), vnl_matrix<double>(2, 2));
                 },
                 "ozb_matrix_product_a_bt : n = 3 not in range"},
        bad_call{"adb_short_d",
                 [] {
                   vnl_matrix<double> R;
                   // d has 2 elements for A's 3 columns.
                   ozb_matrix_product_adb(R, vnl_matrix<double>(2, 3), vnl_vector<double>(2),
                                          vnl_matrix<double>(3, 1));
                 },
                 "ozb_matrix_product_adb : d.size\\(\\) < A.cols"},
        bad_call{"matrix_vector_long_v",
                 [] {
                   vnl_vector<double> r;
                   // v has 4 elements for M's 3 columns.
                   ozb_matrix_vector_product(vnl_matrix<double>(2, 3), vnl_vector<double>(4), r);
                 },
                 "ozb_matrix_vector_product : v.size\\(\\) > M.cols"},
        bad_call{"vector_matrix_long_result",
                 [] {
                   vnl_vector<double> r(4);
                   ozb_vector_matrix_product(vnl_vector<double>(2), vnl_matrix<double>(2, 3), r);
                 },
                 "ozb_vector_matrix_product : r.size\\(\\) > M.cols"},
        bad_call{"vector_matrix_short_v",
                 [] {
                   vnl_vector<double> r(3);
                   // v has 1 element for M's 2 rows.
                   ozb_vector_matrix_product(vnl_vector<double>(1), vnl_matrix<double>(2, 3), r);
                 },
                 "ozb_vector_matrix_product : v.size\\(\\) < M.rows"},
        bad_call{"rows_down_long_result",
                 [] {
                   vnl_vector<double> r(4);
                   ozb_vector_matrix_product_rows_down(vnl_vector<double>(2), vnl_matrix<double>(2, 3), r);
                 },
                 "ozb_vector_matrix_product_rows_down : r.size\\(\\) > M.cols"},
        bad_call{"rows_down_short_v",
                 [] {
                   vnl_vector<double> r(3);
                   ozb_vector_matrix_product_rows_down(vnl_vector<double>(1), vnl_matrix<double>(2, 3), r);
                 },
                 "ozb_vector_matrix_product_rows_down : v.size\\(\\) < M.rows"},
        bad_call{"result_is_argument",
                 [] {
                   vnl_matrix<double> A(2, 2, 1.0);
                   // A is passed as both the result and the first factor.
                   ozb_matrix_product(A, A, vnl_matrix<double>(2, 2));
                 },
                 "ozb_matrix_product : the result must not be one of the arguments"}),
    [](const testing::TestParamInfo<bad_call>& info) { return std::string(info.param.name); });
