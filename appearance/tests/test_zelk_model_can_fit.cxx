// zelk_model_can_fit on models whose parts cannot work together in a fit: each would reach a check
// that stops the program (or worse) while an example is fitted, so the model is refused with the
// reason instead. The model spoiled is built from the builder fixture's examples.
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <kesp_box_limits.h>
#include <kesp_compressed_vector_model.h>
#include <kesp_eigen_model.h>
#include <trov_align_subset.h>
#include <trov_profile_sampler_2d.h>
#include <trov_shape_model.h>
#include <xulp_axis_gaussian.h>

#include "zelk_app_model.h"
#include "zelk_builder_fixture.h"
#include "zelk_merged_sampler.h"
#include "zelk_mr_app_model.h"
#include "zelk_points_sampler_byte.h"
#include "zelk_process_examples.h"
#include "zelk_profile_set_sampler.h"
#include "zelk_profiles_to_sample.h"
#include "zelk_random_sampler.h"
#include "zelk_tri_cart_diff_invar_sampler.h"
#include "zelk_triangle_sampler.h"

namespace
{
//: A model of one level built from eight examples of the fixture: five points, a triangles region
//  of about 200 samples read by the byte triangle sampler on one plane.
const zelk_mr_app_model& built_model()
{
  // The model is built once, on the first call, and kept in a function-local static. Every case
  // copies it before spoiling it, so no spoil reaches the next case or the next test.
  static const zelk_mr_app_model model = [] {
    // Registration happens inside the lambda, so it runs before the examples and the builder are
    // made, whichever test calls built_model first.
    zelk_test_register_builder_loaders();
    zelk_test_examples set = zelk_test_training_set(8);
    // The second argument is the approximate sample count of level 0's region. The builder test
    // below checks the same count against region().n_pixels().
    zelk_mr_app_model_builder builder = zelk_test_mr_builder(1, 200);
    zelk_mr_app_model m;
    // The build prints its progress. The output is captured and dropped, so only the result of
    // build is checked.
    testing::internal::CaptureStdout();
    const bool built = builder.build(m, set);
    testing::internal::GetCapturedStdout();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // A failed build still returns m, and the callers' baseline checks then fail on it.
    EXPECT_TRUE(built);
    return m;
  }();
  // The reference stays valid for the program's life. Callers that change the model copy it into a
  // zelk_mr_app_model of their own first.
  return model;
}

zelk_region_to_sample& region_of(zelk_mr_app_model& m)
{
  // Returned by reference, so set_sampler and setControlPts called on the result change m itself,
  // not a copy.
  return m.level(0).texture_model().region();
}

//: Level 0 samples a profiles region on the level's control points with sampler.
void sample_profiles(zelk_mr_app_model& m, const zelk_region_sampler& sampler)
{
  zelk_profiles_to_sample profiles;
  profiles.set_sampler(sampler);
  // The new profiles region takes the control points of the existing triangles region, so it sits
  // on the same points of level 0.
  profiles.setControlPts(region_of(m).controlPts());
  zelk_texture_model& t = m.level(0).texture_model();
  // The texture's own shape model is passed back in beside the new region. The expected reasons
  // then name only the sampler, not a vector model of another size.
  t.set(t.shape_model(), profiles);
}

// The trov profile sampler is wrapped in a zelk_profile_set_sampler and returned by value.
// Temporaries can then be passed straight from the case list.
zelk_profile_set_sampler profile_sampler_of(const trov_profile_sampler& p)
{
  zelk_profile_set_sampler s;
  s.set_profile_sampler(p);
  return s;
}

zelk_merged_sampler merged(std::initializer_list<const zelk_region_sampler*> members)
{
  zelk_merged_sampler s;
  // Members are added in list order. The "member 0" and "member 1" in the expected reasons follow
  // this order.
  for (const zelk_region_sampler* m : members)
    s.add_sampler(*m);
  return s;
}
} // namespace

TEST(zelk_model_can_fit, refuses_a_model_whose_sampler_cannot_sample_the_examples_over_its_region)
{
  // The default byte triangle sampler. The last block of this test shows it suits the built model,
  // whose examples the reasons call 1-plane.
  const zelk_triangle_sampler<vxl_byte> triangles;
  zelk_triangle_sampler<vxl_byte> colour;
  // The same class set to 3 default planes. The expected reason says it samples 3-plane images,
  // which the 1-plane model cannot give it.
  colour.set_n_default_planes(3);
  const zelk_profile_set_sampler profiles = profile_sampler_of(trov_profile_sampler_2d<vxl_byte>());
  const zelk_points_sampler_byte points;
  // Each case holds the exact reason expected in why, and a function that spoils a fresh copy of
  // the model. The lambdas capture the samplers above by reference, and those samplers live until
  // the loop ends.
  const struct
  {
    const char* why;
    std::function<void(zelk_mr_app_model&)> spoil;
  } cases[] = {
      {"the sampler of level 0 (zelk_merged_sampler) has as member 1 a zelk_profile_set_sampler, which samples "
       "zelk_profiles_to_sample regions, not a zelk_triangles_to_sample",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(merged({&triangles, &profiles})); }},
      {"the sampler of level 0 (zelk_merged_sampler) has as member 1 a zelk_points_sampler_byte, which samples "
       "zelk_points_to_sample regions, not a zelk_triangles_to_sample",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(merged({&triangles, &points})); }},
      // Members of different planes leave no image that every member can sample.
      {"the sampler of level 0 (zelk_merged_sampler) has members that sample images of different numbers of "
       "planes: member 0 a zelk_triangle_sampler<vxl_byte>, which samples 1-plane images, and member 1 a "
       "zelk_triangle_sampler<vxl_byte>, which samples 3-plane images",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(merged({&triangles, &colour})); }},
      {"the sampler of level 0 (zelk_profile_set_sampler) samples zelk_profiles_to_sample regions, not a "
       "zelk_triangles_to_sample",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(profiles); }},
      {"the sampler of level 0 (zelk_points_sampler_byte) samples zelk_points_to_sample regions, not a "
       "zelk_triangles_to_sample",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(points); }},
      {"the sampler of level 0 (zelk_triangle_sampler<vxl_byte>) samples zelk_triangles_to_sample regions, not a "
       "zelk_profiles_to_sample",
       [&](zelk_mr_app_model& m) { sample_profiles(m, triangles); }},
      {"the sampler of level 0 (zelk_profile_set_sampler) has no profile sampler",
       [&](zelk_mr_app_model& m) { sample_profiles(m, zelk_profile_set_sampler()); }},
      {"the sampler of level 0 (zelk_profile_set_sampler) has a trov_profile_sampler_2d<float>, which cannot sample "
       "a fenk_image_2d_of<vxl_byte>",
       [&](zelk_mr_app_model& m) { sample_profiles(m, profile_sampler_of(trov_profile_sampler_2d<float>())); }},
      {"the sampler of level 0 (zelk_triangle_sampler<float>) samples fenk_image_2d_of<float> images, not "
       "fenk_image_2d_of<vxl_byte>",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(zelk_triangle_sampler<float>()); }},
      {"the sampler of level 0 (zelk_tri_cart_diff_invar_sampler<float>) samples fenk_image_2d_of<float> images, "
       "not fenk_image_2d_of<vxl_byte>",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(zelk_tri_cart_diff_invar_sampler<float>()); }},
      {"the sampler of level 0 gives texture vectors of no values",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(zelk_merged_sampler()); }},
      {"the sampler of level 0 gives texture vectors of no values",
       [&](zelk_mr_app_model& m) { region_of(m).set_sampler(zelk_random_sampler()); }},
  };
  std::string why;
  // The unspoiled model must pass, so each refusal below comes from its spoil alone. ASSERT stops
  // the test if the baseline itself fails.
  ASSERT_TRUE(zelk_model_can_fit(built_model(), why)) << why;
  for (const auto& c : cases)
  {
    // Each case spoils its own copy, never the static model.
    zelk_mr_app_model m = built_model();
    c.spoil(m);
    // The streamed c.why names the failing case. The equality check that follows fixes the reason
    // text word for word, so any change to a message in zelk_model_can_fit must be made in these
    // strings too.
    EXPECT_FALSE(zelk_model_can_fit(m, why)) << c.why;
    EXPECT_EQ(why, c.why);
  }

  // A merged sampler is judged by what its members sample, not by its own count of planes: members
  // of the model's one plane, whatever the merged sampler's own count, sample its examples.
  zelk_mr_app_model m = built_model();
  // One grey member, with the merged sampler's own plane count raised to 3. Compare the third case
  // above, where a member of 3 planes is refused.
  zelk_merged_sampler own_three = merged({&triangles});
  own_three.set_n_default_planes(3);
  region_of(m).set_sampler(own_three);
  // Accepted. The merged sampler's own count does not decide which images it can sample.
  EXPECT_TRUE(zelk_model_can_fit(m, why)) << why;
}

TEST(zelk_model_can_fit, refuses_a_model_whose_parts_disagree_in_size_or_cannot_do_their_work)
{
  // The sizes are read from the unspoiled model, so the expected reasons follow any change to the
  // fixture's sample count or shape modes.
  const zelk_app_model& level = built_model().level(0);
  const unsigned n_samples = level.texture_model().region().n_pixels();
  const std::size_t n_shape = std::size_t(level.shapeModel().n_params());
  // At least two shape parameters are needed, so that the one-element weight vector of the third
  // case disagrees with n_shape.
  ASSERT_GT(n_shape, 1u);
  const struct
  {
    std::string why;
    std::function<void(zelk_mr_app_model&)> spoil;
  } cases[] = {
      {"level 0: the texture model has vectors of " + std::to_string(n_samples) + " elements, the sampler gives " +
           std::to_string(3 * n_samples),
       [](zelk_mr_app_model& m) {
         zelk_triangle_sampler<vxl_byte> colour;
         colour.set_n_default_planes(3);
         // A 3-plane sampler on this model is refused for the size of the vectors it gives: 3 ×
         // n_samples values against the texture model's n_samples.
         region_of(m).set_sampler(colour);
       }},
      // Members of 3 planes sample 3-plane images, but give three times the texture of the model.
      {"level 0: the texture model has vectors of " + std::to_string(n_samples) + " elements, the sampler gives " +
           std::to_string(3 * n_samples),
       [](zelk_mr_app_model& m) {
         zelk_triangle_sampler<vxl_byte> colour;
         colour.set_n_default_planes(3);
         // The same member inside a merged sampler is refused with the same reason. The merged
         // sampler gives its members' vectors, not one of its own size.
         region_of(m).set_sampler(merged({&colour}));
       }},
      {"level 0: 1 shape weights for " + std::to_string(n_shape) + " shape parameters",
       [](zelk_mr_app_model& m) {
         zelk_app_model& L = m.level(0);
         // The shape and combined models are kept. Only the weights shrink, to one element of 1.0,
         // against n_shape parameters.
         L.set(L.shapeModel(), L.model(), vnl_vector<double>(1, 1.0));
       }},
      {"the vector model of the texture model of level 0 (kesp_compressed_vector_model) has no compressor",
       [](zelk_mr_app_model& m) {
         trov_shape_model& t = m.level(0).texture_model().shape_model();
         kesp_compressed_vector_model c;
         // A compressed vector model given only the texture's mean and two numbers. The expected
         // reason says it has no compressor.
         c.set(t.model().mean(), 1.0, 1.0);
         // The texture's vector model is replaced and its aligner kept, so the vector model is the
         // only change.
         t.set(c, t.aligner());
       }},
      {"the aligner of the shape model of level 0 (trov_align_subset) chooses point 7 of 5",
       [](zelk_mr_app_model& m) {
         // shapeModel(0) is the shape model that level 0 is linked to. The reason therefore names
         // the shape model of level 0.
         trov_shape_model& s = m.shape_model().shapeModel(0);
         trov_align_subset subset(s.aligner(), {0, 1, 2, 3, 4});
         // The normal is copied from the current aligner, so the only difference from a usable
         // aligner is the subset.
         subset.setNormal(s.aligner().normal());
         // Point 7 lies beyond the five points 0..4 the subset aligner was made over, which gives
         // "point 7 of 5".
         subset.set_subset({0, 7, 2});
         s.set_aligner(subset);
       }},
  };
  std::string why;
  // There is no baseline check here; the first test already asserts that the unspoiled model
  // passes.
  for (const auto& c : cases)
  {
    zelk_mr_app_model m = built_model();
    c.spoil(m);
    EXPECT_FALSE(zelk_model_can_fit(m, why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

namespace
{
//: The eigen model of m's combined model, of its shape model or of its texture model.
kesp_eigen_model& eigen(kesp_vector_model& m) { return dynamic_cast<kesp_eigen_model&>(m); }
// The dynamic_cast on a reference throws std::bad_cast if the model is not a kesp_eigen_model. The
// expected reasons below all name kesp_eigen_model for these three models.
kesp_eigen_model& combined_of(zelk_mr_app_model& m) { return eigen(m.level(0).model()); }
kesp_eigen_model& shape_of(zelk_mr_app_model& m) { return eigen(m.shape_model().shapeModel(0).model()); }
kesp_eigen_model& texture_of(zelk_mr_app_model& m) { return eigen(m.level(0).texture_model().shape_model().model()); }

//: v with its element i replaced by x.
vnl_vector<double> with(vnl_vector<double> v, std::size_t i, double x)
{
  // v is taken by value, so the caller's vector is untouched. i must be below v.size().
  v[i] = x;
  return v;
}
} // namespace

TEST(zelk_model_can_fit, refuses_a_model_with_a_number_that_is_not_finite)
{
  // Both signs are used below (-inf, -nan). A check of finiteness must refuse either sign and NaN
  // alike.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Shared beginnings of the expected reasons. Each case appends the part it spoils.
  const std::string shape = "the vector model of the shape model of level 0 (kesp_eigen_model) has ";
  const std::string texture = "the vector model of the texture model of level 0 (kesp_eigen_model) has ";
  const std::string combined = "the combined model of level 0 (kesp_eigen_model) has ";
  const struct
  {
    std::string why;
    std::function<void(zelk_mr_app_model&)> spoil;
  } cases[] = {
      {shape + "a mean that is not finite",
       [=](zelk_mr_app_model& m) {
         kesp_eigen_model& e = shape_of(m);
         // The modes, total variances and residual variances are copied before set replaces the
         // model's own values. Only the mean then changes, in element 3.
         const vnl_matrix<double> P = e.evecs();
         e.set(P, with(e.mean(), 3, inf), vnl_vector<double>(e.total_var()), vnl_vector<double>(e.res_var()));
       }},
      {texture + "modes that are not all finite",
       [=](zelk_mr_app_model& m) {
         kesp_eigen_model& e = texture_of(m);
         vnl_matrix<double> P = e.evecs();
         // The last row of the first mode becomes NaN. Every other entry stays finite, so one bad
         // element is enough to be refused.
         P(P.rows() - 1, 0) = nan;
         e.setEVecs(P);
       }},
      {combined + "variances that are not all finite",
       [=](zelk_mr_app_model& m) {
         kesp_eigen_model& e = combined_of(m);
         const vnl_matrix<double> P = e.evecs();
         const vnl_vector<double> mean = e.mean(), total = e.total_var();
         // The total variances may be empty. Ones are then put in their place, so the residual
         // variances are the only part that is not finite.
         e.set(P, mean, total.empty() ? vnl_vector<double>(mean.size(), 1.0) : total,
               vnl_vector<double>(mean.size(), -nan));
       }},
      {combined + "a parameter density whose mean is not finite",
       [=](zelk_mr_app_model& m) {
         kesp_eigen_model& e = combined_of(m);
         xulp_axis_gaussian g;
         // A new Gaussian with the old variances and a mean whose first element is -inf. The
         // fixture's model is taken to have a pdf, since e.pdf() is dereferenced.
         g.set(with(e.pdf()->mean(), 0, -inf), e.pdf()->variance());
         e.set_pdf(g);
       }},
      {shape + "a parameter density whose variances are not all finite",
       [=](zelk_mr_app_model& m) {
         kesp_eigen_model& e = shape_of(m);
         xulp_axis_gaussian g;
         // Element 1 of the variances becomes infinite, which needs at least two shape parameters;
         // the second test asserts that.
         g.set(e.pdf()->mean(), with(e.pdf()->variance(), 1, inf));
         e.set_pdf(g);
       }},
      {texture + "limits that are not all finite",
       [=](zelk_mr_app_model& m) {
         kesp_box_limits box;
         // A box limiter whose number of standard deviations is infinite. The reason speaks of the
         // limits, which come from that number.
         box.set_n_sds(inf);
         texture_of(m).set_params_limiter(box);
       }},
      {"the shape weights of level 0 are not all finite",
       [=](zelk_mr_app_model& m) {
         zelk_app_model& L = m.level(0);
         // Element 0 of the level's shape weights becomes infinite. The shape and combined models
         // are passed back unchanged.
         L.set(L.shapeModel(), L.model(), with(L.shape_weights(), 0, inf));
       }},
      {"the texture residual variances of level 0 are not all finite",
       [=](zelk_mr_app_model& m) {
         zelk_app_model& L = m.level(0);
         // Element 2 of the texture residual variances becomes NaN, which needs at least three
         // sample positions; the fixture has about 200.
         L.set_texture_res_var(with(L.texture_res_var(), 2, nan));
       }},
  };
  std::string why;
  // The same baseline as the first test, here as an EXPECT, so the cases still run if it fails.
  EXPECT_TRUE(zelk_model_can_fit(built_model(), why)) << why;
  for (const auto& c : cases)
  {
    zelk_mr_app_model m = built_model();
    c.spoil(m);
    // Each refusal must also leave in why the reason of its own case.
    EXPECT_FALSE(zelk_model_can_fit(m, why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
}
