// What every sampling region shares: the owned sampler and control points, their copies, the
// pyramid level for a point set, the base record and the summary.

#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <fenk_image_pyramid.h>
#include <trov_points_2d.h>

#include "zelk_test_stubs.h"
#include "zelk_test_util.h"

namespace
{
// Registers the stub sampler and point-set prototypes with the vsl binary loader, so a polymorphic
// read can build them from the class name in the stream. The static flag makes the second of the
// two record tests that call this add nothing.
void register_prototypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(zelk_stub_sampler());
  vsl_add_to_binary_loader(trov_points_2d());
}

//: Points on a line through the origin, symmetric about it, of scale s.
trov_points_2d of_scale(double s)
{
  // The first test gets scale 2.5 from of_scale(2.5), so the scale a region records for this set
  // equals s.
  return zelk_pts({{s, 0.0}, {-s, 0.0}});
}
} // namespace

TEST(zelk_region_to_sample, control_points_record_their_scale)
{
  zelk_stub_region r;
  EXPECT_FALSE(r.has_control_points());
  // setControlPts stores a copy of the set and also records that set's scale.
  r.setControlPts(of_scale(2.5));
  ASSERT_TRUE(r.has_control_points());
  EXPECT_DOUBLE_EQ(r.scale(), 2.5);
  EXPECT_EQ(r.controlPts().n_points(), 2);

  // Handing the region the set it already holds changes nothing, not even a scale set since.
  r.set_scale(7.0);
  r.setControlPts(r.controlPts());
  EXPECT_EQ(r.scale(), 7.0);
  // A different set does replace the scale, here with 1.
  r.setControlPts(of_scale(1.0));
  EXPECT_DOUBLE_EQ(r.scale(), 1.0);
}

TEST(zelk_region_to_sample, image_level_truncates_and_keeps_within_the_pyramid)
{
  zelk_stub_region r;
  r.setControlPts(of_scale(1.0));
  fenk_image_pyramid pyr;
  // Four levels.
  pyr.resize(4, fenk_image_2d_of<vxl_byte>());
  pyr.set_widths(1.0, 2.0);
  const struct
  {
    double scale;
    int level;
  } cases[] = {{1.0, 0}, {2.0, 1}, {3.0, 1}, {4.0, 2}, {0.5, 0}, {100.0, 3}, {0.0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(r.image_level(of_scale(c.scale), pyr), c.level) << c.scale;

  // Control points of scale 0 (one point): no quotient, the lowest level.
  zelk_stub_region degenerate;
  degenerate.setControlPts(zelk_pts({{1.0, 1.0}}));
  EXPECT_EQ(degenerate.image_level(of_scale(2.0), pyr), 0);
}

TEST(zelk_region_to_sample_death, control_points_are_required)
{
  zelk_stub_region r;
  fenk_image_pyramid pyr;
  // The pattern escapes the parentheses because EXPECT_DEATH treats its message as a regular
  // expression.
  EXPECT_DEATH(r.controlPts(), "zelk_region_to_sample::controlPts\\(\\) None defined.");
  // image_level dies with the controlPts message, before it ever looks at the empty pyramid, so it
  // needs control points first.
  EXPECT_DEATH(r.image_level(of_scale(1.0), pyr), "zelk_region_to_sample::controlPts\\(\\) None defined.");
}

TEST(zelk_region_to_sample, owned_sampler_is_cloned_and_bound)
{
  zelk_stub_region r;
  // With no sampler set, new_sampler returns null rather than aborting.
  EXPECT_EQ(r.new_sampler(), nullptr);
  zelk_stub_sampler s;
  s.set_warp_interp(0);
  // set_sampler keeps its own clone, bound to the region. The caller's sampler stays a separate
  // object with no region.
  r.set_sampler(s);
  ASSERT_NE(r.sampler(), nullptr);
  EXPECT_NE(r.sampler(), &s);
  EXPECT_EQ(r.sampler()->region_ptr(), &r);
  EXPECT_EQ(s.region_ptr(), nullptr);

  // new_sampler hands the caller a further clone, which the caller must delete. It is bound to the
  // region and carries the sampler's settings, such as warp_interp 0.
  zelk_region_sampler* n = r.new_sampler();
  ASSERT_NE(n, nullptr);
  EXPECT_NE(n, r.sampler());
  EXPECT_EQ(n->region_ptr(), &r);
  EXPECT_EQ(n->warp_interp(), 0);
  delete n;

  r.setControlPts(of_scale(2.0));
  r.set_sample_interp(0);
  // Copying clones the sampler and rebinds it to the copy. It also copies the points into new
  // storage. Without the rebinding, the copy's sampler would still point at r.
  zelk_stub_region copy(r);
  EXPECT_EQ(copy.sampler()->region_ptr(), &copy);
  EXPECT_NE(copy.sampler(), r.sampler());
  EXPECT_NE(&copy.controlPts(), &r.controlPts());
  EXPECT_EQ(copy.controlPts().vector(), r.controlPts().vector());
  EXPECT_EQ(copy.scale(), r.scale());
  EXPECT_EQ(copy.sample_interp(), 0);

  zelk_stub_region assigned;
  // Assignment rebinds the sampler to the target in the same way.
  assigned = r;
  EXPECT_EQ(assigned.sampler()->region_ptr(), &assigned);
  EXPECT_EQ(assigned.controlPts().n_points(), 2);
  const zelk_region_sampler* before = assigned.sampler();
  const auto& same_assigned = assigned;
  // Self-assignment keeps the very same sampler object. It is not freed and recloned.
  assigned = same_assigned;  // to itself
  EXPECT_EQ(assigned.sampler(), before);
}

TEST(zelk_region_to_sample, base_record_bytes_written_by_hand)
{
  register_prototypes();
  zelk_stub_region r;
  zelk_stub_sampler s;
  s.set_sample_interp(0);
  r.set_sampler(s);
  r.setControlPts(zelk_pts({{1.0, 2.0}, {3.0, 4.0}}));
  r.set_scale(0.5);
  r.set_warp_interp(2);

  // vsl writes each small integer as one byte with the top bit set, so 0x81 is 1 and 0x80 is 0.
  // The sampler's record is version 2, then sample interp 0, warp interp 1 and 1 default plane.
  // The region's own interpolations come last: sample 1 by default, and warp 2.
  const std::string expected =
      zelk_bytes({0x81}) +                                                    // version 1
      zelk_string_bytes("zelk_stub_sampler") + zelk_bytes({0x82, 0x80, 0x81, 0x81}) +  // sampler
      zelk_string_bytes("trov_points_2d") + zelk_bytes({0x81, 0x81}) +      // points, versions
      zelk_vector_bytes({1.0, 3.0, 2.0, 4.0}) +                             // x values, then y
      zelk_double_bytes(0.5) +                                              // scale
      zelk_bytes({0x81, 0x82});                                             // interpolations
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { r.b_write(os); }), expected);

  zelk_stub_region t;
  std::istringstream iss(zelk_stream_with(expected));
  vsl_b_istream is(&iss);
  t.b_read(is);
  ASSERT_TRUE(!!is);
  ASSERT_NE(t.sampler(), nullptr);
  EXPECT_EQ(t.sampler()->region_ptr(), &t);
  EXPECT_EQ(t.sampler()->sample_interp(), 0);
  EXPECT_EQ(t.controlPts().vector(), r.controlPts().vector());
  EXPECT_EQ(t.scale(), 0.5);
  // The region's sample_interp reads 1 while its sampler's is 0, so these are two separate fields
  // with separate defaults.
  EXPECT_EQ(t.sample_interp(), 1);
  EXPECT_EQ(t.warp_interp(), 2);
}

TEST(zelk_region_to_sample, failed_read_leaves_the_region_as_it_was)
{
  register_prototypes();
  zelk_stub_region r;
  r.set_sampler(zelk_stub_sampler());
  r.setControlPts(of_scale(3.0));
  const zelk_region_sampler* sampler = r.sampler();
  // The first record names a class with no registered prototype. The second has null sampler and
  // points, then a scale cut to two bytes. The region keeps its sampler, scale and points in both
  // cases. So nothing read is committed until the whole record has been read.
  const std::string records[] = {
      zelk_bytes({0x81}) + zelk_string_bytes("no_such_sampler"),
      zelk_bytes({0x81}) + zelk_string_bytes("VSL_NULL_PTR") + zelk_string_bytes("VSL_NULL_PTR") +
          zelk_bytes({0x00, 0x00}),  // truncated scale
  };
  for (const std::string& rec : records)
  {
    std::istringstream iss(zelk_stream_with(rec));
    vsl_b_istream is(&iss);
    // Captured so the loader's complaints do not clutter the test output.
    testing::internal::CaptureStderr();
    r.b_read(is);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(!!is);
    EXPECT_EQ(r.sampler(), sampler);
    EXPECT_DOUBLE_EQ(r.scale(), 3.0);
    EXPECT_EQ(r.controlPts().n_points(), 2);
  }
}

TEST(zelk_region_to_sample, unknown_version_is_reported_and_leaves_the_region)
{
  zelk_stub_region r;
  r.setControlPts(of_scale(2.0));
  std::istringstream iss(zelk_stream_with(zelk_bytes({0x82})));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  r.b_read(is);
  // The unknown version is reported on stderr and sets the stream's bad bit. The points are not
  // touched.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_region_to_sample::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(is.is().bad());
  EXPECT_EQ(r.controlPts().n_points(), 2);
}

TEST(zelk_region_to_sample, summary)
{
  zelk_stub_region r;
  std::ostringstream empty;
  r.print_summary(empty);
  // An empty region prints scale 0 and the default interpolation of 1 for both.
  EXPECT_EQ(empty.str(), "\nSampler     : No zelk_region_sampler defined.\n"
                         "Number of control points : None defined.\n"
                         "Control Point Scale: 0\n"
                         "Sample Interp: 1\n"
                         "Warp   Interp: 1");
  r.setControlPts(of_scale(2.0));
  std::ostringstream os;
  // Streaming a base pointer prints the is_a name first, then the summary.
  os << static_cast<const zelk_region_to_sample*>(&r);
  EXPECT_NE(os.str().find("Number of control points : 2\n"), std::string::npos) << os.str();
  EXPECT_EQ(os.str().rfind("zelk_stub_region: \n", 0), 0u) << os.str();
  std::ostringstream none;
  // A null pointer prints only this fixed line.
  none << static_cast<const zelk_region_to_sample*>(nullptr);
  EXPECT_EQ(none.str(), "No zelk_region_to_sample defined.");
}
