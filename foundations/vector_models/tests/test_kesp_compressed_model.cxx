// The compressed vector model: building, the cache's chain of compressor and top cache, and the
// builder's settings.

#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <gasq_haar_1d_compressor.h>
#include <gasq_haar_1d_transform.h>
#include <kesp_box_limits.h>
#include <kesp_compressed_vector_model.h>
#include <kesp_compressed_vector_model_builder.h>
#include <kesp_compressed_vector_model_cache.h>
#include <kesp_eigen_model.h>
#include <kesp_eigen_model_builder.h>
#include <ozb_data_array_wrapper.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>

#include "kesp_model_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace
{
using wrapper = ozb_data_array_wrapper<vnl_vector<double>>;

// Length of every fixture vector; with three varying coefficients the compressor is expected to
// report retaining 3 of these 8 values.
const unsigned d = 8;

//: base plus the inverse Haar transform of a vector that is non-zero only at coefficients 1, 4
// and 6, with the given values there.
vnl_vector<double> structured(const vnl_vector<double>& base, double c1, double c4, double c6)
{
  // Every coefficient starts at zero, so samples made here differ from base only through
  // coefficients 1, 4 and 6, which the compressor should then pick out as its retained indices.
  vnl_vector<double> t(d, 0.0);
  t[1] = c1;
  t[4] = c4;
  t[6] = c6;
  // The inverse transform works on t in place; its result is added to base, so base plays the part
  // of the data's mean.
  gasq_haar_1d_inverse(t);
  return base + t;
}

// Each test gets a fresh model built from the same 30 samples, because the seeds for base and for
// the coefficients are fixed.
struct compressed_fixture : testing::Test
{
  // Seed 77 fixes base for every test, so a vector made later by structured() lies in the same
  // structure the model was built on.
  const vnl_vector<double> base = kesp_random_vector(d, 77);
  std::vector<vnl_vector<double>> data;
  kesp_compressed_vector_model_builder builder;
  kesp_compressed_vector_model model;
  std::string printed;

  compressed_fixture()
  {
    vnl_random rng(5);
    // The three coefficients get standard deviations 3, 2 and 1.5, giving the top model three
    // modes of distinct variance.
    for (unsigned s = 0; s < 30; ++s)
      data.push_back(structured(base, 3.0 * rng.normal64(), 2.0 * rng.normal64(), 1.5 * rng.normal64()));
    // Arguments are minimum modes, maximum modes and variance proportion, as the mode_settings
    // test shows; a proportion of 1.0 keeps every mode with variance, so three parameters are
    // expected.
    builder.set_mode_choice(0, 9999, 1.0);
    wrapper w(data);
    // Building prints the compressor's retention message to stdout; it is captured so that the
    // first test can check it and the test output stays quiet.
    CaptureStdout();
    builder.build(model, w);
    printed = GetCapturedStdout();
  }
};
} // namespace

TEST_F(compressed_fixture, build_fills_compressor_top_model_and_variances)
{
  EXPECT_EQ(printed, "gasq_haar_1d_compressor_builder::build() Retaining 3 of 8\n");
  const gasq_haar_1d_compressor* haar = dynamic_cast<const gasq_haar_1d_compressor*>(model.compressor());
  ASSERT_NE(haar, nullptr);
  // These match the three coefficients structured() sets, showing the compressor found exactly the
  // varying ones.
  EXPECT_EQ(haar->indices(), (std::vector<int>{1, 4, 6}));
  ASSERT_NE(model.top_model(), nullptr);
  EXPECT_EQ(model.top_model()->is_a(), "kesp_eigen_model");
  // The top model lives in the compressed space of three retained values, not in the 8-element
  // data space.
  EXPECT_EQ(model.top_model()->mean().size(), 3u);
  EXPECT_EQ(model.n_params(), 3u);
  // The compressed model's parameter density carries the same variances as the top model's,
  // because the parameters are the top model's.
  EXPECT_EQ(model.pdf()->variance(), model.top_model()->pdf()->variance());

  // Mean and variance of the raw data; a fixed residual variance of 1e-6 per element.
  vnl_vector<double> mean(d, 0.0);
  for (const vnl_vector<double>& x : data)
    mean += x;
  // Expected mean computed by hand over the raw samples, to check both the model's and the
  // compressor's means.
  mean /= double(data.size());
  EXPECT_LT(kesp_max_diff(model.mean(), mean), 1e-12);
  EXPECT_LT(kesp_max_diff(haar->mean(), mean), 1e-12);
  vnl_vector<double> var(d, 0.0);
  for (const vnl_vector<double>& x : data)
    for (unsigned i = 0; i < d; ++i)
      var[i] += (x[i] - mean[i]) * (x[i] - mean[i]);
  // Divides by n, not n - 1, so the expected total variance is the population variance.
  var /= double(data.size());
  EXPECT_LT(kesp_max_diff(model.total_var(), var), 1e-9);
  EXPECT_EQ(model.res_var(), vnl_vector<double>(d, 1e-6));
  // residual_variance() is the sum of the per-element values: 8 elements of 1e-6 give 8e-6.
  EXPECT_DOUBLE_EQ(model.residual_variance(), 1e-6 * d);
  EXPECT_EQ(model.n_samples(), 0);

  ASSERT_NE(model.params_limiter(), nullptr);
  EXPECT_EQ(model.params_limiter()->is_a(), "kesp_box_limits");
  // The builder's default limiter is box limits, and it is bound to the model's own parameter
  // density.
  EXPECT_EQ(model.params_limiter()->pdf(), model.pdf());
}

TEST_F(compressed_fixture, cache_projects_and_reconstructs_through_the_compressor)
{
  // A clone gives this test its own cache.
  std::unique_ptr<kesp_vector_model_cache> cache(model.cache().clone());
  EXPECT_EQ(cache->is_a(), "kesp_compressed_vector_model_cache");
  // x lies in the built structure, so projecting and reconstructing must return x to within
  // rounding.
  const vnl_vector<double> x = structured(base, 1.0, -2.0, 0.5);
  vnl_vector<double> b(model.n_params());
  cache->params(b, x);
  vnl_vector<double> back;
  cache->instance(back, b);
  EXPECT_LT(kesp_max_diff(back, x), 1e-10);

  // Starts at -1 so the check below shows the call actually wrote r.
  double r = -1.0;
  cache->params_with_residual(r, b, x);
  // x needs nothing outside the retained coefficients, so the squared residual is zero to
  // rounding.
  EXPECT_NEAR(r, 0.0, 1e-18);

  // A vector outside the structure: the residual is the squared distance to its reconstruction.
  vnl_vector<double> y = x;
  // Shifting one element moves y off the structure; the test expects a residual above 0.1.
  y[0] += 1.0;
  cache->params_with_residual(r, b, y);
  cache->instance(back, b);
  // b now holds y's parameters, so back is y's reconstruction and r must be its squared distance
  // from y.
  EXPECT_NEAR(r, (back - y).squared_magnitude(), 1e-12);
  EXPECT_GT(r, 0.1);

  // The weighted forms warn and ignore the weights.
  vnl_vector<double> bw(model.n_params());
  CaptureStderr();
  // All-zero weights would change the result if used; since they are ignored, bw must equal the
  // plain projection.
  cache->paramsW(bw, x, vnl_vector<double>(d, 0.0));
  EXPECT_EQ(GetCapturedStderr(), "kesp_compressed_vector_model_cache::paramsW() Not implemented. Ignoring weights.\n");
  cache->params(b, x);
  EXPECT_EQ(bw, b);
  CaptureStderr();
  cache->likely_params(bw, x, vnl_vector<double>(d, 1.0));
  EXPECT_EQ(GetCapturedStderr(),
            "kesp_compressed_vector_model_cache::likely_params() Not implemented. Ignoring weights.\n");
  EXPECT_EQ(bw, b);

  // The cache's log probability of x is the parameter density's log probability of x's parameters.
  EXPECT_NEAR(cache->log_p(x), model.pdf()->log_p(b), 1e-6);
}

TEST_F(compressed_fixture, copies_bind_their_own_cache_to_their_own_parts)
{
  kesp_compressed_vector_model copy(model);
  kesp_vector_model_cache& cache = copy.cache();
  EXPECT_EQ(cache.model_ptr(), &copy);
  const kesp_compressed_vector_model_cache& cc = dynamic_cast<const kesp_compressed_vector_model_cache&>(cache);
  ASSERT_NE(cc.compressor(), nullptr);
  // The copy must hold its own compressor, not share the original's pointer.
  EXPECT_NE(cc.compressor(), copy.compressor());
  ASSERT_NE(cc.top_cache(), nullptr);
  // The copy's top cache must point at the copy's top model, not the original's, or it would
  // outlive or miss changes to the copy.
  EXPECT_EQ(cc.top_cache()->model_ptr(), copy.top_model());

  kesp_compressed_vector_model assigned;
  assigned = model;
  // Assignment must also rebind the cache to the assigned object.
  EXPECT_EQ(assigned.cache().model_ptr(), &assigned);
  EXPECT_EQ(assigned.n_params(), model.n_params());
}

TEST_F(compressed_fixture, unimplemented_operations_abort)
{
  std::unique_ptr<kesp_vector_model_cache> cache(model.cache().clone());
  vnl_vector<double> b(3);
  const vnl_vector<double> x(d, 0.0);
  // Parentheses are escaped because death-test messages are matched as regular expressions.
  EXPECT_DEATH(cache->dparams(b, b, x), "kesp_compressed_vector_model_cache::dparams\\(\\) Not implemented.");
  std::vector<unsigned> index{0};
  EXPECT_DEATH(cache->params(b, x, index),
               "kesp_compressed_vector_model_cache::params\\(b,x,index\\) not yet implemented.");
  EXPECT_DEATH(cache->instance2(b, x, index), "kesp_compressed_vector_model_cache::instance2\\(\\) Incomplete");

  kesp_compressed_vector_model_cache unbound;
  // A default-made cache has no model; any use that needs one aborts.
  EXPECT_DEATH(unbound.log_p(x), "kesp_vector_model_cache::model\\(\\) no model defined.");
  kesp_eigen_model eigen;
  // set_model checks the model's class and refuses any that is not a compressed vector model.
  EXPECT_DEATH(unbound.set_model(eigen), "The model is a kesp_eigen_model, not a kesp_compressed_vector_model.");
  // A model without compressor or top model has nothing to project with.
  kesp_compressed_vector_model empty;
  // An empty model has neither compressor nor top model, so its cache aborts on the first
  // projection.
  EXPECT_DEATH(empty.cache().params(b, x), "kesp_compressed_vector_model_cache::params\\(\\) No compressor defined.");
}

TEST_F(compressed_fixture, summary)
{
  kesp_compressed_vector_model empty;
  std::ostringstream os;
  empty.print_summary(os);
  const std::string s = os.str();
  EXPECT_NE(s.find("Parameter PDF: No xulp_pdf_base defined.\n"), std::string::npos);
  const std::string tail = "\nCompressor: None defined.\nTop model: None defined.";
  ASSERT_GE(s.size(), tail.size());
  // The summary of an empty model must end with these two lines.
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
  std::ostringstream full;
  model.print_summary(full);
  EXPECT_NE(full.str().find("Compressor: gasq_haar_1d_compressor:  Retain 3 of 8 values.\n"), std::string::npos);
  EXPECT_NE(full.str().find("Top model: kesp_eigen_model: \n"), std::string::npos);
}

TEST(kesp_compressed_vector_model_builder, equal_vectors_give_a_model_without_parameters)
{
  // Four equal vectors have no variance, so the compressor keeps nothing and the top builder warns
  // and builds an empty model.
  const std::vector<vnl_vector<double>> data(4, vnl_vector<double>{1.0, 2.0, 3.0, 4.0});
  kesp_compressed_vector_model_builder builder;
  std::unique_ptr<kesp_vector_model> vm(builder.new_model());
  wrapper w(data);
  CaptureStdout();
  CaptureStderr();
  builder.build(*vm, w);
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(GetCapturedStdout(), "gasq_haar_1d_compressor_builder::build() Retaining 0 of 4\n");
  EXPECT_EQ(err, "kesp_eigen_model_builder::build() Warning: Samples claim to have zero dimensions.\n"
                 "Constructing empty model.\n");
  EXPECT_EQ(vm->n_params(), 0u);
  std::unique_ptr<kesp_vector_model_cache> cache(vm->cache().clone());
  vnl_vector<double> b;
  // Any input gives an empty parameter vector, since there are no modes.
  cache->params(b, vnl_vector<double>{9.0, 9.0, 9.0, 9.0});
  EXPECT_EQ(b.size(), 0u);
  vnl_vector<double> x;
  cache->instance(x, b);
  // With no parameters the reconstruction is just the mean, here the shared vector itself.
  EXPECT_LT(kesp_max_diff(x, vnl_vector<double>{1.0, 2.0, 3.0, 4.0}), 1e-12);
}

TEST(kesp_compressed_vector_model_builder, mode_settings_are_the_top_builders)
{
  kesp_compressed_vector_model_builder builder;
  EXPECT_EQ(builder.max_modes(), 9999);
  EXPECT_DOUBLE_EQ(builder.var_prop(), 0.98);
  EXPECT_DOUBLE_EQ(builder.compression_fraction(), 0.98);
  builder.set_max_modes(4);
  builder.set_var_prop(0.5);
  builder.set_min_modes(2);
  EXPECT_EQ(builder.top_builder()->max_modes(), 4);
  EXPECT_DOUBLE_EQ(builder.top_builder()->var_prop(), 0.5);
  EXPECT_EQ(builder.top_builder()->min_modes(), 2);
  // Minimum modes, maximum modes and variance proportion all pass through to the top builder.
  builder.set_mode_choice(1, 3, 0.7);
  EXPECT_EQ(builder.top_builder()->min_modes(), 1);
  EXPECT_EQ(builder.max_modes(), 3);
  EXPECT_FALSE(builder.has_pdf_builder());
  EXPECT_EQ(builder.params_limiter()->is_a(), "kesp_box_limits");

  std::ostringstream os;
  builder.print_summary(os);
  EXPECT_EQ(os.str(), "\nPDF Builder: -\nMax Modes: 3,   Var proportion: 0.7\n"
                      "Param Limiter: kesp_box_limits Limits for 0-D vectors. N.SDs: 3");
  std::unique_ptr<kesp_vector_model_builder> copy(builder.clone());
  EXPECT_EQ(copy->max_modes(), 3);
  EXPECT_EQ(copy->is_a(), "kesp_compressed_vector_model_builder");
}

TEST(kesp_compressed_vector_model_builder, misuse_aborts)
{
  kesp_compressed_vector_model_builder builder;
  kesp_compressed_vector_model model;
  const std::vector<vnl_vector<double>> none;
  wrapper empty(none);
  EXPECT_DEATH(builder.build(model, empty), "kesp_compressed_vector_model_builder::build\\(\\) No samples supplied.");
  // Two default-made vectors have zero length, which build treats as fatal despite the message's
  // wording.
  const std::vector<vnl_vector<double>> zero(2);
  wrapper z(zero);
  EXPECT_DEATH(builder.build(model, z), "kesp_compressed_vector_model_builder::build\\(\\) Warning: Samples "
                                        "claim to have zero dimensions.");
}
