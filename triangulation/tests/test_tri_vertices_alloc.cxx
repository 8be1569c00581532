// Memory that runs out while a triangulation file is read: every allocation of the read failing
// in turn gives either the normal result or std::bad_alloc with the list (or triangle) unchanged -
// never a file taken for damaged, never fewer triangles. A damaged file keeps its message. A read of
// the file that the system refuses for want of memory is lack of memory too.

#include <cerrno>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>
#include <orvane_failing_reads.h>

#include "../lirn_tri_vertices.h"

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;

namespace
{
typedef std::vector<lirn_tri_vertices> tri_list;

std::string tmp_path(const std::string& name) { return std::string(ORVANE_TEST_TMP_DIR) + "/" + name; }

struct file_case
{
  const char* name;
  const char* text;
  bool ok;
  tri_list expected;    // when ok
  const char* message;  // the normal error stream
};

void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }

const file_case file_cases[] = {
    // Numbers written with leading zeros make words too long for a string's own room: reading them
    // allocates.
    {"sound",
     "version: 000000000000000000001\nn_triangles: 000000000000000000003\n{\n { v1: 0 v2: 1 v3: 2 } \n"
     " { v3: 30 v1: 2 v2: 1 } \n { v1: 3 v2: 1 v3: 4 } \n}\n",
     true, {{0, 1, 2}, {2, 1, 30}, {3, 1, 4}}, ""},
    {"unexpected_label", "version: 1\nan_unexpected_label_of_some_length 3\n", false, {},
     "lirn_tri_vertices_io::load_the_tri()\nUnexpected label: an_unexpected_label_of_some_length\n"},
    {"too_few_triangles", "version: 1\nn_triangles: 3\n{\n { v1: 0 v2: 1 v3: 2 } \n}\n", false, {},
     "Expected `{`, got: `}`\nlirn_tri_vertices_io::load_the_tri()\nFile ends or holds a value that is not an "
     "integer after 2 of 3 triangles: "},
};

class tri_files : public testing::TestWithParam<file_case>
{
};
} // namespace

TEST_P(tri_files, read_whole_or_leave_the_list)
{
  const file_case& c = GetParam();
  const std::string path = tmp_path("case.tri");
  {
    std::ofstream ofs(path.c_str(), std::ios::binary);
    ofs << c.text;
  }
  const tri_list before = {{9, 9, 9}, {8, 8, 8}};
  const std::string name = c.name;
  const std::string message = name == "too_few_triangles" ? c.message + path + "\n" : c.message;

  const long bad_allocs = for_every_allocation([&](long n) {
    tri_list list = before;
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = lirn_tri_vertices_io::load_the_tri(path, list); });
    if (a.threw)
      EXPECT_EQ(before, list) << n;
    else
    {
      EXPECT_EQ(c.ok, ok) << n;
      EXPECT_EQ(c.ok ? c.expected : before, list) << n;
      EXPECT_EQ(message, a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

TEST_P(tri_files, a_read_failing_for_want_of_memory_is_lack_of_memory_and_others_keep_their_report)
{
  const file_case& c = GetParam();
  const std::string path = tmp_path("case.tri");
  {
    std::ofstream ofs(path.c_str(), std::ios::binary);
    ofs << c.text;
  }
  const tri_list before = {{9, 9, 9}, {8, 8, 8}};
  const std::string name = c.name;
  const std::string message = name == "too_few_triangles" ? c.message + path + "\n" : c.message;

  // Reads of the whole file at once, and of a few bytes each (the failing read then comes inside
  // a word or a number, or between a triangle's brace and its labels).
  for (const std::size_t chunk : {std::size_t(0), std::size_t(3)})
  {
    SCOPED_TRACE(chunk);
    const long failed = orvane_reads::for_every_read([&](long n) {
      tri_list list = before;
      bool ok = false;
      const orvane_reads::attempt a = orvane_reads::with_nth_failing(
          path, n, ENOMEM, chunk, [&] { ok = lirn_tri_vertices_io::load_the_tri(path, list); });
      EXPECT_EQ(a.failed, a.threw) << "read " << n << ": " << a.err;
      if (a.threw)
      {
        EXPECT_EQ(before, list) << n;
        // At most what the reading had reported before (a damaged triangle).
        EXPECT_EQ(0u, message.find(a.err)) << n << ": " << a.err;
      }
      else
      {
        EXPECT_EQ(c.ok, ok) << n;
        EXPECT_EQ(c.ok ? c.expected : before, list) << n;
        EXPECT_EQ(message, a.err) << n;
      }
      return a;
    });
    EXPECT_GT(failed, 0);
  }

  // A device error is a file that cannot be read: its report, the list as it was.
  const long failed = orvane_reads::for_every_read([&](long n) {
    tri_list list = before;
    bool ok = true;
    const orvane_reads::attempt a = orvane_reads::with_nth_failing(
        path, n, EIO, 3, [&] { ok = lirn_tri_vertices_io::load_the_tri(path, list); });
    EXPECT_FALSE(a.threw) << n;
    if (a.failed)
    {
      EXPECT_FALSE(ok) << n;
      EXPECT_EQ(before, list) << n;
      EXPECT_NE(std::string::npos, a.err.find("lirn_tri_vertices_io::load_the_tri()\n")) << n << ": " << a.err;
    }
    return a;
  });
  EXPECT_GT(failed, 10);
}

INSTANTIATE_TEST_SUITE_P(files, tri_files, testing::ValuesIn(file_cases),
                         [](const testing::TestParamInfo<file_case>& i) { return std::string(i.param.name); });

TEST(tri_vertices_alloc, one_triangle_read_whole_or_not_at_all)
{
  // A label too long for a string's own room: reading it allocates. It is not a label of a
  // triangle: the usual message and false (the fields before it read), or std::bad_alloc with the
  // triangle as it was - never the end of the input taken for the label.
  const std::string text = "{ v1: 4 v3: 6 an_unexpected_label_of_some_length: 1 }";
  const lirn_tri_vertices before(1, 2, 3);
  const long bad_allocs = for_every_allocation([&](long n) {
    std::istringstream is(text);
    lirn_tri_vertices t = before;
    bool ok = true;
    const attempt a = with_nth_failing(n, [&] { ok = lirn_read_tri_vertices(is, t); });
    if (a.threw)
      EXPECT_EQ(before, t) << n;
    else
    {
      EXPECT_FALSE(ok) << n;
      EXPECT_EQ(lirn_tri_vertices(4, 2, 6), t) << n;
      EXPECT_EQ("Unexpected label: <an_unexpected_label_of_some_length:>\n", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}
