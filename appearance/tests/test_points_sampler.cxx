// The points region and the points sampler: one value per point and plane, plane-major; the
// checked and unchecked paths and the choice between them (no read ever falls outside the
// image); points that all miss the image throw; the messages and aborts; the region's record.

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vgl/io/vgl_io_box_2d.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <fenk_transform_2d.h>
#include <trov_points_1d.h>
#include <trov_points_2d.h>

#include "../trov_exception.h"
#include "../zelk_points_sampler_byte.h"
#include "../zelk_points_to_sample.h"
#include "../zelk_triangles_to_sample.h"
#include "zelk_house.h"
#include "zelk_test_util.h"

namespace
{
//: value(i, j, p) = (7 i + 3 j + 50 p) mod 256: no two neighbouring pixels alike.
constexpr vxl_byte value(unsigned i, unsigned j, unsigned p)
{
  // Worked values: value(1, 0, 0) is 7, value(0, 1, 0) is 3 and value(0, 0, 1) is 50, so each
  // pixel's number identifies it; value(40, 0, 0) is 280 mod 256 = 24, and the modulo keeps every
  // result in byte range.
  return vxl_byte((7 * i + 3 * j + 50 * p) % 256);
}

// Fills each plane from value, so a sampled number can be checked against value(i, j, p) for the
// pixel it should come from; the tests rely on this when they compare samples with value directly.
fenk_image_2d_of<vxl_byte> image(unsigned ni, unsigned nj, unsigned np = 1)
{
  fenk_image_2d_of<vxl_byte> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = value(i, j, p);
  return im;
}

//: Records the path that sample1 takes.
using recording_sampler = zelk_recording_sampler<zelk_points_sampler_byte>;

//: A points region over pts holding a recording sampler.
struct points_region
{
  // The region under test; its sampler is reached only through region.sampler(), never through the
  // local s of the constructor.
  zelk_points_to_sample region;
  explicit points_region(const trov_points_2d& pts, unsigned planes = 1, int interp = 1)
  {
    // Planes and interpolation are set on s before it is handed to the region, so the sampler the
    // tests run carries them from the start.
    recording_sampler s;
    s.set_n_default_planes(planes);
    s.set_sample_interp(interp);
    region.set_sampler(s);
    // The control points give the region its number of samples: n_pixels becomes the point count,
    // 68 in the first test.
    region.setControlPts(pts);
  }
  // The static_cast holds only because the constructor installed a recording_sampler; a region
  // given another sampler class would make this cast invalid.
  recording_sampler& sampler() { return static_cast<recording_sampler&>(*region.sampler()); }
};

// v has vector_size elements, all -7, so any element a path leaves unwritten shows up as -7. Path
// 0 goes through sample, which chooses between the checked and unchecked paths; paths 1 and 2 call
// those two directly on the raw buffer, bypassing the choice.
vnl_vector<double> run(zelk_points_sampler_byte& s, const fenk_image& im, const trov_points_2d& pts,
                       int path /* 0 sample1, 1 checks, 2 nochecks */)
{
  vnl_vector<double> v(s.vector_size(), -7.0);
  if (path == 0)
    s.sample(v, im, pts);
  else if (path == 1)
    s.sample1_checks(v.data_block(), im, pts);
  else
    s.sample1_nochecks(v.data_block(), im, pts);
  return v;
}

// Captures what b_write puts on a binary stream as a string, so records can be compared byte for
// byte.
std::string region_bytes(const zelk_points_to_sample& r)
{
  return zelk_record_bytes([&](vsl_b_ostream& os) { r.b_write(os); });
}

// Everything b_read prints to std::cerr goes into err; the result is the stream's state after the
// read, false once b_read has set the stream's fail state.
bool read_region(zelk_points_to_sample& r, const std::string& bytes, std::string& err)
{
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  r.b_read(is);
  err = testing::internal::GetCapturedStderr();
  return !!is;
}

void register_prototypes()
{
  // The static flag keeps the loaders from being added more than once, however many tests call
  // this.
  static bool done = false;
  if (done)
    return;
  done = true;
  // Not registered by the library: a caller that wants to read points regions registers them.
  vsl_add_to_binary_loader(zelk_points_sampler_byte());
  vsl_add_to_binary_loader(trov_points_2d());
}
} // namespace

// The 68 points form a 17 by 4 grid: x = 10 + 4 (k mod 17) runs 10..74 and y = 12 + 5 (k / 17)
// runs 12..27, all far inside the 100 x 60 image. Being on whole pixels, they read the same value
// under both interpolations.
TEST(zelk_points_sampler, sixty_eight_points_in_three_planes_give_204_values_red_first)
{
  std::vector<vgl_point_2d<double>> p;
  for (int k = 0; k < 68; ++k)
    p.push_back(vgl_point_2d<double>(10 + k % 17 * 4, 12 + k / 17 * 5));
  const trov_points_2d pts = zelk_pts(p);
  for (int interp : {0, 1})
  {
    points_region r(pts, 3, interp);
    EXPECT_EQ(r.region.n_pixels(), 68u);
    // 68 points times 3 planes gives 204.
    EXPECT_EQ(r.sampler().vector_size(), 204u);
    const vnl_vector<double> v = run(r.sampler(), image(100, 60, 3), pts, 0);
    // Every point lies far from the edges, so sample takes the unchecked path.
    EXPECT_EQ(r.sampler().path, "nochecks");
    ASSERT_EQ(v.size(), 204u);
    // Plane-major layout: plane p's 68 values occupy v[68 p] to v[68 p + 67], in point order.
    for (unsigned plane = 0; plane < 3; ++plane)
      for (unsigned k = 0; k < 68; ++k)
        ASSERT_EQ(v[plane * 68 + k], value(unsigned(p[k].x()), unsigned(p[k].y()), plane))
            << "plane " << plane << " point " << k << " interp " << interp;
  }
}

TEST(zelk_points_sampler, positions_between_pixels_and_through_the_transform)
{
  // Bilinear between pixels; nearest pixel with halves away from zero; points mapped through a
  // zoom of 2 and a shift of (1, 2) into the image.
  const trov_points_2d pts = zelk_pts({{3.25, 4.0}, {5.5, 6.5}, {10.0, 10.0}});
  // set_zoom_only(2.0, 1.0, 2.0) maps world (x, y) to (2x + 1, 2y + 2): (3.25, 4) lands at (7.5,
  // 10), (5.5, 6.5) at (12, 15) and (10, 10) at (21, 22).
  fenk_image_2d_of<vxl_byte> im = image(40, 40);
  fenk_transform_2d w2i;
  w2i.set_zoom_only(2.0, 1.0, 2.0);
  im.world_to_image() = w2i;
  // Reference bilinear read: weights from the fractions fx, fy over the four surrounding pixels.
  // At (7.5, 10), fy is 0 and fx is 0.5, giving the mean of value(7, 10, 0) = 79 and value(8, 10,
  // 0) = 86, that is 82.5.
  const auto bilin = [](double x, double y) {
    const unsigned i = unsigned(x), j = unsigned(y);
    const double fx = x - i, fy = y - j;
    return (1 - fx) * (1 - fy) * value(i, j, 0) + fx * (1 - fy) * value(i + 1, j, 0) +
           (1 - fx) * fy * value(i, j + 1, 0) + fx * fy * value(i + 1, j + 1, 0);
  };
  // Both explicit paths must give the same values for these interior points.
  for (int path : {1, 2})
  {
    points_region b(pts, 1, 1), n(pts, 1, 0);
    const vnl_vector<double> vb = run(b.sampler(), im, pts, path);
    EXPECT_NEAR(vb[0], bilin(7.5, 10.0), 1e-9);
    EXPECT_NEAR(vb[1], bilin(12.0, 15.0), 1e-9);
    const vnl_vector<double> vn = run(n.sampler(), im, pts, path);
    EXPECT_EQ(vn[0], value(8, 10, 0)) << "7.5 rounds up";
    EXPECT_EQ(vn[1], value(12, 15, 0));
    EXPECT_EQ(vn[2], value(21, 22, 0));
  }
}

TEST(zelk_points_sampler, checked_rules_at_the_image_edges)
{
  const fenk_image_2d_of<vxl_byte> im = image(10, 8);
  // Checked rules on a 10 x 8 image. Nearest pixel rounds first, so -0.4 reads column 0 while -0.5
  // rounds to -1 and reads 0. Bilinear needs the position within [0, 9] x [0, 7], so -0.4, 9.01
  // and -0.01 give 0 while 9.0 and row 7 still read. 9.5 rounds to column 10, and 7.5 to row 8;
  // both lie off the image. NaN and infinity also give 0.
  const struct
  {
    double x, y;
    int interp;
    double expected;
  } cases[] = {
      {-0.4, 3.0, 0, value(0, 3, 0)}, {-0.4, 3.0, 1, 0.0},          {-0.5, 3.0, 0, 0.0},
      {9.4, 3.0, 0, value(9, 3, 0)},  {9.5, 3.0, 0, 0.0},           {9.0, 3.0, 1, value(9, 3, 0)},
      {9.01, 3.0, 1, 0.0},            {4.0, 7.0, 1, value(4, 7, 0)}, {4.0, -0.01, 1, 0.0},
      {2.0, 7.5, 0, 0.0},             {std::numeric_limits<double>::quiet_NaN(), 3.0, 0, 0.0},
      {std::numeric_limits<double>::infinity(), 3.0, 1, 0.0},
  };
  for (const auto& c : cases)
  {
    // A second point on the image: a sampling of which no point lies on the image is not made.
    const trov_points_2d pts = zelk_pts({{c.x, c.y}, {5.0, 4.0}});
    points_region r(pts, 1, c.interp);
    const vnl_vector<double> v = run(r.sampler(), im, pts, 0);
    EXPECT_EQ(v[0], c.expected) << c.x << "," << c.y << " interp " << c.interp;
    EXPECT_EQ(v[1], value(5, 4, 0));
    // The first point lies on or beyond an edge, so sample must choose the checked path.
    EXPECT_EQ(r.sampler().path, "checks");
  }
}

TEST(zelk_points_sampler, points_of_which_none_lies_on_the_image_throw_the_outside_image_exception)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const fenk_image_2d_of<vxl_byte> im = image(10, 8, 3);
  const struct
  {
    const char* what;
    std::vector<vgl_point_2d<double>> points;
    bool outside;
  } cases[] = {
      {"one point beyond the left edge", {{-3, 4}}, true},
      {"points beyond every edge", {{-3, 4}, {12, 4}, {5, -2}, {5, 9}}, true},
      {"far away", {{1e6, -1e7}, {2e6, 3e7}}, true},
      {"not finite", {{nan, 4}, {5, nan}}, true},
      {"just off the last column (both rules)", {{9.5, 3}, {9.6, 5}}, true},
      {"one point of four on the image", {{-3, 4}, {12, 4}, {5, 3}, {5, 9}}, false},
      {"on the first pixel", {{0, 0}, {-3, -3}}, false},
  };
  for (const auto& c : cases)
    for (int interp : {0, 1})
    {
      // Each case is run under both interpolations, and the trace names which one failed.
      SCOPED_TRACE(std::string(c.what) + (interp ? ", bilinear" : ", nearest pixel"));
      const trov_points_2d pts = zelk_pts(c.points);
      points_region r(pts, 3, interp);
      std::string what;
      try
      {
        run(r.sampler(), im, pts, 0);
      }
      catch (const trov_exception_instance_outside_image& e)
      {
        what = e.what();
      }
      // what stays empty when no exception was thrown, so the cases with a point on the image
      // expect "".
      EXPECT_EQ(what, c.outside ? "zelk_points_sampler_byte: Sampling completely outside image." : "");
      // Every case has at least one point off the image, so the checked path is taken whether or
      // not the exception follows.
      EXPECT_EQ(r.sampler().path, "checks");
    }
  // An image without pixels is missed by every point.
  const trov_points_2d pts = zelk_pts({{0, 0}, {1, 1}});
  points_region r(pts);
  // A default-constructed image has no pixels, so even (0, 0) misses it and the exception is
  // thrown.
  EXPECT_THROW(run(r.sampler(), fenk_image_2d_of<vxl_byte>(), pts, 0), trov_exception_instance_outside_image);
}

TEST(zelk_points_sampler, the_unchecked_path_only_where_every_read_lies_inside)
{
  // Two points (a, b) and (a + 10, b + 8) on a 100 x 80 image: the grown box runs from
  // (a - 0.25, b - 0.2) to (a + 10.25, b + 8.2); the margins are 5 and 95 across, 4 and 76 down.
  const struct
  {
    unsigned ni, nj;
    double a, b;
    const char* path;
  } cases[] = {
      {100, 80, 40.0, 30.0, "nochecks"}, {100, 80, 5.3, 30.0, "nochecks"},  {100, 80, 5.2, 30.0, "checks"},
      {100, 80, 40.0, 4.3, "nochecks"},  {100, 80, 40.0, 4.1, "checks"},    {100, 80, 84.7, 30.0, "nochecks"},
      {100, 80, 84.8, 30.0, "checks"},   {100, 80, 40.0, 67.7, "nochecks"}, {100, 80, 40.0, 67.9, "checks"},
      {100, 80, -5.0, 30.0, "checks"},
      // Under 20 pixels the margins leave the last column and row open: the reads there would
      // fall beyond the image, so those points are read with checks.
      {12, 11, 1.0, 1.0, "checks"},      // second point (11, 9): on the last column
      {13, 11, 1.0, 1.0, "nochecks"},    // (11, 9): inside by one pixel
      {13, 10, 1.0, 1.05, "checks"},     // (11, 9.05): within the margin but past the last row
  };
  // Worked margins: a = 5.3 grows to 5.05, inside the margin of 5, so no checks; a = 5.2 grows to
  // 4.95, so checks. On the right, a = 84.7 reaches 94.95 ≤ 95 while 84.8 reaches 95.05. Down, b =
  // 4.3 gives 4.1 and b = 4.1 gives 3.9 against 4, and b = 67.7 gives 75.9 and 67.9 gives 76.1
  // against 76.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.ni) + "x" + std::to_string(c.nj) + " at " + std::to_string(c.a) + "," +
                 std::to_string(c.b));
    const trov_points_2d pts = zelk_pts({{c.a, c.b}, {c.a + 10.0, c.b + 8.0}});
    for (int interp : {0, 1})
    {
      points_region r(pts, 1, interp);
      const fenk_image_2d_of<vxl_byte> im = image(c.ni, c.nj);
      const vnl_vector<double> v = run(r.sampler(), im, pts, 0);
      EXPECT_EQ(r.sampler().path, c.path);
      // Whichever path sample chose, its values must equal those of the checked path run directly.
      EXPECT_EQ(v, run(r.sampler(), im, pts, 1)) << "the values are those of the checked rules";
    }
  }
}

TEST(zelk_points_sampler, a_region_not_all_inside_always_checks)
{
  const trov_points_2d pts = zelk_pts({{40, 30}, {50, 38}});
  points_region r(pts);
  // With all_inside cleared, the region forces the checked path even though both points lie well
  // inside the 100 x 80 image.
  r.region.set_all_inside(false);
  run(r.sampler(), image(100, 80), pts, 0);
  EXPECT_EQ(r.sampler().path, "checks");
}

TEST(zelk_points_sampler, a_rotating_transform_never_takes_the_unchecked_path_off_the_image)
{
  // A quarter turn about the origin, then a shift of (20, 10): world (x, y) lands at
  // (20 - y, 10 + x). The mapped corners of the world box would claim the points to lie inside
  // while one of them lands at x = -10.
  const trov_points_2d pts = zelk_pts({{5, 30}, {25, 5}, {15, 15}});
  fenk_image_2d_of<vxl_byte> im = image(60, 50);
  fenk_transform_2d w2i;
  // acos(-1) / 2 is a quarter turn.
  w2i.set_rigid_body(std::acos(-1.0) / 2, 20.0, 10.0);
  im.world_to_image() = w2i;
  points_region r(pts);
  const vnl_vector<double> v = run(r.sampler(), im, pts, 0);
  EXPECT_EQ(r.sampler().path, "checks");
  EXPECT_EQ(v[0], 0.0) << "(-10, 15) lies off the image";
  // The turn is not exact in floating point, so mapped positions land only near whole pixels and
  // the values are compared with a tolerance: (25, 5) lands at (15, 35) and (15, 15) at (5, 25).
  EXPECT_NEAR(v[1], value(15, 35, 0), 1e-9);
  EXPECT_NEAR(v[2], value(5, 25, 0), 1e-9);
}

TEST(zelk_points_sampler_death, misuse_aborts_with_a_message)
{
  const trov_points_2d pts = zelk_pts({{4, 4}, {6, 6}});
  const fenk_image_2d_of<vxl_byte> im = image(20, 20);
  points_region r(pts);
  // The region holds 2 control points, so a sampling with 1 point aborts, and the message carries
  // the region's summary.
  EXPECT_DEATH(run(r.sampler(), im, zelk_pts({{4, 4}}), 0),
               "zelk_points_sampler_byte::sample\\(\\) Expected 2 points. Got 1\nRegion: zelk_points_to_sample: ");
  // The sampler is set for 1 plane, so a 3-plane image aborts even on the direct checked path.
  EXPECT_DEATH(run(r.sampler(), image(20, 20, 3), pts, 1),
               "zelk_points_sampler_byte::sample\\(\\) Expected 1-plane image got a 3-plane image.");

  zelk_points_sampler_byte unbound;
  // A sampler never bound to a region aborts on first use.
  EXPECT_DEATH(run(unbound, im, pts, 0), "zelk_region_sampler::region\\(\\) No object defined.");
  zelk_triangles_to_sample triangles;
  zelk_points_sampler_byte wrong;
  // Bound to a triangles region, the points sampler aborts when it samples.
  wrong.set_region(&triangles);
  EXPECT_DEATH(run(wrong, im, pts, 0), "The region must be a zelk_points_to_sample, not a zelk_triangles_to_sample");

  fenk_image_2d_of<vxl_byte> out;
  const double v[2] = {0, 0};
  EXPECT_DEATH(r.sampler().subSample1(nullptr, {0}, im, pts), "zelk_points_sampler_byte::subSample1\\(\\) Not yet implemented.");
  EXPECT_DEATH(r.sampler().reconstructDefault1(out, v),
               "zelk_points_sampler_byte::reconstructDefault1\\(\\) Not yet implemented.");
}

TEST(zelk_points_sampler, reconstruct_only_says_it_is_not_implemented)
{
  const trov_points_2d pts = zelk_pts({{4, 4}, {6, 6}});
  points_region r(pts);
  fenk_image_2d_of<vxl_byte> out = image(10, 10);
  testing::internal::CaptureStderr();
  r.sampler().reconstruct(out, vnl_vector<double>(2, 9.0), pts);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_points_sampler_byte::reconstruct1() Not yet implemented.\n");
  EXPECT_EQ(out.image()(4, 4), value(4, 4, 0));
}

TEST(zelk_points_sampler, default_image_of_a_new_region)
{
  zelk_points_to_sample region;
  zelk_points_sampler_byte s;
  s.set_n_default_planes(3);
  region.set_sampler(s);
  fenk_image_2d_of<vxl_byte> im = image(7, 9);
  // The 7 x 9 image handed in is replaced: the region has no control points, and the default image
  // is 4 x 4 with the sampler's 3 planes, all zero, its origin at world (-1, -1).
  region.sampler()->clearDefault(im);
  EXPECT_EQ(im.image().ni(), 4u);
  EXPECT_EQ(im.image().nj(), 4u);
  EXPECT_EQ(im.image().nplanes(), 3u);
  const vgl_point_2d<double> origin = im.world_to_image()(-1.0, -1.0);
  EXPECT_EQ(origin.x(), 0.0);
  EXPECT_EQ(origin.y(), 0.0);
  for (unsigned p = 0; p < 3; ++p)
    for (unsigned j = 0; j < 4; ++j)
      for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(im.image()(i, j, p), 0);
}

TEST(zelk_points_sampler, configuration_reads_the_common_keys)
{
  zelk_points_to_sample region;
  region.set_sampler(zelk_points_sampler_byte());
  std::istringstream ok("{\n  sample_interp: 0\n  n_default_planes: 3\n}\n");
  EXPECT_TRUE(region.sampler()->init_from_stream(ok, {}));
  EXPECT_EQ(region.sampler()->sample_interp(), 0);
  EXPECT_EQ(region.sampler()->n_default_planes(), 3u);

  std::istringstream unknown("{\n  tri_filepath: x.tri\n}\n");
  testing::internal::CaptureStderr();
  // An unknown key makes the read fail, and the error starts with the base sampler's prefix.
  EXPECT_FALSE(region.sampler()->init_from_stream(unknown, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("ERROR: zelk_region_sampler::init_from_stream :\n", 0), 0u);

  // Bound to a region of another class, it refuses instead of being read as the wrong type later.
  zelk_triangles_to_sample triangles;
  zelk_points_sampler_byte s;
  s.set_region(&triangles);
  std::istringstream block("{ }");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.init_from_stream(block, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: zelk_points_sampler_byte::init_from_stream :\n"
            "The region must be a zelk_points_to_sample, not a zelk_triangles_to_sample\n");
}

TEST(zelk_points_to_sample, samples_are_the_control_points)
{
  zelk_points_to_sample r;
  EXPECT_EQ(r.n_pixels(), 0u);
  // A new region has no samples, an empty sample box and all_inside true.
  EXPECT_TRUE(r.all_inside());
  EXPECT_TRUE(r.sample_box().is_empty());
  const trov_points_2d pts = zelk_pts({{0, 0}, {4, 0}, {4, 3}});
  r.setControlPts(pts);
  EXPECT_EQ(r.n_pixels(), 3u);
  // Setting the region's own points again keeps the count at 3.
  r.setControlPts(r.controlPts());
  EXPECT_EQ(r.n_pixels(), 3u);

  zelk_points_to_sample same, other;
  same.setControlPts(zelk_pts({{9, 9}, {8, 8}, {7, 7}}));
  other.setControlPts(zelk_pts({{9, 9}}));
  // The comparison is expected to treat regions with the same point count as equal even when their
  // coordinates differ, and a region with 1 point as different.
  EXPECT_TRUE(r == same);
  EXPECT_FALSE(r == other);

  // clone returns a new object through the base class, owned here by unique_ptr.
  std::unique_ptr<zelk_region_to_sample> c(r.clone());
  EXPECT_EQ(c->n_pixels(), 3u);
  EXPECT_EQ(c->is_a(), "zelk_points_to_sample");
}

TEST(zelk_points_to_sample, record_written_by_hand)
{
  // Reading a record whose sampler and points are stored through base pointers needs their loaders
  // registered.
  register_prototypes();
  zelk_points_to_sample r;
  const trov_points_2d pts = zelk_pts({{0, 0}, {3, 4}});
  r.setControlPts(pts);
  // The points are written through a base-class pointer, so their bytes are those of a polymorphic
  // pointer record, matching what b_write puts inside the region's record.
  const std::string points = zelk_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_points*>(&pts)); });
  // short 2; base record (short 1, no sampler, the points, the scale, 1, 1); the empty box
  // (short 1, 1, 1, 0, 0); samples per pixel 1; all inside (true is FF); 2 samples.
  const std::string rec = zelk_bytes({0x82, 0x81}) + zelk_string_bytes("VSL_NULL_PTR") + points +
                          zelk_double_bytes(2.5) + zelk_bytes({0x81, 0x81}) +
                          zelk_bytes({0x81, 0x81, 0x81, 0x80, 0x80}) + zelk_bytes({0x81, 0xFF, 0x82});
  EXPECT_EQ(region_bytes(r), rec);

  zelk_points_to_sample back;
  std::string err;
  ASSERT_TRUE(read_region(back, rec, err)) << err;
  EXPECT_EQ(back.n_pixels(), 2u);
  EXPECT_EQ(back.controlPts().vector(), pts.vector());
  EXPECT_DOUBLE_EQ(back.scale(), 2.5);

  // Version 1 holds an int in place of samples per pixel: 1 reads quietly, 2 with a warning.
  const std::string head = rec.substr(1, rec.size() - 4);
  // A version 1 record holding 1 reads with no message; its all-inside field here is false.
  ASSERT_TRUE(read_region(back, zelk_bytes({0x81}) + head + zelk_bytes({0x81, 0x00, 0x82}), err));
  EXPECT_EQ(err, "");
  EXPECT_FALSE(back.all_inside());
  // A value of 2 in the version 1 field still reads but prints the warning; all-inside reads true.
  ASSERT_TRUE(read_region(back, zelk_bytes({0x81}) + head + zelk_bytes({0x82, 0xFF, 0x82}), err));
  EXPECT_EQ(err,
            "WARNING: zelk_points_to_sample::b_read\n"
            "This loaded model may not be correct due to a code change on 12June2002.\n"
            "You are advised to rebuild your model from scratch.\n\n");
  EXPECT_TRUE(back.all_inside());
}

TEST(zelk_points_to_sample, round_trip_restores_all_four_fields_and_the_sampler)
{
  register_prototypes();
  zelk_points_to_sample stored;
  const std::string rec = zelk_bytes({0x82, 0x81}) + zelk_string_bytes("zelk_points_sampler_byte") + zelk_bytes({0x81}) +
                          zelk_string_bytes("trov_points_2d") +
                          zelk_record_bytes([](vsl_b_ostream& os) { zelk_pts({{1, 2}, {5, 2}, {3, 7}}).b_write(os); }) +
                          zelk_double_bytes(1.0) + zelk_bytes({0x81, 0x80}) +
                          zelk_bytes({0x81, 0x82, 0x83, 0x8A, 0x8B, 0x82, 0x00, 0x83});
  std::string err;
  // The hand-made record holds a sampler stored by class name, three points, a box, samples per
  // pixel 2 and all-inside false; every field must come back.
  ASSERT_TRUE(read_region(stored, rec, err)) << err;
  EXPECT_EQ(stored.sample_box().min_x(), 2);
  EXPECT_EQ(stored.sample_box().min_y(), 3);
  EXPECT_EQ(stored.sample_box().max_x(), 10);
  EXPECT_EQ(stored.sample_box().max_y(), 11);
  EXPECT_EQ(stored.samples_per_pixel(), 2);
  EXPECT_FALSE(stored.all_inside());
  EXPECT_EQ(stored.n_pixels(), 3u);
  EXPECT_EQ(stored.warp_interp(), 0);
  ASSERT_NE(stored.sampler(), nullptr);
  // After reading, the sampler points back at the region it was read into, not at any other
  // object.
  EXPECT_EQ(stored.sampler()->region_ptr(), &stored);

  zelk_points_to_sample back;
  ASSERT_TRUE(read_region(back, region_bytes(stored), err)) << err;
  // Writing the region read back reproduces the hand-made record byte for byte.
  EXPECT_EQ(region_bytes(back), rec);
  EXPECT_EQ(back.sampler()->is_a(), "zelk_points_sampler_byte");
}

TEST(zelk_points_to_sample, bad_records_leave_the_region_unchanged)
{
  register_prototypes();
  zelk_points_to_sample good;
  good.setControlPts(zelk_pts({{0, 0}, {3, 4}}));
  const std::string rec = region_bytes(good);
  const std::string tail_from_box = rec.substr(rec.size() - 8);  // box (5 bytes), int, bool, unsigned
  // The record with the box and the fields after it cut off, used below to splice in a bad box or
  // a bad count.
  const std::string before_box = rec.substr(0, rec.size() - 8);
  const struct
  {
    std::string bytes;
    const char* message;
  } cases[] = {
      {zelk_bytes({0x83}) + rec.substr(1), "zelk_points_to_sample::b_read() Unexpected version number 3\n"},
      {before_box + tail_from_box.substr(0, 7) + zelk_bytes({0x83}),
       "I/O ERROR: zelk_points_to_sample::b_read()\n           the number of samples is not the number of control points\n"},
      // A box whose default image would not fit an int.
      {before_box + zelk_record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, vgl_box_2d<int>(0, 2147483645, 0, 0)); }) +
           tail_from_box.substr(5),
       "I/O ERROR: zelk_points_to_sample::b_read()\n           the sample box is too large for an image\n"},
      {rec.substr(0, rec.size() - 1), ""},
  };
  for (const auto& c : cases)
  {
    zelk_points_to_sample r;
    r.setControlPts(zelk_pts({{1, 1}}));
    std::string err;
    EXPECT_FALSE(read_region(r, c.bytes, err)) << c.message;
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(r.n_pixels(), 1u);
    EXPECT_EQ(r.controlPts().n_points(), 1);
  }
}

TEST(zelk_points_sampler, record_is_its_version_alone)
{
  zelk_points_sampler_byte s;
  s.set_sample_interp(0);
  // With interpolation set to 0, the sampler's record is still only its version byte.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); }), zelk_bytes({0x81}));

  std::istringstream iss(zelk_stream_with(zelk_bytes({0x82})));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  s.b_read(is);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_points_sampler_byte::b_read() Unexpected version number 2\n");
  // An unknown version puts the stream into its fail state and leaves sample_interp at 0.
  EXPECT_FALSE(!!is);
  EXPECT_EQ(s.sample_interp(), 0);
}

TEST(zelk_points_to_sample, summary)
{
  zelk_points_to_sample r;
  r.set_sampler(zelk_points_sampler_byte());
  r.setControlPts(zelk_pts({{0, 0}, {4, 0}}));
  std::ostringstream os;
  r.print_summary(os);
  const std::string s = os.str();
  EXPECT_EQ(s.rfind("\nSampler     : zelk_points_sampler_byte: \nNumber of control points : 2\n", 0), 0u) << s;
  // With no box set, the summary prints the empty box's bounds as [1..0][1..0], min above max.
  const std::string tail = "\nWarp   Interp: 1\nNumber of points: 2\nSamples per pixel  : 1\nSamples bounded by: [1..0][1..0]";
  ASSERT_GE(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}
