// The eigen model builder: mode counts, the two decomposition routes, variances, densities and the
// builder's own record.

#include <cmath>
#include <cstdlib>
#include <string>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_scoped_env.h>

#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_no_limits.h>
#include <ozb_data_array_wrapper.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <xulp_axis_gaussian.h>
#include <xulp_axis_gaussian_builder.h>

#include "kesp_model_test_util.h"
#include "kesp_test_io.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
using wrapper = ozb_data_array_wrapper<vnl_vector<double>>;

//: An axis gaussian builder under another name: the eigen builder then fits the density to the
// training vectors' parameters instead of using the eigenvalues.
class renamed_gaussian_builder : public xulp_axis_gaussian_builder
{
 public:
  std::string is_a() const override { return "renamed_gaussian_builder"; }
  xulp_builder_base* clone() const override { return new renamed_gaussian_builder(*this); }
};

//: Largest difference between columns k of A and B, allowing a change of sign.
double column_diff_up_to_sign(const vnl_matrix<double>& A, const vnl_matrix<double>& B, unsigned k)
{
  const vnl_vector<double> a = A.get_column(k);
  const vnl_vector<double> b = B.get_column(k);
  return std::fmin(kesp_max_diff(a, b), kesp_max_diff(a, -b));
}
} // namespace

TEST(kesp_eigen_model_builder, mode_count_by_minimum_maximum_and_proportion)
{
  struct mode_case
  {
    std::vector<double> evals;
    double prop;
    int min;
    int max;
    int expected;
  };
  const mode_case cases[] = {
    {{6, 3, 1}, 0.9, 0, 9999, 2},    // target 9 reached by 6 + 3
    {{6, 3, 1}, 0.9, 0, 1, 1},       // capped by the maximum
    {{6, 3, 1}, 0.9, 3, 9999, 3},    // raised to the minimum
    {{6, 3, 1}, 0.9, 4, 9999, 2},    // a minimum above the positive eigenvalues is ignored
    {{6, 3, 1}, 0.5, 2, 1, 2},       // the maximum is tested first, then the minimum raises the count
    {{6, 3, 1}, 0.0, 2, 9999, 0},    // proportion 0: no modes
    {{6, 3, 1}, 1.0, 0, 9999, 3},    // proportion 1 or more, or negative: every positive eigenvalue
    {{6, 3, 1}, 1.5, 0, 9999, 3},
    {{6, 3, 1}, -1.0, 0, 9999, 3},
    {{6, 3, 1}, 1.0, 0, 2, 2},
    {{6, 3, 1}, 1.0, 3, 2, 2},       // ... where the minimum does not apply
    {{6, 3, 1}, 1.0, 0, -1, 3},      // a negative maximum sets no bound
    {{6, 3, 1}, 0.99, 0, -1, 3},
    {{5, 3, 0, -1e-12}, 1.0, 0, 9999, 2},  // counting stops at the first eigenvalue not above 0
    {{5, 3, 0, -1e-12}, 0.99, 4, 9999, 2},
    {{0, 1}, 0.9, 0, 9999, 0},
    {{-1}, 1.0, 0, 9999, 0},
    {{}, 0.9, 0, 9999, 0},
  };
  kesp_eigen_model_builder builder;
  for (const mode_case& mc : cases)
  {
    builder.set_mode_choice(mc.min, mc.max, mc.prop);
    vnl_vector<double> evals(mc.evals.size());
    for (unsigned i = 0; i < evals.size(); ++i)
      evals[i] = mc.evals[i];
    EXPECT_EQ(builder.choose_n_modes(evals), mc.expected)
      << "prop " << mc.prop << " min " << mc.min << " max " << mc.max << " first of "
      << mc.evals.size() << " eigenvalues";
  }
}

TEST(kesp_eigen_model_builder, the_two_decomposition_routes_give_the_same_modes_up_to_sign)
{
  const unsigned d = 30;
  const unsigned n = 12;
  const vnl_matrix<double> P = kesp_orthonormal_modes(d, 4, 5);
  std::vector<vnl_vector<double>> data =
    kesp_samples_in_span(P, kesp_random_vector(d, 8), vnl_vector<double>{5.0, 3.0, 2.0, 1.0}, n);
  for (unsigned s = 0; s < n; ++s)
    data[s] += kesp_random_vector(d, 100 + s, 0.01);

  kesp_eigen_model_builder small;
  small.set_mode_choice(0, 9999, 0.995);
  kesp_eigen_model_builder full(small);
  full.setExtraCovar(vnl_matrix<double>(d, d, 0.0)); // forces the d x d covariance, adds nothing

  kesp_eigen_model a;
  kesp_eigen_model b;
  wrapper wa(data);
  wrapper wb(data);
  small.build(a, wa);
  full.build(b, wb);

  // The small-sample route never forms the d x d eigenvector matrix.
  EXPECT_EQ(small.evecs().rows(), d);
  EXPECT_EQ(small.evecs().cols(), unsigned(small.n_modes_chosen()));
  EXPECT_EQ(small.evals().size(), n);
  EXPECT_EQ(full.evecs().cols(), d);
  EXPECT_EQ(full.evals().size(), d);

  ASSERT_EQ(a.n_modes(), b.n_modes());
  ASSERT_GE(a.n_modes(), 4u);
  for (unsigned k = 0; k < a.n_modes(); ++k)
  {
    EXPECT_NEAR(small.evals()[k], full.evals()[k], 1e-9) << "mode " << k;
    EXPECT_LT(column_diff_up_to_sign(a.evecs(), b.evecs(), k), 1e-6) << "mode " << k;
  }
  EXPECT_LT(kesp_max_diff(a.mean(), b.mean()), 1e-12);
  EXPECT_LT(kesp_max_diff(a.total_var(), b.total_var()), 1e-10);
  EXPECT_LT(kesp_max_diff(a.res_var(), b.res_var()), 1e-9);
  EXPECT_LT(kesp_max_diff(a.pdf()->variance(), b.pdf()->variance()), 1e-9);
}

TEST(kesp_eigen_model_builder, n_equal_to_d_takes_the_small_sample_route_and_one_more_the_full)
{
  const unsigned d = 6;
  const vnl_matrix<double> P = kesp_orthonormal_modes(d, 3, 9);
  for (unsigned n : {d, d + 1})
  {
    const std::vector<vnl_vector<double>> data =
      kesp_samples_in_span(P, vnl_vector<double>(d, 1.0), vnl_vector<double>{3.0, 2.0, 1.0}, n);
    kesp_eigen_model_builder builder;
    kesp_eigen_model model;
    wrapper w(data);
    builder.build(model, w);
    EXPECT_EQ(builder.evals().size(), n == d ? n : d) << "n = " << n;
    EXPECT_EQ(builder.evecs().cols(), n == d ? unsigned(builder.n_modes_chosen()) : d) << "n = " << n;
    EXPECT_EQ(model.n_samples(), int(n));
  }
}

TEST(kesp_eigen_model_builder, builds_a_model_of_the_data)
{
  // 200 samples in the span of three modes (sds 3, 2, 1) in 5 dimensions: the full route.
  const unsigned d = 5;
  const vnl_matrix<double> P = kesp_orthonormal_modes(d, 3, 17);
  const vnl_vector<double> mean{1.0, -2.0, 3.0, 0.5, 0.0};
  const std::vector<vnl_vector<double>> data =
    kesp_samples_in_span(P, mean, vnl_vector<double>{3.0, 2.0, 1.0}, 200);

  kesp_eigen_model_builder builder;
  builder.set_mode_choice(0, 9999, 0.999999);
  std::unique_ptr<kesp_vector_model> vm(builder.new_model());
  kesp_eigen_model& model = dynamic_cast<kesp_eigen_model&>(*vm);
  wrapper w(data);
  builder.build(model, w);

  ASSERT_EQ(model.n_modes(), 3u);
  EXPECT_EQ(model.n_samples(), 200);
  // The modes span the same space as P: every column of P is reconstructed exactly.
  for (unsigned k = 0; k < 3; ++k)
  {
    const vnl_vector<double> p = P.get_column(k);
    const vnl_vector<double> proj = model.evecs() * (model.evecs().transpose() * p);
    EXPECT_LT(kesp_max_diff(proj, p), 1e-9);
  }
  // Parameter variances are the eigenvalues; nothing is left to the residual.
  EXPECT_EQ(model.pdf()->variance().size(), 3u);
  for (unsigned k = 0; k < 3; ++k)
    EXPECT_DOUBLE_EQ(model.pdf()->variance()[k], builder.evals()[k]);
  EXPECT_LT(model.res_var().inf_norm(), 1e-9);
  EXPECT_NEAR(model.total_variance(), builder.evals()[0] + builder.evals()[1] + builder.evals()[2], 1e-9);
  ASSERT_NE(model.params_limiter(), nullptr);
  EXPECT_EQ(model.params_limiter()->is_a(), "kesp_box_limits");
  EXPECT_EQ(model.params_limiter()->pdf(), model.pdf());
  EXPECT_EQ(model.cache().model_ptr(), &model);
}

TEST(kesp_eigen_model_builder, long_texture_vectors_build_through_the_small_sample_route)
{
  const unsigned d = 50000;
  const unsigned n = 6;
  std::vector<vnl_vector<double>> data;
  for (unsigned s = 0; s < n; ++s)
    data.push_back(kesp_random_vector(d, 500 + s));
  kesp_eigen_model_builder builder;
  // (A proportion below 1 leaves out the last eigenvalue, zero up to rounding.)
  builder.set_mode_choice(0, 9999, 0.999999);
  kesp_eigen_model model;
  wrapper w(data);
  builder.build(model, w);
  // n samples about their mean span n - 1 dimensions.
  ASSERT_EQ(model.n_modes(), n - 1);
  EXPECT_EQ(model.evecs().rows(), d);
  const vnl_matrix<double> gram = model.evecs().transpose() * model.evecs();
  EXPECT_TRUE(gram.is_identity(1e-9));
  // Every training vector lies in the model's span.
  std::unique_ptr<kesp_vector_model_cache> cache(model.cache().clone());
  vnl_vector<double> b(model.n_params());
  vnl_vector<double> x;
  cache->params(b, data[2]);
  cache->instance(x, b);
  EXPECT_LT(kesp_max_diff(x, data[2]), 1e-8);
}

TEST(kesp_eigen_model_builder, one_training_vector)
{
  const std::vector<vnl_vector<double>> one{vnl_vector<double>{1.0, 2.0, 3.0}};
  kesp_eigen_model_builder builder;
  kesp_eigen_model model;
  wrapper w(one);
  builder.build(model, w);
  EXPECT_EQ(model.total_var(), vnl_vector<double>(3, 1.0));
  EXPECT_EQ(model.n_modes(), 0u);
  EXPECT_EQ(model.n_params(), 0u);
  EXPECT_EQ(model.res_var(), model.total_var());
  EXPECT_EQ(model.n_samples(), 1);

  kesp_eigen_model about_mean;
  builder.build(about_mean, vnl_vector<double>{0.0, 0.0, 0.0}, w);
  EXPECT_EQ(about_mean.total_var(), vnl_vector<double>(3, 0.0));
  EXPECT_EQ(about_mean.mean(), (vnl_vector<double>{0.0, 0.0, 0.0}));
}

TEST(kesp_eigen_model_builder, supplied_mean_is_kept_exactly)
{
  const std::vector<vnl_vector<double>> data{{1.0, 0.0}, {3.0, 0.0}, {2.0, 1.0}, {2.0, -1.0}};
  const vnl_vector<double> mean{2.5, 0.5};
  kesp_eigen_model_builder builder;
  kesp_eigen_model model;
  wrapper w(data);
  builder.build(model, mean, w);
  EXPECT_EQ(model.mean(), mean);
  // Variance about the supplied mean: divisor n.
  EXPECT_DOUBLE_EQ(model.total_var()[0], (2.25 + 0.25 + 0.25 + 0.25) / 4.0);
  EXPECT_DOUBLE_EQ(model.total_var()[1], (0.25 + 0.25 + 0.25 + 2.25) / 4.0);
}

TEST(kesp_eigen_model_builder, extra_covariance_takes_the_full_route_even_for_one_sample)
{
  vnl_matrix<double> S(3, 3, 0.0);
  S(0, 0) = 3.0;
  S(1, 1) = 1.0;
  const std::vector<vnl_vector<double>> one{vnl_vector<double>{1.0, 2.0, 3.0}};
  kesp_eigen_model_builder builder;
  builder.setExtraCovar(S);
  kesp_eigen_model model;
  wrapper w(one);
  builder.build(model, w);
  // Target 0.98 * 4: both positive eigenvalues are needed.
  ASSERT_EQ(model.n_modes(), 2u);
  EXPECT_EQ(builder.evecs().cols(), 3u);
  // The reported variance includes the extra covariance.
  EXPECT_EQ(model.total_var(), (vnl_vector<double>{3.0, 1.0, 0.0}));
  EXPECT_LT(kesp_max_diff(model.pdf()->variance(), vnl_vector<double>{3.0, 1.0}), 1e-12);
  EXPECT_LT(model.res_var().inf_norm(), 1e-12);

  builder.setExtraCovar(vnl_matrix<double>()); // switched off again
  builder.build(model, w);
  EXPECT_EQ(model.n_modes(), 0u);
}

TEST(kesp_eigen_model_builder, another_density_builder_fits_the_training_parameters)
{
  const unsigned d = 4;
  const vnl_matrix<double> P = kesp_orthonormal_modes(d, 2, 23);
  const std::vector<vnl_vector<double>> data =
    kesp_samples_in_span(P, vnl_vector<double>(d, 0.0), vnl_vector<double>{2.0, 1.0}, 50);
  kesp_eigen_model_builder builder{renamed_gaussian_builder()};
  builder.set_mode_choice(0, 9999, 0.9999);
  std::unique_ptr<kesp_vector_model> vm(builder.new_model());
  wrapper w(data);
  builder.build(*vm, w);
  ASSERT_EQ(vm->n_params(), 2u);

  // The density is the axis gaussian of the training vectors' parameters.
  std::unique_ptr<kesp_vector_model_cache> cache(vm->cache().clone());
  std::vector<vnl_vector<double>> params(data.size(), vnl_vector<double>(2));
  for (unsigned s = 0; s < data.size(); ++s)
    cache->params(params[s], data[s]);
  xulp_axis_gaussian expected;
  wrapper pw(params);
  xulp_axis_gaussian_builder().build(expected, pw);
  EXPECT_LT(kesp_max_diff(vm->pdf()->mean(), expected.mean()), 1e-12);
  EXPECT_LT(kesp_max_diff(vm->pdf()->variance(), expected.variance()), 1e-12);
  // With a computed mean the parameters' variances are the eigenvalues.
  EXPECT_NEAR(vm->pdf()->variance()[0], builder.evals()[0], 1e-9);
  EXPECT_EQ(vm->params_limiter()->pdf(), vm->pdf());
}

TEST(kesp_eigen_model_builder, vectors_of_length_zero_give_an_empty_model)
{
  const std::vector<vnl_vector<double>> data(3);
  kesp_eigen_model_builder builder;
  builder.set_params_limiter(kesp_no_limits());
  kesp_eigen_model model;
  model.set_n_samples(25);
  const xulp_pdf_base* pdf_before = model.pdf();
  wrapper w(data);
  CaptureStderr();
  builder.build(model, w);
  EXPECT_EQ(GetCapturedStderr(), "kesp_eigen_model_builder::build() Warning: Samples claim to have zero dimensions.\n"
                                 "Constructing empty model.\n");
  EXPECT_TRUE(model.mean().empty());
  EXPECT_EQ(model.n_modes(), 0u);
  EXPECT_EQ(model.n_samples(), 25);
  EXPECT_EQ(model.pdf(), pdf_before);
  ASSERT_NE(model.params_limiter(), nullptr);
  EXPECT_EQ(model.params_limiter()->is_a(), "kesp_no_limits");
}

TEST(kesp_eigen_model_builder, the_array_form_builds_from_an_array)
{
  const std::vector<vnl_vector<double>> data{{1.0, 0.0}, {-1.0, 0.0}, {0.0, 0.5}, {0.0, -0.5}};
  kesp_eigen_model_builder builder;
  kesp_eigen_model model;
  builder.build(model, data.data(), unsigned(data.size()));
  EXPECT_EQ(model.n_samples(), 4);
  EXPECT_EQ(model.mean(), (vnl_vector<double>{0.0, 0.0}));
  ASSERT_GE(model.n_modes(), 1u);
  EXPECT_NEAR(std::fabs(model.evecs()(0, 0)), 1.0, 1e-12);
}

TEST(kesp_eigen_model_builder, misuse_aborts_with_its_message)
{
  kesp_eigen_model_builder builder;
  kesp_eigen_model model;
  const std::vector<vnl_vector<double>> none;
  wrapper empty(none);
  EXPECT_DEATH(builder.build(model, empty), "kesp_eigen_model_builder::build\\(\\) No samples supplied.");
  EXPECT_DEATH(builder.build(model, vnl_vector<double>(2), empty),
               "kesp_eigen_model_builder::build\\(\\) No samples supplied.");
  EXPECT_DEATH(builder.setExtraCovar(vnl_matrix<double>(2, 3)),
               "kesp_eigen_model_builder::setExtraCovar\\(S\\) S Not square!\nS is 2 x 3");

  const std::vector<vnl_vector<double>> data{{1.0, 2.0}, {2.0, 1.0}};
  wrapper w(data);
  EXPECT_DEATH(builder.build(model, vnl_vector<double>(3), w), "The mean has 3 elements, the samples 2");
  kesp_eigen_model_builder with_extra;
  with_extra.setExtraCovar(vnl_matrix<double>(3, 3, 0.0));
  EXPECT_DEATH(with_extra.build(model, w), "The extra covariance has 3 rows, the samples 2 elements");
  const std::vector<vnl_vector<double>> ragged{{1.0, 2.0}, {2.0}};
  wrapper r(ragged);
  EXPECT_DEATH(builder.build(model, r), "Sample 1 has 1 elements, the first 2");
}

TEST(kesp_eigen_model_builder, settings_summary_and_copies)
{
  kesp_eigen_model_builder builder;
  EXPECT_EQ(builder.min_modes(), 0);
  EXPECT_EQ(builder.max_modes(), 9999);
  EXPECT_DOUBLE_EQ(builder.var_prop(), 0.98);
  EXPECT_EQ(builder.pdf_builder().is_a(), "xulp_axis_gaussian_builder");
  ASSERT_NE(builder.params_limiter(), nullptr);
  EXPECT_EQ(builder.params_limiter()->is_a(), "kesp_box_limits");
  builder.set_max_modes(7);
  builder.set_var_prop(0.5);

  std::ostringstream os;
  builder.print_summary(os);
  EXPECT_EQ(os.str(), "\nPDF Builder: Min. var.: 1e-06\nMax Modes: 7,   Var proportion: 0.5\n"
                      "Param Limiter: kesp_box_limits Limits for 0-D vectors. N.SDs: 3");

  std::unique_ptr<kesp_vector_model_builder> copy(builder.clone());
  EXPECT_EQ(copy->max_modes(), 7);
  EXPECT_EQ(copy->is_a(), "kesp_eigen_model_builder");
  std::unique_ptr<kesp_vector_model> model(copy->new_model());
  EXPECT_EQ(model->is_a(), "kesp_eigen_model");
  EXPECT_EQ(model->pdf()->is_a(), "xulp_axis_gaussian");
}

namespace
{
//: An array wrapper that counts the walks over its vectors.
class counting_wrapper : public wrapper
{
 public:
  explicit counting_wrapper(const std::vector<vnl_vector<double>>& data) : wrapper(data) {}
  void reset() override
  {
    ++resets;
    wrapper::reset();
  }
  int resets = 0;
};

//: A few strong directions and a little noise everywhere, as textures have.
std::vector<vnl_vector<double>> textures(unsigned n, unsigned d)
{
  std::vector<vnl_vector<double>> dirs;
  for (unsigned k = 0; k < 4; ++k)
    dirs.push_back(kesp_random_vector(d, 900 + k));
  std::vector<vnl_vector<double>> data;
  for (unsigned s = 0; s < n; ++s)
  {
    const vnl_vector<double> w = kesp_random_vector(4, 2000 + s, 10.0);
    vnl_vector<double> x = kesp_random_vector(d, 3000 + s, 0.1);
    for (unsigned k = 0; k < 4; ++k)
      x += w[k] * dirs[k];
    data.push_back(x);
  }
  return data;
}
} // namespace

TEST(kesp_eigen_model_builder, streamed_data_build_the_same_model_bit_for_bit)
{
  struct row
  {
    unsigned n, d;
    int max_modes;
    double prop;
    std::size_t limit; // bytes copied at most
  };
  const row rows[] = {
      {5, 13000, 9999, 1.0, 1},             // passes of whole depth blocks, 4000 columns and more
      {37, 9100, 9999, 0.98, 1},
      {37, 9100, 1, 0.98, 1},               // one mode: a matrix-vector product per pass
      {130, 9500, 9999, 0.999, 1},
      {130, 9500, 1, 0.999, 1},
      {12, 3000, 9999, 1.0, 1},             // passes of one depth block, a short last one joined to them
      {12, 3000, 1, 1.0, 1},
      {300, 40001, 9999, 0.999, 300 * 8 * 5000}, // passes of about an eighth of the columns
  };
  for (const row& r : rows)
  {
    const std::vector<vnl_vector<double>> data = textures(r.n, r.d);
    kesp_eigen_model_builder whole;
    whole.set_mode_choice(0, r.max_modes, r.prop);
    kesp_eigen_model_builder streamed(whole);
    whole.set_copy_limit(std::size_t(-1));
    streamed.set_copy_limit(r.limit);
    EXPECT_EQ(streamed.copy_limit(), r.limit);

    kesp_eigen_model a, b;
    counting_wrapper wa(data), wb(data);
    whole.build(a, wa);
    streamed.build(b, wb);
    // It streamed: at least two passes for the inner products and two for the modes.
    EXPECT_GE(wb.resets, wa.resets + 3) << r.n << " x " << r.d;
    ASSERT_GT(a.n_modes(), 0u);
    EXPECT_TRUE(whole.evals() == streamed.evals()) << r.n << " x " << r.d;
    EXPECT_TRUE(whole.evecs() == streamed.evecs()) << r.n << " x " << r.d << ", " << a.n_modes() << " modes";
    const std::string ra = kesp_record_bytes([&](vsl_b_ostream& bfs) { a.b_write(bfs); });
    const std::string rb = kesp_record_bytes([&](vsl_b_ostream& bfs) { b.b_write(bfs); });
    EXPECT_TRUE(ra == rb) << r.n << " x " << r.d;
  }
}

TEST(kesp_eigen_model_builder, tiled_inner_products_agree_with_the_covariance_and_not_with_the_thread_count)
{
  // More samples than one tile of the inner products (128) and more columns than one chunk (256),
  // with a short last chunk: several tiles, chunks and, when streamed, passes.
  const unsigned n = 150, d = 600;
  const std::vector<vnl_vector<double>> data = textures(n, d);
  kesp_eigen_model_builder small;
  small.set_mode_choice(0, 4, 1.0);
  // The reference: a zero extra covariance makes the builder form and decompose the d x d
  // covariance itself.
  kesp_eigen_model_builder full(small);
  full.setExtraCovar(vnl_matrix<double>(d, d, 0.0));
  kesp_eigen_model a, b;
  wrapper wa(data), wb(data);
  small.build(a, wa);
  full.build(b, wb);
  ASSERT_EQ(a.n_modes(), 4u);
  ASSERT_EQ(small.evals().size(), n);
  for (unsigned k = 0; k + 1 < n; ++k)
    EXPECT_NEAR(small.evals()[k], full.evals()[k], 1e-9 * (k < 4 ? full.evals()[k] : full.evals()[0])) << k;
  // The four strong directions are well apart: their modes agree up to sign.
  for (unsigned k = 0; k < 4; ++k)
    EXPECT_LT(column_diff_up_to_sign(a.evecs(), b.evecs(), k), 1e-9) << k;
  EXPECT_LT(kesp_max_diff(a.mean(), b.mean()), 1e-12);

  // The same model, byte for byte, on any number of threads, whole or streamed.
  orvane_scoped_env threads_env("ORVANE_THREADS", nullptr);
  std::string first;
  for (const char* threads : {"1", "2", "7"})
    for (const std::size_t limit : {std::size_t(-1), std::size_t(1)})
    {
      threads_env.set(threads);
      kesp_eigen_model_builder builder(small);
      builder.set_copy_limit(limit);
      kesp_eigen_model model;
      wrapper w(data);
      builder.build(model, w);
      const std::string bytes = kesp_record_bytes([&](vsl_b_ostream& bfs) { model.b_write(bfs); });
      if (first.empty())
        first = bytes;
      EXPECT_TRUE(bytes == first) << threads << " threads, copy limit " << limit;
    }
}
