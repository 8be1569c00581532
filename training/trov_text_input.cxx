#include "trov_text_input.h"

#include <cctype>
#include <fstream>
#include <iomanip>
#include <iostream>

#include <ozb_stream_alloc.h>
#include <vul/vul_file.h>

bool trov_open_text_file(std::ifstream& file, const std::string& path, const char* who)
{
  if (vul_file::exists(path) && !vul_file::is_regular_file(path)) {
    std::cerr << who << path << " is not a regular file." << std::endl;
    return false;
  }
  if (!ozb_open_input(file, path)) {
    std::cerr << who << "Unable to open " << path << " for input." << std::endl;
    return false;
  }
  return true;
}

std::string trov_read_word(std::istream& is)
{
  std::string word;
  ozb_reading(is, [&] { is >> std::setw(trov_max_word_length) >> word; });
  return word;
}

void trov_skip_ws(std::istream& is)
{
  // A read of the file refused for want of memory comes out as std::bad_alloc, not as the end of
  // the input.
  ozb_reading(is, [&] {
    while (is.good()) {
      const int c = is.peek();
      if (c == std::char_traits<char>::eof() || !std::isspace(c))
        return;
      is.get();
    }
  });
}

bool trov_read_point_values(std::istream& is, int n, unsigned dims, const char* where, std::vector<double>& values)
{
  if (n < 0) {
    std::cerr << where << "Bizarre number of points specified : " << n << std::endl;
    return false;
  }
  std::vector<double> read;
  for (int i = 0; i < n; ++i) {
    for (unsigned d = 0; d < dims; ++d) {
      trov_skip_ws(is);
      if (is.eof()) {
        std::cerr << where << " EOF reached after reading " << i << " of " << n << " points." << std::endl;
        return false;
      }
      // A number that cannot be read for want of memory comes out as std::bad_alloc, not as a
      // value that does not parse.
      double value = 0.0;
      if (!ozb_extract(is, value)) {
        std::cerr << where << " Unable to read point " << i << " of " << n << " points." << std::endl;
        return false;
      }
      read.push_back(value);
    }
  }
  values.swap(read);
  return true;
}
