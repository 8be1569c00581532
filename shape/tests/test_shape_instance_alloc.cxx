// The inner loop of the tool: once a shape instance is bound and has fitted once, further fits
// (5 iterations of a 2-d shape, 2 of a texture) allocate no memory.

#include <gtest/gtest.h>

#include <orvane_count_allocations.h>

#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>

#include "../trov_align_linear_1d.h"
#include "../trov_points_1d.h"
#include "../trov_shape_model_instance.h"
#include "trov_shape_model_fixture.h"

TEST(ShapeInstanceAllocations, ShapeFitAllocatesNothingOnceBound)
{
  kesp_box_limits box;
  const trov_shape_model model = trov_smf::model(&box);
  trov_shape_model_instance inst(model);
  const trov_points_2d a =
      trov_smf::image_points(vnl_vector<double>{0.1, -0.05, 0.02}, trov_smf::similarity(1.5, 0.3, 2, 1));
  const trov_points_2d b =
      trov_smf::image_points(vnl_vector<double>{-0.1, 0.05, 0.0}, trov_smf::similarity(0.7, -1.0, -2, 4));
  // The counter sees the allocations of binding.
  EXPECT_GT(allocations_in([&] { trov_shape_model_instance other(model); }), 0);
  inst.reset();
  inst.fitToPoints(a, 5);
  inst.points();
  EXPECT_EQ(allocations_in([&] {
              inst.reset();
              inst.fitToPoints(b, 5);
              inst.points();
              inst.reset();
              inst.fitToPoints(a, 5);
              inst.points();
            }),
            0);
}

TEST(ShapeInstanceAllocations, TextureFitAllocatesNothingOnceBound)
{
  // A texture model: 12 grey values, 2 modes, fitted through the linear texture aligner.
  const unsigned n = 12;
  vnl_vector<double> mean(n);
  for (unsigned i = 0; i < n; ++i)
    mean[i] = std::sin(0.9 * i);
  mean -= mean.mean();
  mean /= mean.two_norm();
  vnl_matrix<double> P(n, 2, 0.0);
  for (unsigned i = 0; i < n; ++i) {
    P(i, 0) = (i % 2 == 0) ? 1.0 : -1.0;
    P(i, 1) = (i < n / 2) ? 1.0 : -1.0;
  }
  P /= std::sqrt(static_cast<double>(n));
  kesp_eigen_model em;
  em.set(P, mean, 1.0, 0.01, vnl_vector<double>{0.5, 0.2});
  em.set_params_limiter(kesp_box_limits());
  trov_align_linear_1d al;
  trov_points_1d ref;
  ref.set(mean);
  al.setNormal(ref);
  const trov_shape_model model(em, al);
  trov_shape_model_instance inst(model);

  trov_points_1d tex;
  tex.set(mean * 40.0 + 100.0);
  inst.reset();
  inst.fitToPoints(tex, 2);
  EXPECT_EQ(allocations_in([&] {
              inst.reset();
              inst.fitToPoints(tex, 2);
              inst.points();
            }),
            0);
}
