#include "trov_parts_file.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <vul/vul_file.h>

#include "trov_parts.h"

namespace
{
// Longest word the reader takes (its word buffer holds 256 characters with the terminator).
const std::size_t max_word_length = 255;

bool is_blank(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The characters are read one at a time through these, so that a read of the file that the
// system refuses for want of memory comes out as std::bad_alloc instead of passing for the end of
// the input; any other read error ends the input, as before.

// The next character, or EOF.
int get_char(std::istream& is)
{
  int c = std::char_traits<char>::eof();
  ozb_reading(is, [&] { c = is.get(); });
  return c;
}

// The next character, left in the stream, or EOF.
int peek_char(std::istream& is)
{
  int c = std::char_traits<char>::eof();
  ozb_reading(is, [&] { c = is.peek(); });
  return c;
}

// Puts the character read last back.
void unget_char(std::istream& is)
{
  ozb_reading(is, [&] { is.unget(); });
}

// Skips white space; the next character, or EOF.
int next_nonblank(std::istream& is)
{
  int c = get_char(is);
  while (c != std::char_traits<char>::eof() && is_blank(c))
    c = get_char(is);
  return c;
}

// Reads a word (a run of non-blank characters after any white space). False, with a message,
// when the word is longer than max_word_length; an empty word means the input has ended.
bool read_word(std::istream& is, std::string& word)
{
  word.clear();
  int c = next_nonblank(is);
  while (c != std::char_traits<char>::eof() && !is_blank(c))
  {
    if (word.size() == max_word_length)
    {
      std::cerr << "JV_ReadPart: Word longer than " << max_word_length << " characters: " << word << "..."
                << std::endl;
      return false;
    }
    word += static_cast<char>(c);
    c = get_char(is);
  }
  if (c != std::char_traits<char>::eof())
    unget_char(is);
  else
    is.clear(is.rdstate() & ~std::ios::failbit);
  return true;
}

// Reads a decimal integer after any white space. False, with a message naming what was found
// instead, when there is none.
bool read_int(std::istream& is, int& v, const char* what)
{
  // Memory that runs out while the number is read comes out as std::bad_alloc, not as a number
  // missing from the file.
  ozb_reading(is, [&] { is >> std::ws >> v; });
  if (is)
    return true;
  if (is.eof())
  {
    std::cerr << "JV_ReadPart: Expected " << what << ", got the end of the input" << std::endl;
    return false;
  }
  is.clear();
  const int c = peek_char(is);
  std::cerr << "JV_ReadPart: Expected " << what << ", got '" << static_cast<char>(c) << "'" << std::endl;
  return false;
}

bool too_many_indices()
{
  std::cerr << "JV_ReadPart: More than " << trov_parts_file_max_indices << " indices in a part" << std::endl;
  return false;
}

// Reads the index list after its opening parenthesis, up to and including the closing one.
bool read_index_list(std::istream& is, std::vector<int>& indices)
{
  const int eof = std::char_traits<char>::eof();
  // A part without indices is written as an empty pair of parentheses.
  int c = next_nonblank(is);
  if (c == ')')
    return true;
  if (c == eof)
  {
    std::cerr << "JV_ReadPart: Expected an index, got the end of the input" << std::endl;
    return false;
  }
  unget_char(is);
  while (true)
  {
    int a = 0;
    if (!read_int(is, a, "an index"))
      return false;
    c = next_nonblank(is);
    if (c == ')' || c == eof)
    {
      if (indices.size() >= trov_parts_file_max_indices)
        return too_many_indices();
      indices.push_back(a);
      return true;
    }
    if (c == '.')
    {
      const int d = get_char(is);
      if (d != '.')
      {
        std::cerr << "JV_ReadPart: Expected '..', got '." << (d == eof ? std::string() : std::string(1, char(d)))
                  << "'" << std::endl;
        return false;
      }
      int b = 0;
      if (!read_int(is, b, "the end of a range"))
        return false;
      const long long n = (a <= b ? static_cast<long long>(b) - a : static_cast<long long>(a) - b) + 1;
      if (static_cast<long long>(indices.size()) + n > static_cast<long long>(trov_parts_file_max_indices))
        return too_many_indices();
      if (a <= b)
        for (long long i = a; i <= b; ++i)
          indices.push_back(static_cast<int>(i));
      else
        for (long long i = a; i >= b; --i)
          indices.push_back(static_cast<int>(i));
      c = next_nonblank(is);
      if (c == ')' || c == eof)
        return true;
      continue; // any other character separates items
    }
    if (indices.size() >= trov_parts_file_max_indices)
      return too_many_indices();
    indices.push_back(a); // c separates items
  }
}

bool is_curve_word(const std::string& w) { return w == "smooth" || w == "jagged"; }

// The work of JV_ReadPart, on the part given.
bool read_part(std::istream& is, trov_part& part)
{
  const int eof = std::char_traits<char>::eof();
  std::string word;

  if (!read_word(is, word))
    return false;
  if (word != "part")
  {
    std::cerr << "JV_ReadPart: Expected `part' got " << word << std::endl;
    return false;
  }

  // The name: everything between the next two double quotes.
  int c = get_char(is);
  while (c != eof && c != '"')
    c = get_char(is);
  if (c == eof)
  {
    std::cerr << "JV_ReadPart: Expected a name in double quotes, got the end of the input" << std::endl;
    return false;
  }
  std::string name;
  c = get_char(is);
  while (c != eof && c != '"')
  {
    name += static_cast<char>(c);
    c = get_char(is);
  }
  if (c == eof)
  {
    std::cerr << "JV_ReadPart: Name without its closing double quote: " << name << std::endl;
    return false;
  }
  part.set_name(name);

  c = next_nonblank(is);
  if (c != '{')
  {
    std::cerr << "JV_ReadPart: Expected {, got " << (c == eof ? std::string() : std::string(1, char(c)))
              << std::endl;
    return false;
  }

  // Anything before the opening parenthesis (normally the word indices) is skipped.
  c = next_nonblank(is);
  while (c != eof && c != '(')
    c = next_nonblank(is);
  if (c == eof)
  {
    std::cerr << "JV_ReadPart: Expected to find a '(' but failed." << std::endl;
    return false;
  }

  std::vector<int> indices;
  const bool list_ok = read_index_list(is, indices);
  is.clear(is.rdstate() & ~std::ios::failbit);
  if (!list_ok)
    return false;
  part.set_indices(indices);

  if (!read_word(is, word))
    return false;
  if (word != "form")
  {
    std::cerr << "JV_ReadPart: Expected `form', got: " << word << std::endl;
    return false;
  }
  if (!read_word(is, word))
    return false;
  if (word == "closed_boundary")
    part.set_form(trov_part::closed_boundary);
  else if (word == "open_boundary")
    part.set_form(trov_part::open_boundary);
  else if (word == "set_of_points")
    part.set_form(trov_part::set_of_points);
  else
  {
    std::cerr << "JV_ReadPart: Unexpected form : " << word << std::endl;
    return false;
  }

  if (part.form() != trov_part::set_of_points)
  {
    bool density_seen = false;
    if (!read_word(is, word))
      return false;
    if (word == "point_density")
    {
      int density = 0;
      if (!read_int(is, density, "a point density"))
        return false;
      density_seen = true;
      if (!read_word(is, word))
        return false;
    }
    if (!is_curve_word(word))
    {
      std::cerr << "JV_ReadPart: Unexpected curve type: " << word << std::endl;
      return false;
    }
    part.set_jagged(word == "jagged" ? 1 : 0);
    if (!density_seen)
    {
      if (!read_word(is, word))
        return false;
      if (word != "point_density")
      {
        std::cerr << "JV_ReadPart: Expected point_density, got " << word << std::endl;
        return false;
      }
      int density = 0;
      if (!read_int(is, density, "a point density"))
        return false;
    }
  }

  c = next_nonblank(is);
  if (c != '}')
  {
    std::cerr << "trov_part: Expected }, got " << (c == eof ? std::string() : std::string(1, char(c))) << std::endl;
    if (part.form() == trov_part::set_of_points)
      std::cerr << "set_of_points has no point_density or smooth/jagged" << std::endl;
    return false;
  }
  return true;
}
} // namespace

bool JV_ReadPart(std::istream& is, trov_part& part)
{
  // The block is read into a copy, taken over whether it reads or not (a malformed block keeps
  // the fields read before its fault); memory that runs out leaves the part as it was.
  trov_part read(part);
  const bool ok = read_part(is, read);
  part.swap(read);
  return ok;
}

bool trov_read_parts(const std::string& path, trov_parts& parts)
{
  // Only a regular file is opened: a FIFO would keep the reader waiting and a device never ends.
  if (!vul_file::is_regular_file(path))
    return false;
  std::ifstream ifs;
  if (!ozb_open_input(ifs, path))
    return false;
  // One part serves every block, so a field a block does not give keeps the value of the block
  // before (the curve type of a set_of_points block).
  trov_part part;
  std::vector<trov_part> read;
  std::size_t n_indices = 0;
  while (true)
  {
    if (next_nonblank(ifs) == std::char_traits<char>::eof())
      break;
    unget_char(ifs);
    // The part is this function's own (a list that runs out of memory is dropped whole), so the
    // block is read into it directly, without JV_ReadPart's copy.
    if (!read_part(ifs, part))
      break;
    n_indices += part.indices().size();
    if (n_indices > trov_parts_file_max_total_indices)
    {
      std::cerr << "JV_ReadPart: More than " << trov_parts_file_max_total_indices << " indices in " << path
                << std::endl;
      break;
    }
    read.push_back(part);
  }
  ifs.close();
  parts.parts().swap(read);
  return true;
}

bool trov_read_tsf_parts(trov_parts& parts, const std::string& model_dir, const std::string& parts_file,
                         bool restrict_points_to_parts, bool verbose, bool keep_indices)
{
  const std::string path = model_dir + parts_file + ".parts";
  if (!vul_file::exists(path) || vul_file::is_directory(path))
  {
    std::cerr << "Warning: Parts file " << path << " does not exist " << std::endl;
    return false;
  }
  // The caller's list is set aside while the file is read and renumbered, and put back when that
  // fails (memory that runs out included), so that the parts change whole or not at all.
  std::vector<trov_part> before;
  before.swap(parts.parts());
  try
  {
    if (!trov_read_parts(path, parts))
    {
      parts.parts().swap(before);
      return false;
    }
    if (verbose)
      std::cout << "Loaded " << parts.n_parts() << " parts." << std::endl;
    if (restrict_points_to_parts && !keep_indices)
    {
      parts.reindex();
      if (verbose)
        std::cout << "Reindexed the parts as points restricted to subset. New index range is: [0,"
                  << parts.max_index() << std::endl;
    }
  }
  catch (...)
  {
    parts.parts().swap(before);
    throw;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// trov_parts: reading and writing by path

bool trov_parts::read(const std::string& path) { return trov_read_parts(path, *this); }

bool trov_parts::write(const std::string& path) const
{
  // Written under a temporary name beside the file, which takes its place once whole.
  return ozb_write_file_whole(path, [&](const std::string& file) {
    std::ofstream ofs;
    if (!ozb_open_output(ofs, file))
    {
      std::cerr << "Unable to open " << path << " for output." << std::endl;
      return false;
    }
    ozb_writing(ofs, [&] { print_summary(ofs); });
    ofs.close();
    return !ofs.fail();
  });
}
