// Texture sampling inside a fit: once a triangle-family sampler has sampled a window of a given
// size, sampling again at that size (other points, the same image) allocates no memory; nor does
// sampling a profiles region again.

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_count_allocations.h>

#include "../zelk_merged_sampler.h"
#include "../zelk_process_examples.h"
#include "../zelk_profile_set_sampler.h"
#include "../zelk_tri_cart_diff_invar_sampler.h"
#include "../zelk_tri_feature_sampler.h"
#include "../zelk_tri_grad_sampler.h"
#include "../zelk_triangle_sampler.h"
#include "zelk_house.h"
#include "zelk_profile_test_util.h"

namespace
{
//: The region's control points rotated by theta and moved by (tx, ty), at scale 1.1.
trov_points_2d moved(const zelk_triangles_to_sample& r, double tx, double ty, double theta)
{
  std::vector<vgl_point_2d<double>> p;
  static_cast<const trov_points_2d&>(r.controlPts()).get_vgl_points(p);
  for (vgl_point_2d<double>& q : p)
    q = zelk_pose_point(1.1, theta, tx, ty, q.x(), q.y());
  return zelk_pts(p);
}
} // namespace

TEST(zelk_sampler_alloc, sampling_again_at_the_same_window_size_allocates_nothing)
{
  zelk_tri_grad_sampler<vxl_byte> grad_smooth;
  grad_smooth.set_smoothing_width(1.0);
  grad_smooth.set_norm_method(2);
  zelk_tri_grad_sampler<float> grad_plain;
  zelk_tri_feature_sampler<vxl_byte> feature;
  zelk_tri_feature_sampler<float> feature_cdf;
  feature_cdf.set_norm_method(2);
  zelk_tri_cart_diff_invar_sampler<vxl_byte> invar;
  zelk_tri_cart_diff_invar_sampler<float> invar_cdf;
  invar_cdf.set_norm_method(2);
  invar_cdf.set_smoothing_width(1.7);
  const zelk_region_sampler* samplers[] = {&grad_smooth, &grad_plain, &feature, &feature_cdf, &invar, &invar_cdf};

  const fenk_image_2d_of<vxl_byte> bytes = zelk_linear_image<vxl_byte>(120, 100);
  const fenk_image_2d_of<float> floats = zelk_linear_image<float>(120, 100);
  for (const zelk_region_sampler* prototype : samplers)
    for (bool all_inside : {true, false})
    {
      zelk_triangles_to_sample r;
      zelk_make_house_region(r, *prototype, all_inside);
      zelk_region_sampler& s = *r.sampler();
      const fenk_image& image = s.is_a().find("vxl_byte") != std::string::npos
                                    ? static_cast<const fenk_image&>(bytes)
                                    : static_cast<const fenk_image&>(floats);
      // Whole-pixel moves of the same pose keep the window's size.
      const trov_points_2d a = moved(r, 40, 30, 0.2), b = moved(r, 47, 26, 0.2), c = moved(r, 35, 41, 0.2);
      // The counter sees the allocations of a copy.
      EXPECT_GT(allocations_in([&] { zelk_triangles_to_sample copy(r); }), 0);
      vnl_vector<double> v;
      s.sample(v, image, a);
      EXPECT_EQ(allocations_in([&] {
                  s.sample(v, image, b);
                  s.sample(v, image, c);
                  s.sample(v, image, a);
                }),
                0)
          << s.is_a() << (all_inside ? "" : " (not all inside)");
    }
}

TEST(zelk_sampler_alloc, sampling_a_profiles_region_again_allocates_nothing)
{
  // Plain profiles go straight into the texture vector, gradient profiles through a work vector
  // that only grows.
  zelk_register_profiles_once();
  zelk_write_line_parts("line.parts", 0, 2);
  const fenk_image_2d_of<vxl_byte> image = zelk_linear_image<vxl_byte>(30, 30);
  const trov_points_2d a = zelk_pts({{10, 10.5}, {12, 10.5}, {14, 10.5}});
  const trov_points_2d b = zelk_pts({{11, 11.5}, {13, 12.5}, {15, 11.5}});
  for (const std::string& keys :
       {std::string("  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"),
        std::string("  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n  width: 3\n  use_gradient: yes\n"
                    "  use_sigmoidal_renormalisation: yes\n  split_by_sign: yes\n  use_exp_distance_filter: yes\n"),
        std::string("  profile_sampler: trov_wide_profile_sampler_2d<vxl_byte>\n  width: 2\n  use_gradient: yes\n")})
  {
    SCOPED_TRACE(keys);
    std::string err;
    const std::unique_ptr<zelk_region_to_sample> r = zelk_region_named(
        "zelk_profile_set_sampler {\n" + keys + "  prof_lo: -3\n  prof_hi: 4\n  parts_filepath: line.parts\n}\n", err);
    ASSERT_NE(r, nullptr) << err;
    r->setControlPts(a);
    zelk_region_sampler& s = *r->sampler();
    vnl_vector<double> v;
    s.sample(v, image, a);
    EXPECT_EQ(allocations_in([&] {
                s.sample(v, image, b);
                s.sample(v, image, a);
              }),
              0);
  }
}

TEST(zelk_sampler_alloc, judging_an_example_that_can_be_used_allocates_nothing)
{
  // The builders and the tool judge every example with zelk_unusable_example: a plain sampler and a
  // merged one, of 1 and of 3 planes, on an image of their planes.
  for (const unsigned planes : {1u, 3u})
  {
    zelk_triangle_sampler<vxl_byte> triangles;
    triangles.set_n_default_planes(planes);
    zelk_tri_grad_sampler<vxl_byte> grad;
    grad.set_n_default_planes(planes);
    zelk_merged_sampler merged;
    merged.add_sampler(triangles);
    merged.add_sampler(grad);
    const zelk_region_sampler* samplers[] = {&triangles, &merged};
    const fenk_image_2d_of<vxl_byte> image = zelk_linear_image<vxl_byte>(120, 100, planes);
    for (const zelk_region_sampler* prototype : samplers)
    {
      zelk_triangles_to_sample r;
      zelk_make_house_region(r, *prototype);
      const zelk_region_sampler& s = *r.sampler();
      const trov_points_2d points = moved(r, 40, 30, 0.2);
      const int n_points = points.n_points();
      std::string why = "not yet";
      EXPECT_EQ(allocations_in([&] { why = zelk_unusable_example(points, image, n_points, s); }), 0)
          << s.is_a() << ", " << planes << " planes";
      EXPECT_EQ(why, "");
    }
  }
}
