/*
 * Implements the builder whose levels all hold the same points. build puts one clone of the input
 * on every level of a shared pyramid, and moving points between levels only copies the coordinate
 * vector. Its record is the version followed by the level count, and reading rejects counts
 * outside 0..max_levels before they are stored, so build never makes a vector from a damaged
 * count.
 */
#include "trov_same_points_pyramid_builder.h"

#include <iostream>
#include <memory>
#include <vector>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

#include "trov_points.h"
#include "trov_points_pyramid.h"
#include "trov_read_version.h"

trov_same_points_pyramid_builder::~trov_same_points_pyramid_builder() = default;

void trov_same_points_pyramid_builder::build(trov_points_pyramid& pyramid, const trov_points& points) const
{
  // A count of zero or below gives a pyramid with no levels, and nothing is cloned.
  if (n_levels_ < 1)
  {
    pyramid.set_levels(std::vector<trov_points*>());
    return;
  }
  // The clone stays owned here until the pyramid has taken it.
  std::unique_ptr<trov_points> p(points.clone());
  // All entries are the same pointer, so set_levels marks the pyramid shared and will delete the
  // object once. Should set_levels run out of memory, p still owns the clone and frees it; release
  // comes only after the pyramid has taken it.
  pyramid.set_levels(std::vector<trov_points*>(n_levels_, p.get()));
  p.release();
}

void trov_same_points_pyramid_builder::coarser_points(trov_points& out, const trov_points& in, int /*level*/) const
{
  // Only the coordinate vector is assigned: out takes the length of in, and the classes of out and
  // in are not compared.
  out.vector() = in.vector();
}

void trov_same_points_pyramid_builder::finer_points(trov_points& out, const trov_points& in, int /*level*/) const
{
  out.vector() = in.vector();
}

std::string trov_same_points_pyramid_builder::is_a() const { return "trov_same_points_pyramid_builder"; }

trov_points_pyramid_builder* trov_same_points_pyramid_builder::clone() const
{
  return new trov_same_points_pyramid_builder(*this);
}

void trov_same_points_pyramid_builder::print_summary(std::ostream& os) const { os << "N.Levels: " << n_levels_; }

void trov_same_points_pyramid_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, n_levels_);
}

void trov_same_points_pyramid_builder::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_same_points_pyramid_builder::b_read() "))
    return;
  int n = 0;
  vsl_b_read(bfs, n);
  if (!bfs)
    return;
  // build() allocates one entry per level: a stored count outside 0..max_levels is damage.
  if (n < 0 || n > max_levels)
  {
    std::cerr << "I/O ERROR: trov_same_points_pyramid_builder::b_read(vsl_b_istream&)\n"
              << "           Number of levels " << n << " is out of range 0.." << max_levels << '\n';
    vsl_detail::set_bad(bfs);
    return;
  }
  // The count is stored only after the stream and the range checks pass, so a rejected record
  // leaves the builder as it was.
  n_levels_ = n;
}
