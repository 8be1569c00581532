// Image algorithms on small cases worked out by hand: interpolation and sampling, reductions,
// filters, convolution, gradients, value ranges and conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <vil/algo/vil_convolve_1d.h>
#include <vil/algo/vil_gauss_filter.h>
#include <vil/algo/vil_gauss_reduce.h>
#include <vil/algo/vil_sobel_1x3.h>
#include <vil/vil_bilin_interp.h>
#include <vil/vil_convert.h>
#include <vil/vil_image_view.h>
#include <vil/vil_math.h>
#include <vil/vil_plane.h>
#include <vil/vil_resample_bilin.h>
#include <vil/vil_sample_grid_bilin.h>
#include <vil/vil_sample_profile_bilin.h>
#include <vil/vil_transpose.h>

namespace
{
// Rows j of a 3 x 3 byte image.
vil_image_view<vxl_byte> three_by_three()
{
  // Row 0 is {0, 10, 20}, row 1 {30, 60, 90} and row 2 {40, 50, 250}, so im(0, 1) is 30 and im(2,
  // 2) is 250.
  vil_image_view<vxl_byte> im(3, 3);
  const vxl_byte rows[3][3] = {{0, 10, 20}, {30, 60, 90}, {40, 50, 250}};
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 3; ++i) im(i, j) = rows[j][i];
  return im;
}

// Fills the image row by row from values, each converted with T(...); values must hold at least
// ni*nj entries.
template <class T>
vil_image_view<T> from_rows(unsigned ni, unsigned nj, std::initializer_list<double> values)
{
  vil_image_view<T> im(ni, nj);
  auto it = values.begin();
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i) im(i, j) = T(*it++);
  return im;
}
} // namespace

// ---- Bilinear interpolation and sampling ----

TEST(vil_bilin_interp, values_worked_by_hand)
{
  const vil_image_view<vxl_byte> im = three_by_three();
  // At (0.5, 0.5) the four neighbours 0, 10, 30 and 60 weigh a quarter each, giving 25.
  EXPECT_DOUBLE_EQ(25.0, vil_bilin_interp_unsafe(im, 0.5, 0.5));
  // Row 1 at i = 1.25 gives 60 + 0.25·30 = 67.5, and row 2 gives 50 + 0.25·200 = 100; halfway
  // between them is 83.75.
  EXPECT_DOUBLE_EQ(83.75, vil_bilin_interp_unsafe(im, 1.25, 1.5));
  EXPECT_DOUBLE_EQ(83.75, vil_bilin_interp_safe(im, 1.25, 1.5));
  EXPECT_DOUBLE_EQ(60.0, vil_bilin_interp_raw(im, 1.0, 1.0));
  // On the last column and row the neighbour beyond is not needed.
  EXPECT_DOUBLE_EQ(170.0, vil_bilin_interp_safe(im, 2.0, 1.5));
  // Row 2 between 40 and 50 gives 45.
  EXPECT_DOUBLE_EQ(45.0, vil_bilin_interp_safe(im, 0.5, 2.0));
  EXPECT_DOUBLE_EQ(250.0, vil_bilin_interp_safe(im, 2.0, 2.0));
  // The extend form clamps the point into the image: i = -5 becomes 0, and column 0 between 30 and
  // 40 gives 35.
  EXPECT_DOUBLE_EQ(35.0, vil_bilin_interp_safe_extend(im, -5.0, 1.5));
  EXPECT_DOUBLE_EQ(250.0, vil_bilin_interp_safe_extend(im, 9.0, 9.0));
  EXPECT_DOUBLE_EQ(83.75, vil_bilin_interp(im, 1.25, 1.5));
}

TEST(vil_bilin_interp, safe_form_gives_zero_outside)
{
  const vil_image_view<vxl_byte> im = three_by_three();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each point lies just past the range [0, 2] in i or j, or is NaN or huge; 2.0 itself is inside,
  // as the previous test shows.
  const double outside[][2] = {{-0.001, 1}, {1, -0.001}, {2.0001, 1}, {1, 2.0001}, {nan, 1}, {1, nan}, {-1e300, 0}};
  for (const auto& p : outside) EXPECT_EQ(0.0, vil_bilin_interp_safe(im, p[0], p[1])) << p[0] << "," << p[1];
}

TEST(vil_bilin_interp, planes_and_wide_unsigned_pixels)
{
  vil_image_view<vxl_uint_32> big(2, 1);
  big(0, 0) = 4000000000u;
  big(1, 0) = 1u;
  EXPECT_DOUBLE_EQ(2000000000.5, vil_bilin_interp_safe(big, 0.5, 0.0)); // no unsigned wrap-around
  vil_image_view<float> f(2, 2, 2);
  f.fill(1.0f);
  // Plane 1 holds 3 and plane 0 holds 1, so the last argument picks the plane.
  vil_plane(f, 1).fill(3.0f);
  EXPECT_DOUBLE_EQ(3.0, vil_bilin_interp_safe(f, 0.5, 0.5, 1));
  EXPECT_DOUBLE_EQ(1.0, vil_bilin_interp_safe(f, 0.5, 0.5, 0));
}

TEST(vil_bilin_interp_death, checked_form_aborts_outside)
{
  const vil_image_view<vxl_byte> im = three_by_three();
  // The checked form dies outside the image with a message naming the function.
  EXPECT_DEATH(vil_bilin_interp(im, -1.0, 0.0), "vil_bilin_interp");
}

TEST(vil_sample_profile_bilin, layout_and_outside_points)
{
  vil_image_view<vxl_byte> im(5, 4, 2);
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 5; ++i) im(i, j, 0) = vxl_byte(10 * i + j), im(i, j, 1) = vxl_byte(100 + i);
  // Inside: (1,1), (1.5,1.25), (2,1.5); plane 0 is linear so interpolation is exact.
  double v[6];
  // Three points from (1, 1) in steps of (0.5, 0.25). Output is interleaved, v[2k + p], so plane 0
  // gives 11, 10·1.5 + 1.25 = 16.25 and 21.5, while plane 1 gives 101, 101.5 and 102.
  vil_sample_profile_bilin(v, im, 1.0, 1.0, 0.5, 0.25, 3);
  const double expected[6] = {11, 101, 16.25, 101.5, 21.5, 102};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(expected[k], v[k]) << k;
  // Crossing the edge: the checked form, 0 beyond the image.
  double w[8];
  // Points (3, 0), (4, 0), (5, 0) and (6, 0), with ni = 5: w[0] is 10·3 = 30, w[3] is plane 1 at i
  // = 4, 104, and both planes of the last two points are 0.
  vil_sample_profile_bilin(w, im, 3.0, 0.0, 1.0, 0.0, 4);
  EXPECT_DOUBLE_EQ(30.0, w[0]);
  EXPECT_DOUBLE_EQ(104.0, w[3]);
  EXPECT_DOUBLE_EQ(0.0, w[4]);
  EXPECT_DOUBLE_EQ(0.0, w[7]);
  // Wholly outside: all zeros; no points: nothing written.
  float z[4] = {9, 9, 9, 9};
  // Two points of two planes fill all four floats, so every 9 is overwritten with 0.
  vil_sample_profile_bilin(z, im, -10.0, -10.0, 1.0, 1.0, 2);
  for (float x : z) EXPECT_EQ(0.0f, x);
  double untouched = 5;
  vil_sample_profile_bilin(&untouched, im, 1.0, 1.0, 1.0, 1.0, 0);
  EXPECT_EQ(5, untouched);
}

TEST(vil_sample_grid_bilin, layout_and_outside_points)
{
  vil_image_view<float> im(6, 5, 3);
  for (unsigned p = 0; p < 3; ++p)
    for (unsigned j = 0; j < 5; ++j)
      for (unsigned i = 0; i < 6; ++i) im(i, j, p) = float(i + 10 * j + 100 * p);
  // Points (1 + i + 0.5 j, 1 + 0.5 i + j), i < 3, j < 2; values are linear so exact.
  std::vector<double> v(3 * 2 * 3);
  // Origin (1, 1), first step (1, 0.5) over 3 points and second step (0.5, 1) over 2. Output index
  // (i·2 + j)·3 + p puts the first step outermost and the planes innermost.
  vil_sample_grid_bilin(v.data(), im, 1.0, 1.0, 1.0, 0.5, 0.5, 1.0, 3, 2);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 2; ++j)
      for (unsigned p = 0; p < 3; ++p) {
        const double x = 1 + i + 0.5 * j, y = 1 + 0.5 * i + j;
        EXPECT_NEAR(x + 10 * y + 100 * p, v[(i * 2 + j) * 3 + p], 1e-9) << i << j << p;
      }
  // A grid reaching past the right edge: checked path, zeros there.
  std::vector<double> w(4 * 1 * 3);
  // Points (3, 2), (4, 2), (5, 2) and (6, 2) in an image with ni = 6: w[0] is 3 + 20 = 23, the
  // third point's plane 2 is 5 + 20 + 200 = 225, and (6, 2) is outside.
  vil_sample_grid_bilin(w.data(), im, 3.0, 2.0, 1.0, 0.0, 0.0, 1.0, 4, 1);
  EXPECT_DOUBLE_EQ(23.0, w[0]);
  EXPECT_DOUBLE_EQ(225.0, w[2 * 3 + 2]);
  EXPECT_DOUBLE_EQ(0.0, w[3 * 3 + 0]);
}

TEST(vil_resample_bilin, fills_a_new_grid_and_zeroes_outside)
{
  vil_image_view<vxl_byte> src = three_by_three();
  vil_image_view<vxl_byte> dest;
  // Each destination pixel reads the source at (0.5·i, j), so dest(1, 0) is the source at (0.5,
  // 0).
  vil_resample_bilin(src, dest, 0.0, 0.0, 0.5, 0.0, 0.0, 1.0, 5, 3);
  ASSERT_EQ(5u, dest.ni());
  ASSERT_EQ(3u, dest.nj());
  EXPECT_EQ(5, dest(1, 0));   // 0 and 10
  EXPECT_EQ(150, dest(3, 2)); // half-way between 50 and 250
  EXPECT_EQ(250, dest(4, 2));
  vil_image_view<float> fd;
  // fd(0, 0) reads the source at (1.5, 1.5), (60 + 90 + 50 + 250) / 4 = 112.5; fd(1, 0) reads
  // (2.5, 1.5), outside.
  vil_resample_bilin(src, fd, 1.5, 1.5, 1.0, 0.0, 0.0, 1.0, 2, 2);
  EXPECT_FLOAT_EQ(112.5f, fd(0, 0));
  EXPECT_FLOAT_EQ(0.0f, fd(1, 0));
  // A one-pixel source is never read outside.
  vil_image_view<vxl_byte> one(1, 1);
  one(0, 0) = 7;
  // dest is resized to 2 x 2. dest(1, 0) reads (0.5, 0), which a 1 x 1 source does not cover, so
  // it is 0.
  vil_resample_bilin(one, dest, 0.0, 0.0, 0.5, 0.0, 0.0, 0.5, 2, 2);
  EXPECT_EQ(7, dest(0, 0));
  EXPECT_EQ(0, dest(1, 0));
}

// ---- Reductions ----

TEST(vil_gauss_reduce, one_line_worked_by_hand)
{
  struct
  {
    std::vector<vxl_byte> in;
    std::vector<vxl_byte> out;
  } cases[] = {
    {{10, 20, 30, 40, 50, 60, 70}, {10, 30, 50, 70}},
    {{0, 0, 100, 0, 0, 0, 0}, {0, 40, 5, 0}},
    {{0, 0, 100, 0, 0, 0, 0, 99}, {0, 40, 5, 0}}, // even length: the last value is not used
    {{9, 8, 7}, {9, 7}},
    {{9, 8}, {9}},
    {{9}, {9}},
  };
  for (const auto& c : cases) {
    // Every output starts at 111, so any entry left unwritten shows as a mismatch.
    std::vector<vxl_byte> out(c.out.size(), 111);
    // n inputs give (n + 1) / 2 outputs, and output k comes from input 2k. In the impulse case the
    // centre weight 0.4 gives 40 and the two-away weight 0.05 gives 5, while the end outputs stay
    // 0.
    vil_gauss_reduce_1d(c.in.data(), unsigned(c.in.size()), 1, out.data(), 1);
    EXPECT_EQ(c.out, out) << c.in.size();
  }
}

TEST(vil_gauss_reduce, sizes_planes_and_an_impulse)
{
  // Each row is {source ni, source nj, expected ni, expected nj}, with each halving as (n + 1) /
  // 2: 101 gives 51 and 5 gives 3.
  const unsigned sizes[][4] = {{100, 80, 50, 40}, {101, 80, 51, 40}, {3, 5, 2, 3}, {2, 2, 1, 1}, {1, 1, 1, 1}};
  vil_image_view<vxl_byte> work;
  for (const auto& s : sizes) {
    vil_image_view<vxl_byte> src(s[0], s[1], 3), dest;
    // Planes hold 7, 57 and 107; a constant plane must come through unchanged, checked at the last
    // output pixel.
    for (unsigned p = 0; p < 3; ++p) vil_plane(src, p).fill(vxl_byte(50 * p + 7));
    vil_gauss_reduce(src, dest, work);
    ASSERT_EQ(s[2], dest.ni());
    ASSERT_EQ(s[3], dest.nj());
    ASSERT_EQ(3u, dest.nplanes());
    for (unsigned p = 0; p < 3; ++p) EXPECT_EQ(50 * p + 7, dest(dest.ni() - 1, dest.nj() - 1, p)) << s[0];
  }
  vil_image_view<vxl_byte> imp(5, 5), dest;
  imp.fill(0);
  imp(2, 2) = 100;
  imp(2, 4) = 50;
  vil_gauss_reduce(imp, dest, work);
  // Rows 2 and 4 reduce to (0, 40, 0) and (0, 20, 0); column 1 is then (0, 0, 40, 0, 20).
  EXPECT_EQ(17, dest(1, 1)); // 0.5 + 0.05 * 20 + 0.4 * 40
  EXPECT_EQ(20, dest(1, 2)); // last value copied
  EXPECT_EQ(0, dest(0, 0));
  vil_image_view<float> fimp(5, 5), fdest, fwork;
  fimp.fill(0);
  fimp(2, 2) = 100;
  fimp(2, 4) = 50;
  // The float result carries no rounding offset, so fdest(1, 1) is 0.05·20 + 0.4·40 = 17 up to
  // float error.
  vil_gauss_reduce(fimp, fdest, fwork);
  EXPECT_NEAR(17.0f, fdest(1, 1), 1e-4);
  EXPECT_NEAR(20.0f, fdest(1, 2), 1e-5);
}

TEST(vil_gauss_reduce_121, copies_edges_smooths_inside_and_keeps_planes_apart)
{
  vil_image_view<vxl_byte> src(5, 5, 2);
  src.fill(0);
  src(2, 2, 0) = 160; // smoothed centre
  src(2, 0, 0) = 9;   // copied first row
  src(4, 2, 0) = 7;   // copied last column (odd width)
  src(2, 4, 0) = 5;   // copied last row (odd height)
  vil_plane(src, 1).fill(33);
  vil_image_view<vxl_byte> dest;
  // 5 x 5 reduces to 3 x 3. Inside, the 1-2-1 weights in both directions give the centre a
  // quarter, and the first row, last column and last row are copied.
  vil_gauss_reduce_121(src, dest);
  ASSERT_EQ(3u, dest.ni());
  ASSERT_EQ(3u, dest.nj());
  ASSERT_EQ(2u, dest.nplanes());
  EXPECT_EQ(40, dest(1, 1, 0)); // 160 / 4 + 0.5, truncated
  EXPECT_EQ(9, dest(1, 0, 0));
  EXPECT_EQ(7, dest(2, 1, 0));
  EXPECT_EQ(5, dest(1, 2, 0));
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(33, dest(i, j, 1));

  vil_image_view<float> f(4, 4), fd;
  f.fill(0);
  f(2, 2) = 16;
  // A 4 x 4 image gives 2 x 2; fd(1, 1) comes from source (2, 2), 16 / 4 = 4.
  vil_gauss_reduce_121(f, fd);
  ASSERT_EQ(2u, fd.ni());
  EXPECT_FLOAT_EQ(4.0f, fd(1, 1));
  EXPECT_FLOAT_EQ(0.0f, fd(0, 1));

  for (unsigned n : {1u, 2u, 3u}) {
    vil_image_view<vxl_byte> small(n, n), sd;
    small.fill(3);
    vil_gauss_reduce_121(small, sd);
    // Sizes 1, 2 and 3 give 1, 1 and 2, and the constant 3 survives each.
    EXPECT_EQ((n + 1) / 2, sd.ni());
    EXPECT_EQ(3, sd(sd.ni() - 1, sd.nj() - 1));
  }
}

// ---- Five-tap filter and Gaussian kernels ----

TEST(vil_gauss_filter_5tap_params, weights_for_sigma_one)
{
  const vil_gauss_filter_5tap_params p(1.0);
  EXPECT_NEAR(0.387740398, p.filt0(), 1e-8);
  EXPECT_NEAR(0.244770215, p.filt1(), 1e-8);
  EXPECT_NEAR(0.0613595863, p.filt2(), 1e-9);
  // With sigma 1 the full kernel sums to 1.
  EXPECT_NEAR(1.0, p.filt0() + 2 * (p.filt1() + p.filt2()), 1e-12);
  // At the edge pixel the taps beyond the image fold into the centre: filt0 + filt1 + filt2, filt1
  // and filt2 again sum to 1.
  EXPECT_DOUBLE_EQ(p.filt0() + p.filt1() + p.filt2(), p.filt_edge0());
  EXPECT_DOUBLE_EQ(p.filt1(), p.filt_edge1());
  EXPECT_DOUBLE_EQ(p.filt2(), p.filt_edge2());
  // At the second pixel the missing two-away tap folds into the one-away tap: filt1 + filt2,
  // filt0, filt1 and filt2 also sum to 1.
  EXPECT_DOUBLE_EQ(p.filt1() + p.filt2(), p.filt_pen_edge_n1());
  EXPECT_DOUBLE_EQ(p.filt0(), p.filt_pen_edge0());
  EXPECT_DOUBLE_EQ(p.filt1(), p.filt_pen_edge1());
  EXPECT_DOUBLE_EQ(p.filt2(), p.filt_pen_edge2());
  EXPECT_DOUBLE_EQ(1.0, p.sigma());
}

TEST(vil_gauss_filter_5tap_params, tiny_or_invalid_sigma_gives_the_identity)
{
  // Zero, negative, tiny and NaN sigmas all give a filter that copies the input.
  for (double sigma : {0.0, -1.0, 1e-300, 1e-3, std::numeric_limits<double>::quiet_NaN()}) {
    const vil_gauss_filter_5tap_params p(sigma);
    EXPECT_DOUBLE_EQ(1.0, p.filt0()) << sigma;
    EXPECT_DOUBLE_EQ(0.0, p.filt1()) << sigma;
    EXPECT_DOUBLE_EQ(0.0, p.filt2()) << sigma;
    EXPECT_DOUBLE_EQ(1.0, p.filt_edge0()) << sigma;
    EXPECT_DOUBLE_EQ(0.0, p.filt_pen_edge_n1()) << sigma;
    EXPECT_DOUBLE_EQ(1.0, p.filt_pen_edge0()) << sigma;
  }
}

TEST(vil_gauss_filter_5tap, impulse_worked_by_hand)
{
  vil_image_view<vxl_byte> src(5, 5), dest, work;
  src.fill(0);
  src(2, 2) = 200;
  vil_gauss_filter_5tap(src, dest, vil_gauss_filter_5tap_params(1.0), work);
  // Rows: 12, 49, 78, 49, 12 (rounded); then the columns of those.
  EXPECT_EQ(30, dest(2, 2));
  EXPECT_EQ(19, dest(2, 1));
  EXPECT_EQ(19, dest(2, 3));
  EXPECT_EQ(5, dest(2, 0));
  EXPECT_EQ(19, dest(1, 2));
  EXPECT_EQ(12, dest(1, 1));
  // Column 0 holds 12 in row 2, and 12·0.0614 ≈ 0.74 becomes 1, so results are rounded rather than
  // truncated.
  EXPECT_EQ(1, dest(0, 0));
  EXPECT_EQ(5, dest(4, 2));
}

TEST(vil_gauss_filter_5tap, constant_images_of_any_size_stay_constant)
{
  const vil_gauss_filter_5tap_params p(1.3);
  const unsigned sizes[][2] = {{1, 1}, {2, 3}, {3, 3}, {4, 4}, {7, 6}, {3, 9}};
  for (const auto& s : sizes) {
    vil_image_view<vxl_byte> b(s[0], s[1], 2), bd;
    vil_plane(b, 0).fill(100);
    vil_plane(b, 1).fill(7);
    // Sizes from 1 x 1 upward, with two planes of different constants, check that every edge rule
    // keeps weights summing to 1 and keeps planes apart.
    vil_gauss_filter_5tap(b, bd, p);
    vil_image_view<float> f(s[0], s[1]), fd;
    f.fill(3.5f);
    vil_gauss_filter_5tap(f, fd, p);
    for (unsigned j = 0; j < s[1]; ++j)
      for (unsigned i = 0; i < s[0]; ++i) {
        EXPECT_EQ(100, bd(i, j, 0)) << s[0] << "x" << s[1];
        EXPECT_EQ(7, bd(i, j, 1));
        EXPECT_NEAR(3.5f, fd(i, j), 1e-5);
      }
  }
  // Lines shorter than four pixels extend the edge pixel: 3 pixels 0, 0, 90.
  vil_image_view<float> line(3, 1), ld;
  line(0, 0) = 0, line(1, 0) = 0, line(2, 0) = 90;
  vil_gauss_filter_5tap(line, ld, p);
  // Pixel 0 sees the 90 only two to its right, at weight filt2. Pixel 1 sees it one to the right
  // and, extended, two to the right. Pixel 2 adds the centre to both extended taps, so the taps to
  // its left contribute 0.
  EXPECT_NEAR(90 * (p.filt2()), ld(0, 0), 1e-4);
  EXPECT_NEAR(90 * (p.filt1() + p.filt2()), ld(1, 0), 1e-4);
  EXPECT_NEAR(90 * (p.filt0() + p.filt1() + p.filt2()), ld(2, 0), 1e-4);
}

TEST(vil_gauss_filter_gen_ntap, smoothing_kernel)
{
  std::vector<double> k(7);
  vil_gauss_filter_gen_ntap(1.0, 0, k);
  // Tap j covers [j − 3.5, j − 2.5] of a unit Gaussian, and the kernel is divided by the mass over
  // [−3.5, 3.5] so it sums to 1.
  const double norm = 2 * std::erf(3.5 / std::sqrt(2.0));
  double sum = 0;
  for (int j = 0; j < 7; ++j) {
    const double a = j - 3.5;
    EXPECT_NEAR((std::erf((a + 1) / std::sqrt(2.0)) - std::erf(a / std::sqrt(2.0))) / norm, k[j], 1e-6) << j;
    sum += k[j];
  }
  EXPECT_NEAR(1.0, sum, 1e-12);
  std::vector<double> even(4);
  vil_gauss_filter_gen_ntap(1.0, 0, even);
  // An even length still gives a symmetric kernel, with its two middle taps equal and largest.
  EXPECT_NEAR(even[1], even[2], 1e-12);
  EXPECT_GT(even[1], even[0]);
}

TEST(vil_gauss_filter_gen_ntap, derivative_kernels)
{
  for (unsigned diff = 1; diff <= 3; ++diff) {
    std::vector<double> k(9);
    vil_gauss_filter_gen_ntap(1.5, diff, k);
    double abs_sum = 0;
    for (double v : k) abs_sum += std::fabs(v);
    // Derivative kernels are scaled so their absolute values sum to 1. Odd orders are
    // antisymmetric and even orders symmetric.
    EXPECT_NEAR(1.0, abs_sum, 1e-12) << diff;
    for (int j = 0; j < 9; ++j) EXPECT_NEAR(diff % 2 ? -k[8 - j] : k[8 - j], k[j], 1e-12) << diff;
  }
  // First derivative: convolving a rising ramp gives a positive slope.
  std::vector<double> k1(7);
  vil_gauss_filter_gen_ntap(1.0, 1, k1);
  const double ramp[7] = {0, 1, 2, 3, 4, 5, 6};
  double out[7];
  // The kernel pointer is at its centre tap, k1[3], with taps −3 to 3.
  vil_convolve_1d(ramp, 7, 1, out, 1, &k1[3], -3, 3, double(), vil_convolve_constant_extend,
                  vil_convolve_constant_extend);
  EXPECT_GT(out[3], 0.0);
  // Second derivative: negative centre.
  std::vector<double> k2(5);
  vil_gauss_filter_gen_ntap(1.0, 2, k2);
  EXPECT_LT(k2[2], 0.0);
}

TEST(vil_gauss_filter_gen_ntap, tiny_sigma_gives_finite_difference_limits)
{
  struct
  {
    double sd;
    unsigned diff;
    std::vector<double> expected;
  } cases[] = {
    {1e-9, 0, {0, 1, 0}},      {0.0, 0, {0.5, 0.5}},         {1e-9, 1, {0.5, 0, -0.5}},
    {0.0, 2, {0.25, -0.5, 0.25}}, {0.01, 1, {0.5, 0, -0.5}}, {0.0, 1, {0}},
    {0.0, 0, {1}},
  };
  for (const auto& c : cases) {
    std::vector<double> k(c.expected.size());
    vil_gauss_filter_gen_ntap(c.sd, c.diff, k);
    for (std::size_t j = 0; j < k.size(); ++j) {
      ASSERT_TRUE(std::isfinite(k[j]));
      EXPECT_NEAR(c.expected[j], k[j], 1e-9) << "sd " << c.sd << " diff " << c.diff << " tap " << j;
    }
  }
}

// ---- Convolution ----

TEST(vil_convolve_1d, edge_options_worked_by_hand)
{
  const double src[5] = {1, 2, 3, 4, 5};
  const double kernel[3] = {1, 10, 100}; // taps -1, 0, 1
  struct
  {
    vil_convolve_boundary_option option;
    double first, last;
  } cases[] = {
    {vil_convolve_ignore_edge, 7, 7},
    {vil_convolve_no_extend, 0, 0},
    {vil_convolve_zero_extend, 12, 450},
    {vil_convolve_constant_extend, 112, 455},
    {vil_convolve_reflect_extend, 212, 454},
    {vil_convolve_periodic_extend, 512, 451},
    {vil_convolve_trim, 12.0 * 111 / 11, 450.0 * 111 / 110},
  };
  for (const auto& c : cases) {
    double dest[5] = {7, 7, 7, 7, 7};
    // dest[i] = Σ k[t]·src[i − t], so dest[1] = 1·3 + 10·2 + 100·1 = 123. At dest[0] the missing
    // src[−1] takes weight 100: zero gives 12, constant 1 gives 112, reflect src[1] = 2 gives 212,
    // and periodic src[4] = 5 gives 512. trim rescales by the weights used, 12·111 / 11.
    // ignore_edge leaves the 7 and no_extend writes 0.
    vil_convolve_1d(src, 5, 1, dest, 1, &kernel[1], -1, 1, double(), c.option, c.option);
    EXPECT_DOUBLE_EQ(123, dest[1]);
    EXPECT_DOUBLE_EQ(234, dest[2]);
    EXPECT_DOUBLE_EQ(345, dest[3]);
    EXPECT_NEAR(c.first, dest[0], 1e-9) << c.option;
    EXPECT_NEAR(c.last, dest[4], 1e-9) << c.option;
  }
  // Different rules at the two ends.
  double dest[5];
  // Zero extension at the start gives 12; constant extension at the end gives 450 + 1·5 = 455.
  vil_convolve_1d(src, 5, 1, dest, 1, &kernel[1], -1, 1, double(), vil_convolve_zero_extend,
                  vil_convolve_constant_extend);
  EXPECT_DOUBLE_EQ(12, dest[0]);
  EXPECT_DOUBLE_EQ(455, dest[4]);
}

TEST(vil_convolve_1d, kernels_wider_than_the_row_and_columns_through_transposed_views)
{
  const float row[2] = {3, 3};
  const double k5[5] = {0.1, 0.2, 0.4, 0.2, 0.1};
  float out[2];
  // The five-tap kernel is wider than the two-pixel row; with constant extension and weights
  // summing to 1, the value 3 is kept.
  vil_convolve_1d(row, 2, 1, out, 1, &k5[2], -2, 2, double(), vil_convolve_constant_extend,
                  vil_convolve_constant_extend);
  EXPECT_NEAR(3.0f, out[0], 1e-6);
  EXPECT_NEAR(3.0f, out[1], 1e-6);

  vil_image_view<float> im(2, 4);
  for (unsigned j = 0; j < 4; ++j) im(0, j) = float(j), im(1, j) = 10.0f * j;
  const double diff[3] = {0.5, 0, -0.5};
  vil_image_view<float> tdest;
  // Convolving the transposed view differentiates along j, and tdest comes out 4 x 2. tdest(1, 0)
  // = (2 − 0) / 2 = 1, tdest(2, 1) = (30 − 10) / 2 = 10, and tdest(0, 0) uses the repeated 0
  // above, (1 − 0) / 2 = 0.5.
  vil_convolve_1d(vil_transpose(im), tdest, &diff[1], -1, 1, double(), vil_convolve_constant_extend,
                  vil_convolve_constant_extend);
  ASSERT_EQ(4u, tdest.ni());
  ASSERT_EQ(2u, tdest.nj());
  EXPECT_FLOAT_EQ(1.0f, tdest(1, 0));  // d/dj of column 0 at row 1
  EXPECT_FLOAT_EQ(10.0f, tdest(2, 1)); // column 1 at row 2
  EXPECT_FLOAT_EQ(0.5f, tdest(0, 0));  // edge row repeated
}

// ---- Gradients ----

TEST(vil_sobel_1x3, central_differences_with_zero_border)
{
  vil_image_view<vxl_byte> src(4, 3, 2);
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 4; ++i) src(i, j, 0) = vxl_byte(i * i + 10 * j), src(i, j, 1) = vxl_byte(3 * j);
  vil_image_view<float> gi, gj;
  // Each gradient is half the difference of the two neighbours: gi(1, 1, 0) = (4 − 0) / 2 = 2,
  // gi(2, 1, 0) = (9 − 1) / 2 = 4, gj(1, 1, 0) = (20 − 0) / 2 = 10, and plane 1 gives gj = (6 − 0)
  // / 2 = 3.
  vil_sobel_1x3(src, gi, gj);
  ASSERT_EQ(4u, gi.ni());
  ASSERT_EQ(2u, gi.nplanes());
  EXPECT_FLOAT_EQ(2.0f, gi(1, 1, 0));
  EXPECT_FLOAT_EQ(4.0f, gi(2, 1, 0));
  EXPECT_FLOAT_EQ(10.0f, gj(1, 1, 0));
  EXPECT_FLOAT_EQ(3.0f, gj(2, 1, 1));
  EXPECT_FLOAT_EQ(0.0f, gi(2, 1, 1));
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned j = 0; j < 3; ++j)
      for (unsigned i = 0; i < 4; ++i)
        if (i == 0 || i == 3 || j == 0 || j == 2) {
          EXPECT_EQ(0.0f, gi(i, j, p));
          EXPECT_EQ(0.0f, gj(i, j, p));
        }
  vil_image_view<float> both;
  // The single-output form gives 2·nplanes planes, gi then gj for each source plane, so plane 3 is
  // gj of plane 1.
  vil_sobel_1x3(src, both);
  ASSERT_EQ(4u, both.nplanes());
  EXPECT_FLOAT_EQ(2.0f, both(1, 1, 0));
  EXPECT_FLOAT_EQ(10.0f, both(1, 1, 1));
  EXPECT_FLOAT_EQ(3.0f, both(1, 1, 3));

  vil_image_view<float> thin(1, 4), ti, tj;
  thin.fill(5);
  // In a one-pixel-wide image every pixel is on the border, so both gradients are 0.
  vil_sobel_1x3(thin, ti, tj);
  for (unsigned j = 0; j < 4; ++j) EXPECT_EQ(0.0f, ti(0, j) + tj(0, j));
}

// ---- Value range, scaling and conversion ----

TEST(vil_math, value_range_and_scaling)
{
  vil_image_view<float> f(2, 2, 2);
  const float values[] = {3, -1.5f, 8, 2, 0, 9.5f, -4, 1};
  std::copy(values, values + 8, f.top_left_ptr());
  float lo, hi;
  // Both planes take part, giving −4 and 9.5. An empty view gives 0 and 0.
  vil_math_value_range(f, lo, hi);
  EXPECT_EQ(-4.0f, lo);
  EXPECT_EQ(9.5f, hi);
  vil_image_view<vxl_byte> empty;
  vxl_byte blo = 1, bhi = 1;
  vil_math_value_range(empty, blo, bhi);
  EXPECT_EQ(0, blo);
  EXPECT_EQ(0, bhi);

  vil_image_view<vxl_byte> b = from_rows<vxl_byte>(3, 1, {3, 200, 10});
  // 3·1.5 = 4.5 is rounded to 5, 200·1.5 = 300 saturates at 255, and 10·1.5 = 15.
  vil_math_scale_values(b, 1.5);
  EXPECT_EQ(5, b(0, 0));   // 0.5 + 4.5
  EXPECT_EQ(255, b(1, 0)); // 300.5 saturates
  EXPECT_EQ(15, b(2, 0));
  // Negative results clamp to 0 in a byte image.
  vil_math_scale_values(b, -1.0);
  EXPECT_EQ(0, b(0, 0));
  vil_image_view<vxl_int_16> s = from_rows<vxl_int_16>(2, 1, {-3, 3});
  // −4.5 and 4.5 become −5 and 5, so halves move away from zero in signed images.
  vil_math_scale_values(s, 1.5);
  EXPECT_EQ(-5, s(0, 0));
  EXPECT_EQ(5, s(1, 0));
  vil_math_scale_values(f, 2.0);
  // With the default layout the copied values fill plane 0 and then plane 1, so f(1, 0, 1) held
  // 9.5.
  EXPECT_EQ(19.0f, f(1, 0, 1));
  vil_image_view<vxl_byte> o = from_rows<vxl_byte>(2, 1, {10, 250});
  // 10·2.5 + 0.9 = 25.9 is stored as 25: this form truncates. 250·2.5 + 0.9 saturates at 255.
  vil_math_scale_and_offset_values(o, 2.5, 0.9);
  EXPECT_EQ(25, o(0, 0));
  EXPECT_EQ(255, o(1, 0));
}

TEST(vil_convert, casts_and_stretches)
{
  vil_image_view<vxl_byte> b(2, 2);
  vil_image_view<vxl_byte> same;
  vil_convert_cast(b, same);
  EXPECT_TRUE(same == b);
  vil_image_view<float> f = from_rows<float>(4, 1, {-3.7, 12.9, 300, 255});
  vil_image_view<vxl_byte> fb;
  // Float to byte clamps and truncates: −3.7 gives 0, 12.9 gives 12, and 300 gives 255.
  vil_convert_cast(f, fb);
  EXPECT_EQ(0, fb(0, 0));
  EXPECT_EQ(12, fb(1, 0));
  EXPECT_EQ(255, fb(2, 0));

  vil_image_view<vxl_uint_16> w = from_rows<vxl_uint_16>(3, 1, {1000, 3000, 2000});
  vil_image_view<vxl_byte> wb;
  // 1000 to 3000 maps onto 0 to 255, so 2000 gives 127.5, stored as 127.
  vil_convert_stretch_range(w, wb);
  EXPECT_EQ(0, wb(0, 0));
  EXPECT_EQ(255, wb(1, 0));
  EXPECT_EQ(127, wb(2, 0));
  vil_image_view<vxl_uint_32> c(2, 2);
  c.fill(77);
  // A constant image has no range to stretch and gives 0.
  vil_convert_stretch_range(c, wb);
  EXPECT_EQ(0, wb(1, 1));
  vil_image_view<float> wf;
  // The same stretch onto [−1, 1] maps 1000 to −1 and the midpoint 2000 to 0.
  vil_convert_stretch_range(w, wf, -1.0f, 1.0f);
  EXPECT_FLOAT_EQ(-1.0f, wf(0, 0));
  EXPECT_FLOAT_EQ(0.0f, wf(2, 0));

  vil_image_view_base_sptr ws = new vil_image_view<vxl_uint_16>(w);
  vil_image_view<vxl_byte> via = vil_convert_stretch_range(vxl_byte(), ws);
  EXPECT_EQ(127, via(2, 0));
  vil_image_view<float> as_float = vil_convert_cast(float(), ws);
  EXPECT_EQ(3000.0f, as_float(1, 0));
}

TEST(vil_convert, colour_to_grey)
{
  vil_image_view<vxl_byte> rgb(1, 1, 3);
  rgb(0, 0, 0) = 100, rgb(0, 0, 1) = 150, rgb(0, 0, 2) = 200;
  vil_image_view<vxl_byte> grey;
  // 100, 150 and 200 weigh to 142.98; the byte result truncates to 142, while a double result
  // keeps the fraction.
  vil_convert_planes_to_grey(rgb, grey);
  EXPECT_EQ(1u, grey.nplanes());
  EXPECT_EQ(142, grey(0, 0)); // 142.98 truncated
  vil_image_view<double> dgrey;
  vil_convert_planes_to_grey(rgb, dgrey);
  EXPECT_NEAR(142.98, dgrey(0, 0), 1e-9);

  vil_image_view_base_sptr s = new vil_image_view<vxl_byte>(rgb);
  vil_image_view<vxl_byte> g2 = vil_convert_to_grey_using_rgb_weighting(s);
  EXPECT_EQ(142, g2(0, 0));
  vil_image_view_base_sptr one = new vil_image_view<vxl_byte>(2, 2);
  // A one-plane image is returned as the same view, not converted.
  EXPECT_EQ(one.ptr(), vil_convert_to_grey_using_rgb_weighting(one).ptr());

  // The view held by s shares rgb's pixels, so these writes reach it: (10 + 20 + 31) / 3 ≈ 20.3
  // gives 20.
  rgb(0, 0, 0) = 10, rgb(0, 0, 1) = 20, rgb(0, 0, 2) = 31;
  vil_image_view<vxl_byte> avg = vil_convert_to_grey_using_average(s);
  EXPECT_EQ(20, avg(0, 0));

  // Two planes have no blue: plane 0 is taken.
  vil_image_view<vxl_byte> two(1, 1, 2);
  two(0, 0, 0) = 60, two(0, 0, 1) = 250;
  vil_convert_planes_to_grey(two, grey);
  EXPECT_EQ(60, grey(0, 0));
}
