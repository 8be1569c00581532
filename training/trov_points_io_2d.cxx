#include "trov_points_io_2d.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <vsl/vsl_binary_io.h>
#include <vul/vul_file.h>

#include <trov_read_version.h>

#include "trov_text_input.h"

namespace
{
//: The integer value of the leading digits of word, as atoi gives it (clamped to int).
int leading_int(const std::string& word)
{
  const long long v = std::strtoll(word.c_str(), nullptr, 10);
  if (v > INT_MAX)
    return INT_MAX;
  if (v < INT_MIN)
    return INT_MIN;
  return static_cast<int>(v);
}
} // namespace

trov_points_io_2d::trov_points_io_2d() { missing_points_.set(vnl_vector<double>()); }

trov_points_io_2d::~trov_points_io_2d() = default;

std::string trov_points_io_2d::is_a() const { return "trov_points_io_2d"; }

trov_points_io* trov_points_io_2d::clone() const { return new trov_points_io_2d(*this); }

void trov_points_io_2d::print_summary(std::ostream&) const {}

void trov_points_io_2d::b_write(vsl_b_ostream& bfs) const { vsl_b_write(bfs, version_no()); }

void trov_points_io_2d::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_points_io_2d::b_read() "))
    return;
}

bool trov_points_io_2d::read_points(std::istream& is, int n, vnl_vector<double>& v)
{
  std::vector<double> xy;  // x0, y0, x1, y1, ...
  if (!trov_read_point_values(is, n, 2, "trov_points_io_2d::read_points(): ", xy))
    return false;
  vnl_vector<double> read(2u * static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) {
    read[i] = xy[2 * i];
    read[n + i] = xy[2 * i + 1];
  }
  v.swap(read);
  return true;
}

bool trov_points_io_2d::parse_values(std::istream& is, vnl_vector<double>& v)
{
  std::string word = trov_read_word(is);

  if (word != "version:") {
    std::cerr << "trov_points_io_2d::loadPoints() ";
    const int n = leading_int(word);
    if (n > 0 && read_points(is, n, v)) {
      std::cerr << "Successfully loaded points in old format" << std::endl;
      return true;
    }
    std::cerr << "Expecting <version:> got <" << word << std::endl;
    return false;
  }

  int version = 0;
  if (!ozb_extract(is, version))
    return false;
  if (version != 1) {
    std::cerr << "trov_points_io_2d::loadPoints() "
              << "Cannot cope with version number " << version << std::endl;
    return false;
  }

  int n = -1;
  bool block_read = false;
  for (;;) {
    word = trov_read_word(is);
    if (!is)
      break;  // end of the input
    if (word == "}")
      break;
    if (word.size() >= 2 && word.compare(0, 2, "//") == 0) {
      ozb_reading(is, [&] { is.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); });
      is.clear(is.rdstate() & ~std::ios::failbit);
    }
    else if (word == "image_size_x:" || word == "image_size_y:") {
      int size = 0;
      if (!ozb_extract(is, size))
        return false;
    }
    else if (word == "n_points:") {
      if (!ozb_extract(is, n))
        return false;
    }
    else if (word == "{") {
      if (!read_points(is, n, v))
        return false;
      block_read = true;
    }
    else {
      std::cerr << "Unexpected label: <" << word << std::endl;
      return false;
    }
  }
  if (!block_read) {
    // Without its block the file gives no points; the points of the previous load must not
    // pass for them.
    std::cerr << "trov_points_io_2d::loadPoints() "
              << "No block of points found" << std::endl;
    return false;
  }
  return true;
}

void trov_points_io_2d::hold(vnl_vector<double>& v)
{
  // One flag per point read. (A count given again after the block, which the loop above takes,
  // could otherwise ask for flags that the file does not back, or for a negative number of them.)
  std::vector<bool> flags(v.size() / 2, true);
  // Nothing below can fail: the points and flags change together or not at all.
  points_.vector().swap(v);
  flags_.swap(flags);
}

bool trov_points_io_2d::parse(std::istream& is)
{
  vnl_vector<double> v;
  if (!parse_values(is, v))
    return false;
  hold(v);
  return true;
}

bool trov_points_io_2d::read_file(const std::string& path, vnl_vector<double>& v)
{
  std::ifstream file;
  if (!trov_open_text_file(file, path, "trov_points_io_2d::loadPoints() "))
    return false;
  if (!parse_values(file, v)) {
    std::cerr << "Error loading points from " << path << std::endl;
    return false;
  }
  return true;
}

bool trov_points_io_2d::loadPoints(const std::string& path)
{
  vnl_vector<double> v;
  if (!read_file(path, v))
    return false;
  hold(v);
  return true;
}

bool trov_points_io_2d::savePoints(const trov_points& points, const std::string& path)
{
  // Written under a temporary name beside the file, which takes its place once whole.
  return ozb_write_file_whole(path, [&](const std::string& name) {
    std::ofstream file;
    if (!ozb_open_output(file, name)) {
      std::cerr << "trov_points_io_2d::savePoints() "
                << "Unable to open " << path << " for output." << std::endl;
      return false;
    }
    ozb_writing(file, [&] {
      const vnl_vector<double>& v = points.vector();
      const unsigned n = v.size() / 2;
      file << "version: 1\n"
           << "n_points: " << n << '\n'
           << "{\n";
      for (unsigned i = 0; i < n; ++i)
        file << v[i] << ' ' << v[n + i] << '\n';
      file << "}\n";
    });
    file.close();
    return !file.fail();
  });
}

bool trov_points_io_2d::load_old_format(trov_points_2d& points, const std::string& path)
{
  std::cout << "Loading points in old format from " << path << std::endl;
  if (!vul_file::is_regular_file(path))
    return false;
  std::ifstream file;
  if (!ozb_open_input(file, path))
    return false;
  int n = 0;
  if (!ozb_extract(file, n))
    return false;
  vnl_vector<double> v;
  if (!read_points(file, n, v))
    return false;
  points.vector().swap(v);  // cannot fail: the points change whole or not at all
  return true;
}
