// Texture aligners: normalisation of textures to the documented mean and scale, the rules of
// their fits, colour layouts, their records and their messages.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "../trov_align_abs_sum_1d.h"
#include "../trov_align_cog_rgb.h"
#include "../trov_align_linear_1d.h"
#include "../trov_align_linear_rgb.h"
#include "trov_test_util.h"

namespace
{
// Fails the whole comparison on a size mismatch. Otherwise it checks each element and names its
// index in the failure message.
void expect_near_vec(const vnl_vector<double>& a, const vnl_vector<double>& b, double tol)
{
  ASSERT_EQ(a.size(), b.size());
  for (unsigned i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// Sum, sum of squares and dot product over the m values of a channel starting at start.
double ch_sum(const vnl_vector<double>& v, std::size_t start, std::size_t m, std::size_t stride)
{
  double s = 0;
  for (std::size_t i = 0; i < m; ++i)
    s += v[start + i * stride];
  return s;
}
// The helpers cover both colour layouts: in planes, stride 1 starting at c·m; in packed, stride 3
// starting at c.
double ch_dot(const vnl_vector<double>& a, const vnl_vector<double>& b, std::size_t start, std::size_t m,
              std::size_t stride)
{
  double s = 0;
  for (std::size_t i = 0; i < m; ++i)
    s += a[start + i * stride] * b[start + i * stride];
  return s;
}

// Twelve values each, so the colour tests have four values per channel.
const trov_points_1d reference = trov_pts1({12, 40, 33, 7, 25, 18, 90, 64, 51, 3, 77, 46});
const trov_points_1d sampled = trov_pts1({100, 130, 90, 160, 120, 115, 70, 95, 180, 60, 140, 150});

// A linear_1d aligner whose record sets the tangent-plane flag (there is no setter for it).
trov_align_linear_1d tangent_linear_1d(const trov_points_1d& normal)
{
  // The record is the version byte, the reference points, then two flag bytes. The first flag byte
  // sets tangent_plane, as the check below confirms.
  const std::string rec = trov_bytes({0x81}) + trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, normal); }) +
                          trov_bytes({0xFF, 0x00});
  std::istringstream iss(trov_stream_with(rec));
  vsl_b_istream is(&iss);
  trov_align_linear_1d a;
  a.b_read(is);
  EXPECT_FALSE(!is);
  EXPECT_TRUE(a.tangent_plane());
  return a;
}

trov_align_linear_rgb tangent_linear_rgb(const trov_points_1d& normal, bool packed)
{
  // The second flag byte selects the packed layout, which packed_rgb() then reports.
  const std::string rec = trov_bytes({0x81}) + trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, normal); }) +
                          trov_bytes({0xFF, packed ? 0xFF : 0x00});
  std::istringstream iss(trov_stream_with(rec));
  vsl_b_istream is(&iss);
  trov_align_linear_rgb a;
  a.b_read(is);
  EXPECT_FALSE(!is);
  EXPECT_TRUE(a.tangent_plane());
  EXPECT_EQ(a.packed_rgb(), packed);
  return a;
}
} // namespace

// The reference texture and an aligned texture have the documented mean and scale.
TEST(texture_aligners, linear_1d_normalises_to_zero_mean_and_unit_length)
{
  trov_align_linear_1d plain;
  // setNormal centres the reference and scales it to unit length, as the two checks below show.
  plain.setNormal(reference);
  const vnl_vector<double>& n = plain.normal().vector();
  EXPECT_NEAR(n.sum(), 0, 1e-12);
  EXPECT_NEAR(n.squared_magnitude(), 1, 1e-12);

  trov_align_linear_1d variance;
  variance.set_match_variance(true);
  variance.setNormal(reference);
  // Passes plain's already normalised reference, because a reference read from a record is used as
  // given (see the last colour test).
  const trov_align_linear_1d tangent = tangent_linear_1d(static_cast<const trov_points_1d&>(plain.normal()));

  for (const trov_align_linear_1d* a : {static_cast<const trov_align_linear_1d*>(&plain), &tangent}) {
    SCOPED_TRACE(a->tangent_plane() ? "tangent plane" : "least squares");
    // A texture that is a gain and offset of the reference aligns onto the reference.
    trov_points_1d t = static_cast<const trov_points_1d&>(a->normal());
    // A gain of 2 and an offset of 5 applied to the reference must map back onto the reference
    // exactly.
    t.scale_by(2);
    t.translate_by(trov_point(5));
    a->alignToNormal(t);
    expect_near_vec(t.vector(), a->normal().vector(), 1e-12);
    // Any texture ends with zero mean in the plane where its dot product with the reference is 1.
    trov_points_1d s = sampled;
    a->alignToNormal(s);
    EXPECT_NEAR(s.vector().sum(), 0, 1e-10);
    EXPECT_NEAR(dot_product(s.vector(), a->normal().vector()), 1, 1e-12);
  }

  trov_points_1d s = sampled;
  // In the variance mode the aligned texture has unit squared length, instead of a unit dot
  // product with the reference.
  variance.alignToNormal(s);
  EXPECT_NEAR(s.vector().sum(), 0, 1e-10);
  EXPECT_NEAR(s.vector().squared_magnitude(), 1, 1e-12);
}

TEST(texture_aligners, linear_rgb_normalises_each_channel)
{
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "planes");
    // m = 4. In planes, channel c fills positions 4c to 4c+3; in packed, it sits at c, c+3, c+6,
    // c+9.
    const std::size_t m = 4, stride = packed ? 3 : 1;
    trov_align_linear_rgb plain(packed);
    plain.setNormal(reference);
    const trov_align_linear_rgb tangent =
      tangent_linear_rgb(static_cast<const trov_points_1d&>(plain.normal()), packed);
    for (const trov_align_linear_rgb* a : {static_cast<const trov_align_linear_rgb*>(&plain), &tangent}) {
      const vnl_vector<double>& n = a->normal().vector();
      trov_points_1d s = sampled;
      a->alignToNormal(s);
      for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t start = packed ? c : c * m;
        EXPECT_NEAR(ch_sum(n, start, m, stride), 0, 1e-12);
        EXPECT_NEAR(ch_dot(n, n, start, m, stride), 1, 1e-12);
        EXPECT_NEAR(ch_sum(s.vector(), start, m, stride), 0, 1e-10);
        EXPECT_NEAR(ch_dot(s.vector(), n, start, m, stride), 1, 1e-12);
      }
    }
  }
}

TEST(texture_aligners, cog_rgb_and_abs_sum_normalise)
{
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "planes");
    const std::size_t m = 4, stride = packed ? 3 : 1;
    trov_align_cog_rgb a(packed);
    a.setNormal(reference);
    trov_points_1d s = sampled;
    a.alignToNormal(s);
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t start = packed ? c : c * m;
      EXPECT_NEAR(ch_sum(a.normal().vector(), start, m, stride), 0, 1e-12);
      EXPECT_NEAR(ch_sum(s.vector(), start, m, stride), 0, 1e-10);
      // Offsets only: the spread of each channel is kept.
      EXPECT_NEAR(s.vector()[start + stride] - s.vector()[start],
                  sampled.vector()[start + stride] - sampled.vector()[start], 1e-12);
    }
  }

  trov_align_abs_sum_1d b;
  // The abs-sum aligner divides by the absolute sum without removing the mean. For {2,-6} the sum
  // is 8, giving {0.25,-0.75}.
  b.setNormal(trov_pts1({2, -6}));
  EXPECT_EQ(b.normal().vector(), trov_vec({0.25, -0.75}));
  // For {1,-3} the absolute sum is 4, which gives the same normalised texture.
  trov_points_1d t = trov_pts1({1, -3});
  b.alignToNormal(t);
  EXPECT_EQ(t.vector(), trov_vec({0.25, -0.75}));
  trov_points_1d zero = trov_pts1({0, 0, 0});
  // An all-zero texture stays zero instead of becoming non-finite.
  b.alignToNormal(zero);
  EXPECT_EQ(zero.vector(), trov_vec({0, 0, 0}));
}

TEST(texture_aligners, rules_for_one_value_constant_and_empty_sources)
{
  trov_align_linear_1d lin;
  vnl_vector<double> pose;
  // A single value is matched with unit gain, and the offset is 7 - 3 = 4.
  lin.calcTrans(pose, trov_pts1({3}), trov_pts1({7}));
  EXPECT_EQ(pose, trov_vec({1, 4}));
  // Empty, constant and all-zero sources give the zero pose, not a non-finite fit.
  lin.calcTrans(pose, trov_pts1({}), trov_pts1({}));
  EXPECT_EQ(pose, trov_vec({0, 0}));
  lin.calcTrans(pose, trov_pts1({2, 2, 2}), trov_pts1({1, 5, 9}));
  EXPECT_EQ(pose, trov_vec({0, 0}));
  lin.calcTrans(pose, trov_pts1({0, 0, 0}), trov_pts1({1, 5, 9}));
  EXPECT_EQ(pose, trov_vec({0, 0}));
  trov_points_1d t = trov_pts1({1, 5, 9});
  // Inverting a zero-gain pose maps every value to 0.
  lin.applyInvTrans(t, pose);
  EXPECT_EQ(t.vector(), trov_vec({0, 0, 0}));
  lin.calcTransWithWts(pose, trov_pts1({3}), trov_pts1({7}), trov_vec({0.5}));
  EXPECT_EQ(pose, trov_vec({1, 4}));
  lin.calcTransWithWts(pose, trov_pts1({2, 2, 2}), trov_pts1({1, 5, 9}), trov_vec({1, 2, 3}));
  EXPECT_EQ(pose, trov_vec({0, 0}));
  EXPECT_EQ(lin.applyInvToPt(trov_point(3.0), trov_vec({0, 1})).x, 0.0);

  // Without spread the variance mode gives no gain, never a non-finite one.
  trov_align_linear_1d var;
  var.set_match_variance(true);
  var.calcTrans(pose, trov_pts1({2, 2, 2}), trov_pts1({1, 5, 9}));
  // The offsets stay finite as well.
  EXPECT_EQ(pose, trov_vec({0, 3}));
  var.calcTrans(pose, trov_pts1({1, 2, 3}), trov_pts1({4, 4, 4}));
  EXPECT_EQ(pose, trov_vec({0, 2}));
  var.setNormal(trov_pts1({5, 5, 5}));
  EXPECT_EQ(var.normal().vector(), trov_vec({0, 0, 0}));

  for (bool packed : {false, true}) {
    trov_align_linear_rgb rgb(packed);
    rgb.calcTrans(pose, trov_pts1({3, 3, 3}), trov_pts1({7, 8, 9}));
    // Three values give one value per channel in either layout. Each channel gets gain 1 and
    // offset target - source: 4, 5 and 6.
    EXPECT_EQ(pose, trov_vec({1, 4, 1, 5, 1, 6}));
    // Two values give zero values per channel, so the whole pose is zero.
    rgb.calcTrans(pose, trov_pts1({1, 2}), trov_pts1({3, 4}));
    EXPECT_EQ(pose, trov_vec({0, 0, 0, 0, 0, 0}));
  }

  // Empty textures give the zero transformation of each class.
  trov_align_abs_sum_1d abs;
  // Each class's zero pose keeps its own length: 1, 3 or 6 parameters.
  abs.calcTrans(pose, trov_pts1({}), trov_pts1({}));
  EXPECT_EQ(pose, trov_vec({0}));
  trov_align_cog_rgb cog;
  cog.calcTrans(pose, trov_pts1({}), trov_pts1({}));
  EXPECT_EQ(pose, trov_vec({0, 0, 0}));
  trov_align_linear_rgb rgb;
  rgb.calcTrans(pose, trov_pts1({}), trov_pts1({}));
  EXPECT_EQ(pose, trov_vec({0, 0, 0, 0, 0, 0}));

  // With a zero source the pose is the target's absolute sum, |1| + |-2| = 3. With weights {2,1}
  // it is 2·1 + 1·2 = 4.
  abs.calcTrans(pose, trov_pts1({0, 0}), trov_pts1({1, -2}));
  EXPECT_EQ(pose, trov_vec({3}));
  abs.calcTransWithWts(pose, trov_pts1({0, 0}), trov_pts1({1, -2}), trov_vec({2, 1}));
  EXPECT_EQ(pose, trov_vec({4}));
  trov_points_1d u = trov_pts1({1, 2});
  // A zero scale makes the inverse give zeros instead of dividing by zero.
  abs.applyInvTrans(u, trov_vec({0}));
  EXPECT_EQ(u.vector(), trov_vec({0, 0}));
}

TEST(texture_aligners, equal_weights_give_the_unweighted_fit)
{
  trov_align_linear_1d lin;
  vnl_vector<double> plain, weighted;
  lin.calcTrans(plain, reference, sampled);
  lin.calcTransWithWts(weighted, reference, sampled, vnl_vector<double>(12, 1.0));
  expect_near_vec(weighted, plain, 1e-12);
  // The weights count: a zero weight drops a value that does not fit.
  trov_points_1d target = reference;
  lin.applyTrans(target, trov_vec({1.5, -4}));
  // Spoils one value by +50. Zero weight on that value lets the fit recover the exact pose {1.5,
  // -4}.
  target.vector()[5] += 50;
  vnl_vector<double> w(12, 1.0);
  w[5] = 0;
  lin.calcTransWithWts(weighted, reference, target, w);
  expect_near_vec(weighted, trov_vec({1.5, -4}), 1e-10);
}

// The reference object itself is taken as already normalised (sum 0, sum of squares 1), even when
// a record gave it other values; an equal copy is summed.
TEST(texture_aligners, the_reference_object_is_taken_as_normalised)
{
  const trov_points_1d raw = trov_pts1({1, 2, 3});
  // The record stores {1,2,3} unnormalised, with both flags off.
  const std::string rec = trov_bytes({0x81}) + trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, raw); }) +
                          trov_bytes({0x00, 0x00});
  std::istringstream iss(trov_stream_with(rec));
  vsl_b_istream is(&iss);
  trov_align_linear_1d a;
  a.b_read(is);
  ASSERT_FALSE(!is);
  vnl_vector<double> pose;
  // The fit treats its own reference as having sum 0 and sum of squares 1. The gain is then Σst =
  // 2 + 8 + 18 = 28, and the offset is the target mean, 4.
  a.calcTrans(pose, a.normal(), trov_pts1({2, 4, 6}));
  expect_near_vec(pose, trov_vec({28, 4}), 1e-12);
  // An equal copy is summed for real. Since {2,4,6} = 2·{1,2,3}, this gives gain 2 and offset 0.
  a.calcTrans(pose, raw, trov_pts1({2, 4, 6}));
  expect_near_vec(pose, trov_vec({2, 0}), 1e-12);

  // Colour: the shortcut holds for channels that start where a plane of the reference starts, so
  // for every channel in planes and only for red when packed.
  const trov_points_1d raw9 = trov_pts1({1, 2, 4, 3, 5, 9, 2, 8, 7});
  const trov_points_1d target9 = trov_pts1({5, 1, 2, 6, 6, 3, 9, 0, 4});
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "planes");
    const std::string rec9 = trov_bytes({0x81}) +
                             trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, raw9); }) +
                             trov_bytes({0x00, packed ? 0xFF : 0x00});
    std::istringstream iss9(trov_stream_with(rec9));
    vsl_b_istream is9(&iss9);
    trov_align_linear_rgb c;
    c.b_read(is9);
    ASSERT_FALSE(!is9);
    vnl_vector<double> own, copy;
    c.calcTrans(own, c.normal(), target9);
    c.calcTrans(copy, raw9, target9);
    for (unsigned ch = 0; ch < 3; ++ch) {
      const bool shortcut = !packed || ch == 0;
      // The own and copy fits differ by more than 1e-6 exactly on the channels where the shortcut
      // applies.
      EXPECT_EQ(std::fabs(own[2 * ch] - copy[2 * ch]) > 1e-6, shortcut) << "channel " << ch;
    }
  }
}

TEST(texture_aligners, colour_layouts)
{
  // Seven values: two per channel, the seventh never read or changed.
  trov_align_cog_rgb cog(false);
  trov_points_1d p = trov_pts1({1, 2, 3, 4, 5, 6, 7});
  vnl_vector<double> pose;
  // The per-channel offsets are target minus source: 1, 2 and 3. The seventh pair (7 against 100)
  // is ignored.
  cog.calcTrans(pose, p, trov_pts1({2, 3, 5, 6, 8, 9, 100}));
  EXPECT_EQ(pose, trov_vec({1, 2, 3}));
  cog.applyTrans(p, trov_vec({10, 20, 30}));
  EXPECT_EQ(p.vector(), trov_vec({11, 12, 23, 24, 35, 36, 7}));
  cog.identityTrans(pose);
  cog.applyTrans(p, pose);
  EXPECT_EQ(p.vector(), trov_vec({11, 12, 23, 24, 35, 36, 7}));
  // The identity pose leaves the texture unchanged and has scale 1.
  EXPECT_EQ(cog.scale(pose), 1.0);

  trov_align_cog_rgb packed(true);
  trov_points_1d q = trov_pts1({1, 2, 3, 4, 5, 6, 7});
  packed.applyTrans(q, trov_vec({10, 20, 30}));
  // In packed layout the offsets go to positions c and c+3, so index 6 stays 7.
  EXPECT_EQ(q.vector(), trov_vec({11, 22, 33, 14, 25, 36, 7}));

  // Packed, green gain 0: only the green values become 0; red and blue map by their own channels.
  trov_align_linear_rgb rgb(true);
  trov_points_1d r = trov_pts1({2, 5, 4, 6, 7, 8});
  // The pose is (gain, offset) per channel: red (2,0), green (0,3), blue (4,0). The inverse gives
  // red 2/2 = 1 and 6/2 = 3, and blue 4/4 = 1 and 8/4 = 2.
  rgb.applyInvTrans(r, trov_vec({2, 0, 0, 3, 4, 0}));
  EXPECT_EQ(r.vector(), trov_vec({1, 0, 1, 3, 0, 2}));
  EXPECT_EQ(rgb.scale(trov_vec({2, 0, 1, 0, 1, 0})), 2.0);
}

TEST(texture_aligners, warnings_and_summaries)
{
  trov_align_cog_rgb cog;
  trov_align_linear_rgb rgb;
  vnl_vector<double> pose;
  testing::internal::CaptureStderr();
  // The weighted calls print a warning and ignore the weights. The per-point calls warn and return
  // a default point.
  cog.calcTransWithWts(pose, trov_pts1({1, 2, 3}), trov_pts1({2, 3, 4}), trov_vec({1, 1, 1}));
  const trov_point a = cog.applyToPt(trov_point(1, 2, 3, 4), pose);
  rgb.calcTransWithWts(pose, trov_pts1({1, 2, 3}), trov_pts1({2, 3, 4}), trov_vec({1, 1, 1}));
  const trov_point b = rgb.applyInvToPt(trov_point(1, 2, 3, 4), pose);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "trov_align_cog_rgb::calcTransWithWts() Not yet implemented.\nIgnoring weights.\n"
            "trov_align_cog_rgb::applyToPt() Probably called in wrong context.\n"
            "trov_align_linear_rgb::calcTransWithWts() Not yet implemented.\nIgnoring weights.\n"
            "trov_align_linear_rgb::applyInvToPt() Probably called in wrong context.\n");
  EXPECT_EQ(a, trov_point());
  EXPECT_EQ(b, trov_point());
  // Three values give one per channel, so each channel fits gain 1 and offset 1 (1→2, 2→3, 3→4).
  EXPECT_EQ(pose, trov_vec({1, 1, 1, 1, 1, 1}));

  auto summary = [](const trov_aligner& al) {
    std::ostringstream os;
    al.print_summary(os);
    return os.str();
  };
  // Each summary starts with a space and is empty when the aligner has no option to report.
  EXPECT_EQ(summary(trov_align_cog_rgb(true)), " Assume packed RGB");
  EXPECT_EQ(summary(trov_align_cog_rgb(false)), " Assume R,G,B planes");
  EXPECT_EQ(summary(trov_align_linear_1d()), "");
  EXPECT_EQ(summary(tangent_linear_1d(trov_pts1({1, 2}))), " Align into tangent plane");
  EXPECT_EQ(summary(tangent_linear_rgb(trov_pts1({1, 2, 3}), true)), " Align into tangent plane");
  EXPECT_EQ(summary(trov_align_abs_sum_1d()), "");
}

TEST(texture_alignersDeathTest, messages_of_misuse)
{
  trov_align_linear_1d lin;
  trov_align_abs_sum_1d abs;
  trov_align_cog_rgb cog;
  trov_align_linear_rgb rgb;
  trov_points_1d p = trov_pts1({1, 2, 3});
  vnl_vector<double> pose = trov_vec({1, 2, 3});
  // Each transform call checks its parameter count: two for linear 1D, one for abs-sum, three for
  // cog and six for linear RGB.
  EXPECT_DEATH(lin.applyTrans(p, pose), "trov_align_linear_1d::applyTrans Require two transformation parameters. Given 3");
  EXPECT_DEATH(lin.applyInvTrans(p, pose),
               "trov_align_linear_1d::applyInvTrans Require two transformation parameters. Given 3");
  EXPECT_DEATH(abs.applyTrans(p, pose), "trov_align_abs_sum_1d::applyTrans Require one transformation parameters. Given 3");
  EXPECT_DEATH(cog.applyInvTrans(p, trov_vec({1})),
               "trov_align_cog_rgb::applyInvTrans Require three transformation parameters. Given 1");
  EXPECT_DEATH(rgb.applyTrans(p, pose), "trov_align_linear_rgb::applyTrans Require six transformation parameters. Given 3");

  // The parentheses are escaped because EXPECT_DEATH matches the message as a regular expression.
  EXPECT_DEATH(lin.scale(pose), "trov_align_linear_1d::scale\\(\\) Require a 2 element vector.");
  EXPECT_DEATH(abs.scale(pose), "trov_align_abs_sum_1d::scale\\(\\) Require a 1 element vector.");
  EXPECT_DEATH(cog.scale(trov_vec({1})), "trov_align_cog_rgb::scale\\(\\) Require a 3 element vector.");
  EXPECT_DEATH(rgb.scale(pose), "trov_align_linear_rgb::scale\\(\\) Require a 6 element vector.");

  vnl_vector<double> two = trov_vec({1, 0});
  EXPECT_DEATH(lin.postCompose(two, 2, trov_point()), "trov_align_linear_1d::postCompose NYI");
  EXPECT_DEATH(cog.postCompose(pose, 2, trov_point()), "trov_align_cog_rgb::postCompose NYI");
  EXPECT_DEATH(rgb.postCompose(pose, 2, trov_point()), "trov_align_linear_rgb::postCompose NYI");

  const trov_align_linear_1d tangent = tangent_linear_1d(trov_pts1({1, 2, 3}));
  // A weighted fit in tangent-plane mode stops with a message.
  EXPECT_DEATH(tangent.calcTransWithWts(two, p, p, trov_vec({1, 1, 1})),
               "trov_align_linear_1d::calcTransWithWts\\(\\) Can't cope with tangent plane yet. Sorry.");
}
