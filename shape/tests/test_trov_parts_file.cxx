// The ".parts" text files: reading blocks from a table of texts (good, malformed and truncated),
// writing and reading back, and loading the parts file that a training-set description names.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../trov_parts.h"
#include "../trov_parts_file.h"

namespace
{
// Every file the tests create goes under the directory named by ORVANE_TEST_TMP_DIR. An empty name
// yields that directory with a trailing slash.
std::string tmp_path(const std::string& name) { return std::string(ORVANE_TEST_TMP_DIR) + "/" + name; }

std::string write_text(const std::string& name, const std::string& text)
{
  const std::string path = tmp_path(name);
  // The file is opened in binary mode so the text reaches it byte for byte. The stream closes when
  // it leaves scope, before the path is returned and read.
  std::ofstream ofs(path.c_str(), std::ios::binary);
  ofs << text;
  return path;
}

// One line per part: name|indices|form|jagged.
std::string render(const trov_parts& parts)
{
  std::ostringstream oss;
  for (const trov_part& p : parts.parts())
  {
    oss << p.name() << '|';
    for (std::size_t i = 0; i < p.indices().size(); ++i)
      oss << (i ? "," : "") << p.indices()[i];
    // The form is written as its integer code, which the cases show as 0 for open_boundary, 1 for
    // closed_boundary and 2 for set_of_points. Each part ends with a semicolon, so "a|1|1|1;" is
    // part a with index 1, closed and jagged.
    oss << '|' << p.form() << '|' << p.jagged() << ';';
  }
  return oss.str();
}

// Builds one well-formed block laid out as the writer lays it out; rest supplies the lines after
// the index list, such as the three strings below.
std::string block(const std::string& name, const std::string& list, const std::string& rest)
{
  return "part \"" + name + "\" {\n    indices(" + list + ")\n" + rest + "}\n\n";
}

const std::string closed_jagged = "    form closed_boundary\n    point_density 1\n    jagged\n";
const std::string open_smooth = "    form open_boundary\n    point_density 1\n    smooth\n";
const std::string points_only = "    form set_of_points\n";

struct parts_case
{
  const char* label;
  std::string text;
  std::string expected;  // render() of the parts read
  std::string message;   // expected on the error stream ("" for none)
};

// Lets gtest print a failing case by its label instead of its raw text.
void PrintTo(const parts_case& c, std::ostream* os) { *os << c.label; }

class parts_file_text : public ::testing::TestWithParam<parts_case>
{
};

TEST_P(parts_file_text, reads_the_blocks_before_the_first_fault)
{
  const parts_case& c = GetParam();
  const std::string path = write_text(std::string("case_") + c.label + ".parts", c.text);
  trov_parts parts;
  // set_single_part(2) gives the list a part to lose, so an expected render of "" proves that
  // reading cleared it.
  parts.set_single_part(2); // replaced by what the file holds
  ::testing::internal::CaptureStderr();
  // trov_read_parts returns true whenever the file opens, even when a block is faulty. The list
  // then holds only the blocks read before the fault.
  const bool ok = trov_read_parts(path, parts);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok);
  EXPECT_EQ(c.expected, render(parts));
  // An empty message demands a silent error stream; otherwise the message only has to appear
  // somewhere in it.
  if (c.message.empty())
    EXPECT_EQ("", err);
  else
    EXPECT_NE(std::string::npos, err.find(c.message)) << "error stream: " << err;
}

// Three hundred letters, for words too long to be a keyword or a form.
const std::string word300(300, 'w');

// The lambda at the end turns each label into the test name, so labels must be unique and valid in
// names. In the cases, a range counts in either direction, so 5..4 gives 5, 4 and 3..1 gives 3, 2,
// 1. Commas, semicolons and blanks all separate indices, and the curve word may come before
// point_density. A set_of_points block takes the jagged value of the block before it, or 1 when it
// comes first.
INSTANTIATE_TEST_SUITE_P(
  texts, parts_file_text,
  ::testing::Values(
    parts_case{"ranges", block("a", "0..3,7,5..4", closed_jagged), "a|0,1,2,3,7,5,4|1|1;", ""},
    parts_case{"blanks", block("a", " 1 , 2 ,3 ", closed_jagged), "a|1,2,3|1|1;", ""},
    parts_case{"semicolon", block("a", "1;2", closed_jagged), "a|1,2|1|1;", ""},
    parts_case{"range_last", block("a", "2..4", closed_jagged), "a|2,3,4|1|1;", ""},
    parts_case{"negative", block("a", "-2,3..1", closed_jagged), "a|-2,3,2,1|1|1;", ""},
    parts_case{"no_indices", block("a", "", closed_jagged) + block("b", " ", points_only), "a||1|1;b||2|1;", ""},
    parts_case{"single_full_stop", block("a", "3.4", closed_jagged), "", "JV_ReadPart: Expected '..', got '.4'\n"},
    parts_case{"smooth_first", block("a", "1", "    form open_boundary\n    smooth\n    point_density 2\n"),
               "a|1|0|0;", ""},
    parts_case{"density_after_set", block("a", "1", closed_jagged) + block("b", "1", points_only + "point_density 1\n"),
               "a|1|1|1;",
               "trov_part: Expected }, got p\nset_of_points has no point_density or smooth/jagged\n"},
    parts_case{"name_with_blank", block("left eye", "1", closed_jagged), "left eye|1|1|1;", ""},
    parts_case{"name_across_lines", "part\n  \"x\"\n{ indices ( 4 ) form open_boundary jagged point_density 3 }",
               "x|4|0|1;", ""},
    parts_case{"bad_form_second", block("a", "1", closed_jagged) + block("b", "2", "    form circle\n") +
                                    block("c", "3", closed_jagged),
               "a|1|1|1;", "JV_ReadPart: Unexpected form : circle\n"},
    parts_case{"set_after_smooth", block("a", "1", open_smooth) + block("b", "2", points_only), "a|1|0|0;b|2|2|0;",
               ""},
    parts_case{"set_first", block("b", "2", points_only), "b|2|2|1;", ""},
    parts_case{"empty_file", "", "", ""},
    parts_case{"only_blanks", " \n\t\n", "", ""},
    parts_case{"not_part", "parts \"a\" {", "", "JV_ReadPart: Expected `part' got parts\n"},
    parts_case{"no_brace", "part \"a\" [ indices(1) }", "", "JV_ReadPart: Expected {, got [\n"},
    parts_case{"no_parenthesis", "part \"a\" { indices 1 2 3", "", "JV_ReadPart: Expected to find a '(' but failed.\n"},
    parts_case{"no_form", block("a", "1", "    shape closed_boundary\n"), "", "JV_ReadPart: Expected `form', got: shape\n"},
    parts_case{"bad_curve", block("a", "1", "    form closed_boundary\n    point_density 1\n    wavy\n"), "",
               "JV_ReadPart: Unexpected curve type: wavy\n"},
    parts_case{"bad_first_curve_word", block("a", "1", "    form closed_boundary\n    wavy\n"), "",
               "JV_ReadPart: Unexpected curve type: wavy\n"},
    parts_case{"density_missing", block("a", "1", "    form closed_boundary\n    jagged\n    density 1\n"), "",
               "JV_ReadPart: Expected point_density, got density\n"},
    parts_case{"no_closing_brace", block("a", "1", closed_jagged) + "part \"b\" { indices(1) form set_of_points ]", "a|1|1|1;",
               "trov_part: Expected }, got ]\nset_of_points has no point_density or smooth/jagged\n"},
    // Truncated and damaged input ends the block without hanging.
    parts_case{"ends_after_part", block("a", "1", closed_jagged) + "part", "a|1|1|1;", "JV_ReadPart: "},
    parts_case{"ends_in_name", block("a", "1", closed_jagged) + "part \"unfinished name", "a|1|1|1;", "JV_ReadPart: "},
    parts_case{"ends_after_brace", "part \"a\" {", "", "JV_ReadPart: Expected to find a '(' but failed.\n"},
    parts_case{"ends_after_parenthesis", "part \"a\" { indices(", "", "JV_ReadPart: "},
    parts_case{"ends_in_list", "part \"a\" { indices(1,2", "", "JV_ReadPart: Expected `form', got: \n"},
    parts_case{"ends_after_separator", "part \"a\" { indices(1,", "", "JV_ReadPart: "},
    parts_case{"ends_in_range", "part \"a\" { indices(1..", "", "JV_ReadPart: "},
    parts_case{"ends_after_form", "part \"a\" { indices(1) form closed_boundary", "", "JV_ReadPart: "},
    parts_case{"ends_after_density", "part \"a\" { indices(1) form closed_boundary point_density", "", "JV_ReadPart: "},
    parts_case{"ends_before_brace", "part \"a\" { indices(1) form closed_boundary jagged point_density 1", "",
               "trov_part: Expected }, got \n"},
    parts_case{"letter_in_list", block("a", "1,x,3", closed_jagged), "", "JV_ReadPart: "},
    parts_case{"letter_for_density", block("a", "1", "    form closed_boundary\n    point_density one\n    jagged\n"),
               "", "JV_ReadPart: "},
    parts_case{"long_word", block("a", "1", closed_jagged) + word300 + " \"b\" {", "a|1|1|1;", "JV_ReadPart: "},
    parts_case{"long_form_word", block("a", "1", "    form " + word300 + "\n"), "", "JV_ReadPart: "},
    parts_case{"huge_range", block("a", "0..2000000000", closed_jagged), "", "JV_ReadPart: "},
    parts_case{"huge_index", block("a", "99999999999", closed_jagged), "", "JV_ReadPart: "}),
  [](const ::testing::TestParamInfo<parts_case>& info) { return std::string(info.param.label); });

TEST(parts_file, indices_of_the_whole_file_are_bounded)
{
  // Four blocks fill the file's bound, the fifth passes it and ends the reading with the blocks
  // before it kept.
  const unsigned quarter = trov_parts_file_max_total_indices / 4;
  // Each block lists 0..quarter-1, which is quarter indices. With the bound at 1048576, as the
  // expected message shows, quarter is 262144, so four blocks reach the bound exactly and the
  // fifth exceeds it.
  const std::string range = "0.." + std::to_string(quarter - 1);
  std::string text;
  // Six blocks are written so that a block exists after the failing fifth, showing that reading
  // stops there.
  for (int i = 0; i < 6; ++i)
    text += block("p" + std::to_string(i), range, points_only);
  const std::string path = write_text("many_long_ranges.parts", text);
  trov_parts parts;
  ::testing::internal::CaptureStderr();
  // Reading still returns true, keeps the four blocks before the fifth, and names the file's path
  // in its message.
  EXPECT_TRUE(trov_read_parts(path, parts));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(4, parts.n_parts());
  EXPECT_EQ("p3", parts.parts().back().name());
  EXPECT_EQ(quarter, parts.parts().back().indices().size());
  EXPECT_EQ("JV_ReadPart: More than 1048576 indices in " + path + "\n", err);
}

TEST(parts_file, block_reader_stores_fields_as_they_are_read)
{
  // A block that fails after its index list leaves name and indices in the part.
  std::istringstream iss("part \"mouth\" { indices(4,5,6) form triangle }");
  trov_part part;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(JV_ReadPart(iss, part));
  EXPECT_EQ("JV_ReadPart: Unexpected form : triangle\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ("mouth", part.name());
  EXPECT_EQ(std::vector<int>({4, 5, 6}), part.indices());
  // The largest index is set together with the indices, 6 for 4, 5 and 6, before the form word
  // fails.
  EXPECT_EQ(6, part.largest_index());
}

TEST(parts_file, missing_file_reports_false_and_keeps_the_list)
{
  trov_parts parts;
  parts.set_single_part(3);
  const trov_parts before = parts;
  ::testing::internal::CaptureStderr();
  // A missing file makes both trov_read_parts and trov_parts::read return false without printing
  // anything and without touching the list.
  EXPECT_FALSE(trov_read_parts(tmp_path("no_such_file.parts"), parts));
  EXPECT_FALSE(parts.read(tmp_path("no_such_file.parts")));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(before, parts);
}

TEST(parts_file, a_fifo_or_a_device_is_not_read)
{
  const std::string fifo = tmp_path("fifo.parts");
  const std::string zero = tmp_path("zero.parts");
  // mkfifo and symlink fail on an existing path, so anything left at these paths by an earlier run
  // is removed first.
  std::remove(fifo.c_str());
  std::remove(zero.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The symlink gives an ordinary-looking name that leads to /dev/zero, which would yield zero
  // bytes without end.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  trov_parts parts;
  parts.set_single_part(3);
  const trov_parts before = parts;
  EXPECT_FALSE(trov_read_parts(fifo, parts));  // returns at once: nobody writes to the FIFO
  EXPECT_FALSE(trov_read_parts(zero, parts));
  // Neither special file is read, so the single part set up before is still there.
  EXPECT_EQ(before, parts);
}

TEST(parts_file, written_list_reads_back)
{
  trov_parts parts;
  parts.parts().resize(4);
  parts.part(0).set_name("outline");
  parts.part(0).set_indices({0, 1, 2, 3, 4});
  parts.part(0).set_form(trov_part::closed_boundary);
  parts.part(0).set_jagged(0);
  parts.part(1).set_name("left eye");
  parts.part(1).set_indices({7, 5, 6});
  parts.part(1).set_form(trov_part::open_boundary);
  parts.part(2).set_name("no points");
  parts.part(2).set_indices({});
  parts.part(2).set_form(trov_part::set_of_points);
  parts.part(2).set_jagged(0); // a set of points does not store its curve type in the file
  parts.part(3).set_name("marks");
  parts.part(3).set_indices({-1, 12});
  parts.part(3).set_form(trov_part::set_of_points);
  parts.part(3).set_jagged(1);

  const std::string path = tmp_path("written.parts");
  // write returns true once the file is written; the check below compares its exact text.
  ASSERT_TRUE(parts.write(path));

  std::ifstream ifs(path.c_str());
  std::stringstream text;
  text << ifs.rdbuf();
  // set_of_points blocks carry no point_density or curve line, so part 2's jagged value of 0 is
  // not kept in the file.
  EXPECT_EQ("part \"outline\" {\n    indices(0,1,2,3,4)\n    form closed_boundary\n    point_density 1\n    smooth\n"
            "}\n\n\n"
            "part \"left eye\" {\n    indices(7,5,6)\n    form open_boundary\n    point_density 1\n    jagged\n}\n\n\n"
            "part \"no points\" {\n    indices()\n    form set_of_points\n}\n\n\n"
            "part \"marks\" {\n    indices(-1,12)\n    form set_of_points\n}\n\n\n",
            text.str());

  trov_parts back;
  ASSERT_TRUE(back.read(path));
  ASSERT_EQ(4u, back.n_parts());
  EXPECT_EQ(parts.part(0), back.part(0));
  EXPECT_EQ(parts.part(1), back.part(1));
  // The set of points takes the curve type of the block before it.
  EXPECT_EQ(1, back.part(2).jagged());
  // With the inherited flag set back to 0, part 2 matches what was written.
  back.part(2).set_jagged(0);
  EXPECT_EQ(parts.part(2), back.part(2));
  EXPECT_EQ(parts.part(3), back.part(3));
  // The largest index is recomputed on reading: 12 from -1 and 12.
  EXPECT_EQ(12, back.part(3).largest_index());
}

TEST(parts_file, write_to_a_path_that_cannot_be_opened)
{
  trov_parts parts;
  parts.set_single_part(2);
  const std::string path = tmp_path("no_such_dir/out.parts");
  ::testing::internal::CaptureStderr();
  // write returns false and prints the path when the file cannot be created because its directory
  // is missing.
  EXPECT_FALSE(parts.write(path));
  EXPECT_EQ("Unable to open " + path + " for output.\n", ::testing::internal::GetCapturedStderr());
}

// Loading the parts file named by a training-set description.
class tsf_parts : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    // tmp_path("") ends with a slash, so dir_ + name + ".parts" names a file in that directory, as
    // the warnings below expect.
    dir_ = tmp_path("");
    // face.parts holds part a with 4, 7, 4, closed and jagged, and part b with 7, 9, open and
    // smooth; its point subset is 4, 7, 9.
    write_text("face.parts", block("a", "4,7,4", closed_jagged) + block("b", "7,9", open_smooth));
  }
  std::string dir_;
};

TEST_F(tsf_parts, restricted_points_renumber_the_parts)
{
  trov_parts parts;
  ::testing::internal::CaptureStdout();
  // With these flags the parts are renumbered over that subset, 4 to 0, 7 to 1 and 9 to 2. The
  // message reports the count of parts and the new range starting at 0 and ending at 2.
  EXPECT_TRUE(trov_read_tsf_parts(parts, dir_, "face", true, true, false));
  EXPECT_EQ("Loaded 2 parts.\nReindexed the parts as points restricted to subset. New index range is: [0,2\n",
            ::testing::internal::GetCapturedStdout());
  EXPECT_EQ("a|0,1,0|1|1;b|1,2|0|0;", render(parts));
}

TEST_F(tsf_parts, kept_indices_and_quiet_loading)
{
  trov_parts parts;
  ::testing::internal::CaptureStdout();
  // With the last flag true the indices stay as in the file, and only the count of parts is
  // printed.
  EXPECT_TRUE(trov_read_tsf_parts(parts, dir_, "face", true, true, true));
  EXPECT_EQ("Loaded 2 parts.\n", ::testing::internal::GetCapturedStdout());
  EXPECT_EQ("a|4,7,4|1|1;b|7,9|0|0;", render(parts));

  trov_parts quiet;
  ::testing::internal::CaptureStdout();
  // With the first two flags false nothing is printed to standard output, and the points are not
  // restricted, so the indices stay as in the file.
  EXPECT_TRUE(trov_read_tsf_parts(quiet, dir_, "face", false, false, false));
  EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
  EXPECT_EQ(render(parts), render(quiet)); // not restricted: never renumbered
}

TEST_F(tsf_parts, missing_file_or_directory_warns_and_keeps_the_list)
{
  trov_parts parts;
  parts.set_single_part(3);
  const std::string before = render(parts);
  ::mkdir(tmp_path("a_directory.parts").c_str(), 0755);
  // A name that does not exist and a name that is a directory both give the same warning, return
  // false and leave the single part in place.
  for (const std::string name : {"absent", "a_directory"})
  {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(trov_read_tsf_parts(parts, dir_, name, true, true, false));
    EXPECT_EQ("Warning: Parts file " + dir_ + name + ".parts does not exist \n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(before, render(parts));
  }
}
TEST_F(tsf_parts, existing_file_that_cannot_be_opened_is_not_reported_as_loaded)
{
  // A socket exists and is not a directory, but cannot be opened as a file.
  const std::string path = dir_ + "socket.parts";
  ::unlink(path.c_str());
  // addr is zero-filled, and the size check leaves at least one byte after the copied path, so
  // sun_path stays terminated even though copy adds no terminator.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(addr.sun_path));
  path.copy(addr.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // bind creates the socket file at the path. It exists and is not a directory, so no warning is
  // printed, yet it cannot be opened as a file.
  ASSERT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)));

  trov_parts parts;
  parts.set_single_part(3);
  const std::string before = render(parts);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The load fails without a message on either stream, and the list is unchanged.
  EXPECT_FALSE(trov_read_tsf_parts(parts, dir_, "socket", true, true, false));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr()); // it exists: no warning
  EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
  EXPECT_EQ(before, render(parts));
  ::close(fd);
  ::unlink(path.c_str());
}
} // namespace
