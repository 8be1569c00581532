// The profile samplers: the Gaussian weights across the lines, the placement and order of the
// sampled values, writing profiles back into images, misuse, and the binary records.
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_vector_ref.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <trov_profile_sampler_2d.h>
#include <trov_wide_profile_sampler_2d.h>

#include "training_test_util.h"

using training_test::bytes;
using training_test::ramp;
using training_test::read_record_into;
using training_test::record_of;

namespace
{
typedef fenk_image_2d_of<float> float_image;
typedef fenk_image_2d_of<vxl_byte> byte_image;

float_image ramp_image(unsigned ni, unsigned nj, unsigned np)
{
  return training_test::ramp_image<float>(ni, nj, np);
}

//: A float image of values without structure (a fixed pseudo-random pattern).
float_image rough_image(unsigned ni, unsigned nj, unsigned np)
{
  float_image im(ni, nj, np);
  // The fixed seed makes every call give the same pattern, so a failure repeats from run to run.
  unsigned s = 12345;
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        // Each pixel advances the state by one multiply-and-add step, and bits 16 and up, taken
        // modulo 256, give a value from 0 to 255. The values are not linear in position, so a
        // weighted average across lines differs from the centre line, and a wrong weight shows up.
        s = s * 1103515245u + 12345u;
        im.image()(i, j, p) = float((s >> 16) % 256);
      }
  return im;
}

} // namespace

TEST(trov_profile_sampler_2d, gaussian_weights_across_the_lines)
{
  const double e = std::exp(-0.5);
  // Each case gives the width passed to set_width, the width that should be kept and the weights
  // it should build. Widths below 2 give one line of weight 1. Width 3 weighs lines d = -1, 0, 1
  // spacings from the centre by exp(-d*d/2): e, 1 and e, with e = exp(-0.5), each divided by their
  // sum.
  const struct
  {
    int set;
    int width;
    std::vector<double> weights;
  } cases[] = {
      {-3, 1, {1.0}},
      {0, 1, {1.0}},
      {1, 1, {1.0}},
      {2, 2, {0.5, 0.5}},
      {3, 3, {e / (1 + 2 * e), 1 / (1 + 2 * e), e / (1 + 2 * e)}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.set);
    trov_profile_sampler_2d<float> s;
    // Width 7 is set first, so each case shows set_width rebuilding the weights. A width of 0 or
    // -3 must not leave the seven earlier weights behind.
    s.set_width(7);
    s.set_width(c.set);
    EXPECT_EQ(s.width(), c.width);
    // The averaging sampler folds every line into one, so its profile is one line wide at any
    // width.
    EXPECT_EQ(s.profile_width(), 1u);
    ASSERT_EQ(s.weights().size(), c.weights.size());
    for (unsigned k = 0; k < c.weights.size(); ++k)
      EXPECT_NEAR(s.weights()[k], c.weights[k], 1e-15);
  }

  trov_profile_sampler_2d<vxl_byte> s3;
  s3.set_width(3);
  // The same weights on a byte sampler. e is about 0.6065 and 1 + 2e about 2.2131, so the weights
  // are about 0.6065 / 2.2131 = 0.274 and 1 / 2.2131 = 0.452.
  EXPECT_NEAR(s3.weights()[0], 0.274, 5e-4);
  EXPECT_NEAR(s3.weights()[1], 0.452, 5e-4);
  EXPECT_NEAR(s3.weights()[2], 0.274, 5e-4);

  // Width 5: standard deviation of 2 line spacings, normalised.
  s3.set_width(5);
  double sum = 0;
  for (unsigned k = 0; k < 5; ++k)
    sum += std::exp(-(k - 2.0) * (k - 2.0) / 8.0);
  for (unsigned k = 0; k < 5; ++k)
    EXPECT_NEAR(s3.weights()[k], std::exp(-(k - 2.0) * (k - 2.0) / 8.0) / sum, 1e-15);
}

TEST(trov_wide_profile_sampler_2d, values_come_point_by_point_then_line_by_line_then_plane_by_plane)
{
  const float_image im = ramp_image(20, 20, 3);
  // Step (1, 0): the lines run across it along (0, 1); step (0, 2): along (-2, 0), two apart.
  const struct
  {
    // across is the direction in which the lines are spread: the step turned a quarter turn, (x,
    // y) to (-y, x), keeping the step's length.
    trov_point start, step, across;
  } cases[] = {
      {trov_point(5, 7), trov_point(1, 0), trov_point(0, 1)},
      {trov_point(9.5, 3.25), trov_point(0, 2), trov_point(-2, 0)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.step.y);
    trov_wide_profile_sampler_2d<float> s;
    s.set_width(3);
    // Width 3 on three planes gives 3 lines times 3 planes, so 9 values for each point.
    EXPECT_EQ(s.n_values_per_point(im), 9u);
    EXPECT_EQ(s.profile_width(), 3u);
    vnl_vector<double> prof;
    s.sample_profile(prof, im, c.start, c.step, 4);
    ASSERT_EQ(prof.size(), 4u * 9u);
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned k = 0; k < 3; ++k)
        for (unsigned p = 0; p < 3; ++p)
        {
          // Line k of width 3 lies (k - 1) across-vectors from the profile line. Example, first
          // case, point i = 1, line k = 0: x = 5 + 1 - 0 = 6 and y = 7 + 0 - 1 = 6, and plane p =
          // 2 of it is at index (1*3 + 0)*3 + 2 = 11.
          const double x = c.start.x + i * c.step.x + (k - 1.0) * c.across.x;
          const double y = c.start.y + i * c.step.y + (k - 1.0) * c.across.y;
          // The point is outermost in the index, then the line, then the plane.
          EXPECT_NEAR(prof[(i * 3 + k) * 3 + p], ramp(x, y, p), 1e-9) << i << ' ' << k << ' ' << p;
        }
  }
}

TEST(trov_profile_sampler_2d, averages_the_lines_with_the_weights)
{
  const float_image im = rough_image(30, 30, 3);
  const trov_point start(8.3, 11.6), step(0.8, 0.6);
  // With the even widths no line lies on the profile line itself. The average must still equal the
  // weighted sum of the wide sampler's lines.
  for (int w : {2, 3, 4})
  {
    SCOPED_TRACE(w);
    trov_profile_sampler_2d<float> avg;
    trov_wide_profile_sampler_2d<float> wide;
    avg.set_width(w);
    wide.set_width(w);
    // The lines are merged, so the averaging sampler gives one value per plane: 3.
    EXPECT_EQ(avg.n_values_per_point(im), 3u);
    vnl_vector<double> a, all;
    avg.sample_profile(a, im, start, step, 6);
    wide.sample_profile(all, im, start, step, 6);
    ASSERT_EQ(a.size(), 6u * 3u);
    for (unsigned i = 0; i < 6; ++i)
      for (unsigned p = 0; p < 3; ++p)
      {
        double sum = 0;
        for (int k = 0; k < w; ++k)
          sum += avg.weights()[k] * all[(i * w + k) * 3 + p];
        EXPECT_NEAR(a[i * 3 + p], sum, 1e-9);
      }
  }

  // On a linear image the symmetric average is the centre line's value.
  trov_profile_sampler_2d<float> avg;
  avg.set_width(3);
  vnl_vector<double> a;
  // A one-plane image, so a[i] is point i itself.
  avg.sample_profile(a, ramp_image(30, 30, 1), start, step, 6);
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_NEAR(a[i], ramp(start.x + i * step.x, start.y + i * step.y, 0), 1e-9);
}

TEST(trov_profile_sampler_2d, width_1_samples_the_profile_line_through_the_transform)
{
  // World (x, y) is image (2x + 1, 2y): a step of 0.5 in the world is one pixel.
  float_image im = ramp_image(16, 16, 2);
  im.world_to_image().set_zoom_only(2.0, 1.0, 0.0);
  trov_profile_sampler_2d<float> avg;
  trov_wide_profile_sampler_2d<float> wide;
  vnl_vector<double> a, b;
  // Width 1 is the default of both samplers, so the average of one line and the wide profile must
  // be the same vector.
  avg.sample_profile(a, im, trov_point(1, 2), trov_point(0.5, 0.25), 5);
  wide.sample_profile(b, im, trov_point(1, 2), trov_point(0.5, 0.25), 5);
  ASSERT_EQ(a.size(), 10u);
  EXPECT_EQ(a, b);
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned p = 0; p < 2; ++p)
      EXPECT_NEAR(a[i * 2 + p], ramp(2 * (1 + 0.5 * i) + 1, 2 * (2 + 0.25 * i), p), 1e-9);
}

TEST(trov_profile_sampler_2d, positions_outside_the_image_read_zeros)
{
  const float_image im = ramp_image(10, 10, 1);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Each case lists, point by point, whether the position lies on the 10 by 10 image. In these
  // cases -1 and 10 fall outside, while 0 and 9 are inside. Positions too large for an int, NaN
  // positions and infinite ones must all read 0.
  const struct
  {
    const char* what;
    trov_point start, step;
    std::vector<bool> inside;
  } cases[] = {
      {"starts left of the image", trov_point(-2, 4), trov_point(1, 0), {false, false, true, true}},
      {"leaves at the bottom", trov_point(3, 7), trov_point(0, 1), {true, true, true, false}},
      {"beyond the range of int", trov_point(3e10, 4), trov_point(-1e10, 0), {false, false, false, true}},
      {"not a number", trov_point(nan, 4), trov_point(1, 0), {false, false, false, false}},
      {"infinite step", trov_point(3, 4), trov_point(inf, 0), {true, false, false, false}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    trov_profile_sampler_2d<float> avg;
    trov_wide_profile_sampler_2d<float> wide;
    vnl_vector<double> a, b;
    // Both samplers run at their default width, so their results must match exactly, zeros
    // included.
    avg.sample_profile(a, im, c.start, c.step, 4);
    wide.sample_profile(b, im, c.start, c.step, 4);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, b);
    for (unsigned i = 0; i < 4; ++i)
    {
      if (!c.inside[i])
      {
        EXPECT_EQ(a[i], 0.0) << i;
        continue;
      }
      // Point 0 uses the start itself, because with an infinite step 0 * inf is NaN, not the
      // start.
      const double x = i == 0 ? c.start.x : c.start.x + i * c.step.x;
      const double y = i == 0 ? c.start.y : c.start.y + i * c.step.y;
      EXPECT_NEAR(a[i], ramp(x, y, 0), 1e-6) << i;
    }
  }

  // Three lines at x = 2, 3 and 4: the last point, below the image, reads 0 on every line.
  trov_wide_profile_sampler_2d<float> wide;
  wide.set_width(3);
  vnl_vector<double> b;
  wide.sample_profile(b, im, trov_point(3, 7), trov_point(0, 1), 4);
  for (unsigned k = 0; k < 3; ++k)
  {
    // The step (0, 1) turns into across (-1, 0), so line k lies at x = 3 - (k - 1) = 4 - k. Point
    // 2 is at y = 9, the last row; point 3 is at y = 10.
    EXPECT_NEAR(b[2 * 3 + k], ramp(4.0 - k, 9, 0), 1e-9);
    EXPECT_EQ(b[3 * 3 + k], 0.0);
  }
}

TEST(trov_profile_sampler_2d, a_profile_of_the_right_size_is_written_in_place)
{
  const float_image im = ramp_image(10, 10, 2);
  // 22 entries: a slice of 3 points times 3 lines times 2 planes = 18, with two guard entries of
  // -1 on each side.
  std::vector<double> buffer(2 + 3 * 2 * 3 + 2, -1.0);
  {
    trov_wide_profile_sampler_2d<float> wide;
    wide.set_width(3);
    vnl_vector_ref<double> slice(3 * 2 * 3, buffer.data() + 2);
    // The slice already has the needed size, so the sampler must write into the buffer it views.
    // The guards show that nothing outside it is touched.
    wide.sample_profile(slice, im, trov_point(2, 2), trov_point(1, 0), 3);
  }
  EXPECT_EQ(buffer[0], -1.0);
  EXPECT_EQ(buffer[1], -1.0);
  EXPECT_EQ(buffer[2], ramp(2, 1, 0)); // point 0, line 0, plane 0
  EXPECT_EQ(buffer[2 + 17], ramp(4, 3, 1)); // point 2, line 2, plane 1
  EXPECT_EQ(buffer[20], -1.0);
  EXPECT_EQ(buffer[21], -1.0);

  trov_profile_sampler_2d<float> avg;
  avg.set_width(3);
  // This slice covers buffer[0] to buffer[3]: 2 points times 2 planes of the width-3 average.
  // buffer[3] is point 1, plane 1, at (5, 6).
  vnl_vector_ref<double> slice(2 * 2, buffer.data());
  avg.sample_profile(slice, im, trov_point(5, 5), trov_point(0, 1), 2);
  EXPECT_NEAR(buffer[3], ramp(5, 6, 1), 1e-9);

  // A vector of the wrong size is resized: with n = 0, five entries become none.
  vnl_vector<double> empty(5, 1.0);
  avg.sample_profile(empty, im, trov_point(5, 5), trov_point(0, 1), 0);
  EXPECT_EQ(empty.size(), 0u);
}

TEST(trov_profile_sampler_2d, write_profile_stores_the_centre_line_at_the_nearest_pixels)
{
  byte_image im(6, 4, 2);
  // None of the writes below stores a 7, so the count of untouched pixels shows how many were
  // written.
  im.image().fill(7);
  trov_profile_sampler_2d<vxl_byte> avg;
  avg.set_width(3); // the centre line only, whatever the width
  // Positions (-0.6, 1.5), (0.5, 1.5), (1.6, 1.5), (2.7, 1.5): the first is outside (rounds to
  // -1), the others round halves away from zero to columns 1, 2 and 3 of row 2.
  vnl_vector<double> prof(8);
  // Values go two per point, one per plane. Point 0 gets 50 and 51 but is skipped. Point 1 gets
  // 300.7 and -3.2, point 2 gets 12.9 and 255, and point 3 gets 0.4 and 1e300.
  const double values[] = {50, 51, 300.7, -3.2, 12.9, 255.0, 0.4, 1e300};
  for (unsigned k = 0; k < 8; ++k)
    prof[k] = values[k];
  avg.write_profile(im, prof, trov_point(-0.6, 1.5), trov_point(1.1, 0), 4);
  EXPECT_EQ(im.image()(1, 2, 0), 255); // 300.7: truncated to 300, held at 255
  EXPECT_EQ(im.image()(1, 2, 1), 0);   // -3.2
  // 12.9 becomes 12: values are truncated before they are held to 0..255.
  EXPECT_EQ(im.image()(2, 2, 0), 12);
  EXPECT_EQ(im.image()(2, 2, 1), 255);
  EXPECT_EQ(im.image()(3, 2, 0), 0);
  // 1e300 is far beyond any int, yet it must still end as 255.
  EXPECT_EQ(im.image()(3, 2, 1), 255);
  unsigned untouched = 0;
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 6; ++i)
      untouched += im.image()(i, j, 0) == 7;
  // Plane 0 lost exactly the three written pixels of its 24. The skipped first point changed none.
  EXPECT_EQ(untouched, 24u - 3u);
}

TEST(trov_profile_sampler_2d, written_values_read_back_and_far_positions_are_skipped)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  float_image im(8, 8, 1);
  im.image().fill(0.0f);
  im.world_to_image().set_translation(1, 0); // world x is image x - 1

  trov_wide_profile_sampler_2d<float> wide;
  wide.set_width(2);
  // Two lines for each of 3 points, stored point by point and then line by line, so prof[2i + k] =
  // 0.25 + 2i + k.
  vnl_vector<double> prof(3 * 2);
  for (unsigned k = 0; k < 6; ++k)
    prof[k] = 0.25 + k;
  // The step (0, 2) turns into across = (-2, 0): line 0 runs at world x + 1, line 1 at x - 1.
  wide.write_profile(im, prof, trov_point(3, 2), trov_point(0, 2), 3);
  EXPECT_EQ(im.image()(5, 2), 0.25f); // world (4, 2) is image (5, 2)
  EXPECT_EQ(im.image()(3, 2), 1.25f);
  EXPECT_EQ(im.image()(3, 6), 5.25f);
  vnl_vector<double> back;
  // Every written position falls on a pixel centre, so sampling at the same positions gives back
  // exactly the written values.
  wide.sample_profile(back, im, trov_point(3, 2), trov_point(0, 2), 3);
  EXPECT_EQ(back, prof);

  // Rounding: world x 3.5 is image 4.5, which goes to column 5.
  trov_profile_sampler_2d<float> avg;
  // At the default width 1 there is one line and one value, written on the profile line itself.
  avg.write_profile(im, vnl_vector<double>(1, 9.5), trov_point(3.5, 7), trov_point(0, 1), 1);
  EXPECT_EQ(im.image()(5, 7), 9.5f);

  // Positions far outside, or not finite, change nothing.
  float_image before;
  // deep_copy gives before its own pixels, so later writes to im cannot change it as well.
  before.deep_copy(im);
  // Starts of 3e12 and -3e12 stay far off the image even after the translation. A NaN position
  // cannot be rounded to any column.
  for (const trov_point& start : {trov_point(3e12, 2), trov_point(-3e12, 2), trov_point(nan, 2)})
    wide.write_profile(im, prof, start, trov_point(0, 1), 3);
  wide.write_profile(im, prof, trov_point(3, 2), trov_point(0, nan), 3);
  for (unsigned j = 0; j < 8; ++j)
    for (unsigned i = 0; i < 8; ++i)
      EXPECT_EQ(im.image()(i, j), before.image()(i, j));
}

namespace
{
//: A sampler that leaves write_profile to the base class.
class read_only_sampler : public trov_wide_profile_sampler_2d<float>
{
 public:
  void write_profile(fenk_image& image, const vnl_vector<double>& profile, const trov_point& start,
                     const trov_point& step, int n) override
  {
    // Calls the base class's write_profile directly, passing over the wide sampler's own.
    trov_profile_sampler::write_profile(image, profile, start, step, n);
  }
  // The warning uses is_a(), so a name of its own lets the test check the exact text.
  std::string is_a() const override { return "read_only_sampler"; }
};
} // namespace

TEST(trov_profile_sampler, the_base_write_profile_only_warns)
{
  float_image im(3, 3);
  im.image().fill(2.0f);
  read_only_sampler s;
  testing::internal::CaptureStderr();
  s.write_profile(im, vnl_vector<double>(3, 9.0), trov_point(0, 0), trov_point(1, 0), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: write_profile() not implemented in class read_only_sampler\n");
  EXPECT_EQ(im.image()(0, 0), 2.0f);
}

namespace
{
//: A sampler with the interface's operations and no image check of its own: one value per point,
//  its x position.
class positions_sampler : public trov_profile_sampler
{
 public:
  void sample_profile(vnl_vector<double>& profile, const fenk_image&, const trov_point& start, const trov_point& step,
                      int n) override
  {
    profile.set_size(unsigned(n));
    for (int i = 0; i < n; ++i)
      profile[unsigned(i)] = start.x + i * step.x;
  }
  unsigned n_values_per_point(const fenk_image&) const override { return 1; }
  unsigned profile_width() const override { return 1; }
  void set_width(int) override {}
  int width() const override { return 1; }
  std::string is_a() const override { return "positions_sampler"; }
  trov_profile_sampler* clone() const override { return new positions_sampler(*this); }
  void print_summary(std::ostream&) const override {}
  void b_write(vsl_b_ostream&) const override {}
  void b_read(vsl_b_istream&) override {}
};
// Every pure virtual except can_sample is overridden here, so this compiles only if the base class
// gives can_sample a body.
static_assert(!std::is_abstract<positions_sampler>::value, "a sampler need not answer can_sample itself");
} // namespace

TEST(trov_profile_sampler, can_sample_is_true_unless_a_sampler_says_otherwise)
{
  const byte_image bytes(4, 4);
  const float_image floats(4, 4);
  const positions_sampler any;
  const trov_profile_sampler_2d<vxl_byte> avg_b;
  const trov_profile_sampler_2d<float> avg_f;
  const trov_wide_profile_sampler_2d<vxl_byte> wide_b;
  const trov_wide_profile_sampler_2d<float> wide_f;
  // Each sampler with the answers expected for a byte image and a float image. The positions
  // sampler takes both through the base default; each 2d sampler takes only its own pixel type.
  const struct
  {
    const trov_profile_sampler* sampler;
    bool bytes, floats;
  } cases[] = {{&any, true, true}, {&avg_b, true, false}, {&avg_f, false, true}, {&wide_b, true, false},
               {&wide_f, false, true}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.sampler->can_sample(bytes), c.bytes) << c.sampler->is_a();
    EXPECT_EQ(c.sampler->can_sample(floats), c.floats) << c.sampler->is_a();
  }
  vnl_vector<double> profile;
  positions_sampler s;
  // Start x 1 and step x 0.5 over 3 points give 1, 1.5 and 2.
  s.sample_profile(profile, floats, trov_point(1, 0), trov_point(0.5, 0), 3);
  EXPECT_EQ(profile, vnl_vector<double>(std::vector<double>{1.0, 1.5, 2.0}.data(), 3));
}

TEST(trov_profile_sampler_2dDeathTest, misuse_aborts_naming_the_class)
{
  const float_image floats(4, 4);
  byte_image bytes_im(4, 4, 3);
  trov_profile_sampler_2d<vxl_byte> avg;
  trov_wide_profile_sampler_2d<vxl_byte> wide;
  vnl_vector<double> prof;
  const trov_point s(1, 1), u(1, 0);
  // A float image given to a byte sampler aborts. The message names the sampler, the function and
  // both image types.
  EXPECT_DEATH(avg.sample_profile(prof, floats, s, u, 2),
               "trov_profile_sampler_2d<vxl_byte>::sample_profile\\(\\) Image must be a "
               "fenk_image_2d_of<vxl_byte>, not a fenk_image_2d_of<float>");
  EXPECT_DEATH(wide.n_values_per_point(floats), "trov_wide_profile_sampler_2d<vxl_byte>::n_values_per_point");
  EXPECT_DEATH(avg.sample_profile(prof, bytes_im, s, u, -1), "Negative number of points: -1");
  // write_profile needs n points times profile width times planes, 2 * 1 * 3 = 6 for the averaging
  // sampler, so 5 is one value short.
  EXPECT_DEATH(avg.write_profile(bytes_im, vnl_vector<double>(5), s, u, 2),
               "trov_profile_sampler_2d<vxl_byte>::write_profile\\(\\) Profile has 5 values, 6 are needed");
  wide.set_width(2);
  // With width 2 the wide sampler's profile is two lines wide, so 2 * 2 * 3 = 12 values are
  // needed.
  EXPECT_DEATH(wide.write_profile(bytes_im, vnl_vector<double>(11), s, u, 2),
               "trov_wide_profile_sampler_2d<vxl_byte>::write_profile\\(\\) Profile has 11 values, 12 are needed");
}

TEST(trov_profile_sampler_2d, records_by_hand)
{
  trov_profile_sampler_2d<vxl_byte> avg;
  avg.set_width(3);
  const std::vector<double> w = {avg.weights()[0], avg.weights()[1], avg.weights()[2]};
  // The averaging sampler's record is version 1, then the width, then the weights as a vector of
  // doubles.
  EXPECT_EQ(record_of(avg), bytes().sint(1).sint(3).dvec(w).b);

  trov_wide_profile_sampler_2d<float> wide;
  wide.set_width(4);
  // The wide sampler stores no weights, only the version and the width.
  EXPECT_EQ(record_of(wide), bytes().sint(1).sint(4).b);

  // Stored weights are taken as they are.
  trov_profile_sampler_2d<float> back;
  // 0.75 and 0.25 are not the even weights that set_width(2) builds, so keeping them shows b_read
  // takes stored weights unchanged.
  ASSERT_TRUE(read_record_into(back, bytes().sint(1).sint(2).dvec({0.75, 0.25}).b));
  EXPECT_EQ(back.width(), 2);
  EXPECT_EQ(back.weights()[0], 0.75);
  trov_wide_profile_sampler_2d<vxl_byte> wback;
  ASSERT_TRUE(read_record_into(wback, bytes().sint(1).sint(5).b));
  EXPECT_EQ(wback.width(), 5);
}

TEST(trov_profile_sampler_2d, round_trip_through_the_loader)
{
  // One registered object of each class lets the loader make the right class when a base-class
  // pointer is read back.
  vsl_add_to_binary_loader(trov_profile_sampler_2d<float>());
  vsl_add_to_binary_loader(trov_wide_profile_sampler_2d<vxl_byte>());
  trov_profile_sampler_2d<float> avg;
  avg.set_width(4);
  trov_wide_profile_sampler_2d<vxl_byte> wide;
  wide.set_width(3);
  for (const trov_profile_sampler* s : {static_cast<const trov_profile_sampler*>(&avg),
                                        static_cast<const trov_profile_sampler*>(&wide)})
  {
    const std::unique_ptr<trov_profile_sampler> r = training_test::pointer_round_trip(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->is_a(), s->is_a());
    EXPECT_EQ(r->width(), s->width());
    // Equal records show that the width, and for the averaging sampler the weights, came back too.
    EXPECT_EQ(record_of(*r), record_of(*s));
  }
  EXPECT_EQ(training_test::pointer_round_trip<trov_profile_sampler>(nullptr), nullptr);
}

TEST(trov_profile_sampler_2d, damaged_records_leave_the_sampler_as_it_was)
{
  // Each damaged record comes with the message b_read must print, or nullptr where only the
  // failure is checked. After the read the width-2 sampler's own record must be unchanged.
  const struct
  {
    const char* what;
    std::string record;
    const char* message;
  } cases[] = {
      {"version 2", bytes().sint(2).sint(1).dvec({1.0}).b,
       "trov_profile_sampler_2d<T>::b_read() Unexpected version number 2\n"},
      {"width 0", bytes().sint(1).sint(0).dvec({}).b,
       "I/O ERROR: trov_profile_sampler_2d<T>::b_read(vsl_b_istream&)\n           Width 0 does not match 0 weights\n"},
      {"fewer weights", bytes().sint(1).sint(3).dvec({0.5, 0.5}).b,
       "I/O ERROR: trov_profile_sampler_2d<T>::b_read(vsl_b_istream&)\n           Width 3 does not match 2 weights\n"},
      {"truncated", bytes().sint(1).sint(2).dvec({0.5, 0.5}).b.substr(0, 12), nullptr},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    trov_profile_sampler_2d<float> s;
    s.set_width(2);
    const std::string before = record_of(s);
    std::string err;
    // read_record_into gives false for a failed read and hands back what was printed.
    EXPECT_FALSE(read_record_into(s, c.record, &err));
    if (c.message) {
      EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(record_of(s), before);
  }

  const struct
  {
    std::string record;
    const char* message;
  } wide_cases[] = {
      {bytes().sint(0).sint(2).b, "trov_wide_profile_sampler_2d<T>::b_read() Unexpected version number 0\n"},
      {bytes().sint(1).sint(-4).b,
       "I/O ERROR: trov_wide_profile_sampler_2d<T>::b_read(vsl_b_istream&)\n           Width -4 is below 1\n"},
  };
  for (const auto& c : wide_cases)
  {
    trov_wide_profile_sampler_2d<float> s;
    s.set_width(2);
    std::string err;
    EXPECT_FALSE(read_record_into(s, c.record, &err));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(s.width(), 2);
  }
}

TEST(trov_profile_sampler, printed_forms)
{
  trov_wide_profile_sampler_2d<float> wide;
  wide.set_width(3);
  trov_profile_sampler_2d<vxl_byte> avg;
  const trov_profile_sampler* none = nullptr;
  std::ostringstream os;
  // Each sampler prints is_a(), a colon and its summary. The averaging sampler's summary is empty,
  // and a null pointer prints a sentence of its own.
  os << wide << '|' << avg << '|' << none;
  EXPECT_EQ(os.str(), "trov_wide_profile_sampler_2d<float>: Width: 3\n|trov_profile_sampler_2d<vxl_byte>: |"
                      "No trov_profile_sampler defined.");
}
