/*
 * Implements a sampling region whose samples are its control points, one per point, so setting the
 * points also sets the number of samples. Writing puts down the version, the base record, the box,
 * the samples per pixel, the all-inside flag and the count, in that order. Reading takes all of
 * these into locals first and checks them. Only a record that passes is committed, so a failed
 * read sets the stream bad and leaves the region unchanged.
 */
#include "zelk_points_to_sample.h"

#include <climits>
#include <iostream>

#include <vgl/io/vgl_io_box_2d.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <trov_points_2d.h>
#include <trov_read_version.h>

namespace
{
//: True when the default image over box (the box with a margin of 2 pixels on every side) has a
//  size and an origin that fit an int; an empty box counts as long as that size is not negative.
bool box_fits(const vgl_box_2d<int>& box)
{
  // The box spans max - min + 1 pixels, and the margin of 2 on each side adds 4. For example, min
  // 0 and max 9 give 9 - 0 + 5 = 14. The long long arithmetic keeps extreme ints from overflowing.
  const long long w = (long long)box.max_x() - box.min_x() + 5;
  const long long h = (long long)box.max_y() - box.min_y() + 5;
  return w >= 0 && h >= 0 && w <= INT_MAX && h <= INT_MAX && (long long)box.min_x() - 2 >= INT_MIN &&
         (long long)box.min_y() - 2 >= INT_MIN;
}

int n_points_of(const trov_points* p)
{
  // A missing point set counts as zero points, so two regions without control points match on this
  // term.
  return p ? p->n_points() : 0;
}
} // namespace

zelk_points_to_sample::zelk_points_to_sample()
{
  setControlPts(trov_points_2d());
}

zelk_points_to_sample::~zelk_points_to_sample() = default;

void zelk_points_to_sample::setControlPts(const trov_points& points)
{
  zelk_region_to_sample::setControlPts(points);
  // The count is taken after the base has stored the points, from what it now holds.
  n_pixels_ = unsigned(controlPts().n_points());
}

std::string zelk_points_to_sample::is_a() const
{
  return "zelk_points_to_sample";
}

zelk_region_to_sample* zelk_points_to_sample::clone() const
{
  return new zelk_points_to_sample(*this);
}

bool zelk_points_to_sample::operator==(const zelk_points_to_sample& r) const
{
  return n_pixels_ == r.n_pixels_ && n_points_of(control_points_ptr()) == n_points_of(r.control_points_ptr());
}

void zelk_points_to_sample::print_summary(std::ostream& os) const
{
  zelk_region_to_sample::print_summary(os);
  os << '\n'
     << vsl_indent() << "Number of points: " << n_pixels_ << '\n'
     << vsl_indent() << "Samples per pixel  : " << samples_per_pixel_ << '\n';
  print_sample_box(os, box_);
}

void zelk_points_to_sample::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  zelk_region_to_sample::b_write(bfs);
  vsl_b_write(bfs, box_);
  vsl_b_write(bfs, samples_per_pixel_);
  vsl_b_write(bfs, all_inside_);
  vsl_b_write(bfs, n_pixels_);
}

void zelk_points_to_sample::b_read(vsl_b_istream& bfs)
{
  const short version = trov_read_version(bfs, "zelk_points_to_sample::b_read() ", 2);
  if (version == 0)
    return;

  // The base part is read into rec without touching the region; it is committed only after every
  // check passes.
  base_record rec;
  if (!read_base_record(bfs, rec))
    return;
  vgl_box_2d<int> box;
  // Starts at the current value, so a version 1 record keeps it.
  int samples_per_pixel = samples_per_pixel_;
  bool all_inside = true;
  unsigned n_pixels = 0;
  vsl_b_read(bfs, box);
  if (version == 1)
  {
    // Version 1 holds a marker in place of the samples per pixel, which stay as they were.
    if (!read_code_change_marker(bfs, "zelk_points_to_sample"))
      return;
  }
  else
    vsl_b_read(bfs, samples_per_pixel);
  vsl_b_read(bfs, all_inside);
  vsl_b_read(bfs, n_pixels);
  // A stream that failed part-way through the record changes nothing.
  if (!bfs)
    return;

  const char* why = nullptr;
  if (rec.control_points == nullptr)
    why = "the region has no control points";
  else if ((long long)n_pixels != rec.control_points->n_points())
    why = "the number of samples is not the number of control points";
  else if (!box_fits(box))
    why = "the sample box is too large for an image";
  if (why != nullptr)
  {
    std::cerr << "I/O ERROR: zelk_points_to_sample::b_read()\n"
              << "           " << why << '\n';
    vsl_detail::set_bad(bfs);
    return;
  }

  commit_base_record(rec);
  box_ = box;
  samples_per_pixel_ = samples_per_pixel;
  all_inside_ = all_inside;
  n_pixels_ = n_pixels;
}
