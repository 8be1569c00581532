/*
 * Builds and keeps the per-pixel tables of a triangulated sampling region, and checks them when a
 * record is read back. setControlPts triangulates the control points when no triangles were set,
 * turns the triangles into row chords, grows their box by one pixel, finds the fill pairs around
 * the covered area and computes the barycentric sample table. The helpers in the unnamed namespace
 * serve both setControlPts and b_read. b_read reads a whole record into locals and runs
 * check_tables against the base record's control-point count. Only then does it commit the base
 * part and swap the locals in, so a rejected record changes nothing.
 */
#include "zelk_triangles_to_sample.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <vgl/io/vgl_io_box_2d.h>
#include <vgl/io/vgl_io_point_2d.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

#include <lirn_auto_triangulator.h>
#include <lirn_tri_coords.h>
#include <trov_points_2d.h>
#include <trov_read_version.h>

namespace
{
//: Largest magnitude of a chord coordinate accepted from a record; keeps every box computation
//  (growing by one pixel, widths with margins) well inside the range of int.
const long long max_chord_coord = 1LL << 30;

//: Tolerance on the weights of a table said to lie wholly inside its triangles.
const double weight_tolerance = 1e-3;

//: The box of the chords grown by one pixel on every side; (0, 0)..(1, 1) without chords.
vgl_box_2d<int> grown_chord_box(const std::vector<ozb_chord>& chords)
{
  const vgl_box_2d<int> b = lirn_chords_box(chords);
  vgl_box_2d<int> g;
  // Growing by one leaves a ring of uncovered pixels round the chords, which compute_fill_pairs
  // turns into fill pairs; a chord box (2,3)..(9,7) becomes (1,2)..(10,8).
  g.set_min_x(b.min_x() - 1);
  g.set_min_y(b.min_y() - 1);
  g.set_max_x(b.max_x() + 1);
  g.set_max_y(b.max_y() + 1);
  return g;
}

bool same_box(const vgl_box_2d<int>& a, const vgl_box_2d<int>& b)
{
  return a.min_x() == b.min_x() && a.min_y() == b.min_y() && a.max_x() == b.max_x() && a.max_y() == b.max_y();
}

bool in_box(const vgl_point_2d<int>& p, const vgl_box_2d<int>& b)
{
  return p.x() >= b.min_x() && p.x() <= b.max_x() && p.y() >= b.min_y() && p.y() <= b.max_y();
}

//: Every uncovered pixel of the box with a covered 8-neighbour, followed by its nearest covered
//  neighbour (edge neighbours before diagonal ones, the first in the order of visit on a tie).
//  Pixels are visited column by column, each column from top to bottom; neighbours column by
//  column (x-1, x, x+1), each from y-1 to y+1.
void compute_fill_pairs(std::vector<vgl_point_2d<int>>& pairs, const std::vector<ozb_chord>& chords,
                        const vgl_box_2d<int>& box)
{
  pairs.clear();
  const int x0 = box.min_x(), y0 = box.min_y();
  // Widths are inclusive, so a box 0..3 is 4 pixels wide; an empty box (max below min) gives w or
  // h of zero or less and no pairs.
  const int w = box.max_x() - x0 + 1, h = box.max_y() - y0 + 1;
  if (w <= 0 || h <= 0)
    return;
  // One byte per box pixel, row y at offset y*w; every chord pixel must lie in the box, which
  // holds when box is grown_chord_box(chords) as setControlPts passes it.
  std::vector<unsigned char> mask(std::size_t(w) * std::size_t(h), 0);
  for (const ozb_chord& c : chords)
    for (int x = c.start_x(); x <= c.end_x(); ++x)
      mask[std::size_t(c.y() - y0) * w + std::size_t(x - x0)] = 1;

  // Columns outer and rows inner, so the pairs come out column by column, and readers of
  // fill_pairs see that order.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
    {
      if (mask[std::size_t(y) * w + x])
        continue;
      int n_set = 0;
      // Starts above any squared neighbour distance (1 or 2), so the first covered neighbour found
      // always becomes the best.
      double best = 10000000.0;
      int bx = 0, by = 0;
      for (int dx = -1; dx <= 1; ++dx)
      {
        const int nx = x + dx;
        if (nx < 0 || nx >= w)
          continue;
        for (int dy = -1; dy <= 1; ++dy)
        {
          const int ny = y + dy;
          if (ny < 0 || ny >= h || (dx == 0 && dy == 0))
            continue;
          if (!mask[std::size_t(ny) * w + nx])
            continue;
          ++n_set;
          const double d2 = double(dx * dx + dy * dy);
          // Strict less keeps the first neighbour on a tie: with only (x-1,y-1) and (x+1,y+1)
          // covered, both have d2 2 and (x-1,y-1) wins, but a covered (x,y+1) with d2 1 beats
          // both.
          if (d2 < best)
          {
            best = d2;
            bx = nx;
            by = ny;
          }
        }
      }
      // Covered pixels, and uncovered ones with no covered neighbour, add nothing; each pair is
      // pushed destination first, so pairs always has an even size.
      if (n_set > 0)
      {
        pairs.push_back(vgl_point_2d<int>(x0 + x, y0 + y));
        pairs.push_back(vgl_point_2d<int>(x0 + bx, y0 + by));
      }
    }
}

//: Why the tables of a record cannot be used with n_ctrl control points; empty when they can.
std::string check_tables(int n_ctrl, const std::vector<lirn_tri_coord>& table,
                         const std::vector<lirn_tri_vertices>& triangles, const std::vector<ozb_chord>& chords,
                         const vgl_box_2d<int>& box, bool all_inside,
                         const std::vector<vgl_point_2d<int>>& fill_pairs)
{
  std::ostringstream why;
  if (!lirn_tri_coords_in_range(table, n_ctrl))
  {
    why << "a sample table entry uses a point index outside 0.." << n_ctrl - 1;
    return why.str();
  }
  for (std::size_t t = 0; t < triangles.size(); ++t)
  {
    const lirn_tri_vertices& tri = triangles[t];
    // With no control points there is no upper bound to check, so only negative indices are
    // rejected.
    const bool ok = n_ctrl > 0 ? lirn_tri_vertices_valid(tri, n_ctrl) : (tri.v1 >= 0 && tri.v2 >= 0 && tri.v3 >= 0);
    if (!ok)
    {
      why << "triangle " << t << " uses a point index outside 0.." << n_ctrl - 1;
      return why.str();
    }
  }
  long long n_pixels = 0;
  for (const ozb_chord& c : chords)
  {
    // Bounding each coordinate by 2^30 keeps the one-pixel growth and the width sums far from int
    // overflow; a reversed chord would count zero or negative pixels.
    if (c.start_x() > c.end_x() || std::llabs(c.start_x()) > max_chord_coord ||
        std::llabs(c.end_x()) > max_chord_coord || std::llabs(c.y()) > max_chord_coord)
    {
      why << "chord " << c << " is not a row span of the reference frame";
      return why.str();
    }
    // Summed in long long; chords y=3, x 2..5 and y=4, x 1..6 give 4 + 6 = 10, which must equal
    // the table size.
    n_pixels += (long long)c.end_x() - c.start_x() + 1;
  }
  if (n_pixels != (long long)table.size())
  {
    why << "the chords cover " << n_pixels << " pixels but the sample table has " << table.size() << " entries";
    return why.str();
  }
  vgl_box_2d<int> expected = grown_chord_box(chords);
  // A record with no chords and the box (1,1)..(0,0) is accepted as never set, since
  // grown_chord_box on no chords gives (0,0)..(1,1) instead.
  const bool never_set = chords.empty() && box.min_x() == 1 && box.min_y() == 1 && box.max_x() == 0 &&
                         box.max_y() == 0;
  if (!never_set && !same_box(box, expected))
  {
    why << "the box [" << box.min_x() << ".." << box.max_x() << "][" << box.min_y() << ".." << box.max_y()
        << "] is not the box of the chords grown by one pixel";
    return why.str();
  }
  // Pairs are destination and source in turn, so an odd count cannot be split into pairs.
  if (fill_pairs.size() % 2 != 0)
    return "the fill pairs hold an odd number of points";
  for (const vgl_point_2d<int>& p : fill_pairs)
    if (!in_box(p, box))
    {
      why << "fill pixel (" << p.x() << ',' << p.y() << ") lies outside the box";
      return why.str();
    }
  if (all_inside)
  {
    // Weights may stray by 1e-3: (0.4995, 0.5, 0.0005) sums to 1.0 and passes, while w1 = 1.002
    // exceeds 1.001 and fails.
    const double lo = -weight_tolerance, hi = 1.0 + weight_tolerance;
    for (std::size_t k = 0; k < table.size(); ++k)
    {
      const lirn_tri_coord& e = table[k];
      const double w1 = e.w1, w2 = e.w2, w3 = e.w3;
      const bool ok = w1 >= lo && w1 <= hi && w2 >= lo && w2 <= hi && w3 >= lo && w3 <= hi &&
                      std::fabs(w1 + w2 + w3 - 1.0) <= weight_tolerance;
      if (!ok)
      {
        why << "sample " << k << " lies outside its triangle although every sample is said to lie inside";
        return why.str();
      }
    }
  }
  return std::string();
}
} // namespace

zelk_triangles_to_sample::zelk_triangles_to_sample()
{
  // Starts with an empty 2-d set, so controlPts() holds a trov_points_2d from construction on;
  // with no points setControlPts computes nothing.
  setControlPts(trov_points_2d());
}

zelk_triangles_to_sample::~zelk_triangles_to_sample() = default;

std::string zelk_triangles_to_sample::is_a() const
{
  return "zelk_triangles_to_sample";
}

zelk_region_to_sample* zelk_triangles_to_sample::clone() const
{
  return new zelk_triangles_to_sample(*this);
}

void zelk_triangles_to_sample::set_triangles(const std::vector<lirn_tri_vertices>& triangles)
{
  triangles_ = triangles;
}

void zelk_triangles_to_sample::setControlPts(const trov_points& points)
{
  // Any other kind aborts; the static_cast below relies on this check.
  if (dynamic_cast<const trov_points_2d*>(&points) == nullptr)
  {
    std::cerr << "zelk_triangles_to_sample::setControlPts() Control points must be a trov_points_2d, not a "
              << points.is_a() << std::endl;
    std::abort();
  }
  zelk_region_to_sample::setControlPts(points);

  const trov_points_2d& cp = static_cast<const trov_points_2d&>(controlPts());
  // An empty set leaves the triangles, chords, box, fill pairs and table of the previous call in
  // place.
  if (cp.n_points() == 0)
    return;

  std::vector<vgl_point_2d<double>> pts;
  cp.get_vgl_points(pts);

  // Triangles set earlier are kept; only an empty list is triangulated, and each such call writes
  // auto_tri.tri in the working directory.
  if (triangles_.empty())
  {
    lirn_auto_triangulator triangulator;
    triangulator.triangulate(triangles_, pts);
    lirn_tri_vertices_io tri_io;
    tri_io.save_the_tri("auto_tri.tri", triangles_);
  }

  chords_.clear();
  lirn_triangles_to_chords(chords_, triangles_, pts);

  // The box must come from these chords before the fill pairs are found, because
  // compute_fill_pairs indexes its mask by position in the box.
  box_ = grown_chord_box(chords_);

  compute_fill_pairs(fill_pairs_, chords_, box_);

  // The table follows the chords, so it is computed after them; the flag is false when some
  // pixel's weights fall outside [0, 1].
  const bool all_inside = lirn_calc_tri_coords(tri_coords_, chords_, pts, triangles_);
  if (!all_inside)
    std::cout << "zelk_triangles_to_sample::setControlPts() Not all points inside triangles." << std::endl;
  all_inside_ = all_inside;
}

void zelk_triangles_to_sample::print_summary(std::ostream& os) const
{
  zelk_region_to_sample::print_summary(os);
  os << '\n'
     << vsl_indent() << "Number of triangles: " << triangles_.size() << '\n';
  print_sample_box(os, box_);
}

void zelk_triangles_to_sample::b_write(vsl_b_ostream& bfs) const
{
  // Version, then base record, then the fields in exactly the order b_read reads them; changing
  // one order without the other breaks every stored record.
  vsl_b_write(bfs, version_no());
  zelk_region_to_sample::b_write(bfs);
  vsl_b_write(bfs, tri_coords_);
  vsl_b_write(bfs, triangles_);
  vsl_b_write(bfs, chords_);
  vsl_b_write(bfs, box_);
  vsl_b_write(bfs, all_inside_);
  vsl_b_write(bfs, fill_pairs_);
}

void zelk_triangles_to_sample::b_read(vsl_b_istream& bfs)
{
  // A result of 0 stands for an unreadable or unknown version, and the region is left as it was.
  const short version = trov_read_version(bfs, "zelk_triangles_to_sample::b_read() ", 2);
  if (version == 0)
    return;

  // Everything is read into locals, so a failed read or check never leaves the region half
  // updated.
  base_record rec;
  std::vector<lirn_tri_coord> table;
  std::vector<lirn_tri_vertices> triangles;
  std::vector<ozb_chord> chords;
  vgl_box_2d<int> box;
  bool all_inside = true;
  std::vector<vgl_point_2d<int>> fill_pairs;

  if (!read_base_record(bfs, rec))
    return;
  vsl_b_read(bfs, table);
  vsl_b_read(bfs, triangles);
  vsl_b_read(bfs, chords);
  vsl_b_read(bfs, box);
  // Version 1 carries an int marker after the box; reading it is the only difference between the
  // two versions.
  if (version == 1 && !read_code_change_marker(bfs, "zelk_triangles_to_sample"))
    return;
  vsl_b_read(bfs, all_inside);
  vsl_b_read(bfs, fill_pairs);
  // One stream check after all reads; on failure the locals are simply dropped.
  if (!bfs)
    return;

  std::string why;
  int n_ctrl = 0;
  // A record without control points gives n_ctrl 0, which relaxes the triangle check to
  // non-negative indices.
  if (rec.control_points != nullptr)
  {
    if (dynamic_cast<const trov_points_2d*>(rec.control_points) == nullptr)
      why = "the control points are a " + rec.control_points->is_a() + ", not a 2-d point set";
    else
      n_ctrl = rec.control_points->n_points();
  }
  if (why.empty())
    why = check_tables(n_ctrl, table, triangles, chords, box, all_inside, fill_pairs);
  if (!why.empty())
  {
    std::cerr << "I/O ERROR: zelk_triangles_to_sample::b_read()\n"
              << "           " << why << '\n';
    vsl_detail::set_bad(bfs);
    return;
  }

  // The base record is committed only after every check passes, and the swaps move the tables in
  // without copying them.
  commit_base_record(rec);
  tri_coords_.swap(table);
  triangles_.swap(triangles);
  chords_.swap(chords);
  box_ = box;
  all_inside_ = all_inside;
  fill_pairs_.swap(fill_pairs);
}
