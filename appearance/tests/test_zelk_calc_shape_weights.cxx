// The shape-weight calculators: equal total variance, the weights measured on a training set, and
// their records.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_shape_model.h>

#include "zelk_builder_fixture.h"
#include "zelk_calc_shape_weights1.h"
#include "zelk_calc_shape_weights2.h"
#include "zelk_merged_sampler.h"
#include "zelk_mr_app_model.h"
#include "zelk_region_to_sample.h"
#include "zelk_test_util.h"
#include "zelk_texture_model.h"

namespace
{
//: A model of dim-element vectors whose modes have the given variances.
trov_shape_model model_with_variances(const std::vector<double>& vars, unsigned dim, const trov_aligner& aligner)
{
  // P has one column per mode and a single 1 on the diagonal, so mode m moves only element m; for
  // example, vars {3, 1} with dim 10 sets P(0,0) and P(1,1). vars may not have more elements than
  // dim.
  vnl_matrix<double> P(dim, unsigned(vars.size()), 0.0);
  vnl_vector<double> pv(unsigned(vars.size()));
  for (unsigned m = 0; m < vars.size(); ++m)
  {
    P(m, m) = 1.0;
    pv[m] = vars[m];
  }
  kesp_eigen_model vm;
  vm.set(P, vnl_vector<double>(dim, 1.0), 1.0, 0.0, pv);
  vm.set_params_limiter(kesp_box_limits());
  return trov_shape_model(vm, aligner);
}

// A texture model of 6-element vectors with a 1-D linear aligner over the test object region.
zelk_texture_model texture_with_variances(const std::vector<double>& vars)
{
  zelk_texture_model t;
  t.set(model_with_variances(vars, 6, trov_align_linear_1d()), zelk_test_object_region());
  return t;
}

//: Builds a model of the set through the builder (weights 1) and gives its level 0.
const zelk_app_model& built_level(zelk_mr_app_model& model, zelk_test_examples& set)
{
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 250);
  // The build's stdout is captured and thrown away, so it does not appear in the test output.
  testing::internal::CaptureStdout();
  const bool ok = builder.build(model, set);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  // The returned reference points into model and stays valid only while that model is alive.
  return model.level(0);
}

struct weights2_run
{
  bool ok = false;
  vnl_vector<double> w;
  std::string out, err;
};

// Captures stdout and stderr separately around a single calcWeights call, so each test can check
// the progress lines and the warnings apart.
weights2_run run_weights2(zelk_calc_shape_weights& calc, const zelk_app_model& level)
{
  weights2_run r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.ok = calc.calcWeights(r.w, level.shapeModel(), level.texture_model());
  r.err = testing::internal::GetCapturedStderr();
  r.out = testing::internal::GetCapturedStdout();
  return r;
}
} // namespace

TEST(zelk_calc_shape_weights1, equal_total_variance_times_the_factor)
{
  struct row
  {
    std::vector<double> shape_vars, texture_vars;
    double factor, weight;
  };
  // The rows expect weight = factor × sqrt(texture total variance / shape total variance). For
  // example, 1 × sqrt(100 / 4) = 5, and 2 × sqrt(1 / 1) = 2.
  const row rows[] = {
      {{3.0, 1.0}, {60.0, 40.0}, 1.0, 5.0},
      {{3.0, 1.0}, {60.0, 40.0}, 0.5, 2.5},
      {{0.5, 0.25, 0.25}, {1.0}, 2.0, 2.0},
      {{3.0, 1.0}, {}, 1.5, 1.5}, // no texture variance: the factor alone
  };
  for (const row& r : rows)
  {
    const trov_shape_model shape = model_with_variances(r.shape_vars, 10, trov_align_similar_2d());
    const zelk_texture_model texture = texture_with_variances(r.texture_vars);
    zelk_calc_shape_weights1 calc;
    calc.set_factor(r.factor);
    // w starts with 7 elements of -1, so the size check shows that calcWeights resizes it to the
    // shape mode count.
    vnl_vector<double> w(7, -1.0);
    EXPECT_TRUE(calc.calcWeights(w, shape, texture));
    ASSERT_EQ(w.size(), r.shape_vars.size());
    for (unsigned i = 0; i < w.size(); ++i)
      EXPECT_NEAR(w[i], r.weight, 1e-12) << r.factor;
  }
}

TEST(zelk_calc_shape_weights1, record_by_hand_through_the_loader_and_refused_version)
{
  zelk_test_register_builder_loaders();
  zelk_calc_shape_weights1 calc;
  calc.set_factor(0.25);
  const zelk_calc_shape_weights* p = &calc;
  // The record is the class name, the version byte and the factor as a double, and the pointer
  // write must match it byte for byte.
  const std::string record =
      zelk_string_bytes("zelk_calc_shape_weights1") + zelk_bytes({0x81}) + zelk_double_bytes(0.25);
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bos) { vsl_b_write(bos, p); }), record);

  std::istringstream iss(zelk_stream_with(record));
  vsl_b_istream bis(&iss);
  zelk_calc_shape_weights* back = nullptr;
  // Reading through a base pointer creates a new object through the loaders registered above; the
  // unique_ptr then owns it.
  vsl_b_read(bis, back);
  std::unique_ptr<zelk_calc_shape_weights> owned(back);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(dynamic_cast<zelk_calc_shape_weights1&>(*back).factor(), 0.25);

  std::istringstream bad(zelk_stream_with(zelk_bytes({0x82}) + zelk_double_bytes(3.0)));
  vsl_b_istream bbad(&bad);
  testing::internal::CaptureStderr();
  calc.b_read(bbad);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_calc_shape_weights1::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bbad.is().bad());
  // The refused record leaves factor at 0.25, because the 3.0 after the bad version is never
  // applied.
  EXPECT_EQ(calc.factor(), 0.25);

  std::ostringstream os;
  os << p;
  // Printing a non-null pointer gives the class name followed by ": ", while a null pointer prints
  // a fixed message.
  EXPECT_EQ(os.str(), "zelk_calc_shape_weights1: ");
  const zelk_calc_shape_weights* none = nullptr;
  std::ostringstream os2;
  os2 << none;
  EXPECT_EQ(os2.str(), "No zelk_calc_shape_weights defined.");
}

TEST(zelk_calc_shape_weights2, measures_each_mode_on_the_usable_examples)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(10);
  zelk_mr_app_model model;
  const zelk_app_model& level = built_level(model, set);
  const unsigned ns = unsigned(level.shapeModel().n_params());
  ASSERT_GT(ns, 1u);
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;

  zelk_calc_shape_weights2 calc;
  calc.set_training_data(set, pyr_builder);
  const weights2_run all = run_weights2(calc, level);
  ASSERT_TRUE(all.ok) << all.err;
  EXPECT_EQ(all.err, "");
  ASSERT_EQ(all.w.size(), ns);
  std::ostringstream expected;
  // For each mode, stdout carries one line giving the shape sd as the square root of that mode's
  // variance and the region sd as the weight itself, then the average, sum / ns.
  expected << "zelk_app_model_builder::shapeWeights() Computing...\n";
  double sum = 0.0;
  for (unsigned i = 0; i < ns; ++i)
  {
    EXPECT_GT(all.w[i], 0.0) << i;
    EXPECT_TRUE(std::isfinite(all.w[i])) << i;
    expected << i << ") shape sd: " << std::sqrt(level.shapeModel().mode_variances()[i]) << "  region sd: " << all.w[i]
             << '\n';
    sum += all.w[i];
  }
  expected << "zelk_app_model_builder::shapeWeights() Average wt:" << sum / ns << '\n';
  EXPECT_EQ(all.out, expected.str());

  // An example without an image is named and left out: the weights are those of the others.
  zelk_test_examples with_gap = set;
  with_gap.examples[3].image = fenk_image_2d_of<vxl_byte>();
  zelk_test_examples without = set;
  without.examples.erase(without.examples.begin() + 3);
  calc.set_training_data(with_gap, pyr_builder);
  const weights2_run gap = run_weights2(calc, level);
  calc.set_training_data(without, pyr_builder);
  const weights2_run fewer = run_weights2(calc, level);
  ASSERT_TRUE(gap.ok && fewer.ok);
  EXPECT_EQ(gap.err, "zelk_calc_shape_weights2::calcWeights() Example e3.pts left out: no image\n");
  // The weights with the gap equal those of the shortened set to within 1e-12 of the largest
  // weight.
  EXPECT_LT((gap.w - fewer.w).inf_norm(), 1e-12 * fewer.w.inf_norm());
  // The weights also differ from the full set's by more than 1e-6, so leaving out the example did
  // change them.
  EXPECT_GT((gap.w - all.w).inf_norm(), 1e-6 * all.w.inf_norm());

  // A calculator read from a stream keeps the training data it was given.
  std::istringstream iss(zelk_stream_with(zelk_bytes({0x81})));
  vsl_b_istream bis(&iss);
  // A version-only record is read, and it leaves the training data set earlier in place.
  calc.b_read(bis);
  ASSERT_TRUE(!!bis);
  EXPECT_TRUE(iss.peek() == EOF);
  const weights2_run again = run_weights2(calc, level);
  EXPECT_TRUE(again.ok);
  // The weights equal those from the last data set given, the one without example 3.
  EXPECT_EQ(again.w, fewer.w);
}

TEST(zelk_calc_shape_weights2, a_merged_sampler_is_judged_by_the_planes_its_members_sample)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(6);
  zelk_mr_app_model model;
  const zelk_app_model& level = built_level(model, set);
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;
  zelk_calc_shape_weights2 calc;
  calc.set_training_data(set, pyr_builder);
  const weights2_run plain = run_weights2(calc, level);
  ASSERT_TRUE(plain.ok);
  ASSERT_EQ(plain.err, "");

  // The level's own sampler as the one member of a merged sampler whose own count is 3: the
  // member samples the grey examples, and the weights are the level's own.
  zelk_app_model merged_level = level;
  zelk_region_to_sample& region = merged_level.texture_model().region();
  // A clone of the level's sampler, held by the unique_ptr, which outlives each use of it inside
  // this test.
  const std::unique_ptr<zelk_region_sampler> grey(region.sampler()->clone());
  zelk_merged_sampler merged;
  merged.add_sampler(*grey);
  merged.set_n_default_planes(3);
  region.set_sampler(merged);
  const weights2_run same = run_weights2(calc, merged_level);
  EXPECT_TRUE(same.ok);
  EXPECT_EQ(same.err, "");
  // The merged sampler's own count of 3 is ignored: its one 1-plane member decides, and the
  // weights match the plain ones exactly.
  EXPECT_EQ(same.w, plain.w);

  // With a member of 3 planes beside it (one that adds no values: a merged sampler without members
  // of its own, whose own count is 3), no example suits both: each is named and left out, and every
  // weight is 0.
  zelk_merged_sampler colour;
  // A merged sampler with no members of its own, which counts as sampling 3-plane images.
  colour.set_n_default_planes(3);
  zelk_merged_sampler differing;
  differing.add_sampler(*grey);
  differing.add_sampler(colour);
  region.set_sampler(differing);
  const weights2_run none = run_weights2(calc, merged_level);
  EXPECT_TRUE(none.ok);
  std::string expected;
  // Each of the six examples e0 to e5 is named and left out, with the same message naming both
  // members.
  for (int j = 0; j < 6; ++j)
    expected += "zelk_calc_shape_weights2::calcWeights() Example e" + std::to_string(j) +
                ".pts left out: the model's sampler (zelk_merged_sampler) has members that sample images of "
                "different numbers of planes: member 0 a zelk_triangle_sampler<vxl_byte>, which samples 1-plane "
                "images, and member 1 a zelk_merged_sampler, which samples 3-plane images\n";
  EXPECT_EQ(none.err, expected);
  // With no usable example, every weight is 0 and the call still returns true.
  EXPECT_EQ(none.w, vnl_vector<double>(plain.w.size(), 0.0));
}

TEST(zelk_calc_shape_weights2, empty_set_missing_data_and_unchanging_textures)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(6);
  zelk_mr_app_model model;
  const zelk_app_model& level = built_level(model, set);
  const unsigned ns = unsigned(level.shapeModel().n_params());
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;

  zelk_calc_shape_weights2 calc;
  const weights2_run no_data = run_weights2(calc, level);
  // Without set_training_data the call returns false and asks for the data.
  EXPECT_FALSE(no_data.ok);
  EXPECT_EQ(no_data.err, "zelk_calc_shape_weights2::calcWeights() No training data: call set_training_data() first.\n");

  zelk_test_examples empty;
  calc.set_training_data(empty, pyr_builder);
  const weights2_run none = run_weights2(calc, level);
  ASSERT_TRUE(none.ok);
  // An empty set gives true, all-zero weights and an average of 0.
  EXPECT_EQ(none.w, vnl_vector<double>(ns, 0.0));
  EXPECT_NE(none.out.find("zelk_app_model_builder::shapeWeights() Average wt:0\n"), std::string::npos) << none.out;

  // Uniform images: moving a shape parameter changes nothing.
  for (zelk_test_examples::example& e : set.examples)
    e.image.image().fill(100);
  calc.set_training_data(set, pyr_builder);
  // On uniform images, moving a shape parameter changes no sample, so the call fails on parameter
  // 0.
  const weights2_run flat = run_weights2(calc, level);
  EXPECT_FALSE(flat.ok);
  EXPECT_EQ(flat.err.find("zelk_calc_shape_weights2::calcWeights() No change when moved parameter 0 by "), 0u)
      << flat.err;
  EXPECT_NE(flat.err.find("\nbase_v.base_v = "), std::string::npos);
  // The error output also reports the dot products base_v.base_v and dv1.dv1, and the latter is 0
  // here.
  EXPECT_NE(flat.err.find("\ndv1.dv1 = 0\n"), std::string::npos) << flat.err;
}
