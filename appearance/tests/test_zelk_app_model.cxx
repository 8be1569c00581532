// Tests of the single-level appearance model and its level changer.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_pyramid.h>
#include <kesp_vector_model.h>
#include <trov_smi_level_changer.h>

#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_model_fixture.h"
#include "zelk_model_test_io.h"

namespace
{

// Loaders are registered before each test so that pointer reads and nested records can find their
// classes.
class zelk_app_model_test : public ::testing::Test
{
 protected:
  void SetUp() override { zelk_test_register_loaders(); }
};

vnl_vector<double> vec(std::initializer_list<double> v)
{
  return vnl_vector<double>(v);
}

} // namespace

TEST_F(zelk_app_model_test, combined_vector_and_split)
{
  // In this level every shape weight is 2. combined_vector scales the shape parameters by the
  // weights and copies the texture parameters unchanged, so b_s=(1,2,3) and b_t=(4,5) give
  // x=(2,4,6,4,5).
  zelk_test_level t(3, 2, 2.0);
  const zelk_app_model& m = t.level;

  struct row
  {
    const char* name;
    vnl_vector<double> b_s, b_t, x;
  };
  // A parameter vector shorter than the model's count is padded with zeros in its own part of x.
  // The empty row gives five zeros, not an empty vector.
  const std::vector<row> rows = {
    {"full", vec({1, 2, 3}), vec({4, 5}), vec({2, 4, 6, 4, 5})},
    {"short shape", vec({1, 2}), vec({4, 5}), vec({2, 4, 0, 4, 5})},
    {"short texture", vec({1, 2, 3}), vec({4}), vec({2, 4, 6, 4, 0})},
    {"empty", vnl_vector<double>(), vnl_vector<double>(), vec({0, 0, 0, 0, 0})},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.name);
    // x starts with 7 elements of 9. After the call it has 5 elements, and every one of them is
    // overwritten.
    vnl_vector<double> x(7, 9.0); // another length: resized
    m.combined_vector(x, r.b_s, r.b_t);
    EXPECT_EQ(x, r.x);
  }

  vnl_vector<double> b_s(1), b_t(9);
  // split divides the shape part by the weights (2/2=1, 4/2=2, 6/2=3) and copies the rest. b_s and
  // b_t start at the wrong lengths (1 and 9) and are resized.
  m.split_combined_vector(b_s, b_t, vec({2, 4, 6, 4, 5}));
  EXPECT_EQ(b_s, vec({1, 2, 3}));
  EXPECT_EQ(b_t, vec({4, 5}));
  // Extra elements of x are ignored.
  m.split_combined_vector(b_s, b_t, vec({2, 4, 6, 4, 5, 7}));
  EXPECT_EQ(b_t, vec({4, 5}));
}

TEST_F(zelk_app_model_test, split_with_a_zero_weight_gives_zero)
{
  zelk_test_level t(2, 1);
  // The weights become (0,4). Splitting x=(3,8,1) gives 8/4=2 for the second shape parameter, and
  // the zero weight gives 0 rather than the result of dividing 3 by zero.
  t.level.set(t.shape_model, t.level.model(), vec({0.0, 4.0}));
  vnl_vector<double> b_s, b_t;
  t.level.split_combined_vector(b_s, b_t, vec({3, 8, 1}));
  EXPECT_EQ(b_s, vec({0, 2}));
  EXPECT_FALSE(std::isnan(b_s[0]));
}

TEST_F(zelk_app_model_test, accessors_and_set)
{
  zelk_test_level t(2, 1);
  zelk_app_model& m = t.level;
  // The address matches, so the model refers to the shape model it was given and holds no copy of
  // it.
  EXPECT_EQ(&m.shapeModel(), &t.shape_model);
  EXPECT_EQ(m.n_params(), 3);
  EXPECT_EQ(m.param_variances(), vnl_vector<double>(3, 1.0));
  EXPECT_DOUBLE_EQ(m.region_scale(), 4.0);
  // Without its own residual variances the model gives the texture model's.
  EXPECT_EQ(m.texture_res_var(), vec({0.01, 0.02, 0.03, 0.04}));
  m.set_texture_res_var(vec({1, 2, 3, 4}));
  EXPECT_EQ(m.texture_res_var(), vec({1, 2, 3, 4}));
  // set empties them again.
  m.set(t.shape_model, m.model(), vec({1, 1}));
  EXPECT_EQ(m.texture_res_var(), vec({0.01, 0.02, 0.03, 0.04}));
  EXPECT_EQ(m.shape_weights(), vec({1, 1}));
}

TEST_F(zelk_app_model_test, equality)
{
  zelk_test_level a(2, 1), b(2, 1);
  EXPECT_TRUE(a.level == b.level);
  b.level.set_texture_res_var(vec({1, 2, 3, 4}));
  EXPECT_FALSE(a.level == b.level);
  // Equality allows small differences: 4 and 4.0001 compare equal, but weights of 2.01 and 2 do
  // not.
  a.level.set_texture_res_var(vec({1, 2, 3, 4.0001}));
  EXPECT_TRUE(a.level == b.level);
  a.level.set(a.shape_model, a.level.model(), vec({2, 2.01}));
  EXPECT_FALSE(a.level == b.level);
  EXPECT_FALSE(zelk_app_model() == a.level);
}

TEST_F(zelk_app_model_test, default_record_by_hand)
{
  // The default record is built by hand: the version byte, the texture model's own record, a null
  // pointer for the combined model, then two empty vectors (weights and residual variances). The
  // 0x82 at the head of a record is reported as version 2 in a later test.
  const std::string null_ptr = zelk_string_bytes("VSL_NULL_PTR");
  const std::string texture_model = zelk_string_bytes("zelk_texture_model") + zelk_bytes({0x81}) +
                                    zelk_bytes({0x81}) + null_ptr + null_ptr + zelk_bytes({0x82, 0x80}) + null_ptr +
                                    null_ptr;
  const std::string expected =
    zelk_bytes({0x81}) + texture_model + null_ptr + zelk_bytes({0x82, 0x80}) + zelk_bytes({0x82, 0x80});
  EXPECT_EQ(zelk_record_bytes([](vsl_b_ostream& bfs) { zelk_app_model().b_write(bfs); }), expected);

  // Weights (2) and residual variances (1, 3) written by hand.
  const std::string with_vectors = zelk_bytes({0x81}) + texture_model + null_ptr + zelk_bytes({0x82, 0x81, 0xFF}) +
                                   zelk_double_bytes(2.0) + zelk_bytes({0x82, 0x82, 0xFF}) +
                                   zelk_double_bytes(1.0) + zelk_double_bytes(3.0);
  // at_end() confirms that the read used every byte and stopped there.
  zelk_record_reader r(with_vectors);
  zelk_app_model m;
  m.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(m.shape_weights(), vec({2}));
  EXPECT_EQ(m.texture_res_var(), vec({1, 3}));
  // The null combined-model pointer in the record leaves the model without a combined model.
  EXPECT_FALSE(m.has_model());
}

TEST_F(zelk_app_model_test, round_trip_and_pointer_record)
{
  zelk_test_level t(2, 1);
  t.level.set_texture_res_var(vec({1, 2, 3, 4}));
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) {
    // Writing through the base pointer puts the class name first, so the read below has to go
    // through the registered loader.
    vsl_b_write(bfs, static_cast<const trov_app_model_base*>(&t.level));
  });
  zelk_record_reader r(bytes);
  trov_app_model_base* p = nullptr;
  vsl_b_read(r.bfs(), p);
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  std::unique_ptr<trov_app_model_base> owner(p);
  auto* back = dynamic_cast<zelk_app_model*>(p);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(*back == t.level);
  // The shape model link is not part of the record. A model that has been read has no shape model
  // and must be linked before combined_vector can work.
  EXPECT_EQ(back->shape_model_ptr(), nullptr);
  EXPECT_EQ(back->model().mean().size(), 3u);
  // Linked again, it works like the original.
  back->set_shape_model(t.shape_model);
  vnl_vector<double> x1, x2;
  back->combined_vector(x1, vec({1, 2}), vec({3}));
  t.level.combined_vector(x2, vec({1, 2}), vec({3}));
  EXPECT_EQ(x1, x2);
}

TEST_F(zelk_app_model_test, truncated_record_leaves_model)
{
  zelk_test_level t(2, 1);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { t.level.b_write(bfs); });
  // Every third prefix length is tried, from 0 upward. Each truncated read must fail and leave the
  // other fixture as it was: weights of 5.0 and its own shape model link, so nothing from a
  // partial record is assigned.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 3)
  {
    zelk_record_reader r(bytes.substr(0, cut));
    zelk_test_level other(3, 2, 5.0);
    other.level.b_read(r.bfs());
    EXPECT_TRUE(!r.bfs()) << "cut at " << cut;
    EXPECT_EQ(other.level.shape_weights(), vnl_vector<double>(3, 5.0)) << "cut at " << cut;
    EXPECT_EQ(other.level.shape_model_ptr(), &other.shape_model) << "cut at " << cut;
  }
}

TEST_F(zelk_app_model_test, copies_share_the_shape_model_and_clone_the_combined_model)
{
  zelk_test_level t(2, 1);
  // A copy points at the same shape model but holds its own combined model, as the differing
  // addresses show.
  zelk_app_model copy(t.level);
  EXPECT_EQ(copy.shape_model_ptr(), &t.shape_model);
  EXPECT_NE(&copy.model(), &t.level.model());
  std::unique_ptr<trov_app_model_base> c(t.level.clone());
  EXPECT_TRUE(*dynamic_cast<zelk_app_model*>(c.get()) == t.level);
}

TEST_F(zelk_app_model_test, summary)
{
  std::ostringstream os;
  zelk_app_model().print_summary(os);
  const std::string s = os.str();
  // The summary's first 36 characters are the texture model line. Its last 46 are the line saying
  // that no combined model is defined.
  EXPECT_EQ(s.substr(0, 36), "\nTexture Model : zelk_texture_model:");
  EXPECT_NE(s.find("\nCombined Model: No kesp_vector_model defined."), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 46), "\nCombined Model: No kesp_vector_model defined.");
}

TEST_F(zelk_app_model_test, level_changer_record_and_summary)
{
  zelk_app_model_level_changer lc;
  lc.set_allow_mean_changes(true);
  // The record is a version byte followed by the allow-mean-changes flag. The shape level changer
  // set below is not written; the summary names its class.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { lc.b_write(bfs); }), zelk_bytes({0x81, 0xFF}));
  trov_smi_level_changer smi;
  lc.set_shape_level_changer(&smi);
  std::ostringstream os;
  lc.print_summary(os);
  EXPECT_EQ(os.str(), "A trov_smi_level_changer is defined.");

  zelk_record_reader r(zelk_bytes({0x81, 0x00}));
  // Reading 0x00 sets the flag false and also clears the shape level changer pointer, which leaves
  // print_summary with nothing to print.
  lc.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  EXPECT_FALSE(lc.allow_mean_changes());
  EXPECT_EQ(lc.shape_level_changer(), nullptr);
  std::ostringstream empty;
  lc.print_summary(empty);
  EXPECT_EQ(empty.str(), "");
  std::unique_ptr<trov_ami_level_changer> c(lc.clone());
  EXPECT_EQ(c->is_a(), "zelk_app_model_level_changer");
}

TEST_F(zelk_app_model_test, change_level_without_shape_changer_is_a_fresh_fit)
{
  // With false, the level changer has no shape level changer, as asserted below. change_level
  // should then match a fresh fit.
  zelk_mr_app_model mr = zelk_test_mr_model(2, false);
  const fenk_image_2d_of<vxl_byte> image = zelk_test_image();
  fenk_gaussian_pyramid_builder_2d<vxl_byte> builder;
  std::unique_ptr<fenk_image_pyramid> pyr(builder.new_image_pyramid());
  builder.build(*pyr, image);

  zelk_app_model_instance src(mr.level(0));
  src.fit(image, zelk_test_shape(5.0, 10.0, 10.0));
  zelk_app_model_instance dest(mr.level(1));
  zelk_app_model_instance expected(mr.level(1));
  // The expected result picks its pyramid level from the source points through the texture model,
  // then fits that pyramid image starting from the source shape.
  const int L = mr.level(1).texture_model().image_level(src.points(), *pyr);
  expected.fit((*pyr)(L), src.points());

  const zelk_app_model_level_changer& lc = dynamic_cast<const zelk_app_model_level_changer&>(mr.levelChanger());
  ASSERT_EQ(lc.shape_level_changer(), nullptr);
  lc.change_level(dest, 1, src, 0, *pyr);
  EXPECT_EQ(dest.params(), expected.params());
  EXPECT_EQ(dest.shape_instance().params(), expected.shape_instance().params());
  EXPECT_EQ(dest.texture_instance().params(), expected.texture_instance().params());
  EXPECT_EQ(dest.pose(), expected.pose());
}

TEST_F(zelk_app_model_test, change_level_with_shape_changer_moves_the_shape)
{
  // With true, the level changer has a shape level changer, and that changer is what moves the
  // points between levels.
  zelk_mr_app_model mr = zelk_test_mr_model(2, true);
  const fenk_image_2d_of<vxl_byte> image = zelk_test_image();
  fenk_gaussian_pyramid_builder_2d<vxl_byte> builder;
  std::unique_ptr<fenk_image_pyramid> pyr(builder.new_image_pyramid());
  builder.build(*pyr, image);

  zelk_app_model_instance src(mr.level(0));
  src.fit(image, zelk_test_shape(5.0, 10.0, 10.0));
  zelk_app_model_instance dest(mr.level(1));
  mr.levelChanger().change_level(dest, 1, src, 0, *pyr);
  // The test pyramid builder moves no point: the shape lands where it was.
  for (unsigned i = 0; i < 8; ++i)
    EXPECT_NEAR(dest.points().vector()[i], src.points().vector()[i], 1e-6);
  EXPECT_EQ(dest.params().size(), 3u);
}

using zelk_app_model_death = zelk_app_model_test;

TEST_F(zelk_app_model_death, misuse_aborts)
{
  zelk_test_level t(3, 2, 2.0);
  const zelk_app_model& m = t.level;
  vnl_vector<double> x;
  // Each misuse aborts with a message naming the method. Here the shape part is longer than the
  // model's 3 shape parameters, and in the next call the texture part is longer than its 2.
  EXPECT_DEATH(m.combined_vector(x, vec({1, 2, 3, 4}), vec({1})), "zelk_app_model::combined_vector\\(\\)");
  EXPECT_DEATH(m.combined_vector(x, vec({1}), vec({1, 2, 3})), "zelk_app_model::combined_vector\\(\\)");
  vnl_vector<double> b_s, b_t;
  // A combined vector shorter than 3+2 aborts, although extra elements are ignored.
  EXPECT_DEATH(m.split_combined_vector(b_s, b_t, vec({1, 2, 3, 4})), "zelk_app_model::split_combined_vector\\(\\)");
  zelk_app_model short_weights(m);
  // A copy with only 2 weights, for 3 shape parameters, aborts in both methods. The message from
  // combined_vector gives the weight count.
  short_weights.set(t.shape_model, m.model(), vec({1, 1}));
  EXPECT_DEATH(short_weights.combined_vector(x, vec({1, 2, 3}), vec({1})), "shape weights 2");
  EXPECT_DEATH(short_weights.split_combined_vector(b_s, b_t, vec({1, 2, 3, 4, 5})),
               "zelk_app_model::split_combined_vector\\(\\)");

  zelk_app_model unlinked;
  // An unlinked model aborts as soon as it needs the shape model or the combined model.
  EXPECT_DEATH(unlinked.combined_vector(x, vec({1}), vec({1})), "zelk_app_model::shapeModel\\(\\) No model defined.");
  EXPECT_DEATH(unlinked.model(), "zelk_app_model::model\\(\\) No model defined.");
  EXPECT_DEATH(unlinked.n_params(), "zelk_app_model::model\\(\\) No model defined.");
}

TEST_F(zelk_app_model_test, unknown_versions_are_reported_and_leave_the_object)
{
  zelk_test_level t(2, 1);
  zelk_app_model& m = t.level;
  // The version byte of a valid record is replaced with 0x82.
  const std::string model_before = zelk_record_bytes([&](vsl_b_ostream& bfs) { m.b_write(bfs); });
  std::string model_v2 = model_before;
  model_v2[0] = char(0x82);
  bool bad = false;
  // zelk_read_reporting returns the captured error text and sets bad when the stream fails. The
  // model must keep its old content, as the unchanged record shows, and keep its link.
  EXPECT_EQ(zelk_read_reporting(model_v2, [&](vsl_b_istream& is) { m.b_read(is); }, bad),
            "zelk_app_model::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { m.b_write(bfs); }), model_before);
  EXPECT_EQ(m.shape_model_ptr(), &t.shape_model) << "the link to the shape model stays";

  zelk_app_model_level_changer lc;
  lc.set_allow_mean_changes(true);
  EXPECT_EQ(zelk_read_reporting(zelk_bytes({0x82, 0x00}), [&](vsl_b_istream& is) { lc.b_read(is); }, bad),
            "zelk_app_model_level_changer::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  // An unknown version leaves the flag as it was before the read.
  EXPECT_TRUE(lc.allow_mean_changes());
}

TEST_F(zelk_app_model_death, read_model_has_no_shape_model)
{
  zelk_test_level t(2, 1);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { t.level.b_write(bfs); });
  // A model read from a record and never linked aborts on its first use of the shape model.
  EXPECT_DEATH(
    {
      zelk_record_reader r(bytes);
      zelk_app_model m;
      m.b_read(r.bfs());
      vnl_vector<double> x;
      m.combined_vector(x, vec({1, 2}), vec({3}));
    },
    "zelk_app_model::shapeModel\\(\\) No model defined.");
}
