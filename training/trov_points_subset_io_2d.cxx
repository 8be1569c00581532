#include "trov_points_subset_io_2d.h"

#include <cstdlib>
#include <iostream>

#include <vgl/vgl_point_2d.h>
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
  if (!!bfs)
    subset_ = subset;
}

bool trov_points_subset_io_2d::loadPoints(const std::string& path)
{
  const bool ok = trov_points_io_2d::loadPoints(path);
  if (!ok || subset_.empty())
    return ok;

  std::vector<vgl_point_2d<double>> all;
  points_.get_vgl_points(all);
  std::vector<vgl_point_2d<double>> kept(subset_.size());
  for (std::size_t j = 0; j < subset_.size(); ++j) {
    if (subset_[j] >= all.size()) {
      std::cerr << "trov_points_subset_io_2d::loadPoints() "
                << "Point " << subset_[j] << " is not valid" << std::endl;
      return false;
    }
    kept[j] = all[subset_[j]];
  }
  points_.set_vgl_points(kept);
  flags_.assign(kept.size(), true);
  return true;
}
