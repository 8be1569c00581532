// Decompositions against known answers and identities, the random generator against its reference
// sequence, and the error and incomplete gamma functions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <vnl/algo/vnl_cholesky.h>
#include <vnl/algo/vnl_determinant.h>
#include <vnl/algo/vnl_svd.h>
#include <vnl/algo/vnl_symmetric_eigensystem.h>
#include <vnl/vnl_erf.h>
#include <vnl/vnl_gamma.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>

namespace
{
// Builds an r x c matrix from a list read in row order: copy_in takes r*c values from the list's
// start, so the list needs that many. For example, mat(2, 2, {4, 7, 2, 6}) gives the rows (4, 7)
// and (2, 6).
vnl_matrix<double> mat(unsigned r, unsigned c, std::initializer_list<double> values)
{
  vnl_matrix<double> m(r, c);
  m.copy_in(values.begin());
  return m;
}

// A fresh generator per call means the same shape and seed always give the same matrix. Elements
// are uniform in [-1, 1] and are filled in storage order.
vnl_matrix<double> random_matrix(unsigned r, unsigned c, unsigned long seed)
{
  vnl_random rng(seed);
  vnl_matrix<double> m(r, c);
  for (double& x : m)
    x = rng.drand32(-1.0, 1.0);
  return m;
}

// The largest absolute element-wise difference, so a single bad entry fails the bound. Both
// matrices must have the same size for the subtraction.
double max_abs_diff(const vnl_matrix<double>& a, const vnl_matrix<double>& b)
{
  return (a - b).array_inf_norm();
}

vnl_matrix<double> identity(unsigned n)
{
  vnl_matrix<double> I(n, n);
  I.set_identity();
  return I;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// vnl_svd

TEST(vnl_svd, factors_reconstruct_and_are_orthonormal)
{
  // The shapes are tall, square, a single row, wide and a larger tall one. The seed 17 + r*c gives
  // each shape its own matrix, e.g. 5x3 uses seed 32.
  const unsigned shapes[][2] = {{5, 3}, {3, 3}, {1, 4}, {3, 5}, {40, 25}};
  for (const auto& s : shapes)
  {
    const vnl_matrix<double> A = random_matrix(s[0], s[1], 17 + s[0] * s[1]);
    const vnl_svd<double> svd(A);
    ASSERT_TRUE(svd.valid());
    // U has as many columns as A and W has one entry per column, so for the wide 3x5 case U is 3x5
    // and W has 5 entries.
    EXPECT_EQ(svd.U().rows(), s[0]);
    EXPECT_EQ(svd.U().cols(), s[1]);
    EXPECT_EQ(svd.V().rows(), s[1]);
    EXPECT_EQ(svd.W().rows(), s[1]);
    EXPECT_LT(max_abs_diff(svd.recompose(), A), 1e-12) << s[0] << 'x' << s[1];
    EXPECT_LT(max_abs_diff(svd.V().transpose() * svd.V(), identity(s[1])), 1e-12);
    // The singular values must be non-increasing.
    for (unsigned i = 0; i + 1 < s[1]; ++i)
      EXPECT_GE(svd.W(i), svd.W(i + 1));
    // These random matrices are expected to be full rank, so the rank is the smaller dimension.
    EXPECT_EQ(svd.rank(), std::min(s[0], s[1]));
  }
}

TEST(vnl_svd, known_singular_values_in_decreasing_order)
{
  // For diag(0, 3, -5) the singular values are the absolute values sorted downward: 5, 3, 0. The
  // last one is exactly zero.
  const vnl_svd<double> svd(mat(3, 3, {0, 0, 0, 0, 3, 0, 0, 0, -5}));
  EXPECT_NEAR(svd.W(0), 5.0, 1e-15);
  EXPECT_NEAR(svd.W(1), 3.0, 1e-15);
  EXPECT_EQ(svd.W(2), 0.0);
  EXPECT_EQ(svd.rank(), 2u); // default tolerance 0 drops exact zeros only
  EXPECT_EQ(svd.sigma_max(), svd.W(0));
  // The null vector spans the first axis.
  EXPECT_NEAR(std::fabs(svd.nullvector()[0]), 1.0, 1e-15);
  // One zero singular value gives a one-column null space.
  EXPECT_EQ(svd.nullspace().cols(), 1u);
}

TEST(vnl_svd, zero_tolerance_rules)
{
  // Singular values 10, 1e-3 and 0 (diagonal in rotated bases do not matter for the rule).
  const vnl_matrix<double> A = mat(3, 3, {10, 0, 0, 0, 1e-3, 0, 0, 0, 0});
  const struct
  {
    double tol;
    unsigned rank;
  } cases[] = {
      {0.0, 2},    // only exact zeros
      {1e-4, 2},   // absolute: 1e-3 kept
      {1e-3, 1},   // absolute: |w| <= tol is zeroed
      {-1e-5, 2},  // relative: 1e-4 absolute
      {-1e-4, 1},  // relative: 1e-3 absolute, zeroed
      {-2.0, 0},   // relative beyond the largest: all zeroed
  };
  // Every value at or past the expected rank must be zeroed both in W and in its inverse. This
  // shows a zeroed value is not inverted.
  for (const auto& c : cases)
  {
    vnl_svd<double> svd(A, c.tol);
    EXPECT_EQ(svd.rank(), c.rank) << c.tol;
    for (unsigned k = c.rank; k < 3; ++k)
    {
      EXPECT_EQ(svd.W(k), 0.0);
      EXPECT_EQ(svd.Winverse()(k), 0.0);
    }
  }
  // Zeroing calls act on one decomposition in turn. After the relative pass keeps 1e-3, the
  // absolute bound 0.5 zeroes it and keeps only 10.
  vnl_svd<double> svd(A);
  svd.zero_out_relative(); // default 1e-8 of the largest keeps 1e-3
  EXPECT_EQ(svd.rank(), 2u);
  svd.zero_out_absolute(0.5);
  EXPECT_EQ(svd.rank(), 1u);
}

TEST(vnl_svd, solve_and_pinverse)
{
  // Square and invertible: the solution and the inverse.
  const vnl_matrix<double> A = mat(2, 2, {4, 7, 2, 6});
  // det A = 4*6 - 7*2 = 10, so the inverse is (6, -7; -2, 4) / 10. Solving for (1, 0) yields its
  // first column, (0.6, -0.2).
  const vnl_svd<double> svd(A);
  const vnl_vector<double> x = svd.solve(vnl_vector<double>{1, 0});
  EXPECT_NEAR(x[0], 0.6, 1e-14);
  EXPECT_NEAR(x[1], -0.2, 1e-14);
  EXPECT_LT(max_abs_diff(svd.pinverse(), mat(2, 2, {0.6, -0.7, -0.2, 0.4})), 1e-14);
  // Solving against the identity matrix must reproduce the pseudo-inverse.
  EXPECT_LT(max_abs_diff(svd.solve(identity(2)), svd.pinverse()), 1e-14);

  // Over-determined: least-squares line through (0,1), (1,3), (2,4) -> intercept 7/6, slope 3/2.
  const vnl_vector<double> ls = vnl_svd<double>(mat(3, 2, {1, 0, 1, 1, 1, 2})).solve(vnl_vector<double>{1, 3, 4});
  // Normal equations: 3a + 3b = 8 and 3a + 5b = 11, giving b = 1.5 and a = (8 - 4.5) / 3 = 7/6.
  EXPECT_NEAR(ls[0], 7.0 / 6.0, 1e-14);
  EXPECT_NEAR(ls[1], 1.5, 1e-14);

  // Rank deficient: the minimum-norm solution; the zero singular value contributes nothing.
  const vnl_matrix<double> R = mat(2, 2, {1, 1, 1, 1});
  // All-ones has singular values 2 and 0, so the rank is 1.
  const vnl_svd<double> rs(R);
  EXPECT_EQ(rs.rank(), 1u);
  // Of all solutions of x + y = 2, (1, 1) has the smallest norm.
  const vnl_vector<double> rx = rs.solve(vnl_vector<double>{2, 2});
  EXPECT_NEAR(rx[0], 1.0, 1e-14);
  EXPECT_NEAR(rx[1], 1.0, 1e-14);
  EXPECT_TRUE(rx.is_finite());
  // R = 2uu' with u = (1, 1)/sqrt2, so its pseudo-inverse is uu'/2, which is 0.25 everywhere.
  const vnl_matrix<double> P = rs.pinverse();
  EXPECT_LT(max_abs_diff(P, mat(2, 2, {0.25, 0.25, 0.25, 0.25})), 1e-14);
  // One of the Penrose conditions; the next check confirms the null-space columns map to zero.
  EXPECT_LT(max_abs_diff(R * P * R, R), 1e-14);
  EXPECT_LT(max_abs_diff(R * rs.nullspace(), vnl_matrix<double>(2, 1, 0.0)), 1e-14);
  // pinverse limited to rank 1 of a full-rank matrix keeps only the largest singular value.
  const vnl_svd<double> d(mat(2, 2, {2, 0, 0, 4}));
  // For diag(2, 4), rank 1 keeps only the singular value 4. The pseudo-inverse keeps 1/4 at (1,1)
  // and the recomposition keeps 4.
  EXPECT_LT(max_abs_diff(d.pinverse(1), mat(2, 2, {0, 0, 0, 0.25})), 1e-15);
  EXPECT_LT(max_abs_diff(d.recompose(1), mat(2, 2, {0, 0, 0, 4})), 1e-15);
}

TEST(vnl_svd, wide_matrix_has_trailing_zero_singular_values_and_a_null_space)
{
  const vnl_matrix<double> A = mat(2, 3, {1, 2, 3, 4, 5, 6});
  // A rank-2 matrix with three columns has a third singular value of exactly zero. Its null space
  // is spanned by (1, -2, 1)/sqrt6.
  const vnl_svd<double> svd(A);
  EXPECT_EQ(svd.W().rows(), 3u);
  EXPECT_EQ(svd.W(2), 0.0);
  EXPECT_EQ(svd.rank(), 2u);
  const vnl_vector<double> n = svd.nullvector();
  EXPECT_LT((A * n).inf_norm(), 1e-13);
  EXPECT_NEAR(n.two_norm(), 1.0, 1e-14);
  EXPECT_LT(max_abs_diff(A * svd.pinverse() * A, A), 1e-13);
}

TEST(vnl_svd, float_instantiation)
{
  vnl_matrix<float> A(2, 2);
  A(0, 0) = 3;
  A(1, 1) = 2;
  const vnl_svd<float> svd(A);
  EXPECT_FLOAT_EQ(svd.W(0), 3.0f);
  // diag(3, 2) times x = (3, 2) gives x = (1, 1).
  EXPECT_FLOAT_EQ(svd.solve(vnl_vector<float>{3, 2})[1], 1.0f);
}

TEST(vnl_svd, non_finite_input_is_reported_invalid)
{
  vnl_matrix<double> A(2, 2, 1.0);
  A(1, 0) = std::nan("");
  // The constructor reports the non-finite input on stderr, so the message is captured and must
  // mention vnl_svd.
  testing::internal::CaptureStderr();
  const vnl_svd<double> svd(A);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(svd.valid());
  EXPECT_NE(err.find("vnl_svd"), std::string::npos);
  // An invalid decomposition reports rank 0, and its solve returns the zero vector rather than
  // NaN.
  EXPECT_EQ(svd.rank(), 0u);
  EXPECT_TRUE(svd.solve(vnl_vector<double>{1, 1}).is_zero());
}

// ---------------------------------------------------------------------------------------------------
// vnl_symmetric_eigensystem

TEST(vnl_symmetric_eigensystem, ascending_eigenvalues_and_eigenvectors)
{
  // (2, 1; 1, 2) has eigenvalues 1 and 3, returned ascending. The eigenvector of 1 is (1,
  // -1)/sqrt2 up to sign.
  const vnl_symmetric_eigensystem<double> es(mat(2, 2, {2, 1, 1, 2}));
  EXPECT_NEAR(es.get_eigenvalue(0), 1.0, 1e-15);
  EXPECT_NEAR(es.get_eigenvalue(1), 3.0, 1e-15);
  const vnl_vector<double> v0 = es.get_eigenvector(0);
  EXPECT_NEAR(std::fabs(v0[0]), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(v0[0], -v0[1], 1e-15);
  // D is diagonal, so off-diagonal entries are exactly zero.
  EXPECT_EQ(es.D(0, 1), 0.0);

  // Negative eigenvalues first.
  const vnl_symmetric_eigensystem<double> neg(mat(3, 3, {5, 0, 0, 0, -2, 0, 0, 0, 0}));
  // diag(5, -2, 0) sorts to -2, 0, 5. The eigenvector of -2 is the second axis, hence |V(1,0)| =
  // 1.
  EXPECT_NEAR(neg.D(0), -2.0, 1e-15);
  EXPECT_NEAR(neg.D(1), 0.0, 1e-15);
  EXPECT_NEAR(neg.D(2), 5.0, 1e-15);
  EXPECT_NEAR(std::fabs(neg.V(1, 0)), 1.0, 1e-15);
}

TEST(vnl_symmetric_eigensystem, reconstruction_and_inverse)
{
  const vnl_matrix<double> B = random_matrix(6, 6, 5);
  // Adding the transpose makes the random matrix symmetric, as the eigensystem requires.
  const vnl_matrix<double> S = B + B.transpose();
  const vnl_symmetric_eigensystem<double> es(S);
  EXPECT_LT(max_abs_diff(es.recompose(), S), 1e-13);
  EXPECT_LT(max_abs_diff(es.V.transpose() * es.V, identity(6)), 1e-13);
  for (unsigned i = 0; i + 1 < 6; ++i)
    EXPECT_LE(es.D(i), es.D(i + 1));
  // The inverse and solve checks rely on this S being nonsingular, with looser bounds than the
  // reconstruction.
  EXPECT_LT(max_abs_diff(es.pinverse() * S, identity(6)), 1e-10);
  const vnl_vector<double> b{1, 2, 3, 4, 5, 6};
  EXPECT_LT((S * es.solve(b) - b).inf_norm(), 1e-10);
  // The determinant, as the product of eigenvalues, is compared with a tolerance relative to its
  // size.
  EXPECT_NEAR(es.determinant(), vnl_determinant(S), 1e-10 * std::fabs(vnl_determinant(S)));
}

// ---------------------------------------------------------------------------------------------------
// vnl_cholesky

TEST(vnl_cholesky, known_factor_solution_determinant_and_condition)
{
  // With L = (2, 0; 1, sqrt2), L*L' gives 4 = 2*2, 2 = 2*1 and 3 = 1 + 2, which is S.
  const vnl_matrix<double> S = mat(2, 2, {4, 2, 2, 3});
  // A positive definite matrix must leave stderr empty, even when the condition is estimated.
  testing::internal::CaptureStderr();
  const vnl_cholesky ch(S, vnl_cholesky::estimate_condition);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ch.rank_deficiency(), 0);
  EXPECT_LT(max_abs_diff(ch.lower_triangle(), mat(2, 2, {2, 0, 1, std::sqrt(2.0)})), 1e-15);
  // det S = 8, so S^-1 = (3, -2; -2, 4) / 8, and applied to (1, 1) that gives (0.125, 0.25).
  const vnl_vector<double> x = ch.solve(vnl_vector<double>{1, 1});
  EXPECT_NEAR(x[0], 0.125, 1e-15);
  EXPECT_NEAR(x[1], 0.25, 1e-15);
  EXPECT_NEAR(ch.determinant(), 8.0, 1e-13);
  EXPECT_LT(max_abs_diff(ch.inverse(), mat(2, 2, {0.375, -0.25, -0.25, 0.5})), 1e-15);
  // 1-norm condition: |S|_1 = 6, |S^-1|_1 = 0.75.
  EXPECT_NEAR(ch.rcond(), 1.0 / 4.5, 1e-12);
  // The null-vector estimate points along the eigenvector of the smallest eigenvalue, (7 - sqrt 17) / 2.
  EXPECT_NEAR(ch.nullvector().two_norm(), 1.0, 1e-12);
  // The smallest eigenvalue is about (7 - 4.123)/2 = 1.44, so a unit vector along its eigenvector
  // maps to length about 1.44, under 1.6.
  EXPECT_LT((S * ch.nullvector()).two_norm(), 1.6);
}

TEST(vnl_cholesky, ill_conditioned_matrix_has_small_rcond)
{
  // For diag(1, 1e-9) the 1-norm condition is 1e9, so rcond is near 1e-9: positive but far below
  // 1e-6.
  const vnl_cholesky ch(mat(2, 2, {1, 0, 0, 1e-9}), vnl_cholesky::estimate_condition);
  EXPECT_EQ(ch.rank_deficiency(), 0);
  EXPECT_LT(ch.rcond(), 1e-6);
  EXPECT_GT(ch.rcond(), 0.0);
  // Without the estimate rcond is 0.
  EXPECT_EQ(vnl_cholesky(identity(3), vnl_cholesky::quiet).rcond(), 0.0);
}

TEST(vnl_cholesky, non_positive_definite_messages_by_mode)
{
  // Leading minor of order 2 is not positive definite.
  const vnl_matrix<double> M = mat(3, 3, {1, 2, 0, 2, 1, 0, 0, 0, 1});
  // Each mode is paired with its exact stderr text. The leading 2x2 block (1, 2; 2, 1) has
  // determinant -3.
  const struct
  {
    vnl_cholesky::Operation mode;
    std::string message;
  } cases[] = {
      {vnl_cholesky::quiet, ""},
      {vnl_cholesky::verbose, "vnl_cholesky: 2 dimensions of non-posdeffness\n"},
      {vnl_cholesky::estimate_condition, "vnl_cholesky: rcond=0 so 2 dimensions of non-posdeffness\n"},
  };
  for (const auto& c : cases)
  {
    testing::internal::CaptureStderr();
    const vnl_cholesky ch(M, c.mode);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    // The deficiency equals the order of the first failing leading minor: 2 here, and 1 for the
    // zero-pivot case below.
    EXPECT_EQ(ch.rank_deficiency(), 2);
    EXPECT_EQ(ch.rcond(), 0.0);
    const vnl_vector<double> x = ch.solve(vnl_vector<double>{1, 1, 1});
    EXPECT_TRUE(x.is_zero()); // no NaN after a failed factorisation
    EXPECT_EQ(ch.determinant(), 0.0);
  }
  // A zero first pivot stops at order 1.
  EXPECT_EQ(vnl_cholesky(mat(2, 2, {0, 0, 0, 1}), vnl_cholesky::quiet).rank_deficiency(), 1);
}

TEST(vnl_cholesky, unsymmetric_warning)
{
  // The matrix differs from its transpose by 1 at (0,1). The warning prints the matrix rows, each
  // element followed by a blank.
  testing::internal::CaptureStderr();
  const vnl_cholesky ch(mat(2, 2, {2, 1, 0, 2}), vnl_cholesky::quiet);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vnl_cholesky: WARNING: unsymmetric: 2 1 \n0 2 \n\n");
  // The lower triangle is what is factored.
  EXPECT_EQ(ch.rank_deficiency(), 0);
  // From (2, 1; 0, 2) only the lower part (2, 0; 0, 2) is factored, giving sqrt2 on the diagonal.
  EXPECT_LT(max_abs_diff(ch.lower_triangle(), mat(2, 2, {std::sqrt(2.0), 0, 0, std::sqrt(2.0)})), 1e-15);
  // Differences up to 1e-8 are tolerated.
  testing::internal::CaptureStderr();
  vnl_cholesky(mat(2, 2, {2, 1, 1 + 1e-9, 2}), vnl_cholesky::quiet);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(vnl_determinant, all_sizes)
{
  // 4*6 - 7*2 = 10.
  EXPECT_NEAR(vnl_determinant(mat(2, 2, {4, 7, 2, 6})), 10.0, 1e-14);
  vnl_matrix<double> T(6, 6, 0.0);
  for (unsigned i = 0; i < 6; ++i)
  {
    T(i, i) = i + 1;
    if (i + 1 < 6)
      T(i, i + 1) = 9;
  }
  // The upper bidiagonal matrix's determinant is the product of its diagonal, 1*2*...*6 = 720; the
  // 9s above it do not count.
  EXPECT_NEAR(vnl_determinant(T), 720.0, 1e-9);
  // An empty matrix has determinant 1, the empty product.
  EXPECT_EQ(vnl_determinant(vnl_matrix<double>()), 1.0);
}

// ---------------------------------------------------------------------------------------------------
// vnl_random

TEST(vnl_random, reference_sequence_for_seed_9667566)
{
  vnl_random a(9667566);
  const unsigned long want[] = {2493417090ul, 3113397884ul, 3156055935ul, 3975537410ul, 4022193633ul};
  for (unsigned long w : want)
    EXPECT_EQ(a.lrand32(), w);

  vnl_random b(9667566);
  // A fresh generator with the same seed gives drand32 values equal to the lrand32 values above
  // divided by about 2^32, e.g. 2493417090 / 4294967296 = 0.5805.
  EXPECT_DOUBLE_EQ(b.drand32(), 0.58054390609742701);
  EXPECT_DOUBLE_EQ(b.drand32(), 0.72489443345109339);
  EXPECT_DOUBLE_EQ(b.drand32(), 0.73482653492475547);

  vnl_random c(9667566);
  const double normals[] = {1.6182284364707626, 0.57955386992551439, 0.29394226932227724, 0.16217358211493535};
  for (double w : normals)
    EXPECT_DOUBLE_EQ(c.normal(), w);
}

TEST(vnl_random, copies_and_reseeding_reproduce_the_sequence)
{
  vnl_random a(42);
  a.normal(); // leaves a spare deviate
  // A copy carries the generator state and the stored spare deviate, so both produce the same
  // normals.
  vnl_random b(a);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(a.normal(), b.normal());
  vnl_random c(7);
  // Assignment copies the state too, replacing c's own seed.
  c = a;
  EXPECT_EQ(c.lrand32(), a.lrand32());

  vnl_random d(9667566);
  d.lrand32();
  // Both reseed with the same seed and restart start the sequence over at its first value.
  d.reseed(9667566);
  EXPECT_EQ(d.lrand32(), 2493417090ul);
  d.restart();
  EXPECT_EQ(d.lrand32(), 2493417090ul);
}

TEST(vnl_random, reseed_keeps_a_stored_spare_normal)
{
  vnl_random ref(9667566);
  const double first = ref.normal();
  const double spare = ref.normal();
  vnl_random r(9667566);
  EXPECT_EQ(r.normal(), first);
  // Reseeding resets the uniform state but not the stored spare. So the next normal is the old
  // spare, then the new sequence's first.
  r.reseed(9667566);
  EXPECT_EQ(r.normal(), spare); // the spare survives reseeding
  EXPECT_EQ(r.normal(), first); // then the reseeded sequence
}

TEST(vnl_random, ranges)
{
  vnl_random r(123);
  bool seen_low = false, seen_high = false;
  for (int i = 0; i < 2000; ++i)
  {
    // The integer range includes both ends, and 2000 draws of six values are expected to hit -2
    // and 3.
    const int k = r.lrand32(-2, 3);
    ASSERT_GE(k, -2);
    ASSERT_LE(k, 3);
    seen_low |= (k == -2);
    seen_high |= (k == 3);
    const double d = r.drand32(5.0, 6.0);
    ASSERT_GE(d, 5.0);
    ASSERT_LE(d, 6.0);
    const double e = r.drand64(-1.0, 1.0);
    ASSERT_GE(e, -1.0);
    ASSERT_LE(e, 1.0);
  }
  EXPECT_TRUE(seen_low && seen_high);
  // A range of one value always returns it.
  EXPECT_EQ(r.lrand32(4, 4), 4);
}

// ---------------------------------------------------------------------------------------------------
// vnl_erf / vnl_gamma

TEST(vnl_erf, values_symmetry_and_accuracy)
{
  EXPECT_EQ(vnl_erf(0.0), 0.0);
  const double xs[] = {0.01, 0.3, 0.5, 1.0, 1.5, 2.0, 3.0, 5.0};
  for (double x : xs)
  {
    // The tolerance against std::erf allows the scheme's own error, while odd symmetry must hold
    // exactly.
    EXPECT_NEAR(vnl_erf(x), std::erf(x), 1e-6) << x;
    EXPECT_EQ(vnl_erf(-x), -vnl_erf(x)) << x;
    EXPECT_NEAR(vnl_erfc(x), 1.0 - vnl_erf(x), 1e-15);
  }
  // The fixed scheme, not the C library: values carry its 3e-7 convergence, e.g. erf(0.5).
  EXPECT_DOUBLE_EQ(vnl_erf(0.5), 0.52049987606832993);
  EXPECT_DOUBLE_EQ(vnl_erf(2.0), 0.99532226515128075);
}

TEST(vnl_gamma, log_gamma_and_incomplete_gamma)
{
  const double xs[] = {0.5, 1.0, 2.5, 7.0, 30.0};
  for (double x : xs)
    EXPECT_NEAR(vnl_log_gamma(x), std::lgamma(x), 1e-9) << x;
  // Gamma(5) = 4! = 24.
  EXPECT_NEAR(vnl_gamma(5.0), 24.0, 1e-8);
  // P(1, x) = 1 - exp(-x), on both sides of the series/continued-fraction switch at x = a + 1.
  const double ts[] = {0.1, 1.0, 1.99, 2.0, 4.0, 10.0};
  for (double t : ts)
  {
    // For a = 1 the integral has the closed form 1 - exp(-x).
    EXPECT_NEAR(vnl_gamma_p(1.0, t), 1.0 - std::exp(-t), 1e-6) << t;
    EXPECT_NEAR(vnl_gamma_p(1.0, t) + vnl_gamma_q(1.0, t), 1.0, 1e-15) << t;
  }
  EXPECT_EQ(vnl_gamma_p(2.0, 0.0), 0.0);
  // The chi-square distribution with 2 degrees of freedom at 2.0 is P(1, 1) = 1 - e^-1.
  EXPECT_NEAR(vnl_cum_prob_chi2(2, 2.0), 1.0 - std::exp(-1.0), 1e-6);
  // Invalid arguments (a <= 0, x < 0, log_gamma at 0) return 0 and write a message to stderr,
  // which is captured.
  testing::internal::CaptureStderr();
  EXPECT_EQ(vnl_gamma_p(-1.0, 1.0), 0.0);
  EXPECT_EQ(vnl_gamma_p(1.0, -1.0), 0.0);
  EXPECT_EQ(vnl_log_gamma(0.0), 0.0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}
