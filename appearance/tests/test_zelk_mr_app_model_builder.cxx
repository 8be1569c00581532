// The multi-resolution appearance builder: what a build makes, how it sizes the regions, which
// examples it leaves out, how it fails, and its record.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <orvane_scoped_env.h>

#include <vil/vil_save.h>
#include <vsl/vsl_binary_io.h>
#include <vpl/vpl_sleep.h>
#include <vul/vul_file.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_pyramid.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_vector_model.h>
#include <ozb_data_collector.h>
#include <ozb_memory_data_collector.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_mr_shape_model.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_shape_model.h>
#include <trov_shape_model_builder.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_shape_model_instance.h>
#include <trov_sm_data_wrapper_2d.h>

#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_builder_fixture.h"
#include "zelk_calc_shape_weights1.h"
#include "zelk_mr_app_model.h"
#include "zelk_merged_sampler.h"
#include "zelk_mr_app_model_builder.h"
#include "zelk_random_sampler.h"
#include "zelk_process_examples.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"
#include "zelk_test_util.h"
#include "zelk_texture_model.h"
#include "zelk_texture_model_builder.h"
#include "zelk_triangles_to_sample.h"

namespace
{
// Any object with a b_write member, written into a string with no stream header.
template <class T>
std::string record_of(const T& obj)
{
  return zelk_record_bytes([&](vsl_b_ostream& bos) { obj.b_write(bos); });
}

unsigned n_recorded(zelk_app_model_builder& b)
{
  // How many texture samples level b's collector holds: one for each example that reached texture
  // sampling at that level.
  return b.texture_builder().collector().data_wrapper().size();
}

unsigned n_shapes_recorded(zelk_app_model_builder& b)
{
  // How many shapes level b's shape collector holds. Compared with n_recorded, it shows whether
  // the two collectors stay together.
  return b.shapeCollector().data_wrapper().size();
}

struct captured
{
  std::string out, err;
};

template <class F>
captured capture(F f)
{
  // Both streams are captured around f. Each output can then be compared whole.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  captured c;
  c.err = testing::internal::GetCapturedStderr();
  c.out = testing::internal::GetCapturedStdout();
  return c;
}
} // namespace

TEST(zelk_mr_app_model_builder, builds_a_model_that_fits_its_own_examples)
{
  zelk_test_register_builder_loaders();
  for (const int n_levels : {1, 2})
  {
    zelk_test_examples set = zelk_test_training_set(30);
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(n_levels, 300);
    zelk_mr_app_model model;
    model.set_name("kept");
    // No warnings for the fixture's clean examples; the next line checks stderr is empty.
    captured c = capture([&] { EXPECT_TRUE(builder.build(model, set)); });
    EXPECT_EQ(c.err, "");
    const std::string levels = std::to_string(n_levels);
    // The exact console: progress every 10 examples, each level number as it is built, then the
    // residual pass with its own progress.
    EXPECT_EQ(c.out, "Adding 30 samples\n10 20 30 \nBuilding " + levels + " model levels\n" +
                         (n_levels == 1 ? "1 \n" : "1 2 \n") + "Computing Residuals for 30 samples.\n10 20 30 \n");

    ASSERT_EQ(model.max_level(), n_levels - 1);
    EXPECT_EQ(model.name(), "kept");
    EXPECT_TRUE(model.shape_model().single_model());
    EXPECT_EQ(model.levelChanger().is_a(), "zelk_app_model_level_changer");
    for (int L = 0; L < n_levels; ++L)
    {
      const zelk_app_model& level = model.level(L);
      // Every level refers to the model's own shape model, and so do the level builders.
      EXPECT_EQ(&level.shapeModel(), &model.shape_model().shapeModel(0));
      EXPECT_EQ(&builder.level_builders()[std::size_t(L)].shapeModel(), &model.shape_model().shapeModel(0));
      EXPECT_GT(level.n_params(), 0);
      EXPECT_GT(level.texture_model().n_params(), 0);
      const unsigned n_samples = level.texture_model().region().n_pixels();
      EXPECT_EQ(level.texture_res_var().size(), n_samples);
      // Level L's region is level 0's scaled by 0.5^L, so it has about 300/4^L samples.
      EXPECT_NEAR(double(n_samples), 300.0 / std::pow(4.0, L), 0.1 * 300.0 / std::pow(4.0, L)) << L;
      // All 30 examples reached texture sampling at every level.
      EXPECT_EQ(n_recorded(builder.level_builders()[std::size_t(L)]), 30u);
    }

    // Fitted to its own examples at level 0, the model reconstructs their shapes closely.
    zelk_app_model_instance inst(model.level(0));
    // Examples 0, 7, 14, 21 and 28 are fitted. Their shape must be reconstructed within 1 pixel
    // RMS.
    for (int j = 0; j < 30; j += 7)
    {
      set.set_index(j);
      inst.fit(set.image(), set.points());
      const double d = (inst.points().vector() - set.points().vector()).rms();
      EXPECT_LT(d, 1.0) << j;
    }
  }
}

TEST(zelk_mr_app_model_builder, a_model_written_and_read_back_is_the_model_built)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(12);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200);
  zelk_mr_app_model model;
  capture([&] { ASSERT_TRUE(builder.build(model, set)); });
  const std::string bytes = record_of(model);
  zelk_mr_app_model back;
  // The record is parsed back through a vsl_b_istream, as a file would be.
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream bis(&iss);
  back.b_read(bis);
  ASSERT_TRUE(!!bis);
  // Rewriting the read-back model gives the same bytes.
  EXPECT_TRUE(record_of(back) == bytes);
}

TEST(zelk_mr_app_model_builder, colour_examples_with_a_three_plane_sampler_build_a_colour_model)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(12, 3);
  // The third argument gives the level samplers three planes, matching the 3-plane examples.
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200, 3);
  zelk_mr_app_model model;
  captured c = capture([&] { EXPECT_TRUE(builder.build(model, set)); });
  EXPECT_EQ(c.err, "");
  const zelk_app_model& level = model.level(0);
  const unsigned n_samples = level.texture_model().region().n_pixels();
  // The texture vector has three values per sample position, one for each plane.
  EXPECT_EQ(level.texture_model().shape_model().n_points(), int(3 * n_samples));
  // The region's sampler keeps its count of 3 planes in the built model.
  EXPECT_EQ(level.texture_model().region().sampler()->n_default_planes(), 3u);
}

namespace
{
//: A merged sampler over the fixture's object region, its members configured from the block
// (the merged sampler's own settings are left as they are).
zelk_merged_sampler merged_from_text(const std::string& block)
{
  zelk_triangles_to_sample region = zelk_test_object_region();
  zelk_merged_sampler merged;
  // The region must be set before init_from_stream, which configures the members.
  merged.set_region(&region);
  std::istringstream is(block);
  EXPECT_TRUE(merged.init_from_stream(is, {})) << block;
  return merged;
}

//: builder with every level's region sampled by sampler.
void sample_every_level_with(zelk_mr_app_model_builder& builder, const zelk_region_sampler& sampler)
{
  // Every level builder's region gets the same sampler.
  for (zelk_app_model_builder& b : builder.level_builders())
    b.texture_builder().region().set_sampler(sampler);
}

// Two members, each set to 3 planes. The merged sampler's own settings are not named in the block.
const char* const colour_members = "{\n"
                                   "  sampler: zelk_triangle_sampler<vxl_byte> {\n    n_default_planes: 3\n  }\n"
                                   "  sampler: zelk_tri_grad_sampler<vxl_byte> {\n    n_default_planes: 3\n  }\n"
                                   "}\n";
} // namespace

TEST(zelk_mr_app_model_builder, a_merged_sampler_of_colour_members_builds_a_colour_model_the_tool_fits)
{
  zelk_test_register_builder_loaders();
  // Members configured to sample 3 planes; the merged sampler's own count stays 1.
  const zelk_merged_sampler merged = merged_from_text(colour_members);
  // The merged sampler's own count stays at its default of 1, while the planes it samples come
  // from its members.
  ASSERT_EQ(merged.n_default_planes(), 1u);
  ASSERT_EQ(merged.image_planes(), 3u);
  zelk_test_examples set = zelk_test_training_set(12, 3);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200, 3);
  // The builder's own level samplers are replaced by the merged one before the build.
  sample_every_level_with(builder, merged);
  zelk_mr_app_model model;
  captured c = capture([&] { EXPECT_TRUE(builder.build(model, set)); });
  EXPECT_EQ(c.err, "");
  for (int L = 0; L < 2; ++L)
  {
    const zelk_region_to_sample& region = model.level(L).texture_model().region();
    EXPECT_EQ(region.sampler()->is_a(), "zelk_merged_sampler");
    // Three planes of grey levels, and three of gradients (two values each).
    EXPECT_EQ(model.level(L).texture_model().shape_model().n_points(), int(9 * region.n_pixels())) << L;
    EXPECT_EQ(n_recorded(builder.level_builders()[std::size_t(L)]), 12u) << L;
  }

  // Through a model file, as the tool reads it: accepted, and fitted to every example.
  {
    vsl_b_ofstream os("merged_colour.qmd");
    // vsl_b_write of the whole model, as the tool writes a model file.
    vsl_b_write(os, model);
  }
  zelk_mr_app_model read;
  vsl_b_ifstream is("merged_colour.qmd");
  vsl_b_read(is, read);
  ASSERT_TRUE(!!is);
  std::string why;
  // The read model must pass the same check the tool makes before fitting.
  EXPECT_TRUE(zelk_model_can_fit(read, why)) << why;
  vul_file::make_directory("merged_colour_out");
  // process_examples returns 0, and must leave one .b_app output per example.
  c = capture([&] { EXPECT_EQ(process_examples(set, set, read, "merged_colour_out/"), 0); });
  EXPECT_EQ(c.err, "");
  for (int j = 0; j < 12; ++j)
    EXPECT_TRUE(vul_file::exists("merged_colour_out/e" + std::to_string(j) + ".b_app")) << j;
}

TEST(zelk_mr_app_model_builder, images_a_merged_sampler_cannot_sample_are_left_out_without_stopping_the_build)
{
  zelk_test_register_builder_loaders();
  // Grey members, the merged sampler's own count set to 3: they sample grey images only.
  zelk_merged_sampler grey_members = merged_from_text("{\n  sampler: zelk_triangle_sampler<vxl_byte> { }\n"
                                                      "  sampler: zelk_triangle_sampler<vxl_byte> { }\n}\n");
  // The members are grey, and the merged sampler's own count is raised to 3. The first case shows
  // the model still samples 1-plane images, by its members.
  grey_members.set_n_default_planes(3);
  // Members that differ: no image suits both.
  const zelk_merged_sampler differing = merged_from_text("{\n  sampler: zelk_triangle_sampler<vxl_byte> { }\n"
                                                         "  sampler: zelk_triangle_sampler<vxl_byte> {\n"
                                                         "    n_default_planes: 3\n  }\n}\n");
  const std::string differ =
      "the model's sampler (zelk_merged_sampler) has members that sample images of different numbers of planes: "
      "member 0 a zelk_triangle_sampler<vxl_byte>, which samples 1-plane images, and member 1 a "
      "zelk_triangle_sampler<vxl_byte>, which samples 3-plane images";
  const struct
  {
    const char* what;
    const zelk_region_sampler* sampler;
    unsigned image_planes;
    // Empty when the build must succeed.
    std::string why; // why every example is left out, or "" when the build succeeds
  } cases[] = {
      {"grey members, colour images", &grey_members, 3, "a 3-plane image, the model samples 1-plane images"},
      {"grey members, grey images", &grey_members, 1, ""},
      {"members that differ, colour images", &differing, 3, differ},
      {"members that differ, grey images", &differing, 1, differ},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    zelk_test_examples set = zelk_test_training_set(3, c.image_planes);
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200);
    sample_every_level_with(builder, *c.sampler);
    zelk_mr_app_model model;
    model.set_name("before");
    // The record of the unbuilt model. A failed build must leave it byte for byte.
    const std::string before = record_of(model);
    bool built = false;
    const captured out = capture([&] { built = builder.build(model, set); });
    if (c.why.empty())
    {
      EXPECT_TRUE(built) << out.err;
      EXPECT_EQ(out.err, "");
      continue;
    }
    EXPECT_FALSE(built);
    std::string expected;
    for (int j = 0; j < 3; ++j)
      expected += "zelk_mr_app_model_builder::build() Example e" + std::to_string(j) + ".pts left out: " + c.why + "\n";
    expected += "zelk_mr_app_model_builder::build() 0 usable examples; at least 1 is needed; no model built.\n";
    EXPECT_EQ(out.err, expected);
    EXPECT_TRUE(record_of(model) == before);
  }
}

TEST(zelk_mr_app_model_builder, unusable_examples_leave_every_collector_together)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(12);
  // Four unusable examples: no image, three planes, a marked pixel that the throwing sampler fails
  // on, and no points.
  set.examples[2].image = fenk_image_2d_of<vxl_byte>();                   // no image
  set.examples[5].image.image().set_size(64, 64, 3);                      // three planes
  set.examples[7].image.image()(0, 0) = 255;                              // sampling throws
  set.examples[9].points = trov_points_2d();                              // no points
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200);
  // Only level 1 gets the throwing sampler. e7 must still be left out of level 0 as well.
  builder.level_builders()[1].texture_builder().region().set_sampler(zelk_test_throwing_sampler());
  zelk_mr_app_model model;
  captured c = capture([&] { EXPECT_TRUE(builder.build(model, set)); });
  for (const char* name : {"e2.pts left out: no image", "e5.pts left out: a 3-plane image, the model samples 1-plane",
                           "e7.pts left out: zelk_test_throwing_sampler: marked image"})
    EXPECT_NE(c.err.find(std::string("zelk_mr_app_model_builder::build() Example ") + name), std::string::npos)
        << name << "\n" << c.err;
  // The shape builder names the example without points.
  EXPECT_NE(c.err.find("e9.pts has no points"), std::string::npos) << c.err;
  for (zelk_app_model_builder& b : builder.level_builders())
  {
    // 12 - 4 = 8 on every level, in both collectors. An example refused at one level is kept out
    // of every level, so textures and shapes stay paired.
    EXPECT_EQ(n_recorded(b), 8u);
    EXPECT_EQ(n_shapes_recorded(b), 8u);
  }
  // The progress count reaches 10 though only 8 examples are kept, so it counts the examples
  // walked.
  EXPECT_EQ(c.out.find("Adding 12 samples\n10 \nBuilding 2 model levels\n"), 0u) << c.out;
}

TEST(zelk_mr_app_model_builder, no_usable_example_leaves_the_model_as_it_was)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(3);
  set.examples[0].image = fenk_image_2d_of<vxl_byte>();
  set.examples[1].image = fenk_image_2d_of<vxl_byte>();
  // All three examples lose their images, so none is usable.
  set.examples[2].image = fenk_image_2d_of<vxl_byte>();
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);

  zelk_mr_app_model model;
  model.set_name("before");
  const std::string before = record_of(model);
  captured c = capture([&] { EXPECT_FALSE(builder.build(model, set)); });
  EXPECT_NE(c.err.find("zelk_mr_app_model_builder::build() 0 usable examples; at least 1 is needed; no model "
                       "built."),
            std::string::npos)
      << c.err;
  // The failed build leaves the model's record as it was.
  EXPECT_TRUE(record_of(model) == before);
  // The level builders do not keep the shape model of the model that was not kept.
  EXPECT_DEATH(builder.level_builders()[0].shapeModel(), "zelk_app_model_builder::shapeModel\\(\\) No model defined.");
}

TEST(zelk_mr_app_model_builder, one_usable_example_builds_a_model_the_tool_fits_to_it)
{
  zelk_test_register_builder_loaders();
  for (const int n_levels : {1, 2})
  {
    SCOPED_TRACE(n_levels);
    // One example, and one that cannot be used.
    zelk_test_examples set = zelk_test_training_set(2);
    // The second example has no points. The shape builder names it and drops it, leaving one
    // example.
    set.examples[1].points = trov_points_2d();
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(n_levels, 200);
    zelk_mr_app_model model;
    captured c = capture([&] { EXPECT_TRUE(builder.build(model, set)); });
    EXPECT_NE(c.err.find("e1.pts has no points"), std::string::npos) << c.err;
    // One example gives a shape model with no modes.
    EXPECT_EQ(model.shape_model().shapeModel(0).n_params(), 0);
    for (int L = 0; L < n_levels; ++L)
    {
      const zelk_app_model& level = model.level(L);
      EXPECT_EQ(level.n_params(), 0);
      EXPECT_EQ(level.texture_model().n_params(), 0);
      // The residual variances of one example are all 1.0.
      const vnl_vector<double>& v = level.texture_res_var();
      ASSERT_EQ(v.size(), level.texture_model().region().n_pixels());
      // With one example there is nothing to take a variance of. Every residual variance is set to
      // 1.0, not 0.
      EXPECT_EQ(v.min_value(), 1.0);
      EXPECT_EQ(v.max_value(), 1.0);
    }

    // Through a model file, as the tool reads it: accepted, and fitted to its example.
    {
      vsl_b_ofstream os("one.qmd");
      vsl_b_write(os, model);
    }
    zelk_mr_app_model read;
    vsl_b_ifstream is("one.qmd");
    vsl_b_read(is, read);
    ASSERT_TRUE(!!is);
    std::string why;
    // A model of zero parameters must still pass the check the tool makes.
    EXPECT_TRUE(zelk_model_can_fit(read, why)) << why;
    zelk_test_examples only;
    only.examples.push_back(set.examples[0]);
    vul_file::make_directory("out");
    c = capture([&] { EXPECT_EQ(process_examples(only, only, read, "out/"), 0); });
    EXPECT_EQ(c.err, "");
    for (const char* ext : {".b_shape", ".b_tex", ".b_app"})
    {
      std::ifstream f(std::string("out/e0") + ext);
      ASSERT_TRUE(f.good()) << ext;
      std::string word;
      while (f >> word)
        EXPECT_TRUE(std::isfinite(std::strtod(word.c_str(), nullptr))) << ext << ": " << word;
    }
    // The fit places the mean shape on the example's points.
    zelk_app_model_instance inst(read.level(0));
    inst.fit(set.examples[0].image, set.examples[0].points);
    // With no modes, the fit can only place the mean shape, which here is the example's own shape,
    // within 1e-6.
    EXPECT_LT((inst.points().vector() - set.examples[0].points.vector()).rms(), 1e-6);
  }
}

TEST(zelk_mr_app_model_builder, an_example_whose_points_coincide_is_left_out_of_shapes_and_textures)
{
  zelk_test_register_builder_loaders();
  const zelk_test_examples four = zelk_test_training_set(4);
  zelk_test_examples three;
  // Examples 0, 1 and 3, leaving out example 2.
  for (int j : {0, 1, 3})
    three.examples.push_back(four.examples[std::size_t(j)]);
  zelk_test_examples with_flat = four;
  vnl_vector<double> flat(with_flat.examples[2].points.vector().size());
  for (unsigned i = 0; i < flat.size(); ++i)
    flat[i] = i < flat.size() / 2 ? 30.0 : 25.0;
  with_flat.examples[2].points.set(flat);

  for (const int n_levels : {1, 2})
  {
    SCOPED_TRACE(n_levels);
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(n_levels, 200);
    zelk_mr_app_model of_three, of_four;
    capture([&] { ASSERT_TRUE(builder.build(of_three, three)); });
    // The same builder builds both models in turn.
    captured c = capture([&] { ASSERT_TRUE(builder.build(of_four, with_flat)); });
    EXPECT_NE(c.err.find("Example e2.pts has all its points at one place; left out."), std::string::npos) << c.err;
    // Example 2 is left out by the shape builder's own check. The appearance builder does not
    // report it a second time.
    EXPECT_EQ(c.err.find("zelk_mr_app_model_builder::build() Example e2.pts"), std::string::npos) << c.err;
    // Leaving the flat example out gives a model byte-equal to the model of the other three.
    EXPECT_TRUE(record_of(of_four) == record_of(of_three));
    for (zelk_app_model_builder& b : builder.level_builders())
      EXPECT_EQ(n_recorded(b), 3u);
  }
}

TEST(zelk_mr_app_model_builder, a_missing_image_stops_the_build_under_a_stopping_policy)
{
  zelk_test_register_builder_loaders();
  const zelk_test_examples set = zelk_test_training_set(4);
  // The examples are written to files. The second argument leaves the image of e2 absent, as the
  // messages below show.
  const trov_shape_model_data data = zelk_test_write_examples(set, 2);
  const char* const stopped =
      "zelk_mr_app_model_builder::build() The missing-file policy stopped the build at the missing training file "
      "img/e2.png; no model built.\n";

  const struct
  {
    const char* what;
    int policy;
    const char* policy_message;
    bool builds;
  } cases[] = {
      {"stop", trov_sm_data_wrapper::stop_on_missing,
       "trov_sm_data_wrapper::image :\nImage File img/e2.png does not exist.\n", false},
      {"check all first", trov_sm_data_wrapper::check_all_first,
       "trov_sm_data_wrapper::image() :\nImage file :\nimg/e2.png\ndoes not exist.\n", false},
      {"skip", trov_sm_data_wrapper::skip_missing, "WARNING: img/e2.png doesn't exist\n", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const char* stop_env = std::getenv("TSF_STOP_ON_MISSING_FILE");
    const char* wait_env = std::getenv("TSF_WAIT_ON_MISSING_FILE");
    // Either variable would choose the policy in place of the one passed below. The test requires
    // both unset.
    ASSERT_TRUE(stop_env == nullptr && wait_env == nullptr) << "the environment chooses the policy";
    trov_sm_data_wrapper_2d examples;
    // The data, -1 and the policy under test.
    examples.set(data, -1, c.policy);
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
    zelk_mr_app_model model;
    model.set_name("before");
    const std::string before = record_of(model);
    captured out = capture([&] { EXPECT_EQ(builder.build(model, examples), c.builds); });
    EXPECT_NE(out.err.find(c.policy_message), std::string::npos) << out.err;
    if (c.builds)
    {
      EXPECT_NE(out.err.find("zelk_mr_app_model_builder::build() Example e2.pts left out: no image"),
                std::string::npos)
          << out.err;
      // With skip, e2's image is missing. Its texture is left out, giving 3, but all four points
      // files are read, so the shape model still has 4 samples.
      EXPECT_EQ(n_recorded(builder.level_builders()[0]), 3u);
      EXPECT_EQ(model.shape_model().shapeModel(0).model().n_samples(), 4);
    }
    else
    {
      EXPECT_NE(out.err.find(stopped), std::string::npos) << out.err;
      // A stopping policy ends the build with the model left as it was.
      EXPECT_TRUE(record_of(model) == before);
    }
  }
}

TEST(zelk_mr_app_model_builder, the_console_of_a_build_on_threads_is_that_of_the_build_on_one_thread)
{
  // What the iterator and the readers print while the examples are walked on several threads (a
  // skipped file's warning, an unreadable points file) comes out with the example it belongs to,
  // in the order of the examples, as on one thread; under a stopping policy only the first missing
  // file is reported, as the walk on one thread never reaches the second.
  zelk_test_register_builder_loaders();
  const zelk_test_examples set = zelk_test_training_set(24);
  const trov_shape_model_data data = zelk_test_write_examples(set, set.examples.size());
  ASSERT_EQ(std::remove("img/e5.png"), 0);
  ASSERT_EQ(std::remove("img/e11.png"), 0);
  ASSERT_EQ(std::remove("pts/e14.pts"), 0);
  // The points file of e17 is cut off after its first point, so the reader fails on it.
  std::ofstream("pts/e17.pts") << "version: 1\nn_points: 5\n{\n 1 2\n";
  const trov_shape_model_data stopping = [&] {
    trov_shape_model_data d = data;
    d.set_image_dir("img_stop/");
    d.set_points_dir("pts_stop/");
    vul_file::make_directory("img_stop");
    vul_file::make_directory("pts_stop");
    trov_points_io_2d writer;
    for (std::size_t j = 0; j < set.examples.size(); ++j)
    {
      const std::string name = "e" + std::to_string(j);
      EXPECT_TRUE(writer.savePoints(set.examples[j].points, "pts_stop/" + name + ".pts"));
      // The images of e12 and e13 are not written. On one thread the walk stops at e12 and never
      // reaches e13.
      if (j != 12 && j != 13)
      {
        EXPECT_TRUE(vil_save(set.examples[j].image.image(), ("img_stop/" + name + ".png").c_str()));
      }
    }
    return d;
  }();

  const struct
  {
    const char* what;
    const trov_shape_model_data* data;
    int policy;
    bool builds;
  } cases[] = {{"skip", &data, trov_sm_data_wrapper::skip_missing, true},
               {"stop", &stopping, trov_sm_data_wrapper::stop_on_missing, false}};
  for (const auto& c : cases)
  {
    captured on_one;
    // "1" comes first, so its output is the baseline that 4 and 3 threads are compared with.
    for (const char* threads : {"1", "4", "3"})
    {
      SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads");
      // Sets ORVANE_THREADS for this pass of the loop.
      const orvane_scoped_env use("ORVANE_THREADS", threads);
      trov_sm_data_wrapper_2d examples;
      examples.set(*c.data, -1, c.policy);
      zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200);
      zelk_mr_app_model model;
      const captured out = capture([&] { EXPECT_EQ(builder.build(model, examples), c.builds); });
      if (std::string(threads) == "1")
      {
        on_one = out;
        continue;
      }
      EXPECT_EQ(out.out, on_one.out);
      EXPECT_EQ(out.err, on_one.err);
    }
    if (c.builds)
    {
      // On one thread, the skip warning for e11 is followed at once by the left-out message for
      // that example.
      const std::string warning = "WARNING: img/e11.png doesn't exist\nzelk_mr_app_model_builder::build() Example e11.pts left out: no image\n";
      EXPECT_NE(on_one.err.find(warning), std::string::npos) << on_one.err;
      EXPECT_NE(on_one.err.find("Unable to load points file."), std::string::npos) << on_one.err;
    }
    else
    {
      EXPECT_NE(on_one.err.find("Image File img_stop/e12.png does not exist."), std::string::npos) << on_one.err;
      // The stop at e12 is the only missing image reported. e13 never appears.
      EXPECT_EQ(on_one.err.find("e13.png"), std::string::npos) << on_one.err;
    }
  }
}

TEST(zelk_mr_app_model_builder, a_builder_that_cannot_build_says_so_before_reading_any_example)
{
  zelk_test_register_builder_loaders();
  struct problem
  {
    const char* what;
    std::function<void(zelk_mr_app_model_builder&)> make;
  };
  // A level builder read from a record that holds no weight calculator.
  zelk_app_model_builder no_weights;
  {
    // The weight calculator's record: its class name, a version byte and the double 1.0.
    const std::string weights = zelk_string_bytes("zelk_calc_shape_weights1") + zelk_bytes({0x81}) + zelk_double_bytes(1.0);
    std::string bytes = record_of(zelk_test_level_builder());
    const std::size_t at = bytes.find(weights);
    ASSERT_NE(at, std::string::npos);
    // The calculator's record is swapped for the null-pointer marker. The read then gives a level
    // builder with no weight calculator.
    bytes.replace(at, weights.size(), zelk_string_bytes("VSL_NULL_PTR"));
    std::istringstream iss(zelk_stream_with(bytes));
    vsl_b_istream bis(&iss);
    no_weights.b_read(bis);
    ASSERT_TRUE(!!bis);
    ASSERT_EQ(no_weights.weights(), nullptr);
  }
  const problem problems[] = {
      {"No image-pyramid builder", [](zelk_mr_app_model_builder& b) { b = zelk_mr_app_model_builder(); }},
      {"The pixel count is 0, not above 0",
       [](zelk_mr_app_model_builder& b) { b = zelk_test_mr_builder(1, 0); }},
      {"The scale step is -0.500000, not above 0",
       [](zelk_mr_app_model_builder& b) {
         // A scale step of -0.5. It is refused by the check that the step is above 0.
         b.set_with_n_levels(trov_shape_model_builder(kesp_eigen_model_builder(), trov_align_similar_2d()),
                             zelk_test_level_builder(), 2, -0.5, 100, fenk_gaussian_pyramid_builder_2d<vxl_byte>(),
                             false);
       }},
      {"The builder of level 0: it has no weight calculator",
       [&](zelk_mr_app_model_builder& b) { b.level_builders()[0] = no_weights; }},
  };
  for (const problem& p : problems)
  {
    zelk_test_examples set = zelk_test_training_set(4);
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
    p.make(builder);
    zelk_mr_app_model model;
    const std::string before = record_of(model);
    captured c = capture([&] { EXPECT_FALSE(builder.build(model, set)) << p.what; });
    // Each reason opens stderr (find gives 0), so the refusal comes before anything else is
    // printed.
    EXPECT_EQ(c.err.find(std::string("zelk_mr_app_model_builder::build() ") + p.what), 0u) << c.err;
    // An empty log means no example was read before the refusal.
    EXPECT_TRUE(set.log.empty()) << p.what;
    EXPECT_TRUE(record_of(model) == before) << p.what;
  }

  // A point to weight beyond the shapes' points is refused once the shapes are known, before any
  // image is read.
  zelk_test_examples set = zelk_test_training_set(4);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
  // Point 5 is beyond the five points 0..4. This is only known once the shape model is built, and
  // it is still refused before any image is read.
  builder.level_builders()[0].set_points_to_weight({1, 5});
  zelk_mr_app_model model;
  captured c = capture([&] { EXPECT_FALSE(builder.build(model, set)); });
  EXPECT_NE(c.err.find("zelk_mr_app_model_builder::build() The builder of level 0: point 5 is to be weighted, the "
                       "shapes have 5 points; no model built."),
            std::string::npos)
      << c.err;
  EXPECT_FALSE(set.images_read());
}

TEST(zelk_mr_app_model_builder, regions_are_placed_and_sized_on_the_mean_shape_before_their_samples_are_counted)
{
  zelk_test_register_builder_loaders();
  // Regions as configured, before they have control points of their own: none at all (a profiles
  // region made by sampler name, and a triangles region given its triangles), or points too small
  // to hold a sample. The builder places every one on the mean shape of the examples and sizes it.
  std::istringstream config("zelk_profile_set_sampler\n{\n  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"
                            "  prof_lo: -2\n  prof_hi: 3\n}\n");
  std::unique_ptr<zelk_region_to_sample> profiles;
  // A profiles region made from the text, whose output is dropped. It has no control points, so it
  // has no pixels.
  capture([&] { profiles.reset(zelk_region_to_sample::config_new_region(config, {}, nullptr)); });
  ASSERT_NE(profiles, nullptr);
  ASSERT_EQ(profiles->n_pixels(), 0u);
  zelk_triangles_to_sample bare;
  // Triangles only, with no control points.
  bare.set_triangles(zelk_test_object_region().triangles());
  bare.set_sampler(zelk_triangle_sampler<vxl_byte>());
  zelk_triangles_to_sample tiny = zelk_test_object_region();
  trov_points_2d small;
  // Five control points under a pixel apart, so the region holds no sample.
  small.set_vgl_points({vgl_point_2d<double>(0.3, 0.3), vgl_point_2d<double>(0.4, 0.3), vgl_point_2d<double>(0.4, 0.4),
                        vgl_point_2d<double>(0.3, 0.4), vgl_point_2d<double>(0.35, 0.35)});
  tiny.setControlPts(small);
  ASSERT_EQ(tiny.n_pixels(), 0u);
  const struct
  {
    const char* what;
    const zelk_region_to_sample* region;
    unsigned n_pixels;
  } cases[] = {
      {"profiles", profiles.get(), 5 * 6},
      {"triangles without control points", &bare, 200},
      {"triangles too small for a sample", &tiny, 200},
  };
  for (const auto& c : cases)
  {
    zelk_test_examples set = zelk_test_training_set(8);
    // One collector, given both to the texture builder and as the level builder's shape collector.
    const ozb_memory_data_collector collector;
    zelk_texture_model_builder texture_builder;
    texture_builder.set(kesp_eigen_model_builder(), trov_align_linear_1d(), *c.region, collector);
    zelk_app_model_builder level_builder;
    level_builder.set(texture_builder, collector, kesp_eigen_model_builder(), zelk_calc_shape_weights1());
    zelk_mr_app_model_builder builder;
    // One level, scale step 0.5, a target of 200.
    builder.set_with_n_levels(trov_shape_model_builder(kesp_eigen_model_builder(), trov_align_similar_2d()),
                              level_builder, 1, 0.5, 200, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);
    zelk_mr_app_model model;
    bool built = false;
    const captured out = capture([&] { built = builder.build(model, set); });
    ASSERT_TRUE(built) << c.what << "\n" << out.err;
    const zelk_region_to_sample& region = model.level(0).texture_model().region();
    EXPECT_EQ(region.is_a(), c.region->is_a()) << c.what;
    // Whatever it began with, every region ends on the five points of the mean shape.
    EXPECT_EQ(region.controlPts().n_points(), 5) << c.what;
    EXPECT_NEAR(double(region.n_pixels()), double(c.n_pixels), 0.1 * c.n_pixels) << c.what;
    std::string why;
    // The sized region must also pass the tool's check.
    EXPECT_TRUE(zelk_model_can_fit(model, why)) << c.what << ": " << why;
  }

  // A region left without sample positions once sized (the third level of a region of about 4
  // samples has about a quarter of one) is refused before any image is read.
  zelk_test_examples set = zelk_test_training_set(4);
  // A target of 4 samples on three levels. Level 2 gets 4 × 0.25 × 0.25 = 0.25 of a sample, which
  // leaves it no sample position.
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(3, 4);
  zelk_mr_app_model model;
  const captured c = capture([&] { EXPECT_FALSE(builder.build(model, set)); });
  EXPECT_NE(c.err.find("zelk_mr_app_model_builder::build() The region of level 2 has no sample positions; no model "
                       "built."),
            std::string::npos)
      << c.err;
  EXPECT_FALSE(set.images_read());
}

TEST(zelk_mr_app_model_builder, one_model_for_all_levels_sizes_level_zero_and_halves_each_level_above)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(8);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(3, 2000);
  trov_mr_shape_model shapes;
  trov_mr_shape_model_builder shape_builder(builder.shape_builder());
  ASSERT_TRUE(shape_builder.build(shapes, set));
  // The regions are placed directly, without a full build, so their points can be checked.
  ASSERT_TRUE(builder.set_level_regions(shapes, 2000, 0.5));

  trov_shape_model_instance mean(shapes.shapeModel(0));
  // After reset the instance's parameters are zero, so its points are the mean shape.
  mean.reset();
  const zelk_region_to_sample& R0 = builder.level_builders()[0].texture_builder().region();
  // Within 2% of the target of 2000.
  EXPECT_NEAR(double(R0.n_pixels()), 2000.0, 40.0);
  // Level 0 holds the mean shape scaled about the origin.
  const double f = R0.controlPts().vector()[0] / mean.points().vector()[0];
  EXPECT_LT((R0.controlPts().vector() - f * mean.points().vector()).inf_norm(), 1e-9);
  for (int L = 1; L < 3; ++L)
  {
    const trov_points& p = builder.level_builders()[std::size_t(L)].texture_builder().region().controlPts();
    // Level L's points are 0.5^L times level 0's.
    EXPECT_LT((p.vector() - std::pow(0.5, L) * R0.controlPts().vector()).inf_norm(), 1e-9) << L;
    EXPECT_EQ(&builder.level_builders()[std::size_t(L)].shapeModel(), &shapes.shapeModel(0));
  }
}

TEST(zelk_mr_app_model_builder, one_model_per_level_sizes_every_level_to_its_own_target)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(8);
  zelk_mr_app_model_builder builder;
  builder.set(trov_shape_model_builder(kesp_eigen_model_builder(), trov_align_similar_2d()), zelk_test_level_builder(),
              0.5, 2000, zelk_test_three_levels_builder(), fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);
  ASSERT_EQ(builder.level_builders().size(), 3u);
  trov_mr_shape_model shapes;
  trov_mr_shape_model_builder shape_builder(builder.shape_builder());
  ASSERT_TRUE(shape_builder.build(shapes, set));
  ASSERT_FALSE(shapes.single_model());
  ASSERT_TRUE(builder.set_level_regions(shapes, 2000, 0.5));
  // 2000 at level 0, then a quarter for each level above: 2000 × 0.25 = 500, and 500 × 0.25 = 125.
  const double targets[] = {2000, 500, 125};
  for (int L = 0; L < 3; ++L)
  {
    const zelk_app_model_builder& b = builder.level_builders()[std::size_t(L)];
    EXPECT_NEAR(double(b.texture_builder().region().n_pixels()), targets[L], 0.06 * targets[L]) << L;
    // Each level builder refers to the shape model of its own level.
    EXPECT_EQ(&b.shapeModel(), &shapes.shapeModel(L));
  }

  // And the whole build links the appearance level changer to the shape model's.
  zelk_mr_app_model model;
  // A fresh builder, so the full build starts from no placed regions.
  builder = zelk_mr_app_model_builder();
  builder.set(trov_shape_model_builder(kesp_eigen_model_builder(), trov_align_similar_2d()), zelk_test_level_builder(),
              0.5, 200, zelk_test_three_levels_builder(), fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);
  set = zelk_test_training_set(12);
  capture([&] { ASSERT_TRUE(builder.build(model, set)); });
  EXPECT_EQ(model.max_level(), 2);
  for (int L = 0; L < 3; ++L)
    EXPECT_EQ(&model.level(L).shapeModel(), &model.shape_model().shapeModel(L));
  const auto& changer = dynamic_cast<const zelk_app_model_level_changer&>(model.levelChanger());
  // With per-level shape models, the appearance changer uses the shape model's own changer.
  EXPECT_EQ(changer.shape_level_changer(), &model.shape_model().levelChanger());
}

TEST(zelk_mr_app_model_builder, defined_control_points_replace_the_mean_shape)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(8);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 300);
  const trov_points& defined = set.examples[3].points;
  builder.set_defined_control_points(defined);
  zelk_mr_app_model_builder copy(builder);
  // The copy holds its own points object, not a pointer to the source's.
  ASSERT_NE(copy.defined_control_points(), builder.defined_control_points());
  EXPECT_EQ(copy.defined_control_points()->vector(), defined.vector());

  trov_mr_shape_model shapes;
  trov_mr_shape_model_builder shape_builder(builder.shape_builder());
  ASSERT_TRUE(shape_builder.build(shapes, set));
  // Placing the regions reports that the defined points are used instead of the mean shape.
  captured c = capture([&] { EXPECT_TRUE(builder.set_level_regions(shapes, 300, 0.5)); });
  EXPECT_EQ(c.out, "Using defined control points, rather than mean shape\n");
  const trov_points& p0 = builder.level_builders()[0].texture_builder().region().controlPts();
  const double f = p0.vector()[0] / defined.vector()[0];
  // Level 0's points are the defined points scaled about the origin.
  EXPECT_LT((p0.vector() - f * defined.vector()).inf_norm(), 1e-9);

  // One point fewer: the build stops once the shape model is built, before the adding pass.
  trov_points_2d fewer;
  std::vector<vgl_point_2d<double>> pts;
  static_cast<const trov_points_2d&>(defined).get_vgl_points(pts);
  pts.pop_back();
  fewer.set_vgl_points(pts);
  // Four points against the shapes' five.
  builder.set_defined_control_points(fewer);
  zelk_mr_app_model model;
  c = capture([&] { EXPECT_FALSE(builder.build(model, set)); });
  EXPECT_NE(c.err.find("zelk_mr_app_model_builder::setControlPoints() Wrong number of control points.\n"),
            std::string::npos)
      << c.err;
  // The build stops before the pass that adds the samples: no "Adding" appears, and no image is
  // read.
  EXPECT_EQ(c.out.find("Adding"), std::string::npos);
  EXPECT_FALSE(set.images_read());
  // The model keeps no levels.
  EXPECT_EQ(model.max_level(), -1);
}

TEST(zelk_mr_app_model_builder, residual_variances)
{
  zelk_test_register_builder_loaders();
  zelk_test_examples set = zelk_test_training_set(10);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
  // With the residual pass off, no "Computing Residuals" is printed.
  builder.set_compute_residuals(false);
  zelk_mr_app_model model;
  captured c = capture([&] { ASSERT_TRUE(builder.build(model, set)); });
  EXPECT_EQ(c.out.find("Computing Residuals"), std::string::npos);
  // Without its own variances the level gives those of its texture model.
  EXPECT_EQ(model.level(0).texture_res_var(), model.level(0).texture_model().shape_model().model().res_var());

  // One example: every variance 1.0.
  zelk_test_examples one;
  one.examples.push_back(set.examples[0]);
  c = capture([&] { builder.compute_residuals(model, one); });
  // The progress line is empty, since one example never reaches 10.
  EXPECT_EQ(c.out, "Computing Residuals for 1 samples.\n\n");
  const vnl_vector<double>& v = model.level(0).texture_res_var();
  ASSERT_EQ(v.size(), model.level(0).texture_model().region().n_pixels());
  // One example gives residual variances that are all 1.0.
  EXPECT_EQ(v.min_value(), 1.0);
  EXPECT_EQ(v.max_value(), 1.0);

  // Several: the mean square of the residuals (divisor n-1), small for examples the model fits.
  c = capture([&] { builder.compute_residuals(model, set); });
  // With ten examples the variances are positive, and small on average for examples the model was
  // built from.
  EXPECT_GT(model.level(0).texture_res_var().max_value(), 0.0);
  EXPECT_LT(model.level(0).texture_res_var().mean(), 100.0);
}

TEST(zelk_mr_app_model_builder, record_by_hand_round_trip_and_refusals)
{
  zelk_test_register_builder_loaders();
  // A default builder: version 2, two null pointers, the shape builder's record (version 1, an
  // empty level list, levels 0..-1, single model, three null pointers), an empty level list,
  // scale step 0, pixel count 0, no control points, compute residuals true.
  const std::string null_ptr = zelk_string_bytes("VSL_NULL_PTR");
  // The shape builder's record, in the order the comment above lists. The last three are
  // null-pointer markers.
  const std::string shape_builder = zelk_bytes({0x81, 0x82, 0x80, 0x80, 0xFF, 0xFF}) + null_ptr + null_ptr + null_ptr;
  const std::string expected = zelk_bytes({0x82}) + null_ptr + null_ptr + shape_builder + zelk_bytes({0x82, 0x80}) +
                               zelk_double_bytes(0.0) + zelk_bytes({0x80}) + null_ptr + zelk_bytes({0xFF});
  const zelk_mr_app_model_builder fresh;
  // A default builder writes exactly these bytes.
  EXPECT_EQ(record_of(fresh), expected);
  std::ostringstream os;
  os << static_cast<const trov_mram_builder_base&>(fresh);
  EXPECT_NE(os.str().find("Scale Step: 0\n"), std::string::npos) << os.str();
  // The printed summary ends with the pixel count and no newline: the last 18 characters.
  EXPECT_EQ(os.str().substr(os.str().size() - 18), "Approx N.Pixels: 0");

  // A configured builder reads back through the registered prototypes and writes the same bytes.
  zelk_mr_app_model_builder configured = zelk_test_mr_builder(2, 500);
  configured.set_compute_residuals(false);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bos) {
    // Written as a pointer to the base class, so the record carries the class name that the read
    // uses to choose a prototype.
    vsl_b_write(bos, static_cast<const trov_mram_builder_base*>(&configured));
  });
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream bis(&iss);
  trov_mram_builder_base* back = nullptr;
  vsl_b_read(bis, back);
  // back is owned at once, before the asserts below can return.
  std::unique_ptr<trov_mram_builder_base> owned(back);
  ASSERT_TRUE(!!bis);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(record_of(*back) == record_of(configured));

  // Version 1 (no compute-residuals flag): computes residuals.
  {
    std::string v1 = record_of(configured);
    // Version byte 1, with the final compute-residuals byte removed.
    v1[0] = char(0x81);
    v1.pop_back();
    zelk_mr_app_model_builder b;
    // The flag is set false first, so the read is seen to turn it back to true.
    b.set_compute_residuals(false);
    std::istringstream is1(zelk_stream_with(v1));
    vsl_b_istream b1(&is1);
    b.b_read(b1);
    ASSERT_TRUE(!!b1);
    EXPECT_TRUE(b.compute_residuals());
    // Both level builders come through the version-1 read.
    EXPECT_EQ(b.level_builders().size(), 2u);
  }

  // Refused: version 3, and a level list that does not match the shape builder's levels.
  std::string v3 = record_of(configured);
  v3[0] = char(0x83);
  std::string wrong_count = record_of(zelk_test_mr_builder(1, 500));
  {
    zelk_mr_app_model_builder two = zelk_test_mr_builder(2, 500);
    // Splice two level builders into the one-level record.
    const std::string one_level = record_of(zelk_test_mr_builder(1, 500).level_builders()[0]);
    // The three bytes just before the one level builder's record are found and changed, so the
    // record claims two level builders. The shape builder still has the single level 0..0.
    const std::size_t at = wrong_count.find(zelk_bytes({0x82, 0x81, 0x00}) + one_level);
    ASSERT_NE(at, std::string::npos);
    wrong_count.replace(at, 3, zelk_bytes({0x82, 0x82, 0x00}) + one_level);
  }
  for (const std::string& bad : {v3, wrong_count})
  {
    zelk_mr_app_model_builder b = zelk_test_mr_builder(1, 123);
    const std::string before = record_of(b);
    std::istringstream isb(zelk_stream_with(bad));
    vsl_b_istream bb(&isb);
    captured c = capture([&] { b.b_read(bb); });
    // Either refusal must fail the stream, leave b byte for byte as before, and print its message
    // at the start of stderr.
    EXPECT_TRUE(bb.is().bad());
    EXPECT_TRUE(record_of(b) == before);
    EXPECT_TRUE(c.err.find("zelk_mr_app_model_builder::b_read() Unexpected version number 3") == 0 ||
                c.err.find("I/O ERROR: zelk_mr_app_model_builder::b_read(vsl_b_istream&)\n"
                           "           2 level builders for the shape builder's levels 0..0") == 0)
        << c.err;
  }
}

namespace
{

//: Examples whose image reader fails (not a sampling failure) at one example.
class failing_examples : public zelk_test_examples
{
 public:
  failing_examples(const zelk_test_examples& set, int fail_at) : zelk_test_examples(set), fail_at_(fail_at) {}
  const fenk_image_2d_of<vxl_byte>& image() override
  {
    // Only the image reader fails, with an exception, not through a sampler.
    if (index() == fail_at_)
      throw std::runtime_error("cannot read the image of " + points_file_name());
    return zelk_test_examples::image();
  }
  // clone keeps the class, so every copy of these examples fails at the same index.
  trov_marked_images* clone() const override { return new failing_examples(*this); }

 private:
  int fail_at_;
};
} // namespace

TEST(zelk_mr_app_model_builder, builds_the_same_model_with_the_same_messages_on_one_and_several_threads)
{
  zelk_test_register_builder_loaders();
  std::string bytes_on_one;
  captured on_one;
  for (const char* threads : {"1", "2", "5"})
  {
    const orvane_scoped_env use("ORVANE_THREADS", threads);
    zelk_test_examples set = zelk_test_training_set(37);
    // e3 has no image. e20 and e36 have the marked pixel that level 1's throwing sampler fails on.
    set.examples[3].image = fenk_image_2d_of<vxl_byte>();      // no image
    set.examples[20].image.image()(0, 0) = 255;                 // level 1's sampler throws
    set.examples[36].image.image()(0, 0) = 255;
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200);
    builder.level_builders()[1].texture_builder().region().set_sampler(zelk_test_throwing_sampler());
    // A weighted shape fit on level 0: the weights the builder makes are part of its record.
    builder.level_builders()[0].set_points_to_weight({0, 2, 4});
    zelk_mr_app_model model;
    const captured c = capture([&] { EXPECT_TRUE(builder.build(model, set)) << threads; });
    for (zelk_app_model_builder& b : builder.level_builders())
      EXPECT_EQ(n_recorded(b), 34u) << threads;
    // Both the model and the builder records must be byte-equal on every thread count.
    const std::string bytes = record_of(model) + record_of(builder);
    if (bytes_on_one.empty())
    {
      bytes_on_one = bytes;
      on_one = c;
      // The last example's refusal is printed, so the walk on one thread reaches the end.
      EXPECT_NE(c.err.find("Example e36.pts left out"), std::string::npos) << c.err;
      continue;
    }
    EXPECT_TRUE(bytes == bytes_on_one) << threads << " threads";
    EXPECT_EQ(c.out, on_one.out) << threads << " threads";
    EXPECT_EQ(c.err, on_one.err) << threads << " threads";
  }
}

TEST(zelk_mr_app_model_builder, samplers_whose_draws_continue_build_the_one_thread_model_on_any_number_of_threads)
{
  // A random sampler continues its draws from one sample to the next, so the model is the one the
  // walk over the examples in their order gives on one thread: alone, merged with a triangle
  // sampler on one level, and with the residual pass sampling too. A second build with the same
  // builder continues the draws again, as on one thread.
  zelk_test_register_builder_loaders();
  zelk_random_sampler random;
  // Six samples drawn at random by one sampler. Its draws continue across the examples.
  random.set_n_samples(6);
  zelk_merged_sampler merged;
  merged.add_sampler(random);
  merged.add_sampler(zelk_triangle_sampler<vxl_byte>());
  const struct
  {
    const char* name;
    const zelk_region_sampler* level0;
    const zelk_region_sampler* level1;
  } cases[] = {{"random", &random, &random}, {"merged", &merged, nullptr}, {"merged on level 1", nullptr, &merged}};
  for (const auto& c : cases)
  {
    std::string bytes_on_one;
    captured on_one;
    // One thread appears again after several threads. Earlier passes must not change what a later
    // build gives.
    for (const char* threads : {"1", "2", "5", "1", "5", "2"})
    {
      const orvane_scoped_env use("ORVANE_THREADS", threads);
      zelk_test_examples set = zelk_test_training_set(23);
      set.examples[3].image = fenk_image_2d_of<vxl_byte>();      // left out before it is sampled
      zelk_mr_app_model_builder builder = zelk_test_mr_builder(2, 200);
      if (c.level0)
        builder.level_builders()[0].texture_builder().region().set_sampler(*c.level0);
      if (c.level1)
        builder.level_builders()[1].texture_builder().region().set_sampler(*c.level1);
      std::string bytes;
      const captured out = capture([&] {
        // Two builds with the same builder. The second continues the draws, and both records are
        // concatenated.
        for (int build = 0; build < 2; ++build)
        {
          zelk_mr_app_model model;
          EXPECT_TRUE(builder.build(model, set)) << c.name << ", " << threads << " threads";
          bytes += record_of(model);
        }
      });
      if (bytes_on_one.empty())
      {
        bytes_on_one = bytes;
        on_one = out;
        continue;
      }
      // Every pass must match the first, one-thread pass byte for byte, and on the console too.
      EXPECT_TRUE(bytes == bytes_on_one) << c.name << ", " << threads << " threads";
      EXPECT_EQ(out.out, on_one.out) << c.name << ", " << threads << " threads";
      EXPECT_EQ(out.err, on_one.err) << c.name << ", " << threads << " threads";
    }
  }
}

TEST(zelk_mr_app_model_builder, an_example_that_cannot_be_read_ends_the_build_on_the_calling_thread)
{
  zelk_test_register_builder_loaders();
  for (const char* threads : {"1", "4"})
  {
    const orvane_scoped_env use("ORVANE_THREADS", threads);
    // Example 23's image reader throws.
    failing_examples set(zelk_test_training_set(30), 23);
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
    zelk_mr_app_model model;
    model.set_name("before");
    const std::string before = record_of(model);
    std::string what;
    const captured c = capture([&] {
      try
      {
        // The exception must come out of build on the calling thread, so it is caught here.
        builder.build(model, set);
      }
      catch (const std::runtime_error& e)
      {
        what = e.what();
      }
    });
    EXPECT_EQ(what, "cannot read the image of e23.pts") << threads << " threads";
    // The examples before it were taken, in order, as on one thread.
    EXPECT_EQ(c.out, "Adding 30 samples\n10 20 ") << threads << " threads";
    // The exception leaves the model unchanged.
    EXPECT_TRUE(record_of(model) == before) << threads << " threads";
  }
}

TEST(zelk_mr_app_model_builder, the_check_of_all_files_is_made_before_the_threads_start)
{
  // Under the policy that checks all the files first, the check is made on the first request for
  // an image. The first example here has another number of points, so no image is asked for it;
  // the check must still happen on the calling thread before the copies of the iterator (which
  // wait for files missing later) take over, and the missing image stops the build.
  zelk_test_register_builder_loaders();
  const zelk_test_examples set = zelk_test_training_set(6);
  zelk_test_examples changed = set;
  changed.examples[0].points.set_vgl_points(
      {vgl_point_2d<double>(1, 1), vgl_point_2d<double>(9, 1), vgl_point_2d<double>(5, 8)});
  // Written so that img/e4.png is missing, as the expected message names it.
  const trov_shape_model_data data = zelk_test_write_examples(changed, 4);
  // A wait for a file would end the build with this exception instead of a half-hour sleep.
  const vpl_sleep_function real = vpl_set_sleep_function([](unsigned) -> unsigned {
    throw std::runtime_error("waited for a file");
  });
  const orvane_scoped_env use("ORVANE_THREADS", "4");
  trov_sm_data_wrapper_2d examples;
  examples.set(data, -1, trov_sm_data_wrapper::check_all_first);
  zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
  zelk_mr_app_model model;
  bool built = true;
  std::string thrown;
  const captured out = capture([&] {
    try
    {
      built = builder.build(model, examples);
    }
    catch (const std::exception& e)
    {
      thrown = e.what();
    }
  });
  // The real sleep function is restored before any check runs.
  vpl_set_sleep_function(real);
  // No exception means no copy of the iterator waited for a file. The check ran on the calling
  // thread and stopped the build.
  EXPECT_EQ(thrown, "");
  EXPECT_FALSE(built);
  EXPECT_NE(out.err.find("The missing-file policy stopped the build at the missing training file img/e4.png"),
            std::string::npos)
      << out.err;
}
