// Point sets: layout, measures, moves, transforms, printing, records and the pointer loader.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vsl/vsl_binary_loader.h>
#include <vsl/vsl_indent.h>

#include <fenk_transform_2d.h>

#include "../trov_point.h"
#include "../trov_points.h"
#include "../trov_points_1d.h"
#include "../trov_points_2d.h"
#include "trov_test_util.h"

namespace
{
// A point set that keeps the generic bodies of the base for scale, cog, scale_by and
// translate_by: three coordinates per point, stored point by point.
class xyz_points : public trov_points
{
 public:
  void set(const vnl_vector<double>& v) override { v_ = v; }
  int n_points() const override { return static_cast<int>(v_.size() / 3); }
  int n_dims() const override { return 3; }
  void get_points(std::vector<trov_point>& pts) const override
  {
    pts.resize(n_points());
    for (int i = 0; i < n_points(); ++i) {
      pts[i].x = v_[3 * i];
      pts[i].y = v_[3 * i + 1];
      pts[i].z = v_[3 * i + 2];
    }
  }
  void set_points(const std::vector<trov_point>& pts) override
  {
    v_.set_size(3 * pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      v_[3 * i] = pts[i].x;
      v_[3 * i + 1] = pts[i].y;
      v_[3 * i + 2] = pts[i].z;
    }
  }
  void bounds(trov_point& lo, trov_point& hi) const override { lo = hi = trov_point(); }
  std::string is_a() const override { return "xyz_points"; }
  trov_points* clone() const override { return new xyz_points(*this); }
  void print_summary(std::ostream&) const override {}
  void b_write(vsl_b_ostream& bfs) const override { trov_points::b_write(bfs); }
  void b_read(vsl_b_istream& bfs) override { trov_points::b_read(bfs); }
};

// Each call checks all four coordinates; z and w default to 0, so a two-argument call also
// requires z and w to be zero.
void expect_point(const trov_point& p, double x, double y, double z = 0, double w = 0)
{
  EXPECT_DOUBLE_EQ(p.x, x);
  EXPECT_DOUBLE_EQ(p.y, y);
  EXPECT_DOUBLE_EQ(p.z, z);
  EXPECT_DOUBLE_EQ(p.w, w);
}

// Building one registers the 2d and 1d prototypes with the binary loader. The static flag makes
// every later instance do nothing, so the tests that each build one add the prototypes only once
// per process.
class register_points
{
 public:
  register_points()
  {
    static bool done = false;
    if (done)
      return;
    done = true;
    vsl_add_to_binary_loader(trov_points_2d());
    vsl_add_to_binary_loader(trov_points_1d());
  }
};
} // namespace

// Worked through: (1,2,3,4) plus (1,1,1,1) is (2,3,4,5), and doubled is (4,6,8,10), so w takes
// part in every operation. sqr_length of (1,2,2,100) is 1+4+4 = 9, which shows w is left out of
// the length.
TEST(trov_point, arithmetic_uses_all_four_coordinates_but_length_ignores_w)
{
  trov_point a(1, 2, 3, 4);
  a += trov_point(1, 1, 1, 1);
  expect_point(a, 2, 3, 4, 5);
  a *= 2;
  expect_point(a, 4, 6, 8, 10);
  expect_point(a / 4, 1, 1.5, 2, 2.5);
  expect_point(a - trov_point(4, 6, 8, 10), 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(trov_point(1, 2, 2, 100).sqr_length(), 9.0);
  expect_point(trov_point(7.0), 7, 0, 0, 0);
}

// The vector {1..6} holds three points, with the x values in the first half and the y values in
// the second. So point(1) takes index 1 for x and index 1+3 for y, giving (2,5).
TEST(trov_points_2d, layout_is_all_x_then_all_y)
{
  trov_points_2d p;
  EXPECT_EQ(p.n_points(), 0);
  p.set(trov_vec({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(p.n_points(), 3);
  EXPECT_EQ(p.n_dims(), 2);
  EXPECT_EQ(p.point(0), vgl_point_2d<double>(1, 4));
  EXPECT_EQ(p.point(1), vgl_point_2d<double>(2, 5));
  EXPECT_EQ(p.point(2), vgl_point_2d<double>(3, 6));

  std::vector<vgl_point_2d<double>> v;
  p.get_vgl_points(v);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], vgl_point_2d<double>(3, 6));

  trov_points_2d q;
  q.set_vgl_points({vgl_point_2d<double>(1, 4), vgl_point_2d<double>(2, 5)});
  EXPECT_EQ(q.vector(), trov_vec({1, 2, 4, 5}));
  q.set_vgl_points({});
  EXPECT_EQ(q.vector().size(), 0u);
  q.get_vgl_points(v);
  EXPECT_TRUE(v.empty());
}

TEST(trov_points_1d, one_value_per_point_any_length)
{
  trov_points_1d p;
  p.set(trov_vec({1, 2, 3, 4, 5}));
  EXPECT_EQ(p.n_points(), 5);
  EXPECT_EQ(p.n_dims(), 1);
}

// A vector of odd length makes set abort with a message that gives the size. The parentheses are
// escaped because EXPECT_DEATH matches a regular expression.
TEST(trov_points_2dDeathTest, odd_length_aborts_with_message)
{
  trov_points_2d p;
  EXPECT_DEATH(p.set(trov_vec({1, 2, 3, 4, 5})),
               "trov_points_2d::set\\(\\) Must supply an even-dimensioned vector.\n    size\\(\\) = 5");
}

// get_points resizes the vector to n_points, here from 5 to 3, and writes only the coordinates the
// set has. Elements that were already there keep their other fields, such as z = 9. Elements added
// by the resize come out all zero.
TEST(trov_points, get_points_writes_only_the_coordinates_the_set_has)
{
  trov_points_2d p = trov_pts2({{1, 4}, {2, 5}, {3, 6}});
  std::vector<trov_point> pts(5, trov_point(0, 0, 9, 0));
  p.get_points(pts);
  ASSERT_EQ(pts.size(), 3u);
  for (const trov_point& q : pts)
    EXPECT_EQ(q.z, 9.0);
  expect_point(pts[1], 2, 5, 9, 0);

  std::vector<trov_point> fresh;
  p.get_points(fresh);
  ASSERT_EQ(fresh.size(), 3u);
  expect_point(fresh[2], 3, 6, 0, 0);

  // The 1d set writes only x. The element that was already there keeps y, z and w at 5, and the
  // new second element is (8,0,0,0).
  trov_points_1d q = trov_pts1({7, 8});
  std::vector<trov_point> one(1, trov_point(0, 5, 5, 5));
  q.get_points(one);
  ASSERT_EQ(one.size(), 2u);
  expect_point(one[0], 7, 5, 5, 5);
  expect_point(one[1], 8, 0, 0, 0);

  trov_points_2d empty;
  empty.get_points(pts);
  EXPECT_TRUE(pts.empty());
}

// A 2d set packs x then y into its split layout, giving {1,2,4,5}; a 1d set keeps only x. In both
// cases the 9s in z and w are dropped.
TEST(trov_points, set_points_ignores_coordinates_the_set_lacks)
{
  const std::vector<trov_point> pts = {trov_point(1, 4, 9, 9), trov_point(2, 5, 9, 9)};
  trov_points_2d p;
  p.set_points(pts);
  EXPECT_EQ(p.vector(), trov_vec({1, 2, 4, 5}));
  trov_points_1d q;
  q.set_points(pts);
  EXPECT_EQ(q.vector(), trov_vec({1, 2}));
}

// scale, cog and bounds of the two concrete classes and of the generic bodies, over one table.
struct measure_case
{
  // The table holds shared pointers to the base so that both concrete classes fit in one array.
  // Only x and y of cog, lo and hi are compared, and z and w must be zero.
  const char* name;
  std::shared_ptr<trov_points> pts;
  double scale;
  trov_point cog, lo, hi;
};

TEST(trov_points, measures)
{
  auto p2 = [](std::initializer_list<std::pair<double, double>> l) {
    return std::shared_ptr<trov_points>(new trov_points_2d(trov_pts2(l)));
  };
  auto p1 = [](std::initializer_list<double> l) { return std::shared_ptr<trov_points>(new trov_points_1d(trov_pts1(l))); };
  // scale matches the root mean square distance from the cog. For two points the distances are 1
  // and 1, giving 1. For the square each corner is sqrt(2) from (1,1). For the values 1, -3, 5, 1
  // the mean is 1, the squared distances are 0, 16, 16, 0, their mean is 8 and the scale is
  // sqrt(8).
  const measure_case cases[] = {
    {"empty 2d", p2({}), 0, trov_point(), trov_point(), trov_point()},
    {"empty 1d", p1({}), 0, trov_point(), trov_point(), trov_point()},
    {"single point", p2({{3, 4}}), 0, trov_point(3, 4), trov_point(3, 4), trov_point(3, 4)},
    {"two points", p2({{0, 0}, {2, 0}}), 1, trov_point(1, 0), trov_point(0, 0), trov_point(2, 0)},
    {"square", p2({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), std::sqrt(2.0), trov_point(1, 1), trov_point(0, 0),
     trov_point(2, 2)},
    {"values", p1({1, -3, 5, 1}), std::sqrt(8.0), trov_point(1.0), trov_point(-3.0), trov_point(5.0)},
    {"equal values", p1({2, 2, 2}), 0, trov_point(2.0), trov_point(2.0), trov_point(2.0)},
  };
  for (const measure_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.pts->scale(), c.scale, 1e-12);
    expect_point(c.pts->cog(), c.cog.x, c.cog.y);
    // Both corners start at 9s, so a bounds call that leaves them unwritten fails. For an empty
    // set the corners must come back as zeros.
    trov_point lo(9, 9, 9, 9), hi(9, 9, 9, 9);
    c.pts->bounds(lo, hi);
    expect_point(lo, c.lo.x, c.lo.y);
    expect_point(hi, c.hi.x, c.hi.y);
  }
}

TEST(trov_points, moves_of_the_concrete_classes)
{
  // translate_by uses only the coordinates the set has: z alone changes nothing, and (1,-1,...)
  // turns {1,2,4,5} into {2,3,3,4}. scale_by multiplies about the origin, not the cog: -2 gives
  // {-4,-6,-6,-8}, and 0 collapses every value to 0.
  trov_points_2d p = trov_pts2({{1, 4}, {2, 5}});
  p.translate_by(trov_point(0, 0, 5, 0));
  EXPECT_EQ(p.vector(), trov_vec({1, 2, 4, 5}));
  p.translate_by(trov_point(1, -1, 5, 5));
  EXPECT_EQ(p.vector(), trov_vec({2, 3, 3, 4}));
  p.scale_by(1);
  EXPECT_EQ(p.vector(), trov_vec({2, 3, 3, 4}));
  p.scale_by(-2);
  EXPECT_EQ(p.vector(), trov_vec({-4, -6, -6, -8}));
  p.scale_by(0);
  EXPECT_EQ(p.vector(), trov_vec({0, 0, 0, 0}));

  trov_points_1d q = trov_pts1({1, 2});
  q.translate_by(trov_point(3, 7, 0, 0));
  EXPECT_EQ(q.vector(), trov_vec({4, 5}));
  q.scale_by(0.5);
  EXPECT_EQ(q.vector(), trov_vec({2, 2.5}));

  trov_points_2d empty;
  empty.translate_by(trov_point(1, 1));
  empty.scale_by(3);
  EXPECT_EQ(empty.vector().size(), 0u);
}

// xyz_points keeps the base bodies, so these measures and moves run through get_points and
// set_points. The cog of the four points is (1,1,1). The translation moves it to (2,1,0); w stays
// 0 because set_points drops w. scale_by(2) about the origin doubles both the cog and the scale.
TEST(trov_points, generic_bodies_work_through_get_and_set_points)
{
  xyz_points p;
  p.set(trov_vec({0, 0, 0, 2, 0, 0, 2, 2, 2, 0, 2, 2}));  // (0,0,0) (2,0,0) (2,2,2) (0,2,2)
  expect_point(p.cog(), 1, 1, 1, 0);
  EXPECT_NEAR(p.scale(), std::sqrt(3.0), 1e-12);  // every point is sqrt(3) from the centre
  p.translate_by(trov_point(1, 0, -1, 7));
  expect_point(p.cog(), 2, 1, 0, 0);
  p.scale_by(2);
  expect_point(p.cog(), 4, 2, 0, 0);
  EXPECT_NEAR(p.scale(), 2 * std::sqrt(3.0), 1e-12);

  // With no points, scale and cog are zero and translate_by adds nothing. Two equal points have
  // scale 0.
  xyz_points empty;
  EXPECT_EQ(empty.scale(), 0.0);
  expect_point(empty.cog(), 0, 0, 0, 0);
  empty.translate_by(trov_point(1, 1, 1, 1));
  EXPECT_EQ(empty.n_points(), 0);

  xyz_points same;
  same.set(trov_vec({1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(same.scale(), 0.0);
}

TEST(trov_points_2d, bounding_box_and_transform)
{
  // The box spans x from -2 to 3 and y from -6 to 5. A set with no points gives an empty box, but
  // a single point does not.
  trov_points_2d p = trov_pts2({{1, 4}, {-2, 5}, {3, -6}});
  const vgl_box_2d<double> box = p.bounding_box();
  EXPECT_EQ(box.min_x(), -2);
  EXPECT_EQ(box.max_x(), 3);
  EXPECT_EQ(box.min_y(), -6);
  EXPECT_EQ(box.max_y(), 5);
  EXPECT_TRUE(trov_points_2d().bounding_box().is_empty());
  EXPECT_FALSE(trov_pts2({{1, 1}}).bounding_box().is_empty());

  fenk_transform_2d T;
  // Worked through: (1,4)→(3,7), (-2,5)→(-3,9) and (3,-6)→(7,-13), stored as all x then all y. The
  // default-constructed transform leaves the points unchanged.
  T.set_similarity(2.0, 0.0, 1.0, -1.0);  // (x, y) -> (2x + 1, 2y - 1)
  p.transform_by(T);
  EXPECT_EQ(p.vector(), trov_vec({3, -3, 7, 7, 9, -13}));
  fenk_transform_2d I;
  p.transform_by(I);
  EXPECT_EQ(p.vector(), trov_vec({3, -3, 7, 7, 9, -13}));
}

// An empty set prints "No points" with no newline. After one vsl_indent_inc, each 2d point line is
// prefixed with two spaces, while the 1d print at no indent has none. Through operator<<, a null
// pointer gives a fixed message. For a real object the class name comes first and the point line
// is indented even though os4 was never indented, so the stream operator adds one indent step.
TEST(trov_points, print_summary)
{
  std::ostringstream os;
  trov_points_2d().print_summary(os);
  EXPECT_EQ(os.str(), "No points");

  std::ostringstream os2;
  vsl_indent_inc(os2);
  trov_pts2({{1, 4}, {2, 5}, {3, 6}}).print_summary(os2);
  EXPECT_EQ(os2.str(), "3 points: \n  (1,4)\n  (2,5)\n  (3,6)\n");

  std::ostringstream os1;
  trov_pts1({1.5, -2}).print_summary(os1);
  EXPECT_EQ(os1.str(), "2 points: \n(1.5)\n(-2)\n");

  std::ostringstream os3;
  const trov_points* none = nullptr;
  os3 << none;
  EXPECT_EQ(os3.str(), "No trov_points defined.");

  std::ostringstream os4;
  const trov_points_1d one = trov_pts1({4});
  os4 << static_cast<const trov_points*>(&one);
  EXPECT_EQ(os4.str(), "trov_points_1d: 1 points: \n  (4)\n");
}

// The expected bytes are built by hand with the helpers rather than by the writer itself. A change
// in the order or encoding of the fields therefore shows up as a mismatch. Reading those same
// bytes back must give the same vector.
TEST(trov_points, records_against_bytes_written_by_hand)
{
  const trov_points_2d p = trov_pts2({{1, 4}, {2, 5}, {3, 6}});
  const std::string expected =
    trov_bytes({0x81, 0x81}) + trov_vector_bytes(trov_vec({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, p); }), expected);

  const trov_points_1d q = trov_pts1({-2.5});
  EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, q); }),
            trov_bytes({0x81, 0x81, 0x82, 0x81, 0xFF}) + trov_double_bytes(-2.5));

  // Reading the hand-made bytes gives the set back.
  std::istringstream iss(trov_stream_with(expected));
  vsl_b_istream is(&iss);
  trov_points_2d r;
  vsl_b_read(is, r);
  ASSERT_FALSE(!is);
  EXPECT_EQ(r.vector(), p.vector());
}

// Unlike set, which aborts, a record with an odd-length vector is accepted. With 3 values,
// n_points is 3/2 = 1; x is at index 0 and y at index 1, giving (1,2).
TEST(trov_points, odd_length_record_is_accepted)
{
  std::istringstream iss(trov_stream_with(trov_bytes({0x81, 0x81}) + trov_vector_bytes(trov_vec({1, 2, 3}))));
  vsl_b_istream is(&iss);
  trov_points_2d r;
  vsl_b_read(is, r);
  ASSERT_FALSE(!is);
  EXPECT_EQ(r.vector().size(), 3u);
  EXPECT_EQ(r.n_points(), 1);
  EXPECT_EQ(r.point(0), vgl_point_2d<double>(1, 2));
}

// Every proper prefix of the record, down to an empty one, must leave the stream bad. The set must
// still hold its earlier (7,8).
TEST(trov_points, truncated_record_leaves_the_set_unchanged)
{
  const std::string full = trov_bytes({0x81, 0x81}) + trov_vector_bytes(trov_vec({1, 2, 3, 4}));
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    std::istringstream iss(trov_stream_with(full.substr(0, cut)));
    vsl_b_istream is(&iss);
    trov_points_2d r = trov_pts2({{7, 8}});
    vsl_b_read(is, r);
    EXPECT_TRUE(!is) << cut;
    EXPECT_EQ(r.vector(), trov_vec({7, 8})) << cut;
  }
}

// The message names the class whose version check failed: the derived class for its own version,
// or trov_points for the base part. Every case reports and marks the read bad, and the points stay
// as they were.
TEST(trov_points, unknown_versions_are_reported_and_leave_the_points)
{
  const std::string v2 = trov_bytes({0x82, 0x81, 0x82, 0x80});
  const std::string base_v3 = trov_bytes({0x81, 0x83, 0x82, 0x80});
  trov_points_2d p2 = trov_pts2({{7, 8}});
  trov_points_1d p1 = trov_pts1({5});
  const struct
  {
    std::string record;
    trov_points* points;
    const char* message;
  } cases[] = {
      {v2, &p2, "trov_points_2d::b_read() Unexpected version number 2\n"},
      {v2, &p1, "trov_points_1d::b_read() Unexpected version number 2\n"},
      {base_v3, &p2, "trov_points::b_read() Unexpected version number 3\n"},
  };
  for (const auto& c : cases) {
    bool bad = false;
    EXPECT_EQ(trov_read_reporting(c.record, [&](vsl_b_istream& is) { c.points->b_read(is); }, bad), c.message);
    EXPECT_TRUE(bad) << c.message;
  }
  EXPECT_EQ(p2.vector(), trov_vec({7, 8}));
  EXPECT_EQ(p1.vector(), trov_vec({5}));
}

// Three base pointers are written, one of them null. Reading into a null pointer builds an object
// of the stored class. Reading the null entry into b leaves b null. The caller owns a and c
// afterwards, which is why they are deleted at the end.
TEST(trov_points, pointers_round_trip_through_the_loader)
{
  register_points reg;
  const trov_points_2d p2 = trov_pts2({{1, 4}, {2, 5}});
  const trov_points_1d p1 = trov_pts1({3, 1, 4});
  std::ostringstream oss;
  {
    vsl_b_ostream os(&oss);
    vsl_b_write(os, static_cast<const trov_points*>(&p2));
    vsl_b_write(os, static_cast<const trov_points*>(nullptr));
    vsl_b_write(os, static_cast<const trov_points*>(&p1));
  }
  // The stream carries the class name of the first object as a string, which the loader uses to
  // pick the prototype.
  EXPECT_EQ(oss.str().substr(6, 15), trov_string_bytes("trov_points_2d"));

  std::istringstream iss(oss.str());
  vsl_b_istream is(&iss);
  trov_points* a = nullptr;
  trov_points* b = new trov_points_1d;  // deleted by the read
  trov_points* c = nullptr;
  vsl_b_read(is, a);
  vsl_b_read(is, b);
  vsl_b_read(is, c);
  ASSERT_FALSE(!is);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->is_a(), "trov_points_2d");
  EXPECT_EQ(a->vector(), p2.vector());
  EXPECT_EQ(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->is_a(), "trov_points_1d");
  EXPECT_EQ(c->vector(), p1.vector());
  delete a;
  delete c;
}

// A name with no registered prototype leaves the pointer null and the stream bad. It also writes a
// message to stderr that includes the name it read.
TEST(trov_points, unknown_class_name_leaves_a_null_pointer_and_a_bad_stream)
{
  register_points reg;
  std::istringstream iss(trov_stream_with(trov_string_bytes("trov_points_3d") + trov_bytes({0x81})));
  vsl_b_istream is(&iss);
  trov_points* p = new trov_points_2d;
  testing::internal::CaptureStderr();
  vsl_b_read(is, p);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(!is);
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(err.find("vsl_binary_loader<trov_points>::load_object: class name <trov_points_3d>"), std::string::npos)
    << err;
}
