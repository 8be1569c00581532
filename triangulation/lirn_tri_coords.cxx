/*
 * Turns triangulations into pixel spans and per-pixel weight tables. lirn_mask_to_chords collects
 * runs of non-zero mask pixels, and lirn_triangles_to_chords draws the triangles into a temporary
 * mask around their bounding box and reads its runs back. lirn_calc_tri_coords and
 * lirn_calc_tri_coords_at_points build one triangle_finder per call, which gives each pixel or
 * query point its triangle and weights through lirn_tri_coord::set. The finder holds references to
 * the point and triangle lists, so both must stay unchanged while it is in use.
 */
#include "lirn_tri_coords.h"

#include <cmath>
#include <cstddef>
#include <iostream>

#include "lirn_triangle_test.h"

void lirn_mask_to_chords(std::vector<ozb_chord>& chords, const vil_image_view<vxl_byte>& mask)
{
  chords.clear();
  const int ni = int(mask.ni()), nj = int(mask.nj());
  // A view with no planes gives no chords; otherwise only plane 0 is read.
  if (mask.nplanes() == 0)
    return;
  for (int j = 0; j < nj; ++j)
  {
    int i = 0;
    while (i < ni)
    {
      if (mask(unsigned(i), unsigned(j)) == 0)
      {
        ++i;
        continue;
      }
      // The inner loop leaves i one past the run, so the chord ends at i - 1: non-zero pixels 3, 4
      // and 5 give chord (3, 5, j).
      const int start = i;
      while (i < ni && mask(unsigned(i), unsigned(j)) != 0)
        ++i;
      chords.push_back(ozb_chord(start, i - 1, j));
    }
  }
}

namespace
{
// Round to the nearest integer, halves away from zero.
int round_away(double v) { return int(std::round(v)); }
} // namespace

void lirn_triangles_to_chords(std::vector<ozb_chord>& chords, const std::vector<lirn_tri_vertices>& triangles,
                              const std::vector<vgl_point_2d<double>>& points)
{
  chords.clear();
  const int n_points = int(points.size());
  // Only reports bad indices here; such triangles are skipped below by lirn_tri_vertices_valid.
  lirn_tri_vertices_in_range(triangles, n_points, "lirn_triangles_to_chords()");

  // Bounding box of the vertices of the usable triangles.
  bool started = false;
  // With no usable triangle the box stays at (0, 0), which passes the limit test and gives an
  // all-zero mask and so no chords.
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
  for (const lirn_tri_vertices& t : triangles)
  {
    if (!lirn_tri_vertices_valid(t, n_points))
      continue;
    for (int v : {t.v1, t.v2, t.v3})
    {
      const vgl_point_2d<double>& p = points[v];
      if (!started)
      {
        lo_x = hi_x = p.x();
        lo_y = hi_y = p.y();
        started = true;
        continue;
      }
      lo_x = std::min(lo_x, p.x());
      lo_y = std::min(lo_y, p.y());
      hi_x = std::max(hi_x, p.x());
      hi_y = std::max(hi_y, p.y());
    }
  }
  const double limit = 1e9;
  // Written negated so that a NaN, which fails every comparison, also takes this branch; the limit
  // keeps the mask size within int range.
  if (!(std::fabs(lo_x) <= limit && std::fabs(lo_y) <= limit && std::fabs(hi_x) <= limit &&
        std::fabs(hi_y) <= limit))
  {
    std::cerr << "lirn_triangles_to_chords() Points are not finite or too far from the origin; no pixels covered."
              << '\n';
    return;
  }

  // The mask spans the box plus a 2-pixel margin, rounded: lo_x = 3.4 and hi_x = 10.6 give i0 =
  // round(1.4) = 1 and ni = round(12.6) - 1 + 1 = 13 columns.
  const int i0 = round_away(lo_x - 2);
  const int j0 = round_away(lo_y - 2);
  const int ni = round_away(hi_x + 2) - i0 + 1;
  const int nj = round_away(hi_y + 2) - j0 + 1;
  vil_image_view<vxl_byte> mask(unsigned(ni), unsigned(nj), 1);
  // The new view is cleared here so that only pixels covered by a triangle end up non-zero.
  for (unsigned j = 0; j < mask.nj(); ++j)
    for (unsigned i = 0; i < mask.ni(); ++i)
      mask(i, j) = 0;

  // Points are moved so that pixel (i0, j0) becomes mask pixel (0, 0); the chords are moved back
  // by (i0, j0) afterwards.
  const vgl_vector_2d<double> shift(-i0, -j0);
  for (const lirn_tri_vertices& t : triangles)
  {
    if (!lirn_tri_vertices_valid(t, n_points))
      continue;
    lirn_fill_triangle(points[t.v1] + shift, points[t.v2] + shift, points[t.v3] + shift, mask, 1);
  }

  lirn_mask_to_chords(chords, mask);
  for (ozb_chord& c : chords)
    c = ozb_chord(c.start_x() + i0, c.end_x() + i0, c.y() + j0);
}

vgl_box_2d<int> lirn_chords_box(const ozb_chord* chords, int count)
{
  if (count < 1)
    return vgl_box_2d<int>();
  int min_x = chords[0].start_x(), max_x = chords[0].end_x();
  int min_y = chords[0].y(), max_y = chords[0].y();
  for (int k = 1; k < count; ++k)
  {
    const ozb_chord& c = chords[k];
    min_x = std::min(min_x, c.start_x());
    max_x = std::max(max_x, c.end_x());
    min_y = std::min(min_y, c.y());
    max_y = std::max(max_y, c.y());
  }
  return vgl_box_2d<int>(min_x, max_x, min_y, max_y);
}

namespace
{
// Finds the triangle of a point among the triangles whose weights can be computed; keeps the
// flat ones (and the index map) for the case that no other triangle exists.
class triangle_finder
{
 public:
  // Splits the usable triangles into those whose weights can be computed and flat ones, each list
  // paired with the triangles' positions in the triangle list. Any out-of-range or flat triangle
  // makes all_usable false.
  triangle_finder(const std::vector<vgl_point_2d<double>>& points, const std::vector<lirn_tri_vertices>& triangles,
                  const char* who)
    : points_(points), triangles_(triangles)
  {
    const int n_points = int(points.size());
    all_usable_ = lirn_tri_vertices_in_range(triangles, n_points, who);
    for (std::size_t k = 0; k < triangles.size(); ++k)
    {
      const lirn_tri_vertices& t = triangles[k];
      if (!lirn_tri_vertices_valid(t, n_points))
        continue;
      const vgl_point_2d<double>& p1 = points[t.v1];
      const vgl_point_2d<double>& p2 = points[t.v2];
      const vgl_point_2d<double>& p3 = points[t.v3];
      // The same measure as lirn_tri_coord::set, which cannot give weights for such a triangle.
      const double det = cross_product(p2 - p1, p3 - p1);
      if (std::fabs(det) < 1e-8)
      {
        flat_tests_.push_back(lirn_triangle_test(p1, p2, p3));
        flat_index_.push_back(int(k));
        all_usable_ = false;
      }
      else
      {
        tests_.push_back(lirn_triangle_test(p1, p2, p3));
        index_.push_back(int(k));
      }
    }
  }

  bool all_usable() const { return all_usable_; }

  // Sets entry for (x, y); false when the point lay in no usable triangle.
  bool assign(double x, double y, lirn_tri_coord& entry) const
  {
    if (!tests_.empty())
    {
      // The first triangle whose test holds is taken. A point in none takes the nearest one, whose
      // weights then extrapolate, and the point counts as outside.
      int k = lirn_find_triangle(x, y, tests_);
      const bool inside = k >= 0;
      if (!inside)
        k = lirn_nearest_triangle(x, y, tests_);
      const int tri = index_[k];
      const lirn_tri_vertices& t = triangles_[tri];
      entry.set(x, y, points_, t.v1, t.v2, t.v3, tri);
      return inside;
    }
    // Only flat triangles are left: set cannot give their weights, so the nearest one's first
    // vertex takes all the weight.
    if (!flat_tests_.empty())
    {
      const int k = lirn_nearest_triangle(x, y, flat_tests_);
      const int tri = flat_index_[k];
      const lirn_tri_vertices& t = triangles_[tri];
      entry.i1 = t.v1;
      entry.i2 = t.v2;
      entry.i3 = t.v3;
      entry.w1 = 1.0f;
      entry.w2 = 0.0f;
      entry.w3 = 0.0f;
      entry.triangle = tri;
    }
    // When every triangle was out of range, both lists are empty and the entry is left as it was.
    return false;
  }

 private:
  const std::vector<vgl_point_2d<double>>& points_;
  const std::vector<lirn_tri_vertices>& triangles_;
  std::vector<lirn_triangle_test> tests_;
  std::vector<int> index_;
  std::vector<lirn_triangle_test> flat_tests_;
  std::vector<int> flat_index_;
  bool all_usable_ = true;
};
} // namespace

bool lirn_calc_tri_coords(std::vector<lirn_tri_coord>& table, const ozb_chord* chords, int count,
                          const std::vector<vgl_point_2d<double>>& points,
                          const std::vector<lirn_tri_vertices>& triangles)
{
  // Chords with end_x below start_x count no pixels, and the inner loop below skips them too.
  std::size_t total = 0;
  for (int c = 0; c < count; ++c)
    if (chords[c].end_x() >= chords[c].start_x())
      total += std::size_t(chords[c].end_x() - chords[c].start_x()) + 1;
  if (table.size() != total)
    table.resize(total);
  // This test comes after the resize, so with no triangles the table has the right size but keeps
  // its old entries (and default ones in new slots).
  if (triangles.empty())
    return true;

  const triangle_finder finder(points, triangles, "lirn_calc_tri_coords()");
  bool all_inside = true;
  // Filled backwards: chords in order, each from end_x down, with entry counting down from total.
  // Chords (0..2, row 0) and (5..6, row 1) give total 5; pixels (2,0), (1,0), (0,0) take entries
  // 4, 3, 2 and (6,1), (5,1) take 1, 0, so the table reads (5,1), (6,1), (0,0), (1,0), (2,0).
  std::size_t entry = total;
  for (int c = 0; c < count; ++c)
  {
    const int y = chords[c].y();
    for (int x = chords[c].end_x(); x >= chords[c].start_x(); --x)
    {
      --entry;
      if (!finder.assign(x, y, table[entry]))
        all_inside = false;
    }
  }
  // False when any pixel fell outside every usable triangle, or any triangle was flat or out of
  // range.
  return all_inside && finder.all_usable();
}

bool lirn_calc_tri_coords_at_points(std::vector<lirn_tri_coord>& table,
                                    const std::vector<vgl_point_2d<double>>& query_points,
                                    const std::vector<vgl_point_2d<double>>& points,
                                    const std::vector<lirn_tri_vertices>& triangles)
{
  if (table.size() != query_points.size())
    table.resize(query_points.size());
  if (triangles.empty())
    return true;

  const triangle_finder finder(points, triangles, "lirn_calc_tri_coords_at_points()");
  bool all_inside = true;
  for (std::size_t k = 0; k < query_points.size(); ++k)
    if (!finder.assign(query_points[k].x(), query_points[k].y(), table[k]))
      all_inside = false;
  return all_inside && finder.all_usable();
}
