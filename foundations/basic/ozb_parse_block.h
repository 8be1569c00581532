#ifndef ozb_parse_block_h_
#define ozb_parse_block_h_
// Cutting one brace-balanced block of text out of a stream.

#include <iosfwd>
#include <string>

//: Read one block "{ ... }" (braces nested and counted) from is and return its text.
// The text begins with "{" and ends with the matching "}", keeping the lines in between with
// their line breaks and indentation; lines whose first non-blank characters are comment_marker
// are dropped (with their indentation), and braces inside them do not count. An empty marker
// drops nothing. Text after the closing "}" on its line stays in the stream.
//
// Returns "{}" without reading when the stream has already failed; returns "{}" when the stream
// is at its end or, unless open_already, when the next non-blank character is not "{" (that
// character is put back); returns "{}" for a block of white space only.
// If the input ends before the closing brace, a warning with the complete lines read so far
// goes to the error stream, the stream state becomes bad alone, and "{}" is returned. Memory that
// runs out while the block is read (the stream's buffer included) comes out as std::bad_alloc.
//
// open_already: the opening "{" has already been taken from the stream.
std::string ozb_parse_block(std::istream& is, bool open_already = false,
                            const std::string& comment_marker = "//");

namespace ozb_detail
{
//: ozb_parse_block(is, true, comment_marker) as if a line break had first been put back into the
// stream, so that the text starts with "{" and a line break. The property reader uses it after
// taking a line that holds "{" alone; it works even when that line ended the stream.
std::string parse_block_after_line_break(std::istream& is, const std::string& comment_marker);
}

#endif // ozb_parse_block_h_
