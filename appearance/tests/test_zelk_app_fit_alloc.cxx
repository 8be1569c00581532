// The tool's inner loop: once an appearance instance is bound and has fitted one example, resetting
// it and fitting further examples allocates no memory.

#include <gtest/gtest.h>

#include <orvane_count_allocations.h>

#include "zelk_app_model_instance.h"
#include "zelk_model_fixture.h"

TEST(zelk_app_fit_alloc, fit_allocates_nothing_once_bound)
{
  zelk_test_level t(2, 1, 2.0);
  const fenk_image_2d_of<vxl_byte> image = zelk_test_image();
  const trov_points_2d a = zelk_test_shape(5.0, 10.0, 10.0);
  trov_points_2d b = zelk_test_shape(4.0, 11.0, 12.0);
  b.vector()[0] += 0.5;

  // The counter sees the allocations of binding.
  EXPECT_GT(allocations_in([&] { zelk_app_model_instance other(t.level); }), 0);

  zelk_app_model_instance inst(t.level);
  inst.reset();
  inst.fit(image, a);
  EXPECT_EQ(allocations_in([&] {
              inst.reset();
              inst.fit(image, b);
              inst.reset();
              inst.fit(image, a);
            }),
            0);
  EXPECT_EQ(inst.params().size(), 3u);
}
