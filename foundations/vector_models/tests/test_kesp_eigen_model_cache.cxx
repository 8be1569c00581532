// Projections of the eigen model's cache: plain, with residual, weighted, with the prior, back to
// vectors, and log densities.

#include <cmath>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include <kesp_eigen_model.h>
#include <kesp_eigen_model_cache.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <xulp_axis_gaussian.h>

#include "kesp_model_test_util.h"

namespace
{
// Exercises the projection cache of an eigen model built from orthonormal modes. It covers
// parameters from vectors, vectors from parameters, residuals, weighted fits with and without the
// prior, log densities, and the misuse that must abort. Each test gets a fresh fixture with d = 12
// dimensions and m = 4 modes, and works on a clone of the model's cache, so a mean override set in
// one test never reaches the model or another test. The helper b_of sizes the parameter vector
// before calling params, because the length of b decides how many leading modes are fitted.
struct cache_fixture : testing::Test
{
  const unsigned d = 12;
  const unsigned m = 4;
  // The tests below rely on these columns being orthonormal, for example when they remove P (P' e)
  // from e to leave only the part outside the span.
  const vnl_matrix<double> P = kesp_orthonormal_modes(d, m);
  kesp_eigen_model model = kesp_make_eigen_model(P);
  // Members are initialised in declaration order, so model already exists when its cache is cloned
  // here; moving this line above model would clone an unconstructed object.
  std::unique_ptr<kesp_vector_model_cache> cache{model.cache().clone()};

  // The size given to b before params decides the fit: with n_modes 2 only the two leading
  // parameters are returned.
  vnl_vector<double> b_of(const vnl_vector<double>& x, unsigned n_modes)
  {
    vnl_vector<double> b(n_modes);
    cache->params(b, x);
    return b;
  }
};
} // namespace

TEST_F(cache_fixture, projection_then_reconstruction_recovers_a_vector_in_the_span)
{
  const vnl_vector<double> b0{0.5, -1.5, 2.0, 0.25};
  // x lies exactly in the span of the modes, so any difference from b0 is rounding only.
  const vnl_vector<double> x = model.mean() + P * b0;

  const vnl_vector<double> b = b_of(x, m);
  EXPECT_LT(kesp_max_diff(b, b0), 1e-12);
  vnl_vector<double> back;
  cache->instance(back, b);
  EXPECT_LT(kesp_max_diff(back, x), 1e-12);

  // r starts at -1 so that the check below shows params_with_residual actually wrote it.
  double r = -1.0;
  vnl_vector<double> b2(m);
  cache->params_with_residual(r, b2, x);
  EXPECT_LT(kesp_max_diff(b2, b0), 1e-12);
  // Nothing of x lies outside the four modes, so the residual is zero.
  EXPECT_NEAR(r, 0.0, 1e-12);
}

TEST_F(cache_fixture, the_length_of_b_chooses_the_leading_modes)
{
  const vnl_vector<double> b0{0.5, -1.5, 2.0, 0.25};
  const vnl_vector<double> x = model.mean() + P * b0;

  // Only the first two entries of b0, 0.5 and -1.5, come back.
  const vnl_vector<double> b2 = b_of(x, 2);
  ASSERT_EQ(b2.size(), 2u);
  EXPECT_NEAR(b2[0], 0.5, 1e-12);
  EXPECT_NEAR(b2[1], -1.5, 1e-12);

  vnl_vector<double> back;
  cache->instance(back, b2);
  // Rebuilding from two parameters gives the same vector as padding the missing ones with zeros.
  vnl_vector<double> b_lead{0.5, -1.5, 0.0, 0.0};
  EXPECT_LT(kesp_max_diff(back, model.mean() + P * b_lead), 1e-12);

  // Residual: the squared length of what the two leading modes leave.
  double r = 0.0;
  vnl_vector<double> b(2);
  cache->params_with_residual(r, b, x);
  // Orthonormal columns make that left-over length the sum of squares of the dropped parameters:
  // 2.0² + 0.25² = 4.0625.
  EXPECT_NEAR(r, 2.0 * 2.0 + 0.25 * 0.25, 1e-12);
}

TEST_F(cache_fixture, empty_parameters_and_the_mean_override)
{
  const vnl_vector<double> x = kesp_random_vector(d, 5);
  vnl_vector<double> empty;
  // With zero modes, params leaves b empty and instance gives back the mean alone.
  cache->params(empty, x);
  EXPECT_EQ(empty.size(), 0u);
  vnl_vector<double> out;
  cache->instance(out, empty);
  EXPECT_EQ(out, model.mean());
  double r = 0.0;
  cache->params_with_residual(r, empty, x);
  // With no modes nothing is removed, so the residual is the whole squared distance from the mean.
  EXPECT_NEAR(r, (x - model.mean()).squared_magnitude(), 1e-12);

  const vnl_vector<double> m2 = kesp_random_vector(d, 6);
  // The override is held by this cache only; projecting the new mean must now give all-zero
  // parameters.
  cache->setMean(m2);
  EXPECT_EQ(cache->mean(), m2);
  const vnl_vector<double> b = b_of(m2, m);
  EXPECT_LT(b.inf_norm(), 1e-12);
  // Zero parameters and empty parameters both rebuild the override, not the model's mean.
  cache->instance(out, vnl_vector<double>(m, 0.0));
  EXPECT_EQ(out, m2);
  cache->instance(out, empty);
  EXPECT_EQ(out, m2);

  // An empty vector returns to the model's mean.
  cache->setMean(vnl_vector<double>());
  EXPECT_EQ(cache->mean(), model.mean());
}

TEST_F(cache_fixture, dparams_projects_without_the_mean)
{
  // dx is treated as a difference: its plain projection onto the three leading modes is (1, 2, 3),
  // with no mean subtracted.
  const vnl_vector<double> dx = P * vnl_vector<double>{1.0, 2.0, 3.0, 4.0};
  vnl_vector<double> db(3);
  cache->dparams(db, vnl_vector<double>(), dx);
  EXPECT_LT(kesp_max_diff(db, vnl_vector<double>{1.0, 2.0, 3.0}), 1e-12);
}

TEST_F(cache_fixture, log_p_adds_the_residual_term_to_the_parameter_density)
{
  const vnl_vector<double> b0{0.5, -1.0, 0.0, 1.0};
  const vnl_vector<double> e = kesp_random_vector(d, 11, 0.1);
  // Remove from e its part in the span so that its squared length is the residual.
  const vnl_vector<double> e_perp = e - P * (P.transpose() * e);
  const vnl_vector<double> x = model.mean() + P * b0 + e_perp;

  // The expected value is the parameter log density plus a Gaussian term for the part outside the
  // span: -|e_perp|² / (2 v_res).
  const double expected = model.pdf()->log_p(b0) - 0.5 * e_perp.squared_magnitude() / model.residual_variance();
  EXPECT_NEAR(cache->log_p(x), expected, 1e-10);
  EXPECT_NEAR(cache->log_p_params(b0), model.pdf()->log_p(b0), 1e-12);
  // For this fixture the residual variance is 0.5 * d = 6.
  EXPECT_DOUBLE_EQ(model.residual_variance(), 0.5 * d);
}

TEST_F(cache_fixture, weighted_fit_ignores_elements_of_zero_weight)
{
  const vnl_vector<double> b0{0.5, -1.5, 2.0, 0.25};
  vnl_vector<double> x = model.mean() + P * b0;
  vnl_vector<double> w(d, 1.0);
  // Corrupt three elements and give them zero weight: they must have no influence.
  for (unsigned i : {1u, 4u, 9u})
  {
    x[i] += 1000.0;
    w[i] = 0.0;
  }
  vnl_vector<double> b(m);
  cache->paramsW(b, x, w);
  // The corrupted elements would move b far from b0 if their zero weights were not honoured.
  EXPECT_LT(kesp_max_diff(b, b0), 1e-9);

  // With exactly m non-zero weights the minimum-norm branch matches those elements exactly.
  vnl_vector<double> w4(d, 0.0);
  for (unsigned i : {0u, 2u, 5u, 7u})
    w4[i] = 2.0;
  // Filling b with 99 shows that paramsW overwrites every element rather than leaving old values.
  b.fill(99.0);
  cache->paramsW(b, x, w4);
  // Four weighted elements for four modes make the system square, so the uncorrupted elements 0,
  // 2, 5 and 7 are reproduced.
  EXPECT_LT(kesp_max_diff(b, b0), 1e-9);
}

TEST_F(cache_fixture, weighted_fit_with_unit_weights_is_the_plain_projection)
{
  const vnl_vector<double> x = kesp_random_vector(d, 21, 3.0);
  vnl_vector<double> bw(m);
  // With unit weights and orthonormal modes, the weighted least squares fit reduces to the plain
  // projection.
  cache->paramsW(bw, x, vnl_vector<double>(d, 1.0));
  EXPECT_LT(kesp_max_diff(bw, b_of(x, m)), 1e-10);
  // Fewer modes than the model has.
  vnl_vector<double> bw2(2);
  cache->paramsW(bw2, x, vnl_vector<double>(d, 1.0));
  EXPECT_LT(kesp_max_diff(bw2, b_of(x, 2)), 1e-10);
}

TEST_F(cache_fixture, weighted_fit_with_the_prior_solves_the_regularised_system)
{
  const vnl_vector<double> x = kesp_random_vector(d, 31, 2.0);
  vnl_vector<double> w(d, 0.0);
  w[3] = 4.0; // a single weighted element: only the prior makes the system solvable

  vnl_vector<double> b(m);
  // likely_params adds the inverse prior variances to the weighted normal equations.
  cache->likely_params(b, x, w);
  ASSERT_EQ(b.size(), m);

  // Reference: (P' W P + diag(1/v)) b = P' W (x - mean).
  const vnl_vector<double>& v = model.pdf()->variance();
  // S and g are built by hand; only row 3 of P contributes, because every other weight is zero.
  vnl_matrix<double> S(m, m, 0.0);
  vnl_vector<double> g(m, 0.0);
  const vnl_vector<double> diff = x - model.mean();
  for (unsigned k = 0; k < m; ++k)
  {
    g[k] = w[3] * P(3, k) * diff[3];
    for (unsigned l = 0; l < m; ++l)
      S(k, l) = w[3] * P(3, k) * P(3, l);
    S(k, k) += 1.0 / v[k];
  }
  // The check is on the residual of the system rather than on b itself, so no second solver is
  // needed.
  EXPECT_LT((S * b - g).inf_norm(), 1e-10);
}

TEST_F(cache_fixture, weighted_fit_of_the_mean_is_zero_and_keeps_the_length)
{
  vnl_vector<double> w(d, 1.0);
  // b starts as three elements of 5; the fit must zero them and keep length 3 rather than resize
  // to m.
  vnl_vector<double> b(3, 5.0);
  cache->paramsW(b, model.mean(), w);
  EXPECT_EQ(b, vnl_vector<double>(3, 0.0));
  b.fill(5.0);
  cache->likely_params(b, model.mean(), w);
  EXPECT_EQ(b, vnl_vector<double>(3, 0.0));
  vnl_vector<double> w2(d, 0.0);
  w2[0] = 1.0;
  b.fill(5.0);
  cache->paramsW(b, model.mean(), w2); // minimum-norm branch
  EXPECT_EQ(b, vnl_vector<double>(3, 0.0));
}

TEST_F(cache_fixture, misuse_aborts_with_its_message)
{
  vnl_vector<double> b(m);
  const vnl_vector<double> x = model.mean();
  // likely_params aborts with paramsW's message, so it reaches the same all-zero check.
  EXPECT_DEATH(cache->paramsW(b, x, vnl_vector<double>(d, 0.0)),
               "kesp_eigen_model_cache::paramsW\\(\\) All weights are zero.");
  EXPECT_DEATH(cache->likely_params(b, x, vnl_vector<double>(d, 0.0)),
               "kesp_eigen_model_cache::paramsW\\(\\) All weights are zero.");
  EXPECT_DEATH(cache->setMean(vnl_vector<double>(d + 1, 0.0)),
               "kesp_vector_model_cache::setMean\\(\\) Supplied vector size doesn't match model");
  std::vector<unsigned> index{0};
  // These overloads are not provided and abort on any call.
  EXPECT_DEATH(cache->params(b, x, index), "kesp_eigen_model_cache::params\\(b,x,index\\) not yet implemented.");
  EXPECT_DEATH(cache->instance2(b, x, index), "kesp_eigen_model_cache::instance2\\(\\) Incomplete");
  // Lengths the model cannot serve: more modes than it has, a vector of another length.
  vnl_vector<double> too_many(m + 1);
  // The message gives both counts: 5 modes asked for, 4 available.
  EXPECT_DEATH(cache->params(too_many, x), "Asked for 5 modes, the model has 4");
  EXPECT_DEATH(cache->params(b, vnl_vector<double>(d - 1)), "Vector has 11 elements, the mean 12");

  // A default-constructed cache has no model; every call that needs the model or its mean aborts.
  kesp_eigen_model_cache unbound;
  EXPECT_DEATH(unbound.params(b, x), "kesp_vector_model_cache::model\\(\\) no model defined.");
  EXPECT_DEATH(unbound.mean(), "kesp_vector_model_cache::model\\(\\) no model defined.");
  EXPECT_DEATH(unbound.setMean(x), "kesp_vector_model_cache::model\\(\\) no model defined.");
}

TEST_F(cache_fixture, summary_names_the_bound_model)
{
  std::ostringstream os;
  cache->print_summary(os);
  std::ostringstream expected;
  // The summary prints the bound model's address as an integer; the clone stays bound to the
  // fixture's model.
  expected << "Model address: " << reinterpret_cast<std::intptr_t>(&model) << '\n';
  EXPECT_EQ(os.str(), expected.str());
  std::ostringstream unbound;
  kesp_eigen_model_cache().print_summary(unbound);
  // An unbound cache prints the address as 0.
  EXPECT_EQ(unbound.str(), "Model address: 0\n");
  std::ostringstream ptr;
  // Streaming a null cache pointer prints a fixed message instead of a summary.
  ptr << static_cast<const kesp_vector_model_cache*>(nullptr);
  EXPECT_EQ(ptr.str(), "No kesp_vector_model_cache defined.");
}
