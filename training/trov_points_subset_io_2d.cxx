/*
 * Reads a 2-d points file with the inherited read_file and keeps only the points whose indices
 * subset_ lists, in that order, handing the result to the inherited hold so that points and flags
 * change together. Its binary record nests the 2-d reader's own record between this class's
 * version and the subset.
 */
#include "trov_points_subset_io_2d.h"

#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>

#include <trov_read_version.h>

trov_points_subset_io_2d::~trov_points_subset_io_2d() = default;

std::string trov_points_subset_io_2d::is_a() const { return "trov_points_subset_io_2d"; }

trov_points_io* trov_points_subset_io_2d::clone() const { return new trov_points_subset_io_2d(*this); }

void trov_points_subset_io_2d::print_summary(std::ostream& os) const
{
  os << "Subset: ";
  vsl_print_summary(os, subset_);
}

void trov_points_subset_io_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  trov_points_io_2d::b_write(bfs);
  vsl_b_write(bfs, subset_);
}

void trov_points_subset_io_2d::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_points_subset_io_2d::b_read() "))
    return;
  trov_points_io_2d::b_read(bfs);
  std::vector<unsigned> subset;
  vsl_b_read(bfs, subset);
  // The subset changes only when the whole record was read; otherwise the one held before stays.
  if (!!bfs)
    subset_ = subset;
}

bool trov_points_subset_io_2d::loadPoints(const std::string& path)
{
  // The file's points are read and chosen aside, and held only at the end, so that running out
  // of memory part-way leaves the points held before.
  vnl_vector<double> all;
  if (!read_file(path, all))
    return false;
  if (subset_.empty()) {
    hold(all);
    return true;
  }

  // all holds every x, then every y, so a 3-point file read with subset {2, 0} gives kept = x2,
  // x0, y2, y0.
  const std::size_t n = all.size() / 2;
  const std::size_t m = subset_.size();
  vnl_vector<double> kept(2 * m);
  for (std::size_t j = 0; j < m; ++j) {
    if (subset_[j] >= n) {
      std::cerr << "trov_points_subset_io_2d::loadPoints() "
                << "Point " << subset_[j] << " is not valid" << std::endl;
      hold(all);  // the points as read, unselected
      return false;
    }
    kept[j] = all[subset_[j]];
    kept[m + j] = all[n + subset_[j]];
  }
  hold(kept);
  return true;
}
