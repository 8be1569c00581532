// Property blocks: cutting blocks, reading labels and values, merging and printing.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <vsl/vsl_indent.h>

#include "../ozb_parse_block.h"
#include "../ozb_read_props.h"
#include "ozb_capture.h"

namespace
{
// Clears the stream state first, so that the rest can still be read after a call left the stream
// at end of input or bad, and then returns every character left, which shows how much a call
// consumed.
std::string rest_of(std::istream& is)
{
  is.clear();
  std::string rest;
  char c;
  while (is.get(c))
    rest += c;
  return rest;
}

// The fixed head of the warning ozb_parse_block writes to std::cerr when input ends before the
// closing brace; each test appends the text it expects after it, which is the complete lines cut
// so far.
const char* const parse_warning_head =
    " WARNING: ozb_parse_block()\n"
    "Read problem (possibly end-of-file) before closing '}'\n"
    "Text parsed so far:\n";
} // namespace

// ---------------------------------------------------------------------------------------------
// ozb_parse_block

struct parse_case
{
  const char* name;
  const char* text;
  // True when the caller has already consumed the opening brace, as in the already_open case,
  // where " a: 1\n}\nz" still yields "{ a: 1\n}".
  bool open_already;
  // The comment marker; an empty marker keeps every line, as empty_marker_keeps_lines shows.
  const char* marker;
  const char* block;  // expected result
  const char* left;   // what stays in the stream
};

// Makes gtest print the case name in failure messages instead of a byte dump of the struct.
void PrintTo(const parse_case& c, std::ostream* os)
{
  *os << c.name;
}

class parse_block_table : public testing::TestWithParam<parse_case>
{
};

TEST_P(parse_block_table, cuts_block_and_leaves_the_rest)
{
  const parse_case& c = GetParam();
  std::istringstream is(c.text);
  std::string block;
  {
    // The capture lives only for this block, so only what the parse itself writes is checked, and
    // every table case must be silent.
    ozb_capture err(std::cerr);
    block = ozb_parse_block(is, c.open_already, c.marker);
    EXPECT_EQ(err.str(), "");
  }
  EXPECT_EQ(block, c.block);
  EXPECT_FALSE(is.bad());
  // Whatever follows the closing brace stays in the stream, including the newline that ends the
  // brace's line, so "}\nrest" leaves "\nrest".
  EXPECT_EQ(rest_of(is), c.left);
}

// The lambda turns each case's name into the test name. For nested_and_comment, the spaces before
// "{" are skipped and the line "  // note {" is dropped whole. Its brace therefore does not deepen
// the nesting, and the block ends at the brace that matches the first. In not_a_block and
// empty_text no block starts, and the result is "{}" with the whole text left unread.
INSTANTIATE_TEST_SUITE_P(
    ozb_parse_block, parse_block_table,
    testing::Values(
        // Comment line dropped with its indentation; its brace does not count.
        parse_case{"nested_and_comment",
                   "  {\n  a: 1\n  // note {\n  b: {\nc: 2\n}\n}\nrest", false, "//",
                   "{\n  a: 1\n  b: {\nc: 2\n}\n}", "\nrest"},
        parse_case{"blank_lines_only", "{\n   \n\n\t\n}", false, "//", "{}", ""},
        parse_case{"comments_only", "{\n  // one\n// two }\n}x", false, "//", "{}", "x"},
        parse_case{"not_a_block", "x {\n}", false, "//", "{}", "x {\n}"},
        parse_case{"empty_text", "", false, "//", "{}", ""},
        parse_case{"text_after_close_stays", "{ a }  tail\nnext", false, "//", "{ a }",
                   "  tail\nnext"},
        // "//" after other text is ordinary text and its braces count.
        parse_case{"marker_after_text", "{\n a: x // {\n}\n}\n", false, "//",
                   "{\n a: x // {\n}\n}", "\n"},
        // A comment may start on the line of the opening brace.
        parse_case{"comment_on_opening_line", "{ // about {\n a: 1\n}", false, "//",
                   "{ a: 1\n}", ""},
        parse_case{"already_open", " a: 1\n}\nz", true, "//", "{ a: 1\n}", "\nz"},
        parse_case{"empty_marker_keeps_lines", "{\n// c\n}", false, "", "{\n// c\n}", ""},
        parse_case{"other_marker", "{\n  # gone {\n  a: 1\n}", false, "#", "{\n  a: 1\n}", ""},
        // A half marker followed by other text is ordinary text.
        parse_case{"half_marker", "{\n /x {\n}\n}", false, "//", "{\n /x {\n}\n}", ""}),
    [](const testing::TestParamInfo<parse_case>& info) { return std::string(info.param.name); });

// Input that ends in the middle of the line after the brace gives "{}" and a warning, and leaves
// the stream bad.
TEST(ozb_parse_block, end_of_input_before_close_warns_and_sets_bad)
{
  std::istringstream is("{ a: 1");
  ozb_capture err(std::cerr);
  EXPECT_EQ(ozb_parse_block(is), "{}");
  // The incomplete line is not shown.
  EXPECT_EQ(err.str(), std::string(parse_warning_head) + "{\n");
  EXPECT_TRUE(is.bad());
  EXPECT_FALSE(is.eof());
  EXPECT_FALSE(is.fail() && !is.bad());
  // The state is badbit alone: eofbit and failbit, which the failed read would set, are not left
  // behind.
  EXPECT_EQ(is.rdstate(), std::ios::badbit);
}

// The comment line is left out of the warning, and so is the unfinished "  c: 3". The text shown
// ends with an extra newline after the last complete line.
TEST(ozb_parse_block, end_of_input_shows_complete_lines)
{
  std::istringstream is("{\n  a: 1\n  // c\n  b: {\n  }\n  c: 3");
  ozb_capture err(std::cerr);
  EXPECT_EQ(ozb_parse_block(is), "{}");
  EXPECT_EQ(err.str(), std::string(parse_warning_head) + "{\n  a: 1\n  b: {\n  }\n\n");
  EXPECT_EQ(is.rdstate(), std::ios::badbit);
}

// A comment line that runs to the end of input still counts as a missing closing brace.
TEST(ozb_parse_block, end_of_input_inside_comment_warns)
{
  std::istringstream is("{\n // never ends");
  ozb_capture err(std::cerr);
  EXPECT_EQ(ozb_parse_block(is), "{}");
  EXPECT_EQ(err.str(), std::string(parse_warning_head) + "{\n\n");
  EXPECT_EQ(is.rdstate(), std::ios::badbit);
}

// Neither the unopened nor the already-open form reads from a stream that has already failed, and
// neither writes a warning. rest_of clears the state and finds the whole text still there.
TEST(ozb_parse_block, failed_stream_reads_and_writes_nothing)
{
  std::istringstream is("{ a: 1 }");
  is.setstate(std::ios::failbit);
  ozb_capture err(std::cerr);
  EXPECT_EQ(ozb_parse_block(is), "{}");
  EXPECT_EQ(ozb_parse_block(is, true), "{}");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(rest_of(is), "{ a: 1 }");
}

// Each call picks up where the previous one stopped. The third call meets only "\n" and the end of
// input, and returns "{}".
TEST(ozb_parse_block, successive_blocks_from_one_stream)
{
  std::istringstream is("{ a }\n{\n  b\n}\n");
  EXPECT_EQ(ozb_parse_block(is), "{ a }");
  EXPECT_EQ(ozb_parse_block(is), "{\n  b\n}");
  EXPECT_EQ(ozb_parse_block(is), "{}");
}

// ---------------------------------------------------------------------------------------------
// ozb_read_props

struct props_case
{
  const char* name;
  const char* text;
  // Expected map; the tests compare whole maps, so no extra or missing label goes unnoticed.
  ozb_read_props_type props;  // expected map
  // Expected text on std::cerr, empty when the read must be silent.
  const char* err;            // expected error-stream text
};

void PrintTo(const props_case& c, std::ostream* os)
{
  *os << c.name;
}

class read_props_table : public testing::TestWithParam<props_case>
{
};

TEST_P(read_props_table, reads_map_and_messages)
{
  const props_case& c = GetParam();
  std::istringstream is(c.text);
  ozb_capture err(std::cerr);
  const ozb_read_props_type props = ozb_read_props(is);
  EXPECT_EQ(props, c.props);
  EXPECT_EQ(err.str(), c.err);
}

// Prefix of the message written when the end of input comes before the closing brace. It is
// followed by the last label read, in quotes.
const std::string eof_message = "ERROR: ozb_read_props. Unexpected end of file while looking for '}'."
                                " Last read string = ";

// Values have their trailing blanks trimmed and keep their inner spacing. Text after the colon,
// "//" included, is value text. A repeated label keeps its last value. A value that opens with a
// brace keeps the whole nested block as text. In one_line_block the "}" becomes part of the value
// "1 }", so the closing brace is never found and the error names "a" as the last label read.
INSTANTIATE_TEST_SUITE_P(
    ozb_read_props, read_props_table,
    testing::Values(
        props_case{"braced", "{\n  tri_filepath: faces.tri\n  n_samples: 3 \n}\n",
                   {{"tri_filepath", "faces.tri"}, {"n_samples", "3"}}, ""},
        props_case{"unbraced", "tri_filepath: faces.tri\nn_samples: 3 \n",
                   {{"tri_filepath", "faces.tri"}, {"n_samples", "3"}}, ""},
        props_case{"close_at_end_of_text", "{\n  a: 1\n}", {{"a", "1"}}, ""},
        props_case{"empty_block", "{}", {}, ""},
        props_case{"empty_text", "", {}, ""},
        props_case{"white_space_only", "  \n\t\n", {}, ""},
        props_case{"inner_spaces_kept", "{\n  name:   a b  c  \t\n}", {{"name", "a b  c"}}, ""},
        props_case{"comment_after_value_is_value", "{\n  a: 1 // two\n}", {{"a", "1 // two"}},
                   ""},
        props_case{"comments_everywhere",
                   "// head\n  // more {\n{\n  // inside: 3\n  a: 1\n//tight\n  b: 2\n}\n",
                   {{"a", "1"}, {"b", "2"}}, ""},
        props_case{"later_value_wins", "{\n a: 1\n a: 2\n}", {{"a", "2"}}, ""},
        props_case{"nothing_read_after_close", "{\n a: 1\n}\nb: 2\n", {{"a", "1"}}, ""},
        props_case{"brace_attached_to_first_label", "{a: 1\n}", {{"a", "1"}}, ""},
        props_case{"value_is_block", "{\n  sampler: {\n    a: 1\n  }\n  n: 2\n}",
                   {{"sampler", "{\n    a: 1\n  }"}, {"n", "2"}}, ""},
        props_case{"unbraced_value_is_block", "sampler: {\na: 1\n}", {{"sampler", "{\na: 1\n}"}},
                   ""},
        props_case{"class_name_then_block", "sampler: name\n{\na: 1\n}",
                   {{"sampler", "name\n{\na: 1\n}"}}, ""},
        props_case{"class_name_then_block_braced", "{\n s: name\n {\n  a: 1\n }\n t: 2\n}",
                   {{"s", "name\n{\n  a: 1\n }"}, {"t", "2"}}, ""},
        props_case{"class_name_then_empty_block", "sampler: name\n{\n}", {{"sampler", "name"}},
                   ""},
        // "{" followed by a space is an ordinary value; the inner lines are outer entries and
        // the inner closing brace ends the outer block.
        props_case{"brace_and_space_is_plain_value", "{\n a: { \n  b: 1\n }\n c: 2\n}",
                   {{"a", "{"}, {"b", "1"}}, ""},
        props_case{"value_on_next_line", "a:\nb: 2", {{"a", "b: 2"}}, ""},
        props_case{"colon_apart", "name : 5", {{"name", "5"}}, ""},
        props_case{"colon_apart_braced", "{\n name\n : 5\n}", {{"name", "5"}}, ""},
        props_case{"one_line_block", "{ a: 1 }", {{"a", "1 }"}}, "ERROR: ozb_read_props. "
                   "Unexpected end of file while looking for '}'. Last read string = \"a\"\n"},
        props_case{"missing_close", "{\n a: 1\n", {{"a", "1"}},
                   "ERROR: ozb_read_props. Unexpected end of file while looking for '}'. "
                   "Last read string = \"a\"\n"},
        props_case{"missing_close_after_word", "{\n a: 1\n b", {{"a", "1"}},
                   "ERROR: ozb_read_props. Unexpected end of file while looking for '}'. "
                   "Last read string = \"b\"\n"},
        props_case{"open_brace_alone", "{", {},
                   "ERROR: ozb_read_props. Unexpected end of file while looking for '}'. "
                   "Last read string = \"\"\n"},
        props_case{"missing_colon",
                   "{\n x: 1\n name 57 x\n y: 2\n}",
                   {{"x", "1"}},
                   "ERROR: ozb_read_props. Could not find colon ':' separator while reading line "
                   "name 7 x\n"},
        props_case{"missing_colon_escapes", "name 5a\tb&<c\x7f\xc8 z",
                   {},
                   "ERROR: ozb_read_props. Could not find colon ':' separator while reading line "
                   "name a&#9;b&#38;&#60;c&#127;&#200; z\n"},
        props_case{"missing_colon_at_end", "{\n a: 1\n word\n", {{"a", "1"}},
                   "ERROR: ozb_read_props. Could not find colon ':' separator while reading line "
                   "word \n"},
        props_case{"close_brace_in_unbraced_text", "a: 1\n}\n", {{"a", "1"}},
                   "ERROR: ozb_read_props. Could not find colon ':' separator while reading line "
                   "} \n"}),
    [](const testing::TestParamInfo<props_case>& info) { return std::string(info.param.name); });

// After the line without a colon, reading stops there: entries before it are kept, and the stream
// is left at the start of the next line.
TEST(ozb_read_props, malformed_line_leaves_stream_after_that_line)
{
  std::istringstream is("{\n x: 1\n name 57 x\n y: 2\n}");
  ozb_capture err(std::cerr);
  ozb_read_props(is);
  std::string line;
  std::getline(is, line);
  EXPECT_EQ(line, " y: 2");
}

// The closing brace ends the read, and text after it on the same line stays in the stream.
TEST(ozb_read_props, stops_after_closing_brace)
{
  std::istringstream is("{\n a: 1\n} tail\n");
  ozb_read_props(is);
  EXPECT_EQ(rest_of(is), " tail\n");
}

// The nested block's cut hits the end of input, so it warns and yields "{}" as the value of "a".
// The outer read then reports the missing outer brace with "a" as the last label read.
TEST(ozb_read_props, nested_block_ending_the_input)
{
  std::istringstream is("{\n a: {\n  b: 1\n");
  ozb_capture err(std::cerr);
  const ozb_read_props_type props = ozb_read_props(is);
  EXPECT_EQ(props, (ozb_read_props_type{{"a", "{}"}}));
  EXPECT_TRUE(is.bad());
  EXPECT_EQ(err.str(), std::string(parse_warning_head) + "{\n  b: 1\n\n" + eof_message +
                           "\"a\"\n");
}

// Unbraced input that ends inside a value block gives only the block-cutting warning. The outer
// read expects no closing brace, so it adds no message of its own.
TEST(ozb_read_props, value_brace_on_last_line)
{
  std::istringstream is("a: {");
  ozb_capture err(std::cerr);
  const ozb_read_props_type props = ozb_read_props(is);
  EXPECT_EQ(props, (ozb_read_props_type{{"a", "{}"}}));
  EXPECT_EQ(err.str(), std::string(parse_warning_head) + "{\n\n");
  EXPECT_TRUE(is.bad());
}

// A stream that is already bad yields an empty map and no message.
TEST(ozb_read_props, failed_stream_gives_empty_map_silently)
{
  std::istringstream is("{\n a: 1\n}");
  is.setstate(std::ios::badbit);
  ozb_capture err(std::cerr);
  EXPECT_TRUE(ozb_read_props(is).empty());
  EXPECT_EQ(err.str(), "");
}

TEST(ozb_read_props, reads_what_parse_block_cuts)
{
  // The samplers' sequence: cut the block, read it from a string stream.
  std::istringstream file("  {\n  // settings\n  n_samples: 3\n  region: {\n    a: 1\n  }\n  }\nz");
  // The comment line and the indentation before "{" are dropped here, so the property reader only
  // sees the settings and the nested region block.
  const std::string block = ozb_parse_block(file, false, "//");
  std::istringstream ss(block);
  ozb_capture err(std::cerr);
  const ozb_read_props_type props = ozb_read_props(ss);
  EXPECT_EQ(props, (ozb_read_props_type{{"n_samples", "3"}, {"region", "{\n    a: 1\n  }"}}));
  EXPECT_EQ(err.str(), "");
  // A missing block reads as nothing.
  std::istringstream none(ozb_parse_block(file, false, "//"));
  EXPECT_TRUE(ozb_read_props(none).empty());
  EXPECT_EQ(err.str(), "");
}

// ---------------------------------------------------------------------------------------------
// Merging and printing

TEST(ozb_read_props_merge, chooses_side_for_shared_labels)
{
  const ozb_read_props_type a{{"a", "1"}, {"b", "2"}};
  const ozb_read_props_type b{{"b", "3"}, {"c", "4"}};
  // With the flag false the second map's value wins for the shared label "b"; with true the first
  // map's value wins. Labels present on one side only are copied either way.
  EXPECT_EQ(ozb_read_props_merge(a, b, false),
            (ozb_read_props_type{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
  EXPECT_EQ(ozb_read_props_merge(a, b, true),
            (ozb_read_props_type{{"a", "1"}, {"b", "2"}, {"c", "4"}}));
  EXPECT_EQ(ozb_read_props_merge(a, ozb_read_props_type(), false), a);
  EXPECT_EQ(ozb_read_props_merge(ozb_read_props_type(), b, true), b);
}

TEST(ozb_read_props_print, indents_entries_one_level)
{
  const ozb_read_props_type props{{"b", "x y"}, {"a", "1"}};
  std::ostringstream os;
  // Entries come out in label order, not in insertion order: "a" before "b".
  ozb_read_props_print(os, props);
  EXPECT_EQ(os.str(), "{\n  a: 1\n  b: x y\n}\n");

  std::ostringstream deeper;
  // Raising the vsl indent level for this stream shifts the braces by two spaces and the entries
  // by four. The matching decrement afterwards lowers the level again.
  vsl_indent_inc(deeper);
  ozb_read_props_print(deeper, props);
  EXPECT_EQ(deeper.str(), "  {\n    a: 1\n    b: x y\n  }\n");
  vsl_indent_dec(deeper);

  std::ostringstream empty;
  ozb_read_props_print(empty, ozb_read_props_type());
  EXPECT_EQ(empty.str(), "{\n}\n");
}

// Printed output parses back to an equal map, values with spaces included.
TEST(ozb_read_props_print, printed_map_reads_back)
{
  const ozb_read_props_type props{{"a", "1"}, {"name", "two words"}};
  std::ostringstream os;
  ozb_read_props_print(os, props);
  std::istringstream is(os.str());
  EXPECT_EQ(ozb_read_props(is), props);
}
