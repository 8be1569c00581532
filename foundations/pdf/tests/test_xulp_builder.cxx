// The axis gaussian builder: unweighted, weighted and single-mean builds, and its record.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ozb_data_array_wrapper.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_axis_gaussian.h>
#include <xulp_axis_gaussian_builder.h>

#include "xulp_test_io.h"

namespace
{
// Copies the list into a vector of the same length, in order.
vnl_vector<double> vec(std::initializer_list<double> v)
{
  vnl_vector<double> r(static_cast<unsigned>(v.size()));
  unsigned i = 0;
  for (double x : v)
    r[i++] = x;
  return r;
}

// Turns nested brace lists into example vectors for the data wrapper.
std::vector<vnl_vector<double>> vectors(std::initializer_list<std::initializer_list<double>> vs)
{
  std::vector<vnl_vector<double>> r;
  for (const auto& v : vs)
    r.push_back(vec(v));
  return r;
}
} // namespace

TEST(xulp_axis_gaussian_builder, unweighted_build_holds_flat_elements_at_the_minimum_variance)
{
  const std::vector<vnl_vector<double>> data = vectors({{0.0, 0.0}, {2.0, 0.0}, {4.0, 0.0}});
  ozb_data_array_wrapper<vnl_vector<double>> wrapper(data);
  xulp_axis_gaussian_builder builder;
  xulp_axis_gaussian model;
  builder.build(model, wrapper);
  EXPECT_EQ(model.mean()[0], 2.0);
  EXPECT_EQ(model.mean()[1], 0.0);
  // Population variance over the three examples: deviations -2, 0 and 2 give (4 + 0 + 4) / 3 =
  // 8/3.
  EXPECT_NEAR(model.variance()[0], 8.0 / 3.0, 1e-14);
  // The second element is constant, so its zero variance is raised to the builder's default
  // minimum of 1e-6.
  EXPECT_EQ(model.variance()[1], 1e-6);
  // set() was used: the derived fields follow.
  EXPECT_EQ(model.sd()[1], 1e-3);
}

TEST(xulp_axis_gaussian_builder, matches_sample_mean_and_population_variance)
{
  const std::vector<vnl_vector<double>> data =
    vectors({{1.5, -2.0, 10.0}, {0.5, 3.0, 10.5}, {2.0, 1.0, 9.0}, {-1.0, 0.0, 11.0}, {3.0, 4.0, 9.5}});
  // Computed by hand: means 1.2, 1.2, 10.0; sums of squared deviations 9.3, 22.8, 2.5 over 5.
  const double mean[] = {1.2, 1.2, 10.0};
  // Dividing by 5, not 4, matches the population variance that the builder produces.
  const double var[] = {9.3 / 5, 22.8 / 5, 2.5 / 5};

  ozb_data_array_wrapper<vnl_vector<double>> wrapper(data);
  xulp_axis_gaussian_builder builder;
  xulp_axis_gaussian model;
  builder.build(model, wrapper);
  for (unsigned j = 0; j < 3; ++j)
  {
    EXPECT_NEAR(model.mean()[j], mean[j], 1e-13);
    EXPECT_NEAR(model.variance()[j], var[j], 1e-12);
  }

  // Equal weights give the same density.
  xulp_axis_gaussian weighted;
  // Every weight is 0.3, so the weights sum to 1.5, not 1. The result must still match the
  // unweighted build.
  builder.build(weighted, wrapper, std::vector<double>(5, 0.3));
  for (unsigned j = 0; j < 3; ++j)
  {
    EXPECT_NEAR(weighted.mean()[j], mean[j], 1e-13);
    EXPECT_NEAR(weighted.variance()[j], var[j], 1e-12);
  }
}

TEST(xulp_axis_gaussian_builder, weighted_build)
{
  const std::vector<vnl_vector<double>> data = vectors({{0.0}, {0.0}, {4.0}});
  ozb_data_array_wrapper<vnl_vector<double>> wrapper(data);
  xulp_axis_gaussian_builder builder;
  xulp_axis_gaussian model;
  builder.build(model, wrapper, {1.0, 1.0, 2.0});
  EXPECT_EQ(model.mean()[0], 2.0);
  // Worked: the weighted mean is (0 + 0 + 2*4) / 4 = 2, and each squared deviation is 4, so the
  // variance is (4 + 4 + 2*4) / 4 = 4.
  EXPECT_EQ(model.variance()[0], (4.0 + 4.0 + 2.0 * 4.0) / 4.0);
}

TEST(xulp_axis_gaussian_builder, weights_summing_to_zero_give_no_nan)
{
  const std::vector<vnl_vector<double>> data = vectors({{1.0, 2.0}, {3.0, 5.0}});
  ozb_data_array_wrapper<vnl_vector<double>> wrapper(data);
  xulp_axis_gaussian_builder builder;
  xulp_axis_gaussian model;
  // Two ways to reach a zero sum: all zeros, and weights that cancel, 1 and -1.
  for (const std::vector<double>& w : {std::vector<double>{0.0, 0.0}, std::vector<double>{1.0, -1.0}})
  {
    testing::internal::CaptureStderr();
    builder.build(model, wrapper, w);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Weights sum to zero"), std::string::npos);
    for (unsigned j = 0; j < 2; ++j)
    {
      // After the warning the mean is zero and each variance is the minimum, so no NaN comes from
      // dividing by zero.
      EXPECT_EQ(model.mean()[j], 0.0);
      EXPECT_EQ(model.variance()[j], 1e-6);
    }
  }
}

TEST(xulp_axis_gaussian_builder, build_about_a_mean)
{
  xulp_axis_gaussian_builder builder;
  xulp_axis_gaussian model;
  // With only a mean given, every variance is set to the minimum.
  builder.build(model, vec({5.0, 6.0}));
  EXPECT_EQ(model.mean()[0], 5.0);
  EXPECT_EQ(model.mean()[1], 6.0);
  EXPECT_EQ(model.variance()[0], 1e-6);
  EXPECT_EQ(model.variance()[1], 1e-6);
}

TEST(xulp_axis_gaussian_builder, new_model_and_names)
{
  xulp_axis_gaussian_builder builder;
  // new_model() returns an empty heap object that the caller deletes.
  xulp_pdf_base* m = builder.new_model();
  EXPECT_EQ(m->is_a(), "xulp_axis_gaussian");
  EXPECT_EQ(m->n_dims(), 0u);
  delete m;
  EXPECT_EQ(builder.is_a(), "xulp_axis_gaussian_builder");
  EXPECT_TRUE(builder.is_class("xulp_builder_base"));
  EXPECT_TRUE(builder.is_class("xulp_axis_gaussian_builder"));
  EXPECT_FALSE(builder.is_class("xulp_axis_gaussian"));
  EXPECT_EQ(builder.min_var(), 1e-6);
}

TEST(xulp_axis_gaussian_builderDeathTest, too_few_examples_or_wrong_weights)
{
  const std::vector<vnl_vector<double>> one = vectors({{1.0}});
  const std::vector<vnl_vector<double>> three = vectors({{1.0}, {2.0}, {3.0}});
  ozb_data_array_wrapper<vnl_vector<double>> w1(one);
  ozb_data_array_wrapper<vnl_vector<double>> w3(three);
  xulp_axis_gaussian_builder builder;
  xulp_axis_gaussian model;
  // A single example is too few, whether or not weights are given.
  EXPECT_DEATH(builder.build(model, w1),
               "xulp_axis_gaussian_builder::build\\(\\) Too few examples available\\.");
  EXPECT_DEATH(builder.build(model, w1, {1.0}),
               "xulp_axis_gaussian_builder::build\\(\\) Too few examples available\\.");
  // The weight count must equal the example count: three examples need three weights.
  EXPECT_DEATH(builder.build(model, w3, {1.0, 2.0}),
               "xulp_axis_gaussian_builder::build\\(\\) Weight array must contain 3 not 2");
}

TEST(xulp_axis_gaussian_builder, summary_and_record)
{
  xulp_axis_gaussian_builder builder;
  builder.set_min_var(0.5);
  std::ostringstream s;
  builder.print_summary(s);
  EXPECT_EQ(s.str(), "Min. var.: 0.5");

  // Version 1, then the minimum variance as a double.
  const std::string hand = xulp_bytes({0x81, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F});
  // The written record must match the hand-built bytes exactly.
  EXPECT_EQ(xulp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, builder); }), hand);

  xulp_record_reader r(hand);
  xulp_axis_gaussian_builder read;
  vsl_b_read(r.bfs(), read);
  EXPECT_FALSE(!r.bfs());
  EXPECT_EQ(read.min_var(), 0.5);
}

TEST(xulp_axis_gaussian_builder, unknown_version_leaves_the_builder)
{
  // The version byte is changed, followed by a valid double.
  xulp_record_reader r(xulp_bytes({0x82, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
  xulp_axis_gaussian_builder read;
  testing::internal::CaptureStderr();
  read.b_read(r.bfs());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "I/O ERROR: vsl_b_read(vsl_b_istream&, xulp_axis_gaussian_builder &)\n"
            "           Unknown version number 2\n");
  EXPECT_TRUE(r.bfs().is().bad());
  // On an unknown version, min_var keeps its default of 1e-6 and does not take the 0.5 in the
  // record.
  EXPECT_EQ(read.min_var(), 1e-6);
}

TEST(xulp_axis_gaussian_builder, written_pointer_cannot_be_read_without_a_prototype)
{
  xulp_axis_gaussian_builder builder;
  const std::string bytes = xulp_record_bytes(
    [&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const xulp_builder_base*>(&builder)); });
  const std::string name = "xulp_axis_gaussian_builder";
  // Through a base pointer the record starts with a byte of 0x80 plus the name length, 26, then
  // the name.
  EXPECT_EQ(bytes.substr(0, 1 + name.size()), xulp_bytes({0x80 + 26}) + name);

  xulp_record_reader r(bytes);
  xulp_builder_base* b = nullptr;
  testing::internal::CaptureStderr();
  // No builder prototype is registered in this file, so the reader cannot create one by name.
  vsl_b_read(r.bfs(), b);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("class name <xulp_axis_gaussian_builder> not in list of loaders"),
            std::string::npos);
  EXPECT_TRUE(r.bfs().is().bad());
  // After the failed read, b is still null.
  EXPECT_EQ(b, nullptr);
}
