// Block records: current (flagged) form, old unflagged forms and their error handling.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_b_read_block_old.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_block_binary.h>

#include "vsl_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
// Expected text when a block written with the slow flag (0x00) is read as a type that has a fast
// form. fast_into_slow is the reverse case, a 0xFF flag read as strings.
const char* slow_into_fast =
    "I/O ERROR: vsl_block_binary_read()\n"
    "           Data was saved using unspecialised slow form and is being loaded\n"
    "           using specialised fast form.\n\n";
const char* fast_into_slow =
    "I/O ERROR: vsl_block_binary_read()\n"
    "           Data was saved using specialised fast form and is being loaded\n"
    "           using unspecialised slow form.\n\n";
} // namespace

TEST(vsl_block, written_bytes)
{
  const int ints[] = {1, -1, 300};
  // Integer and floating blocks start with the 0xFF flag, then a count and packed or fixed-width
  // values. Byte, char and string blocks start with 0x00, then each element written plainly.
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, ints, 3); })),
            "FF 84 81 FF 2C 82");
  const unsigned us[] = {1, 2, 300};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, us, 3); })),
            "FF 84 81 82 2C 82");
  const double ds[] = {1.0, -2.5};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, ds, 2); })),
            "FF 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 04 C0");
  const float fs[] = {1.0f};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, fs, 1); })), "FF 00 00 80 3F");
  const unsigned char bs[] = {10, 20};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, bs, 2); })), "00 0A 14");
  const std::string ss[] = {"ab", ""};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, ss, 2); })), "00 82 61 62 80");
  const char cs[] = {'x', 'y'};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, cs, 2); })), "00 78 79");
}

template <class T>
void expect_block_round_trip(const std::vector<T>& v)
{
  // Writes v as a block and reads it into a vector of the same size. bytes_left() of 0 proves the
  // reader consumed exactly what was written.
  const std::string s = record_bytes([&](vsl_b_ostream& os) { vsl_block_binary_write(os, v.data(), v.size()); });
  vsl_test_input in(s);
  std::vector<T> r(v.size());
  vsl_block_binary_read(in.is, r.data(), r.size());
  EXPECT_FALSE(!in.is);
  EXPECT_EQ(r, v);
  EXPECT_EQ(in.is.bytes_left(), 0);
}

TEST(vsl_block, round_trips)
{
  expect_block_round_trip<double>({0.5, -1e300, 3.25});
  expect_block_round_trip<float>({0.5f, -1e30f});
  // The limits of each integer width check that the packed form keeps sign and magnitude at its
  // extremes.
  expect_block_round_trip<int>({0, -1, 2147483647, -2147483647 - 1});
  expect_block_round_trip<unsigned>({0, 4294967295u});
  expect_block_round_trip<short>({-32768, 32767});
  expect_block_round_trip<unsigned short>({65535});
  expect_block_round_trip<long>({-1234567890123L});
  expect_block_round_trip<unsigned long>({18446744073709551615UL});
  expect_block_round_trip<long long>({-5});
  expect_block_round_trip<unsigned long long>({5});
  expect_block_round_trip<unsigned char>({0, 255});
  expect_block_round_trip<signed char>({-128, 127});
  expect_block_round_trip<std::string>({"a", "bc"});
  expect_block_round_trip<char>({'p', 'q'});
}

TEST(vsl_block, byte_blocks_accept_either_flag)
{
  // Byte blocks read correctly under either flag value, unlike the other types, where a mismatched
  // flag is refused.
  for (int flag : {0x00, 0xff})
  {
    vsl_test_input in(bytes({flag, 0x0a, 0x14}));
    unsigned char r[2] = {0, 0};
    vsl_block_binary_read(in.is, r, 2);
    EXPECT_FALSE(!in.is);
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[1], 20);
  }
}

TEST(vsl_block, wrong_flag_is_refused)
{
  {
    // A slow flag in front of a double block. The read stops after the flag with only badbit set
    // and leaves d unchanged.
    vsl_test_input in(bytes({0x00, 0x81}));
    double d[1] = {4.0};
    CaptureStderr();
    vsl_block_binary_read(in.is, d, 1);
    EXPECT_EQ(GetCapturedStderr(), slow_into_fast);
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
    EXPECT_EQ(d[0], 4.0);
  }
  {
    // The same refusal for int: the flag is checked before any count or value is looked at.
    vsl_test_input in(bytes({0x00, 0x81, 0x81}));
    int d[1] = {4};
    CaptureStderr();
    vsl_block_binary_read(in.is, d, 1);
    EXPECT_EQ(GetCapturedStderr(), slow_into_fast);
    EXPECT_TRUE(!in.is);
  }
  {
    // A fast flag read as strings is refused, and the string keeps "old".
    vsl_test_input in(bytes({0xff, 0x81, 0x61}));
    std::string d[1] = {"old"};
    CaptureStderr();
    vsl_block_binary_read(in.is, d, 1);
    EXPECT_EQ(GetCapturedStderr(), fast_into_slow);
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
    EXPECT_EQ(d[0], "old");
  }
}

TEST(vsl_block, corrupt_integer_blocks)
{
  struct Case
  {
    std::string data;
    const char* why;
  };
  // Malformed packed-int blocks read as three ints. Each must produce the same corrupt-stream
  // message and leave exactly badbit set.
  const Case cases[] = {
      {bytes({0xff, 0x83, 0x81, 0x82, 0x00}), "last value not terminated within the count"},
      {bytes({0xff, 0x84, 0x81, 0x82, 0x83, 0x84}), "count covers more values than the block holds"},
      {bytes({0xff, 0x81, 0x81}), "count smaller than the number of values"},
      {bytes({0xff, 0x80}), "zero count for a non-empty block"},
  };
  for (const Case& c : cases)
  {
    vsl_test_input in(c.data);
    int v[3] = {0, 0, 0};
    CaptureStderr();
    vsl_block_binary_read(in.is, v, 3);
    EXPECT_EQ(GetCapturedStderr(), "\nI/O ERROR: vsl_block_binary_read(.., int*,..) Corrupted data stream\n")
        << c.why;
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit) << c.why;
  }
  // The message names the element type.
  vsl_test_input in(bytes({0xff, 0x81, 0x81}));
  unsigned short v[2];
  CaptureStderr();
  vsl_block_binary_read(in.is, v, 2);
  EXPECT_EQ(GetCapturedStderr(),
            "\nI/O ERROR: vsl_block_binary_read(.., unsigned short*,..) Corrupted data stream\n");
}

TEST(vsl_block, huge_integer_byte_count_is_refused)
{
  // A byte count of 2^40 (1099511627776) in front of two values. Both a seekable stream and a
  // pipe-like one must end failed rather than try to hold that much.
  std::string data = bytes({0xff}) + record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 1ul << 40); }) +
                     bytes({0x81, 0x82});
  for (int seekable = 0; seekable < 2; ++seekable)
  {
    int v[2] = {0, 0};
    CaptureStderr();
    if (seekable)
    {
      vsl_test_input in(data);
      vsl_block_binary_read(in.is, v, 2);
      EXPECT_TRUE(!in.is);
    }
    else
    {
      vsl_unseekable_input in(data);
      vsl_block_binary_read(in.is, v, 2);
      EXPECT_TRUE(!in.is);
    }
    // The captured text is thrown away; only the failed state is checked for both stream kinds.
    GetCapturedStderr();
  }
}

TEST(vsl_block, truncated_block_fails)
{
  // A double block holding only seven of its eight bytes.
  vsl_test_input in(bytes({0xff, 0, 0, 0, 0, 0, 0, 0xf0}));
  double d[1] = {0};
  vsl_block_binary_read(in.is, d, 1);
  EXPECT_TRUE(!in.is);
}

TEST(vsl_block, oldest_form_has_no_flag)
{
  const int ints[] = {1, -1, 300};
  // The oldest writer emits the same bytes as vsl_block_binary_write in written_bytes, minus the
  // leading flag.
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_b_write_block(os, ints, 3); })), "84 81 FF 2C 82");
  const double ds[] = {1.0};
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_b_write_block(os, ds, 1); })),
            "00 00 00 00 00 00 F0 3F");

  // Two flagless blocks back to back. The int block's count tells the reader where the double
  // starts.
  vsl_test_input in(bytes({0x84, 0x81, 0xff, 0x2c, 0x82, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
  int r[3] = {};
  double d = 0;
  vsl_b_read_block(in.is, r, 3);
  vsl_b_read_block(in.is, &d, 1);
  EXPECT_FALSE(!in.is);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], -1);
  EXPECT_EQ(r[2], 300);
  EXPECT_EQ(d, 1.0);

  // A count that does not match the two unsigned values expected, so the old reader reports a
  // corrupt stream.
  vsl_test_input bad(bytes({0x81, 0x81, 0x82}));
  unsigned u[2];
  CaptureStderr();
  vsl_b_read_block(bad.is, u, 2);
  EXPECT_EQ(GetCapturedStderr(), "\nI/O ERROR: vsl_b_read_block(.., unsigned int*,..) :\n Corrupted data stream\n");
  EXPECT_TRUE(!bad.is);
}

TEST(vsl_block_death, old_block_reader_notice_is_written_once_per_run)
{
  // The threadsafe style runs the statement in a freshly started child, so no earlier test in this
  // run has printed the once-only notice. The child exits 0 only if two reads printed the notice
  // once and both values came back.
  GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, so no earlier read has written it
  EXPECT_EXIT(
      {
        vsl_test_input in(bytes({0x81, 0x82, 0x81, 0x62}));
        short s = 0;
        std::string str;
        CaptureStderr();
        vsl_b_read_block_old(in.is, &s, 1);
        vsl_b_read_block_old(in.is, &str, 1);
        const std::string err = GetCapturedStderr();
        const bool ok = err == "Function vsl_b_read_block_old() is deprecated.\n" && s == 2 && str == "b";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
