/*
 * Clamps each element of a texture vector into [min_, max_] in place, and writes or reads the two
 * bounds as a versioned binary record.
 */
#include "zelk_crop_vector_range.h"

#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>

zelk_crop_vector_range::~zelk_crop_vector_range() = default;

void zelk_crop_vector_range::apply(vnl_vector<double>& v) const
{
  double* d = v.data_block();
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    // When min_ > max_, the second test wins and every element ends up as max_. Example: min 10,
    // max 5, value 7 becomes 10, then 5.
    if (d[i] < min_)
      d[i] = min_;
    if (d[i] > max_)
      d[i] = max_;
  }
}

std::string zelk_crop_vector_range::is_a() const
{
  return "zelk_crop_vector_range";
}

zelk_vector_normaliser* zelk_crop_vector_range::clone() const
{
  return new zelk_crop_vector_range(*this);
}

void zelk_crop_vector_range::print_summary(std::ostream&) const {}

void zelk_crop_vector_range::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, min_);
  vsl_b_write(bfs, max_);
}

void zelk_crop_vector_range::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "zelk_crop_vector_range::b_read() "))
    return;
  // Locals keep the old range if either read fails.
  double lo = min_;
  double hi = max_;
  vsl_b_read(bfs, lo);
  vsl_b_read(bfs, hi);
  if (!bfs)
    return;
  min_ = lo;
  max_ = hi;
}
