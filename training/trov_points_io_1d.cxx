/*
 * Reads and writes text points files that hold one value per point: a point count, then the
 * values. loadPoints builds the new vector and its all-true flags aside and swaps them in only
 * once the whole file is read. savePoints writes through ozb_write_file_whole, so the old file
 * stays until the new one is whole. The binary record holds only the version number.
 */
#include "trov_points_io_1d.h"

#include <fstream>
#include <iostream>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>

#include "trov_text_input.h"

// The point set handed out for a missing example is an empty vector.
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
  std::ifstream file;
  if (!trov_open_text_file(file, path, "trov_points_io_1d::loadPoints() "))
    return false;
  int n = 0;
  if (!ozb_extract(file, n)) {
    std::cerr << "trov_points_io_1d::loadPoints(): "
              << "Unable to read the number of points from " << path << std::endl;
    return false;
  }
  std::vector<double> values;
  if (!trov_read_point_values(file, n, 1, "trov_points_io_1d::loadPoints(): ", values))
    return false;
  vnl_vector<double> v(values.data(), values.size());
  // There is one flag per value and all of them are true: a file of 3 values gives the flags true,
  // true, true.
  std::vector<bool> flags(values.size(), true);
  // Nothing below can fail: the points and flags change together or not at all.
  points_.vector().swap(v);
  flags_.swap(flags);
  return true;
}

bool trov_points_io_1d::savePoints(const trov_points& points, const std::string& path)
{
  // Written under a temporary name beside the file, which takes its place once whole.
  return ozb_write_file_whole(path, [&](const std::string& name) {
    std::ofstream file;
    if (!ozb_open_output(file, name)) {
      std::cerr << "trov_points_io_1d::savePoints() "
                << "Unable to open " << path << " for output." << std::endl;
      return false;
    }
    ozb_writing(file, [&] {
      const vnl_vector<double>& v = points.vector();
      file << v.size() << '\n';
      for (unsigned i = 0; i < v.size(); ++i)
        file << v[i] << '\n';
    });
    file.close();
    // Closing flushes the stream, so checking fail() after close also catches a write error at the
    // flush. Returning false makes ozb_write_file_whole keep the old file.
    return !file.fail();
  });
}
