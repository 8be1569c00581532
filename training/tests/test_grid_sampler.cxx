// Grid samplers: resampling on rotated and sheared grids, the destination's transform, points
// outside the source, misuse and the record.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <trov_2d_grid_sampler.h>

#include "training_test_util.h"

using training_test::bytes;
using training_test::ramp;
using training_test::ramp_image;


TEST(trov_2d_grid_sampler_of, the_unit_grid_copies_the_top_left_window)
{
  // A 12 x 9 two-plane byte ramp; the sampler reports one value per plane.
  const fenk_image_2d_of<vxl_byte> src = ramp_image<vxl_byte>(12, 9, 2);
  trov_2d_grid_sampler_of<vxl_byte> s;
  EXPECT_EQ(s.n_values_per_point(src), 2u);
  fenk_image_2d_of<double> dest;
  // Origin (0, 0) with unit steps along x and y reads source pixel (i, j) straight into a 5 x 4
  // destination, converted to double.
  s.sample(dest, src, vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1), 5, 4);
  ASSERT_EQ(dest.image().ni(), 5u);
  ASSERT_EQ(dest.image().nj(), 4u);
  ASSERT_EQ(dest.image().nplanes(), 2u);
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned j = 0; j < 4; ++j)
      for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(dest.image()(i, j, p), double(src.image()(i, j, p)));
  // Here the destination's world_to_image is the identity: world (3, 2) is grid cell (3, 2).
  const vgl_point_2d<double> q = dest.world_to_image()(3.0, 2.0);
  EXPECT_NEAR(q.x(), 3.0, 1e-12);
  EXPECT_NEAR(q.y(), 2.0, 1e-12);
  EXPECT_EQ(dest.is_a(), "fenk_image_2d_of<double>");
}

TEST(trov_2d_grid_sampler_of, a_rotated_grid_through_the_source_transform)
{
  // World (x, y) is source pixel (2x + 1, 2y + 3).
  fenk_image_2d_of<float> src = ramp_image<float>(40, 40, 1);
  // Zoom 2 with translation (1, 3), matching the comment above.
  src.world_to_image().set_zoom_only(2.0, 1.0, 3.0);
  const vgl_point_2d<double> p(4, 5);
  // u has length 1 and v has length 2, and u·v = -0.96 + 0.96 = 0.
  const vgl_vector_2d<double> u(0.6, 0.8), v(-1.6, 1.2); // v twice as long as u, at a right angle
  trov_2d_grid_sampler_of<float> s;
  fenk_image_2d_of<double> dest;
  s.sample(dest, src, p, u, v, 4, 3);
  ASSERT_EQ(dest.image().ni(), 4u);
  ASSERT_EQ(dest.image().nj(), 3u);
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 4; ++i)
    {
      const vgl_point_2d<double> w = p + double(i) * u + double(j) * v;
      // The 1e-4 tolerance allows for float interpolation between source pixels.
      EXPECT_NEAR(dest.image()(i, j), ramp(2 * w.x() + 1, 2 * w.y() + 3, 0), 1e-4) << i << ' ' << j;
    }
  // p + 2u + 3v maps to (2, 3).
  const vgl_point_2d<double> q = dest.world_to_image()(p + 2.0 * u + 3.0 * v);
  EXPECT_NEAR(q.x(), 2.0, 1e-12);
  EXPECT_NEAR(q.y(), 3.0, 1e-12);
}

TEST(trov_2d_grid_sampler_of, grid_points_outside_the_source_give_0)
{
  const fenk_image_2d_of<vxl_byte> src = ramp_image<vxl_byte>(6, 6, 1);
  trov_2d_grid_sampler_of<vxl_byte> s;
  fenk_image_2d_of<double> dest;
  // Columns at x = -1, 1, 3, 5, 7 of row y = 2.5.
  s.sample(dest, src, vgl_point_2d<double>(-1, 2.5), vgl_vector_2d<double>(2, 0), vgl_vector_2d<double>(0, 1), 5, 1);
  // x = -1 and x = 7 lie outside the 6-pixel-wide source and give 0; x = 5 is its last column and
  // is still sampled.
  const double expected[] = {0, ramp(1, 2.5, 0), ramp(3, 2.5, 0), ramp(5, 2.5, 0), 0};
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_NEAR(dest.image()(i, 0), expected[i], 1e-12) << i;

  // Far outside, or not finite: all 0.
  for (double x : {1e12, -1e12, std::nan("")})
  {
    // dest is reused, so each call must overwrite every cell with 0.
    s.sample(dest, src, vgl_point_2d<double>(x, 1), vgl_vector_2d<double>(1, 0), vgl_vector_2d<double>(0, 1), 2, 2);
    for (unsigned j = 0; j < 2; ++j)
      for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(dest.image()(i, j), 0.0);
  }
}

TEST(trov_2d_grid_samplerDeathTest, misuse_aborts)
{
  const fenk_image_2d_of<float> floats(4, 4);
  trov_2d_grid_sampler_of<vxl_byte> s;
  fenk_image_2d_of<double> dest;
  // A byte sampler given a float image aborts, naming the type it expects.
  EXPECT_DEATH(s.sample(dest, floats, vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(1, 0),
                        vgl_vector_2d<double>(0, 1), 2, 2),
               "trov_2d_grid_sampler_of<vxl_byte>::sample\\(\\) Image must be a fenk_image_2d_of<vxl_byte>");
  EXPECT_DEATH(s.n_values_per_point(floats), "trov_2d_grid_sampler_of<vxl_byte>::n_values_per_point");
}

TEST(trov_2d_grid_sampler_of, records_and_the_loader)
{
  vsl_add_to_binary_loader(trov_2d_grid_sampler_of<float>());
  trov_2d_grid_sampler_of<float> s;
  std::ostringstream os;
  {
    vsl_b_ostream bfs(&os);
    // Writing through the base pointer puts the class name before the sampler's own record.
    vsl_b_write(bfs, static_cast<const trov_2d_grid_sampler*>(&s));
  }
  // The compared part holds the class name string and then version 1.
  EXPECT_EQ(os.str().substr(6), bytes().str("trov_2d_grid_sampler_of<float>").sint(1).b);
  const std::unique_ptr<trov_2d_grid_sampler> r =
      training_test::pointer_round_trip(static_cast<const trov_2d_grid_sampler*>(&s));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->is_a(), "trov_2d_grid_sampler_of<float>");
  // The restored sampler counts 3 values per point for a 3-plane float image.
  EXPECT_EQ(r->n_values_per_point(fenk_image_2d_of<float>(2, 2, 3)), 3u);

  std::string err;
  // A record with version 2 is refused with the message below.
  EXPECT_FALSE(training_test::read_record_into(s, bytes().sint(2).b, &err));
  EXPECT_EQ(err, "trov_2d_grid_sampler_of<T>::b_read() Unexpected version number 2\n");

  std::ostringstream printed;
  // Streaming a sampler prints its name and a colon; a null base pointer prints a fixed line
  // instead.
  printed << s << '|' << static_cast<const trov_2d_grid_sampler*>(nullptr);
  EXPECT_EQ(printed.str(), "trov_2d_grid_sampler_of<float>: |No trov_2d_grid_sampler defined.");
}
