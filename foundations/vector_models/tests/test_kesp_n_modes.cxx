// The mode-count record: text form, equality and binary record.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <kesp_n_modes.h>
#include <vsl/vsl_binary_io.h>

#include "kesp_test_io.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
// Returns the eight bytes of x in the machine's own byte order, as they lie in memory, for
// building expected records byte by byte.
std::string double_bytes(double x)
{
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i)
    s[i] = reinterpret_cast<const char*>(&x)[i];
  return s;
}
} // namespace

TEST(kesp_n_modes, reads_the_text_form)
{
  // Each case holds the input text, the expected result of read, the three fields after reading
  // and the exact text read should write to std::cerr.
  struct text_case
  {
    std::string text;
    bool ok;
    int min;
    int max;
    double prop;
    std::string err;
  };
  // Reading starts from 0, 999 and 0.95, not from the 7, 8, 0.1 set before it. On failure, fields
  // read before the error keep their new values: for "{ prop: 0.5 max: y }" prop becomes 0.5 while
  // max stays 999. Only the wrong opening brace and the unknown label produce a message.
  const text_case cases[] = {
    {" { min: 2 max: 10 prop: 0.9 } ", true, 2, 10, 0.9, ""},
    {"{ prop: 0.9 }", true, 0, 999, 0.9, ""},
    {"{\n  max: 3\n  min: 1\n  max: 5\n}", true, 1, 5, 0.95, ""}, // any order, the last wins
    {"{}", true, 0, 999, 0.95, ""},
    {"{ min: 2", false, 2, 999, 0.95, ""},                          // end of input before "}"
    {"[ min: 2 ]", false, 0, 999, 0.95, "Expected `{`, got: `[`\n"},
    {"{ min: x }", false, 0, 999, 0.95, ""},                        // not a number
    {"{ prop: 0.5 max: y }", false, 0, 999, 0.5, ""},
    {"{ foo: 3 }", false, 0, 999, 0.95, "Unexpected label: <foo:>\n"},
    {"", false, 0, 999, 0.95, ""},
  };
  for (const text_case& tc : cases)
  {
    kesp_n_modes n;
    n.set(7, 8, 0.1); // reading starts from the defaults
    std::istringstream is(tc.text);
    // std::cerr is captured around each read so that the case can check the exact message, or that
    // there is none.
    CaptureStderr();
    const bool ok = n.read(is);
    EXPECT_EQ(GetCapturedStderr(), tc.err) << tc.text;
    EXPECT_EQ(ok, tc.ok) << tc.text;
    EXPECT_EQ(n.min, tc.min) << tc.text;
    EXPECT_EQ(n.max, tc.max) << tc.text;
    EXPECT_DOUBLE_EQ(n.prop, tc.prop) << tc.text;
  }
}

// print surrounds the braces with single spaces. The stream round trip must stop at the closing
// brace so that "next" is still in the stream afterwards.
TEST(kesp_n_modes, prints_the_form_it_reads)
{
  kesp_n_modes n;
  std::ostringstream os;
  EXPECT_TRUE(n.print(os));
  EXPECT_EQ(os.str(), " { min: 0 max: 999 prop: 0.95 } ");

  n.set(3, 12, 0.8);
  std::stringstream ss;
  ss << n << "next";
  kesp_n_modes back;
  ss >> back;
  EXPECT_EQ(back, n);
  std::string rest;
  ss >> rest;
  EXPECT_EQ(rest, "next");
}

// From the two checks below, the tolerance on prop is at least 1e-9 and less than 1.5e-8, while
// min and max must match exactly.
TEST(kesp_n_modes, equality_allows_tiny_differences_in_the_proportion)
{
  kesp_n_modes a;
  a.set(1, 10, 0.95);
  kesp_n_modes b = a;
  b.prop = 0.95 + 1e-9;
  EXPECT_TRUE(a == b);
  b.prop = 0.95 + 1.5e-8;
  EXPECT_FALSE(a == b);
  b = a;
  b.min = 2;
  EXPECT_FALSE(a == b);
  b = a;
  b.max = 11;
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.is_a(), "kesp_n_modes");
}

TEST(kesp_n_modes, record_bytes_and_versions)
{
  kesp_n_modes n;
  n.set(1, 10, 0.95);
  const std::string expected = kesp_bytes({0x81, 0x81, 0x8A}) + double_bytes(0.95);
  // The record written for (1, 10, 0.95) must match the expected bytes exactly.
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, n); }), expected);

  kesp_n_modes back;
  kesp_record_reader r(expected);
  vsl_b_read(r.bfs(), back);
  EXPECT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back, n);

  // A record that ends before the double leaves the target equal to a default-constructed object.
  kesp_record_reader truncated(kesp_bytes({0x81, 0x81}));
  kesp_n_modes kept;
  vsl_b_read(truncated.bfs(), kept);
  EXPECT_EQ(kept, kesp_n_modes());

  // With version 2 the read writes a message, marks the stream bad and leaves back with the values
  // it read earlier.
  kesp_record_reader v2(kesp_bytes({0x82, 0x81, 0x8A}) + double_bytes(0.95));
  testing::internal::CaptureStderr();
  vsl_b_read(v2.bfs(), back);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kesp_n_modes::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(v2.bfs().is().bad());
  EXPECT_EQ(back, n);
}
