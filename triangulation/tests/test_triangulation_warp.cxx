// Piecewise-affine triangulation warp: maps, fill routines and the warp of whole images.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vil/vil_bilin_interp.h>

#include "../lirn_triangle_chords.h"
#include "../lirn_triangulation_warp.h"
#include "lirn_test_util.h"

namespace
{
typedef vgl_point_2d<double> pt;
typedef std::vector<pt> pt_list;
typedef std::vector<lirn_tri_vertices> tri_list;

// This builds an ni x nj image with np planes, every pixel set to value. It serves as a background
// that shows which pixels a warp wrote.
template <class T>
fenk_image_2d_of<T> filled(unsigned ni, unsigned nj, unsigned np, T value)
{
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = value;
  return im;
}

// A byte image whose pixels tell where they are: 10 j + i + 20 p.
fenk_image_2d_of<vxl_byte> index_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  // Each pixel is unique within a plane, so a copied value shows which source pixel it came from.
  // For example, pixel (3, 2) of plane 1 holds 20 + 3 + 20 = 43.
  fenk_image_2d_of<vxl_byte> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = vxl_byte(10 * j + i + 20 * p);
  return im;
}

// A smooth float image.
fenk_image_2d_of<float> smooth_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  // The sine and cosine terms keep the image from being affine, so bilinear reads differ from
  // exact affine values between pixels. The 7·p term makes each plane distinct.
  fenk_image_2d_of<float> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = float(3.0 * i + 2.0 * j + 40.0 * std::sin(0.3 * i) * std::cos(0.2 * j) + 7.0 * p);
  return im;
}

// The pixels (x, y) of an ni x nj image that the chords of the triangles of points cover.
std::set<std::pair<int, int>> covered(const pt_list& q, const tri_list& tris, int ni, int nj)
{
  // This predicts the pixels a warp should write by scanning each destination triangle with
  // lirn_triangle_chords row by row. It keeps only pixels inside the ni x nj image.
  std::set<std::pair<int, int>> s;
  for (const lirn_tri_vertices& t : tris)
  {
    const lirn_triangle_chords c(q[t.v1], q[t.v2], q[t.v3]);
    for (int y = c.min_row(); y <= c.max_row(); ++y)
    {
      const ozb_chord ch = c.chord(y);
      for (int x = ch.start_x(); x <= ch.end_x(); ++x)
        if (x >= 0 && y >= 0 && x < ni && y < nj)
          s.insert(std::make_pair(x, y));
    }
  }
  return s;
}

// These are two triangles over four points, sharing the diagonal from point 0 to point 2.
const tri_list square_tris = {{0, 1, 2}, {0, 2, 3}};
typedef lirn_triangulation_warp<float, float> float_warp;
} // namespace

// ---------------------------------------------------------------------------------------------
// Maps

TEST(lirn_triangle_affine_map, sends_each_vertex_onto_its_partner)
{
  const pt P1(1, 2), P2(9, 3), P3(4, 11), Q1(-3, 5), Q2(20, 1.5), Q3(7.25, 30);
  lirn_affine_coeffs a;
  // The coefficients map (x, y) to (axx·x + axy·y + ax0, ayx·x + ayy·y + ay0), and each P vertex
  // must land on its Q partner within 1e-12.
  ASSERT_TRUE(lirn_triangle_affine_map(P1, P2, P3, Q1, Q2, Q3, a));
  const pt P[3] = {P1, P2, P3}, Q[3] = {Q1, Q2, Q3};
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_NEAR(a.axx * P[k].x() + a.axy * P[k].y() + a.ax0, Q[k].x(), 1e-12);
    EXPECT_NEAR(a.ayx * P[k].x() + a.ayy * P[k].y() + a.ay0, Q[k].y(), 1e-12);
  }

  // A translation by (0.5, 0) of (0, 0), (3, 0), (0, 3) comes out exact.
  ASSERT_TRUE(lirn_triangle_affine_map(pt(0, 0), pt(3, 0), pt(0, 3), pt(0.5, 0), pt(3.5, 0), pt(0.5, 3), a));
  // Exact equality is checked here, not EXPECT_NEAR, so this translation must come out with no
  // rounding at all. The rounding test for byte values depends on that.
  EXPECT_EQ(a.axx, 1.0);
  EXPECT_EQ(a.axy, 0.0);
  EXPECT_EQ(a.ax0, 0.5);
  EXPECT_EQ(a.ayx, 0.0);
  EXPECT_EQ(a.ayy, 1.0);
  EXPECT_EQ(a.ay0, 0.0);
}

TEST(lirn_triangle_affine_map, thin_triangles_map_along_their_longest_edge)
{
  lirn_affine_coeffs a;
  // Points on one line: the longest edge is P1-P3, mapped onto Q1-Q3.
  ASSERT_TRUE(lirn_triangle_affine_map(pt(1, 1), pt(5, 1), pt(9, 1), pt(1, 1), pt(100, 100), pt(9, 9), a));
  for (double x : {1.0, 3.0, 9.0})
  {
    EXPECT_NEAR(a.axx * x + a.axy * 1 + a.ax0, x, 1e-12);
    EXPECT_NEAR(a.ayx * x + a.ayy * 1 + a.ay0, x, 1e-12);
  }
  // Area below 1.5 square pixels counts as thin: here the longest edge is P2-P3.
  ASSERT_TRUE(lirn_triangle_affine_map(pt(0, 0), pt(1, 0), pt(0.5, 2.5), pt(0, 0), pt(10, 0), pt(20, 0), a));
  EXPECT_NEAR(a.axx * 1 + a.axy * 0 + a.ax0, 10, 1e-12);
  EXPECT_NEAR(a.axx * 0.5 + a.axy * 2.5 + a.ax0, 20, 1e-12);

  // Three equal corners, or an edge of zero length, give no map, and the call returns false.
  EXPECT_FALSE(lirn_triangle_affine_map(pt(2, 2), pt(2, 2), pt(2, 2), pt(0, 0), pt(1, 0), pt(0, 1), a));
  EXPECT_FALSE(lirn_edge_affine_map(pt(2, 2), pt(2, 2), pt(0, 0), pt(1, 0), a));

  // Along an edge a point is projected onto it.
  ASSERT_TRUE(lirn_edge_affine_map(pt(0, 0), pt(2, 0), pt(10, 10), pt(10, 20), a));
  EXPECT_NEAR(a.axx * 1 + a.axy * 7 + a.ax0, 10, 1e-12);
  EXPECT_NEAR(a.ayx * 1 + a.ayy * 7 + a.ay0, 15, 1e-12);
}

TEST(lirn_triangle_in_image, bounds_are_inclusive)
{
  // For a 10 x 5 image the allowed corners are x in [0, 9] and y in [0, 4], both ends included.
  // Any corner past them, such as 9.01, -0.1 or 4.5, or a NaN, fails.
  EXPECT_TRUE(lirn_triangle_in_image(pt(0, 0), pt(9, 0), pt(9, 4), 10, 5));
  EXPECT_FALSE(lirn_triangle_in_image(pt(0, 0), pt(9.01, 0), pt(9, 4), 10, 5));
  EXPECT_FALSE(lirn_triangle_in_image(pt(-0.1, 0), pt(9, 0), pt(9, 4), 10, 5));
  EXPECT_FALSE(lirn_triangle_in_image(pt(0, 0), pt(9, 0), pt(9, 4.5), 10, 5));
  EXPECT_FALSE(lirn_triangle_in_image(pt(0, 0), pt(9, NAN), pt(9, 4), 10, 5));
}

// ---------------------------------------------------------------------------------------------
// Warp

TEST(lirn_triangulation_warp, equal_points_copy_the_covered_pixels)
{
  const fenk_image_2d_of<vxl_byte> src = index_image(10, 10);
  // The background of 255 never occurs in index_image(10, 10), whose largest value is 99, so an
  // unwritten pixel cannot pass for a copied one.
  fenk_image_2d_of<vxl_byte> dest = filled<vxl_byte>(10, 10, 1, 255);
  const pt_list q = lirn_pts({{1, 1}, {8, 1.5}, {8.5, 8}, {1, 8}});
  lirn_triangulation_warp<vxl_byte, vxl_byte> w;
  w.warp(dest, q, src, q, square_tris, false);
  const std::set<std::pair<int, int>> cov = covered(q, square_tris, 10, 10);
  EXPECT_GT(cov.size(), 40u);
  for (unsigned j = 0; j < 10; ++j)
    for (unsigned i = 0; i < 10; ++i)
    {
      const bool in = cov.count(std::make_pair(int(i), int(j))) > 0;
      EXPECT_EQ(dest.image()(i, j), in ? src.image()(i, j) : 255) << i << "," << j;
    }
}

TEST(lirn_triangulation_warp, an_affine_map_reproduces_affine_resampling)
{
  // dest = A(src) with A(p) = M p + t; each covered dest pixel holds src at A^-1 of the pixel.
  const double m00 = 1.2, m01 = 0.3, m10 = -0.2, m11 = 0.9, tx = 5, ty = 8;
  const pt_list p = lirn_pts({{2, 2}, {36, 3}, {35, 27}, {3, 26}, {20, 14}});
  pt_list q;
  for (const pt& s : p)
    q.push_back(pt(m00 * s.x() + m01 * s.y() + tx, m10 * s.x() + m11 * s.y() + ty));
  const tri_list tris = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
  const fenk_image_2d_of<float> src = smooth_image(40, 30, 2);
  // For this matrix det = 1.2·0.9 - 0.3·(-0.2) = 1.14, and it is used to invert A at each
  // destination pixel.
  const double det = m00 * m11 - m01 * m10;

  for (bool bilinear : {true, false})
  {
    SCOPED_TRACE(bilinear ? "bilinear" : "nearest");
    fenk_image_2d_of<float> dest = filled<float>(60, 50, 2, -1.0f);
    lirn_triangulation_warp<float, float> w;
    w.warp(dest, q, src, p, tris, bilinear);
    const std::set<std::pair<int, int>> cov = covered(q, tris, 60, 50);
    EXPECT_GT(cov.size(), 800u);
    for (unsigned j = 0; j < 50; ++j)
      for (unsigned i = 0; i < 60; ++i)
      {
        const bool in = cov.count(std::make_pair(int(i), int(j))) > 0;
        for (unsigned pl = 0; pl < 2; ++pl)
        {
          if (!in)
          {
            EXPECT_EQ(dest.image()(i, j, pl), -1.0f) << i << "," << j;
            continue;
          }
          const double dx = i - tx, dy = j - ty;
          // This applies the 2x2 inverse to (i - tx, j - ty) to find the source place that
          // destination pixel (i, j) reads.
          const double X = (m11 * dx - m01 * dy) / det, Y = (-m10 * dx + m00 * dy) / det;
          double expected;
          if (bilinear)
            expected = vil_bilin_interp_safe(src.image(), X, Y, pl);
          else
          {
            // The nearest pixel is taken by truncating X + 0.5. For example, X = -0.7 gives
            // int(-0.2) = 0, so places down to just past -1.5 still read column 0; places further
            // out count as 0.
            const int ix = int(X + 0.5), iy = int(Y + 0.5);
            expected = (X + 0.5 > -1 && Y + 0.5 > -1 && ix < 40 && iy < 30) ? src.image()(ix, iy, pl) : 0.0;
          }
          EXPECT_NEAR(dest.image()(i, j, pl), expected, 1e-3) << i << "," << j << " X " << X << " Y " << Y;
        }
      }
  }
}

TEST(lirn_triangulation_warp, points_are_mapped_through_the_image_transforms)
{
  const fenk_image_2d_of<float> src_plain = smooth_image(30, 30);
  const pt_list p_im = lirn_pts({{2, 3}, {25, 4}, {24, 26}, {3, 25}});
  const pt_list q_im = lirn_pts({{1, 1}, {17, 2}, {18, 16}, {2, 18}});

  fenk_image_2d_of<float> expected = filled<float>(20, 20, 1, -5.0f);
  lirn_triangulation_warp<float, float> w;
  w.warp(expected, q_im, src_plain, p_im, square_tris, true);

  // The same pixels and transforms that place the world points on them.
  fenk_image_2d_of<float> src(src_plain.image(), fenk_transform_2d());
  // The source's world points are the image points put through the inverse of (2x + 1, 4y - 2).
  // For example, image (2, 3) becomes world (0.5, 1.25). The warp must undo this before it reads.
  src.world_to_image().set_zoom_only(2.0, 4.0, 1.0, -2.0); // image = (2 x + 1, 4 y - 2)
  pt_list p_world;
  for (const pt& s : p_im)
    p_world.push_back(pt((s.x() - 1.0) / 2.0, (s.y() + 2.0) / 4.0));
  fenk_image_2d_of<float> dest = filled<float>(20, 20, 1, -5.0f);
  dest.set_valid_region(3, 20, -4, 20); // world (3, -4) is pixel (0, 0)
  pt_list q_world;
  for (const pt& s : q_im)
    q_world.push_back(pt(s.x() + 3, s.y() - 4));
  // The image is refilled after set_valid_region, so the pixels the warp skips hold -5, as in
  // expected.
  dest.image().fill(-5.0f);
  w.warp(dest, q_world, src, p_world, square_tris, true);

  for (unsigned j = 0; j < 20; ++j)
    for (unsigned i = 0; i < 20; ++i)
      EXPECT_NEAR(dest.image()(i, j), expected.image()(i, j), 1e-3) << i << "," << j;
  // This makes sure the warp wrote something, so the comparison above is not just two backgrounds
  // matching.
  EXPECT_NE(expected.image()(10, 10), -5.0f);
}

TEST(lirn_triangulation_warp, source_points_off_the_image_are_reported_and_read_as_zero)
{
  const fenk_image_2d_of<vxl_byte> src = index_image(10, 10);
  const pt_list q = lirn_pts({{1, 1}, {8, 1}, {8, 8}, {1, 8}});
  const pt_list p = lirn_pts({{-0.1, 1}, {8, 1}, {8, 8}, {1, 8}});
  fenk_image_2d_of<vxl_byte> dest = filled<vxl_byte>(10, 10, 1, 255);
  lirn_triangulation_warp<vxl_byte, vxl_byte> w;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  w.warp(dest, q, src, p, square_tris, false);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Source points not all in source image\n");
  EXPECT_EQ(out, "Point from <vgl_point_2d -0.1,1> <vgl_point_2d 8,1> <vgl_point_2d 8,8> "
                 " outside image [0..9][0..9]\n");
  EXPECT_EQ(dest.image()(5, 5), src.image()(5, 5)); // drawn all the same
  // Destination (1,1) maps to source (-0.1, 1), and the nearest-pixel read rounds that to column
  // 0. The out-of-range corner is reported, but the triangle is still drawn.
  EXPECT_EQ(dest.image()(1, 1), src.image()(0, 1)); // -0.1 rounds to column 0

  // A source triangle far off the image: its pixels get 0, with either interpolation.
  const pt_list far = lirn_pts({{-30, 1}, {8, 1}, {8, 8}, {-30, 8}});
  for (bool bilinear : {false, true})
  {
    fenk_image_2d_of<vxl_byte> d2 = filled<vxl_byte>(10, 10, 1, 255);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    w.warp(d2, q, src, far, square_tris, bilinear);
    testing::internal::GetCapturedStdout();
    const std::string e2 = testing::internal::GetCapturedStderr();
    // A bilinear warp prints nothing for off-image source points. Either way, pixels whose source
    // place is off the image get 0, while dest (0,0), outside both triangles, keeps 255.
    EXPECT_EQ(e2.empty(), bilinear); // only nearest-pixel warps test the source points
    EXPECT_EQ(d2.image()(1, 4), 0);  // source column -30
    EXPECT_EQ(d2.image()(8, 4), src.image()(8, 4));
    EXPECT_EQ(d2.image()(0, 0), 255);
  }
}

TEST(lirn_triangulation_warp, triangle_past_the_left_edge_uses_each_columns_own_place)
{
  // Destination points cross column 0; the source is the destination shifted by 5 columns.
  const pt_list q = lirn_pts({{-3, 1}, {6, 1}, {6, 8}, {-3, 8}});
  // Each destination pixel (i, j) should read source (i + 5, j), including columns whose triangle
  // started left of column 0.
  pt_list p;
  for (const pt& s : q)
    p.push_back(pt(s.x() + 5, s.y()));
  const fenk_image_2d_of<vxl_byte> src_b = index_image(16, 10);
  fenk_image_2d_of<float> src_f(16, 10, 1);
  for (unsigned j = 0; j < 10; ++j)
    for (unsigned i = 0; i < 16; ++i)
      src_f.image()(i, j) = float(src_b.image()(i, j)) + 0.25f;
  for (bool bilinear : {false, true})
  {
    SCOPED_TRACE(bilinear);
    fenk_image_2d_of<vxl_byte> db = filled<vxl_byte>(10, 10, 1, 255);
    fenk_image_2d_of<float> df = filled<float>(10, 10, 1, -1.0f);
    lirn_triangulation_warp<vxl_byte, vxl_byte>().warp(db, q, src_b, p, square_tris, bilinear);
    lirn_triangulation_warp<float, float>().warp(df, q, src_f, p, square_tris, bilinear);
    for (unsigned j = 1; j <= 8; ++j)
      for (unsigned i = 0; i <= 6; ++i)
      {
        EXPECT_EQ(db.image()(i, j), src_b.image()(i + 5, j)) << i << "," << j;
        EXPECT_NEAR(df.image()(i, j), src_f.image()(i + 5, j), 1e-4) << i << "," << j;
      }
    // Column 7 lies past the destination's right edge at x = 6, so it stays 255.
    EXPECT_EQ(db.image()(7, 4), 255);
  }
}

TEST(lirn_triangulation_warp, three_planes_into_four)
{
  const fenk_image_2d_of<float> src = smooth_image(20, 20, 3);
  const pt_list p = lirn_pts({{2, 2}, {17, 3}, {16, 17}, {3, 16}});
  const pt_list q = lirn_pts({{1, 2}, {15, 1}, {17, 15}, {2, 16}});
  for (bool bilinear : {false, true})
  {
    fenk_image_2d_of<float> dest = filled<float>(20, 20, 4, 7.0f);
    lirn_triangulation_warp<float, float>().warp(dest, q, src, p, square_tris, bilinear);
    // Each of the three source planes must match a warp of that plane on its own, bit for bit. The
    // fourth destination plane has no source plane and keeps 7.
    for (unsigned pl = 0; pl < 3; ++pl)
    {
      // The same as the warp of that plane alone.
      fenk_image_2d_of<float> one_src(20, 20, 1), one_dest = filled<float>(20, 20, 1, 7.0f);
      for (unsigned j = 0; j < 20; ++j)
        for (unsigned i = 0; i < 20; ++i)
          one_src.image()(i, j) = src.image()(i, j, pl);
      lirn_triangulation_warp<float, float>().warp(one_dest, q, one_src, p, square_tris, bilinear);
      for (unsigned j = 0; j < 20; ++j)
        for (unsigned i = 0; i < 20; ++i)
          EXPECT_EQ(dest.image()(i, j, pl), one_dest.image()(i, j)) << i << "," << j << "," << pl;
    }
    for (unsigned j = 0; j < 20; ++j)
      for (unsigned i = 0; i < 20; ++i)
        EXPECT_EQ(dest.image()(i, j, 3), 7.0f);
    EXPECT_NE(dest.image()(8, 8, 0), 7.0f);
  }
}

TEST(lirn_triangulation_warp, flat_and_coincident_destination_triangles)
{
  const fenk_image_2d_of<vxl_byte> src = index_image(10, 10);
  // Destination points on row 1 from x = 1 to 9, drawn from the source diagonal (1,1)-(9,9).
  fenk_image_2d_of<vxl_byte> dest = filled<vxl_byte>(10, 10, 1, 255);
  // All three destination points lie on row 1, so the map follows the longest edge, (1,1)-(9,1),
  // which pairs with source (1,1)-(9,9). Destination x then reads source (x, x), and rows 0 and 2
  // stay 255.
  lirn_triangulation_warp<vxl_byte, vxl_byte>().warp(dest, lirn_pts({{1, 1}, {5, 1}, {9, 1}}), src,
                                                     lirn_pts({{1, 1}, {5, 0}, {9, 9}}), tri_list{{0, 1, 2}}, false);
  for (unsigned x = 1; x <= 9; ++x)
    EXPECT_EQ(dest.image()(x, 1), src.image()(x, x)) << x;
  EXPECT_EQ(dest.image()(0, 1), 255);
  EXPECT_EQ(dest.image()(5, 2), 255);

  fenk_image_2d_of<vxl_byte> untouched = filled<vxl_byte>(10, 10, 1, 255);
  // Three equal destination points give no map, so nothing at all is written.
  lirn_triangulation_warp<vxl_byte, vxl_byte>().warp(untouched, lirn_pts({{3, 3}, {3, 3}, {3, 3}}), src,
                                                     lirn_pts({{1, 1}, {5, 1}, {1, 5}}), tri_list{{0, 1, 2}}, true);
  for (unsigned j = 0; j < 10; ++j)
    for (unsigned i = 0; i < 10; ++i)
      EXPECT_EQ(untouched.image()(i, j), 255);
}

TEST(lirn_triangulation_warp, byte_values_round_halves_upwards)
{
  // The map is exactly x -> x + 0.5 (see the affine map test): every value is 127.5.
  fenk_image_2d_of<vxl_byte> src(6, 6, 1);
  fenk_image_2d_of<float> src_f(6, 6, 1);
  for (unsigned j = 0; j < 6; ++j)
    for (unsigned i = 0; i < 6; ++i)
    {
      // Columns alternate between 127 and 128. The map moves every place half a column to the
      // right, so each bilinear read is (127 + 128) / 2 = 127.5. The float warp keeps 127.5, and
      // the byte warp must round it up to 128.
      src.image()(i, j) = vxl_byte(127 + i % 2);
      src_f.image()(i, j) = float(127 + i % 2);
    }
  const pt_list q = lirn_pts({{0, 0}, {3, 0}, {0, 3}});
  const pt_list p = lirn_pts({{0.5, 0}, {3.5, 0}, {0.5, 3}});
  fenk_image_2d_of<vxl_byte> dest = filled<vxl_byte>(6, 6, 1, 0);
  fenk_image_2d_of<float> dest_f = filled<float>(6, 6, 1, 0.0f);
  lirn_triangulation_warp<vxl_byte, vxl_byte>().warp(dest, q, src, p, tri_list{{0, 1, 2}}, true);
  lirn_triangulation_warp<float, float>().warp(dest_f, q, src_f, p, tri_list{{0, 1, 2}}, true);
  for (unsigned j = 0; j <= 3; ++j)
    for (unsigned i = 0; i + j <= 3; ++i)
    {
      EXPECT_EQ(dest.image()(i, j), 128) << i << "," << j;
      EXPECT_EQ(dest_f.image()(i, j), 127.5f) << i << "," << j;
    }
}

TEST(lirn_triangulation_warp, source_places_on_the_last_column_read_nothing_beyond)
{
  // A one-column source strip: every place lies on column 0 = ni - 1.
  fenk_image_2d_of<float> src(1, 10, 1);
  for (unsigned j = 0; j < 10; ++j)
    src.image()(0, j) = float(j);
  fenk_image_2d_of<float> dest = filled<float>(4, 8, 1, -1.0f);
  lirn_triangulation_warp<float, float>().warp(dest, lirn_pts({{0, 0}, {3, 0}, {3, 7}, {0, 7}}), src,
                                               lirn_pts({{0, 0}, {0, 0}, {0, 7}, {0, 7}}), square_tris, true);
  for (unsigned j = 0; j < 8; ++j)
    for (unsigned i = 0; i < 4; ++i)
      EXPECT_NEAR(dest.image()(i, j), float(j), 1e-4) << i << "," << j;
}

TEST(lirn_triangulation_warp, triangles_with_bad_indices_are_reported_and_skipped)
{
  const fenk_image_2d_of<vxl_byte> src = index_image(10, 10);
  const pt_list q = lirn_pts({{1, 1}, {8, 1}, {8, 8}, {1, 8}});
  fenk_image_2d_of<vxl_byte> dest = filled<vxl_byte>(10, 10, 1, 255);
  testing::internal::CaptureStderr();
  // The first triangle names point 7 of 4, so it is reported and skipped, while the second is
  // still drawn. Pixel (2,6) lies in the second triangle; pixel (6,2) lies only in the skipped one
  // and stays 255.
  lirn_triangulation_warp<vxl_byte, vxl_byte>().warp(dest, q, src, q, tri_list{{0, 1, 7}, {0, 2, 3}}, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lirn_triangulation_warp<srcT,destT>::warp() Triangle 0 uses point index 7 outside 0..3\n");
  EXPECT_EQ(dest.image()(2, 6), src.image()(2, 6));
  EXPECT_EQ(dest.image()(6, 2), 255);
}

TEST(lirn_triangulation_warp_death, misuse_aborts)
{
  const fenk_image_2d_of<float> src = smooth_image(10, 10, 3);
  const pt_list q = lirn_pts({{1, 1}, {8, 1}, {8, 8}, {1, 8}});
  // A destination with fewer planes than the source, or source and destination point lists of
  // different lengths, ends the program with the messages shown.
  EXPECT_DEATH(
    {
      fenk_image_2d_of<float> dest(10, 10, 2);
      float_warp().warp(dest, q, src, q, square_tris, true);
    },
    "lirn_triangulation_warp<srcT,destT>::warp\\(\\) source image has 3\ndest. image has only 2\n");
  EXPECT_DEATH(
    {
      fenk_image_2d_of<float> dest(10, 10, 3);
      const pt_list three(q.begin(), q.begin() + 3);
      float_warp().warp(dest, q, src, three, square_tris, true);
    },
    "lirn_triangulation_warp<srcT,destT>::warp :Differing numbers of points\n4 dest. points vs 3 src points\n");
}
