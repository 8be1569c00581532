// The multi-resolution shape-model builder: its unconfigured state, set and set_with_n_levels,
// builds of one model for all levels and of one model per level (and which of the two when the
// builder and the model disagree), refused builds, copies, printing, the record and its damage,
// and its registration.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_no_limits.h>
#include <trov_add_all_loaders.h>
#include <trov_align_similar_2d.h>
#include <trov_mr_shape_model.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_points_2d.h>
#include <trov_points_pyramid.h>
#include <trov_same_points_pyramid_builder.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_model_instance.h>
#include <trov_smi_level_changer.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <vul/vul_file.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>
#include <vxl_config.h>

#include "shape_builder_test_util.h"
#include "training_test_util.h"

namespace
{
using sbt::vector_list;
// The image-pyramid builder passed to every set call. Its class name is also searched for in
// records to find the single-model flag, which is written just before it.
typedef fenk_gaussian_pyramid_builder_2d<vxl_byte> byte_pyramid_builder;

//: Three levels; level L holds the points scaled by 0.5^L about (100, 0), so every level has a
//  pose of its own.
class halving_pyramid_builder : public trov_points_pyramid_builder
{
 public:
  // This fixed count matches the three levels built below. A builder set with this pyramid
  // therefore has levels 0..2.
  int n_levels() const override { return 3; }
  // Reporting false is what makes set record one model per level.
  bool same_on_all_levels() const override { return false; }
  // Clones of level_points for L = 0, 1 and 2 are handed to the pyramid in that order, finest
  // first.
  void build(trov_points_pyramid& pyramid, const trov_points& points) const override
  {
    std::vector<trov_points*> levels;
    for (int L = 0; L < 3; ++L)
      levels.push_back(level_points(points, L).clone());
    pyramid.set_levels(levels);
  }
  // Both conversions copy the vector unchanged and ignore the level argument.
  void coarser_points(trov_points& out, const trov_points& in, int) const override { out.vector() = in.vector(); }
  void finer_points(trov_points& out, const trov_points& in, int) const override { out.vector() = in.vector(); }
  std::string is_a() const override { return "halving_pyramid_builder"; }
  trov_points_pyramid_builder* clone() const override { return new halving_pyramid_builder(*this); }
  void print_summary(std::ostream& os) const override { os << "halving"; }
  // The record is a single short. b_read reads it and throws it away, so any value round-trips
  // through the loader.
  void b_write(vsl_b_ostream& bfs) const override { vsl_b_write(bfs, short(1)); }
  void b_read(vsl_b_istream& bfs) override
  {
    short v = 0;
    vsl_b_read(bfs, v);
  }

  // The first n entries are the x coordinates. Only x is shifted about 100 before scaling and back
  // after; y is scaled about 0. Example: (120, 40) at L = 1 becomes (20, 40), then (10, 20), then
  // (110, 20).
  static trov_points_2d level_points(const trov_points& points, int L)
  {
    trov_points_2d p;
    p.set(points.vector());
    // The number of points, half the vector's length.
    const unsigned n = unsigned(p.vector().size() / 2);
    for (unsigned i = 0; i < n; ++i)
      p.vector()[i] -= 100.0;
    p.scale_by(std::pow(0.5, L));
    for (unsigned i = 0; i < n; ++i)
      p.vector()[i] += 100.0;
    return p;
  }
};

// The static flag means that calls from several tests add each loader only once. Reading a record
// that names these builders needs them registered first.
void register_loaders()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  sbt::register_library_loaders();
  vsl_add_to_binary_loader(byte_pyramid_builder());
  vsl_add_to_binary_loader(halving_pyramid_builder());
}

using sbt::printed;

// The bytes that a null polymorphic pointer leaves in a record. They are used to assemble expected
// records by hand.
std::string null_ptr() { return trov_string_bytes("VSL_NULL_PTR"); }

//: The record of a builder set with the halving pyramid builder, with the given single-model flag.
std::string halving_record(bool single)
{
  // Configured with set and the halving pyramid, so the record written here has its single-model
  // flag cleared, as the test of set shows.
  trov_mr_shape_model_builder b;
  b.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), false);
  std::string bytes = sbt::record_of(b);
  // The flag is the byte after the two level ints, which follow the level builders.
  const std::string levels_and_flag = trov_bytes({0x80, 0x82, 0x00});
  // The image-pyramid builder's class name directly follows the flag, so it gives the flag's place
  // at at - 1.
  const std::size_t at = bytes.find(trov_string_bytes("fenk_gaussian_pyramid_builder_2d<vxl_byte>"));
  // The three bytes before the name must be the expected levels and flag; otherwise the overwrite
  // below would hit some other byte.
  EXPECT_EQ(bytes.substr(at - 3, 3), levels_and_flag);
  // Writing 0xFF or 0x00 lets a test read back a builder whose flag disagrees with its pyramid.
  bytes[at - 1] = single ? char(0xFF) : char(0x00);
  return bytes;
}

trov_mr_shape_model_builder read_builder(const std::string& record)
{
  // The stream must read without error, but the builder is returned whatever it holds.
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  trov_mr_shape_model_builder b;
  vsl_b_read(is, b);
  EXPECT_FALSE(!is);
  return b;
}
} // namespace

TEST(trov_mr_shape_model_builder, a_default_builder_is_unconfigured_and_prints_safely)
{
  const trov_mr_shape_model_builder b;
  EXPECT_EQ(b.min_level(), 0);
  EXPECT_EQ(b.max_level(), -1);
  // An unconfigured builder reports one model, although it has no level builders and its levels
  // form the empty range 0..-1.
  EXPECT_TRUE(b.single_model());
  EXPECT_TRUE(b.level_builders().empty());
  EXPECT_EQ(b.pointsPyrBuilder(), nullptr);
  EXPECT_EQ(b.imagePyrBuilder(), nullptr);
  EXPECT_EQ(b.levelChanger(), nullptr);
  EXPECT_EQ(b.is_a(), "trov_mr_shape_model_builder");
  EXPECT_EQ(printed(b), "trov_mr_shape_model_builder: \n"
                        "  Levels: 0..-1\n"
                        "  No fenk_image_pyramid_builder defined.\n"
                        "  No trov_points_pyramid_builder defined.\n"
                        "  No trov_ami_level_changer defined.\n");
  // new_model works even unconfigured. The caller owns the result.
  std::unique_ptr<trov_mr_app_model_base> m(b.new_model());
  EXPECT_EQ(m->is_a(), "trov_mr_shape_model");
}

TEST(trov_mr_shape_model_builder, set_with_n_levels_builds_one_model_for_all_levels)
{
  trov_mr_shape_model_builder b;
  // set_with_n_levels makes its own same-points pyramid builder with the given count, so the
  // builder reports one model. The last argument ends up as the level changer's
  // allow_mean_changes.
  b.set_with_n_levels(sbt::similarity_builder(), 5, byte_pyramid_builder(), true);
  EXPECT_EQ(b.min_level(), 0);
  EXPECT_EQ(b.max_level(), 4);
  EXPECT_TRUE(b.single_model());
  // One level builder is held for each level in 0..4, even though only one model is built.
  EXPECT_EQ(b.level_builders().size(), 5u);
  ASSERT_NE(b.pointsPyrBuilder(), nullptr);
  EXPECT_EQ(b.pointsPyrBuilder()->is_a(), "trov_same_points_pyramid_builder");
  EXPECT_EQ(b.pointsPyrBuilder()->n_levels(), 5);
  ASSERT_NE(b.levelChanger(), nullptr);
  EXPECT_EQ(b.levelChanger()->is_a(), "trov_smi_level_changer");
  EXPECT_TRUE(static_cast<const trov_smi_level_changer*>(b.levelChanger())->allow_mean_changes());
  EXPECT_EQ(b.imagePyrBuilder()->is_a(), "fenk_gaussian_pyramid_builder_2d<vxl_byte>");

  // Printed: the levels and one level builder.
  const std::string s = printed(b);
  EXPECT_NE(s.find("\n  Levels: 0..4\n  trov_shape_model_builder: "), std::string::npos) << s;
  // The first and last matches being the same place means exactly one level builder is printed,
  // although five are held.
  EXPECT_EQ(s.find("trov_shape_model_builder: "), s.rfind("trov_shape_model_builder: ")) << s;
  EXPECT_NE(s.find("\n  trov_smi_level_changer: "), std::string::npos) << s;

  const vector_list shapes = sbt::training_shapes(6);
  sbt::memory_examples examples(shapes);
  trov_mr_shape_model model;
  ASSERT_TRUE(b.build(model, examples));
  EXPECT_EQ(model.min_level(), 0);
  EXPECT_EQ(model.max_level(), 4);
  EXPECT_TRUE(model.single_model());
  ASSERT_EQ(model.models().size(), 1u);
  EXPECT_EQ(model.pointsPyrBuilder().is_a(), "trov_same_points_pyramid_builder");
  EXPECT_EQ(model.imagePyrBuilder().is_a(), "fenk_gaussian_pyramid_builder_2d<vxl_byte>");
  EXPECT_EQ(model.levelChanger().is_a(), "trov_smi_level_changer");
  // Every level returns the same object, so the one model is shared.
  EXPECT_EQ(&model.shapeModel(4), &model.shapeModel(0));

  trov_shape_model expected;
  ASSERT_TRUE(sbt::similarity_builder().build_from_vectors(expected, shapes.data(), 6));
  // Equal records show that the shared model is exactly the plain shape builder's model of the
  // unscaled shapes.
  EXPECT_EQ(sbt::record_of(model.shapeModel(0)), sbt::record_of(expected));
  // The level builder used keeps the mean as its aligner's reference.
  EXPECT_EQ(b.level_builders()[0].aligner().normal().vector(), expected.aligner().normal().vector());
}

TEST(trov_mr_shape_model_builder, points_that_differ_by_level_give_one_model_per_level)
{
  trov_mr_shape_model_builder b;
  b.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), false);
  EXPECT_EQ(b.max_level(), 2);
  EXPECT_FALSE(b.single_model());

  const vector_list shapes = sbt::training_shapes(5);
  sbt::memory_examples examples(shapes);
  // An example with an empty vector is named and left out. The build still succeeds on the other
  // five.
  examples.add("empty.pts", vnl_vector<double>());
  trov_mr_shape_model model;
  CaptureStderr();
  ASSERT_TRUE(b.build(model, examples));
  EXPECT_EQ(GetCapturedStderr(), "trov_mr_shape_model_builder::build() Example empty.pts has no points; left out.\n");
  EXPECT_FALSE(model.single_model());
  ASSERT_EQ(model.models().size(), 3u);
  // Each level's model must equal a plain build from that level's halved points. A per-level build
  // is therefore the shape builder run on each pyramid level in turn.
  for (int L = 0; L < 3; ++L)
  {
    SCOPED_TRACE(L);
    vector_list level_shapes;
    for (const vnl_vector<double>& s : shapes)
      level_shapes.push_back(halving_pyramid_builder::level_points(trov_smf::points(s), L).vector());
    trov_shape_model expected;
    ASSERT_TRUE(sbt::similarity_builder().build_from_vectors(expected, level_shapes.data(), 5));
    EXPECT_EQ(sbt::record_of(model.shapeModel(L)), sbt::record_of(expected));
  }
  // Halving about (100, 0) moves the shapes as well as shrinking them, so each level gets its own
  // default pose.
  EXPECT_NE(model.shapeModel(0).defaultPose(), model.shapeModel(1).defaultPose());
}

TEST(trov_mr_shape_model_builder, where_builder_and_model_disagree_on_a_single_model_the_model_decides)
{
  register_loaders();
  const vector_list shapes = sbt::training_shapes(5);

  // The builder claims one model, but its pyramid has other points on every level.
  trov_mr_shape_model_builder claims_single = read_builder(halving_record(true));
  EXPECT_TRUE(claims_single.single_model());
  sbt::memory_examples examples(shapes);
  trov_mr_shape_model model;
  // Three models come out despite the flag, because the pyramid's levels differ.
  ASSERT_TRUE(claims_single.build(model, examples));
  ASSERT_EQ(model.models().size(), 3u);
  vector_list coarse;
  for (const vnl_vector<double>& s : shapes)
    coarse.push_back(halving_pyramid_builder::level_points(trov_smf::points(s), 2).vector());
  trov_shape_model expected;
  ASSERT_TRUE(sbt::similarity_builder().build_from_vectors(expected, coarse.data(), 5));
  EXPECT_EQ(sbt::record_of(model.shapeModel(2)), sbt::record_of(expected));

  // The builder claims a model per level, but its pyramid has the same points everywhere.
  trov_mr_shape_model_builder b;
  b.set_with_n_levels(sbt::similarity_builder(), 3, byte_pyramid_builder(), false);
  std::string bytes = sbt::record_of(b);
  const std::size_t at = bytes.find(trov_string_bytes("fenk_gaussian_pyramid_builder_2d<vxl_byte>"));
  // The byte set_with_n_levels wrote for a same-points pyramid. Replacing it with 0x00 yields a
  // builder that reports one model per level.
  ASSERT_EQ(bytes[at - 1], char(0xFF));
  bytes[at - 1] = char(0x00);
  trov_mr_shape_model_builder claims_many = read_builder(bytes);
  EXPECT_FALSE(claims_many.single_model());
  trov_mr_shape_model single;
  ASSERT_TRUE(claims_many.build(single, examples));
  // Only one model is built, and it matches the plain build of the unscaled shapes.
  ASSERT_EQ(single.models().size(), 1u);
  trov_shape_model fine;
  ASSERT_TRUE(sbt::similarity_builder().build_from_vectors(fine, shapes.data(), 5));
  EXPECT_EQ(sbt::record_of(single.shapeModel(0)), sbt::record_of(fine));
}

TEST(trov_mr_shape_model_builder, no_usable_example_leaves_the_model_as_it_was)
{
  const vector_list shapes = sbt::training_shapes(4);
  sbt::memory_examples good(shapes);
  trov_mr_shape_model_builder single;
  single.set_with_n_levels(sbt::similarity_builder(), 2, byte_pyramid_builder(), false);
  trov_mr_shape_model_builder per_level;
  per_level.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), false);
  trov_mr_shape_model before;
  // A successful build gives a non-empty model. The failing builds below must leave it byte for
  // byte as it is.
  ASSERT_TRUE(single.build(before, good));
  const std::string before_bytes = sbt::record_of(before);

  sbt::memory_examples unusable;
  unusable.add("none.pts", vnl_vector<double>());
  // Both halves are 4.0, so every point lies at (4, 4) and the example is left out as coincident.
  unusable.add("flat.pts", vnl_vector<double>(shapes[0].size(), 4.0));
  const sbt::memory_examples empty;
  // The single-model path reports only that no model was built. The per-level path also counts the
  // usable examples.
  const struct
  {
    const char* name;
    trov_mr_shape_model_builder* builder;
    const sbt::memory_examples* examples;
    const char* message;
  } cases[] = {
      {"single, none usable", &single, &unusable, "trov_mr_shape_model_builder::build() No model built.\n"},
      {"single, no examples", &single, &empty, "trov_mr_shape_model_builder::build() No model built.\n"},
      {"per level, none usable", &per_level, &unusable,
       "trov_mr_shape_model_builder::build() 0 usable examples; at least 1 is needed. No model built.\n"},
      {"per level, no examples", &per_level, &empty,
       "trov_mr_shape_model_builder::build() 0 usable examples; at least 1 is needed. No model built.\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so a change made by one case cannot hide another.
    trov_mr_shape_model model = before;
    // The table holds const pointers, so a copy of the examples is what gets passed to build.
    sbt::memory_examples examples = *c.examples;
    CaptureStderr();
    EXPECT_FALSE(c.builder->build(model, examples));
    const std::string err = GetCapturedStderr();
    // A search is used rather than equality, since messages naming left-out examples may come
    // first.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(sbt::record_of(model), before_bytes);
  }
}

namespace
{
//: What the three builders (the shape builder from the examples, the multi-resolution builder
//  with one model, and with one model per level) printed on the error stream, and the record of
//  each model ("" when its build failed).
struct three_builds
{
  // Index 0 is the plain shape builder, 1 the multi-resolution builder with one model for all
  // levels, and 2 the builder with one model per level.
  std::string err[3];
  std::string records[3];
  trov_shape_model single_level;
  trov_mr_shape_model one_model, per_level;
};

three_builds build_three_ways(const sbt::memory_examples& examples)
{
  three_builds r;
  trov_mr_shape_model_builder single;
  // The same configurations as the other tests: two same-points levels, and the three-level
  // halving pyramid.
  single.set_with_n_levels(sbt::similarity_builder(), 2, byte_pyramid_builder(), false);
  trov_mr_shape_model_builder per_level;
  per_level.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), false);
  // One copy of the examples serves all three builds.
  sbt::memory_examples e = examples;
  CaptureStderr();
  // A record is taken only when its build succeeds, so a failed build leaves an empty string.
  if (sbt::similarity_builder().build_from_examples(r.single_level, e))
    r.records[0] = sbt::record_of(r.single_level);
  r.err[0] = GetCapturedStderr();
  CaptureStderr();
  if (single.build(r.one_model, e))
    r.records[1] = sbt::record_of(r.one_model);
  r.err[1] = GetCapturedStderr();
  CaptureStderr();
  if (per_level.build(r.per_level, e))
    r.records[2] = sbt::record_of(r.per_level);
  r.err[2] = GetCapturedStderr();
  return r;
}

//: Who names the examples left out: with one model for all levels, the level builder does.
const char* const builder_names[3] = {"trov_shape_model_builder::build_from_examples()",
                                      "trov_shape_model_builder::build_from_examples()",
                                      "trov_mr_shape_model_builder::build()"};
} // namespace

TEST(trov_mr_shape_model_builder, one_usable_example_gives_models_without_modes_about_its_normalised_shape)
{
  register_loaders();
  const vector_list shapes = sbt::training_shapes(3);
  sbt::memory_examples one;
  // The empty example comes first, so the single usable example is not the first one read.
  one.add("none.pts", vnl_vector<double>());
  one.add("only.pts", shapes[1]);
  const three_builds b = build_three_ways(one);
  for (int k = 0; k < 3; ++k)
  {
    SCOPED_TRACE(k);
    // A failed build prints its error stream, which names the cause.
    ASSERT_NE(b.records[k], "") << b.err[k];
    EXPECT_NE(b.err[k].find(std::string(builder_names[k]) + " Example none.pts has no points; left out."),
              std::string::npos)
        << b.err[k];
  }
  ASSERT_EQ(b.one_model.models().size(), 1u);
  ASSERT_EQ(b.per_level.models().size(), 3u);
  // Each model with the level of the example's points it was built from.
  const std::pair<const trov_shape_model*, int> models[] = {{&b.single_level, 0},
                                                            {&b.one_model.shapeModel(0), 0},
                                                            {&b.per_level.shapeModel(0), 0},
                                                            {&b.per_level.shapeModel(1), 1},
                                                            {&b.per_level.shapeModel(2), 2}};
  trov_points_2d points;
  points.set(shapes[1]);
  for (const auto& m : models)
  {
    SCOPED_TRACE("level " + std::to_string(m.second));
    const trov_points_2d level = halving_pyramid_builder::level_points(points, m.second);
    // With one example there is no variation, so no modes are built.
    EXPECT_EQ(m.first->n_params(), 0);
    trov_align_similar_2d normaliser;
    // The similarity aligner's normal form of the level's points is the mean each model should
    // hold.
    normaliser.setNormal(level);
    EXPECT_LT(sbt::max_diff(m.first->model().mean(), normaliser.normal().vector()), 1e-12);
    // The default pose places the mean on the example.
    trov_shape_model_instance inst(*m.first);
    // reset places the instance at the default pose with no mode parameters.
    inst.reset();
    EXPECT_LT(sbt::max_diff(inst.points().vector(), level.vector()), 1e-9);
  }
}

TEST(trov_mr_shape_model_builder, an_example_whose_points_coincide_is_named_and_left_out)
{
  register_loaders();
  const vector_list shapes = sbt::training_shapes(3);
  // Reference records from the three shapes alone. Each build with the flat shape added must match
  // them.
  const three_builds without = build_three_ways(sbt::memory_examples(shapes));
  // Four shapes, of which one has every point at (120, 35); at each place in the list.
  vnl_vector<double> flat(shapes[0].size());
  for (unsigned i = 0; i < flat.size(); ++i)
    flat[i] = i < flat.size() / 2 ? 120.0 : 35.0;
  // at = 0, 1 or 2 puts the flat shape before s0, s1 or s2. at = 3 puts it after all three.
  for (std::size_t at = 0; at <= 3; ++at)
  {
    SCOPED_TRACE(at);
    sbt::memory_examples four;
    for (std::size_t j = 0; j < 4; ++j)
    {
      if (j == at)
        four.add("flat.pts", flat);
      if (j < 3)
        four.add("s" + std::to_string(j) + ".pts", shapes[j]);
    }
    const three_builds with = build_three_ways(four);
    for (int k = 0; k < 3; ++k)
    {
      ASSERT_NE(with.records[k], "") << with.err[k];
      // Identical records show the left-out shape changes nothing, wherever it sits in the list.
      EXPECT_EQ(with.records[k], without.records[k]) << "builder " << k;
      EXPECT_NE(with.err[k].find(std::string(builder_names[k]) +
                                 " Example flat.pts has all its points at one place; left out."),
                std::string::npos)
          << with.err[k];
    }
  }

  // Points that differ in one coordinate only have a spread; a single point has none to lose.
  const struct
  {
    vnl_vector<double> v;
    bool coincide;
  } cases[] = {{flat, true},
               {vnl_vector<double>{1.0, 2.0, 1.0, 2.0}, false},
               {vnl_vector<double>{1.0, 1.0 + 1e-12, 2.0, 2.0}, false},
               {vnl_vector<double>{3.0, 4.0}, false},
               {vnl_vector<double>(), false}};
  for (const auto& c : cases)
  {
    trov_points_2d p;
    p.set(c.v);
    EXPECT_EQ(trov_points_coincide(p), c.coincide) << c.v;
  }
}

TEST(trov_mr_shape_model_builder, a_missing_points_file_stops_the_build_under_a_stopping_policy)
{
  register_loaders();
  const training_test::scoped_env stop_env("TSF_STOP_ON_MISSING_FILE", nullptr);
  const training_test::scoped_env wait_env("TSF_WAIT_ON_MISSING_FILE", nullptr);
  const vector_list shapes = sbt::training_shapes(3);
  // The files are written under the working directory. gone.pts is listed below but never written.
  vul_file::make_directory("pts");
  trov_points_io_2d writer;
  for (int j = 0; j < 3; ++j)
  {
    trov_points_2d p;
    p.set(shapes[std::size_t(j)]);
    ASSERT_TRUE(writer.savePoints(p, "pts/s" + std::to_string(j) + ".pts"));
  }
  trov_shape_model_data data;
  data.set_points_dir("pts/");
  data.set_image_dir("pts/");
  // The third name of four has no file. The image names are the same for every example.
  data.files({"s0.pts", "s1.pts", "gone.pts", "s2.pts"}, {"i.png", "i.png", "i.png", "i.png"});

  // The same directories, listing only the files that exist, to give the expected models.
  trov_shape_model_data data_3 = data;
  data_3.files({"s0.pts", "s1.pts", "s2.pts"}, {"i.png", "i.png", "i.png"});

  trov_mr_shape_model_builder single;
  single.set_with_n_levels(sbt::similarity_builder(), 2, byte_pyramid_builder(), false);
  trov_mr_shape_model_builder per_level;
  per_level.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), false);
  // Builds of the three files there are, by each builder.
  auto build = [&](int k, trov_marked_images& examples, trov_shape_model& m0, trov_mr_shape_model& m1,
                   trov_mr_shape_model& m2, std::string& record) {
    bool built = false;
    if (k == 0)
    {
      built = sbt::similarity_builder().build_from_examples(m0, examples);
      record = sbt::record_of(m0);
    }
    else if (k == 1)
    {
      built = single.build(m1, examples);
      record = sbt::record_of(m1);
    }
    else
    {
      built = per_level.build(m2, examples);
      record = sbt::record_of(m2);
    }
    return built;
  };
  trov_shape_model three_0;
  trov_mr_shape_model three_1, three_2;
  std::string expected[3];
  for (int k = 0; k < 3; ++k)
  {
    trov_sm_data_wrapper_2d examples;
    // With no missing file, even the stopping policy must build.
    examples.set(data_3, -1, trov_sm_data_wrapper::stop_on_missing);
    ASSERT_TRUE(build(k, examples, three_0, three_1, three_2, expected[k]));
  }

  const struct
  {
    const char* what;
    int policy;
    const char* policy_message;
    bool builds;
  } cases[] = {
      {"stop", trov_sm_data_wrapper::stop_on_missing,
       "trov_sm_data_wrapper::getCurrentPoints(): Points File pts/gone.pts does not exist.\n", false},
      {"check all first", trov_sm_data_wrapper::check_all_first,
       "trov_sm_data_wrapper::getCurrentPoints(): Points file: pts/gone.pts does not exist.\n", false},
      {"skip", trov_sm_data_wrapper::skip_missing, "WARNING: pts/gone.pts doesn't exist\n", true},
  };
  for (const auto& c : cases)
    for (int k = 0; k < 3; ++k)
    {
      SCOPED_TRACE(std::string(c.what) + ", builder " + std::to_string(k));
      trov_sm_data_wrapper_2d examples;
      examples.set(data, -1, c.policy);
      // Models of an earlier build (of another set), which a stopped build leaves as they are.
      const three_builds earlier = build_three_ways(sbt::memory_examples(sbt::training_shapes(5)));
      trov_shape_model model_0 = earlier.single_level;
      trov_mr_shape_model model_1 = earlier.one_model;
      trov_mr_shape_model model_2 = earlier.per_level;
      const std::string before = earlier.records[k];
      CaptureStderr();
      // Standard output is captured only to be discarded.
      CaptureStdout();
      std::string after;
      const bool built = build(k, examples, model_0, model_1, model_2, after);
      GetCapturedStdout();
      const std::string err = GetCapturedStderr();
      EXPECT_EQ(built, c.builds) << err;
      EXPECT_NE(err.find(c.policy_message), std::string::npos) << err;
      if (c.builds)
      {
        EXPECT_NE(err.find(std::string(builder_names[k]) + " Example gone.pts has no points; left out."),
                  std::string::npos)
            << err;
        // Skipping the missing file gives exactly the model of the three files that exist.
        EXPECT_TRUE(after == expected[k]) << "the model of the three files there are";
      }
      else
      {
        EXPECT_NE(err.find(std::string(builder_names[k]) +
                           " The missing-file policy stopped the build at the missing training file "
                           "pts/gone.pts. No model built.\n"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(after == before) << "the model is as it was";
      }
    }
}

namespace
{
//: A multi-resolution model that is not a shape model.
class other_mr_model : public trov_mr_app_model_base
{
 public:
  trov_app_model_base& level(int) override { return model_; }
  const trov_app_model_base& level(int) const override { return model_; }
  int min_level() const override { return 0; }
  int max_level() const override { return 0; }
  std::string is_a() const override { return "other_mr_model"; }
  trov_mr_app_model_base* clone() const override { return new other_mr_model(*this); }

 private:
  trov_shape_model model_;
};
} // namespace

TEST(trov_mr_shape_model_builderDeathTest, misuse_aborts)
{
  sbt::memory_examples examples(sbt::training_shapes(3));
  trov_mr_shape_model model;
  // Building with an unconfigured builder aborts.
  EXPECT_DEATH(trov_mr_shape_model_builder().build(model, examples),
               "trov_mr_shape_model_builder::build\\(\\) The builder is not configured");
  trov_mr_shape_model_builder b;
  b.set_with_n_levels(sbt::similarity_builder(), 2, byte_pyramid_builder(), false);
  other_mr_model other;
  // A model that is not a trov_mr_shape_model aborts the build, and the message names its type.
  EXPECT_DEATH(b.build(other, examples),
               "trov_mr_shape_model_builder::build\\(\\) The model is a other_mr_model, not a trov_mr_shape_model.");
  // A count of zero makes a pyramid of no levels, which set refuses by aborting.
  EXPECT_DEATH(b.set_with_n_levels(sbt::similarity_builder(), 0, byte_pyramid_builder(), false),
               "trov_mr_shape_model_builder::set\\(\\) The points-pyramid builder gives 0 levels; at least 1 is needed.");
  // Asking for level 2 aborts, since this builder holds levels 0..1 only.
  EXPECT_DEATH(b.level_builder(2), "trov_mr_shape_model_builder::level_builder\\(\\) No builder for level 2");
}

TEST(trov_mr_shape_model_builder, copies_are_deep_and_set_takes_the_builders_own_members)
{
  register_loaders();
  trov_mr_shape_model_builder b;
  b.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), true);
  const std::string bytes = sbt::record_of(b);

  trov_mr_shape_model_builder copy(b);
  EXPECT_EQ(sbt::record_of(copy), bytes);
  // Different addresses with equal records show that the copy owns new members, not shared ones.
  EXPECT_NE(copy.pointsPyrBuilder(), b.pointsPyrBuilder());
  EXPECT_NE(copy.imagePyrBuilder(), b.imagePyrBuilder());
  EXPECT_NE(copy.levelChanger(), b.levelChanger());
  EXPECT_NE(&copy.level_builder(0).aligner(), &b.level_builder(0).aligner());
  std::unique_ptr<trov_mram_builder_base> clone(b.clone());
  EXPECT_EQ(sbt::record_of(*clone), bytes);

  trov_mr_shape_model_builder assigned;
  assigned = b;
  EXPECT_EQ(sbt::record_of(assigned), bytes);
  const trov_mr_shape_model_builder& same = assigned;
  // Self-assignment must keep the builder intact.
  assigned = same;
  EXPECT_EQ(sbt::record_of(assigned), bytes);
  // Assigning a default builder returns it to the unconfigured state.
  assigned = trov_mr_shape_model_builder();
  EXPECT_EQ(sbt::record_of(assigned), sbt::record_of(trov_mr_shape_model_builder()));

  // Each argument refers to one of b's own members. set must take them before it replaces them, or
  // the record would change.
  b.set(b.level_builder(1), *b.pointsPyrBuilder(), *b.imagePyrBuilder(), true);
  EXPECT_EQ(sbt::record_of(b), bytes);
}

// ---------------------------------------------------------------------------------------------
// The record

TEST(trov_mr_shape_model_builder, record_written_by_hand)
{
  // Unconfigured: an empty level list, levels 0 and -1, one model, three null pointers.
  const std::string empty = trov_bytes({0x81, 0x82, 0x80, 0x80, 0xFF, 0xFF}) + null_ptr() + null_ptr() + null_ptr();
  // The unconfigured record.
  EXPECT_EQ(sbt::record_of(trov_mr_shape_model_builder()), empty);

  trov_mr_shape_model_builder b;
  b.set_with_n_levels(sbt::similarity_builder(), 2, byte_pyramid_builder(), true);
  // Both level builders have this same record, so it appears twice in the expected record.
  const std::string level = sbt::record_of(b.level_builders()[0]);
  trov_same_points_pyramid_builder same;
  same.set_n_levels(2);
  trov_smi_level_changer changer;
  changer.set_allow_mean_changes(true);
  // After the levels and flag come, by class name and record, the image-pyramid builder, then the
  // level changer, then the points-pyramid builder. This order differs from the printed order.
  const std::string expected = trov_bytes({0x81}) + trov_bytes({0x82, 0x82, 0x00}) + level + level +
                               trov_bytes({0x80, 0x81, 0xFF}) +
                               trov_string_bytes("fenk_gaussian_pyramid_builder_2d<vxl_byte>") +
                               sbt::record_of(byte_pyramid_builder()) + trov_string_bytes("trov_smi_level_changer") +
                               sbt::record_of(changer) + trov_string_bytes("trov_same_points_pyramid_builder") +
                               sbt::record_of(same);
  EXPECT_EQ(sbt::record_of(b), expected);

  register_loaders();
  // The unconfigured record reads back to the same bytes.
  EXPECT_EQ(sbt::record_of(read_builder(empty)), empty);
  const trov_mr_shape_model_builder back = read_builder(expected);
  EXPECT_EQ(back.max_level(), 1);
  EXPECT_EQ(sbt::record_of(back), expected);

  // The older vector record (version 1: no flag before the elements) is read too.
  std::string old_form = trov_bytes({0x81}) + trov_bytes({0x81, 0x82}) + level + level +
                         expected.substr(1 + 3 + 2 * level.size());
  // Any message from reading the older form is captured and discarded. It must still write the
  // current form.
  CaptureStderr();
  EXPECT_EQ(sbt::record_of(read_builder(old_form)), expected);
  GetCapturedStderr();
}

TEST(trov_mr_shape_model_builder, round_trips_through_the_loader_of_its_base)
{
  register_loaders();
  trov_mr_shape_model_builder b;
  b.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), false);
  // Written through the base pointer, so the record carries the class name, which the loader must
  // know.
  const std::string bytes =
      trov_record_bytes([&](vsl_b_ostream& bos) { vsl_b_write(bos, static_cast<const trov_mram_builder_base*>(&b)); });
  std::istringstream iss(trov_stream_with(bytes));
  vsl_b_istream is(&iss);
  trov_mram_builder_base* p = nullptr;
  // The loader allocates the builder it reads. The unique_ptr owns it from here.
  vsl_b_read(is, p);
  std::unique_ptr<trov_mram_builder_base> back(p);
  ASSERT_FALSE(!is);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->is_a(), "trov_mr_shape_model_builder");
  EXPECT_EQ(sbt::record_of(*p), sbt::record_of(b));

  // The builder read back builds the same model.
  const vector_list shapes = sbt::training_shapes(5);
  sbt::memory_examples examples(shapes);
  trov_mr_shape_model m1, m2;
  ASSERT_TRUE(b.build(m1, examples));
  ASSERT_TRUE(p->build(m2, examples));
  // Equal model records show the builder read back behaves like the original.
  EXPECT_EQ(sbt::record_of(m1), sbt::record_of(m2));
}

TEST(trov_mr_shape_model_builder, records_whose_parts_disagree_are_refused)
{
  register_loaders();
  trov_mr_shape_model_builder one_level;
  one_level.set_with_n_levels(sbt::similarity_builder(), 1, byte_pyramid_builder(), false);
  const std::string level = sbt::record_of(one_level.level_builders()[0]);
  // A one-entry list of level builders, used where a record needs one level.
  const std::string one = trov_bytes({0x82, 0x81, 0x00}) + level;  // a list of one level builder
  // Null image-pyramid builder, level changer and points-pyramid builder.
  const std::string tail = null_ptr() + null_ptr() + null_ptr();
  trov_same_points_pyramid_builder same;
  same.set_n_levels(2);
  // A points-pyramid builder with two levels, to clash with a builder of one level.
  const std::string same_2 = trov_string_bytes("trov_same_points_pyramid_builder") + sbt::record_of(same);

  const struct
  {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"version 2", trov_bytes({0x82, 0x82, 0x80, 0x80, 0xFF, 0xFF}) + tail,
       "trov_mr_shape_model_builder::b_read() Unexpected version number 2\n"},
      {"more levels than builders", trov_bytes({0x81}) + one + trov_bytes({0x80, 0x81, 0xFF}) + tail,
       "1 level builders for levels 0..1"},
      {"fewer levels than builders", trov_bytes({0x81}) + one + trov_bytes({0x80, 0xFF, 0xFF}) + tail,
       "1 level builders for levels 0..-1"},
      {"negative min level", trov_bytes({0x81}) + one + trov_bytes({0xFF, 0x80, 0xFF}) + tail, "Invalid levels -1..0"},
      {"min above max", trov_bytes({0x81}) + one + trov_bytes({0x81, 0x80, 0xFF}) + tail, "Invalid levels 1..0"},
      {"pyramid of other levels", trov_bytes({0x81}) + one + trov_bytes({0x80, 0x80, 0xFF}) + null_ptr() + null_ptr() + same_2,
       "The points-pyramid builder has 2 levels, the builder levels 0..0"},
      {"unknown vector version", trov_bytes({0x81, 0x83, 0x81, 0x00}) + level + trov_bytes({0x80, 0x80, 0xFF}) + tail,
       "Unknown version number 3"},
      {"count beyond the stream", trov_bytes({0x81, 0x82, 0x7F, 0x7F, 0x8F, 0x00}) + level, "I/O ERROR"},
      {"damaged level builder", trov_bytes({0x81, 0x82, 0x81, 0x00, 0x85}) + trov_bytes({0x80, 0x80, 0xFF}) + tail,
       "trov_shape_model_builder::b_read() Unexpected version number 5"},
      {"unknown changer", trov_bytes({0x81}) + one + trov_bytes({0x80, 0x80, 0xFF}) + null_ptr() +
                              trov_string_bytes("no_such_changer"),
       "class name <no_such_changer> not in list of loaders"},
      {"truncated", trov_bytes({0x81}) + one + trov_bytes({0x80, 0x80}), ""},
  };
  // A configured builder receives each damaged record.
  trov_mr_shape_model_builder b;
  b.set(sbt::similarity_builder(), halving_pyramid_builder(), byte_pyramid_builder(), true);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    sbt::expect_refused(b, c.bytes, c.message);
  }
}

TEST(trov_mr_shape_model_builder, is_registered_with_the_loader_of_its_base)
{
  trov_add_all_loaders();
  std::vector<std::string> names;
  // Collects the class name of each loader registered for the base class.
  for (const trov_mram_builder_base* p : vsl_binary_loader<trov_mram_builder_base>::instance().object())
    names.push_back(p->is_a());
  ASSERT_FALSE(names.empty());
  // After trov_add_all_loaders, this builder is the first loader registered.
  EXPECT_EQ(names[0], "trov_mr_shape_model_builder");
}
