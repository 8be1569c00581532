// The single-level appearance builder and its joined data: the fits and samples of the examples,
// the mode choice of the combined model, the extra covariance with few examples, and the record.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_io.h>

#include <kesp_eigen_model_builder.h>
#include <kesp_vector_model.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_data_collector.h>
#include <trov_align_similar_2d.h>
#include <trov_points_1d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_model_instance.h>

#include "zelk_app_model.h"
#include "zelk_app_model_builder.h"
#include "zelk_app_model_data_wrapper.h"
#include "zelk_builder_fixture.h"
#include "zelk_calc_shape_weights1.h"
#include "zelk_test_util.h"
#include "zelk_texture_model.h"

namespace
{
// record_of turns an object's b_write output into a byte string, so records can be compared whole.
template <class T>
std::string record_of(const T& obj)
{
  return zelk_record_bytes([&](vsl_b_ostream& bos) { obj.b_write(bos); });
}

//: An eigen builder that logs the mode choices it is given (its clones log to the same list) and
// can take another name.
class recording_builder : public kesp_eigen_model_builder
{
 public:
  // The log is shared so that copies made by clone(), such as the one a level builder holds, write
  // to the list the test reads.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  // A changed name makes the builder look, through is_a(), like a builder of another kind. The
  // level builder then takes its general path.
  std::string name = "kesp_eigen_model_builder";

  // Each call is logged and then passed on to the base class, so the builder behaves as a plain
  // eigen builder.
  void set_mode_choice(int lo, int hi, double prop) override
  {
    std::ostringstream os;
    os << "set_mode_choice " << lo << ' ' << hi << ' ' << prop;
    log->push_back(os.str());
    kesp_eigen_model_builder::set_mode_choice(lo, hi, prop);
  }
  void set_max_modes(int m) override
  {
    log->push_back("set_max_modes " + std::to_string(m));
    kesp_eigen_model_builder::set_max_modes(m);
  }
  std::string is_a() const override { return name; }
  // The copy keeps the shared log pointer, which is what lets clones log to the same list.
  kesp_vector_model_builder* clone() const override { return new recording_builder(*this); }
};

//: The shape model of the examples' points, all modes kept.
trov_shape_model shape_model_of(zelk_test_examples& set)
{
  // A mode choice of 0 to 100 with proportion 1.0 keeps all modes.
  kesp_eigen_model_builder modes;
  modes.set_mode_choice(0, 100, 1.0);
  trov_shape_model_builder b(modes, trov_align_similar_2d());
  trov_shape_model model;
  // EXPECT is used here because ASSERT can only be used in functions that return void.
  EXPECT_TRUE(b.build_from_examples(model, set));
  return model;
}

//: A level builder with the given combined builder, fed with the first n examples of set.
zelk_app_model_builder fed_builder(const kesp_vector_model_builder& combined, const trov_shape_model& shape_model,
                                   zelk_test_examples& set, unsigned n, double var_prop)
{
  zelk_app_model_builder t = zelk_test_level_builder();
  zelk_app_model_builder b;
  b.set(t.texture_builder(), t.shapeCollector(), combined, zelk_calc_shape_weights1());
  b.set_var_prop(var_prop);
  // The shape model is set before examples are added, because add_example stores each example's
  // shape parameters fitted to it, as a later test shows.
  b.set_shape_model(shape_model);
  for (unsigned j = 0; j < n; ++j)
    b.add_example(set.examples[j].image, set.examples[j].points);
  return b;
}
} // namespace

TEST(zelk_app_model_data_wrapper, joins_shape_parameters_and_fitted_texture_parameters)
{
  zelk_test_examples set = zelk_test_training_set(8);
  const trov_shape_model shape_model = shape_model_of(set);
  // The default eigen builder is used with 8 examples and a variance proportion of 0.98.
  zelk_app_model_builder b = fed_builder(kesp_eigen_model_builder(), shape_model, set, 8, 0.98);
  zelk_app_model level;
  ASSERT_TRUE(b.build(level));

  // After the build, the builder's collectors still hold one shape vector and one texture sample
  // for each example.
  ozb_data_wrapper<vnl_vector<double>>& shapes = b.shapeCollector().data_wrapper();
  ozb_data_wrapper<vnl_vector<double>>& textures = b.texture_builder().collector().data_wrapper();
  zelk_app_model_data_wrapper joined(shapes, textures, level);
  EXPECT_EQ(joined.size(), 8u);
  // Each joined vector has the shape parameters and then the texture parameters, so its length is
  // the sum of the two counts.
  EXPECT_EQ(joined.dimension(), unsigned(shape_model.n_params() + level.texture_model().n_params()));
  EXPECT_EQ(joined.is_a(), "zelk_app_model_data_wrapper");
  trov_shape_model_instance tex(level.texture_model().shape_model());
  trov_points_1d t;
  vnl_vector<double> x;
  for (unsigned j = 0; j < 8; ++j)
  {
    ASSERT_EQ(joined.index(), j);
    t.set(textures.current());
    tex.reset();
    // The texture sample is fitted to the texture model's shape model as 1D points, which gives
    // the texture parameters the joined wrapper is expected to combine.
    tex.fitToPoints(t, 3);
    level.combined_vector(x, shapes.current(), tex.params());
    EXPECT_EQ(joined.current(), x) << j;
    EXPECT_EQ(joined.current().size(), joined.dimension());
    // next() returns false only after the last example.
    const bool more = joined.next();
    EXPECT_EQ(more, j + 1 < 8);
  }
  // After the final next(), current() still holds the last vector.
  EXPECT_EQ(joined.current(), x); // the last vector stays
  joined.set_index(2);
  const vnl_vector<double> third = joined.current();
  // The clone starts at index 0 and reaches the same vector when moved to index 2.
  std::unique_ptr<ozb_data_wrapper<vnl_vector<double>>> copy(joined.clone());
  EXPECT_EQ(copy->index(), 0u);
  copy->set_index(2);
  EXPECT_EQ(copy->current(), third);
}

TEST(zelk_app_model_data_wrapperDeathTest, different_numbers_of_shapes_and_textures)
{
  // Ten shape vectors and nine texture vectors make the constructor abort with both counts.
  std::vector<vnl_vector<double>> ten(10, vnl_vector<double>(2, 0.0)), nine(9, vnl_vector<double>(4, 0.0));
  ozb_data_array_wrapper<vnl_vector<double>> shapes(ten), textures(nine);
  const zelk_app_model model;
  EXPECT_DEATH(zelk_app_model_data_wrapper(shapes, textures, model),
               "zelk_app_model_data_wrapper::zelk_app_model_data_wrapper\n  Different number of samples in shape "
               "and texture data.\nShapes  : 10\nTextures: 9");
}

TEST(zelk_app_model_builder, points_to_weight_make_the_weights_of_a_weighted_fit)
{
  zelk_test_examples set = zelk_test_training_set(6);
  const trov_shape_model shape_model = shape_model_of(set);
  zelk_app_model_builder b = zelk_test_level_builder();
  b.set_shape_model(shape_model);
  // Weights cannot be made until the point count is known, so they stay empty until the first
  // example.
  b.set_points_to_weight({0, 3});
  EXPECT_TRUE(b.point_weights().empty());
  b.add_example(set.examples[0].image, set.examples[0].points);
  // With five points, the listed points 0 and 3 get weight 1 and the rest get 0.
  EXPECT_EQ(b.point_weights(), vnl_vector<double>({1.0, 0.0, 0.0, 1.0, 0.0}));
  b.add_example(set.examples[1].image, set.examples[1].points);

  ozb_data_wrapper<vnl_vector<double>>& shapes = b.shapeCollector().data_wrapper();
  shapes.reset();
  for (unsigned j = 0; j < 2; ++j, shapes.next())
  {
    trov_shape_model_instance weighted(shape_model), plain(shape_model);
    // Each collected shape vector equals the weighted fit and differs from the plain fit, so the
    // weights are in use.
    weighted.fitToPointsLikely(set.examples[j].points, b.point_weights(), 5);
    plain.fitToPoints(set.examples[j].points, 5);
    EXPECT_EQ(shapes.current(), weighted.params()) << j;
    EXPECT_NE(shapes.current(), plain.params()) << j;
  }

  // Weights made for shapes of another number of points are made again.
  b.set_point_weights(vnl_vector<double>(7, 1.0));
  b.add_example(set.examples[2].image, set.examples[2].points);
  EXPECT_EQ(b.point_weights(), vnl_vector<double>({1.0, 0.0, 0.0, 1.0, 0.0}));

  std::ostringstream os;
  os << b;
  EXPECT_EQ(os.str().substr(os.str().size() - 22), "Points to weight: 0 3 ");
  std::string why;
  // can_build(n) fails when a point to weight is not below n. Point 3 with 3 points is out of
  // range, and the reason says so.
  EXPECT_TRUE(b.can_build(5, why)) << why;
  EXPECT_FALSE(b.can_build(3, why));
  EXPECT_EQ(why, "point 3 is to be weighted, the shapes have 3 points");
}

TEST(zelk_app_model_builder, combined_modes_are_limited_by_examples_and_samples)
{
  zelk_test_examples set = zelk_test_training_set(12);
  const trov_shape_model shape_model = shape_model_of(set);
  ASSERT_LT(shape_model.n_params(), 12);
  struct row
  {
    double var_prop;
    double region_scale; // of the region's control points
    int builder_max;
  };
  // Rows: a var_prop of -1 makes no mode choice, a region scale of 0.35 shrinks the sampled region
  // to fewer pixels, and a builder maximum of 3 caps the modes.
  const row rows[] = {{-1.0, 1.0, 9999}, {0.98, 1.0, 9999}, {0.98, 0.35, 9999}, {0.98, 1.0, 3}};
  for (const row& r : rows)
  {
    recording_builder combined;
    combined.set_max_modes(r.builder_max);
    combined.log->clear();
    zelk_app_model_builder t = zelk_test_level_builder();
    zelk_triangles_to_sample region = zelk_test_object_region();
    trov_points_2d pts(static_cast<const trov_points_2d&>(region.controlPts()));
    // Scaling the control points changes the region's pixel count, which is p below.
    pts.scale_by(r.region_scale);
    region.setControlPts(pts);
    zelk_texture_model_builder tb = t.texture_builder();
    tb.set(tb.shape_builder().vmBuilder(), tb.shape_builder().aligner(), region, tb.collector());
    zelk_app_model_builder b;
    b.set(tb, t.shapeCollector(), combined, zelk_calc_shape_weights1());
    b.set_var_prop(r.var_prop);
    b.set_shape_model(shape_model);
    for (const zelk_test_examples::example& e : set.examples)
      b.add_example(e.image, e.points);
    zelk_app_model level;
    ASSERT_TRUE(b.build(level));

    const int p = int(level.texture_model().region().n_pixels());
    // The limit is the smallest of examples minus one (11), half the pixels, and the builder's own
    // maximum. For example, a maximum of 3 gives 3 whenever p is at least 6.
    const int max = std::min(std::min(11, p / 2), r.builder_max);
    std::vector<std::string> expected;
    // A mode choice is logged only for a non-negative var_prop, as set_mode_choice(0, max,
    // var_prop).
    if (r.var_prop >= 0.0)
    {
      std::ostringstream os;
      os << "set_mode_choice 0 " << max << ' ' << r.var_prop;
      expected.push_back(os.str());
    }
    // The maximum in force before the build (the mode choice's, when one was made) is restored.
    const int restored = r.var_prop >= 0.0 ? max : r.builder_max;
    expected.push_back("set_max_modes " + std::to_string(max));
    expected.push_back("set_max_modes " + std::to_string(restored));
    EXPECT_EQ(*combined.log, expected) << p;
    EXPECT_LE(level.n_params(), max);
    EXPECT_EQ(b.builder().max_modes(), restored);
    // With 12 examples, no extra covariance is left in the builder.
    EXPECT_EQ(dynamic_cast<kesp_eigen_model_builder&>(b.builder()).extra_covar().size(), 0u);
  }
}

TEST(zelk_app_model_builder, few_examples_add_a_covariance_for_the_missing_ones)
{
  zelk_test_examples set = zelk_test_training_set(20);
  const trov_shape_model shape_model = shape_model_of(set);
  const int ns = shape_model.n_params();
  // Five examples, fewer than the shape parameters, is the case that adds a covariance for the
  // missing ones.
  ASSERT_GT(ns, 5);

  recording_builder combined;
  zelk_app_model_builder b = fed_builder(combined, shape_model, set, 5, -1.0);
  zelk_app_model level;
  ASSERT_TRUE(b.build(level));
  const kesp_eigen_model_builder& used = dynamic_cast<const kesp_eigen_model_builder&>(b.builder());
  const int nt = level.texture_model().n_params();
  const vnl_matrix<double>& S = used.extra_covar();
  ASSERT_EQ(S.rows(), unsigned(ns + nt));
  // f is the share of missing examples. For example, ns=8 gives (8-5)/8=0.375.
  const double f = (ns - 5.0) / ns;
  const vnl_vector<double>& w = level.shape_weights();
  for (unsigned i = 0; i < S.rows(); ++i)
    for (unsigned j = 0; j < S.cols(); ++j)
    {
      double expected = 0.0;
      // Only the diagonal is non-zero. Shape entries are the squared weight times the mode
      // variance times f; texture entries are f times the texture parameter variance.
      if (i == j)
        expected = i < unsigned(ns) ? w[i] * w[i] * shape_model.mode_variances()[i] * f
                                    : f * level.texture_model().param_variances()[i - ns];
      EXPECT_NEAR(S(i, j), expected, 1e-12 * (1.0 + std::abs(expected))) << i << ' ' << j;
    }
  // The maximum stays at the computed value: min(n - 1, samples / 2).
  EXPECT_EQ(*combined.log, std::vector<std::string>({"set_max_modes 4"}));
  EXPECT_EQ(b.builder().max_modes(), 4);

  // A later build with more examples does not use the covariance made for the five: it builds
  // what a builder fresh from that build's settings builds.
  for (unsigned j = 5; j < 20; ++j)
    b.add_example(set.examples[j].image, set.examples[j].points);
  recording_builder fresh;
  // The fresh builder starts with the maximum of 4 that b was left with, so both builds use the
  // same settings.
  fresh.set_max_modes(4);
  zelk_app_model_builder fresh_builder = fed_builder(fresh, shape_model, set, 20, -1.0);
  zelk_app_model later, later_fresh;
  ASSERT_TRUE(b.build(later));
  ASSERT_TRUE(fresh_builder.build(later_fresh));
  EXPECT_EQ(dynamic_cast<const kesp_eigen_model_builder&>(b.builder()).extra_covar().size(), 0u);
  EXPECT_TRUE(record_of(later) == record_of(later_fresh));

  // A builder of another kind: the general case, no extra covariance.
  recording_builder other;
  // Named as another kind, the builder gets no extra covariance, and its maximum is restored to
  // the earlier 9999.
  other.name = "other_builder";
  zelk_app_model_builder g = fed_builder(other, shape_model, set, 5, -1.0);
  zelk_app_model level2;
  ASSERT_TRUE(g.build(level2));
  EXPECT_EQ(dynamic_cast<const kesp_eigen_model_builder&>(g.builder()).extra_covar().size(), 0u);
  EXPECT_EQ(*other.log, std::vector<std::string>({"set_max_modes 4", "set_max_modes 9999"}));
}

TEST(zelk_app_model_builder, record_by_hand_versions_and_round_trip)
{
  // Builder loaders are registered so that the pointer members in the records can be read back.
  zelk_test_register_builder_loaders();
  const std::string null_ptr = zelk_string_bytes("VSL_NULL_PTR");
  const std::string texture_builder = record_of(zelk_texture_model_builder());
  // The version 1 record is the version byte, the texture builder's record, three null pointers
  // and a var_prop of -1.
  const std::string v1 = zelk_bytes({0x81}) + texture_builder + null_ptr + null_ptr + null_ptr +
                         zelk_double_bytes(-1.0);
  // Version 2 is the version 1 body under a 0x82 version byte, followed by two empty vectors for
  // the point weighting.
  const std::string v2 = zelk_bytes({0x82}) + v1.substr(1) + zelk_vector_bytes({}) + zelk_bytes({0x82, 0x80});
  const zelk_app_model_builder fresh;
  EXPECT_EQ(record_of(fresh), v2);
  std::ostringstream os;
  os << &fresh;
  // With no points to weight, the printout ends with "All equal".
  EXPECT_EQ(os.str().substr(os.str().size() - 27), "Points to weight: All equal");

  // Version 1 leaves the point weights and the points to weight empty.
  zelk_app_model_builder b = zelk_test_level_builder();
  b.set_point_weights(vnl_vector<double>(5, 1.0));
  b.set_points_to_weight({1});
  std::istringstream is1(zelk_stream_with(v1));
  vsl_b_istream b1(&is1);
  b.b_read(b1);
  ASSERT_TRUE(!!b1);
  // Reading version 1 clears both point-weight vectors that were set before the read.
  EXPECT_TRUE(b.point_weights().empty());
  EXPECT_TRUE(b.points_to_weight().empty());

  // A configured builder reads back through the registration.
  zelk_app_model_builder c = zelk_test_level_builder();
  c.set_points_to_weight({0, 4});
  c.set_point_weights(vnl_vector<double>(5, 0.5));
  const std::string bytes = record_of(c);
  zelk_app_model_builder back;
  std::istringstream is2(zelk_stream_with(bytes));
  vsl_b_istream b2(&is2);
  back.b_read(b2);
  ASSERT_TRUE(!!b2);
  // The configured builder reads back byte for byte, and its weights calculator is rebuilt by
  // class name.
  EXPECT_TRUE(record_of(back) == bytes);
  EXPECT_EQ(back.weights()->is_a(), "zelk_calc_shape_weights1");

  // Version 3: a bad stream and the builder as it was.
  std::string v3 = bytes;
  // An unknown version 3 reports its number, leaves the stream bad and leaves the builder as it
  // was.
  v3[0] = char(0x83);
  std::istringstream is3(zelk_stream_with(v3));
  vsl_b_istream b3(&is3);
  testing::internal::CaptureStderr();
  back.b_read(b3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_app_model_builder::b_read() Unexpected version number 3\n");
  EXPECT_TRUE(b3.is().bad());
  EXPECT_TRUE(record_of(back) == bytes);
}

TEST(zelk_app_model_builderDeathTest, missing_parts)
{
  zelk_app_model_builder b;
  // An empty builder aborts on each missing part. clear() aborts inside the texture builder, which
  // has no collector.
  EXPECT_DEATH(b.builder(), "zelk_app_model_builder::builder\\(\\) No builder defined.");
  EXPECT_DEATH(b.shapeModel(), "zelk_app_model_builder::shapeModel\\(\\) No model defined.");
  EXPECT_DEATH(b.clear(), "zelk_texture_model_builder::collector\\(\\) None available.");
  zelk_app_model_builder c = zelk_test_level_builder();
  zelk_app_model level;
  // A configured builder without a shape model aborts when build asks for it.
  EXPECT_DEATH(c.build(level), "zelk_app_model_builder::shapeModel\\(\\) No model defined.");
  EXPECT_DEATH(b.shapeCollector(), "zelk_app_model_builder::shapeCollector\\(\\) No collector defined.");
}
