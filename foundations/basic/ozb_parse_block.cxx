#include "ozb_parse_block.h"

#include <cctype>
#include <iostream>

#include "ozb_stream_alloc.h"

namespace
{
bool is_white(char c)
{
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Read the body of a block whose "{" has been taken already. With pending_line_break the text
// behaves as if a line break stood first in the stream.
std::string parse_open_block(std::istream& is, const std::string& marker, bool pending_line_break)
{
  std::string result = "{";
  if (pending_line_break)
    result += '\n';

  int depth = 1;
  std::string line;            // the line being read
  bool at_line_start = true;   // nothing but white space (and marker starts) so far on this line
  std::size_t n_matched = 0;   // characters of the comment marker matched
  bool closed = false;

  // A buffer that runs out of memory while it reads lets std::bad_alloc out; the end of the input
  // or a read error ends the block unclosed.
  ozb_reading(is, [&] {
    char c;
    while (is.get(c))
    {
      line += c;
      if (c == '\n')
      {
        result += line;
        line.clear();
        at_line_start = true;
        n_matched = 0;
      }
      else if (is_white(c))
      {
        n_matched = 0;
      }
      else if (at_line_start && n_matched < marker.size() && c == marker[n_matched])
      {
        ++n_matched;
        if (n_matched == marker.size())
        {
          // A comment line: drop it with its indentation, up to and including its line break.
          char d;
          while (is.get(d) && d != '\n')
          {
          }
          if (!is)
            return;
          line.clear();
          at_line_start = true;
          n_matched = 0;
        }
      }
      else
      {
        at_line_start = false;
        n_matched = 0;
        if (c == '{')
          ++depth;
        else if (c == '}')
        {
          --depth;
          if (depth == 0)
          {
            result += line;
            closed = true;
            return;
          }
        }
      }
    }
  });

  if (closed)
  {
    for (std::size_t i = 1; i + 1 < result.size(); ++i)
      if (!is_white(result[i]))
        return result;
    return "{}";
  }

  std::cerr << " WARNING: ozb_parse_block()\n"
            << "Read problem (possibly end-of-file) before closing '}'\n"
            << "Text parsed so far:\n"
            << result << std::endl;
  is.clear(std::ios::badbit);
  return "{}";
}
} // namespace

std::string ozb_parse_block(std::istream& is, bool open_already, const std::string& comment_marker)
{
  if (!is)
    return "{}";
  if (!open_already)
  {
    if (is.eof())
      return "{}";
    char c = 0;
    bool got = false;
    ozb_reading(is, [&] {
      is >> std::ws;
      got = static_cast<bool>(is.get(c));
    });
    if (!got)
      return "{}";
    if (c != '{')
    {
      is.putback(c);
      return "{}";
    }
  }
  return parse_open_block(is, comment_marker, false);
}

std::string ozb_detail::parse_block_after_line_break(std::istream& is,
                                                     const std::string& comment_marker)
{
  if (is.bad() || is.fail())
    return "{}";
  return parse_open_block(is, comment_marker, true);
}
