// Triangle coordinates, point-in-triangle tests, rasterisation into chords and the per-pixel
// sample tables.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../lirn_tri_coord.h"
#include "../lirn_tri_coords.h"
#include "../lirn_triangle_test.h"
#include "lirn_test_util.h"

namespace
{
// Checks the per-pixel sample tables and the steps that build them. A lirn_tri_coord holds three
// point indices, three weights and a triangle number, and weighting the three points gives back a
// position. Triangles are rasterised into chords, which are horizontal runs of pixels.
// lirn_calc_tri_coords then gives each chord pixel an entry from the triangle that contains it, or
// from the nearest one if none does, and the table is laid out from the last chord back to the
// first. The local helpers rebuild positions and that pixel order so entries can be checked.
// Tables also round-trip through vsl binary records.
typedef std::vector<lirn_tri_vertices> tri_list;
typedef std::vector<vgl_point_2d<double>> pt_list;

// Counts the non-zero pixels, which is how the fill tests measure coverage.
int count_set(const vil_image_view<vxl_byte>& mask)
{
  int n = 0;
  for (unsigned j = 0; j < mask.nj(); ++j)
    for (unsigned i = 0; i < mask.ni(); ++i)
      n += mask(i, j) != 0;
  return n;
}

// The loops clear every pixel, so count_set afterwards sees only what a fill wrote.
vil_image_view<vxl_byte> zero_mask(unsigned ni, unsigned nj)
{
  vil_image_view<vxl_byte> m(ni, nj, 1);
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i)
      m(i, j) = 0;
  return m;
}

// The position that the weights of an entry give.
vgl_point_2d<double> place(const lirn_tri_coord& c, const pt_list& p)
{
  // Sums the three indexed points scaled by their weights. For example, weights 0.5, 0.2 and 0.3
  // of (0,0), (10,0) and (0,10) give (2, 3).
  return vgl_point_2d<double>(c.w1 * p[c.i1].x() + c.w2 * p[c.i2].x() + c.w3 * p[c.i3].x(),
                              c.w1 * p[c.i1].y() + c.w2 * p[c.i2].y() + c.w3 * p[c.i3].y());
}

// The pixel of every table entry, in table order, from the chords.
std::vector<vgl_point_2d<int>> table_pixels(const std::vector<ozb_chord>& chords)
{
  // Walks the chords from last to first and each one from start_x to end_x inclusive, which
  // matches the table layout. For example, chords {0,2,0}, {0,1,1} and {0,0,2} give (0,2), (0,1),
  // (1,1), (0,0), (1,0), (2,0).
  std::vector<vgl_point_2d<int>> px;
  for (auto c = chords.rbegin(); c != chords.rend(); ++c)
    for (int x = c->start_x(); x <= c->end_x(); ++x)
      px.push_back(vgl_point_2d<int>(x, c->y()));
  return px;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// lirn_tri_coord

TEST(lirn_tri_coord, weights_by_hand)
{
  const pt_list p = lirn_pts({{0, 0}, {10, 0}, {0, 10}});
  lirn_tri_coord c;
  // A default entry is marked unset by an index of -1.
  EXPECT_EQ(c.i1, -1);
  // For the point (2, 3) in the legs-of-10 triangle, w2 = 2/10 = 0.2, w3 = 3/10 = 0.3 and w1 = 1 -
  // 0.5 = 0.5.
  c.set(2, 3, p, 0, 1, 2, 4);
  EXPECT_EQ(c.i1, 0);
  EXPECT_EQ(c.i2, 1);
  EXPECT_EQ(c.i3, 2);
  EXPECT_EQ(c.triangle, 4);
  EXPECT_FLOAT_EQ(c.w1, 0.5f);
  EXPECT_FLOAT_EQ(c.w2, 0.2f);
  EXPECT_FLOAT_EQ(c.w3, 0.3f);

  std::ostringstream oss;
  oss << c;
  // The text form writes each weight next to its point index, then the triangle number.
  EXPECT_EQ(oss.str(), "lirn_tri_coord: (0.5x0 + 0.2x1 + 0.3x2) Triangle: 4");

  // At a vertex the weight of that vertex is 1.
  const struct
  {
    double x, y;
    float w1, w2, w3;
  } vertices[] = {{0, 0, 1, 0, 0}, {10, 0, 0, 1, 0}, {0, 10, 0, 0, 1}};
  for (const auto& v : vertices)
  {
    c.set(v.x, v.y, p, 0, 1, 2, 0);
    EXPECT_NEAR(c.w1, v.w1, 1e-7);
    EXPECT_NEAR(c.w2, v.w2, 1e-7);
    EXPECT_NEAR(c.w3, v.w3, 1e-7);
  }

  // A point outside gets weights outside [0, 1] that still place it exactly.
  c.set(12, -1, p, 2, 0, 1, 0);
  // The indices are passed rotated (2, 0, 1), so w1 belongs to point 2. The check goes through
  // place, so it does not depend on which slot gets the negative weight.
  EXPECT_LT(std::min(c.w1, std::min(c.w2, c.w3)), 0.0f);
  EXPECT_NEAR(place(c, p).x(), 12, 1e-5);
  EXPECT_NEAR(place(c, p).y(), -1, 1e-5);
}

TEST(lirn_tri_coord_death, flat_triangle_aborts)
{
  const pt_list p = lirn_pts({{0, 0}, {1, 1}, {2, 2}});
  lirn_tri_coord c;
  EXPECT_DEATH(c.set(1, 1, p, 0, 1, 2, 0),
               "lirn_tri_coord::set\\(\\) Illegal data - not sufficiently triangular.\n"
               "i1: 0 i2: 1 i3: 2\n"
               "p1: <vgl_vector_2d 1,1> \n"
               "p2: <vgl_vector_2d 2,2> \n");
}

// ---------------------------------------------------------------------------------------------
// lirn_triangle_test and rasterisation

TEST(lirn_triangle_test, orientation_and_inside)
{
  const vgl_point_2d<double> a(0, 0), b(10, 0), c(0, 10);
  const lirn_triangle_test ccw(a, b, c); // (b - a) x (c - a) > 0: stored as a, c, b
  EXPECT_EQ(ccw.a(), a);
  EXPECT_EQ(ccw.b(), c);
  EXPECT_EQ(ccw.c(), b);
  // Given in the other winding, the points are kept as passed, so both objects end up holding a,
  // c, b.
  const lirn_triangle_test cw(a, c, b);
  EXPECT_EQ(cw.b(), c);
  EXPECT_EQ(cw.c(), b);
  // The bounding box is padded by 0.0001 on every side: 0 - 0.0001 and 10 + 0.0001.
  EXPECT_DOUBLE_EQ(ccw.min_x(), -0.0001);
  EXPECT_DOUBLE_EQ(ccw.max_y(), 10.0001);

  // Vertices and the hypotenuse point (5,5) count as inside, while points 0.01 past any edge are
  // outside, in either winding.
  const struct
  {
    double x, y;
    bool in;
  } cases[] = {{0, 0, true},   {10, 0, true}, {0, 10, true},    {5, 5, true},  {3, 3, true},
               {5.01, 5, false}, {-0.01, 3, false}, {3, -0.01, false}, {11, 0, false}, {10, 10, false}};
  for (const auto& q : cases)
  {
    EXPECT_EQ(ccw.inside(q.x, q.y), q.in) << q.x << "," << q.y;
    EXPECT_EQ(cw.inside(q.x, q.y), q.in) << q.x << "," << q.y;
  }
}

TEST(lirn_fill_triangle, right_triangle_covers_66_pixels_in_either_orientation)
{
  vil_image_view<vxl_byte> m1 = zero_mask(12, 12), m2 = zero_mask(12, 12);
  // Pixels with i + j <= 10 get the value 7, and the other pixels stay 0. That is 11 + 10 + ... +
  // 1 = 66 pixels.
  lirn_fill_triangle(vgl_point_2d<double>(0, 0), vgl_point_2d<double>(10, 0), vgl_point_2d<double>(0, 10), m1, 7);
  // The same triangle with its vertices reversed must give an identical mask.
  lirn_fill_triangle(vgl_point_2d<double>(0, 10), vgl_point_2d<double>(10, 0), vgl_point_2d<double>(0, 0), m2, 7);
  EXPECT_EQ(count_set(m1), 66);
  for (unsigned j = 0; j < 12; ++j)
    for (unsigned i = 0; i < 12; ++i)
    {
      EXPECT_EQ(m1(i, j), (i + j <= 10) ? 7 : 0) << i << "," << j;
      EXPECT_EQ(m1(i, j), m2(i, j));
    }

  // Parts of a triangle off the mask are left out; far-off points write nothing.
  vil_image_view<vxl_byte> m3 = zero_mask(4, 4);
  // This triangle covers the whole 4x4 mask, so all 16 pixels are set and nothing is written past
  // the image.
  lirn_fill_triangle(vgl_point_2d<double>(-5, -5), vgl_point_2d<double>(20, 0), vgl_point_2d<double>(0, 20), m3, 1);
  EXPECT_EQ(count_set(m3), 16);
  vil_image_view<vxl_byte> m4 = zero_mask(4, 4);
  // Huge and NaN coordinates must leave the mask untouched.
  lirn_fill_triangle(vgl_point_2d<double>(1e300, 0), vgl_point_2d<double>(NAN, 0), vgl_point_2d<double>(0, 1e20), m4,
                     1);
  EXPECT_EQ(count_set(m4), 0);
}

TEST(lirn_mask_to_chords, runs_in_row_order)
{
  vil_image_view<vxl_byte> m = zero_mask(6, 3);
  const char* rows[] = {"11.1.1", "......", ".1111."};
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 6; ++i)
      m(i, j) = rows[j][i] == '1' ? 3 : 0;
  // The vector starts with five stale chords, and the call replaces them.
  std::vector<ozb_chord> chords(5);
  lirn_mask_to_chords(chords, m);
  // Each chord is {start_x, end_x, y}. Runs go left to right within a row and rows go top to
  // bottom, and the empty row 1 yields no chord.
  const std::vector<ozb_chord> expected = {{0, 1, 0}, {3, 3, 0}, {5, 5, 0}, {1, 4, 2}};
  EXPECT_EQ(chords, expected);
}

TEST(lirn_triangles_to_chords, one_triangle_and_a_square_in_two)
{
  std::vector<ozb_chord> chords;
  lirn_triangles_to_chords(chords, tri_list{{0, 1, 2}}, lirn_pts({{0, 0}, {10, 0}, {0, 10}}));
  ASSERT_EQ(chords.size(), 11u);
  // There is one chord per row, y = 0..10, each spanning x from 0 to 10 - y.
  for (int y = 0; y <= 10; ++y)
    EXPECT_EQ(chords[y], ozb_chord(0, 10 - y, y));

  // Away from the origin, with non-integer corners: the pixels of [100.5, 104.5] x [-7.5, -4.5].
  lirn_triangles_to_chords(chords, tri_list{{0, 1, 2}, {0, 2, 3}},
                           lirn_pts({{100.5, -7.5}, {104.5, -7.5}, {104.5, -4.5}, {100.5, -4.5}}));
  // Pixel centres inside [100.5, 104.5] x [-7.5, -4.5] are x 101..104 and y -7..-5. The two
  // triangles sharing the diagonal merge into one chord per row.
  const std::vector<ozb_chord> expected = {{101, 104, -7}, {101, 104, -6}, {101, 104, -5}};
  EXPECT_EQ(chords, expected);

  // With no triangles the chords left by the previous call are cleared.
  lirn_triangles_to_chords(chords, tri_list(), lirn_pts({{1, 1}}));
  EXPECT_TRUE(chords.empty());
}

TEST(lirn_triangles_to_chords, bad_indices_and_far_points_cover_nothing)
{
  std::vector<ozb_chord> chords = {{0, 0, 0}};
  testing::internal::CaptureStderr();
  // Triangle 0 refers to point 5 of 3, so it is reported and skipped. Triangle 1 is still
  // rasterised into its x + y <= 2 rows.
  lirn_triangles_to_chords(chords, tri_list{{0, 1, 5}, {0, 1, 2}}, lirn_pts({{0, 0}, {2, 0}, {0, 2}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lirn_triangles_to_chords() Triangle 0 uses point index 5 outside 0..2\n");
  EXPECT_EQ(chords, (std::vector<ozb_chord>{{0, 2, 0}, {0, 1, 1}, {0, 0, 2}}));

  testing::internal::CaptureStderr();
  // A coordinate of 2e9 and a NaN leave no usable pixels. This is reported, and the chords are
  // emptied.
  lirn_triangles_to_chords(chords, tri_list{{0, 1, 2}}, lirn_pts({{0, 0}, {2e9, 0}, {0, NAN}}));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no pixels covered"), std::string::npos);
  EXPECT_TRUE(chords.empty());
}

TEST(lirn_chords_box, bounds)
{
  EXPECT_TRUE(lirn_chords_box(std::vector<ozb_chord>()).is_empty());
  // With a null pointer and a count of 0 the box has min_x 1 > max_x 0, meaning an empty box.
  EXPECT_EQ(lirn_chords_box(nullptr, 0).min_x(), 1);
  EXPECT_EQ(lirn_chords_box(nullptr, 0).max_x(), 0);
  const std::vector<ozb_chord> chords = {{3, 5, -2}, {-1, 2, 0}, {4, 9, 7}};
  const vgl_box_2d<int> b = lirn_chords_box(chords);
  EXPECT_EQ(b.min_x(), -1);
  EXPECT_EQ(b.max_x(), 9);
  EXPECT_EQ(b.min_y(), -2);
  EXPECT_EQ(b.max_y(), 7);
  EXPECT_EQ(lirn_chords_box(&chords[0], 1).max_y(), -2); // only the first chord counts
}

// ---------------------------------------------------------------------------------------------
// Sample tables

TEST(lirn_calc_tri_coords, single_triangle_table_by_hand)
{
  const pt_list p = lirn_pts({{0, 0}, {2, 0}, {0, 2}});
  const tri_list tris = {{0, 1, 2}};
  std::vector<ozb_chord> chords;
  lirn_triangles_to_chords(chords, tris, p);
  ASSERT_EQ(chords, (std::vector<ozb_chord>{{0, 2, 0}, {0, 1, 1}, {0, 0, 2}}));

  std::vector<lirn_tri_coord> table;
  // The call returns true here, where every pixel falls inside some triangle.
  EXPECT_TRUE(lirn_calc_tri_coords(table, chords, p, tris));
  // From the last chord to the first, each from start_x to end_x.
  const int pixels[6][2] = {{0, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {2, 0}};
  ASSERT_EQ(table.size(), 6u);
  for (int k = 0; k < 6; ++k)
  {
    const double x = pixels[k][0], y = pixels[k][1];
    SCOPED_TRACE(k);
    EXPECT_EQ(table[k].triangle, 0);
    EXPECT_EQ(table[k].i1, 0);
    // With point 0 at the origin and legs of 2, w2 = x/2 and w3 = y/2. For example, pixel (1,1)
    // gets w2 = w3 = 0.5 and w1 = 0.
    EXPECT_FLOAT_EQ(table[k].w2, float(x / 2));
    EXPECT_FLOAT_EQ(table[k].w3, float(y / 2));
    EXPECT_NEAR(table[k].w1 + table[k].w2 + table[k].w3, 1.0f, 1e-6);
  }
}

TEST(lirn_calc_tri_coords, square_split_in_two_gives_edge_pixels_to_the_first_triangle)
{
  const pt_list p = lirn_pts({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  for (int order = 0; order < 2; ++order)
  {
    SCOPED_TRACE(order);
    const tri_list tris = order == 0 ? tri_list{{0, 1, 2}, {0, 2, 3}} : tri_list{{0, 2, 3}, {0, 1, 2}};
    const int lower = order == 0 ? 0 : 1; // index of the triangle below the diagonal y = x
    std::vector<ozb_chord> chords;
    lirn_triangles_to_chords(chords, tris, p);
    ASSERT_EQ(chords, (std::vector<ozb_chord>{{0, 2, 0}, {0, 2, 1}, {0, 2, 2}}));
    std::vector<lirn_tri_coord> table;
    EXPECT_TRUE(lirn_calc_tri_coords(table, chords, p, tris));
    // Pairs each table entry with its pixel, so ownership can be checked per pixel.
    const std::vector<vgl_point_2d<int>> px = table_pixels(chords);
    ASSERT_EQ(table.size(), 9u);
    for (std::size_t k = 0; k < 9; ++k)
    {
      const int x = px[k].x(), y = px[k].y();
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      // Pixels strictly below y = x belong to the lower triangle and pixels above to the other.
      // With order 1, (1,0) goes to 1, (0,1) to 0, and the diagonal pixel (1,1) to 0, the first
      // listed.
      const int owner = (y < x) ? lower : (y > x) ? 1 - lower : 0; // the diagonal goes to triangle 0
      EXPECT_EQ(table[k].triangle, owner);
      const lirn_tri_vertices& t = tris[owner];
      // The entry takes the owner's indices in that triangle's stored order.
      EXPECT_EQ(table[k].i1, t.v1);
      EXPECT_EQ(table[k].i2, t.v2);
      EXPECT_EQ(table[k].i3, t.v3);
      EXPECT_NEAR(table[k].w1 + table[k].w2 + table[k].w3, 1.0, 1e-6);
      for (float w : {table[k].w1, table[k].w2, table[k].w3})
      {
        // For pixels inside their triangle the weights stay within [0, 1], up to float error.
        EXPECT_GE(w, -1e-6);
        EXPECT_LE(w, 1 + 1e-6);
      }
      EXPECT_NEAR(place(table[k], p).x(), x, 1e-6);
      EXPECT_NEAR(place(table[k], p).y(), y, 1e-6);
    }
  }
  // A pixel above the diagonal, by hand: (0, 1) in triangle (0, 2, 3) has weights 0.5, 0, 0.5.
  std::vector<lirn_tri_coord> table;
  // Gives one entry per listed point instead of per chord pixel.
  lirn_calc_tri_coords_at_points(table, lirn_pts({{0, 1}}), p, tri_list{{0, 1, 2}, {0, 2, 3}});
  EXPECT_EQ(table[0].triangle, 1);
  EXPECT_FLOAT_EQ(table[0].w1, 0.5f);
  EXPECT_FLOAT_EQ(table[0].w2, 0.0f);
  EXPECT_FLOAT_EQ(table[0].w3, 0.5f);
}

TEST(lirn_calc_tri_coords, pixel_outside_every_triangle_takes_the_nearest)
{
  const pt_list p = lirn_pts({{0, 0}, {2, 0}, {0, 2}, {10, 0}, {12, 0}, {10, 2}});
  const tri_list tris = {{0, 1, 2}, {3, 4, 5}};
  // The chords are hand-built, with (0,0) in triangle 0 and (8,1) in neither triangle.
  const std::vector<ozb_chord> chords = {{0, 0, 0}, {8, 8, 1}};
  std::vector<lirn_tri_coord> table;
  // Returns false because one pixel lies outside every triangle, yet that pixel still gets an
  // entry.
  EXPECT_FALSE(lirn_calc_tri_coords(table, chords, p, tris));
  ASSERT_EQ(table.size(), 2u);
  // The table runs opposite to the chords, so table[1] is the pixel of chord 0.
  EXPECT_EQ(table[1].triangle, 0); // (0, 0) is inside triangle 0
  EXPECT_EQ(table[0].triangle, 1); // (8, 1) is nearest to the centroid of triangle 1
  // The centroids are (0.67, 0.67) and (10.67, 0.67), so (8,1) goes to triangle 1. Its weights
  // extrapolate, leaving one of them negative.
  EXPECT_LT(std::min(table[0].w1, std::min(table[0].w2, table[0].w3)), 0.0f);
  EXPECT_NEAR(place(table[0], p).x(), 8, 1e-5);
  EXPECT_NEAR(place(table[0], p).y(), 1, 1e-5);

  // Equally near centroids: the first triangle wins.
  const std::vector<lirn_triangle_test> tests = {
    lirn_triangle_test(vgl_point_2d<double>(-3, 0), vgl_point_2d<double>(-3, 3), vgl_point_2d<double>(-6, 0)),
    lirn_triangle_test(vgl_point_2d<double>(3, 0), vgl_point_2d<double>(3, 3), vgl_point_2d<double>(6, 0))};
  // The centroids are (-4, 1) and (4, 1), both 4 away from (0,1). The tie goes to index 0.
  EXPECT_EQ(lirn_nearest_triangle(0, 1, tests), 0);
  EXPECT_EQ(lirn_nearest_triangle(5, 1, tests), 1);
  // find_triangle returns -1 when no triangle contains the point. (4,1) satisfies x >= 3 and x + y
  // <= 6, so it lies inside triangle 1.
  EXPECT_EQ(lirn_find_triangle(0, 1, tests), -1);
  EXPECT_EQ(lirn_find_triangle(4, 1, tests), 1);
  // With no triangles there is nothing to pick, so the result is -1.
  EXPECT_EQ(lirn_nearest_triangle(0, 0, std::vector<lirn_triangle_test>()), -1);
}

TEST(lirn_calc_tri_coords, empty_chords_and_no_triangles)
{
  const pt_list p = lirn_pts({{0, 0}, {2, 0}, {0, 2}});
  std::vector<lirn_tri_coord> table(3);
  // Empty chords empty a table that held 3 entries, and the call returns true.
  EXPECT_TRUE(lirn_calc_tri_coords(table, std::vector<ozb_chord>(), p, tri_list{{0, 1, 2}}));
  EXPECT_TRUE(table.empty());

  // Without triangles the table is sized but keeps its entries.
  lirn_tri_coord kept;
  kept.set(0, 0, p, 0, 1, 2, 0);
  table.assign(1, kept);
  // The table grows to one entry per pixel (2). The old entry is untouched, and the added one is
  // default with i1 -1.
  EXPECT_TRUE(lirn_calc_tri_coords(table, std::vector<ozb_chord>{{0, 1, 0}}, p, tri_list()));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], kept);
  EXPECT_EQ(table[1].i1, -1);
}

TEST(lirn_calc_tri_coords, flat_triangles_own_no_pixels)
{
  // Triangle 0 is flat (its points lie on y = 0); the pixels on that line go to triangle 1.
  const pt_list p = lirn_pts({{0, 0}, {1, 0}, {2, 0}, {2, 2}});
  const tri_list tris = {{0, 1, 2}, {0, 2, 3}};
  std::vector<ozb_chord> chords;
  lirn_triangles_to_chords(chords, tris, p);
  std::vector<lirn_tri_coord> table;
  // Returns false although all 6 pixels (y <= x over rows 0..2) are assigned to triangle 1.
  EXPECT_FALSE(lirn_calc_tri_coords(table, chords, p, tris));
  ASSERT_EQ(table.size(), 6u);
  for (const lirn_tri_coord& c : table)
    EXPECT_EQ(c.triangle, 1);

  // Only flat triangles: each pixel takes the nearest one at the place of its first point.
  const pt_list line = lirn_pts({{0, 0}, {1, 0}, {2, 0}});
  // The triangle is listed as (1, 0, 2), so its first point is index 1, and every pixel x = 0, 1,
  // 2 gets the weights of that point alone.
  lirn_calc_tri_coords(table, std::vector<ozb_chord>{{0, 2, 0}}, line, tri_list{{1, 0, 2}});
  ASSERT_EQ(table.size(), 3u);
  for (const lirn_tri_coord& c : table)
  {
    EXPECT_EQ(c.triangle, 0);
    EXPECT_EQ(c.i1, 1);
    EXPECT_EQ(c.w1, 1.0f);
    EXPECT_EQ(c.w2, 0.0f);
  }
}

TEST(lirn_calc_tri_coords, triangles_with_bad_indices_are_reported_and_left_out)
{
  const pt_list p = lirn_pts({{0, 0}, {2, 0}, {0, 2}});
  std::vector<lirn_tri_coord> table;
  testing::internal::CaptureStderr();
  // The message carries the function name as a prefix. Triangle 0 is left out, so both pixels go
  // to triangle 1.
  EXPECT_FALSE(lirn_calc_tri_coords(table, std::vector<ozb_chord>{{0, 1, 0}}, p, tri_list{{0, 1, 3}, {0, 1, 2}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lirn_calc_tri_coords() Triangle 0 uses point index 3 outside 0..2\n");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].triangle, 1);
  EXPECT_EQ(table[1].triangle, 1);
  // Every index is at most 2, so a limit of 3 points passes and a limit of 2 fails.
  EXPECT_TRUE(lirn_tri_coords_in_range(table, 3));
  EXPECT_FALSE(lirn_tri_coords_in_range(table, 2));
}

TEST(lirn_calc_tri_coords_at_points, entry_per_point)
{
  const pt_list p = lirn_pts({{0, 0}, {4, 0}, {0, 4}});
  std::vector<lirn_tri_coord> table(7);
  // In the legs-of-4 triangle, (1,1) gives w2 = 1/4 and (0.5, 2.5) gives w3 = 2.5/4 = 0.625. The
  // table shrinks from 7 entries to 2.
  EXPECT_TRUE(lirn_calc_tri_coords_at_points(table, lirn_pts({{1, 1}, {0.5, 2.5}}), p, tri_list{{0, 1, 2}}));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_FLOAT_EQ(table[0].w2, 0.25f);
  EXPECT_FLOAT_EQ(table[1].w3, 0.625f);
  // (5,5) lies outside the triangle, so the call returns false but still stores weights that place
  // the point.
  EXPECT_FALSE(lirn_calc_tri_coords_at_points(table, lirn_pts({{1, 1}, {5, 5}}), p, tri_list{{0, 1, 2}}));
  EXPECT_NEAR(place(table[1], p).x(), 5, 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(lirn_tri_coord, table_record_bytes_written_by_hand)
{
  // The fields are set directly so the record bytes can be predicted.
  lirn_tri_coord c;
  c.i1 = 0;
  c.i2 = 1;
  c.i3 = 2;
  c.w1 = 0.5f;
  c.w2 = 0.25f;
  c.w3 = 0.25f;
  c.triangle = 3;
  const std::vector<lirn_tri_coord> table = {c};
  // short 2, count 1, flag false, three ints, three 4-byte floats, one int.
  const std::string expected = lirn_bytes({0x82, 0x81, 0x00, 0x80, 0x81, 0x82}) +
                               lirn_bytes({0x00, 0x00, 0x00, 0x3F}) + lirn_bytes({0x00, 0x00, 0x80, 0x3E}) +
                               lirn_bytes({0x00, 0x00, 0x80, 0x3E}) + lirn_bytes({0x83});
  EXPECT_EQ(lirn_record_of(table), expected);
  // An empty table writes only its version and count.
  EXPECT_EQ(lirn_record_of(std::vector<lirn_tri_coord>()), lirn_bytes({0x82, 0x80}));

  // The header comes before the record because vsl_b_istream reads it on construction.
  std::istringstream iss(lirn_header() + expected);
  vsl_b_istream is(&iss);
  std::vector<lirn_tri_coord> back;
  vsl_b_read(is, back);
  ASSERT_TRUE(!!is);
  EXPECT_EQ(back, table);
}

TEST(lirn_tri_coord, computed_table_round_trip)
{
  const pt_list p = lirn_pts({{0.3, 0.1}, {7.9, 1.2}, {6.5, 8.8}, {-0.7, 6.1}});
  const tri_list tris = {{0, 1, 2}, {0, 2, 3}};
  std::vector<ozb_chord> chords;
  lirn_triangles_to_chords(chords, tris, p);
  std::vector<lirn_tri_coord> table;
  lirn_calc_tri_coords(table, chords, p, tris);
  // A four-point patch with non-integer corners gives a table of more than 40 entries, and it must
  // come back equal.
  ASSERT_GT(table.size(), 40u);

  std::istringstream iss(lirn_header() + lirn_record_of(table));
  vsl_b_istream is(&iss);
  std::vector<lirn_tri_coord> back;
  vsl_b_read(is, back);
  ASSERT_TRUE(!!is);
  EXPECT_EQ(back, table);
}

TEST(lirn_tri_coord, version_1_and_damaged_table_records)
{
  const std::string entry = lirn_bytes({0x80, 0x81, 0x82}) + lirn_float_bytes(1) + lirn_float_bytes(0) +
                            lirn_float_bytes(0) + lirn_bytes({0x80});
  {
    // A version-1 record is still accepted. Any diagnostic it prints is captured and dropped.
    std::istringstream iss(lirn_header() + lirn_bytes({0x81, 0x81}) + entry);
    vsl_b_istream is(&iss);
    std::vector<lirn_tri_coord> back;
    testing::internal::CaptureStderr();
    vsl_b_read(is, back);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(!!is);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].i3, 2);
    EXPECT_EQ(back[0].w1, 1.0f);
  }
  struct bad_case
  {
    const char* what;
    std::string rec;
    std::string message;
  };
  // Each damaged record must leave the stream bad, leave the table unchanged and print text
  // containing the given message.
  const std::vector<bad_case> cases = {
    {"version 3", lirn_bytes({0x83, 0x81, 0x00}) + entry,
     "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n           Unknown version number 3\n"},
    {"truncated", lirn_bytes({0x82, 0x82, 0x00}) + entry + entry.substr(0, 9), ""},
    {"flag true", lirn_bytes({0x82, 0x81, 0xFF}) + entry, "vsl_block_binary_read"},
    {"count beyond the data", lirn_bytes({0x82, 0x00, 0x00, 0x81, 0x00}) + entry, "more than the stream holds"},
  };
  for (const bad_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::istringstream iss(lirn_header() + c.rec);
    vsl_b_istream is(&iss);
    std::vector<lirn_tri_coord> table(2);
    testing::internal::CaptureStderr();
    vsl_b_read(is, table);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(iss.bad());
    // A failed read leaves the two-entry table as it was.
    EXPECT_EQ(table.size(), 2u);
    // An empty message is found at position 0, so the truncated case checks only the stream state.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}
