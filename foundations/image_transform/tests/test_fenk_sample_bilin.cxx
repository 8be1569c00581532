// Tests of bilinear sampling in world coordinates over grids and profiles.
//
// The images used here are windows of a larger image whose surrounding pixels hold a huge
// value: a read outside the window, even with a tiny weight, shows in the result.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vil/vil_crop.h>
#include <vil/vil_sample_grid_bilin.h>
#include <vil/vil_sample_profile_bilin.h>

#include "fenk_sample_grid_bilin.h"
#include "fenk_sample_profile_bilin.h"

namespace
{
// Checks that bilinear sampling of a grid or a profile in world coordinates returns the exact
// plane values inside the image, zeros outside, and never reads pixels beyond the image. Each test
// builds a ramp image cropped out of a guard-filled surround. It maps the world sample points
// through the image's world-to-image transform and compares the outputs with the ramp at the
// mapped points. Further tests compare the outputs with the vil samplers for non-projective
// transforms, compare the affine and projective paths, and cover vanishing lines, NaN input, empty
// images and negative counts. The guard value is large enough that a read of it with a weight
// around 1e-27 already pushes a float result past the 1e3 bound.
const double guard_value = 1e30;

// Linear ramp of plane p at image point (x, y).
template <class T>
double ramp(double x, double y, unsigned p);
// Bilinear interpolation of a function that is linear in x and y reproduces it exactly, so these
// ramps give exact expected values at any point inside the image. For example, plane 1 at (2, 4)
// is 100 + 3 + 1 = 104.
template <>
double ramp<float>(double x, double y, unsigned p)
{
  return 100.0 * p + 1.5 * x + 0.25 * y;
}
// Coefficients are small integers so every pixel of the largest image used here fits in a byte.
// For a 20x15 image the largest value is plane 1 at (19, 14): 5 + 38 + 42 = 85, below the byte
// guard of 255. Integer pixel positions give integer values, so T(...) stores them without
// rounding.
template <>
double ramp<vxl_byte>(double x, double y, unsigned p)
{
  return 5.0 * p + 2 * x + 3 * y;
}

// An ni x nj x np image holding the ramp, as a window of a larger image filled with the guard
// value (255 for bytes).
template <class T>
fenk_image_2d_of<T> guarded_ramp(unsigned ni, unsigned nj, unsigned np, const fenk_transform_2d& w2i)
{
  // The surround is three pixels wide on every side, so every read that strays up to three pixels
  // past the window lands on a guard pixel.
  vil_image_view<T> big(ni + 6, nj + 6, np);
  // A byte cannot hold 1e30, so byte images use 255, which is above every byte ramp value stored.
  big.fill(T(sizeof(T) == 1 ? 255 : guard_value));
  // vil_crop returns a view into the same memory as big, so the pixels next to the window are the
  // guard pixels.
  vil_image_view<T> win = vil_crop(big, 3, ni, 3, nj);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i) win(i, j, p) = T(ramp<T>(i, j, p));
  // The ramp is written in image coordinates, so w2i, as the world-to-image transform, decides
  // which ramp value a world point should give.
  return fenk_image_2d_of<T>(win, w2i);
}

// Expected sample at world point (wx, wy): the ramp inside the image, 0 outside. Points that
// map within a hair of the border are not judged (rounding decides on which side they fall).
template <class T>
bool expected_value(const fenk_image_2d_of<T>& im, double wx, double wy, unsigned p, double& value)
{
  // Maps the world point to image coordinates with the same transform that the samplers use.
  const vgl_point_2d<double> q = im.world_to_image()(wx, wy);
  const double lim_x = im.image().ni() - 1.0, lim_y = im.image().nj() - 1.0, h = 1e-7;
  // lim_x and lim_y are the last pixel indices. A point counts as inside only if it is more than h
  // inside them, and as outside only if it is more than h beyond them.
  const bool inside = q.x() > h && q.y() > h && q.x() < lim_x - h && q.y() < lim_y - h;
  const bool outside = q.x() < -h || q.y() < -h || q.x() > lim_x + h || q.y() > lim_y + h;
  // Example for a 20x15 image: q = (19.00000005, 3) is within h of the last column, so it is
  // neither inside nor outside and the function returns false without setting value.
  if (inside)
    value = ramp<T>(q.x(), q.y(), p);
  else if (outside)
    value = 0.0;
  return inside || outside;
}

// One sampling layout: a start point, a step u taken m times along i and a step v taken n times
// along j, all in world coordinates.
struct grid_case
{
  const char* what;
  double x0, y0, ux, uy, vx, vy;
  int m, n;
};

// With n = 1 the v step is never taken, and with m = 1 the u step is never taken, so the large 9
// entries of the single row and single column cases must not affect any result.
const grid_case grids[] = {
    {"mostly inside", 1, 1, 0.7, 0.1, -0.05, 0.6, 12, 9},
    {"small inside", 3.3, 2.2, 0.25, 0, 0, 0.25, 4, 3},
    {"crossing the border", -4.2, 6.1, 1.3, 0.2, 0.1, -0.9, 20, 11},
    {"far outside", -300, -300, 1, 0, 0, 1, 5, 5},
    {"single row", 2.5, 2.5, 0.5, 0.5, 9, 9, 7, 1},
    {"single column", 2.5, 2.5, 9, 9, 0.5, 0.25, 1, 6},
};

// Index 0 stays the default (identity). Entries 0 to 6 are the non-projective forms, which the
// library comparison test keeps by resizing to 7; 7 and 8 are projective.
std::vector<fenk_transform_2d> all_transforms()
{
  std::vector<fenk_transform_2d> t(9);
  t[1].set_translation(-2.5, 1.25);
  t[2].set_zoom_only(0.5, 2, 1, -3);
  t[3].set_rigid_body(0.3, 1, 0.5);
  t[4].set_similarity(1.3, -0.4, 2, 4);
  t[5].set_affine(vgl_point_2d<double>(0.5, 1), vgl_vector_2d<double>(0.9, 0.3), vgl_vector_2d<double>(-0.2, 1.1));
  // The mirror line passes through (0, 20) and (20, 0).
  t[6].set_reflection(vgl_point_2d<double>(0, 20), vgl_point_2d<double>(20, 0));
  vnl_matrix<double> M(3, 3, 0.0);
  M(0, 0) = 1.1; M(0, 1) = 0.1; M(0, 2) = 0.5;
  M(1, 0) = -0.05; M(1, 1) = 0.9; M(1, 2) = 1;
  M(2, 0) = 0.01; M(2, 1) = 0.005; M(2, 2) = 1;
  // The third row gives w = 1 + 0.01 x + 0.005 y, which stays positive over the sampled area.
  t[7].projective(M);
  // w = 1 - x/6 changes sign inside the sampled area.
  vnl_matrix<double> S(3, 3, 0.0);
  S(0, 0) = 1; S(1, 1) = 1; S(2, 0) = -1.0 / 6; S(2, 2) = 1;
  t[8].projective(S);
  return t;
}

// Runs every grid case under every transform on a 20x15 image with two planes. It checks the grid
// output, then the profile along u from the same start.
template <class T>
void check_grids()
{
  const unsigned np = 2;
  for (const fenk_transform_2d& w : all_transforms())
  {
    const fenk_image_2d_of<T> im = guarded_ramp<T>(20, 15, np, w);
    for (const grid_case& g : grids)
    {
      // The label carries the form code so a failure names the transform.
      const std::string what = std::string(g.what) + ", form " + std::to_string(int(w.form()));
      vnl_vector<double> v;
      const vgl_point_2d<double> p0(g.x0, g.y0);
      const vgl_vector_2d<double> u(g.ux, g.uy), dv(g.vx, g.vy);
      fenk_sample_grid_bilin(v, im, p0, u, dv, g.m, g.n);
      // The grid output holds one value per point and plane: m * n * np entries.
      ASSERT_EQ(unsigned(g.m * g.n * np), v.size()) << what;
      for (int i = 0; i < g.m; ++i)
        for (int j = 0; j < g.n; ++j)
          for (unsigned p = 0; p < np; ++p)
          {
            double e = 0;
            // Points are laid out with i outermost, then j, then the plane. For example, with m =
            // 12, n = 9 and np = 2, the point i = 1, j = 0 in plane 1 is at (1 * 9 + 0) * 2 + 1 =
            // 19.
            const double got = v[(i * g.n + j) * np + p];
            // Applied to every sample, judged or not, so even the points near the border must not
            // pick up the surround. For float images a guard weight above about 1e-27 already
            // exceeds 1e3.
            EXPECT_LT(std::fabs(got), 1e3) << what; // no pixel of the surround
            // Sample (i, j) lies at p0 + i u + j v in world coordinates.
            if (expected_value(im, g.x0 + i * g.ux + j * g.vx, g.y0 + i * g.uy + j * g.vy, p, e))
            {
              EXPECT_NEAR(e, got, 1e-9) << what << " at " << i << "," << j << " plane " << p;
            }
          }

      // The same points along a profile in the u direction, from each row start.
      vnl_vector<double> prof;
      // The profile output holds m * np values, at index i * np + p.
      fenk_sample_profile_bilin(prof, im, p0, u, g.m);
      ASSERT_EQ(unsigned(g.m * np), prof.size()) << what;
      for (int i = 0; i < g.m; ++i)
        for (unsigned p = 0; p < np; ++p)
        {
          double e = 0;
          if (expected_value(im, g.x0 + i * g.ux, g.y0 + i * g.uy, p, e))
          {
            EXPECT_NEAR(e, prof[i * np + p], 1e-9) << what << " profile point " << i;
          }
        }
    }
  }
}
} // namespace

TEST(fenk_sample_bilin, float_ramp_is_exact_inside_and_zero_outside)
{
  check_grids<float>();
}

TEST(fenk_sample_bilin, byte_ramp_is_exact_inside_and_zero_outside)
{
  check_grids<vxl_byte>();
}

TEST(fenk_sample_bilin, wholly_outside_gives_zeros_of_full_length)
{
  for (const fenk_transform_2d& w : all_transforms())
  {
    const fenk_image_2d_of<float> im = guarded_ramp<float>(10, 8, 3, w);
    // The outputs start with the wrong sizes and non-zero contents, so the assertions show that
    // the samplers resize the output and overwrite every entry.
    vnl_vector<double> v(5, 7.0), prof(2, 7.0);
    fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(1e4, 1e4), vgl_vector_2d<double>(1, 0),
                           vgl_vector_2d<double>(0, 1), 4, 5);
    // 4 x 5 points times 3 planes give 60 entries, and the 6 profile points give 18.
    ASSERT_EQ(60u, v.size());
    for (double x : v) EXPECT_EQ(0.0, x);
    fenk_sample_profile_bilin(prof, im, vgl_point_2d<double>(-1e4, 3), vgl_vector_2d<double>(0, 1), 6);
    ASSERT_EQ(18u, prof.size());
    for (double x : prof) EXPECT_EQ(0.0, x);
  }
}

TEST(fenk_sample_bilin, layout_and_counts)
{
  // With the identity transform, world and image coordinates coincide, so the expected values can
  // be written out directly.
  const fenk_image_2d_of<float> im = guarded_ramp<float>(10, 8, 3, fenk_transform_2d());
  vnl_vector<double> v;
  // Points (1 + i, 2 + 2j): plane value 100 p + 1.5 (1 + i) + 0.25 (2 + 2 j).
  fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(1, 2), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 2), 3,
                         2);
  // Example: i = 2, j = 1, p = 2 is at index (2 * 2 + 1) * 3 + 2 = 17 and should equal 200 + 4.5 +
  // 1 = 205.5.
  ASSERT_EQ(18u, v.size());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int p = 0; p < 3; ++p)
        EXPECT_EQ(100.0 * p + 1.5 * (1 + i) + 0.25 * (2 + 2 * j), v[(i * 2 + j) * 3 + p]) << i << j << p;

  vnl_vector<double> prof;
  // With one sample the step (3, 3) is never used. The single point (4, 5) gives 6 + 1.25 = 7.25
  // in plane 0 and 107.25 in plane 1.
  fenk_sample_profile_bilin(prof, im, vgl_point_2d<double>(4, 5), vgl_vector_2d<double>(3, 3), 1);
  ASSERT_EQ(3u, prof.size());
  EXPECT_EQ(1.5 * 4 + 0.25 * 5, prof[0]);
  EXPECT_EQ(100 + 1.5 * 4 + 0.25 * 5, prof[1]);

  // A zero count in either direction gives an empty output rather than an error.
  fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(1, 2), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1), 0,
                         4);
  EXPECT_EQ(0u, v.size());
  fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(1, 2), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1), 4,
                         0);
  EXPECT_EQ(0u, v.size());
  fenk_sample_profile_bilin(prof, im, vgl_point_2d<double>(1, 2), vgl_vector_2d<double>(1, 0), 0);
  EXPECT_EQ(0u, prof.size());
}

TEST(fenk_sample_bilin, pixel_values_at_integer_and_half_way_points)
{
  // The 3x2 window sits at offset (2, 2) in a 7x6 image of 255s, so any read outside it would show
  // as a value near 255.
  vil_image_view<vxl_byte> big(7, 6);
  big.fill(255);
  vil_image_view<vxl_byte> win = vil_crop(big, 2, 3, 2, 2);
  const vxl_byte values[2][3] = {{10, 20, 30}, {40, 50, 70}};
  for (unsigned j = 0; j < 2; ++j)
    for (unsigned i = 0; i < 3; ++i) win(i, j) = values[j][i];
  const fenk_image_2d_of<vxl_byte> im(win, fenk_transform_2d());

  struct Case
  {
    double x, y, expected;
  };
  // Points exactly on the last column or row, such as (2, 1), count as inside. Half-way points
  // average their neighbours: (0.5, 0) gives (10 + 20) / 2 = 15, and (1.5, 0.5) gives (20 + 30 +
  // 50 + 70) / 4 = 42.5. A point a hair past the last column, before the first column, or past the
  // last row gives 0.
  const Case cases[] = {{0, 0, 10},    {2, 1, 70},   {2, 0, 30},    {0, 1, 40}, {0.5, 0, 15},
                        {2, 0.5, 50},  {1.5, 0.5, 42.5}, {2.0000001, 1, 0}, {-0.5, 0, 0}, {1, 1.25, 0}};
  for (const Case& c : cases)
  {
    vnl_vector<double> v;
    fenk_sample_profile_bilin(v, im, vgl_point_2d<double>(c.x, c.y), vgl_vector_2d<double>(1, 0), 1);
    ASSERT_EQ(1u, v.size());
    EXPECT_DOUBLE_EQ(c.expected, v[0]) << c.x << "," << c.y;
    fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(c.x, c.y), vgl_vector_2d<double>(1, 0),
                           vgl_vector_2d<double>(0, 1), 1, 1);
    EXPECT_DOUBLE_EQ(c.expected, v[0]) << c.x << "," << c.y;
  }
}

TEST(fenk_sample_bilin, same_values_as_the_image_library_samplers)
{
  // An image with no structure, so that any difference in the arithmetic shows.
  fenk_image_2d_of<vxl_byte> im(17, 13, 2);
  // Pixel values come from a linear congruential sequence, and each byte is the top eight bits of
  // the state. The sequence is deterministic, so every run tests the same image.
  unsigned s = 12345;
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned j = 0; j < 13; ++j)
      for (unsigned i = 0; i < 17; ++i)
      {
        s = s * 1103515245u + 12345u;
        im.image()(i, j, p) = vxl_byte(s >> 24);
      }
  std::vector<fenk_transform_2d> ts = all_transforms();
  // Only the first seven entries are kept, because the vil samplers take a fixed image-space step,
  // which a projective map does not have.
  ts.resize(7); // the non-projective forms
  for (const fenk_transform_2d& w : ts)
  {
    // The image keeps its pixels, and only its world-to-image transform is replaced for each case.
    im.world_to_image() = w;
    for (const grid_case& g : grids)
    {
      const vgl_point_2d<double> a = w(g.x0, g.y0);
      const vgl_point_2d<double> b = w(g.x0 + (g.m - 1) * g.ux, g.y0 + (g.m - 1) * g.uy);
      const vgl_point_2d<double> c = w(g.x0 + (g.n - 1) * g.vx, g.y0 + (g.n - 1) * g.vy);
      // For a non-projective map, equal world steps map to equal image steps, so the image step is
      // the mapped span divided by m - 1. For the small inside case under the identity, (3.3 +
      // 0.75 - 3.3) / 3 gives d1 = (0.25, 0). A count of 1 uses a step of 0 to avoid dividing by
      // zero.
      const double d1x = g.m > 1 ? (b.x() - a.x()) / (g.m - 1) : 0, d1y = g.m > 1 ? (b.y() - a.y()) / (g.m - 1) : 0;
      const double d2x = g.n > 1 ? (c.x() - a.x()) / (g.n - 1) : 0, d2y = g.n > 1 ? (c.y() - a.y()) / (g.n - 1) : 0;
      std::vector<double> ref(g.m * g.n * 2);
      // The reference writes m * n * 2 values into ref with the same point-then-plane layout as
      // the fenk output.
      vil_sample_grid_bilin(ref.data(), im.image(), a.x(), a.y(), d1x, d1y, d2x, d2y, g.m, g.n);
      vnl_vector<double> v;
      fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(g.x0, g.y0), vgl_vector_2d<double>(g.ux, g.uy),
                             vgl_vector_2d<double>(g.vx, g.vy), g.m, g.n);
      ASSERT_EQ(ref.size(), v.size());
      // Exact equality: both samplers must produce the same doubles, not merely close ones.
      for (unsigned k = 0; k < ref.size(); ++k) EXPECT_EQ(ref[k], v[k]) << g.what << " form " << w.form() << " " << k;

      std::vector<double> pref(g.m * 2);
      vil_sample_profile_bilin(pref.data(), im.image(), a.x(), a.y(), d1x, d1y, g.m);
      fenk_sample_profile_bilin(v, im, vgl_point_2d<double>(g.x0, g.y0), vgl_vector_2d<double>(g.ux, g.uy), g.m);
      ASSERT_EQ(pref.size(), v.size());
      for (unsigned k = 0; k < pref.size(); ++k) EXPECT_EQ(pref[k], v[k]) << g.what << " profile " << k;
    }
  }
}

TEST(fenk_sample_bilin, projective_and_affine_paths_agree)
{
  // The same map held as Affine and as Projective: per-point mapping against image stepping.
  fenk_transform_2d aff, proj;
  aff.set_affine(vgl_point_2d<double>(2, 1), vgl_vector_2d<double>(0.8, 0.1), vgl_vector_2d<double>(-0.1, 0.7));
  // The same matrix as the projective form, so only the code path differs between the two images.
  proj.projective(aff.matrix());
  const fenk_image_2d_of<float> a = guarded_ramp<float>(20, 15, 1, aff), p = guarded_ramp<float>(20, 15, 1, proj);
  for (const grid_case& g : grids)
  {
    vnl_vector<double> va, vp;
    const vgl_point_2d<double> p0(g.x0, g.y0);
    const vgl_vector_2d<double> u(g.ux, g.uy), v(g.vx, g.vy);
    fenk_sample_grid_bilin(va, a, p0, u, v, g.m, g.n);
    fenk_sample_grid_bilin(vp, p, p0, u, v, g.m, g.n);
    ASSERT_EQ(va.size(), vp.size());
    for (unsigned k = 0; k < va.size(); ++k)
      if (va[k] != 0 && vp[k] != 0)
      {
        EXPECT_NEAR(va[k], vp[k], 1e-9) << g.what;
      }
    fenk_sample_profile_bilin(va, a, p0, u, g.m);
    fenk_sample_profile_bilin(vp, p, p0, u, g.m);
    for (unsigned k = 0; k < va.size(); ++k)
      if (va[k] != 0 && vp[k] != 0)
      {
        EXPECT_NEAR(va[k], vp[k], 1e-9) << g.what;
      }
  }
}

TEST(fenk_sample_bilin, projective_grid_near_the_top_edge_reads_no_pixel_outside)
{
  // Close to the identity: the first corner maps to y = 0.5, the rest well inside; a second
  // grid starts above the image.
  vnl_matrix<double> M(3, 3, 0.0);
  // The third row gives w = 1 + 1e-4 x, so image points are the world points shrunk by slightly
  // more than 1 and slightly more for larger x.
  M(0, 0) = 1; M(1, 1) = 1; M(2, 2) = 1; M(2, 0) = 1e-4;
  fenk_transform_2d w;
  w.projective(M);
  const fenk_image_2d_of<float> im = guarded_ramp<float>(20, 15, 1, w);
  // With y0 = -0.75, the first sample of each column maps above the image and must give 0, while
  // the next at world y = 0.75 maps inside.
  for (double y0 : {0.5, -0.75})
  {
    vnl_vector<double> v;
    fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(2, y0), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1.5),
                           10, 8);
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 8; ++j)
      {
        // There is one plane, so sample (i, j) is at i * 8 + j.
        const vgl_point_2d<double> q = w(2 + i, y0 + 1.5 * j);
        const double got = v[i * 8 + j];
        EXPECT_LT(got, 1e3);
        if (q.y() < 0)
        {
          EXPECT_EQ(0.0, got);
        }
        else
          EXPECT_NEAR(ramp<float>(q.x(), q.y(), 0), got, 1e-9);
      }
  }
}

TEST(fenk_sample_bilin, projective_profile_ending_on_the_last_column_reads_no_pixel_outside)
{
  // The end point maps exactly onto column ni-1 = 4, but repeated addition of the step
  // overshoots it by one unit in the last place.
  vnl_matrix<double> M(3, 3, 0.0);
  M(0, 0) = M(1, 1) = M(2, 2) = 1;
  fenk_transform_2d w;
  w.projective(M);
  const fenk_image_2d_of<float> im = guarded_ramp<float>(5, 4, 1, w);
  // The assertion confirms that the direct expression x0 + 12 u lands exactly on column 4, so the
  // endpoint is inside the image.
  const double u = 1.0 / 9, x0 = 4.0 - 12 * u;
  ASSERT_EQ(4.0, x0 + 12 * u);
  vnl_vector<double> v;
  fenk_sample_profile_bilin(v, im, vgl_point_2d<double>(x0, 2), vgl_vector_2d<double>(u, 0), 13);
  ASSERT_EQ(13u, v.size());
  double x = x0;
  // x is built by repeated addition, which can end just past 4. Points with x above 4 are not
  // judged but still must not read the surround.
  for (unsigned k = 0; k < 13; ++k, x += u)
  {
    EXPECT_LT(v[k], 1e3) << k;
    if (x <= 4)
    {
      EXPECT_NEAR(ramp<float>(x, 2, 0), v[k], 1e-9) << k;
    }
  }
}

TEST(fenk_sample_bilin, projective_pattern_across_the_vanishing_line)
{
  // x' = (8x + 2)/x, y' = 5: world x = -1 and 1 map inside the image (6 and 10), the points
  // between them near x = 0 map far outside, beyond the mapped ends.
  vnl_matrix<double> M(3, 3, 0.0);
  // The matrix gives x' = (8x + 2) / x and y' = 5x / x = 5. Near the gap, x = -0.3 maps to 1.33
  // and x = 0.2 to 18, both inside, while x = -0.2 maps to -2 and x = 0.1 to 28, both outside.
  M(0, 0) = 8; M(0, 2) = 2; M(1, 0) = 5; M(2, 0) = 1;
  fenk_transform_2d w;
  w.projective(M);
  const fenk_image_2d_of<float> im = guarded_ramp<float>(20, 15, 1, w);
  vnl_vector<double> grid, prof;
  fenk_sample_grid_bilin(grid, im, vgl_point_2d<double>(-1, 0), vgl_vector_2d<double>(0.1, 0),
                         vgl_vector_2d<double>(0, 1), 21, 2);
  fenk_sample_profile_bilin(prof, im, vgl_point_2d<double>(-1, 0), vgl_vector_2d<double>(0.1, 0), 21);
  ASSERT_EQ(42u, grid.size());
  ASSERT_EQ(21u, prof.size());
  int n_outside = 0;
  double x = -1;
  for (int i = 0; i < 21; ++i, x += 0.1)
  {
    EXPECT_LT(std::fabs(prof[i]), 1e3) << i;
    // y' is 5 whatever the world y, so both grid columns must equal the profile.
    EXPECT_EQ(prof[i], grid[2 * i]) << i;
    EXPECT_EQ(prof[i], grid[2 * i + 1]) << i;
    double e = 0;
    if (expected_value(im, x, 0, 0, e))
    {
      EXPECT_NEAR(e, prof[i], 1e-9) << i;
    }
    // Inside points here all give non-zero values, since the mapped x is at least 1, so counting
    // zeros counts the points that fell outside.
    n_outside += (prof[i] == 0);
  }
  EXPECT_EQ(4, n_outside); // x = -0.2, -0.1, 0 and 0.1
  // The ends map to x' = 6 and 10 on row 5.
  EXPECT_NEAR(ramp<float>(6, 5, 0), prof[0], 1e-9);
  EXPECT_NEAR(ramp<float>(10, 5, 0), prof[20], 1e-9);
}

TEST(fenk_sample_bilin, nan_points_give_zero)
{
  // Every form must turn a NaN coordinate into a zero sample rather than a read at an arbitrary
  // place.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<fenk_transform_2d> ts = all_transforms();
  for (const fenk_transform_2d& w : ts)
  {
    const fenk_image_2d_of<float> im = guarded_ramp<float>(20, 15, 1, w);
    vnl_vector<double> v;
    fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(nan, 3), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1),
                           3, 3);
    for (double x : v) EXPECT_EQ(0.0, x) << w.form();
    fenk_sample_profile_bilin(v, im, vgl_point_2d<double>(3, nan), vgl_vector_2d<double>(1, 0), 4);
    for (double x : v) EXPECT_EQ(0.0, x) << w.form();

    // A NaN step: the first point is still sampled, the others give 0.
    fenk_sample_profile_bilin(v, im, vgl_point_2d<double>(5, 5), vgl_vector_2d<double>(nan, 0), 4);
    double e = 0;
    if (expected_value(im, 5, 5, 0, e))
    {
      EXPECT_NEAR(e, v[0], 1e-9) << w.form();
    }
    for (unsigned k = 1; k < 4; ++k) EXPECT_EQ(0.0, v[k]) << w.form();
    fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(5, 5), vgl_vector_2d<double>(1, 0),
                           vgl_vector_2d<double>(0, nan), 2, 3);
    // Index k = i * 3 + j. Entries with j = 0 (k % 3 == 0) lie at p0 + i u and are not checked;
    // every entry that adds the NaN v must be 0.
    for (unsigned k = 0; k < 6; ++k)
      if (k % 3 != 0)
      {
        EXPECT_EQ(0.0, v[k]) << w.form();
      }
  }
}

TEST(fenk_sample_bilin, empty_image_gives_zeros)
{
  // A default-constructed image has no pixels.
  const fenk_image_2d_of<vxl_byte> im;
  vnl_vector<double> v;
  fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1), 2,
                         2);
  // The output still has one entry per point, 2 x 2 = 4, all zero.
  ASSERT_EQ(4u, v.size());
  for (double x : v) EXPECT_EQ(0.0, x);
}

TEST(fenk_sample_bilin_death, negative_counts)
{
  const fenk_image_2d_of<float> im(4, 4);
  vnl_vector<double> v;
  // The grid message reports both counts, even though only the first is negative.
  EXPECT_DEATH(fenk_sample_grid_bilin(v, im, vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(1, 0),
                                      vgl_vector_2d<double>(0, 1), -1, 2),
               "fenk_sample_grid_bilin\\(\\) Negative number of samples: -1 x 2");
  EXPECT_DEATH(fenk_sample_profile_bilin(v, im, vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(1, 0), -3),
               "fenk_sample_profile_bilin\\(\\) Negative number of samples: -3");
}
