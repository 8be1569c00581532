// Texture sampling inside a fit: once a triangle-family sampler has sampled a window of a given
// size, sampling again at that size (other points, the same image) allocates no memory.

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../zelk_tri_cart_diff_invar_sampler.h"
#include "../zelk_tri_feature_sampler.h"
#include "../zelk_tri_grad_sampler.h"
#include "../zelk_triangle_sampler.h"
#include "zelk_house.h"

namespace
{
bool counting = false;
long n_allocs = 0;
} // namespace

void* operator new(std::size_t n)
{
  if (counting)
    ++n_allocs;
  void* p = std::malloc(n ? n : 1);
  if (p == nullptr)
    throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
template <class F>
long allocations_in(F f)
{
  n_allocs = 0;
  counting = true;
  f();
  counting = false;
  return n_allocs;
}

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
