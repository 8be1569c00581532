// Tests of the appearance model instance and its fit.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <kesp_box_limits.h>
#include <kesp_params_limiter.h>
#include <kesp_vector_model.h>
#include <kesp_vector_model_cache.h>
#include <trov_align_abs_sum_1d.h>
#include <trov_align_affine_2d.h>

#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"
#include "zelk_model_fixture.h"
#include "zelk_model_test_io.h"

namespace
{

// Each test in this fixture first calls zelk_test_register_loaders(), so every test starts with
// the same loaders registered, whatever order the tests run in.
class zelk_app_instance_test : public ::testing::Test
{
 protected:
  void SetUp() override { zelk_test_register_loaders(); }
};

vnl_vector<double> vec(std::initializer_list<double> v)
{
  return vnl_vector<double>(v);
}

// Compares element by element. The ASSERT_EQ on the sizes returns only from this helper, not from
// the calling test, so a size mismatch skips the loop instead of reading past the shorter vector.
void expect_near(const vnl_vector<double>& a, const vnl_vector<double>& b, double tol)
{
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

} // namespace

// zelk_test_level(2, 1) gives 2 shape and 1 texture parameter, so c has 2 + 1 = 3 elements;
// large(3, 2) gives 5.
TEST_F(zelk_app_instance_test, binding_sizes_c_and_rebinding_resizes_it)
{
  zelk_test_level small(2, 1), large(3, 2);
  zelk_app_model_instance inst(small.level);
  // A freshly bound instance starts at the mean: c is all zeros, with one element per combined
  // parameter.
  EXPECT_EQ(inst.params(), vnl_vector<double>(3, 0.0));
  // Binding creates the cache and the limiter; a read into an unbound instance leaves the cache
  // null, as a later test shows.
  EXPECT_NE(inst.cache(), nullptr);
  ASSERT_NE(inst.limiter(), nullptr);

  // Rebinding to a model of another size gives a c, b_s and b_t of the new sizes.
  inst.set_params(vec({0.1, 0.2, 0.3}));
  // The sizes differ (3 against 5), so the values set just before are dropped and c becomes five
  // zeros.
  inst.set_model(large.level);
  EXPECT_EQ(inst.params(), vnl_vector<double>(5, 0.0));
  EXPECT_EQ(inst.shape_instance().params().size(), 3u);
  EXPECT_EQ(inst.texture_instance().params().size(), 2u);
  // model() returns the bound object itself, which the test checks by comparing addresses.
  EXPECT_EQ(&inst.model(), &large.level);

  // Rebinding to a model of the same size keeps c.
  zelk_test_level large2(3, 2);
  inst.set_params(vec({0.1, 0.2, 0.3, 0.4, 0.5}));
  // The sizes are again 3 and 2, so the five values set at the line above survive the rebinding.
  inst.set_model(large2.level);
  EXPECT_EQ(inst.params(), vec({0.1, 0.2, 0.3, 0.4, 0.5}));
}

TEST_F(zelk_app_instance_test, rebinding_to_aligners_of_other_pose_sizes_takes_their_default_poses)
{
  zelk_test_level similar(2, 1);
  zelk_app_model_instance inst(similar.level);
  // With the default test aligners, the shape pose has 4 elements and the texture pose 2.
  inst.fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
  ASSERT_EQ(inst.pose().size(), 4u);
  ASSERT_EQ(inst.texture_instance().pose().size(), 2u);

  // The same model with an affine shape aligner (6 pose parameters) and a 1-parameter texture
  // aligner.
  zelk_test_level other(2, 1);
  trov_align_affine_2d affine;
  affine.setNormal(zelk_test_mean_shape());
  other.shape_model.set_aligner(affine);
  // tm is a copy, so the texture aligner change made through it reaches the level only through the
  // set call below.
  zelk_texture_model tm = other.level.texture_model();
  trov_align_abs_sum_1d abs_sum;
  // The 1-D aligner takes the normal of the texture's existing aligner, so only the pose size
  // changes.
  abs_sum.setNormal(tm.shape_model().aligner().normal());
  tm.shape_model().set_aligner(abs_sum);
  // Rebuilds the level from the changed shape model, the changed texture copy, the level's
  // existing combined model and the weights (2, 2).
  other.level.set(other.shape_model, tm, other.level.model(), vec({2, 2}));

  inst.set_model(other.level);
  // After rebinding, the pose is the new shape model's default pose with 6 elements; the earlier
  // 4-element pose is not carried over.
  EXPECT_EQ(inst.pose(), other.shape_model.defaultPose());
  EXPECT_EQ(inst.pose().size(), 6u);
  EXPECT_EQ(inst.texture_instance().pose(), tm.shape_model().defaultPose());
  inst.fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
  // The mode counts are still 2 and 1, so c keeps 3 elements.
  EXPECT_EQ(inst.params().size(), 3u);
}

TEST_F(zelk_app_instance_test, reset_goes_to_the_mean_with_the_default_texture_pose)
{
  zelk_test_level t(2, 1);
  zelk_app_model_instance inst(t.level);
  inst.set_params(vec({0.5, -0.5, 0.2}));
  // The texture pose is moved away from its default, so the check after reset shows that reset
  // restores it as well.
  inst.texture_instance().set_pose(vec({3.0, 4.0}));
  inst.reset();
  EXPECT_EQ(inst.params(), vnl_vector<double>(3, 0.0));
  EXPECT_EQ(inst.shape_instance().params(), vnl_vector<double>(2, 0.0));
  EXPECT_EQ(inst.texture_instance().params(), vnl_vector<double>(1, 0.0));
  EXPECT_EQ(inst.texture_instance().pose(), t.level.texture_model().shape_model().defaultPose());
}

TEST_F(zelk_app_instance_test, set_params_regenerates_the_parts)
{
  zelk_test_level t(2, 1, 2.0);
  zelk_app_model_instance inst(t.level);
  const vnl_vector<double> c = vec({0.4, -0.2, 0.1});
  // With weight 2 and c = (0.4, -0.2, 0.1), the parts become b_s = (0.2, -0.1) and b_t = (0.1).
  inst.set_params(c);
  EXPECT_EQ(inst.params(), c);
  // Identity combined modes, zero mean: x = c, b_s = x / 2, b_t = x.
  expect_near(inst.combined(), c, 1e-12);
  expect_near(inst.shape_instance().params(), vec({0.2, -0.1}), 1e-12);
  expect_near(inst.texture_instance().params(), vec({0.1}), 1e-12);

  // params_from_parts reproduces c without changing the parts.
  inst.params_from_parts();
  expect_near(inst.params(), c, 1e-12);
  // Projecting the parts back reads b_s but does not overwrite it.
  expect_near(inst.shape_instance().params(), vec({0.2, -0.1}), 1e-12);
}

TEST_F(zelk_app_instance_test, fit_of_one_example)
{
  zelk_test_level t(2, 1, 2.0);
  zelk_app_model_instance inst(t.level);
  const fenk_image_2d_of<vxl_byte> image = zelk_test_image();
  const trov_points_2d target = zelk_test_shape(5.0, 10.0, 10.0);
  // The counter is read before the fit, so the difference counts only the samples taken by this
  // fit.
  const int before = zelk_test_nearest_sampler::n_samples_taken;
  inst.fit(image, target);
  EXPECT_EQ(zelk_test_nearest_sampler::n_samples_taken - before, 2);
  ASSERT_EQ(inst.params().size(), 3u);
  // The target is a similarity transform of the mean: the shape lands on it with b_s = 0.
  expect_near(inst.shape_instance().params(), vec({0, 0}), 1e-9);
  expect_near(inst.points().vector(), target.vector(), 1e-6);
  // c is the projection of (2 b_s, b_t), and b_t is regenerated from it.
  expect_near(inst.params(), vec({0, 0, inst.texture_instance().params()[0]}), 1e-9);
  // b_t is clearly non-zero, so the check above that c ends in b_t is not satisfied merely by
  // zeros.
  EXPECT_GT(std::fabs(inst.params()[2]), 1e-3);
  EXPECT_EQ(inst.texture_instance().texture().vector().size(), 4u);

  // The same fit again gives the same result.
  zelk_app_model_instance again(t.level);
  // Two fresh instances fitted to the same data give bit-identical c, compared with EXPECT_EQ and
  // not within a tolerance.
  again.fit(image, target);
  EXPECT_EQ(again.params(), inst.params());
}

TEST_F(zelk_app_instance_test, fit_keeps_c_within_the_limits)
{
  zelk_test_level t(2, 1, 2.0);
  // Tight combined variances: box limits of 3 sds are +-0.03.
  std::unique_ptr<kesp_vector_model> tight = zelk_test_combined_model(vnl_vector<double>(3, 1e-4));
  t.level.set(t.shape_model, *tight, vec({2.0, 2.0}));
  zelk_app_model_instance inst(t.level);
  // A sheared target needs large shape parameters.
  trov_points_2d target = zelk_test_shape(5.0, 10.0, 10.0);
  // Subtracts 2 from the first two elements of the point vector and adds 2 to the next two, so the
  // target moves away from a similarity transform of the mean.
  target.vector()[0] -= 2.0;
  target.vector()[1] -= 2.0;
  target.vector()[2] += 2.0;
  target.vector()[3] += 2.0;
  inst.fit(zelk_test_image(), target);
  // Every element of c stays within ±0.03, allowing 1e-12 for rounding.
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_LE(std::fabs(inst.params()[i]), 0.03 + 1e-12) << i;
  // Element 1 lies on the limit, which shows that the limiter clipped it and not that the fit
  // happened to land inside.
  EXPECT_NEAR(std::fabs(inst.params()[1]), 0.03, 1e-9);
}

TEST_F(zelk_app_instance_test, fit_to_points_weights_the_texture_zero_and_warns)
{
  zelk_test_level t(2, 1, 2.0);
  zelk_app_model_instance inst(t.level);
  // The texture element starts at 0.2, so the zero checked afterwards shows that the fit moved it.
  inst.set_params(vec({0, 0, 0.2}));
  ::testing::internal::CaptureStderr();
  inst.fitToPoints(zelk_test_shape(5.0, 10.0, 10.0), 3);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "zelk_app_model_instance::fitToPoints: warning this function was modified on 14 Jan 04 to fix "
                 "inconsistencies. COntact Brannoc if this appears on your screen.\n");
  // The texture element carries no weight: with independent identity modes, its parameter is 0.
  EXPECT_NEAR(inst.params()[2], 0.0, 1e-9);
}

TEST_F(zelk_app_instance_test, record_round_trip_and_rebinding)
{
  zelk_test_level t(2, 1, 2.0);
  zelk_app_model_instance inst(t.level);
  inst.fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
  inst.set_params(vec({0.1, -0.05, inst.params()[2]}));
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { inst.b_write(bfs); });

  zelk_record_reader r(bytes);
  // A default-constructed instance is unbound: it has no model and no cache.
  zelk_app_model_instance back;
  back.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  // The read consumed the whole record and nothing more.
  EXPECT_TRUE(r.at_end());
  // Reading does not bind the instance, but it restores c, both parts, both poses, and a limiter
  // of class kesp_box_limits.
  EXPECT_FALSE(back.is_bound());
  EXPECT_EQ(back.cache(), nullptr);
  EXPECT_EQ(back.params(), inst.params());
  EXPECT_EQ(back.shape_instance().params(), inst.shape_instance().params());
  EXPECT_EQ(back.texture_instance().params(), inst.texture_instance().params());
  EXPECT_EQ(back.pose(), inst.pose());
  EXPECT_EQ(back.texture_instance().pose(), inst.texture_instance().pose());
  ASSERT_NE(back.limiter(), nullptr);
  EXPECT_EQ(back.limiter()->is_a(), "kesp_box_limits");

  // Binding to a level of the same sizes keeps the c that was read and creates the cache.
  back.set_model(t.level);
  EXPECT_EQ(back.params(), inst.params());
  EXPECT_NE(back.cache(), nullptr);
  expect_near(back.points().vector(), inst.points().vector(), 1e-9);

  // Read into a bound instance: it stays usable at once, with its own cache.
  zelk_app_model_instance bound(t.level);
  zelk_record_reader r2(bytes);
  bound.b_read(r2.bfs());
  ASSERT_FALSE(!r2.bfs());
  ASSERT_NE(bound.cache(), nullptr);
  EXPECT_EQ(bound.params(), inst.params());
  bound.fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
  EXPECT_EQ(bound.params().size(), 3u);
}

TEST_F(zelk_app_instance_test, truncated_record_leaves_instance)
{
  zelk_test_level t(2, 1, 2.0);
  zelk_app_model_instance inst(t.level);
  inst.set_params(vec({0.1, 0.2, 0.3}));
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { inst.b_write(bfs); });
  // Tries every even-length prefix from 0 bytes upward; each is shorter than the whole record.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 2)
  {
    zelk_app_model_instance other(t.level);
    zelk_record_reader r(bytes.substr(0, cut));
    other.b_read(r.bfs());
    EXPECT_TRUE(!r.bfs()) << "cut at " << cut;
    // Every failed read leaves the instance at the mean zeros it had before the read, still bound
    // and with its cache.
    EXPECT_EQ(other.params(), vnl_vector<double>(3, 0.0)) << "cut at " << cut;
    EXPECT_NE(other.cache(), nullptr);
  }
}

TEST_F(zelk_app_instance_test, copies_are_deep_and_share_the_model)
{
  zelk_test_level t(2, 1);
  zelk_app_model_instance inst(t.level);
  inst.set_params(vec({0.1, 0.2, 0.3}));
  zelk_app_model_instance copy(inst);
  EXPECT_EQ(&copy.model(), &t.level);
  // The copy gets its own cache and limiter objects at new addresses, while pointing at the same
  // model.
  EXPECT_NE(copy.cache(), inst.cache());
  EXPECT_NE(copy.limiter(), inst.limiter());
  EXPECT_EQ(copy.params(), inst.params());
  // clone() goes through the base class and returns an owning pointer, which the unique_ptr
  // deletes.
  std::unique_ptr<trov_app_model_instance_base> c(inst.clone());
  EXPECT_EQ(c->params(), inst.params());
  // A change to the copy leaves the original's c as it was.
  copy.set_params(vec({0, 0, 0}));
  EXPECT_EQ(inst.params(), vec({0.1, 0.2, 0.3}));
}

TEST_F(zelk_app_instance_test, set_limiter_binds_to_the_combined_density)
{
  zelk_test_level t(2, 1);
  zelk_app_model_instance inst(t.level);
  kesp_box_limits box;
  box.set_n_sds(1.0);
  inst.set_limiter(box);
  ASSERT_NE(inst.limiter(), nullptr);
  // set_limiter binds the instance's limiter to the pdf of the level's combined model, which the
  // test checks by comparing addresses.
  EXPECT_EQ(inst.limiter()->pdf(), t.level.model().pdf());
  vnl_vector<double> b = vec({5, -5, 0.5});
  // With 1 sd the bounds here are ±1: 5 becomes 1, -5 becomes -1, and 0.5 is left unchanged.
  inst.limiter()->apply_limit(b);
  EXPECT_EQ(b, vec({1, -1, 0.5}));
}

TEST_F(zelk_app_instance_test, summary)
{
  zelk_test_level t(2, 1);
  zelk_app_model_instance inst(t.level);
  inst.set_params(vec({0.5, 0, -1}));
  std::ostringstream os;
  inst.print_summary(os);
  const std::string s = os.str();
  // The first 30 characters are a newline plus the 29 characters of "zelk_texture_model_instance:
  // ", so the summary opens with the texture instance.
  EXPECT_EQ(s.substr(0, 30), "\nzelk_texture_model_instance: ");
  EXPECT_NE(s.find("\ntrov_shape_model_instance: "), std::string::npos);
  // The last 11 characters are a newline plus "(0.5,0,-1)", so the summary ends with c.
  EXPECT_EQ(s.substr(s.size() - 11), "\n(0.5,0,-1)");
}

TEST_F(zelk_app_instance_test, reset_clears_offset_flag_reaches_both_instances)
{
  zelk_test_level t(2, 1);
  zelk_app_model_instance inst(t.level);
  inst.set_reset_clears_offset(false);
  EXPECT_FALSE(inst.reset_clears_offset());
  // The flag set on the instance reaches the shape instance inside the texture instance.
  EXPECT_FALSE(inst.texture_instance().shape_instance().reset_clears_offset());
}

using zelk_app_instance_death = zelk_app_instance_test;

TEST(zelk_app_model_instance_records, unknown_version_is_reported_and_leaves_the_instance)
{
  // An unbound instance can still be written.
  zelk_app_model_instance inst;
  const std::string before = zelk_record_bytes([&](vsl_b_ostream& bfs) { inst.b_write(bfs); });
  std::string v2 = before;
  // Replaces the version byte at the start of the record with one the reader refuses.
  v2[0] = char(0x82);
  bool bad = false;
  EXPECT_EQ(zelk_read_reporting(v2, [&](vsl_b_istream& is) { inst.b_read(is); }, bad),
            "zelk_app_model_instance::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  // Writing again after the refused read gives the same bytes, so the instance was not changed.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { inst.b_write(bfs); }), before);
}

TEST_F(zelk_app_instance_death, unbound_instances_abort)
{
  // reset, set_params, params_from_parts and set_limiter all abort with the model() message, so
  // each of them reaches model() on an unbound instance.
  EXPECT_DEATH(zelk_app_model_instance().model(), "zelk_app_model_instance::model\\(\\): None defined.");
  EXPECT_DEATH(zelk_app_model_instance().reset(), "zelk_app_model_instance::model\\(\\): None defined.");
  EXPECT_DEATH(zelk_app_model_instance().set_params(vec({1})), "zelk_app_model_instance::model\\(\\): None defined.");
  EXPECT_DEATH(zelk_app_model_instance().params_from_parts(), "zelk_app_model_instance::model\\(\\): None defined.");
  EXPECT_DEATH(zelk_app_model_instance().set_limiter(kesp_box_limits()),
               "zelk_app_model_instance::model\\(\\): None defined.");
  // An empty app model dies in shapeModel(), while one that has only a shape model dies in
  // model(), so set_model asks for the shape model before the combined model.
  EXPECT_DEATH(zelk_app_model_instance().set_model(zelk_app_model()), "zelk_app_model::shapeModel\\(\\) No model defined.");
  EXPECT_DEATH(
    {
      zelk_test_level t(2, 1);
      zelk_app_model m;
      m.set_shape_model(t.shape_model);
      zelk_app_model_instance().set_model(m);
    },
    "zelk_app_model::model\\(\\) No model defined.");
  // A trov_shape_model passed to set_model is refused, and the message names both the expected
  // class and the class received.
  EXPECT_DEATH(zelk_app_model_instance().set_model(zelk_test_shape_model(2)),
               "Expected a zelk_app_model, got a trov_shape_model");
}
