// Triangles: text form, triangulation files and binary records.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../lirn_tri_vertices.h"
#include "lirn_test_util.h"

namespace
{
// Checks triangles held as three point indices: their text form, triangulation files and vsl
// binary records. A file holds a version, a count and a braced list of triangles, is written by
// save_the_tri and read back by load_the_tri. Each file is written under ORVANE_TEST_TMP_DIR
// before being loaded. Errors go to stderr, which the tests capture and compare. In every failing
// load case shown, the caller's list is left as it was, and a count of 0 also leaves it unchanged.
// Helpers give the lowest and highest index used and check indices against a point count.
typedef std::vector<lirn_tri_vertices> tri_list;

// Paths are built under the test temp directory fixed at build time.
std::string tmp_path(const std::string& name) { return std::string(ORVANE_TEST_TMP_DIR) + "/" + name; }
} // namespace

TEST(lirn_tri_vertices, default_and_text_form)
{
  // A default triangle has all three indices at -1.
  EXPECT_EQ(lirn_tri_vertices(), lirn_tri_vertices(-1, -1, -1));
  std::ostringstream oss;
  oss << lirn_tri_vertices(0, 1, 2) << lirn_tri_vertices(-3, 10, 7);
  // Each triangle is written with a space before and after its braces.
  EXPECT_EQ(oss.str(), " { v1: 0 v2: 1 v3: 2 }  { v1: -3 v2: 10 v3: 7 } ");

  std::ostringstream failed;
  failed.setstate(std::ios::failbit);
  // Writing to a stream already in a failed state returns false and adds no text.
  EXPECT_FALSE(lirn_write_tri_vertices(failed, lirn_tri_vertices(1, 2, 3)));
  failed.clear();
  EXPECT_EQ(failed.str(), "");
}

TEST(lirn_tri_vertices, text_reader)
{
  struct reader_case
  {
    const char* text;
    bool ok;
    lirn_tri_vertices expected;
    const char* message;
  };
  // Starting from (1, 2, 3) shows which fields a read sets. Labels that are absent keep their old
  // value, and a read that fails partway keeps the fields already read.
  const lirn_tri_vertices start(1, 2, 3);
  const std::vector<reader_case> cases = {
    {" { v1: 0 v2: 1 v3: 2 } ", true, {0, 1, 2}, ""},
    {"{v2: 5\n v1: 4 v3: 6 }", true, {4, 5, 6}, ""},
    {"{ v1: 4 v3: 6}", true, {4, 2, 6}, ""},
    {"{ v2: 5 v1: 4 v3: 6 }", true, {4, 5, 6}, ""},
    {"{ v3: 9 }", true, {1, 2, 9}, ""},
    {"x v1: 1 }", false, {1, 2, 3}, "Expected `{`, got: `x`\n"},
    {"{ v4: 1 }", false, {1, 2, 3}, "Unexpected label: <v4:>\n"},
    {"{ v1: a }", false, {1, 2, 3}, ""},
    {"{ v1: 8", false, {8, 2, 3}, ""},
    {"", false, {1, 2, 3}, ""},
  };
  for (const reader_case& c : cases)
  {
    SCOPED_TRACE(c.text);
    std::istringstream iss(c.text);
    lirn_tri_vertices t = start;
    testing::internal::CaptureStderr();
    const bool ok = lirn_read_tri_vertices(iss, t);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(t, c.expected);
    EXPECT_EQ(err, c.message);
  }
}

TEST(lirn_tri_vertices_io, saved_file_and_round_trip)
{
  const std::string path = tmp_path("two.tri");
  const tri_list list = {{0, 1, 2}, {2, 1, 3}};
  lirn_tri_vertices_io io;
  // Saves two triangles, then checks the exact file text and the reload.
  ASSERT_TRUE(io.save_the_tri(path, list));
  EXPECT_EQ(lirn_read_file(path), "version: 1\n"
                                  "n_triangles: 2\n"
                                  "{\n"
                                  " { v1: 0 v2: 1 v3: 2 } \n"
                                  " { v1: 2 v2: 1 v3: 3 } \n"
                                  "}\n");
  tri_list back;
  ASSERT_TRUE(lirn_tri_vertices_io::load_the_tri(path, back));
  EXPECT_EQ(back, list);

  // An empty list is written with a count of 0 and reads back as "no change".
  ASSERT_TRUE(io.save_the_tri(path, tri_list()));
  EXPECT_EQ(lirn_read_file(path), "version: 1\nn_triangles: 0\n{\n}\n");
  ASSERT_TRUE(lirn_tri_vertices_io::load_the_tri(path, back));
  EXPECT_EQ(back, list);
}

TEST(lirn_tri_vertices_io, save_to_an_unwritable_path_fails)
{
  // The directory does not exist, so opening fails and the path is echoed in the message.
  const std::string path = tmp_path("no/such/dir/x.tri");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lirn_tri_vertices_io::save_the_tri(path, tri_list{{0, 1, 2}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lirn_tri_vertices_io::save_the_tri()\nCannot open file: " + path + " for output\n");
}

TEST(lirn_tri_vertices_io, load_cases)
{
  struct load_case
  {
    const char* what;
    std::string text;
    bool ok;
    tri_list expected;  // the list after the call (it starts as `before`)
    std::string message; // part of the error output
  };
  // The list starts with five entries, so a load of three shows the list is replaced, not
  // overwritten in place.
  const tri_list before = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}, {5, 5, 5}};
  // The count is read and then triangles until the closing brace. The sixth triangle in the last
  // case lacks v3, which keeps -1 and is reported as a negative index of triangle 5.
  const std::vector<load_case> cases = {
    {"three into five", "version: 1\nn_triangles: 3\n{\n { v1: 0 v2: 1 v3: 2 } \n { v1: 2 v2: 1 v3: 3 } \n"
                        " { v1: 3 v2: 1 v3: 4 } \n}\n",
     true, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}, ""},
    {"any spacing", "version:\t1 n_triangles:\n1 { {v2: 5 v1: 4 v3: 6 }\n}", true, {{4, 5, 6}}, ""},
    {"count 0", "version: 1\nn_triangles: 0\n{\n}\n", true, before, ""},
    {"not version", "n_triangles: 1\n", false, before,
     "lirn_tri_vertices_io::load_the_tri()\nExpecting version:, got n_triangles: instead\n"},
    {"version 2", "version: 2\nn_triangles: 0\n{\n}\n", false, before,
     "lirn_tri_vertices_io::load_the_tri()\nVersion number 2 not handled\n"},
    {"version word", "version: one\n", false, before, "Version number one not handled\n"},
    {"no count", "version: 1\n{\n { v1: 0 v2: 1 v3: 2 } \n}\n", false, before,
     "lirn_tri_vertices_io::load_the_tri()\nUnexpected label: v1:\n"},
    {"unexpected word", "version: 1\nn_triangles: 1\ntriangles\n", false, before, "Unexpected label: triangles\n"},
    {"count not an integer", "version: 1\nn_triangles: two\n{\n}\n", false, before,
     "Expecting the number of triangles, got two instead"},
    {"truncated in the triangles", "version: 1\nn_triangles: 3\n{\n { v1: 0 v2: 1 v3: 2 } \n { v1: 2 v2:", false,
     before, "after 1 of 3 triangles"},
    {"index not an integer", "version: 1\nn_triangles: 1\n{\n { v1: 0 v2: x v3: 2 } \n}\n", false, before,
     "after 0 of 1 triangles"},
    {"huge count", "version: 1\nn_triangles: 2000000000\n{\n { v1: 0 v2: 1 v3: 2 } \n}\n", false, before,
     "after 2 of 2000000000 triangles"},
    {"no closing brace", "version: 1\nn_triangles: 1\n{\n { v1: 0 v2: 1 v3: 2 } \n", false, before,
     "File ends before its closing }"},
    {"negative index", "version: 1\nn_triangles: 1\n{\n { v1: 0 v2: -1 v3: 2 } \n}\n", false, before,
     "Triangle 0 has a negative point index"},
    {"missing field of a new triangle", "version: 1\nn_triangles: 6\n{\n { v1: 0 v2: 1 v3: 2 } \n"
                                        " { v1: 2 v2: 1 v3: 3 } \n { v1: 3 v2: 1 v3: 4 } \n"
                                        " { v1: 3 v2: 1 v3: 4 } \n { v1: 3 v2: 1 v3: 4 } \n { v1: 3 v2: 1 } \n}\n",
     false, before, "Triangle 5 has a negative point index"},
  };
  const std::string path = tmp_path("case.tri");
  for (const load_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    lirn_write_file(path, c.text);
    tri_list list = before;
    testing::internal::CaptureStderr();
    const bool ok = lirn_tri_vertices_io::load_the_tri(path, list);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(list, c.expected);
    // An empty message means stderr must stay empty. Otherwise the message must appear somewhere
    // in it.
    if (c.message.empty())
      EXPECT_EQ(err, "");
    else
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(lirn_tri_vertices_io, missing_file)
{
  const std::string path = tmp_path("absent.tri");
  // Removing the file first makes sure it is absent.
  std::remove(path.c_str());
  tri_list list = {{0, 1, 2}};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lirn_tri_vertices_io::load_the_tri(path, list));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lirn_tri_vertices_io::load_the_tri()\nCannot open file: " + path + " for input\n");
  EXPECT_EQ(list, (tri_list{{0, 1, 2}}));
}

TEST(lirn_tri_vertices_io, a_fifo_or_a_device_is_not_read)
{
  const std::string fifo = tmp_path("fifo.tri");
  const std::string zero = tmp_path("zero.tri");
  std::remove(fifo.c_str());
  std::remove(zero.c_str());
  // A FIFO and a link to /dev/zero must be refused at once without reading, with the same message
  // as a missing file and the list unchanged.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& path : {fifo, zero}) {
    tri_list list = {{0, 1, 2}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lirn_tri_vertices_io::load_the_tri(path, list));  // returns at once
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lirn_tri_vertices_io::load_the_tri()\nCannot open file: " + path + " for input\n");
    EXPECT_EQ(list, (tri_list{{0, 1, 2}}));
  }
}

TEST(lirn_tri_vertices, list_record_bytes_written_by_hand)
{
  const tri_list list = {{0, 1, 2}, {2, 1, -1}};
  // short 2, count 2, flag false, then three ints per triangle (-1 is FF).
  const std::string expected = lirn_bytes({0x82, 0x82, 0x00, 0x80, 0x81, 0x82, 0x82, 0x81, 0xFF});
  EXPECT_EQ(lirn_record_of(list), expected);
  EXPECT_EQ(lirn_record_of(tri_list()), lirn_bytes({0x82, 0x80}));
  // A lone triangle writes its own record, checked byte by byte.
  EXPECT_EQ(lirn_record_of(lirn_tri_vertices(100, -65, 3)), lirn_bytes({0x64, 0x80, 0x3F, 0xFF, 0x83}));

  // Two list records sit back to back, and the second, empty one clears back.
  std::istringstream iss(lirn_header() + expected + lirn_bytes({0x82, 0x80}));
  vsl_b_istream is(&iss);
  // back starts non-empty, showing that a read replaces the contents.
  tri_list back = {{5, 5, 5}};
  vsl_b_read(is, back);
  EXPECT_EQ(back, list);
  vsl_b_read(is, back);
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(!!is);
}

TEST(lirn_tri_vertices, version_1_list_is_read)
{
  // A version-1 list record is still read, and any diagnostic is dropped.
  std::istringstream iss(lirn_header() + lirn_bytes({0x81, 0x81, 0x83, 0x84, 0x85}));
  vsl_b_istream is(&iss);
  tri_list back;
  testing::internal::CaptureStderr();
  vsl_b_read(is, back);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(!!is);
  EXPECT_EQ(back, (tri_list{{3, 4, 5}}));
}

TEST(lirn_tri_vertices, damaged_list_records)
{
  struct bad_case
  {
    const char* what;
    std::string rec;
    std::string message;
  };
  // Each damaged record must leave the stream failed and bad, the list unchanged and the message
  // in stderr.
  const std::vector<bad_case> cases = {
    {"version 3", lirn_bytes({0x83, 0x81, 0x00, 0x80, 0x80, 0x80}),
     "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n           Unknown version number 3\n"},
    {"truncated", lirn_bytes({0x82, 0x82, 0x00, 0x80, 0x81, 0x82, 0x82}), ""},
    {"flag true", lirn_bytes({0x82, 0x81, 0xFF, 0x80, 0x81, 0x82}), "vsl_block_binary_read"},
    {"count beyond the data", lirn_bytes({0x82, 0x00, 0x00, 0x00, 0x81, 0x00, 0x80}), "more than the stream holds"},
  };
  for (const bad_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::istringstream iss(lirn_header() + c.rec);
    vsl_b_istream is(&iss);
    tri_list list = {{1, 2, 3}};
    testing::internal::CaptureStderr();
    vsl_b_read(is, list);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(!!is);
    EXPECT_TRUE(iss.bad());
    EXPECT_EQ(list, (tri_list{{1, 2, 3}}));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(lirn_tri_vertices, index_ranges)
{
  // An empty list gives the sentinels 999999 and -999999.
  EXPECT_EQ(lirn_min_point_index(tri_list()), 999999);
  EXPECT_EQ(lirn_max_point_index(tri_list()), -999999);
  const tri_list list = {{4, 2, 7}, {3, 9, 5}};
  EXPECT_EQ(lirn_min_point_index(list), 2);
  EXPECT_EQ(lirn_max_point_index(list), 9);

  // Indices must lie in 0..n-1. The highest index is 9, so n = 10 passes and n = 9 fails.
  EXPECT_TRUE(lirn_tri_vertices_in_range(list, 10));
  EXPECT_FALSE(lirn_tri_vertices_in_range(list, 9));
  testing::internal::CaptureStderr();
  // A negative index fails, and the report is prefixed with the given caller name and the triangle
  // number.
  EXPECT_FALSE(lirn_tri_vertices_in_range(tri_list{{0, 1, 2}, {1, -4, 2}}, 3, "who()"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "who() Triangle 1 uses point index -4 outside 0..2\n");
}
