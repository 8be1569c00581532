// Points files: the versioned and the older 2-d forms, subsets, the 1-d form, truncated and
// garbage files, writers and the readers' records.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <trov_points_1d.h>
#include <trov_points_2d.h>
#include <trov_points_io_1d.h>
#include <trov_points_io_2d.h>
#include <trov_points_subset_io_2d.h>
#include <vsl/vsl_binary_io.h>
#include "training_test_util.h"

using training_test::read_file;
using training_test::write_file;

namespace
{
// Copies the stored coordinates. For 2-d points all x values come before all y values, so pairs
// (1, 2) and (3, 4) read back as {1, 3, 2, 4}.
std::vector<double> values(const trov_points& p)
{
  const vnl_vector<double>& v = p.vector();
  return std::vector<double>(v.begin(), v.end());
}

//: A reader that already holds the points of an earlier file (so that a failed load can be seen
//  not to pass the old points off as new ones).
template <class IO>
void preload(IO& io, const char* text)
{
  // The earlier file's messages are captured and discarded, so that only the case's own output is
  // checked.
  write_file("earlier.pts", text);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(io.loadPoints("earlier.pts"));
  testing::internal::GetCapturedStderr();
}

struct file_case
{
  const char* name;
  const char* text;
  bool ok;
  std::vector<double> xy;  // expected coordinates (x values first) when ok
  // An empty err checks nothing, since finding an empty string always succeeds at position 0.
  const char* err;         // expected part of the error stream
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }

class points_2d_files : public testing::TestWithParam<file_case>
{
};

TEST_P(points_2d_files, load)
{
  const file_case& c = GetParam();
  trov_points_io_2d io;
  // Point (7, 8) is loaded first, so a failing case can be seen to leave it in place.
  preload(io, "version: 1 n_points: 1 { 7 8 }");
  write_file("case.pts", c.text);
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.ok, io.loadPoints("case.pts"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find(c.err)) << err;
  if (c.ok) {
    EXPECT_EQ(c.xy, values(io.points()));
    // One flag per point read, each of them true.
    EXPECT_EQ(std::vector<bool>(c.xy.size() / 2, true), io.point_flags());
  }
  else {
    EXPECT_NE(std::string::npos, err.find("Error loading points from case.pts\n")) << err;
    // A failed load keeps the previous point and flag rather than any partly read ones.
    EXPECT_EQ((std::vector<double>{7, 8}), values(io.points()));
    EXPECT_EQ(std::vector<bool>(1, true), io.point_flags());
  }
  EXPECT_TRUE(io.points_present());
}

// Traced through: in sizes_and_comments, lines starting with // are skipped and the image sizes
// may come before or after n_points, so (1.5, -2) and (3e2, 4) give x {1.5, 300} and y {-2, 4}. A
// file that does not begin with version: is tried in the old form, a count then the values; that
// form reads 2abc as 2 and ignores trailing text, but refuses a count of 0, which the versioned
// form accepts. A block before any n_points sees a count of -1, and a number after the last pair
// is taken as a label.
const file_case cases_2d[] = {
  {"versioned", "version: 1\nn_points: 3\n{\n1 2\n3 4\n5 6\n}\n", true, {1, 3, 5, 2, 4, 6}, ""},
  {"sizes_and_comments",
   "version: 1\n// a comment: with words\nimage_size_x: 640\nn_points: 2 image_size_y: 480\n"
   "// before the block\n{\n1.5 -2\n 3e2 4\n}\n",
   true, {1.5, 300, -2, 4}, ""},
  {"no_closing_brace", "version: 1 n_points: 1 { 9 10", true, {9, 10}, ""},
  // A count given again after the pairs (the block's "}" is taken as the end of the file): one
  // flag per point read, whatever that count says.
  {"count_again_after_the_pairs", "version: 1 n_points: 1 { 9 10 n_points: 2000000000 }", true, {9, 10}, ""},
  {"negative_count_after_the_pairs", "version: 1 n_points: 1 { 9 10 n_points: -1 }", true, {9, 10}, ""},
  {"empty_block", "version: 1 n_points: 0 { }", true, {}, ""},
  {"old_form", "3 10 20 30 40 50 60 and anything after", true, {10, 30, 50, 20, 40, 60},
   "trov_points_io_2d::loadPoints() Successfully loaded points in old format\n"},
  {"old_form_leading_digits", "2abc 1 2 3 4", true, {1, 3, 2, 4}, "Successfully loaded points in old format"},
  {"old_form_zero", "0 1 2", false, {}, "trov_points_io_2d::loadPoints() Expecting <version:> got <0\n"},
  {"old_form_word", "abc", false, {}, "Expecting <version:> got <abc\n"},
  {"old_form_truncated", "3 1 2 3 4\n", false, {},
   "trov_points_io_2d::loadPoints() trov_points_io_2d::read_points():  EOF reached after reading 2 of 3 points.\n"
   "Expecting <version:> got <3\n"},
  {"old_form_garbage_value", "2 1 2 x 4", false, {}, "Unable to read point 1 of 2 points."},
  {"old_form_huge_count", "2000000000 1 2", false, {}, "EOF reached after reading 1 of 2000000000 points."},
  {"empty_file", "", false, {}, "Expecting <version:> got <\n"},
  {"version_2", "version: 2 n_points: 1 { 1 2 }", false, {},
   "trov_points_io_2d::loadPoints() Cannot cope with version number 2\n"},
  {"version_not_a_number", "version: one n_points: 1 { 1 2 }", false, {}, ""},
  {"block_before_count", "version: 1 { 1 2 }", false, {},
   "trov_points_io_2d::read_points(): Bizarre number of points specified : -1\n"},
  {"four_of_five", "version: 1\nn_points: 5\n{\n1 2\n3 4\n5 6\n7 8\n", false, {},
   "trov_points_io_2d::read_points():  EOF reached after reading 4 of 5 points.\n"},
  {"half_a_pair", "version: 1 n_points: 2 { 1 2 3", false, {}, "EOF reached after reading 1 of 2 points."},
  {"unknown_word", "version: 1 points: 3 { 1 2 }", false, {}, "Unexpected label: <points:\n"},
  {"garbage_value", "version: 1 n_points: 2 { 1 2 3 y }", false, {}, "Unable to read point 1 of 2 points."},
  {"bad_count", "version: 1 n_points: many { 1 2 }", false, {}, ""},
  {"bad_image_size", "version: 1 image_size_x: wide n_points: 1 { 1 2 }", false, {}, ""},
  {"too_many_pairs", "version: 1 n_points: 1 { 1 2 3 4 }", false, {}, "Unexpected label: <3\n"},
  {"count_without_block", "version: 1 n_points: 3\n", false, {}, "No block of points found"},
  {"no_count_no_block", "version: 1\n}\n", false, {}, "No block of points found"},
  {"binary_garbage", "\x01\x02\xff\xfe version: \x80", false, {}, "Expecting <version:> got <"},
};

// The name field becomes each test's name suffix.
INSTANTIATE_TEST_SUITE_P(forms, points_2d_files, testing::ValuesIn(cases_2d),
                         [](const testing::TestParamInfo<file_case>& info) { return std::string(info.param.name); });

TEST(points_io_2d, missing_file_and_unwritable_path)
{
  trov_points_io_2d io;
  testing::internal::CaptureStderr();
  // A missing file is refused with its path named in the message.
  EXPECT_FALSE(io.loadPoints("no/such.pts"));
  EXPECT_EQ("trov_points_io_2d::loadPoints() Unable to open no/such.pts for input.\n",
            testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  // A path inside a missing directory cannot be opened, so savePoints returns false.
  EXPECT_FALSE(io.savePoints(trov_points_2d(), "no/such/dir/x.pts"));
  EXPECT_EQ("trov_points_io_2d::savePoints() Unable to open no/such/dir/x.pts for output.\n",
            testing::internal::GetCapturedStderr());
}

TEST(points_io_2d, written_file_and_read_back)
{
  trov_points_2d p;
  // x values first, giving points (1.5, 0.25), (-3, 7) and (123456, -0.000125), which are written
  // one x y pair per line.
  p.set(vnl_vector<double>{1.5, -3, 123456, 0.25, 7, -0.000125});
  trov_points_io_2d io;
  ASSERT_TRUE(io.savePoints(p, "out.pts"));
  EXPECT_EQ("version: 1\nn_points: 3\n{\n1.5 0.25\n-3 7\n123456 -0.000125\n}\n", read_file("out.pts"));
  ASSERT_TRUE(io.loadPoints("out.pts"));
  EXPECT_EQ(values(p), values(io.points()));
  EXPECT_EQ(3u, io.point_flags().size());
  // A plain load reports no missing points.
  EXPECT_EQ(0, io.missing_points().n_points());
  EXPECT_TRUE(io.missing_point_flags().empty());
  EXPECT_FALSE(io.missing_points_present());
}

TEST(points_io_2d, old_form_file_reader)
{
  write_file("old.pts", "2 1 2 3 4");
  trov_points_2d p;
  testing::internal::CaptureStdout();
  // A static reader for the old form; it reports on stdout which file it loads.
  EXPECT_TRUE(trov_points_io_2d::load_old_format(p, "old.pts"));
  EXPECT_EQ("Loading points in old format from old.pts\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ((std::vector<double>{1, 3, 2, 4}), values(p));

  write_file("old_short.pts", "3 1 2 3 4");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Three points promised but only two given, then a file that does not exist: both loads fail.
  EXPECT_FALSE(trov_points_io_2d::load_old_format(p, "old_short.pts"));
  EXPECT_FALSE(trov_points_io_2d::load_old_format(p, "absent.pts"));
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  // After both failures, p still holds the points of the first load.
  EXPECT_EQ((std::vector<double>{1, 3, 2, 4}), values(p));
}

// ---------------------------------------------------------------------------------------------

TEST(points_subset_io_2d, chosen_points_in_the_list_order)
{
  write_file("three.pts", "version: 1 n_points: 3 { 10 11 20 21 30 31 }");
  // The subset lists point 2 and then point 0, and the result keeps that order: x {30, 10}, y {31,
  // 11}.
  trov_points_subset_io_2d io({2, 0});
  ASSERT_TRUE(io.loadPoints("three.pts"));
  EXPECT_EQ((std::vector<double>{30, 10, 31, 11}), values(io.points()));
  EXPECT_EQ(std::vector<bool>(2, true), io.point_flags());

  // With no subset given, every point is kept.
  trov_points_subset_io_2d all;
  ASSERT_TRUE(all.loadPoints("three.pts"));
  EXPECT_EQ(3, all.points().n_points());

  // Index 5 is not below the 3 points in the file.
  trov_points_subset_io_2d bad({1, 5});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(bad.loadPoints("three.pts"));
  EXPECT_EQ("trov_points_subset_io_2d::loadPoints() Point 5 is not valid\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(3, bad.points().n_points());  // as read, unselected

  testing::internal::CaptureStderr();
  // A failed load leaves the points selected earlier in place.
  EXPECT_FALSE(io.loadPoints("absent.pts"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<double>{30, 10, 31, 11}), values(io.points()));
}

// ---------------------------------------------------------------------------------------------

class points_1d_files : public testing::TestWithParam<file_case>
{
};

TEST_P(points_1d_files, load)
{
  const file_case& c = GetParam();
  trov_points_io_1d io;
  // The 1-d form is a count followed by that many values; 42 is the value that remains when a case
  // fails.
  preload(io, "1 42");
  write_file("case1d.pts", c.text);
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.ok, io.loadPoints("case1d.pts"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find(c.err)) << err;
  const std::vector<double> expected = c.ok ? c.xy : std::vector<double>{42};
  EXPECT_EQ(expected, values(io.points()));
  EXPECT_EQ(std::vector<bool>(expected.size(), true), io.point_flags());
}

// Values may be separated by any white space, and text after the promised values is ignored. A
// count of 0 is accepted; a negative count, or one that is not a number, is refused. A count
// larger than the values present stops at EOF and reports how many were read, for example 1 of
// 2000000000.
const file_case cases_1d[] = {
  {"two_values", "2\n0.5\n-1\n", true, {0.5, -1}, ""},
  {"any_white_space", "3 1\t2\n\n3 extra", true, {1, 2, 3}, ""},
  {"zero", "0", true, {}, ""},
  {"negative", "-2 1 2", false, {}, "trov_points_io_1d::loadPoints(): Bizarre number of points specified : -2\n"},
  {"not_a_count", "many 1 2", false, {}, "trov_points_io_1d::loadPoints(): Unable to read the number of points"},
  {"empty", "", false, {}, "Unable to read the number of points"},
  {"truncated", "3 1 2", false, {}, "trov_points_io_1d::loadPoints():  EOF reached after reading 2 of 3 points.\n"},
  {"garbage_value", "3 1 z 3", false, {}, "Unable to read point 1 of 3 points."},
  {"huge_count", "2000000000 1", false, {}, "EOF reached after reading 1 of 2000000000 points."},
};

INSTANTIATE_TEST_SUITE_P(forms, points_1d_files, testing::ValuesIn(cases_1d),
                         [](const testing::TestParamInfo<file_case>& info) { return std::string(info.param.name); });

TEST(points_io_1d, written_file_and_errors)
{
  trov_points_1d p;
  p.set(vnl_vector<double>{0.5, -1, 1e-7});
  trov_points_io_1d io;
  ASSERT_TRUE(io.savePoints(p, "out1d.pts"));
  // The 1-d file is the count followed by one value per line; 1e-7 is printed as 1e-07.
  EXPECT_EQ("3\n0.5\n-1\n1e-07\n", read_file("out1d.pts"));
  ASSERT_TRUE(io.loadPoints("out1d.pts"));
  EXPECT_EQ(values(p), values(io.points()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(io.loadPoints("absent.pts"));
  EXPECT_FALSE(io.savePoints(p, "no/dir/x.pts"));
  EXPECT_EQ("trov_points_io_1d::loadPoints() Unable to open absent.pts for input.\n"
            "trov_points_io_1d::savePoints() Unable to open no/dir/x.pts for output.\n",
            testing::internal::GetCapturedStderr());
}

// ---------------------------------------------------------------------------------------------
// Files that are not regular files, and files without white space

TEST(points_io, only_regular_files_are_read)
{
  // Each entry pairs a label with a path that exists but is not a regular file.
  for (const auto& f : training_test::special_files("points")) {
    trov_points_io_2d io2;
    trov_points_io_1d io1;
    trov_points_2d old_form;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(io2.loadPoints(f.second)) << f.first;  // returns at once: nothing is opened
    EXPECT_FALSE(io1.loadPoints(f.second)) << f.first;
    // The old-form reader writes nothing to stderr for these paths, since the expected text holds
    // only the two loadPoints lines.
    EXPECT_FALSE(trov_points_io_2d::load_old_format(old_form, f.second)) << f.first;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "trov_points_io_2d::loadPoints() " + f.second + " is not a regular file.\n"
                   "trov_points_io_1d::loadPoints() " + f.second + " is not a regular file.\n")
        << f.first;
  }
}

TEST(points_io, a_file_without_white_space_is_refused_after_its_first_word)
{
  // 4 MB of digits and letters: the reader takes one word of at most trov_max_word_length
  // characters and echoes no more of it.
  write_file("one_word.pts", std::string(4 << 20, '7') + "x");
  // This word follows a valid version line, where a label is expected: 4 << 20, that is 4194304
  // letters n.
  write_file("one_label.pts", "version: 1\n" + std::string(4 << 20, 'n'));
  trov_points_io_2d io;
  for (const char* name : {"one_word.pts", "one_label.pts"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(io.loadPoints(name)) << name;
    const std::string err = testing::internal::GetCapturedStderr();
    // Fewer than 1000 characters of messages shows that the long word is not echoed in full.
    EXPECT_LT(err.size(), 1000u) << name;
    EXPECT_NE(err.find("Error loading points from " + std::string(name)), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------------------------------------
// Records

std::string record_of(const trov_points_io* io)
{
  // Writes the object through its base pointer and drops the first vsl_b_ostream::header_length
  // bytes, leaving only the object's record.
  std::ostringstream os;
  {
    // In its own block so that bfs is destroyed before os.str() is taken.
    vsl_b_ostream bfs(&os);
    vsl_b_write(bfs, io);
  }
  return os.str().substr(vsl_b_ostream::header_length);
}

TEST(points_io_records, bytes_and_loader)
{
  // A prototype of each class, so that vsl_b_read through a trov_points_io pointer can build the
  // right class from the name in the record.
  vsl_add_to_binary_loader(trov_points_io_2d());
  vsl_add_to_binary_loader(trov_points_subset_io_2d());
  vsl_add_to_binary_loader(trov_points_io_1d());

  trov_points_io_2d io2;
  EXPECT_EQ(std::string("\x91trov_points_io_2d\x81", 19), record_of(&io2));
  trov_points_io_1d io1;
  EXPECT_EQ(std::string("\x91trov_points_io_1d\x81", 19), record_of(&io1));
  trov_points_subset_io_2d sub({1, 300});
  // name, version 1, the 2-d reader's version 1, the index list (version 2, count 2, flag, byte
  // count 3, values 1 and 300)
  EXPECT_EQ(std::string("\x98trov_points_subset_io_2d\x81\x81\x82\x82\xff\x83\x81\x2c\x82", 34), record_of(&sub));
  // A null pointer gets its own marker record.
  EXPECT_EQ(std::string("\x8cVSL_NULL_PTR", 13), record_of(nullptr));

  std::ostringstream os;
  {
    vsl_b_ostream bfs(&os);
    // Two objects are written back to back through base pointers and are read back in the same
    // order.
    vsl_b_write(bfs, static_cast<const trov_points_io*>(&sub));
    vsl_b_write(bfs, static_cast<const trov_points_io*>(&io1));
  }
  std::istringstream is(os.str());
  vsl_b_istream bfs(&is);
  trov_points_io* a = nullptr;
  trov_points_io* b = nullptr;
  vsl_b_read(bfs, a);
  vsl_b_read(bfs, b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ("trov_points_subset_io_2d", a->is_a());
  EXPECT_EQ((std::vector<unsigned>{1, 300}), static_cast<trov_points_subset_io_2d*>(a)->subset());
  EXPECT_EQ("trov_points_io_1d", b->is_a());
  std::ostringstream summary;
  summary << a << '|' << static_cast<const trov_points_io*>(nullptr);
  // The summary starts with the class name and the subset; a null pointer prints a fixed text.
  EXPECT_EQ(0u, summary.str().find("trov_points_subset_io_2d: Subset: "));
  EXPECT_NE(std::string::npos, summary.str().find("Vector length: 2"));
  EXPECT_NE(std::string::npos, summary.str().find("|No trov_points_io defined."));

  // clone gives a separate object with the same subset; a, b and c are each deleted once below.
  trov_points_io* c = a->clone();
  EXPECT_EQ((std::vector<unsigned>{1, 300}), static_cast<trov_points_subset_io_2d*>(c)->subset());
  delete a;
  delete b;
  delete c;
}

TEST(points_io_records, unknown_versions_are_reported_and_make_the_stream_bad)
{
  const struct
  {
    trov_points_io* io;
    const char* message;
  } readers[] = {
    {new trov_points_io_2d, "trov_points_io_2d::b_read() Unexpected version number 2\n"},
    {new trov_points_io_1d, "trov_points_io_1d::b_read() Unexpected version number 2\n"},
    {new trov_points_subset_io_2d(std::vector<unsigned>{2, 0}),
     "trov_points_subset_io_2d::b_read() Unexpected version number 2\n"},
  };
  for (const auto& r : readers) {
    std::ostringstream os;
    {
      vsl_b_ostream bfs(&os);
      // The stream holds only a version number 2, which none of the three readers accepts.
      vsl_b_write(bfs, short(2));
    }
    std::istringstream is(os.str());
    vsl_b_istream bfs(&is);
    testing::internal::CaptureStderr();
    r.io->b_read(bfs);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
    // The unknown version marks the stream bad.
    EXPECT_TRUE(bfs.is().bad());
    if (const auto* subset = dynamic_cast<const trov_points_subset_io_2d*>(r.io)) {
      // The subset reader still holds the subset it was made with.
      EXPECT_EQ(subset->subset(), (std::vector<unsigned>{2, 0}));
    }
    delete r.io;
  }
}
} // namespace
