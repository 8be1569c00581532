// Records and summaries of std::vector, std::vector<bool>, std::map, std::set, std::list, std::pair.
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_indent.h>
#include <vsl/vsl_list_io.h>
#include <vsl/vsl_map_io.h>
#include <vsl/vsl_pair_io.h>
#include <vsl/vsl_set_io.h>
#include <vsl/vsl_vector_io.h>

#include "vsl_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(vsl_vector, written_bytes)
{
  // Vector records start with a version number, then the length, then the element block. An empty
  // vector writes just the version and a zero length, with no block flag.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::vector<double>{1, 2}); })),
            "82 82 FF 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::vector<double>()); })), "82 80");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::vector<unsigned>{1, 2, 300}); })),
            "82 83 FF 84 81 82 2C 82");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::vector<std::string>{"ab"}); })),
            "82 81 00 82 61 62");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::vector<unsigned char>{7, 8}); })),
            "82 82 00 07 08");
  // std::vector<bool> has its own record form. unknown_version_leaves_vector_unchanged shows
  // version 2, used by other vectors, is refused for it.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::vector<bool>{true, false}); })),
            "81 82 FF 00");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) {
              // Inner vectors are records, so the outer block uses the 0x00 flag and each inner
              // vector carries its own version, length and flag.
              vsl_b_write(os, std::vector<std::vector<int>>{{5}, {}});
            })),
            "82 82 00 82 81 FF 81 85 82 80");
}

template <class T>
void expect_vector_round_trip(const std::vector<T>& v)
{
  // Each value is read back from a seekable stream and from a pipe-like one, because the two
  // handle a stored length differently (see the huge-count tests). r starts with three elements to
  // show the read replaces the contents rather than appending.
  for (int seekable = 0; seekable < 2; ++seekable)
  {
    const std::string s = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, v); });
    std::vector<T> r(3); // replaced entirely
    if (seekable)
    {
      vsl_test_input in(s);
      vsl_b_read(in.is, r);
      EXPECT_FALSE(!in.is);
      EXPECT_EQ(in.is.bytes_left(), 0);
    }
    else
    {
      vsl_unseekable_input in(s);
      vsl_b_read(in.is, r);
      EXPECT_FALSE(!in.is);
    }
    EXPECT_EQ(r, v);
  }
}

TEST(vsl_vector, round_trips)
{
  expect_vector_round_trip<double>({1.5, -2, 1e-300});
  expect_vector_round_trip<double>({});
  expect_vector_round_trip<float>({1.5f});
  expect_vector_round_trip<int>({-7, 0, 1 << 30});
  expect_vector_round_trip<unsigned long>({1ul << 63});
  expect_vector_round_trip<unsigned char>({0, 1, 255});
  expect_vector_round_trip<std::string>({"x", "", "yz"});
  expect_vector_round_trip<bool>({true, false, true});
  expect_vector_round_trip<bool>({});
  expect_vector_round_trip<std::vector<double>>({{1}, {}, {2, 3}});
  // 200000 doubles make a block far longer than the other cases, and every element must come back
  // in order from both kinds of stream.
  std::vector<double> big(200000);
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = 0.25 * double(i);
  expect_vector_round_trip(big);
}

TEST(vsl_vector, reads_versions_1_and_3)
{
  // Version 3: as version 2.
  {
    // Version 3 differs from version 2 only in the version number itself.
    vsl_test_input in(bytes({0x83, 0x83, 0xff, 0x84, 0x81, 0x82, 0x2c, 0x82}));
    std::vector<int> v;
    vsl_b_read(in.is, v);
    EXPECT_FALSE(!in.is);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 300}));
  }
  // Version 3 byte vector with the flag set.
  {
    vsl_test_input in(bytes({0x83, 0x82, 0xff, 0x07, 0x08}));
    std::vector<unsigned char> v;
    vsl_b_read(in.is, v);
    EXPECT_FALSE(!in.is);
    EXPECT_EQ(v, (std::vector<unsigned char>{7, 8}));
  }
  // Version 1: no flag (old block form).
  {
    // Version 1 vectors have no flag before the block. The deprecation notice may or may not
    // appear, since it is printed once per run and an earlier test may already have printed it.
    vsl_test_input in(bytes({0x81, 0x81, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0x81, 0x81, 0x81, 0x62}));
    std::vector<double> d;
    std::vector<std::string> s;
    CaptureStderr();
    vsl_b_read(in.is, d);
    vsl_b_read(in.is, s);
    const std::string err = GetCapturedStderr();
    EXPECT_TRUE(err.empty() || err == "Function vsl_b_read_block_old() is deprecated.\n") << err;
    EXPECT_FALSE(!in.is);
    EXPECT_EQ(d, (std::vector<double>{1.0}));
    EXPECT_EQ(s, (std::vector<std::string>{"b"}));
  }
}

TEST(vsl_vector, unknown_version_leaves_vector_unchanged)
{
  // Versions 0, 4 and -1 lie outside 1 to 3. The vector keeps {9, 9} and only badbit is set.
  for (int version : {0, 4, -1})
  {
    std::string data = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, short(version)); }) +
                       bytes({0x81, 0xff, 0x85});
    vsl_test_input in(data);
    std::vector<int> v{9, 9};
    CaptureStderr();
    vsl_b_read(in.is, v);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
                                   "           Unknown version number " +
                                       std::to_string(version) + "\n");
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
    EXPECT_EQ(v, (std::vector<int>{9, 9}));
  }
  // Version 2 is refused for std::vector<bool>, and b keeps its one element.
  vsl_test_input in(bytes({0x82, 0x81, 0xff, 0x81}));
  std::vector<bool> b{true};
  CaptureStderr();
  vsl_b_read(in.is, b);
  EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
                                 "           Unknown version number 2\n");
  EXPECT_TRUE(!in.is);
  EXPECT_EQ(b, std::vector<bool>{true});
}

TEST(vsl_vector, generic_vector_with_fast_flag_is_refused_after_resizing)
{
  // A list of records stored with the specialised flag: refused by the block reader; the vector has
  // already been resized to the stored count and no element record is read.
  vsl_test_input in(bytes({0x82, 0x83, 0xff, 0x81, 0x61}));
  std::vector<std::string> v{"a"};
  CaptureStderr();
  vsl_b_read(in.is, v);
  EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_block_binary_read()\n"
                                 "           Data was saved using specialised fast form and is being loaded\n"
                                 "           using unspecialised slow form.\n\n");
  EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
  // Resizing to the stored count of 3 keeps the existing "a" and adds two empty strings. The
  // refused block then leaves them as they are.
  EXPECT_EQ(v, (std::vector<std::string>{"a", "", ""}));
}

TEST(vsl_vector, reader_does_nothing_on_failed_stream)
{
  vsl_test_input in(bytes({0x82, 0x81, 0xff, 0x81}));
  // With failbit already set, the reader returns without reading anything, so v keeps {4}.
  in.ss.setstate(std::ios::failbit);
  std::vector<int> v{4};
  vsl_b_read(in.is, v);
  EXPECT_EQ(v, std::vector<int>{4});
}

// A count of 2^40 elements in a short stream.
std::string huge_vector(int version, const std::string& tail)
{
  // Writes a version and then a count of 2^40. The tail supplies the few element bytes that
  // actually follow.
  return record_bytes([&](vsl_b_ostream& os) {
           vsl_b_write(os, short(version));
           vsl_b_write(os, 1ul << 40);
         }) +
         tail;
}

TEST(vsl_vector, huge_count_is_refused_on_seekable_stream)
{
  // A generic lambda, so one check covers several element types. The stored length in the message
  // is 1ul << 40 written in decimal, and v must equal its copy from before the read.
  auto check = [](auto v, const std::string& tail, int version = 2) {
    auto before = v;
    vsl_test_input in(huge_vector(version, tail));
    CaptureStderr();
    vsl_b_read(in.is, v);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
                                   "           Stored length 1099511627776 is more than the stream holds\n");
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
    EXPECT_EQ(v, before);
  };
  check(std::vector<double>{1}, bytes({0xff, 0, 0, 0, 0, 0, 0, 0, 0}));
  check(std::vector<int>{1}, bytes({0xff, 0x81, 0x81}));
  check(std::vector<std::string>{"a"}, bytes({0x00, 0x80}));
  check(std::vector<unsigned char>{1}, bytes({0x00, 0x01}));
  // The bool vector check passes version 1, which is the version it accepts.
  check(std::vector<bool>{true}, bytes({0x01}), 1);
}

TEST(vsl_vector, huge_count_on_unseekable_stream_stops_at_end_of_data)
{
  // The vector grows only as data arrives; reading ends with the stream failed.
  {
    vsl_unseekable_input in(huge_vector(2, bytes({0xff, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})));
    std::vector<double> v;
    vsl_b_read(in.is, v);
    EXPECT_TRUE(!in.is);
    // The size bound shows the vector never grew anywhere near 2^40 elements before the data ran
    // out.
    EXPECT_LE(v.size(), 1u << 20);
  }
  {
    vsl_unseekable_input in(huge_vector(1, bytes({0, 0, 0, 0, 0, 0, 0xf0, 0x3f})));
    std::vector<double> v;
    CaptureStderr();
    vsl_b_read(in.is, v);
    GetCapturedStderr();
    EXPECT_TRUE(!in.is);
  }
  {
    vsl_unseekable_input in(huge_vector(2, bytes({0xff, 0x82, 0x81, 0x82})));
    std::vector<int> v{5};
    CaptureStderr();
    vsl_b_read(in.is, v);
    GetCapturedStderr();
    EXPECT_TRUE(!in.is);
    // At most one element remains, so the read never grew v past the data that arrived.
    EXPECT_LE(v.size(), 1u);
  }
  {
    vsl_unseekable_input in(huge_vector(2, bytes({0x00, 0x81, 0x61})));
    std::vector<std::string> v;
    vsl_b_read(in.is, v);
    EXPECT_TRUE(!in.is);
    EXPECT_LE(v.size(), 4096u);
  }
  {
    vsl_unseekable_input in(huge_vector(2, bytes({0x00, 0x01, 0x02})));
    std::vector<unsigned char> v;
    vsl_b_read(in.is, v);
    EXPECT_TRUE(!in.is);
  }
  {
    vsl_unseekable_input in(huge_vector(1, bytes({0xff, 0x00})));
    std::vector<bool> v{true};
    vsl_b_read(in.is, v);
    EXPECT_TRUE(!in.is);
    // A failed bool read leaves the vector's old contents in place.
    EXPECT_EQ(v, std::vector<bool>{true});
  }
}

// Lists of records read with versions 1 and 2 only, a smallest record size per element, and the
// list kept as it was on any failure.
TEST(vsl_record_list, reads_versions_1_and_2_and_keeps_the_list_on_failure)
{
  struct list_case
  {
    const char* what;
    std::string record;
    // The smallest number of bytes one element's record can take. The "count at four bytes each"
    // case shows that a larger value can make the reader refuse a count it would otherwise accept.
    std::size_t min_bytes_each;
    // When false, the list must still hold x, y, z after the read, even though the stream failed.
    bool read;                 // the list is replaced
    std::ios::iostate state;   // the stream's state afterwards
    const char* message;       // start of the error-stream text
  };
  const std::vector<list_case> cases = {
      {"version 2", bytes({0x82, 0x82, 0x00, 0x81, 0x61, 0x80}), 1, true, std::ios::goodbit, ""},
      {"version 1, no flag", bytes({0x81, 0x82, 0x81, 0x61, 0x80}), 1, true, std::ios::goodbit, ""},
      {"empty", bytes({0x82, 0x80}), 100, true, std::ios::goodbit, ""},
      {"version 3", bytes({0x83, 0x82, 0x00, 0x81, 0x61, 0x80}), 1, false, std::ios::badbit,
       "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n           Unknown version number 3\n"},
      {"flag true", bytes({0x82, 0x82, 0xff, 0x81, 0x61, 0x80}), 1, false, std::ios::badbit,
       "I/O ERROR: vsl_block_binary_read()\n"},
      {"truncated in the second element", bytes({0x82, 0x82, 0x00, 0x81, 0x61, 0x82, 0x62}), 1, false,
       std::ios::eofbit | std::ios::failbit, ""},
      // 20000 elements: accepted at one byte each (and then missing), refused at four bytes each.
      {"count at one byte each", bytes({0x82, 0x20, 0x1c, 0x81, 0x00, 0x81, 0x61}), 1, false,
       std::ios::eofbit | std::ios::failbit, ""},
      {"count at four bytes each", bytes({0x82, 0x20, 0x1c, 0x81, 0x00, 0x81, 0x61}), 4, false, std::ios::badbit,
       "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
       "           Stored length 20000 is more than the stream holds\n"},
  };
  // Every case starts from the same three-string list and checks the stream state, whether the
  // list was replaced, and the start of the error text.
  for (const list_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    vsl_test_input in(c.record);
    std::vector<std::string> v{"x", "y", "z"};
    CaptureStderr();
    vsl_b_read_record_list(in.is, v, c.min_bytes_each);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(in.ss.rdstate(), c.state);
    if (c.read)
      EXPECT_NE(v, (std::vector<std::string>{"x", "y", "z"}));
    else
      EXPECT_EQ(v, (std::vector<std::string>{"x", "y", "z"}));
    // Only a prefix of the message is compared. An empty expected message matches any text.
    EXPECT_EQ(err.substr(0, std::string(c.message).size()), c.message);
  }
  // A version 1 list read into an empty vector must hold exactly the two stored strings.
  vsl_test_input in(bytes({0x81, 0x82, 0x81, 0x61, 0x80}));
  std::vector<std::string> v;
  CaptureStderr();
  vsl_b_read_record_list(in.is, v, 1);
  GetCapturedStderr();
  EXPECT_EQ(v, (std::vector<std::string>{"a", ""}));
}

TEST(vsl_vector, summary)
{
  std::ostringstream os;
  vsl_print_summary(os, std::vector<int>{10, 11, 12, 13, 14, 15, 16});
  // Seven elements, but the summary lists only the first five and then "...".
  EXPECT_EQ(os.str(), "Vector length: 7\n 0: 10\n 1: 11\n 2: 12\n 3: 13\n 4: 14\n ...\n");

  // Nested: the inner summary is printed one level deeper.
  std::ostringstream os2;
  vsl_print_summary(os2, std::vector<std::vector<int>>{{1}});
  // The inner vector's summary is indented one level further than the outer one.
  EXPECT_EQ(os2.str(), "Vector length: 1\n 0:   Vector length: 1\n   0: 1\n\n");

  std::ostringstream os3;
  vsl_print_summary(os3, std::vector<bool>{true, false});
  EXPECT_EQ(os3.str(), "Vector length: 2\n 0: 1\n 1: 0\n");
}

TEST(vsl_containers, written_bytes)
{
  // Map, set and list records start with their version byte and element count, then the elements
  // one after another, with no block flag.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::map<int, int>{{1, 2}, {-1, 3}}); })),
            "81 82 FF 83 81 82");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::set<unsigned>{5, 4}); })),
            "81 82 84 85");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::list<std::string>{"a"}); })),
            "81 81 81 61");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::make_pair(1, 2.0f)); })),
            "81 00 00 00 40");
}

TEST(vsl_containers, round_trips)
{
  std::map<std::string, std::vector<double>> m{{"a", {1, 2}}, {"b", {}}};
  std::set<int> s{-5, 0, 99};
  std::list<double> l{0.5, 0.25};
  std::pair<std::string, int> p{"k", -3};
  vsl_test_input in(record_bytes([&](vsl_b_ostream& os) {
    vsl_b_write(os, m);
    vsl_b_write(os, s);
    vsl_b_write(os, l);
    vsl_b_write(os, p);
  }));
  // Each target is filled with different contents first, so equality after the read shows reading
  // replaced them.
  std::map<std::string, std::vector<double>> m2{{"z", {}}};
  std::set<int> s2{7};
  std::list<double> l2{9};
  std::pair<std::string, int> p2;
  vsl_b_read(in.is, m2);
  vsl_b_read(in.is, s2);
  vsl_b_read(in.is, l2);
  vsl_b_read(in.is, p2);
  EXPECT_FALSE(!in.is);
  EXPECT_EQ(m2, m);
  EXPECT_EQ(s2, s);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(p2, p);
}

TEST(vsl_containers, unknown_versions_and_truncation)
{
  {
    // Map version 2 is refused with only badbit set, and the map keeps its single entry.
    vsl_test_input in(bytes({0x82, 0x80}));
    std::map<int, int> m{{1, 1}};
    CaptureStderr();
    vsl_b_read(in.is, m);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_map<K, T>&)\n"
                                   "           Unknown version number 2\n");
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
    EXPECT_EQ(m.size(), 1u);
  }
  {
    vsl_test_input in(bytes({0x83, 0x80}));
    std::set<int> s;
    CaptureStderr();
    vsl_b_read(in.is, s);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_set<T>&) \n"
                                   "           Unknown version number 3\n");
    EXPECT_TRUE(!in.is);
  }
  {
    vsl_test_input in(bytes({0x80, 0x80}));
    std::list<int> l;
    CaptureStderr();
    vsl_b_read(in.is, l);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_list<T>&) \n"
                                   "           Unknown version number 0\n");
    EXPECT_TRUE(!in.is);
  }
  {
    // A huge count with two entries present: reading stops at the end of the data, the map is unchanged.
    vsl_test_input in(record_bytes([](vsl_b_ostream& os) {
                        vsl_b_write(os, short(1));
                        vsl_b_write(os, 1ul << 40);
                      }) +
                      bytes({0x81, 0x82, 0x83, 0x84}));
    std::map<int, int> m{{7, 7}};
    vsl_b_read(in.is, m);
    EXPECT_TRUE(!in.is);
    // After failing partway through, the map is left as it was rather than partly filled.
    EXPECT_EQ(m, (std::map<int, int>{{7, 7}}));
  }
}

TEST(vsl_containers, summaries)
{
  std::ostringstream os;
  vsl_print_summary(os, std::map<int, std::string>{{1, "a"}});
  vsl_print_summary(os, std::set<int>{4});
  vsl_print_summary(os, std::list<int>{5});
  vsl_print_summary(os, std::make_pair(1, 2));
  // The pair summary ends without a newline, unlike the container summaries before it.
  EXPECT_EQ(os.str(), "Map length: 1\n 1: a\nSet length: 1\n 0: 4\nList length: 1\n 0: 5\n(1, 2)");
}

TEST(vsl_indent, levels_tabs_and_streams)
{
  // Two streams, to show that the indent level is kept per stream.
  std::ostringstream a, b;
  a << vsl_indent() << '|';
  vsl_indent_inc(a);
  a << vsl_indent() << '|';
  vsl_indent_inc(a);
  a << vsl_indent() << '|';
  b << vsl_indent() << '|';
  // The default tab is 2 spaces per level: levels 0, 1 and 2 print 0, 2 and 4 spaces.
  EXPECT_EQ(a.str(), "|  |    |");
  EXPECT_EQ(b.str(), "|") << "each stream has its own level";
  EXPECT_EQ(vsl_indent_tab(a), 2);
  vsl_indent_set_tab(a, 3);
  a.str("");
  a << vsl_indent() << '|';
  // Level 2 times tab 3 gives 6 spaces.
  EXPECT_EQ(a.str(), "      |");
  vsl_indent_clear(a);
  a.str("");
  a << vsl_indent() << '|';
  EXPECT_EQ(a.str(), "|");
  vsl_indent_dec(a);
  a.str("");
  a << vsl_indent() << '|';
  // Clearing sets the level to 0, and dec then makes it -1, which prints no spaces.
  EXPECT_EQ(a.str(), "|") << "negative levels print nothing";
  vsl_indent_inc(a);
  a.str("");
  a << vsl_indent() << '|';
  // inc brings the level from -1 back to 0, which still prints nothing.
  EXPECT_EQ(a.str(), "|");
  vsl_indent_clear_all_data();
  // Clearing all data resets this stream's tab from 3 back to the default 2.
  EXPECT_EQ(vsl_indent_tab(a), 2);
}
