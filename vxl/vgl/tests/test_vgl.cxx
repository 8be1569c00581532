// 2-d point, vector and box: arithmetic, box semantics, printed forms and records.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vgl/io/vgl_io_box_2d.h>
#include <vgl/io/vgl_io_point_2d.h>
#include <vgl/io/vgl_io_vector_2d.h>
#include <vgl/vgl_box_2d.h>
#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vsl/vsl_vector_io.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
// Renders each byte as two upper-case hex digits separated by single spaces, so a failed byte
// comparison prints readably; for byte 63, 63 >> 4 is 3 and 63 & 15 is 15, giving "3F".
std::string hex(const std::string& s)
{
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // Iterating as unsigned char keeps bytes above 127 from going negative, so the shift and mask
  // index d within 0..15.
  for (unsigned char c : s)
  {
    if (!out.empty())
      out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

template <class F>
std::string record_bytes(F f)
{
  // Runs f against a fresh binary stream and returns only what f wrote.
  std::ostringstream ss;
  vsl_b_ostream os(&ss);
  f(os);
  // The first six bytes come from the stream itself when it is built, not from f, so they are
  // dropped; substr throws std::out_of_range if fewer than six bytes were produced.
  return ss.str().substr(6);
}

// Prepends the same six-byte count that record_bytes strips, so a hand-written record body can be
// fed to a vsl_b_istream.
std::string with_header(const std::string& body) { return std::string("\x01\x00\x4e\x2c\x2b\x47", 6) + body; }

template <class T>
std::string printed(const T& x)
{
  std::ostringstream os;
  os << x;
  return os.str();
}

template <class T>
std::string summary(const T& x)
{
  std::ostringstream os;
  vsl_print_summary(os, x);
  return os.str();
}
} // namespace

TEST(vgl_point_vector, arithmetic)
{
  const vgl_point_2d<double> p(1, 2), q(4, 6);
  const vgl_vector_2d<double> v = q - p;
  EXPECT_EQ(v, vgl_vector_2d<double>(3, 4));
  EXPECT_EQ(p + v, q);
  EXPECT_EQ(q - v, p);
  EXPECT_DOUBLE_EQ(v.length(), 5.0);
  EXPECT_DOUBLE_EQ(length(v), 5.0);
  EXPECT_EQ(v.sqr_length(), 25.0);
  EXPECT_EQ(2.0 * v, vgl_vector_2d<double>(6, 8));
  EXPECT_EQ(v * 0.5, vgl_vector_2d<double>(1.5, 2));
  EXPECT_EQ(v / 2.0, vgl_vector_2d<double>(1.5, 2));
  EXPECT_EQ(-v, vgl_vector_2d<double>(-3, -4));
  EXPECT_EQ(v + v - v, v);
  EXPECT_EQ(dot_product(v, vgl_vector_2d<double>(1, 1)), 7.0);
  EXPECT_EQ(cross_product(vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1)), 1.0);
  EXPECT_EQ(normalized(v), vgl_vector_2d<double>(0.6, 0.8));
  // A zero vector has no direction, and normalized must return it unchanged.
  EXPECT_EQ(normalized(vgl_vector_2d<double>()), vgl_vector_2d<double>()) << "zero stays zero, no NaN";
  EXPECT_DOUBLE_EQ(vgl_distance(p, q), 5.0);
  EXPECT_EQ(centre(p, q), vgl_point_2d<double>(2.5, 4));

  vgl_point_2d<double> r;
  EXPECT_EQ(r, vgl_point_2d<double>(0, 0));
  r.set(7, 8);
  EXPECT_EQ(r.x(), 7);
  EXPECT_EQ(r.y(), 8);
  r += v;
  EXPECT_EQ(r, vgl_point_2d<double>(10, 12));
  EXPECT_NE(r, p);

  const vgl_point_2d<int> a(1, 2), b(3, 5);
  EXPECT_EQ(b - a, vgl_vector_2d<int>(2, 3));
  // Each int component is truncated after scaling: 3 * 0.5 = 1.5 becomes 1, and 5 * 0.5 = 2.5
  // becomes 2.
  EXPECT_EQ(vgl_vector_2d<int>(3, 5) * 0.5, vgl_vector_2d<int>(1, 2)) << "int results are truncated";
}

TEST(vgl_point_vector, parallel_and_orthogonal)
{
  typedef vgl_vector_2d<double> V;
  struct Case
  {
    V a, b;
    double eps;
    bool parallel, orthogonal;
  };
  // Parallel vectors can point in opposite directions. (1,0) against (1,1e-3) has an angle sine
  // near 1e-3, so it fails with eps 0 but passes with eps 1e-2; (1,0.1) gives about 0.0995 and
  // fails. A zero vector counts as both parallel and orthogonal.
  const Case cases[] = {
      {V(1, 2), V(2, 4), 0, true, false},
      {V(1, 2), V(-2, -4), 0, true, false},
      {V(1, 0), V(0, 3), 0, false, true},
      {V(1, 0), V(1, 1e-3), 0, false, false},
      {V(1, 0), V(1, 1e-3), 1e-2, true, false}, // sin of the angle below eps
      {V(1, 0), V(1, 1e-1), 1e-2, false, false},
      {V(1, 1e-3), V(0, 1), 1e-2, false, true},
      {V(0, 0), V(1, 1), 0, true, true},
  };
  for (const Case& c : cases)
  {
    // The vectors and eps are streamed into the message so a failure shows which case broke.
    EXPECT_EQ(parallel(c.a, c.b, c.eps), c.parallel) << c.a << c.b << c.eps;
    EXPECT_EQ(orthogonal(c.a, c.b, c.eps), c.orthogonal) << c.a << c.b << c.eps;
  }
}

TEST(vgl_box, semantics)
{
  // The default box stores min (1,1) and max (0,0). width() reports 0 for an empty box rather than
  // max_x - min_x, which would be -1.
  vgl_box_2d<int> b;
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(b.min_x(), 1);
  EXPECT_EQ(b.min_y(), 1);
  EXPECT_EQ(b.max_x(), 0);
  EXPECT_EQ(b.max_y(), 0);
  EXPECT_EQ(b.width(), 0);
  EXPECT_FALSE(b.contains(0, 0));
  EXPECT_FALSE(b.contains(1, 1));

  b.add(vgl_point_2d<int>(5, -2));
  EXPECT_FALSE(b.is_empty());
  // The four-argument constructor takes xmin, xmax, ymin, ymax, not two corners.
  EXPECT_EQ(b, vgl_box_2d<int>(5, 5, -2, -2)) << "a zero-size box at the point";
  EXPECT_TRUE(b.contains(5, -2));
  b.add(vgl_point_2d<int>(1, 3));
  EXPECT_EQ(b.min_point(), vgl_point_2d<int>(1, -2));
  EXPECT_EQ(b.max_point(), vgl_point_2d<int>(5, 3));
  EXPECT_EQ(b.width(), 4);
  EXPECT_EQ(b.height(), 5);
  EXPECT_EQ(b.area(), 20);
  // The centroid is (0.5 * (1 + 5), 0.5 * (-2 + 3)) = (3, 0.5), and the int conversion truncates
  // it to (3, 0).
  EXPECT_EQ(b.centroid(), vgl_point_2d<int>(3, 0));
  EXPECT_TRUE(b.contains(vgl_point_2d<int>(1, 3))) << "edges are inside";
  EXPECT_FALSE(b.contains(vgl_point_2d<int>(0, 3)));
  // This box spans x 2..3 and y 0..1, inside x 1..5 and y -2..3. The next one reaches x = 6 and
  // falls outside.
  EXPECT_TRUE(b.contains(vgl_box_2d<int>(2, 3, 0, 1)));
  EXPECT_FALSE(b.contains(vgl_box_2d<int>(2, 6, 0, 1)));

  // e2 has min_x 3 above max_x 1, so it is empty despite its different corners.
  vgl_box_2d<double> e1, e2(3, 1, 0, 5);
  EXPECT_TRUE(e2.is_empty());
  EXPECT_EQ(e1, e2) << "all empty boxes are equal";
  // A zero-size box at the origin is not empty, so it differs from the empty boxes.
  EXPECT_NE(e1, vgl_box_2d<double>(0, 0, 0, 0));
  // The corners are sorted through add(): (3,4) and (1,2) give x 1..3 and y 2..4.
  vgl_box_2d<double> two(vgl_point_2d<double>(3, 4), vgl_point_2d<double>(1, 2));
  EXPECT_EQ(two, vgl_box_2d<double>(1, 3, 2, 4));
  EXPECT_DOUBLE_EQ(two.centroid_x(), 2.0);
  two.add(vgl_box_2d<double>(-1, 0, 0, 0));
  EXPECT_EQ(two, vgl_box_2d<double>(-1, 3, 0, 4));
  two.add(vgl_box_2d<double>());
  EXPECT_EQ(two, vgl_box_2d<double>(-1, 3, 0, 4)) << "adding an empty box changes nothing";
  two.empty();
  EXPECT_TRUE(two.is_empty());
}

TEST(vgl_print, printed_forms)
{
  // Point and vector print with a trailing space. Boxes do not.
  EXPECT_EQ(printed(vgl_point_2d<double>(1.5, -2)), "<vgl_point_2d 1.5,-2> ");
  EXPECT_EQ(printed(vgl_vector_2d<int>(3, 4)), "<vgl_vector_2d 3,4> ");
  EXPECT_EQ(printed(vgl_box_2d<int>()), "<vgl_box_2d (empty)>");
  EXPECT_EQ(printed(vgl_box_2d<int>(1, 3, 2, 4)), "<vgl_box_2d 1,2 to 3,4>");
  EXPECT_EQ(summary(vgl_point_2d<double>(1.5, -2)), "(1.5,-2)");
  EXPECT_EQ(summary(vgl_vector_2d<double>(0, 1)), "(0,1)");
  EXPECT_EQ(summary(vgl_box_2d<int>()), "Empty 2d box\n");
  EXPECT_EQ(summary(vgl_box_2d<int>(1, 3, 2, 4)), "2d box with opposite corners at (1,2) and (3,4)\n");
}

TEST(vgl_io, written_bytes)
{
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, vgl_point_2d<double>(1, 2)); })),
            "81 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, vgl_vector_2d<int>(-1, 300)); })),
            "81 FF 2C 82");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, vgl_box_2d<int>(1, 3, 2, 4)); })),
            "81 81 82 83 84");
  // An empty box is written as its stored corners, min (1,1) then max (0,0), not as a special
  // marker.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, vgl_box_2d<int>()); })), "81 81 81 80 80");
  // The vector container adds its own bytes before the element record, which appears unchanged at
  // the tail.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) {
              vsl_b_write(os, std::vector<vgl_point_2d<double>>{vgl_point_2d<double>(1, 2)});
            })),
            "82 81 00 81 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40");
}

TEST(vgl_io, round_trip)
{
  std::ostringstream ss;
  {
    vsl_b_ostream os(&ss);
    vsl_b_write(os, vgl_point_2d<float>(0.5f, -1.5f));
    vsl_b_write(os, vgl_vector_2d<double>(1e10, -3));
    vsl_b_write(os, vgl_box_2d<double>(1, 3, 2, 4));
    vsl_b_write(os, vgl_box_2d<double>());
  }
  std::istringstream in(ss.str());
  vsl_b_istream is(&in);
  vgl_point_2d<float> p;
  vgl_vector_2d<double> v;
  // e starts non-empty, so the test can show that reading the empty record overwrites it.
  vgl_box_2d<double> b, e(0, 1, 0, 1);
  vsl_b_read(is, p);
  vsl_b_read(is, v);
  vsl_b_read(is, b);
  vsl_b_read(is, e);
  EXPECT_FALSE(!is);
  EXPECT_EQ(p, vgl_point_2d<float>(0.5f, -1.5f));
  EXPECT_EQ(v, vgl_vector_2d<double>(1e10, -3));
  EXPECT_EQ(b, vgl_box_2d<double>(1, 3, 2, 4));
  EXPECT_TRUE(e.is_empty());
  // The read sets the corners exactly as stored rather than normalizing them.
  EXPECT_EQ(e.min_x(), 1.0) << "the stored corners are set as they are";
  EXPECT_EQ(e.max_x(), 0.0);
}

TEST(vgl_io, box_corners_are_not_reordered)
{
  // The body stores min_x above max_x. The reader keeps that order instead of swapping, so the box
  // reads back empty.
  std::istringstream in(with_header("\x81\x85\x81\x81\x85"));
  vsl_b_istream is(&in);
  vgl_box_2d<int> b;
  vsl_b_read(is, b);
  EXPECT_FALSE(!is);
  EXPECT_EQ(b.min_x(), 5);
  EXPECT_EQ(b.max_x(), 1);
  EXPECT_TRUE(b.is_empty());
}

TEST(vgl_io, unknown_version_and_truncation)
{
  struct Case
  {
    int which;
    std::string name;
  };
  // Each case sends the same record, with an unsupported version, to one reader. The message must
  // name that reader, and all three objects must keep their value 7.
  for (const Case& c : {Case{0, "vgl_point_2d<T>&"}, Case{1, "vgl_vector_2d<T>&"}, Case{2, "vgl_box_2d<T>&"}})
  {
    std::istringstream in(with_header("\x82\x81\x81\x81\x81"));
    vsl_b_istream is(&in);
    vgl_point_2d<int> p(7, 7);
    vgl_vector_2d<int> v(7, 7);
    vgl_box_2d<int> b(7, 7, 7, 7);
    CaptureStderr();
    if (c.which == 0)
      vsl_b_read(is, p);
    else if (c.which == 1)
      vsl_b_read(is, v);
    else
      vsl_b_read(is, b);
    EXPECT_EQ(GetCapturedStderr(),
              "I/O ERROR: vsl_b_read(vsl_b_istream&, " + c.name + ")\n           Unknown version number 2\n");
    // Exactly badbit must be set; failbit and eofbit stay clear.
    EXPECT_EQ(in.rdstate(), std::ios::badbit);
    EXPECT_EQ(p, vgl_point_2d<int>(7, 7));
    EXPECT_EQ(v, vgl_vector_2d<int>(7, 7));
    EXPECT_EQ(b, vgl_box_2d<int>(7, 7, 7, 7));
  }
  // A record cut short leaves the object as it was.
  std::istringstream in(with_header("\x81\x00\x00\x00\x00\x00\x00\xf0\x3f\x00"));
  vsl_b_istream is(&in);
  vgl_point_2d<double> p(7, 7);
  vsl_b_read(is, p);
  // The record ends partway through the second coordinate, so the read fails before p.set runs and
  // p keeps its old value.
  EXPECT_TRUE(!is);
  EXPECT_EQ(p, vgl_point_2d<double>(7, 7));
}
