// The eigen model: filling it, its density and limiter, copies and their caches, its summary.

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <kesp_box_limits.h>
#include <kesp_compressed_vector_model.h>
#include <kesp_eigen_model.h>
#include <kesp_eigen_model_cache.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_indent.h>
#include <xulp_axis_gaussian.h>

#include "kesp_model_test_util.h"
#include "kesp_test_io.h"

// These tests check the eigen model against its own accessors: a new model owns an axis gaussian
// density and a cache that points back at it, and set derives the total and residual variances and
// the projected mean from what it is given. Limiters and caches are rebound to each copy's own
// density and address, and modes_id changes on every call that may replace the modes, including
// copies and binary reads. Misuse aborts with fixed messages, and print_summary has a fixed
// layout. Tests that write records call kesp_register_once first.
TEST(kesp_eigen_model, new_model_has_a_density_and_a_bound_cache)
{
  kesp_eigen_model model;
  ASSERT_NE(model.pdf(), nullptr);
  EXPECT_EQ(model.pdf()->is_a(), "xulp_axis_gaussian");
  EXPECT_EQ(model.n_params(), 0u);
  EXPECT_EQ(model.params_limiter(), nullptr);
  EXPECT_EQ(model.n_samples(), 0);
  EXPECT_EQ(model.cache().is_a(), "kesp_eigen_model_cache");
  EXPECT_EQ(model.cache().model_ptr(), &model);
  EXPECT_EQ(model.is_a(), "kesp_eigen_model");
}

TEST(kesp_eigen_model, set_computes_totals_and_the_projected_mean)
{
  kesp_eigen_model model;
  vnl_matrix<double> P(3, 2, 0.0);
  P(0, 0) = 1.0;
  P(2, 1) = 1.0;
  // Worked numbers: the total is 1 + 2 + 3 = 6 and the residual is 0.25 + 0.25 + 0.5 = 1. The
  // projected mean is P transposed times the mean; column 0 picks element 0 (1.0) and column 1
  // picks element 2 (3.0).
  model.set(P, vnl_vector<double>{1.0, 2.0, 3.0}, vnl_vector<double>{1.0, 2.0, 3.0},
            vnl_vector<double>{0.25, 0.25, 0.5}, vnl_vector<double>{4.0, 0.0});
  EXPECT_DOUBLE_EQ(model.total_variance(), 6.0);
  EXPECT_DOUBLE_EQ(model.residual_variance(), 1.0);
  EXPECT_EQ(model.projected_mean(), (vnl_vector<double>{1.0, 3.0}));
  EXPECT_EQ(model.n_modes(), 2u);
  EXPECT_EQ(model.evecs(), P);
  EXPECT_EQ(model.n_params(), 2u);
  // A parameter variance of 0 becomes 1e-8; the density has zero mean.
  EXPECT_EQ(model.pdf()->variance(), (vnl_vector<double>{4.0, 1e-8}));
  EXPECT_EQ(model.pdf()->mean(), (vnl_vector<double>{0.0, 0.0}));

  // A negative variance is clamped to 1e-8, just as zero is; the other entry passes through
  // unchanged.
  model.setParamVars(vnl_vector<double>{-2.0, 9.0});
  EXPECT_EQ(model.pdf()->variance(), (vnl_vector<double>{1e-8, 9.0}));
}

TEST(kesp_eigen_model, residual_variance_is_never_below_1e_minus_8)
{
  kesp_eigen_model model;
  // Vector form: the residuals sum to 0, which is raised to 1e-8, and the totals sum to 3 + 3 = 6.
  model.set(vnl_vector<double>(2, 0.0), vnl_vector<double>(2, 3.0), vnl_vector<double>(2, 0.0));
  EXPECT_EQ(model.residual_variance(), 1e-8);
  EXPECT_EQ(model.total_variance(), 6.0);

  for (double r : {0.0, -5.0})
  {
    // Scalar form: the total is stored as given, even when negative, and the per-element variance
    // vectors stay empty.
    model.set(vnl_vector<double>(2, 0.0), -3.0, r);
    EXPECT_EQ(model.residual_variance(), 1e-8);
    EXPECT_EQ(model.total_variance(), -3.0); // never adjusted
    EXPECT_TRUE(model.total_var().empty());
    EXPECT_TRUE(model.res_var().empty());
  }
}

TEST(kesp_eigen_model, modes_with_no_columns_need_no_rows)
{
  kesp_eigen_model model;
  model.set(vnl_vector<double>(4, 1.0), 0.0, 0.0);
  // A matrix with no columns is accepted whatever its row count; the stored modes take their row
  // count (4) from the mean.
  model.setEVecs(vnl_matrix<double>(7, 0));
  EXPECT_EQ(model.evecs().rows(), 4u);
  EXPECT_EQ(model.evecs().cols(), 0u);
  EXPECT_TRUE(model.projected_mean().empty());
}

TEST(kesp_eigen_model, limiter_is_bound_to_the_models_own_density)
{
  const vnl_matrix<double> P = kesp_orthonormal_modes(5, 2);
  kesp_eigen_model model = kesp_make_eigen_model(P);
  kesp_box_limits box;
  // Installing the limiter binds its copy to this model's density.
  model.set_params_limiter(box);
  ASSERT_NE(model.params_limiter(), nullptr);
  EXPECT_EQ(model.params_limiter()->pdf(), model.pdf());

  // A new density rebinds the limiter, whose limits follow it.
  model.setParamVars(vnl_vector<double>{4.0, 9.0});
  EXPECT_EQ(model.params_limiter()->pdf(), model.pdf());
  const kesp_box_limits* lim = dynamic_cast<const kesp_box_limits*>(model.params_limiter());
  ASSERT_NE(lim, nullptr);
  // With the default of three SDs, the variances 4 and 9 give standard deviations 2 and 3, so the
  // limits are 6 and 9.
  EXPECT_EQ(lim->b_max(), (vnl_vector<double>{6.0, 9.0}));

  // Copies bind their limiter to their own density.
  kesp_eigen_model copy(model);
  EXPECT_EQ(copy.params_limiter()->pdf(), copy.pdf());
  // The copy owns a separate density object, so a limiter bound to the source's density would be
  // left dangling.
  EXPECT_NE(copy.pdf(), model.pdf());
  std::unique_ptr<kesp_vector_model> clone(model.clone());
  EXPECT_EQ(clone->params_limiter()->pdf(), clone->pdf());
}

TEST(kesp_eigen_model, a_limiter_without_density_is_left_unbound)
{
  // The donor's limiter is bound to the donor's own density before the donor is handed out as
  // const.
  const kesp_eigen_model donor = [] {
    kesp_eigen_model m = kesp_make_eigen_model(kesp_orthonormal_modes(3, 1));
    m.set_params_limiter(kesp_box_limits());
    return m;
  }();
  ASSERT_EQ(donor.params_limiter()->pdf(), donor.pdf());
  // The donor's limiter refers to the donor's density; installed in a model without a density it
  // must not keep that reference (the donor may go first).
  kesp_compressed_vector_model model;
  ASSERT_EQ(model.pdf(), nullptr);
  // The compressed model has no density, so the installed limiter keeps a null density.
  model.set_params_limiter(*donor.params_limiter());
  EXPECT_EQ(model.params_limiter()->pdf(), nullptr);
  kesp_compressed_vector_model copy(model);
  EXPECT_EQ(copy.params_limiter()->pdf(), nullptr);
}

TEST(kesp_eigen_model, copies_work_through_their_own_cache)
{
  const vnl_matrix<double> P = kesp_orthonormal_modes(6, 2);
  kesp_eigen_model model = kesp_make_eigen_model(P);
  kesp_eigen_model copy(model);
  // Each copy's cache points at the copy, so work done through it never reaches the source.
  EXPECT_EQ(copy.cache().model_ptr(), &copy);
  EXPECT_EQ(model.cache().model_ptr(), &model);
  EXPECT_EQ(copy.evecs(), P);

  kesp_eigen_model assigned;
  assigned = model;
  EXPECT_EQ(assigned.cache().model_ptr(), &assigned);
  EXPECT_EQ(assigned.evecs(), model.evecs());
  EXPECT_EQ(assigned.mean(), model.mean());

  const auto& same_assigned = assigned;
  // Going through a const reference makes this a real self-assignment, which must leave the modes
  // intact.
  assigned = same_assigned; // self-assignment changes nothing
  EXPECT_EQ(assigned.evecs(), model.evecs());
}

TEST(kesp_eigen_model, fetching_the_cache_clears_its_mean_override)
{
  kesp_eigen_model model = kesp_make_eigen_model(kesp_orthonormal_modes(4, 2));
  model.cache().setMean(vnl_vector<double>(4, 9.0));
  // Calling cache() again discards the mean just set, so the cache's mean falls back to the
  // model's mean.
  EXPECT_EQ(model.cache().mean(), model.mean());
}

TEST(kesp_eigen_model, new_cache_is_bound_to_the_model_and_leaves_the_models_own_cache_alone)
{
  // Binary writes of polymorphic members need the classes registered first.
  kesp_register_once();
  kesp_eigen_model model = kesp_make_eigen_model(kesp_orthonormal_modes(4, 2));
  model.cache().setMean(vnl_vector<double>(4, 9.0));
  // The model's record holds its own cache, override included.
  const std::string before = kesp_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, model); });

  // new_cache gives a fresh cache with no override; the unchanged record proves the model's own
  // cache, override included, was left alone.
  std::unique_ptr<kesp_vector_model_cache> c(model.new_cache());
  EXPECT_EQ(c->is_a(), "kesp_eigen_model_cache");
  EXPECT_EQ(c->model_ptr(), &model);
  EXPECT_TRUE(c->mean_override().empty());
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, model); }), before);

  // A copy's own cache still refers to the source; its new caches refer to the copy.
  const kesp_eigen_model copy(model);
  std::unique_ptr<kesp_vector_model_cache> cc(copy.new_cache());
  EXPECT_EQ(cc->model_ptr(), &copy);
}

TEST(kesp_eigen_model, modes_id_changes_whenever_the_modes_may_have_changed)
{
  kesp_register_once();
  kesp_eigen_model model = kesp_make_eigen_model(kesp_orthonormal_modes(5, 2));
  const kesp_eigen_model other = kesp_make_eigen_model(kesp_orthonormal_modes(5, 2));
  // Equal modes built separately still get different ids, so ids track storage events rather than
  // values.
  EXPECT_NE(model.modes_id(), other.modes_id());

  // What leaves the modes as they are keeps the id.
  const std::uint64_t id = model.modes_id();
  model.setParamVars(vnl_vector<double>{2.0, 3.0});
  model.set_params_limiter(kesp_box_limits());
  // Fetching the cache neither touches the modes nor changes the id.
  model.cache();
  EXPECT_EQ(model.modes_id(), id);

  // Setting them again, even to equal values in the same storage, gives a new id.
  model.setEVecs(model.evecs());
  EXPECT_NE(model.modes_id(), id);
  // Each later id must be new; set::insert reports false for a repeat, which fails the check
  // below.
  std::set<std::uint64_t> ids{id, model.modes_id(), other.modes_id()};
  const kesp_eigen_model copy(model);
  kesp_eigen_model assigned;
  ids.insert(assigned.modes_id());
  assigned = model;
  kesp_eigen_model back;
  ids.insert(back.modes_id());
  // A binary round trip counts as setting the modes, so the read model must get a fresh id.
  kesp_record_reader r(kesp_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, model); }));
  vsl_b_read(r.bfs(), back);
  ASSERT_TRUE(!!r.bfs());
  for (std::uint64_t i : {copy.modes_id(), assigned.modes_id(), back.modes_id()})
    EXPECT_TRUE(ids.insert(i).second) << i;
}

TEST(kesp_eigen_model, misuse_aborts_with_its_message)
{
  kesp_eigen_model model;
  // Parentheses are escaped because the death message is matched as a regular expression.
  EXPECT_DEATH(model.set(vnl_vector<double>(3), vnl_vector<double>(2), vnl_vector<double>(3)),
               "kesp_vector_model::set\\(\\)\n mean and total_var must have same number of elements.\n"
               "mean: 3   total_var: 2");
  EXPECT_DEATH(model.set(vnl_vector<double>(3), vnl_vector<double>(3), vnl_vector<double>(1)),
               "kesp_vector_model::set\\(\\)\n mean and res_var must have same number of elements.\n"
               "mean: 3   res_var: 1");
  // A 3-element mean fixes the row count that setEVecs checks; with no modes set, setParamVars
  // expects 0 variances.
  model.set(vnl_vector<double>(3, 0.0), 1.0, 1.0);
  EXPECT_DEATH(model.setEVecs(vnl_matrix<double>(2, 1)), "kesp_eigen_model::setEVecs\\(\\) Require 3 rows. Given 2");
  EXPECT_DEATH(model.setParamVars(vnl_vector<double>(1)),
               "kesp_eigen_model::setParamVars\\(\\) Wrong size.\nExpecting 0 got 1");
}

TEST(kesp_eigen_model, summary)
{
  kesp_eigen_model model;
  model.set(vnl_vector<double>(2, 0.0), 1.0, 0.5);
  std::ostringstream os;
  model.print_summary(os);
  std::ostringstream cache;
  // The cache's summary line prints the model's address as an integer.
  cache << "kesp_eigen_model_cache: Model address: " << reinterpret_cast<std::intptr_t>(&model) << '\n';
  EXPECT_EQ(os.str(), "\nnDims:2\n"
                      "Parameter PDF: xulp_axis_gaussian: \n  N. Dims: 0  Mean: ()  Variance: ()\n"
                      "Param. Limiter: No kesp_params_limiter defined.\n"
                      "Res. Var.    : 0.5\n"
                      "Cache: " + cache.str() + "\n");
  std::ostringstream none;
  // Streaming a null model pointer prints a placeholder instead of dereferencing it.
  none << static_cast<const kesp_vector_model*>(nullptr);
  EXPECT_EQ(none.str(), "No kesp_vector_model defined.");
}
