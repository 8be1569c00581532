// Row spans: the span, its printed form and the byte-exact list record.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include "../ozb_chord.h"
#include "ozb_bytes.h"
#include "ozb_capture.h"

namespace
{
// These three spans are the shared fixture: the list-record test, the round trip and every
// damaged-record case start from them. The hand-written bytes below must stay in step with them.
const std::vector<ozb_chord> three{ozb_chord(3, 7, 12), ozb_chord(-1, 64, 0),
                                   ozb_chord(100, 200, 300)};

// The nine ints of the spans above, by hand: 3 7 12 | -1 64 0 | 100 200 300.
const std::string three_spans = ozb_bytes({0x83, 0x87, 0x8C, 0xFF, 0x40, 0x80, 0x80, 0x64, 0x80,
                                           0x48, 0x81, 0x2C, 0x82});

// This is the exact text the list reader is expected to put on the error stream when it meets a
// version-1 list. The older-form test compares the whole captured error output with it.
const std::string old_form_notice = "Function vsl_b_read_block_old() is deprecated.\n";

// Streams c through its operator<< into a fresh string, so the printed form can be compared
// exactly.
std::string printed(const ozb_chord& c)
{
  std::ostringstream os;
  os << c;
  return os.str();
}
} // namespace

// The default span has start 0, end -1 and row 0, so its end lies one below its start. A one-pixel
// span has start equal to end. operator<< and vsl_print_summary must both give
// "([start,end],row)".
TEST(ozb_chord, spans_and_printing)
{
  const ozb_chord empty;
  EXPECT_EQ(empty.start_x(), 0);
  EXPECT_EQ(empty.end_x(), -1);
  EXPECT_EQ(empty.y(), 0);
  const ozb_chord pixel(4, 4, 9);
  EXPECT_EQ(pixel.start_x(), pixel.end_x());
  EXPECT_EQ(printed(ozb_chord(3, 7, 12)), "([3,7],12)");
  std::ostringstream os;
  vsl_print_summary(os, ozb_chord(-2, 5, 1));
  EXPECT_EQ(os.str(), "([-2,5],1)");
  // std::vector(2) fills itself with default-constructed spans, so the new element must equal an
  // explicitly built default span.
  std::vector<ozb_chord> grown(2);
  EXPECT_EQ(grown[1], ozb_chord(0, -1, 0));
}

TEST(ozb_chord, span_record_by_hand)
{
  EXPECT_EQ(ozb_record_of(ozb_chord(3, 7, 12)), ozb_bytes({0x83, 0x87, 0x8C}));
  ozb_chord c;
  // These four bytes are the second span's part of three_spans, so decoding them must give (-1,
  // 64, 0).
  ozb_istream_of in(ozb_bytes({0xFF, 0x40, 0x80, 0x80}));
  vsl_b_read(in.bis, c);
  EXPECT_EQ(c, ozb_chord(-1, 64, 0));
}

TEST(ozb_chord_list, record_by_hand)
{
  // Version 2, count 3, form flag false, then the spans one by one.
  EXPECT_EQ(ozb_record_of(three), ozb_bytes({0x82, 0x83, 0x00}) + three_spans);
  // No flag for an empty list.
  EXPECT_EQ(ozb_record_of(std::vector<ozb_chord>()), ozb_bytes({0x82, 0x80}));
}

TEST(ozb_chord_list, round_trip)
{
  // Each list is read into a vector of five unrelated spans, which shows that reading replaces
  // earlier contents rather than appending. at_end shows that the reader consumed exactly one
  // record.
  for (const std::vector<ozb_chord>& list :
       {std::vector<ozb_chord>(), three, std::vector<ozb_chord>(300, ozb_chord(1, 2, 3))})
  {
    std::vector<ozb_chord> back(5, ozb_chord(9, 9, 9));
    ozb_istream_of in(ozb_record_of(list));
    vsl_b_read(in.bis, back);
    EXPECT_TRUE(!!in.bis);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(back, list);
  }
}

TEST(ozb_chord_list, reads_older_form_and_says_so_once)
{
  // Version 1: count, then the spans with no form flag. Every list of this form read in this
  // test binary is read here, so the notice belongs to the first of them.
  const std::string v1 = ozb_bytes({0x81, 0x82, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86});
  // Capture spans all three reads, and the captured text must hold the notice exactly once.
  ozb_capture err(std::cerr);
  for (int i = 0; i < 3; ++i)
  {
    std::vector<ozb_chord> back;
    ozb_istream_of in(v1);
    vsl_b_read(in.bis, back);
    EXPECT_TRUE(!!in.bis);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(back, (std::vector<ozb_chord>{ozb_chord(1, 2, 3), ozb_chord(4, 5, 6)}));
  }
  EXPECT_EQ(err.str(), old_form_notice);

  // An empty version-1 list must also empty a destination that held two spans.
  std::vector<ozb_chord> back(2);
  ozb_istream_of empty_v1(ozb_bytes({0x81, 0x80}));
  vsl_b_read(empty_v1.bis, back);
  EXPECT_TRUE(back.empty());
}

// One damaged-record case: the name printed for it, the record bytes after the stream header, and
// the text the error output must start with.
struct bad_list
{
  const char* name;
  std::string record;
  const char* message;  // start of the error-stream text ("" for none)
};

// gtest uses this to show a parameter in failure output, so a failing case is shown by its name.
void PrintTo(const bad_list& c, std::ostream* os)
{
  *os << c.name;
}

class chord_list_damaged : public testing::TestWithParam<bad_list>
{
};

// Every damaged record must fail the stream and leave the list exactly as it was. Only the leading
// part of the error text is compared.
TEST_P(chord_list_damaged, leaves_list_unchanged)
{
  const bad_list& c = GetParam();
  std::vector<ozb_chord> list = three;
  ozb_istream_of in(c.record);
  ozb_capture err(std::cerr);
  vsl_b_read(in.bis, list);
  EXPECT_FALSE(!!in.bis);
  EXPECT_EQ(list, three);
  EXPECT_EQ(err.str().substr(0, std::string(c.message).size()), c.message);
  // The truncated case prints nothing, so badbit is required only in the cases that print an
  // error.
  if (*c.message)
  {
    EXPECT_TRUE(in.bis.is().bad());
  }
}

INSTANTIATE_TEST_SUITE_P(
    ozb_chord_list, chord_list_damaged,
    testing::Values(
        bad_list{"unknown_version", ozb_bytes({0x83, 0x81, 0x00, 0x81, 0x81, 0x81}),
                 "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
                 "           Unknown version number 3\n"},
        bad_list{"block_form_refused", ozb_bytes({0x82, 0x81, 0xFF, 0x81, 0x81, 0x81}),
                 "I/O ERROR: vsl_block_binary_read()\n"},
        // 4294967295 spans claimed by a record of a few bytes.
        bad_list{"count_beyond_stream",
                 ozb_bytes({0x82, 0x7F, 0x7F, 0x7F, 0x7F, 0x8F, 0x00, 0x81, 0x81, 0x81}),
                 "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"},
        bad_list{"truncated", ozb_bytes({0x82, 0x82, 0x00, 0x81, 0x82, 0x83, 0x84}), ""}),
    [](const testing::TestParamInfo<bad_list>& info) { return std::string(info.param.name); });

// With badbit already set, the read must change nothing, even though the record is a valid empty
// list that would otherwise clear the destination.
TEST(ozb_chord_list, already_bad_stream_reads_nothing)
{
  std::vector<ozb_chord> list = three;
  ozb_istream_of in(ozb_record_of(std::vector<ozb_chord>()));
  in.bis.is().clear(std::ios::badbit);
  vsl_b_read(in.bis, list);
  EXPECT_EQ(list, three);
}

TEST(ozb_chord_list, summary_shows_first_five)
{
  // The summary shows at most the first five elements, each prefixed by its index, and then " ..."
  // for the rest.
  std::vector<ozb_chord> seven;
  for (int i = 0; i < 7; ++i)
    seven.push_back(ozb_chord(i, i + 1, 10 * i));
  std::ostringstream os;
  vsl_print_summary(os, seven);
  EXPECT_EQ(os.str(), "Vector length: 7\n"
                      " 0: ([0,1],0)\n"
                      " 1: ([1,2],10)\n"
                      " 2: ([2,3],20)\n"
                      " 3: ([3,4],30)\n"
                      " 4: ([4,5],40)\n"
                      " ...\n");

  std::ostringstream deeper;
  // One indentation level puts two more spaces before the header and before each element line.
  // vsl_indent_dec restores the level on this stream afterwards.
  vsl_indent_inc(deeper);
  vsl_print_summary(deeper, std::vector<ozb_chord>(1, ozb_chord(1, 1, 1)));
  vsl_indent_dec(deeper);
  EXPECT_EQ(deeper.str(), "  Vector length: 1\n   0: ([1,1],1)\n");
}
