// The opening of a binary record: the version check and the class-name check that every record of
// the shape, training and appearance libraries goes through.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include "../trov_read_version.h"
#include "trov_test_util.h"

namespace
{
// A record holding nothing but the version as a short.
std::string version_record(short v)
{
  return trov_record_bytes([v](vsl_b_ostream& bos) { vsl_b_write(bos, v); });
}

// The class name comes first and the version second, the order in which trov_read_named_version
// reads them.
std::string named_record(const std::string& name, short v)
{
  return trov_record_bytes([&](vsl_b_ostream& bos) {
    vsl_b_write(bos, name);
    vsl_b_write(bos, v);
  });
}

// The record is wrapped by trov_stream_with and read with the prefix "cls::b_read() ", which the
// expected messages begin with.
short read_version_of(const std::string& record, short max_version)
{
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  return trov_read_version(is, "cls::b_read() ", max_version);
}
} // namespace

// Every version from 1 up to max_version is returned as it is.
TEST(trov_read_version, accepts_every_version_from_1_to_the_highest_and_returns_it)
{
  EXPECT_EQ(read_version_of(version_record(1), 1), 1);
  EXPECT_EQ(read_version_of(version_record(1), 2), 1);
  EXPECT_EQ(read_version_of(version_record(2), 2), 2);
  EXPECT_EQ(read_version_of(version_record(8), 8), 8);
}

// An empty stream gives 0. A stream already marked bad gives 0 even though a valid record follows.
// This call passes no highest version, so it uses the default.
TEST(trov_read_version, a_stream_that_is_or_goes_bad_gives_0)
{
  EXPECT_EQ(read_version_of("", 1), 0);  // ends before the version

  std::istringstream iss(trov_stream_with(version_record(1) + version_record(1)));
  vsl_b_istream is(&iss);
  is.is().setstate(std::ios::badbit);
  EXPECT_EQ(trov_read_version(is, "cls::b_read() "), 0);
}

// After a successful read the stream stands just past the version, so the next short read is the 7
// that follows.
TEST(trov_read_named_version, reads_the_class_name_then_the_version)
{
  std::istringstream iss(trov_stream_with(named_record("my_class", 2) + version_record(7)));
  vsl_b_istream is(&iss);
  EXPECT_EQ(trov_read_named_version(is, "my_class", "my_class::load : ", "my_class::b_read() ", 2), 2);
  short next = 0;
  vsl_b_read(is, next);  // the stream stands just after the version
  EXPECT_EQ(next, 7);
}

// A wrong class name is reported with the load prefix, and a version the check rejects with the
// b_read prefix. This call passes no highest version, so version 2 being rejected shows the
// default is below 2.
TEST(trov_read_named_version, another_class_name_or_version_is_reported_and_makes_the_stream_bad)
{
  const struct
  {
    std::string record;
    const char* message;
  } cases[] = {
      {named_record("other", 1),
       "my_class::load : Attempted to load object of type other into object of type my_class\n"},
      {named_record("my_class", 2), "my_class::b_read() Unexpected version number 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::istringstream iss(trov_stream_with(c.record + version_record(1)));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    EXPECT_EQ(trov_read_named_version(is, "my_class", "my_class::load : ", "my_class::b_read() "), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(is.is().bad());
  }
}

// Control bytes and bytes above 127 become lowercase \xNN escapes, while printable letters are
// kept. The name is cut after 100 bytes of input (2 letters, 3 escaped bytes and 95 z's) and then
// "..." is added.
TEST(trov_read_named_version, a_damaged_class_name_is_printed_safely_and_cut_short)
{
  // Control bytes, a byte above 127 and a long run: a damaged stream copied into the message as they
  // stand would reach the terminal raw and could run to 32767 bytes.
  const std::string damaged = std::string("ab\x01\n\xff", 5) + std::string(500, 'z');
  std::istringstream iss(trov_stream_with(named_record(damaged, 1)));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  EXPECT_EQ(trov_read_named_version(is, "my_class", "my_class::load : ", "my_class::b_read() "), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "my_class::load : Attempted to load object of type ab\\x01\\x0a\\xff" + std::string(95, 'z') +
                     "... into object of type my_class\n");
  EXPECT_TRUE(is.is().bad());
}

// Each row is {version, highest, expected}. A version of 0, a negative one, or one above the
// highest gives 0 with a message and a bad stream. An accepted one leaves the stream good and
// prints nothing.
TEST(trov_read_version, an_unknown_version_is_reported_and_makes_the_stream_bad)
{
  const struct
  {
    short version;
    short max_version;
    short expected;
  } cases[] = {{1, 1, 1}, {2, 2, 2}, {0, 1, 0}, {-1, 2, 0}, {2, 1, 0}, {3, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    std::istringstream iss(trov_stream_with(version_record(c.version)));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    EXPECT_EQ(trov_read_version(is, "cls::b_read() ", c.max_version), c.expected);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.expected != 0) {
      EXPECT_TRUE(!!is);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_TRUE(is.is().bad());
      EXPECT_EQ(err, "cls::b_read() Unexpected version number " + std::to_string(c.version) + "\n");
    }
  }
}

// A stream that ends early or is already bad gives 0 without printing anything, unlike an unknown
// version.
TEST(trov_read_version, a_stream_that_is_or_goes_bad_gives_0_without_a_message)
{
  testing::internal::CaptureStderr();
  {
    std::istringstream iss(trov_stream_with(""));
    vsl_b_istream is(&iss);
    EXPECT_EQ(trov_read_version(is, "cls::b_read() "), 0);
  }
  {
    std::istringstream iss(trov_stream_with(version_record(1)));
    vsl_b_istream is(&iss);
    is.is().setstate(std::ios::badbit);
    EXPECT_EQ(trov_read_version(is, "cls::b_read() "), 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
