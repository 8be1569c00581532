// The texture-model builder: what set keeps, what it samples and records, the model it builds,
// and its record.
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_pyramid.h>
#include <kesp_eigen_model_builder.h>
#include <ozb_data_collector.h>
#include <ozb_memory_data_collector.h>
#include <trov_align_linear_1d.h>
#include <trov_shape_model.h>

#include "zelk_builder_fixture.h"
#include "zelk_region_sampler.h"
#include "zelk_test_util.h"
#include "zelk_texture_model.h"
#include "zelk_texture_model_builder.h"

namespace
{
template <class T>
std::string record_of(const T& obj)
{
  // Uses the object's own b_write, so the record starts with its class name, as the expected
  // record below shows.
  return zelk_record_bytes([&](vsl_b_ostream& bos) { obj.b_write(bos); });
}

// The collector holds one record, yet the builder must keep it empty, as the first test checks.
zelk_texture_model_builder configured()
{
  ozb_memory_data_collector collector;
  collector.record(vnl_vector<double>(3, 1.0));
  zelk_texture_model_builder b;
  b.set(kesp_eigen_model_builder(), trov_align_linear_1d(), zelk_test_object_region(), collector);
  return b;
}

vnl_vector<double> sampled(const zelk_region_to_sample& region, const fenk_image& image, const trov_points& points)
{
  // A fresh sampler from the region gives the vector the builder is expected to record for the
  // same image and points.
  std::unique_ptr<zelk_region_sampler> s(region.new_sampler());
  vnl_vector<double> v;
  s->sample(v, image, points);
  return v;
}
} // namespace

TEST(zelk_texture_model_builder, set_keeps_clones_the_region_scale_and_an_empty_collector)
{
  zelk_texture_model_builder b = configured();
  const zelk_triangles_to_sample region = zelk_test_object_region();
  EXPECT_DOUBLE_EQ(b.control_point_scale(), region.controlPts().scale());
  EXPECT_EQ(b.collector().data_wrapper().size(), 0u);
  EXPECT_EQ(b.shape_builder().vmBuilder().is_a(), "kesp_eigen_model_builder");
  b.set_var_prop(1.5);
  // Values above 1 are clamped to 1, while -1 is kept; -1 is also the default, as the record and
  // printout of a fresh builder show.
  EXPECT_EQ(b.var_prop(), 1.0);
  b.set_var_prop(-1.0);
  EXPECT_EQ(b.var_prop(), -1.0);

  // Setting a builder from its own parts works; copies own their objects.
  b.set(b.shape_builder().vmBuilder(), b.shape_builder().aligner(), b.region(), b.collector());
  zelk_texture_model_builder c(b);
  EXPECT_NE(&c.region(), &b.region());
  EXPECT_NE(&c.collector(), &b.collector());
  EXPECT_EQ(record_of(c), record_of(b));
}

TEST(zelk_texture_model_builder, samples_at_the_points_on_the_level_the_region_chooses)
{
  zelk_test_examples set = zelk_test_training_set(2);
  zelk_texture_model_builder b = configured();
  const zelk_test_examples::example& e = set.examples[0];
  b.add_example(e.image, e.points);

  // Points twice the size of the region's control points: level 1 of a pyramid of scale step 2.
  fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;
  std::unique_ptr<fenk_image_pyramid> pyramid(pyr_builder.new_image_pyramid());
  pyr_builder.build(*pyramid, e.image);
  trov_points_2d big(static_cast<const trov_points_2d&>(b.region().controlPts()));
  big.scale_by(2.0);
  // Points twice the control-point size choose level 1, so the second example is sampled there.
  ASSERT_EQ(b.region().image_level(big, *pyramid), 1);
  b.add_example(*pyramid, big);

  ozb_data_wrapper<vnl_vector<double>>& data = b.collector().data_wrapper();
  ASSERT_EQ(data.size(), 2u);
  data.reset();
  EXPECT_EQ(data.current(), sampled(b.region(), e.image, e.points));
  data.next();
  EXPECT_EQ(data.current(), sampled(b.region(), (*pyramid)(1), big));
  // Sampling level 0 at the same points gives another vector, so the recorded data depends on the
  // level chosen.
  EXPECT_NE(data.current(), sampled(b.region(), (*pyramid)(0), big));
}

TEST(zelk_texture_model_builder, builds_the_texture_model_of_the_samples)
{
  zelk_test_examples set = zelk_test_training_set(9);
  zelk_texture_model_builder b = configured();
  b.set_var_prop(0.5);
  for (const zelk_test_examples::example& e : set.examples)
    b.add_example(e.image, e.points);
  zelk_texture_model model;
  ASSERT_TRUE(b.build(model));
  EXPECT_NE(&model.region(), &b.region());
  EXPECT_EQ(record_of(model.region()), record_of(b.region()));
  // Each pixel of the region becomes one point of the texture shape model, so the counts match.
  EXPECT_EQ(model.shape_model().n_points(), int(b.region().n_pixels()));
  EXPECT_GT(model.n_params(), 0);
  // The mode choice: 0 to the number of samples, keeping var prop.
  EXPECT_EQ(b.shape_builder().vmBuilder().min_modes(), 0);
  // The maximum number of modes is set to the number of examples collected, here 9, while the
  // builder keeps the variance proportion set above.
  EXPECT_EQ(b.shape_builder().vmBuilder().max_modes(), 9);
  EXPECT_EQ(b.shape_builder().vmBuilder().var_prop(), 0.5);

  // Without samples: a message and false.
  b.clear();
  zelk_texture_model none;
  testing::internal::CaptureStderr();
  // With the collector cleared there is nothing to build from, so build reports on stderr and
  // returns false.
  EXPECT_FALSE(b.build(none));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("zelk_texture_model_builder::build() No texture model built."),
            std::string::npos);
}

TEST(zelk_texture_model_builder, record_by_hand_round_trip_and_refusals)
{
  zelk_test_register_builder_loaders();
  const std::string null_ptr = zelk_string_bytes("VSL_NULL_PTR");
  // A fresh builder records its class name, two version bytes, six null pointers, then 1.0 and
  // -1.0; the -1.0 is its default variance proportion.
  const std::string expected = zelk_string_bytes("zelk_texture_model_builder") + zelk_bytes({0x81, 0x81}) + null_ptr +
                               null_ptr + null_ptr + null_ptr + null_ptr + null_ptr + zelk_double_bytes(1.0) +
                               zelk_double_bytes(-1.0);
  const zelk_texture_model_builder fresh;
  EXPECT_EQ(record_of(fresh), expected);
  std::ostringstream os;
  os << fresh;
  EXPECT_EQ(os.str(), "zelk_texture_model_builder: \n  Var.Prop: -1\n  Model: trov_shape_model_builder: \n"
                      "    V.M.Builder: No kesp_vector_model_builder defined.\n    Aligner: No trov_aligner defined.\n"
                      "    Variant Maker: No trov_shape_variant_maker defined.\n  Region: No zelk_region_to_sample "
                      "defined.\n");

  zelk_texture_model_builder b = configured();
  b.set_var_prop(0.75);
  const std::string bytes = record_of(b);
  zelk_texture_model_builder back;
  {
    std::istringstream iss(zelk_stream_with(bytes));
    vsl_b_istream bis(&iss);
    back.b_read(bis);
    ASSERT_TRUE(!!bis);
  }
  // Reading the record and writing it again gives back the same bytes, including the collector
  // type.
  EXPECT_TRUE(record_of(back) == bytes);
  EXPECT_EQ(back.var_prop(), 0.75);
  EXPECT_EQ(back.collector().is_a(), "ozb_memory_data_collector");

  std::string wrong_name = bytes;
  // The name's 26 characters start at offset 1, so an equally long name keeps the rest of the
  // record in place.
  wrong_name.replace(1, 26, "zelk_texture_model_instanc");
  std::string version2 = bytes;
  // Offset 27 is the byte right after the name, where the version is read.
  version2[27] = char(0x82);
  const std::pair<std::string, std::string> refused[] = {
      {wrong_name, "DerivedClass::load : Attempted to load object of type zelk_texture_model_instanc into object of "
                   "type zelk_texture_model_builder\n"},
      {version2, "zelk_texture_model_builder::b_read() Unexpected version number 2\n"}};
  for (const auto& r : refused)
  {
    zelk_texture_model_builder target = configured();
    target.set_var_prop(0.1);
    const std::string before = record_of(target);
    std::istringstream iss(zelk_stream_with(r.first));
    vsl_b_istream bis(&iss);
    testing::internal::CaptureStderr();
    target.b_read(bis);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.second);
    EXPECT_TRUE(bis.is().bad());
    // A refused read leaves the stream bad and the target's record exactly as it was.
    EXPECT_TRUE(record_of(target) == before);
  }
}

TEST(zelk_texture_model_builderDeathTest, missing_region_or_collector)
{
  zelk_texture_model_builder b;
  zelk_test_examples set = zelk_test_training_set(1);
  EXPECT_DEATH(b.region(), "zelk_texture_model_builder::region\\(\\) No object defined.");
  // clear and add_example both go through collector(), so both die when no collector is set.
  EXPECT_DEATH(b.clear(), "zelk_texture_model_builder::collector\\(\\) None available.");
  EXPECT_DEATH(b.add_example(set.examples[0].image, set.examples[0].points),
               "zelk_texture_model_builder::collector\\(\\) None available.");
}
