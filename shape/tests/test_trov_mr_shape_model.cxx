// The multi-resolution shape model (one model for all levels, or one per level: set, copies,
// records written by hand, round trips that relink, damaged records) and the shape-instance level
// changer that moves an instance between levels.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_pyramid.h>
#include <kesp_add_all_loaders.h>
#include <kesp_eigen_model.h>
#include <kesp_no_limits.h>
#include <kesp_vector_model_cache.h>
#include <xulp_axis_gaussian.h>

#include "../trov_align_similar_2d.h"
#include "../trov_mr_shape_model.h"
#include "../trov_points_pyramid.h"
#include "../trov_same_points_pyramid_builder.h"
#include "../trov_shape_model.h"
#include "../trov_shape_model_instance.h"
#include "../trov_smi_level_changer.h"
#include "trov_test_util.h"

namespace
{
// A points-pyramid builder whose levels differ: each coarser level halves the coordinates (each
// finer one doubles them) and moves the x of point 0 by `nudge`, a change no similarity can copy.
// It records the levels it was asked about.
class halving_builder : public trov_points_pyramid_builder
{
 public:
  // Always three levels, whatever the pyramid is given.
  int n_levels() const override { return 3; }
  // Returning false makes trov_mr_shape_model keep one shape model per level (checked at 746).
  bool same_on_all_levels() const override { return false; }
  void build(trov_points_pyramid& pyr, const trov_points& points) const override
  {
    // One clone per level, so the pyramid built here is not shared.
    std::vector<trov_points*> v;
    for (int L = 0; L < n_levels(); ++L)
      v.push_back(points.clone());
    pyr.set_levels(v);
  }
  void coarser_points(trov_points& out, const trov_points& in, int level) const override
  {
    // Each step is recorded, so tests can check that the changer moves one level at a time and in
    // which order.
    calls.push_back({"coarser", level});
    // Every coordinate is halved, then only the x of point 0 moves by nudge, because x values come
    // first. With nudge 0.4, an x of 0.5 becomes 0.25 + 0.4 = 0.65.
    out.vector() = in.vector() * 0.5;
    out.vector()[0] += nudge;
  }
  void finer_points(trov_points& out, const trov_points& in, int level) const override
  {
    calls.push_back({"finer", level});
    out.vector() = in.vector() * 2.0;
    out.vector()[0] += nudge;
  }
  std::string is_a() const override { return "halving_builder"; }
  trov_points_pyramid_builder* clone() const override { return new halving_builder(*this); }
  void print_summary(std::ostream& os) const override { os << "halving"; }
  // The record is nudge alone. The recorded calls are not written.
  void b_write(vsl_b_ostream& bfs) const override { vsl_b_write(bfs, nudge); }
  void b_read(vsl_b_istream& bfs) override { vsl_b_read(bfs, nudge); }

  double nudge = 0.0;
  // Mutable because the const conversion methods append to it.
  mutable std::vector<std::pair<std::string, int>> calls;
};

// Four points of a square (x values, then y values) and one unit mode orthogonal to the square's
// translations, scaling and rotation, so that a similarity of a model shape is fitted exactly.
vnl_vector<double> square() { return trov_vec({0.5, -0.5, -0.5, 0.5, 0.5, 0.5, -0.5, -0.5}); }

trov_shape_model make_shape_model(double mean_scale = 1.0)
{
  // With h = 1/sqrt(8), each of the 8 entries of e squares to 1/8, so e has unit length.
  const double h = 1.0 / std::sqrt(8.0);
  vnl_matrix<double> P(8, 1);
  const vnl_vector<double> e = trov_vec({h, -h, -h, h, -h, -h, h, h});
  P.set_column(0, e);
  kesp_eigen_model vm;
  // The mean is the square scaled by mean_scale. Tests use 1 + L, so level 2 gets a mean of three
  // times the square.
  vm.set(P, square() * mean_scale, 1.0, 0.01, trov_vec({4.0}));
  vm.set_params_limiter(kesp_no_limits());
  trov_align_similar_2d aligner;
  trov_points_2d normal;
  normal.set(square());
  // The aligner's normal shape is the unscaled square.
  aligner.setNormal(normal);
  return trov_shape_model(vm, aligner);
}

class mr_shape_model_test : public ::testing::Test
{
 protected:
  static void SetUpTestSuite()
  {
    // Registers every class a shape-model record may name, so reads through base pointers can
    // create them.
    kesp_add_all_loaders();
    vsl_add_to_binary_loader(xulp_axis_gaussian());
    vsl_add_to_binary_loader(trov_align_similar_2d());
    vsl_add_to_binary_loader(trov_same_points_pyramid_builder());
    vsl_add_to_binary_loader(halving_builder());
    vsl_add_to_binary_loader(trov_smi_level_changer());
    vsl_add_to_binary_loader(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
    vsl_add_to_binary_loader(trov_mr_shape_model());
  }

  static const trov_smi_level_changer* changer(const trov_mr_app_model_base& m)
  {
    // Yields null when the model's changer is of another class.
    return dynamic_cast<const trov_smi_level_changer*>(&m.levelChanger());
  }

  // Writes m into a whole binary stream and reads it back into r.
  static bool round_trip(const trov_mr_shape_model& m, trov_mr_shape_model& r)
  {
    // Scoped so that the binary stream is finished before the string is taken from oss.
    std::ostringstream oss;
    {
      vsl_b_ostream bos(&oss);
      vsl_b_write(bos, static_cast<const trov_mr_app_model_base&>(m));
    }
    std::istringstream iss(oss.str());
    vsl_b_istream bis(&iss);
    vsl_b_read(bis, static_cast<trov_mr_app_model_base&>(r));
    // Turns the stream state into a bool: true when no read failed.
    return !(!bis);
  }

  static void expect_same_models(const trov_mr_shape_model& a, const trov_mr_shape_model& b)
  {
    EXPECT_EQ(a.min_level(), b.min_level());
    EXPECT_EQ(a.max_level(), b.max_level());
    EXPECT_EQ(a.single_model(), b.single_model());
    ASSERT_EQ(a.models().size(), b.models().size());
    for (std::size_t i = 0; i < a.models().size(); ++i)
    {
      // Compares each shape model with its own ==, then its mean when present and its default
      // pose. A round trip that dropped or changed a model therefore fails here.
      EXPECT_TRUE(a.models()[i] == b.models()[i]);
      ASSERT_EQ(a.models()[i].has_model(), b.models()[i].has_model());
      if (a.models()[i].has_model())
      {
        EXPECT_EQ(a.models()[i].model().mean(), b.models()[i].model().mean());
      }
      EXPECT_EQ(a.models()[i].defaultPose(), b.models()[i].defaultPose());
    }
  }

  // One image builder passed to every set call in these tests.
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> image_builder_{};
};

TEST_F(mr_shape_model_test, default_model_is_empty)
{
  // A default model has no shape models, yet it reports levels 0 to 0, one level and a single
  // model. shapeModel(0) therefore aborts (checked at 723).
  const trov_mr_shape_model m;
  EXPECT_TRUE(m.models().empty());
  EXPECT_EQ(0, m.min_level());
  EXPECT_EQ(0, m.max_level());
  EXPECT_EQ(1, m.n_levels());
  EXPECT_TRUE(m.single_model());
  std::ostringstream oss;
  oss << static_cast<const trov_mr_app_model_base&>(m);
  EXPECT_EQ("trov_mr_shape_model: \n  No fenk_image_pyramid_builder defined.\n"
            "  No trov_points_pyramid_builder defined.\n  No trov_ami_level_changer defined.\n"
            "  Valid Model Levels: 0 to 0\n",
            oss.str());
  EXPECT_DEATH(m.shapeModel(0), "trov_mr_shape_model::shapeModel\\(\\) No shape model for level 0");
}

TEST_F(mr_shape_model_test, set_with_the_same_points_on_all_levels_keeps_one_model)
{
  trov_mr_shape_model m;
  trov_same_points_pyramid_builder ppb;
  ppb.set_n_levels(4);
  // A builder with the same points on all levels gives one shape model for all levels. A level
  // count of 4 gives levels 0 to 3.
  m.set(4, image_builder_, ppb, trov_smi_level_changer());
  EXPECT_EQ(0, m.min_level());
  EXPECT_EQ(3, m.max_level());
  EXPECT_TRUE(m.single_model());
  ASSERT_EQ(1u, m.models().size());
  // Every level returns that one model.
  EXPECT_EQ(&m.models()[0], &m.level(3));
  EXPECT_EQ(&m.models()[0], &m.shapeModel(0));
  // set links the changer to the model's own clone of the builder.
  EXPECT_EQ(&m.pointsPyrBuilder(), changer(m)->pointsPyrBuilder());
  EXPECT_EQ(image_builder_.is_a(), m.imagePyrBuilder().is_a());
}

TEST_F(mr_shape_model_test, set_with_levels_that_differ_keeps_one_model_per_level)
{
  trov_mr_shape_model m;
  // The halving builder's levels differ, so there is one shape model for each of the 4 levels.
  m.set(4, image_builder_, halving_builder(), trov_smi_level_changer());
  EXPECT_FALSE(m.single_model());
  ASSERT_EQ(4u, m.models().size());
  EXPECT_EQ(&m.models()[2], &m.level(2));
  const trov_mr_shape_model& cm = m;
  EXPECT_EQ(&cm.models()[3], &cm.level(3));
  EXPECT_EQ(&m.pointsPyrBuilder(), changer(m)->pointsPyrBuilder());
  // Levels outside 0 to 3 abort, and the message names the level.
  EXPECT_DEATH(m.shapeModel(4), "trov_mr_shape_model::shapeModel\\(\\) No shape model for level 4");
  EXPECT_DEATH(m.shapeModel(-1), "trov_mr_shape_model::shapeModel\\(\\) No shape model for level -1");

  // Setting again keeps the models already there and drops the surplus ones.
  m.shapeModel(0) = make_shape_model();
  // Going to two levels keeps model 0, which is set, and model 1, which is still empty, and drops
  // the rest.
  m.set(2, image_builder_, halving_builder(), trov_smi_level_changer());
  ASSERT_EQ(2u, m.models().size());
  EXPECT_TRUE(m.models()[0].has_model());
  EXPECT_FALSE(m.models()[1].has_model());
  // Switching to a builder with the same points on all levels keeps only the first model.
  m.set(3, image_builder_, trov_same_points_pyramid_builder(), trov_smi_level_changer());
  ASSERT_EQ(1u, m.models().size());
  EXPECT_TRUE(m.models()[0].has_model());
}

TEST_F(mr_shape_model_test, set_with_a_number_of_levels_uses_default_builder_and_changer)
{
  trov_mr_shape_model m;
  m.setImagePyrBuilder(image_builder_);
  // A count alone installs the default same-points builder and a default changer that does not
  // allow mean changes. The image builder set at 769 is left in place.
  m.set(3);
  EXPECT_EQ(2, m.max_level());
  EXPECT_TRUE(m.single_model());
  EXPECT_EQ(1u, m.models().size());
  EXPECT_EQ("trov_same_points_pyramid_builder", m.pointsPyrBuilder().is_a());
  ASSERT_NE(nullptr, changer(m));
  EXPECT_FALSE(changer(m)->allow_mean_changes());
  EXPECT_EQ(&m.pointsPyrBuilder(), changer(m)->pointsPyrBuilder());
  EXPECT_TRUE(m.has_image_pyr_builder()); // left as it was
}

TEST_F(mr_shape_model_test, copies_are_deep_and_relinked)
{
  trov_mr_shape_model m;
  m.set(3, image_builder_, halving_builder(), trov_smi_level_changer());
  for (int L = 0; L < 3; ++L)
    m.shapeModel(L) = make_shape_model(1.0 + L);
  // Deep copy: the copy's shape models own their own model objects (checked at 789), and its
  // changer is linked to its own builder.
  const trov_mr_shape_model copy(m);
  expect_same_models(m, copy);
  EXPECT_NE(&m.shapeModel(1).model(), &copy.shapeModel(1).model());
  EXPECT_NE(&m.pointsPyrBuilder(), &copy.pointsPyrBuilder());
  EXPECT_EQ(&copy.pointsPyrBuilder(), changer(copy)->pointsPyrBuilder());

  std::unique_ptr<trov_mr_app_model_base> cl(m.clone());
  EXPECT_EQ("trov_mr_shape_model", cl->is_a());
  EXPECT_EQ(&cl->pointsPyrBuilder(), changer(*cl)->pointsPyrBuilder());

  trov_mr_shape_model assigned;
  // assigned starts with five levels of its own. Assignment replaces all of them.
  assigned.set(5);
  assigned = m;
  expect_same_models(m, assigned);
  EXPECT_EQ(&assigned.pointsPyrBuilder(), changer(assigned)->pointsPyrBuilder());
}

TEST_F(mr_shape_model_test, one_model_for_all_levels_round_trips_and_relinks)
{
  trov_mr_shape_model m;
  trov_same_points_pyramid_builder ppb;
  m.set(5, image_builder_, ppb, trov_smi_level_changer());
  m.shapeModel(0) = make_shape_model();
  trov_smi_level_changer allowing;
  allowing.set_allow_mean_changes(true);
  // Replacing the changer after set still links it to the model's builder.
  m.setLevelChanger(allowing);

  trov_mr_shape_model r;
  // r starts with another builder and two models, one per level. The read replaces all of this.
  r.set(2, image_builder_, halving_builder(), trov_smi_level_changer());
  ASSERT_TRUE(round_trip(m, r));
  expect_same_models(m, r);
  EXPECT_EQ(4, r.max_level());
  // One model serves all five levels 0 to 4, so levels 0 and 4 return the same object.
  EXPECT_EQ(&r.shapeModel(0), &r.shapeModel(4));
  EXPECT_EQ("trov_same_points_pyramid_builder", r.pointsPyrBuilder().is_a());
  EXPECT_EQ(5, r.pointsPyrBuilder().n_levels());
  EXPECT_EQ(image_builder_.is_a(), r.imagePyrBuilder().is_a());
  ASSERT_NE(nullptr, changer(r));
  EXPECT_TRUE(changer(r)->allow_mean_changes());
  EXPECT_EQ(&r.pointsPyrBuilder(), changer(r)->pointsPyrBuilder());
}

TEST_F(mr_shape_model_test, one_model_per_level_round_trips_through_the_pointer_loader)
{
  trov_mr_shape_model m;
  m.set(3, image_builder_, halving_builder(), trov_smi_level_changer());
  for (int L = 0; L < 3; ++L)
    m.shapeModel(L) = make_shape_model(1.0 + L);

  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    // Writing through a base pointer stores the class name. The read at 843 creates a
    // trov_mr_shape_model from it, which was registered at 666.
    vsl_b_write(bos, static_cast<const trov_mr_app_model_base*>(&m));
  }
  std::istringstream iss(oss.str());
  vsl_b_istream bis(&iss);
  trov_mr_app_model_base* read = nullptr;
  vsl_b_read(bis, read);
  ASSERT_FALSE(!bis);
  std::unique_ptr<trov_mr_app_model_base> owner(read);
  auto* r = dynamic_cast<trov_mr_shape_model*>(read);
  ASSERT_NE(nullptr, r);
  expect_same_models(m, *r);
  // Level 2 was built with a mean scale of 1 + 2 = 3.
  EXPECT_EQ(3.0 * square(), r->shapeModel(2).model().mean());
  EXPECT_EQ("halving_builder", r->pointsPyrBuilder().is_a());
  EXPECT_EQ(&r->pointsPyrBuilder(), changer(*r)->pointsPyrBuilder());
}

TEST_F(mr_shape_model_test, files_round_trip)
{
  trov_mr_shape_model m;
  m.set(2, image_builder_, halving_builder(), trov_smi_level_changer());
  // Only level 1 gets a model, so an empty level-0 model must round-trip as empty.
  m.shapeModel(1) = make_shape_model();
  const std::string path = std::string(ORVANE_TEST_TMP_DIR) + "/mr_shape_model.bin";
  ASSERT_TRUE(m.write_to_file(path));
  trov_mr_shape_model r;
  ASSERT_TRUE(r.read_from_file(path));
  expect_same_models(m, r);
  EXPECT_EQ(&r.pointsPyrBuilder(), changer(r)->pointsPyrBuilder());
}

// Records written out by hand.
const std::string null_ptr = trov_string_bytes("VSL_NULL_PTR");

TEST_F(mr_shape_model_test, record_bytes)
{
  const trov_mr_shape_model empty;
  // The shape model's own version comes first, then the base record. That record is its version
  // and three null objects, followed by the level and model fields and the single-model flag.
  const std::string empty_bytes = trov_bytes({0x81, 0x81}) + null_ptr + null_ptr + null_ptr +
                                  trov_bytes({0x80, 0x80, 0x80, 0xFF});
  EXPECT_EQ(empty_bytes, trov_record_bytes([&](vsl_b_ostream& os) { empty.b_write(os); }));

  // set(2): the default builder (5 levels) and changer, and one empty shape model.
  trov_mr_shape_model m;
  m.set(2);
  const std::string empty_shape_model = trov_bytes({0x81}) + null_ptr + null_ptr + trov_bytes({0x82, 0x80}) + null_ptr;
  const std::string bytes = trov_bytes({0x81, 0x81}) + null_ptr +
                            trov_string_bytes("trov_same_points_pyramid_builder") + trov_bytes({0x81, 0x85}) +
                            trov_string_bytes("trov_smi_level_changer") + trov_bytes({0x81, 0x00}) +
                            trov_bytes({0x80, 0x81, 0x81}) + empty_shape_model + trov_bytes({0xFF});
  EXPECT_EQ(bytes, trov_record_bytes([&](vsl_b_ostream& os) { m.b_write(os); }));

  // Read back from the hand-written bytes.
  std::istringstream iss(trov_stream_with(bytes));
  vsl_b_istream bis(&iss);
  trov_mr_shape_model r;
  r.b_read(bis);
  ASSERT_FALSE(!bis);
  // Two levels written as 0 to 1, so max_level is 1, with one empty model.
  EXPECT_EQ(1, r.max_level());
  EXPECT_EQ(1u, r.models().size());
  EXPECT_FALSE(r.models()[0].has_model());
  EXPECT_EQ(&r.pointsPyrBuilder(), changer(r)->pointsPyrBuilder());
}

TEST_F(mr_shape_model_test, single_model_is_printed_whatever_the_min_level)
{
  // Levels 1 to 2 and one empty model.
  const std::string empty_shape_model = trov_bytes({0x81}) + null_ptr + null_ptr + trov_bytes({0x82, 0x80}) + null_ptr;
  // Levels 1 to 2, one model and the single-model flag set, so n_levels() is 2 - 1 + 1 = 2.
  const std::string bytes = trov_bytes({0x81, 0x81}) + null_ptr + null_ptr + null_ptr +
                            trov_bytes({0x81, 0x82, 0x81}) + empty_shape_model + trov_bytes({0xFF});
  std::istringstream iss(trov_stream_with(bytes));
  vsl_b_istream bis(&iss);
  trov_mr_shape_model r;
  r.b_read(bis);
  ASSERT_FALSE(!bis);
  EXPECT_EQ(1, r.min_level());
  EXPECT_EQ(2, r.n_levels());

  std::ostringstream model_text;
  model_text << static_cast<const trov_app_model_base&>(r.models()[0]);
  std::ostringstream oss;
  r.print_summary(oss);
  // A single model is printed once, after "Single shape model : ", as its own text.
  EXPECT_NE(std::string::npos, oss.str().find("Valid Model Levels: 1 to 2\nSingle shape model : " + model_text.str()))
    << oss.str();

  trov_mr_shape_model two;
  two.set(2, image_builder_, halving_builder(), trov_smi_level_changer());
  std::ostringstream two_text;
  two.print_summary(two_text);
  const std::string t = two_text.str();
  EXPECT_EQ(std::string::npos, t.find("Single shape model"));
  // With one model per level, each is printed after "Level L: ".
  EXPECT_NE(std::string::npos, t.find("Valid Model Levels: 0 to 1\nLevel 0: trov_shape_model: "));
  EXPECT_NE(std::string::npos, t.find("\nLevel 1: trov_shape_model: "));
}

TEST_F(mr_shape_model_test, damaged_records_leave_the_model_as_it_was)
{
  const std::string base = trov_bytes({0x81}) + null_ptr + null_ptr + null_ptr;
  const std::string empty_shape_model = trov_bytes({0x81}) + null_ptr + null_ptr + trov_bytes({0x82, 0x80}) + null_ptr;
  struct damaged
  {
    const char* what;
    std::string bytes;
  };
  // At 957 the shape model's version is put before each case, so each case begins with the base
  // record. The fields after it are min level, max level, model count, the models and the
  // single-model flag.
  const std::vector<damaged> cases = {
    {"negative min level", base + trov_bytes({0xFF, 0x80, 0x80, 0xFF})},
    {"max below min", base + trov_bytes({0x82, 0x81, 0x80, 0xFF})},
    {"max level too high", base + trov_bytes({0x80, 0x00, 0x88, 0x80, 0xFF})}, // 1024
    {"too few models", base + trov_bytes({0x80, 0x81, 0x81}) + empty_shape_model + trov_bytes({0x00})},
    {"count beyond the stream", base + trov_bytes({0x80, 0x80, 0x7F, 0x7F, 0x7F, 0x8F}) + empty_shape_model},
    {"truncated model", base + trov_bytes({0x80, 0x80, 0x81, 0x81}) + null_ptr},
    {"missing flag", base + trov_bytes({0x80, 0x80, 0x81}) + empty_shape_model},
    {"unknown changer", trov_bytes({0x81}) + null_ptr + null_ptr + trov_string_bytes("no_such_changer")},
  };
  for (const damaged& c : cases)
  {
    SCOPED_TRACE(c.what);
    trov_mr_shape_model m;
    m.set(2, image_builder_, halving_builder(), trov_smi_level_changer());
    m.shapeModel(1) = make_shape_model();
    // The builder's address is kept so the test can show that a failed read leaves the same
    // builder object.
    const trov_points_pyramid_builder* ppb = &m.pointsPyrBuilder();

    std::istringstream iss(trov_stream_with(trov_bytes({0x81}) + c.bytes));
    vsl_b_istream bis(&iss);
    ::testing::internal::CaptureStderr();
    m.b_read(bis);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Every failure leaves the levels, the per-level mode, both models, the builder object and the
    // changer's link as they were.
    EXPECT_TRUE(!bis);
    EXPECT_EQ(1, m.max_level());
    EXPECT_FALSE(m.single_model());
    ASSERT_EQ(2u, m.models().size());
    EXPECT_TRUE(m.models()[1].has_model());
    EXPECT_EQ(ppb, &m.pointsPyrBuilder());
    EXPECT_EQ(ppb, changer(m)->pointsPyrBuilder());
  }
}

TEST_F(mr_shape_model_test, level_errors_are_named)
{
  const std::string base = trov_bytes({0x81}) + null_ptr + null_ptr + null_ptr;
  std::istringstream iss(trov_stream_with(trov_bytes({0x81}) + base + trov_bytes({0x80, 0x82, 0x81}) +
                                          trov_bytes({0x81}) + null_ptr + null_ptr + trov_bytes({0x82, 0x80}) +
                                          null_ptr + trov_bytes({0x00})));
  vsl_b_istream bis(&iss);
  trov_mr_shape_model m;
  ::testing::internal::CaptureStderr();
  m.b_read(bis);
  // One model for levels 0 to 2 in per-level mode is refused, and the message names both the count
  // and the range.
  EXPECT_EQ("I/O ERROR: trov_mr_shape_model::b_read(vsl_b_istream&)\n"
            "           1 shape models for levels 0 to 2\n",
            ::testing::internal::GetCapturedStderr());
}

TEST_F(mr_shape_model_test, unknown_version_is_reported_and_leaves_the_model)
{
  trov_mr_shape_model m;
  m.set(2, image_builder_, halving_builder(), trov_smi_level_changer());
  m.shapeModel(0) = make_shape_model();
  // The whole record before and after the refused read must match, showing nothing changed.
  const std::string before = trov_record_of(m);
  bool bad = false;
  EXPECT_EQ(trov_read_reporting(trov_bytes({0x82}), [&](vsl_b_istream& is) { m.b_read(is); }, bad),
            "trov_mr_shape_model::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  EXPECT_EQ(trov_record_of(m), before);
}

// ---------------------------------------------------------------------------------------------
// The shape-instance level changer

class level_changer_test : public mr_shape_model_test
{
 protected:
  void SetUp() override
  {
    // Runs before each test. The source holds parameter 0.3 and pose {2.0, 0.5, 3.0, 4.0}; the
    // destination uses the same model.
    model_ = make_shape_model();
    src_.set_model(model_);
    src_.set_params(trov_vec({0.3}));
    src_.pose(trov_vec({2.0, 0.5, 3.0, 4.0}));
    dest_.set_model(model_);
  }
  trov_shape_model model_;
  trov_shape_model_instance src_;
  trov_shape_model_instance dest_;
  // Left empty in every test below.
  fenk_image_pyramid image_pyramid_;
};

TEST_F(level_changer_test, same_points_on_all_levels_copies_pose_and_parameters)
{
  const trov_same_points_pyramid_builder ppb;
  trov_smi_level_changer changer;
  changer.setPointsPyrBuilder(&ppb);
  // With the same points on all levels, the pose and parameters are copied unchanged for any pair
  // of levels, here 0 to 3. No mean override is set.
  changer.change_level(dest_, 3, src_, 0, image_pyramid_);
  EXPECT_EQ(src_.pose(), dest_.pose());
  EXPECT_EQ(src_.params(), dest_.params());
  EXPECT_TRUE(dest_.vmInstance().mean_override().empty());

  // With mean changes allowed the source's mean in use goes along.
  const vnl_vector<double> moved = square() * 1.5;
  src_.setMean(moved);
  changer.set_allow_mean_changes(true);
  // Once mean changes are allowed, the mean the source is using is also carried across, here from
  // level 4 to level 1.
  changer.change_level(dest_, 1, src_, 4, image_pyramid_);
  EXPECT_EQ(moved, dest_.vmInstance().mean());
}

TEST_F(level_changer_test, equal_levels_copy_without_touching_the_mean)
{
  halving_builder ppb;
  trov_smi_level_changer changer;
  changer.setPointsPyrBuilder(&ppb);
  changer.set_allow_mean_changes(true);
  src_.setMean(square() * 1.5);
  // Equal levels are copied outright. The builder is never asked, and the mean is left alone even
  // though mean changes are allowed.
  changer.change_level(dest_, 1, src_, 1, image_pyramid_);
  EXPECT_EQ(src_.pose(), dest_.pose());
  EXPECT_EQ(src_.params(), dest_.params());
  EXPECT_TRUE(dest_.vmInstance().mean_override().empty());
  EXPECT_TRUE(ppb.calls.empty());
}

TEST_F(level_changer_test, coarser_levels_are_reached_one_level_at_a_time)
{
  halving_builder ppb;
  trov_smi_level_changer changer;
  changer.setPointsPyrBuilder(&ppb);
  // Going from 0 to 2 calls coarser_points for levels 0 and 1 in turn, each starting from the
  // level just reached.
  changer.change_level(dest_, 2, src_, 0, image_pyramid_);
  const std::vector<std::pair<std::string, int>> expected = {{"coarser", 0}, {"coarser", 1}};
  EXPECT_EQ(expected, ppb.calls);

  // The points carried two levels up are a similarity of a model shape: the fit finds them.
  const vnl_vector<double> target = src_.points().vector() * 0.25;
  for (unsigned i = 0; i < target.size(); ++i)
    EXPECT_NEAR(target[i], dest_.points().vector()[i], 1e-9);
  EXPECT_NEAR(0.3, dest_.params()[0], 1e-9);
  // The parameter stays 0.3 because a pure scaling is absorbed by the pose. Each pose entry is
  // quartered: 2.0 to 0.5, 0.5 to 0.125, 3.0 to 0.75 and 4.0 to 1.0.
  EXPECT_NEAR(0.5, dest_.pose()[0], 1e-9);
  EXPECT_NEAR(0.125, dest_.pose()[1], 1e-9);
  EXPECT_NEAR(0.75, dest_.pose()[2], 1e-9);
  EXPECT_NEAR(1.0, dest_.pose()[3], 1e-9);
}

TEST_F(level_changer_test, finer_levels_are_reached_one_level_at_a_time)
{
  halving_builder ppb;
  trov_smi_level_changer changer;
  changer.setPointsPyrBuilder(&ppb);
  // Going from 3 to 1 calls finer_points for levels 3 and then 2, so the points are doubled twice,
  // which is four times.
  changer.change_level(dest_, 1, src_, 3, image_pyramid_);
  const std::vector<std::pair<std::string, int>> expected = {{"finer", 3}, {"finer", 2}};
  EXPECT_EQ(expected, ppb.calls);
  const vnl_vector<double> target = src_.points().vector() * 4.0;
  for (unsigned i = 0; i < target.size(); ++i)
    EXPECT_NEAR(target[i], dest_.points().vector()[i], 1e-9);
}

TEST_F(level_changer_test, fits_with_three_iterations)
{
  // A target no model shape matches: the fit after three iterations equals that of fitToPoints.
  halving_builder ppb;
  // With a nudge of 0.4 the target is no similarity of a model shape. The result must equal,
  // exactly and not only nearly, a three-iteration fitToPoints.
  ppb.nudge = 0.4;
  trov_smi_level_changer changer;
  changer.setPointsPyrBuilder(&ppb);
  changer.change_level(dest_, 1, src_, 0, image_pyramid_);

  trov_points_2d carried;
  // Rebuilds the carried points by hand: one halving, then 0.4 added to the x of point 0.
  carried.set(src_.points().vector() * 0.5);
  carried.vector()[0] += 0.4;
  trov_shape_model_instance fitted(model_);
  fitted.fitToPoints(carried, 3);
  EXPECT_EQ(fitted.params(), dest_.params());
  EXPECT_EQ(fitted.pose(), dest_.pose());
}

TEST_F(level_changer_test, allowed_mean_change_makes_the_model_points_match_the_target)
{
  halving_builder ppb;
  ppb.nudge = 0.4;
  trov_smi_level_changer changer;
  changer.setPointsPyrBuilder(&ppb);
  changer.set_allow_mean_changes(true);
  // With mean changes allowed, a mean override is set so that the model points match the aligned
  // target to within 1e-12.
  changer.change_level(dest_, 2, src_, 0, image_pyramid_);
  EXPECT_FALSE(dest_.vmInstance().mean_override().empty());
  const vnl_vector<double> aligned = dest_.aligned_target().vector();
  const vnl_vector<double> model_pts = dest_.model_points().vector();
  for (unsigned i = 0; i < aligned.size(); ++i)
    EXPECT_NEAR(aligned[i], model_pts[i], 1e-12);

  // And the image-frame points reproduce the carried points.
  vnl_vector<double> carried = src_.points().vector() * 0.5;
  carried[0] += 0.4;
  carried *= 0.5;
  carried[0] += 0.4;
  for (unsigned i = 0; i < carried.size(); ++i)
    EXPECT_NEAR(carried[i], dest_.points().vector()[i], 1e-9);
}

TEST_F(level_changer_test, record_print_and_missing_builder)
{
  trov_smi_level_changer changer;
  const halving_builder ppb;
  changer.setPointsPyrBuilder(&ppb);
  changer.set_allow_mean_changes(true);
  // The record is the version and the mean-change flag, 0xFF for true. The builder link is not
  // written.
  EXPECT_EQ(trov_bytes({0x81, 0xFF}), trov_record_bytes([&](vsl_b_ostream& os) { changer.b_write(os); }));

  // Copies and clones keep the same builder pointer instead of cloning the builder, which the
  // changer does not own.
  const trov_smi_level_changer copy(changer);
  EXPECT_EQ(&ppb, copy.pointsPyrBuilder());
  std::unique_ptr<trov_ami_level_changer> cl(changer.clone());
  EXPECT_EQ(&ppb, cl->pointsPyrBuilder());

  std::istringstream iss(trov_stream_with(trov_bytes({0x81, 0x00})));
  vsl_b_istream bis(&iss);
  // Reading clears the link and takes the flag from the record.
  changer.b_read(bis);
  ASSERT_FALSE(!bis);
  EXPECT_EQ(nullptr, changer.pointsPyrBuilder()); // linked again by its owner
  EXPECT_FALSE(changer.allow_mean_changes());

  std::ostringstream oss;
  oss << static_cast<const trov_ami_level_changer&>(changer);
  // The changer prints its builder's line, or "No ... defined." when unlinked, followed by the
  // mean-change setting.
  EXPECT_EQ("trov_smi_level_changer: No trov_points_pyramid_builder defined.\n  Changes to mean not allowed.\n",
            oss.str());
  changer.setPointsPyrBuilder(&ppb);
  changer.set_allow_mean_changes(true);
  std::ostringstream linked;
  changer.print_summary(linked);
  EXPECT_EQ("halving_builder: halving\nChanges to mean allowed.\n", linked.str());

  trov_smi_level_changer unlinked;
  // change_level without a linked builder aborts with this message.
  EXPECT_DEATH(unlinked.change_level(dest_, 1, src_, 0, image_pyramid_),
               "trov_smi_level_changer::change_level\\(\\) No points pyramid builder linked\\.");
}

TEST_F(level_changer_test, unknown_version_is_reported_and_leaves_the_changer)
{
  trov_smi_level_changer changer;
  changer.set_allow_mean_changes(true);
  bool bad = false;
  // Version 2 is refused, and the flag set at 1164 stays true.
  EXPECT_EQ(trov_read_reporting(trov_bytes({0x82, 0x00}), [&](vsl_b_istream& is) { changer.b_read(is); }, bad),
            "trov_smi_level_changer::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  EXPECT_TRUE(changer.allow_mean_changes());
}
} // namespace
