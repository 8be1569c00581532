// Tests of the texture model and the texture model instance.

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <kesp_vector_model.h>
#include <trov_points_1d.h>

#include "zelk_model_fixture.h"
#include "zelk_model_test_io.h"
#include "zelk_stretch_vector_range.h"
#include "zelk_crop_vector_range.h"
#include "zelk_texture_model.h"
#include "zelk_texture_model_instance.h"

namespace
{

// Every test in this fixture starts with the test loaders registered, which the reads of records
// holding polymorphic parts depend on.
class zelk_texture_model_test : public ::testing::Test
{
 protected:
  void SetUp() override { zelk_test_register_loaders(); }
};

//: The record of a default trov_shape_model: short 1, two null pointers, an empty pose, a null
// pointer.
std::string default_shape_model_bytes()
{
  // A null pointer is written as this class-name string, which is why it recurs throughout the
  // hand-built records.
  const std::string null_ptr = zelk_string_bytes("VSL_NULL_PTR");
  return zelk_bytes({0x81}) + null_ptr + null_ptr + zelk_bytes({0x82, 0x80}) + null_ptr;
}

} // namespace

TEST_F(zelk_texture_model_test, default_record_by_hand)
{
  // Expected layout is the class name, one version byte, the default shape model's record, and
  // finally a null region pointer.
  const std::string expected = zelk_string_bytes("zelk_texture_model") + zelk_bytes({0x81}) +
                               default_shape_model_bytes() + zelk_string_bytes("VSL_NULL_PTR");
  EXPECT_EQ(zelk_record_bytes([](vsl_b_ostream& bfs) { zelk_texture_model().b_write(bfs); }), expected);

  zelk_record_reader r(expected);
  // Starting from a non-default model lets the read below show that it overwrites both the region
  // and the shape model.
  zelk_texture_model tm = zelk_test_texture_model(1);
  tm.b_read(r.bfs());
  // The stream is still good and, as the next check shows, all the bytes were consumed.
  EXPECT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_FALSE(tm.has_region());
  EXPECT_FALSE(tm.shape_model().has_model());
}

TEST_F(zelk_texture_model_test, round_trip_keeps_model_and_region)
{
  const zelk_texture_model tm = zelk_test_texture_model(2);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, tm); });
  zelk_record_reader r(bytes);
  zelk_texture_model back;
  vsl_b_read(r.bfs(), back);
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  // Beyond equality, the read must re-link the sampler to the region inside back, not to tm's
  // region.
  EXPECT_TRUE(back == tm);
  EXPECT_EQ(back.n_params(), 2);
  EXPECT_EQ(back.param_variances(), tm.param_variances());
  ASSERT_TRUE(back.has_region());
  EXPECT_EQ(back.region().n_pixels(), 4u);
  EXPECT_DOUBLE_EQ(back.region().scale(), 4.0);
  ASSERT_NE(back.region().sampler(), nullptr);
  EXPECT_EQ(back.region().sampler()->region_ptr(), &back.region());
  // Writing the read model gives the same bytes.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, back); }), bytes);
}

TEST_F(zelk_texture_model_test, copies_are_deep_and_equality_compares_classes)
{
  const zelk_texture_model tm = zelk_test_texture_model(1);
  zelk_texture_model copy(tm);
  // A deep copy gets its own region, and the next check shows the copy's sampler is bound to that
  // new region.
  EXPECT_NE(&copy.region(), &tm.region());
  EXPECT_EQ(copy.region().sampler()->region_ptr(), &copy.region());
  EXPECT_TRUE(copy == tm);
  zelk_texture_model empty;
  // A default model has no region or shape model, so it must differ from a filled one; assignment
  // then makes them equal.
  EXPECT_FALSE(empty == tm);
  empty = tm;
  EXPECT_TRUE(empty == tm);
}

TEST_F(zelk_texture_model_test, move_assignment_takes_the_parts_over_without_copies)
{
  zelk_texture_model tm = zelk_test_texture_model(1);
  const zelk_region_to_sample* region = &tm.region();
  const kesp_vector_model* vm = &tm.shape_model().model();
  zelk_texture_model other = zelk_test_texture_model(1);
  // Moving hands over the region and vector model by pointer, which the address checks confirm,
  // and leaves tm empty.
  other = std::move(tm);
  EXPECT_EQ(&other.region(), region);
  EXPECT_EQ(other.region().sampler()->region_ptr(), region);
  EXPECT_EQ(&other.shape_model().model(), vm);
  EXPECT_FALSE(tm.has_region());
  EXPECT_FALSE(tm.shape_model().has_model());
}

TEST_F(zelk_texture_model_test, truncated_record_leaves_model)
{
  const zelk_texture_model tm = zelk_test_texture_model(2);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, tm); });
  // Every prefix from empty to one byte short must fail the stream.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
  {
    zelk_record_reader r(bytes.substr(0, cut));
    zelk_texture_model back = zelk_test_texture_model(1);
    back.b_read(r.bfs());
    EXPECT_TRUE(!r.bfs()) << "cut at " << cut;
    // A failed read leaves the target's single parameter in place, so reading a model never
    // half-overwrites it.
    EXPECT_EQ(back.n_params(), 1) << "cut at " << cut;
  }
}

TEST_F(zelk_texture_model_test, summary)
{
  std::ostringstream os;
  os << zelk_texture_model();
  EXPECT_EQ(os.str(), "zelk_texture_model: \n"
                      "  Model: trov_shape_model: \n"
                      "    Vector Model: No kesp_vector_model defined.\n"
                      "    Aligner: No trov_aligner defined.\n"
                      "    Default Transform: ()\n"
                      "    Weighted Fitter: None defined.\n"
                      "  Image Sampler: No zelk_region_to_sample defined.\n");
  std::ostringstream none;
  // A null pointer prints a single line instead of dereferencing.
  none << static_cast<const zelk_texture_model*>(nullptr);
  EXPECT_EQ(none.str(), "No zelk_texture_model defined.");
}

TEST_F(zelk_texture_model_test, instance_samples_and_fits)
{
  const zelk_texture_model tm = zelk_test_texture_model(2);
  zelk_texture_model_instance ti(tm);
  const fenk_image_2d_of<vxl_byte> image = zelk_test_image();
  // The shape gives corners (6,6), (14,6), (14,14) and (6,14), as in the comment below.
  ti.sample_and_fit(image, zelk_test_shape(4.0 * std::sqrt(2.0), 10.0, 10.0));
  ASSERT_EQ(ti.texture().vector().size(), 4u);
  // Corners (6,6), (14,6), (14,14), (6,14).
  EXPECT_EQ(ti.texture().vector(), vnl_vector<double>({77, 129, 181, 113}));
  EXPECT_EQ(ti.params().size(), 2u);
  EXPECT_EQ(ti.pose().size(), 2u);
  // The fitted texture reproduces the sample where the model can: the image-frame texture is
  // within the limits' reach of the sample and its mean matches.
  const vnl_vector<double>& fitted = ti.image_frame_texture();
  // The sample's mean is (77 + 129 + 181 + 113) / 4 = 500 / 4 = 125, and the fit must reproduce
  // it.
  EXPECT_NEAR(fitted.mean(), 125.0, 1e-6);
  // A non-zero first parameter shows the fit used the model's modes and did not stop at the mean.
  EXPECT_GT(std::fabs(ti.params()[0]), 1e-3);

  // A residual of a texture the model holds exactly is zero.
  vnl_vector<double> r;
  const vnl_vector<double> exact = ti.image_frame_texture();
  // The residual is taken against the instance's own image-frame texture, so it must vanish.
  ti.residual(r, exact);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_LT(r.two_norm(), 1e-6);
}

TEST_F(zelk_texture_model_test, copy_does_not_copy_texture)
{
  const zelk_texture_model tm = zelk_test_texture_model(1);
  zelk_texture_model_instance ti(tm);
  ti.sample_and_fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
  ASSERT_EQ(ti.texture().vector().size(), 4u);
  zelk_texture_model_instance copy(ti);
  // The copy keeps the model, parameters and pose but not the sampled texture, and it gets a
  // sampler of its own.
  EXPECT_TRUE(copy.texture().vector().empty());
  EXPECT_EQ(&copy.model(), &tm);
  EXPECT_EQ(copy.params(), ti.params());
  EXPECT_NE(copy.sampler_ptr(), ti.sampler_ptr());
  zelk_texture_model_instance assigned;
  assigned = ti;
  EXPECT_TRUE(assigned.texture().vector().empty());
  EXPECT_EQ(assigned.pose(), ti.pose());
}

TEST_F(zelk_texture_model_test, instance_record_read_unbound_then_bound)
{
  const zelk_texture_model tm = zelk_test_texture_model(1);
  zelk_texture_model_instance ti(tm);
  ti.sample_and_fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, ti); });
  // The record begins with its class name.
  EXPECT_EQ(bytes.substr(0, 28), zelk_string_bytes("zelk_texture_model_instance"));

  zelk_record_reader r(bytes);
  zelk_texture_model_instance back;
  vsl_b_read(r.bfs(), back);
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  // A record read into an unbound instance yields a sampler not tied to any region; the parameters
  // and pose are restored regardless.
  EXPECT_FALSE(back.is_bound());
  ASSERT_NE(back.sampler_ptr(), nullptr);
  EXPECT_EQ(back.sampler_ptr()->region_ptr(), nullptr);
  EXPECT_EQ(back.params(), ti.params());
  EXPECT_EQ(back.pose(), ti.pose());

  const zelk_region_sampler* read_sampler = back.sampler_ptr();
  // Binding replaces the read sampler with one on the model's region, but keeps the parameters
  // that were read.
  back.set_model(tm);
  EXPECT_NE(back.sampler_ptr(), read_sampler);
  EXPECT_EQ(back.sampler_ptr()->region_ptr(), &tm.region());
  EXPECT_EQ(back.params(), ti.params());

  // Reading into a bound instance binds what it reads to the model.
  zelk_record_reader r2(bytes);
  // Reading again into the now-bound instance keeps it bound, so the texture can be rebuilt in the
  // image frame at once.
  back.b_read(r2.bfs());
  ASSERT_FALSE(!r2.bfs());
  EXPECT_TRUE(back.is_bound());
  EXPECT_EQ(back.sampler_ptr()->region_ptr(), &tm.region());
  EXPECT_EQ(back.image_frame_texture(), ti.image_frame_texture());
}

TEST_F(zelk_texture_model_test, rebinding_to_a_model_of_other_size_resizes_params)
{
  const zelk_texture_model one = zelk_test_texture_model(1);
  const zelk_texture_model two = zelk_test_texture_model(2);
  zelk_texture_model_instance ti(two);
  ti.set_params(vnl_vector<double>({0.1, 0.2}));
  // A model with a different parameter count resets the parameters to zeros of the new size, here
  // 1.
  ti.set_model(one);
  EXPECT_EQ(ti.params(), vnl_vector<double>(1, 0.0));
  ti.set_params(vnl_vector<double>(1, 0.3));
  // Rebinding to a model of the same size keeps the parameters that were set.
  ti.set_model(one);
  EXPECT_EQ(ti.params(), vnl_vector<double>(1, 0.3));
}

TEST_F(zelk_texture_model_test, reconstruct_writes_through_the_sampler)
{
  const zelk_texture_model tm = zelk_test_texture_model(1);
  zelk_texture_model_instance ti(tm);
  const trov_points_2d pts = zelk_test_shape(5.0, 10.0, 10.0);
  fenk_image_2d_of<vxl_byte> image(24, 24);
  image.image().fill(0);
  // Texture (-0.5, -0.5, 0.5, 0.5) under the pose (gain 100, offset 50).
  ti.reconstruct(image, vnl_vector<double>(1, 0.0), vnl_vector<double>({100.0, 50.0}), pts);
  // Corners at about (6.5, 6.5), (13.5, 6.5), (13.5, 13.5), (6.5, 13.5): texture (0, 0, 100, 100).
  EXPECT_EQ(image.image()(14, 14), 100);
  // Pixel (6,14) lies inside a corner that gets texture 100, while (14,6) lies in one that gets 0,
  // as the comment above gives.
  EXPECT_EQ(image.image()(6, 14), 100);
  EXPECT_EQ(image.image()(14, 6), 0);

  // A stretch normaliser works on the model-frame texture: (-0.5,-0.5,0.5,0.5) -> (0,0,255,255).
  image.image().fill(0);
  // With no pose given, the stretch maps the model-frame range from -0.5 to 0.5 onto 0 to 255.
  ti.reconstruct(image, zelk_stretch_vector_range(), pts);
  EXPECT_EQ(ti.texture().vector(), vnl_vector<double>({0, 0, 255, 255}));
  // A crop normaliser works on the image-frame texture: 100 * t + 50 = (0, 0, 100, 100).
  ti.reconstruct(image, zelk_crop_vector_range(0.0, 60.0), pts);
  // Crop limits of 0 and 60 clip the image-frame values 0, 0, 100, 100 to 0, 0, 60, 60.
  EXPECT_EQ(ti.texture().vector(), vnl_vector<double>({0, 0, 60, 60}));
  // Increment in the model frame, mapped by the pose.
  ti.reconstruct(image, vnl_vector<double>({0.1, 0.0, 0.0, 0.0}), pts);
  // The expected 10 is 0.1 times the gain of 100 given earlier, with no offset added, as for an
  // increment.
  EXPECT_NEAR(ti.texture().vector()[0], 10.0, 1e-9);
}

using zelk_texture_model_death = zelk_texture_model_test;

// Each case pairs a record with the reader it is fed to and the message it must report.
TEST_F(zelk_texture_model_test, another_class_name_or_version_is_reported_and_leaves_the_object)
{
  zelk_texture_model tm = zelk_test_texture_model(1);
  const std::string model_before = zelk_record_bytes([&](vsl_b_ostream& bfs) { tm.b_write(bfs); });
  zelk_texture_model_instance ti;
  const std::string instance_before = zelk_record_bytes([&](vsl_b_ostream& bfs) { ti.b_write(bfs); });
  const auto read_model = [&](vsl_b_istream& is) { tm.b_read(is); };
  const auto read_instance = [&](vsl_b_istream& is) { ti.b_read(is); };
  const struct
  {
    std::string record;
    std::function<void(vsl_b_istream&)> read;
    const char* message;
  } cases[] = {
      {zelk_string_bytes("zelk_texture_model_instance") + zelk_bytes({0x81}), read_model,
       "DerivedClass::load : Attempted to load object of type zelk_texture_model_instance into object of type "
       "zelk_texture_model\n"},
      {zelk_string_bytes("zelk_texture_model") + zelk_bytes({0x81}), read_instance,
       "DerivedClass::load : Attempted to load object of type zelk_texture_model into object of type "
       "zelk_texture_model_instance\n"},
      {zelk_string_bytes("zelk_texture_model") + zelk_bytes({0x82}), read_model,
       "zelk_texture_model::b_read() Unexpected version number 2\n"},
      {zelk_string_bytes("zelk_texture_model_instance") + zelk_bytes({0x83}), read_instance,
       "zelk_texture_model_instance::b_read() Unexpected version number 3\n"},
  };
  // zelk_read_reporting returns the reported message and sets bad when the stream is left failed.
  for (const auto& c : cases) {
    bool bad = false;
    EXPECT_EQ(zelk_read_reporting(c.record, c.read, bad), c.message);
    EXPECT_TRUE(bad) << c.message;
  }
  // Rewriting both objects after all the refusals must give their records from before, so a
  // refused read changes nothing.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { tm.b_write(bfs); }), model_before);
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { ti.b_write(bfs); }), instance_before);
}

TEST_F(zelk_texture_model_test, a_damaged_class_name_is_printed_safely)
{
  // The class name of a model file damaged in transit: a control byte, a byte above 127 and far more
  // characters than any class name has.
  const std::string damaged = std::string("zelk_\x07\xe9", 7) + std::string(300, 'x');
  zelk_texture_model tm;
  bool bad = false;
  // The record is the damaged name written as a string, followed by one version byte.
  const std::string err =
      zelk_read_reporting(zelk_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, damaged); }) +
                              zelk_bytes({0x81}),
                          [&](vsl_b_istream& is) { tm.b_read(is); }, bad);
  EXPECT_TRUE(bad);
  // The message escapes the two unprintable bytes and shows only the first 100 characters of the
  // 307-character name: "zelk_", two escaped bytes and 93 x's, then "...".
  EXPECT_EQ(err, "DerivedClass::load : Attempted to load object of type zelk_\\x07\\xe9" + std::string(93, 'x') +
                     "... into object of type zelk_texture_model\n");
}

TEST_F(zelk_texture_model_death, missing_parts)
{
  // Asking for a part that is missing ends the program with a message naming the accessor.
  EXPECT_DEATH(zelk_texture_model().region(), "zelk_texture_model::region\\(\\) No object defined.");
  EXPECT_DEATH(zelk_texture_model_instance().model(), "zelk_texture_model_instance::model\\(\\) No model defined.");
  // Sampling through an instance without a model dies in sampler(), the first place the model is
  // needed.
  EXPECT_DEATH(
    {
      zelk_texture_model_instance ti;
      ti.sample_and_fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));
    },
    "zelk_texture_model_instance::sampler\\(\\) No model defined.");
}
