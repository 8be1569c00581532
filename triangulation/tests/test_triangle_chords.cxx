// Scan conversion of one triangle into row chords.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "../lirn_triangle_chords.h"
#include "lirn_test_util.h"

namespace
{
typedef vgl_point_2d<double> pt;

std::string double_bytes(double d)
{
  unsigned char b[8];
  std::memcpy(b, &d, 8);
  return std::string(reinterpret_cast<const char*>(b), 8);
}
} // namespace

// P0 is the highest point, and the hypotenuse x + y = 4 bounds each row on the right, so row y
// runs from 0 to 4 - y. For example, row 1 gives the chord (0, 3). Both the two-out-parameter
// chord() and the ozb_chord form must agree.
TEST(lirn_triangle_chords, right_triangle_rows_by_hand)
{
  const lirn_triangle_chords c(pt(0, 0), pt(4, 0), pt(0, 4));
  EXPECT_EQ(c.P0(), pt(0, 4));
  EXPECT_EQ(c.P1(), pt(0, 0)); // equal heights keep the order given
  EXPECT_EQ(c.P2(), pt(4, 0));
  EXPECT_EQ(c.min_row(), 0);
  EXPECT_EQ(c.max_row(), 4);
  const int expected_hi[5] = {4, 3, 2, 1, 0};
  for (int y = 0; y <= 4; ++y)
  {
    // Both outputs start at 99, so a chord() call that left either one unwritten would fail the
    // checks below.
    int lo = 99, hi = 99;
    c.chord(y, lo, hi);
    EXPECT_EQ(lo, 0) << y;
    EXPECT_EQ(hi, expected_hi[y]) << y;
    EXPECT_EQ(c.chord(y), ozb_chord(0, expected_hi[y], y));
  }
}

// The corners are sorted by falling y, and ties keep the order in which they were given. For
// example, in (0,2), (1,1), (2,2) the two points at height 2 stay first in their given order, and
// (1,1) comes last.
TEST(lirn_triangle_chords, sorting_keeps_the_order_of_equal_heights)
{
  const struct
  {
    pt p1, p2, p3, P0, P1, P2;
  } cases[] = {
    {pt(0, 1), pt(1, 2), pt(2, 3), pt(2, 3), pt(1, 2), pt(0, 1)},
    {pt(0, 3), pt(1, 2), pt(2, 1), pt(0, 3), pt(1, 2), pt(2, 1)},
    {pt(0, 1), pt(1, 3), pt(2, 2), pt(1, 3), pt(2, 2), pt(0, 1)},
    {pt(0, 2), pt(1, 2), pt(2, 2), pt(0, 2), pt(1, 2), pt(2, 2)},
    {pt(0, 2), pt(1, 1), pt(2, 2), pt(0, 2), pt(2, 2), pt(1, 1)},
  };
  for (const auto& k : cases)
  {
    const lirn_triangle_chords c(k.p1, k.p2, k.p3);
    EXPECT_EQ(c.P0(), k.P0);
    EXPECT_EQ(c.P1(), k.P1);
    EXPECT_EQ(c.P2(), k.P2);
  }
}

// The triangle spans y 2.2 to 2.8, and no integer lies in that range. min_row rounds up to 3 and
// max_row rounds down to 2, so a loop from min_row to max_row runs zero times.
TEST(lirn_triangle_chords, no_row_between_two_integers)
{
  const lirn_triangle_chords c(pt(0, 2.2), pt(3, 2.5), pt(1, 2.8));
  EXPECT_EQ(c.min_row(), 3);
  EXPECT_EQ(c.max_row(), 2);
}

TEST(lirn_triangle_chords, horizontal_edge_uses_its_first_point)
{
  // P0 = (3, 4), P1 = (1, 0), P2 = (5, 0): the edge P1-P2 is horizontal, x = 1 on it.
  const lirn_triangle_chords c(pt(1, 0), pt(5, 0), pt(3, 4));
  double lo = 0, hi = 0;
  // At row 2 the edge from (1,0) to (3,4) lies at x = 1 + 2·2/4 = 2, and the edge from (5,0) to
  // (3,4) lies at 5 - 1 = 4.
  c.x_range(0, lo, hi);
  EXPECT_DOUBLE_EQ(lo, 1);
  EXPECT_DOUBLE_EQ(hi, 5);
  c.x_range(2, lo, hi);
  EXPECT_DOUBLE_EQ(lo, 2);
  EXPECT_DOUBLE_EQ(hi, 4);
  c.x_range(5, lo, hi); // above the triangle: the top vertex
  EXPECT_DOUBLE_EQ(lo, 3);
  EXPECT_DOUBLE_EQ(hi, 3);
  c.x_range(-1, lo, hi); // below: the lowest vertex
  EXPECT_DOUBLE_EQ(lo, 5);
  EXPECT_DOUBLE_EQ(hi, 5);
}

TEST(lirn_triangle_chords, negative_start_and_widening_by_vertices)
{
  const lirn_triangle_chords left(pt(-2.5, 0), pt(3, 0), pt(0, 3));
  // The chord starts at trunc(x + 0.999), so a fractional start rounds towards the inside of the
  // triangle, even left of column 0. The end at x = 3 stays at 3.
  EXPECT_EQ(left.chord(0), ozb_chord(-1, 3, 0)); // trunc(-2.5 + 0.999) = -1

  // A thin spike to (10, 5.3): row 5 holds no column between its edges, but the vertex is within
  // half a row and widens it.
  const lirn_triangle_chords spike(pt(0, 0), pt(1, 0), pt(10, 5.3));
  EXPECT_EQ(spike.max_row(), 5);
  EXPECT_EQ(spike.chord(5), ozb_chord(10, 10, 5));

  // A triangle far off and one with a point that is not a number cover no row.
  const lirn_triangle_chords nan_tri(pt(0, 0), pt(1, NAN), pt(0, 4));
  // A NaN coordinate or a triangle with huge coordinates must not give a usable row range. For the
  // NaN triangle min_row > max_row means no rows; for the far one the bound stays at or below 1e9,
  // not near 1e30.
  EXPECT_GT(nan_tri.min_row(), nan_tri.max_row());
  const lirn_triangle_chords far(pt(0, 1e30), pt(1, 1e30), pt(0, 1e30 + 1e15));
  EXPECT_LE(far.max_row(), 1000000000);
}

TEST(lirn_triangle_chords, record_bytes_written_by_hand_and_round_trip)
{
  const lirn_triangle_chords c(pt(0, 0), pt(4, 0), pt(0, 4));
  // The record is a 0x81 byte, then P0, P1 and P2 in sorted order. Each point is a 0x81 byte
  // followed by x and y as 8-byte doubles, so the record is 1 + 3·17 = 52 bytes long.
  const std::string expected = lirn_bytes({0x81}) + lirn_bytes({0x81}) + double_bytes(0) + double_bytes(4) +
                               lirn_bytes({0x81}) + double_bytes(0) + double_bytes(0) + lirn_bytes({0x81}) +
                               double_bytes(4) + double_bytes(0);
  EXPECT_EQ(lirn_record_of(c), expected);
  // This pins the byte order of double_bytes, so the hand-written record states the stream's
  // layout and does not merely copy the host's.
  EXPECT_EQ(double_bytes(4), lirn_bytes({0, 0, 0, 0, 0, 0, 0x10, 0x40}));

  std::istringstream iss(lirn_header() + expected);
  vsl_b_istream is(&iss);
  lirn_triangle_chords back;
  vsl_b_read(is, back);
  ASSERT_TRUE(!!is);
  EXPECT_EQ(back.P0(), c.P0());
  EXPECT_EQ(back.P1(), c.P1());
  EXPECT_EQ(back.P2(), c.P2());
  EXPECT_EQ(back.max_row(), 4);
  // The chords are rebuilt from the points that were read: row 1 of the triangle (0,0), (4,0),
  // (0,4) spans 0..3.
  EXPECT_EQ(back.chord(1), ozb_chord(0, 3, 1));

  // A truncated record leaves the object as it was.
  std::istringstream cut(lirn_header() + expected.substr(0, 30));
  vsl_b_istream is2(&cut);
  lirn_triangle_chords kept(pt(1, 1), pt(2, 1), pt(1, 2));
  vsl_b_read(is2, kept);
  EXPECT_FALSE(!!is2);
  EXPECT_EQ(kept.P0(), pt(1, 2));
}

TEST(lirn_triangle_chords, printed_form)
{
  const lirn_triangle_chords c(pt(0, 0), pt(4, 0), pt(0, 4));
  std::ostringstream oss;
  oss << c;
  // The printed form shows the points in sorted order, P0 first, each followed by a space.
  EXPECT_EQ(oss.str(), "lirn_triangle_chords: <vgl_point_2d 0,4> <vgl_point_2d 0,0> <vgl_point_2d 4,0> ");
  EXPECT_EQ(c.is_a(), "lirn_triangle_chords");
  EXPECT_EQ(c.version_no(), 1);
  const lirn_triangle_chords d;
  EXPECT_EQ(d.P0(), pt(0, 0));
  EXPECT_EQ(d.P2(), pt(0, 0));
}

TEST(lirn_triangle_chords, unknown_version_is_reported_and_leaves_the_triangle)
{
  // A leading 0x82 byte is read as version 2, which this class does not know. The message goes to
  // stderr, the stream turns bad, and the corners stay as constructed.
  std::istringstream iss(lirn_header() + lirn_bytes({0x82}));
  vsl_b_istream is(&iss);
  lirn_triangle_chords c(pt(0, 0), pt(4, 0), pt(0, 4));
  testing::internal::CaptureStderr();
  c.b_read(is);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lirn_triangle_chords::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(is.is().bad());
  EXPECT_EQ(c.P0(), pt(0, 4));
  EXPECT_EQ(c.P2(), pt(4, 0));
}
