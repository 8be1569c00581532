// Vector models, their caches and builders, which own their parts through pointers, made, copied
// and assigned while memory runs out at one allocation after another: nothing is left behind, and
// an assignment that fails leaves its object as it was.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include <gasq_haar_1d_compressor_builder.h>
#include <kesp_box_limits.h>
#include <kesp_compressed_vector_model.h>
#include <kesp_compressed_vector_model_builder.h>
#include <kesp_compressed_vector_model_cache.h>
#include <kesp_eigen_model.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_no_limits.h>
#include <ozb_data_array_wrapper.h>
#include <vsl/vsl_binary_io.h>

#include "kesp_model_test_util.h"

namespace
{
//: An eigen model with density, cache and limiter.
kesp_eigen_model eigen_model(unsigned seed)
{
  // The seed also picks the mean, so different seeds give different models; the box limiter gives
  // copies one more owned part to duplicate.
  kesp_eigen_model m = kesp_make_eigen_model(kesp_orthonormal_modes(8, 3, seed), seed);
  m.set_params_limiter(kesp_box_limits());
  return m;
}

//: A compressed model built from data in the span of three modes: compressor, top model, cache.
kesp_compressed_vector_model compressed_model()
{
  const vnl_matrix<double> P = kesp_orthonormal_modes(8, 3);
  std::vector<vnl_vector<double>> data =
      kesp_samples_in_span(P, kesp_random_vector(8, 5), vnl_vector<double>{3.0, 2.0, 1.0}, 30);
  kesp_compressed_vector_model_builder builder;
  // Keep every mode carrying variance, so the top model has three.
  builder.set_mode_choice(0, 9999, 1.0);
  ozb_data_array_wrapper<vnl_vector<double>> w(data);
  kesp_compressed_vector_model model;
  testing::internal::CaptureStdout();
  builder.build(model, w);
  // The builder's retention message is discarded to keep test output clean.
  testing::internal::GetCapturedStdout();
  return model;
}

template <class T>
std::string record(const T& x)
{
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    x.b_write(bos);
  }
  return oss.str();
}
} // namespace

TEST(kesp_copies_alloc, constructions_that_run_out_of_memory_leave_nothing_behind)
{
  const kesp_eigen_model em = eigen_model(42);
  const kesp_eigen_model_builder eb;
  const kesp_compressed_vector_model cm = compressed_model();
  ASSERT_NE(cm.compressor(), nullptr);
  ASSERT_NE(cm.top_model(), nullptr);
  // The cache is checked to have a top cache so that copying it duplicates a non-empty chain.
  kesp_compressed_vector_model_cache& cache = dynamic_cast<kesp_compressed_vector_model_cache&>(cm.cache());
  ASSERT_NE(cache.top_cache(), nullptr);
  const kesp_compressed_vector_model_builder cb;

  // Each case runs while allocations fail one after another; any run that throws must leave
  // nothing allocated.
  orvane_expect_no_leak("copy of an eigen model", [&] { kesp_eigen_model m(em); });
  orvane_expect_no_leak("new cache of an eigen model", [&] { delete em.new_cache(); });
  orvane_expect_no_leak("copy of an eigen model builder", [&] { kesp_eigen_model_builder b(eb); });
  orvane_expect_no_leak("copy of a compressed model", [&] { kesp_compressed_vector_model m(cm); });
  orvane_expect_no_leak("new cache of a compressed model", [&] { delete cm.new_cache(); });
  orvane_expect_no_leak("copy of a compressed model's cache", [&] { kesp_compressed_vector_model_cache c(cache); });
  orvane_expect_no_leak("compressed model builder", [&] { kesp_compressed_vector_model_builder b; });
  orvane_expect_no_leak("copy of a compressed model builder", [&] { kesp_compressed_vector_model_builder b(cb); });
}

TEST(kesp_copies_alloc, assignments_that_run_out_of_memory_leave_the_object_as_it_was)
{
  // Seed 11 makes the source differ from the seed-42 target, so a partly done assignment would
  // show in the record.
  const kesp_eigen_model other = eigen_model(11);
  const kesp_compressed_vector_model cm = compressed_model();
  kesp_eigen_model_builder other_builder;
  // A no-limits limiter makes this builder differ from a default one.
  other_builder.set_params_limiter(kesp_no_limits());
  kesp_compressed_vector_model_builder other_cb;
  other_cb.set(other_builder, gasq_haar_1d_compressor_builder());

  // The target is made fresh for each run; after a failed assignment its binary record must match
  // the record from before.
  orvane_expect_unchanged_on_failure(
      "eigen model assigned", [] { return eigen_model(42); }, [&](kesp_eigen_model& m) { m = other; },
      record<kesp_eigen_model>);
  orvane_expect_unchanged_on_failure(
      "compressed model assigned", [] { return kesp_compressed_vector_model(); },
      [&](kesp_compressed_vector_model& m) { m = cm; }, record<kesp_compressed_vector_model>);
  orvane_expect_unchanged_on_failure(
      "eigen model builder assigned", [] { return kesp_eigen_model_builder(); },
      [&](kesp_eigen_model_builder& b) { b = other_builder; }, record<kesp_eigen_model_builder>);
  orvane_expect_unchanged_on_failure(
      "compressed model builder given its parts", [] { return kesp_compressed_vector_model_builder(); },
      [&](kesp_compressed_vector_model_builder& b) { b.set(other_builder, gasq_haar_1d_compressor_builder()); },
      record<kesp_compressed_vector_model_builder>);
  // Resetting a builder that holds non-default parts; a failed reset must keep those parts.
  orvane_expect_unchanged_on_failure(
      "compressed model builder set to its defaults", [&] { return other_cb; },
      [](kesp_compressed_vector_model_builder& b) { b.set_defaults(); }, record<kesp_compressed_vector_model_builder>);
}
