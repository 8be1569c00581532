/*
 * Turns a set of parts into per-point neighbour tables and search types, and from them gives each
 * point a unit direction. set, or set_parts followed by the first compute_dirs, hands the stored
 * parts to build_neighbours. That function fills the three tables and then empties the parts, so
 * the tables are built once per set of parts. compute_dirs reads only the tables: two neighbours
 * give a corner bisector, and one neighbour gives a segment normal. b_write and b_read carry the
 * tables, the count of points in no part and any pending parts, and b_read checks that they agree
 * before taking them.
 */
#include "trov_normals_from_parts_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vnl/vnl_math.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_vector_io.h>

#include <trov_read_version.h>

namespace
{
//: The normal of the segment from a to b: the segment turned a quarter turn counter-clockwise and
//  normalised; (1, 0, 0, 0) when a and b coincide.
trov_point segment_normal(const trov_point& a, const trov_point& b)
{
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  if (!(l2 > 0))
    return trov_point(1.0, 0.0);
  const double l = std::sqrt(l2);
  // This is a quarter turn counter-clockwise of (dx, dy): a=(0,0) and b=(2,0) give dx=2, dy=0, l=2
  // and the normal (0, 1).
  return trov_point(-dy / l, dx / l);
}

//: The direction at b bisecting the corner from a (previous) to c (next), written into x and y of d.
void corner_normal(trov_point& d, const trov_point& a, const trov_point& b, const trov_point& c)
{
  const double t1 = std::atan2(b.y - a.y, b.x - a.x);
  const double t2 = std::atan2(c.y - b.y, c.x - b.x);
  // This is the mean heading (t1+t2)/2 turned a quarter turn counter-clockwise. On a straight line
  // t1=t2=0, so phi=pi/2 and the result is (0, 1), the same as segment_normal.
  double phi = (vnl_math::pi + t2 + t1) * 0.5;
  // Headings at least pi apart straddle the ±pi cut, and their plain mean points backwards, so pi
  // turns it round. For example, t1=3 and t2=-3 both point near -x, but their mean is 0.
  if (std::fabs(t2 - t1) >= vnl_math::pi)
    phi += vnl_math::pi;
  d.x = std::cos(phi);
  d.y = std::sin(phi);
}

// This is indexed by the search type's value 0..2, and b_read keeps every stored type inside that
// range.
const char* search_words[] = {"No Search ", "Search 1D ", "Search 2D "};

//: "I/O ERROR: " for the computer's reader, the reason, and the stream put into its bad state.
void refuse_record(vsl_b_istream& bfs, const char* reason)
{
  std::cerr << "I/O ERROR: trov_normals_from_parts_2d::b_read(vsl_b_istream&)\n           " << reason << '\n';
  vsl_detail::set_bad(bfs);
}
} // namespace

trov_normals_from_parts_2d::~trov_normals_from_parts_2d() = default;

void trov_normals_from_parts_2d::set_parts(const trov_parts& parts)
{
  if (parts.n_parts() == 0)
    std::cerr << "WARNING: trov_normals_from_parts_2d: Empty parts supplied!!!" << std::endl;
  // The count of points in no part stays until the tables are built again.
  search_type_.clear();
  prev_.clear();
  next_.clear();
  // Empty tables with parts pending make the next compute_dirs build the tables for its own point
  // count.
  parts_ = parts;
}

void trov_normals_from_parts_2d::set(const trov_parts& parts, int n)
{
  // The largest index the parts use; with no index at all there is nothing to refuse, so that
  // no parts for no points is accepted.
  bool any = false;
  int max_index = 0;
  // The first index met is taken even when it is negative. Negative indices are not refused here;
  // build_neighbours skips them with a warning. Indices 0..4 with n=4 give max_index 4 >= 4 and
  // abort.
  for (const trov_part& part : parts.parts())
    for (int i : part.indices())
      if (!any || i > max_index)
      {
        max_index = i;
        any = true;
      }
  if (any && max_index >= n)
  {
    std::cerr << "trov_normals_from_parts_2d::set Parts refers to index " << max_index << " which is higher than "
              << n - 1 << std::endl;
    std::abort();
  }
  set_parts(parts);
  build_neighbours(n);
}

void trov_normals_from_parts_2d::build_neighbours(int n)
{
  // A negative n gives empty tables, so every index is then skipped.
  const std::size_t np = n > 0 ? std::size_t(n) : 0u;
  search_type_.assign(np, no_search);
  prev_.assign(np, -1);
  next_.assign(np, -1);
  const auto valid = [n](int i) { return i >= 0 && i < n; };

  for (const trov_part& part : parts_.parts())
  {
    const std::vector<int>& idx = part.indices();
    const int m = int(idx.size());
    const int form = part.form();
    for (int j = 0; j < m; ++j)
    {
      const int i = idx[j];
      if (!valid(i))
      {
        std::cerr << "WARNING: trov_normals_from_parts_2d: Part index " << i << " skipped: there are " << n
                  << " points." << std::endl;
        continue;
      }
      // Forms other than the two outlines and set_of_points leave the point at no_search.
      if (form == trov_part::open_boundary || form == trov_part::closed_boundary)
      {
        // A point already typed by an earlier part lies in two parts. It becomes search_2d and
        // keeps the neighbours of the first part.
        if (search_type_[i] != no_search)
        {
          search_type_[i] = search_2d;
          continue;
        }
        search_type_[i] = search_1d;
        int p = -1, q = -1;
        if (form == trov_part::closed_boundary)
        {
          // The indices wrap around. In a closed part 3,7,9, point 3 (j=0) gets p=idx[2]=9 and
          // q=7, and a one-point part makes the point its own neighbour on both sides.
          p = idx[(j + m - 1) % m];
          q = idx[(j + 1) % m];
        }
        else
        {
          // The ends of an open part keep -1 on their outer side, so compute_dirs gives them a
          // segment normal.
          if (j > 0)
            p = idx[j - 1];
          if (j + 1 < m)
            q = idx[j + 1];
        }
        // A neighbour that is not a point of the shape is no neighbour.
        prev_[i] = valid(p) ? p : -1;
        next_[i] = valid(q) ? q : -1;
      }
      else if (form == trov_part::set_of_points)
      {
        search_type_[i] = search_2d;
        prev_[i] = -1;
      }
    }
  }

  // The count is taken after all parts, so every point met in no part adds one, including every
  // point when all indices were skipped.
  n_no_part_ = 0;
  for (search_type t : search_type_)
    if (t == no_search)
      ++n_no_part_;
  // Emptying the parts marks the tables as built, because compute_dirs rebuilds only while parts
  // are pending.
  parts_.parts().clear();
}

void trov_normals_from_parts_2d::compute_dirs(std::vector<trov_point>& dirs, const std::vector<trov_point>& points)
{
  // Pending tables are built for this call's point count. With no parts and no tables, n is 0 and
  // dirs ends up empty.
  if (parts_.n_parts() > 0 && search_type_.empty())
    build_neighbours(int(points.size()));

  const std::size_t n = search_type_.size();
  // Points beyond the tables are allowed; they get no direction, since dirs is sized to the
  // tables.
  if (points.size() < n)
  {
    std::cerr << "trov_normals_from_parts_2d::compute_dirs() " << points.size()
              << " points given, the parts need at least " << n << '.' << std::endl;
    std::abort();
  }
  if (dirs.size() != n)
    dirs.resize(n);

  for (std::size_t i = 0; i < n; ++i)
  {
    // For an open part 0,1,2 at (0,0),(1,0),(2,0), point 0 has only a next neighbour and gets the
    // normal of (0,0)→(1,0), which is (0,1). Point 1 gets the corner bisector, which is also
    // (0,1).
    const int p = prev_[i], q = next_[i];
    if (p < 0 && q < 0)
      dirs[i] = trov_point(1.0, 0.0);
    else if (p < 0)
      dirs[i] = segment_normal(points[i], points[q]);
    else if (q < 0)
      dirs[i] = segment_normal(points[p], points[i]);
    else
      corner_normal(dirs[i], points[p], points[i], points[q]);
  }
}

std::string trov_normals_from_parts_2d::is_a() const { return "trov_normals_from_parts_2d"; }

trov_compute_dir* trov_normals_from_parts_2d::clone() const { return new trov_normals_from_parts_2d(*this); }

void trov_normals_from_parts_2d::print_summary(std::ostream& os) const
{
  os << '\n';
  for (std::size_t i = 0; i < search_type_.size(); ++i)
    os << i << ")  " << search_words[search_type_[i]] << "Neighbours: " << prev_[i] << ',' << next_[i] << '\n';
}

void trov_normals_from_parts_2d::b_write(vsl_b_ostream& bfs) const
{
  // The fields are written in the order b_read expects, and the pending parts come last.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, prev_);
  vsl_b_write(bfs, next_);
  vsl_b_write(bfs, search_type_);
  vsl_b_write(bfs, n_no_part_);
  vsl_b_write(bfs, parts_);
}

void trov_normals_from_parts_2d::b_read(vsl_b_istream& bfs)
{
  const short version = trov_read_version(bfs, "trov_normals_from_parts_2d::b_read() ", 2);
  if (version == 0)
    return;
  // Everything is read into locals and swapped in only after the checks, so a refused record
  // leaves the computer as it was.
  std::vector<int> prev, next;
  std::vector<search_type> types;
  int n_no_part = 0;
  trov_parts parts;
  vsl_b_read(bfs, prev);
  vsl_b_read(bfs, next);
  vsl_b_read(bfs, types);
  vsl_b_read(bfs, n_no_part);
  // Version 1 records carry no parts, so the pending parts end up empty.
  if (version == 2)
    vsl_b_read(bfs, parts);
  if (!bfs)
    return;

  const std::size_t n = types.size();
  if (prev.size() != n || next.size() != n)
    return refuse_record(bfs, "The neighbour tables and the search types differ in length");
  int zeros = 0;
  for (std::size_t i = 0; i < n; ++i)
  {
    if (types[i] < no_search || types[i] > search_2d)
      return refuse_record(bfs, "Unknown search type");
    if (prev[i] < -1 || prev[i] >= int(n) || next[i] < -1 || next[i] >= int(n))
      return refuse_record(bfs, "A neighbour index lies outside the points");
    if (types[i] == no_search)
      ++zeros;
  }
  // Tables not yet built (after set_parts) keep the count of the tables built before them.
  if (n > 0 ? n_no_part != zeros : n_no_part < 0)
    return refuse_record(bfs, "The number of points in no part does not match the search types");

  search_type_.swap(types);
  prev_.swap(prev);
  next_.swap(next);
  n_no_part_ = n_no_part;
  parts_ = parts;
}

void vsl_b_write(vsl_b_ostream& bfs, trov_normals_from_parts_2d::search_type t) { vsl_b_write(bfs, int(t)); }

void vsl_b_read(vsl_b_istream& bfs, trov_normals_from_parts_2d::search_type& t)
{
  int v = 0;
  vsl_b_read(bfs, v);
  // No range check is made here; the computer's b_read refuses values outside 0..2.
  t = trov_normals_from_parts_2d::search_type(v);
}
