#include "ozb_read_props.h"

#include <cctype>
#include <iostream>
#include <string>

#include <vsl/vsl_indent.h>

#include "ozb_stream_alloc.h"

namespace
{
bool begins_with(const std::string& s, const char* prefix)
{
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Word extraction that leaves word as it was when no word could be read. Memory that runs out
// while the word is read comes out as std::bad_alloc, not as the end of the block (and so do the
// line reads below).
void read_word(std::istream& is, std::string& word)
{
  std::string w;
  if (ozb_extract(is, w))
    word = w;
}

// White space skipped, a buffer that runs out of memory letting std::bad_alloc out.
void skip_white(std::istream& is)
{
  ozb_reading(is, [&] { is >> std::ws; });
}

void strip_trailing_white(std::string& s)
{
  std::size_t n = s.size();
  while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1])))
    --n;
  s.erase(n);
}

// Character references for the characters that would garble a message: "&" first, then control
// characters, codes 127 to 255 and "<".
std::string escape_for_message(const std::string& s)
{
  std::string amp;
  for (char c : s)
  {
    if (c == '&')
      amp += "&#38;";
    else
      amp += c;
  }
  std::string out;
  for (char c : amp)
  {
    const unsigned code = static_cast<unsigned char>(c);
    if (code < 32 || code >= 127 || c == '<')
      out += "&#" + std::to_string(code) + ";";
    else
      out += c;
  }
  return out;
}

// Read the value of label (after its colon) and store it.
void read_value(std::istream& is, ozb_read_props_type& props, const std::string& label)
{
  skip_white(is);
  std::string value;
  ozb_getline(is, value);
  if (value == "{")
    value = ozb_detail::parse_block_after_line_break(is, "//");
  strip_trailing_white(value);
  props[label] = value;
}
} // namespace

ozb_read_props_type ozb_read_props(std::istream& is)
{
  ozb_read_props_type props;
  if (!is)
    return props;

  std::string word;
  skip_white(is);
  while (!is.eof() && !is.fail())
  {
    read_word(is, word);
    if (!begins_with(word, "//"))
      break;
    std::string comment;
    ozb_getline(is, comment);
    skip_white(is);
  }

  bool braced = false;
  if (!word.empty() && word[0] == '{')
  {
    braced = true;
    word.erase(0, 1);
    if (word.empty())
    {
      skip_white(is);
      read_word(is, word);
    }
  }

  std::string last_label = word;
  for (;;)
  {
    if (begins_with(word, "//"))
    {
      std::string comment;
      ozb_getline(is, comment);
    }
    else if (braced && !word.empty() && word[0] == '}')
    {
      return props;
    }
    else if (word.empty())
    {
    }
    else if (word.size() >= 2 && word[word.size() - 1] == ':')
    {
      word.erase(word.size() - 1);
      read_value(is, props, word);
      last_label = word;
    }
    else if (word == "{")
    {
      const std::string block = ozb_parse_block(is, true, "//");
      if (block != "{}")
        props[last_label] += "\n" + block;
    }
    else
    {
      // A label whose colon may stand apart from it.
      skip_white(is);
      char c = 0;
      bool got = false;
      ozb_reading(is, [&] { got = static_cast<bool>(is.get(c)); });
      if (got && c == ':')
      {
        read_value(is, props, word);
        last_label = word;
      }
      else
      {
        std::string rest;
        ozb_getline(is, rest);
        std::cerr << "ERROR: ozb_read_props. Could not find colon ':'"
                  << " separator while reading line " << escape_for_message(word) << ' '
                  << escape_for_message(rest) << '\n';
        return props;
      }
    }

    skip_white(is);
    read_word(is, word);
    if (!is || is.eof())
      break;
  }

  if (braced && word != "}")
    std::cerr << "ERROR: ozb_read_props. Unexpected end of file while "
              << "looking for '}'. Last read string = \"" << word << "\"\n";
  return props;
}

ozb_read_props_type ozb_read_props_merge(const ozb_read_props_type& first,
                                         const ozb_read_props_type& second, bool prefer_first)
{
  ozb_read_props_type result;
  auto a = first.begin();
  auto b = second.begin();
  while (a != first.end() || b != second.end())
  {
    if (b == second.end() || (a != first.end() && a->first < b->first))
    {
      result.emplace_hint(result.end(), *a);
      ++a;
    }
    else if (a == first.end() || b->first < a->first)
    {
      result.emplace_hint(result.end(), *b);
      ++b;
    }
    else
    {
      result.emplace_hint(result.end(), prefer_first ? *a : *b);
      ++a;
      ++b;
    }
  }
  return result;
}

void ozb_read_props_print(std::ostream& os, ozb_read_props_type props)
{
  os << vsl_indent() << "{\n";
  vsl_indent_inc(os);
  for (const auto& entry : props)
    os << vsl_indent() << entry.first << ": " << entry.second << '\n';
  vsl_indent_dec(os);
  os << vsl_indent() << "}\n";
}
