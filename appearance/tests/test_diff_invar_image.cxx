// Images of differential invariants: kernel sizes, the layout of the planes, the pairing of
// kernels and directions (against a direct two-dimensional sum), the eight combinations (against
// the tensor forms they stand for), constant images and the symmetry under transposition.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <vil/algo/vil_gauss_filter.h>
#include <vil/vil_image_view.h>
#include <vil/vil_plane.h>
#include <vil/vil_transpose.h>

#include "../zelk_diff_invar_image.h"

namespace
{
//: A smooth image with structure in every direction (values 0..255).
template <class T>
vil_image_view<T> blob_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  // Each plane p gets a tilted bump, since the x*y term tilts its axes away from x and y, so mixed
  // derivatives are not zero. The bump widens with p through the divisor 6 + 20p, and a ramp of
  // 0.5 per column and 0.2p per row is added.
  vil_image_view<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        // The bump's centre is at (0.4 ni, 0.55 nj). For 23 x 19 that is (9.2, 10.45), so pixel
        // (0, 0) has x = -9.2 and y = -10.45.
        const double x = i - 0.4 * ni, y = j - 0.55 * nj;
        // The highest value stays below 256 at the sizes used here, so a byte image does not wrap.
        // For 21 x 17 with one plane it is at most 120 + 90 + 0.5 * 20 = 220.
        const double v = 120 + 90 * std::exp(-(x * x + 2 * y * y + x * y) / (6.0 + 20 * p)) + 0.5 * i + 0.2 * j * p;
        im(i, j, p) = T(std::floor(v));
      }
  return im;
}

//: The taps of the derivative kernel of order d: tap k (-h..h) at index k + h.
std::vector<double> kernel(double sigma, unsigned d, unsigned n)
{
  // The size of k sets how many taps vil_gauss_filter_gen_ntap fills, so n here is the kernel
  // width.
  std::vector<double> k(n);
  vil_gauss_filter_gen_ntap(sigma, d, k);
  return k;
}

//: Order dx along x and dy along y at (i, j), summed directly over the kernel square; positions
//  beyond the edges take the edge pixel.
double direct(const vil_image_view<float>& im, double sigma, unsigned n, unsigned dx, unsigned dy, int i, int j)
{
  const std::vector<double> kx = kernel(sigma, dx, n), ky = kernel(sigma, dy, n);
  const int h = int(n / 2), ni = int(im.ni()), nj = int(im.nj());
  double sum = 0.0;
  for (int a = -h; a <= h; ++a)
    for (int b = -h; b <= h; ++b)
    {
      // Tap a + h meets pixel i - a, not i + a. This makes the sum a convolution, whose odd-order
      // kernels have the sign the filter gives. Positions off the image are clamped: at i = 0 with
      // a = 2, x = -2 becomes 0.
      const int x = std::min(std::max(i - a, 0), ni - 1), y = std::min(std::max(j - b, 0), nj - 1);
      sum += kx[a + h] * ky[b + h] * im(x, y);
    }
  return sum;
}

bool near(double a, double b)
{
  // The tolerance is relative with a floor. For a = b = 1000 it allows about 0.2, and near zero it
  // allows 1e-4.
  return std::fabs(a - b) <= 1e-4 * (1.0 + std::fabs(a) + std::fabs(b));
}
} // namespace

// From these cases, a max_width of 0 leaves the size to sigma, and a width of 4 still gives 5
// taps. A sigma of zero, below zero, 0.16 or NaN gives one tap, while 0.17 already gives 3. A huge
// sigma is held to the width, here 9.
TEST(diff_invar_image, kernel_sizes)
{
  const struct
  {
    double sigma;
    unsigned max_width, taps;
  } cases[] = {{1.0, 0, 7}, {2.0, 0, 13}, {1.0, 5, 5}, {1.0, 4, 5}, {1.0, 7, 7}, {0.0, 0, 1},
               {-2.0, 0, 1}, {0.16, 0, 1}, {0.17, 0, 3}, {1e300, 9, 9}, {std::nan(""), 0, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(diff_invar_kernel_size(c.sigma, c.max_width), c.taps) << c.sigma << " " << c.max_width;
}

TEST(diff_invar_image, derivatives_pair_their_kernels_with_the_right_directions)
{
  const vil_image_view<float> im = blob_image<float>(23, 19);
  const double sigma = 1.3;
  diff_invar_workspace work;
  vil_image_view<float> dest;
  // Passing the workspace keeps the nine derivative images readable in work.deriv after the call.
  diff_invar_image(im, dest, sigma, 0, work);
  const unsigned n = diff_invar_kernel_size(sigma, 0);
  // Sigma 1.3 with no width limit gives 9 taps, so the half width h is 4.
  ASSERT_EQ(n, 9u);
  // Lx, Ly, Lxx, Lxy, Lyy, Lxxx, Lxxy, Lxyy, Lyyy.
  const unsigned orders[9][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
  // Columns 0 and 22, rows 0 and 18, and points within h = 4 of an edge exercise the clamping.
  // Column 11 and row 9 lie clear of every edge.
  for (unsigned d = 0; d < 9; ++d)
    for (int j : {0, 2, 9, 18})
      for (int i : {0, 1, 11, 22})
        EXPECT_TRUE(near(work.deriv[d](i, j), direct(im, sigma, n, orders[d][0], orders[d][1], i, j)))
            << "derivative " << d << " at " << i << "," << j << ": " << work.deriv[d](i, j) << " against "
            << direct(im, sigma, n, orders[d][0], orders[d][1], i, j);
}

TEST(diff_invar_image, the_eight_planes_are_the_tensor_forms)
{
  const vil_image_view<vxl_byte> im = blob_image<vxl_byte>(21, 17);
  diff_invar_workspace work;
  vil_image_view<float> dest;
  diff_invar_image(im, dest, 1.0, 0, work);
  ASSERT_EQ(dest.nplanes(), 8u);
  for (unsigned j = 0; j < 17; ++j)
    for (unsigned i = 0; i < 21; ++i)
    {
      double L[9];
      for (unsigned d = 0; d < 9; ++d)
        L[d] = work.deriv[d](i, j);
      // Second and third derivative tensors, D2[a][b] and D3[a][b][c] with 0 = x, 1 = y.
      const double D2[2][2] = {{L[2], L[3]}, {L[3], L[4]}};
      double D3[2][2][2];
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
          for (int c = 0; c < 2; ++c)
            D3[a][b][c] = L[5 + a + b + c];
      // w is the gradient and v is w turned by a right angle, (Ly, -Lx), so v is perpendicular to
      // w.
      const double w[2] = {L[0], L[1]}, v[2] = {L[1], -L[0]};
      // Contracts D2 with p and q. For example t2(w, w) = Lx²Lxx + 2LxLyLxy + Ly²Lyy.
      auto t2 = [&](const double* p, const double* q) {
        double s = 0;
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b)
            s += D2[a][b] * p[a] * q[b];
        return s;
      };
      auto t3 = [&](const double* p, const double* q, const double* r) {
        double s = 0;
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
              s += D3[a][b][c] * p[a] * q[b] * r[c];
        return s;
      };
      // Plane 0 is the squared gradient magnitude. Planes 1 to 3 contract the second derivative
      // with w and v, and planes 4 to 7 contract the third derivative with three, two, one and
      // zero copies of v.
      const double expected[8] = {w[0] * w[0] + w[1] * w[1], t2(w, w), t2(v, v), t2(v, w),
                                  t3(v, v, v), t3(v, v, w), t3(v, w, w), t3(w, w, w)};
      for (unsigned k = 0; k < 8; ++k)
        ASSERT_TRUE(near(dest(i, j, k), expected[k]))
            << "plane " << k << " at " << i << "," << j << ": " << dest(i, j, k) << " against " << expected[k];
    }
}

TEST(diff_invar_image, planes_of_every_source_plane_follow_each_other)
{
  const vil_image_view<float> im = blob_image<float>(15, 12, 3);
  vil_image_view<float> dest;
  // No workspace is passed, and the width is capped at 7.
  diff_invar_image(im, dest, 1.2, 7);
  ASSERT_EQ(dest.ni(), 15u);
  ASSERT_EQ(dest.nj(), 12u);
  // Three source planes of eight invariants each give 24 planes.
  ASSERT_EQ(dest.nplanes(), 24u);
  for (unsigned p = 0; p < 3; ++p)
  {
    vil_image_view<float> single;
    // Each source plane filtered alone must match its block of eight exactly, not just nearly.
    diff_invar_image(vil_plane(im, p), single, 1.2, 7);
    for (unsigned k = 0; k < 8; ++k)
      for (unsigned j = 0; j < 12; ++j)
        for (unsigned i = 0; i < 15; ++i)
          ASSERT_EQ(dest(i, j, 8 * p + k), single(i, j, k)) << "plane " << p << " invariant " << k;
  }
  // Plane 13 is invariant 5 of source plane 1.
  vil_image_view<float> one;
  // Plane 8 * 1 + 5 = 13 comes from source plane 1, invariant 5.
  diff_invar_plane(vil_plane(im, 1), one, 1.2, 7);
  EXPECT_EQ(dest(4, 5, 13), one(4, 5, 5));
}

TEST(diff_invar_image, a_constant_image_has_no_invariants_up_to_its_edges)
{
  for (double sigma : {0.0, 0.7, 2.0})
  {
    vil_image_view<vxl_byte> im(13, 9, 2);
    im.fill(177);
    vil_image_view<float> dest;
    // Sigma 0 takes the one-tap kernel from kernel_sizes. The other two reach past the edges of a
    // 13 x 9 image.
    diff_invar_image(im, dest, sigma, 0);
    for (unsigned p = 0; p < dest.nplanes(); ++p)
      for (unsigned j = 0; j < 9; ++j)
        for (unsigned i = 0; i < 13; ++i)
          ASSERT_NEAR(dest(i, j, p), 0.0, 1e-9) << sigma << " plane " << p << " at " << i << "," << j;
  }
}

TEST(diff_invar_image, an_image_that_varies_along_x_only)
{
  vil_image_view<float> im(17, 11);
  for (unsigned j = 0; j < 11; ++j)
    for (unsigned i = 0; i < 17; ++i)
      im(i, j) = float(0.05 * i * i * i - i * i + 3 * i);
  diff_invar_workspace work;
  vil_image_view<float> dest;
  diff_invar_image(im, dest, 1.0, 0, work);
  for (unsigned j = 0; j < 11; ++j)
    for (unsigned i = 0; i < 17; ++i)
    {
      const double lx = work.deriv[0](i, j), lxx = work.deriv[2](i, j), lxxx = work.deriv[5](i, j);
      ASSERT_NEAR(work.deriv[1](i, j), 0.0, 1e-4) << "Ly at " << i << "," << j;
      // With Ly = 0, w = (Lx, 0) and v = (0, -Lx). Plane 0 reduces to Lx², plane 1 to Lx²Lxx and
      // plane 7 to Lx³Lxxx.
      EXPECT_TRUE(near(dest(i, j, 0), lx * lx)) << i << "," << j;
      EXPECT_TRUE(near(dest(i, j, 1), lx * lx * lxx)) << i << "," << j;
      EXPECT_TRUE(near(dest(i, j, 7), lx * lx * lx * lxxx)) << i << "," << j;
    }
}

TEST(diff_invar_image, transposing_the_source_keeps_five_planes_and_negates_three)
{
  const vil_image_view<float> im = blob_image<float>(19, 14);
  // The transposed image is 14 x 19 to the original's 19 x 14.
  vil_image_view<float> transposed(14, 19);
  for (unsigned j = 0; j < 19; ++j)
    for (unsigned i = 0; i < 14; ++i)
      transposed(i, j) = im(j, i);
  vil_image_view<float> a, b;
  diff_invar_image(im, a, 1.1, 0);
  diff_invar_image(transposed, b, 1.1, 0);
  // The two orders of the separable passes round differently: compare against the size of each
  // plane.
  const double sign[8] = {1, 1, 1, -1, -1, 1, -1, 1};
  double largest[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (unsigned k = 0; k < 8; ++k)
    for (unsigned j = 0; j < 14; ++j)
      for (unsigned i = 0; i < 19; ++i)
        largest[k] = std::max(largest[k], double(std::fabs(a(i, j, k))));
  for (unsigned k = 0; k < 8; ++k)
    for (unsigned j = 0; j < 14; ++j)
      for (unsigned i = 0; i < 19; ++i)
        ASSERT_NEAR(b(j, i, k), sign[k] * a(i, j, k), 1e-5 * largest[k])
            << "plane " << k << " at " << i << "," << j;
  for (unsigned k = 0; k < 8; ++k)
    EXPECT_GT(largest[k], 1e-3) << "plane " << k << " is not trivially 0";
}
