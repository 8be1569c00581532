// Memory that runs out while a ".parts" file is read: every allocation of the read failing in
// turn gives either the normal result or std::bad_alloc with the parts unchanged - never a list
// cut short at a block that seemed malformed. A damaged file keeps its message. A read of the file
// that the system refuses for want of memory is lack of memory too.

#include <cerrno>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>
#include <orvane_failing_reads.h>

#include "../trov_parts.h"
#include "../trov_parts_file.h"

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;

namespace
{
// One line per part: name|indices|form|jagged.
std::string render(const trov_parts& parts)
{
  std::ostringstream oss;
  for (const trov_part& p : parts.parts())
  {
    oss << p.name() << '|';
    for (std::size_t i = 0; i < p.indices().size(); ++i)
      oss << (i ? "," : "") << p.indices()[i];
    oss << '|' << p.form() << '|' << p.jagged() << ';';
  }
  return oss.str();
}

void write_text(const std::string& path, const std::string& text)
{
  std::ofstream ofs(path.c_str(), std::ios::binary);
  ofs << text;
}

const char* const sound_parts =
    "part \"outline of the face\" {\n"
    "    indices(10..14, 20,21 ,30..28)\n"
    "    form closed_boundary\n"
    "    point_density 1\n"
    "    jagged\n"
    "}\n"
    "part \"left eye\" {\n"
    "    indices(40,41,42,43)\n"
    "    form open_boundary\n"
    "    smooth\n"
    "    point_density 2\n"
    "}\n"
    "part \"marks\" {\n"
    "    indices(7)\n"
    "    form set_of_points\n"
    "}\n";

//: A list that the reads must leave as it was when they run out of memory.
trov_parts earlier_parts()
{
  trov_parts parts;
  parts.set_single_part(4);
  parts.parts()[0].set_name("earlier");
  return parts;
}

struct file_case
{
  const char* name;
  const char* text;
  bool restrict_and_renumber;  // through trov_read_tsf_parts, renumbering the indices
};

void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }

const file_case file_cases[] = {
    {"sound", sound_parts, false},
    {"sound_renumbered", sound_parts, true},
    // The second block has no form: the first block is kept and the reading ends with a message.
    {"damaged", "part \"a\" { indices(1..3) form open_boundary point_density 1 smooth }\n"
                "part \"b\" { indices(4,5) point_density 1 }\n",
     false},
};

class parts_files : public testing::TestWithParam<file_case>
{
};
} // namespace

TEST_P(parts_files, read_whole_or_leave_the_parts)
{
  const file_case& c = GetParam();
  write_text("case.parts", c.text);
  const trov_parts before = earlier_parts();
  auto read = [&](trov_parts& parts) {
    return c.restrict_and_renumber ? trov_read_tsf_parts(parts, "", "case", true, true, false)
                                   : trov_read_parts("case.parts", parts);
  };
  trov_parts normal = before;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(read(normal));
  const std::string normal_out = testing::internal::GetCapturedStdout();
  const std::string normal_err = testing::internal::GetCapturedStderr();
  if (std::string(c.name) == "damaged")
  {
    EXPECT_EQ("a|1,2,3|0|0;", render(normal));
    EXPECT_EQ("JV_ReadPart: Expected `form', got: point_density\n", normal_err);
  }
  else
    EXPECT_EQ(3u, normal.n_parts());

  const long bad_allocs = for_every_allocation([&](long n) {
    trov_parts parts = before;
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = read(parts); });
    if (a.threw)
      EXPECT_EQ(render(before), render(parts)) << n;
    else
    {
      EXPECT_TRUE(ok) << n;
      EXPECT_EQ(render(normal), render(parts)) << n;
      EXPECT_EQ(normal_err, a.err) << n;
      EXPECT_EQ(normal_out, a.out) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

TEST_P(parts_files, a_read_failing_for_want_of_memory_is_lack_of_memory_and_others_keep_their_report)
{
  const file_case& c = GetParam();
  write_text("case.parts", c.text);
  const trov_parts before = earlier_parts();
  auto read = [&](trov_parts& parts) {
    return c.restrict_and_renumber ? trov_read_tsf_parts(parts, "", "case", true, true, false)
                                   : trov_read_parts("case.parts", parts);
  };
  trov_parts normal = before;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(read(normal));
  const std::string normal_out = testing::internal::GetCapturedStdout();
  const std::string normal_err = testing::internal::GetCapturedStderr();

  // Reads of the whole file at once, and of a few bytes each (the failing read then comes inside
  // a word, a name or a number).
  for (const std::size_t chunk : {std::size_t(0), std::size_t(3)})
  {
    SCOPED_TRACE(chunk);
    const long failed = orvane_reads::for_every_read([&](long n) {
      trov_parts parts = before;
      bool ok = false;
      const orvane_reads::attempt a =
          orvane_reads::with_nth_failing("case.parts", n, ENOMEM, chunk, [&] { ok = read(parts); });
      EXPECT_EQ(a.failed, a.threw) << "read " << n << ": " << a.err;
      if (a.threw)
      {
        EXPECT_EQ(render(before), render(parts)) << n;
        EXPECT_EQ("", a.err) << n;
      }
      else
      {
        EXPECT_TRUE(ok) << n;
        EXPECT_EQ(render(normal), render(parts)) << n;
        EXPECT_EQ(normal_err, a.err) << n;
        EXPECT_EQ(normal_out, a.out) << n;
      }
      return a;
    });
    EXPECT_GT(failed, 0);
  }

  // A device error ends the list where it comes, as the end of the file would: never
  // std::bad_alloc.
  const long failed = orvane_reads::for_every_read([&](long n) {
    trov_parts parts = before;
    bool ok = false;
    const orvane_reads::attempt a =
        orvane_reads::with_nth_failing("case.parts", n, EIO, 3, [&] { ok = read(parts); });
    EXPECT_FALSE(a.threw) << n;
    EXPECT_TRUE(ok) << n;
    return a;
  });
  EXPECT_GT(failed, 10);
}

INSTANTIATE_TEST_SUITE_P(files, parts_files, testing::ValuesIn(file_cases),
                         [](const testing::TestParamInfo<file_case>& i) { return std::string(i.param.name); });

TEST(parts_file_alloc, one_block_read_whole_or_not_at_all)
{
  trov_part before;
  before.set_name("earlier part");
  before.set_indices({1, 2});
  trov_part normal = before;
  {
    std::istringstream is(sound_parts);
    ASSERT_TRUE(JV_ReadPart(is, normal));
  }
  const long bad_allocs = for_every_allocation([&](long n) {
    trov_part part = before;
    std::istringstream is(sound_parts);
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = JV_ReadPart(is, part); });
    if (a.threw)
      EXPECT_TRUE(part == before) << n;
    else
    {
      EXPECT_TRUE(ok) << n;
      EXPECT_TRUE(part == normal) << n;
      EXPECT_EQ("", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}
