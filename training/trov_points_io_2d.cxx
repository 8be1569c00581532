#include "trov_points_io_2d.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>

namespace
{
//: Skips white space; at the end of the input only the end-of-input state is set.
void skip_ws(std::istream& is)
{
  while (is.good()) {
    const int c = is.peek();
    if (c == std::char_traits<char>::eof() || !std::isspace(c))
      return;
    is.get();
  }
}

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
  if (n < 0) {
    std::cerr << "trov_points_io_2d::read_points(): "
              << "Bizarre number of points specified : " << n << std::endl;
    return false;
  }
  // The values are collected as they arrive, so that a count larger than the file can hold
  // allocates no more than the file provides.
  std::vector<double> xs, ys;
  for (int i = 0; i < n; ++i) {
    double xy[2];
    for (double& value : xy) {
      skip_ws(is);
      if (is.eof()) {
        std::cerr << "trov_points_io_2d::read_points(): "
                  << " EOF reached after reading " << i << " of " << n << " points." << std::endl;
        return false;
      }
      if (!(is >> value)) {
        std::cerr << "trov_points_io_2d::read_points(): "
                  << " Unable to read point " << i << " of " << n << " points." << std::endl;
        return false;
      }
    }
    xs.push_back(xy[0]);
    ys.push_back(xy[1]);
  }
  if (v.size() != 2u * static_cast<unsigned>(n))
    v.set_size(2u * static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) {
    v[i] = xs[i];
    v[n + i] = ys[i];
  }
  return true;
}

bool trov_points_io_2d::parse(std::istream& is)
{
  std::string word;
  is >> word;
  vnl_vector<double> v;

  if (word != "version:") {
    std::cerr << "trov_points_io_2d::loadPoints() ";
    const int n = leading_int(word);
    if (n > 0 && read_points(is, n, v)) {
      std::cerr << "Successfully loaded points in old format" << std::endl;
      points_.set(v);
      flags_.assign(n, true);
      return true;
    }
    std::cerr << "Expecting <version:> got <" << word << std::endl;
    return false;
  }

  int version = 0;
  if (!(is >> version))
    return false;
  if (version != 1) {
    std::cerr << "trov_points_io_2d::loadPoints() "
              << "Cannot cope with version number " << version << std::endl;
    return false;
  }

  int n = -1;
  bool block_read = false;
  for (;;) {
    word.clear();
    if (!(is >> word))
      break;  // end of the input
    if (word == "}")
      break;
    if (word.size() >= 2 && word.compare(0, 2, "//") == 0) {
      is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      is.clear(is.rdstate() & ~std::ios::failbit);
    }
    else if (word == "image_size_x:" || word == "image_size_y:") {
      int size = 0;
      if (!(is >> size))
        return false;
    }
    else if (word == "n_points:") {
      if (!(is >> n))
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
  points_.set(v);
  flags_.assign(n, true);
  return true;
}

bool trov_points_io_2d::loadPoints(const std::string& path)
{
  std::ifstream file(path.c_str());
  if (!file) {
    std::cerr << "trov_points_io_2d::loadPoints() "
              << "Unable to open " << path << " for input." << std::endl;
    return false;
  }
  if (!parse(file)) {
    std::cerr << "Error loading points from " << path << std::endl;
    return false;
  }
  return true;
}

bool trov_points_io_2d::savePoints(const trov_points& points, const std::string& path)
{
  std::ofstream file(path.c_str());
  if (!file) {
    std::cerr << "trov_points_io_2d::savePoints() "
              << "Unable to open " << path << " for output." << std::endl;
    return false;
  }
  const vnl_vector<double>& v = points.vector();
  const unsigned n = v.size() / 2;
  file << "version: 1\n"
       << "n_points: " << n << '\n'
       << "{\n";
  for (unsigned i = 0; i < n; ++i)
    file << v[i] << ' ' << v[n + i] << '\n';
  file << "}\n";
  file.close();
  return !file.fail();
}

bool trov_points_io_2d::load_old_format(trov_points_2d& points, const std::string& path)
{
  std::cout << "Loading points in old format from " << path << std::endl;
  std::ifstream file(path.c_str());
  if (!file)
    return false;
  int n = 0;
  if (!(file >> n))
    return false;
  vnl_vector<double> v;
  if (!read_points(file, n, v))
    return false;
  points.set(v);
  return true;
}
