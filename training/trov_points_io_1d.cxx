#include "trov_points_io_1d.h"

#include <cctype>
#include <fstream>
#include <iostream>

#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>

namespace
{
void skip_ws(std::istream& is)
{
  while (is.good()) {
    const int c = is.peek();
    if (c == std::char_traits<char>::eof() || !std::isspace(c))
      return;
    is.get();
  }
}
} // namespace

trov_points_io_1d::trov_points_io_1d() { missing_points_.set(vnl_vector<double>()); }

trov_points_io_1d::~trov_points_io_1d() = default;

std::string trov_points_io_1d::is_a() const { return "trov_points_io_1d"; }

trov_points_io* trov_points_io_1d::clone() const { return new trov_points_io_1d(*this); }

void trov_points_io_1d::print_summary(std::ostream&) const {}

void trov_points_io_1d::b_write(vsl_b_ostream& bfs) const { vsl_b_write(bfs, version_no()); }

void trov_points_io_1d::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_points_io_1d::b_read() "))
    return;
}

bool trov_points_io_1d::loadPoints(const std::string& path)
{
  std::ifstream file(path.c_str());
  if (!file) {
    std::cerr << "trov_points_io_1d::loadPoints() "
              << "Unable to open " << path << " for input." << std::endl;
    return false;
  }
  int n = 0;
  if (!(file >> n)) {
    std::cerr << "trov_points_io_1d::loadPoints(): "
              << "Unable to read the number of points from " << path << std::endl;
    return false;
  }
  if (n < 0) {
    std::cerr << "trov_points_io_1d::loadPoints(): "
              << "Bizarre number of points specified : " << n << std::endl;
    return false;
  }
  // Values are collected as they arrive: a count larger than the file allocates no more than the
  // file provides.
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    skip_ws(file);
    if (file.eof()) {
      std::cerr << "trov_points_io_1d::loadPoints(): "
                << " EOF reached after reading " << i << " of " << n << " points." << std::endl;
      return false;
    }
    double value = 0.0;
    if (!(file >> value)) {
      std::cerr << "trov_points_io_1d::loadPoints(): "
                << " Unable to read point " << i << " of " << n << " points." << std::endl;
      return false;
    }
    values.push_back(value);
  }
  vnl_vector<double> v(static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i)
    v[i] = values[i];
  points_.set(v);
  flags_.assign(n, true);
  return true;
}

bool trov_points_io_1d::savePoints(const trov_points& points, const std::string& path)
{
  std::ofstream file(path.c_str());
  if (!file) {
    std::cerr << "trov_points_io_1d::savePoints() "
              << "Unable to open " << path << " for output." << std::endl;
    return false;
  }
  const vnl_vector<double>& v = points.vector();
  file << v.size() << '\n';
  for (unsigned i = 0; i < v.size(); ++i)
    file << v[i] << '\n';
  file.close();
  return !file.fail();
}
