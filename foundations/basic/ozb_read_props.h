#ifndef ozb_read_props_h_
#define ozb_read_props_h_
// Property blocks: "label: value" lines, optionally inside braces, with "//" comment lines and
// nested braced blocks kept as text. Samplers and other configurable objects read their settings
// through these functions.

#include <iosfwd>
#include <map>
#include <string>

#include "ozb_parse_block.h"

//: Label to value text, in byte-wise label order.
typedef std::map<std::string, std::string> ozb_read_props_type;

//: Read a property block from is into a map of label to value.
// The block may be enclosed in braces (it then ends at its closing "}", and nothing after it is
// read) or not (it then ends at the end of the stream). A value is the rest of the line after the
// label's colon and any white space (line breaks included), with trailing white space removed;
// a value of "{" alone is replaced by the nested block's text; a line "{" that follows a label's
// value appends a line break and the block text to that value. Malformed lines and a missing
// closing brace are reported on the error stream; the entries read so far are returned.
// A stream that has already failed gives an empty map. Memory that runs out while the block is
// read comes out as std::bad_alloc, never as a block cut short.
ozb_read_props_type ozb_read_props(std::istream& is);

//: Every label of both maps; a label in both takes first's value when prefer_first, else second's.
ozb_read_props_type ozb_read_props_merge(const ozb_read_props_type& first,
                                         const ozb_read_props_type& second,
                                         bool prefer_first);

//: Print a map as a block: an indented "{" line, one "label: value" line per entry one
// indentation level deeper, and an indented "}" line.
void ozb_read_props_print(std::ostream& os, ozb_read_props_type props);

#endif // ozb_read_props_h_
