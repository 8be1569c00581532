// The texture fit in the space of the texture modes against the plain fit of the texture shape
// instance (trov_shape_model_instance::fitToPoints): same pose, parameters and aligned target, up
// to rounding, for every mode of the gain-and-offset aligner, with limits that clamp, from zero and
// from other starting parameters, after the model or the mean changed; and the models it leaves to
// the plain fit.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>
#include <trov_align_abs_sum_1d.h>
#include <trov_align_linear_1d.h>
#include <trov_points_1d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "zelk_linear_texture_fit.h"
#include "zelk_model_fixture.h"
#include "zelk_model_test_io.h"
#include "zelk_texture_model_instance.h"

namespace
{
const unsigned d = 60;
const unsigned n_modes = 6;

vnl_vector<double> random_vector(vnl_random& rng, unsigned n, double lo, double hi)
{
  vnl_vector<double> v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = rng.drand64(lo, hi);
  return v;
}

//: A texture vector model of d elements and n_modes modes. The modes are not orthonormal (so that
// P'P matters) and not orthogonal to the constant vector; the mean has zero sum and unit length,
// as the textures the aligner normalises. Box limits of sds standard deviations.
kesp_eigen_model texture_vector_model(unsigned seed, double sds)
{
  vnl_random rng(seed);
  vnl_matrix<double> P(d, n_modes);
  for (unsigned i = 0; i < d; ++i)
    for (unsigned k = 0; k < n_modes; ++k)
      P(i, k) = rng.drand64(-0.3, 0.3) + (k == 0 ? 0.05 : 0.0);
  vnl_vector<double> mean = random_vector(rng, d, -1.0, 1.0);
  mean -= mean.mean();
  mean /= mean.two_norm();
  vnl_vector<double> vars(n_modes);
  for (unsigned k = 0; k < n_modes; ++k)
    vars[k] = 0.02 / (k + 1);
  kesp_eigen_model vm;
  vm.set(P, mean, vnl_vector<double>(d, 1.0), vnl_vector<double>(d, 0.1), vars);
  kesp_box_limits box;
  box.set_n_sds(sds);
  vm.set_params_limiter(box);
  return vm;
}

//: The aligner with the model's mean as its reference, its two flags as given (the tangent-plane
// flag has no setter: it is set in the aligner's record).
trov_align_linear_1d aligner(const kesp_eigen_model& vm, bool tangent, bool match_variance)
{
  trov_points_1d ref;
  ref.set(vm.mean());
  trov_align_linear_1d a;
  a.setNormal(ref);
  a.set_match_variance(match_variance);
  if (!tangent)
    return a;
  std::string rec = zelk_record_bytes([&](vsl_b_ostream& bfs) { a.b_write(bfs); });
  rec[rec.size() - 2] = 1;
  zelk_record_reader r(rec);
  trov_align_linear_1d t;
  t.b_read(r.bfs());
  EXPECT_TRUE(t.tangent_plane());
  return t;
}

//: A sampled texture: gain and offset of a texture the model nearly holds, and noise.
trov_points_1d target(const kesp_eigen_model& vm, unsigned seed)
{
  vnl_random rng(seed);
  vnl_vector<double> b = random_vector(rng, n_modes, -0.2, 0.2);
  vnl_vector<double> x = vm.mean() + vm.evecs() * b;
  trov_points_1d t;
  t.set(x * 400.0 + 120.0 + random_vector(rng, d, -3.0, 3.0));
  return t;
}

//: Largest difference between a and b relative to b's largest element.
double relative_difference(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  EXPECT_EQ(a.size(), b.size());
  double diff = 0.0, size = 0.0;
  for (unsigned i = 0; i < b.size() && i < a.size(); ++i)
  {
    diff = std::max(diff, std::fabs(a[i] - b[i]));
    size = std::max(size, std::fabs(b[i]));
  }
  return size > 0.0 ? diff / size : diff;
}

//: Pose, parameters, aligned target and then (in the aligned target's object) the image-frame
// texture agree.
void expect_same_fit(const trov_shape_model_instance& fitted, const trov_shape_model_instance& plain)
{
  EXPECT_LT(relative_difference(fitted.pose(), plain.pose()), 1e-12);
  EXPECT_LT(relative_difference(fitted.params(), plain.params()), 1e-12);
  EXPECT_LT(relative_difference(fitted.aligned_target().vector(), plain.aligned_target().vector()), 1e-12);
  EXPECT_LT(relative_difference(fitted.points().vector(), plain.points().vector()), 1e-12);
}

struct fit_case
{
  const char* name;
  bool tangent;
  bool match_variance;
  double sds;      // box limits
  int n;           // iterations
  bool from_reset; // else from other parameters
  unsigned m;      // parameters fitted
};

class linear_texture_fit : public ::testing::TestWithParam<fit_case>
{
};
} // namespace

TEST_P(linear_texture_fit, gives_the_plain_fit_up_to_rounding)
{
  const fit_case& c = GetParam();
  const kesp_eigen_model vm = texture_vector_model(3, c.sds);
  const trov_shape_model sm(vm, aligner(vm, c.tangent, c.match_variance));
  trov_shape_model_instance plain(sm);
  ASSERT_TRUE(zelk_linear_texture_fit::applies(plain));
  zelk_linear_texture_fit mode_fit;
  for (unsigned k = 0; k < 3; ++k)
  {
    SCOPED_TRACE(k);
    const trov_points_1d t = target(vm, 10 + k);
    plain.set_params(vnl_vector<double>(c.m, 0.0));
    if (!c.from_reset)
      plain.set_params(vnl_vector<double>(c.m, 0.01 * (k + 1)));
    plain.pose(vnl_vector<double>{1.0, 0.0});
    trov_shape_model_instance fitted(plain);
    plain.fitToPoints(t, c.n);
    mode_fit.fit(fitted, t, c.n);
    ASSERT_EQ(fitted.params().size(), c.m);
    expect_same_fit(fitted, plain);
  }
}

INSTANTIATE_TEST_SUITE_P(
    aligner_modes, linear_texture_fit,
    ::testing::Values(fit_case{"least_squares", false, false, 3.0, 2, true, n_modes},
                      fit_case{"match_variance", false, true, 3.0, 2, true, n_modes},
                      fit_case{"tangent_plane", true, false, 3.0, 2, true, n_modes},
                      fit_case{"limits_that_clamp", false, false, 0.5, 2, true, n_modes},
                      fit_case{"one_iteration", false, false, 3.0, 1, true, n_modes},
                      fit_case{"three_iterations_from_other_params", false, false, 3.0, 3, false, n_modes},
                      fit_case{"leading_modes_only", false, false, 3.0, 2, false, 3}),
    [](const ::testing::TestParamInfo<fit_case>& info) { return std::string(info.param.name); });

TEST(linear_texture_fit_products, follow_changes_of_the_modes_and_of_the_mean)
{
  const kesp_eigen_model vm = texture_vector_model(3, 3.0);
  trov_shape_model sm(vm, aligner(vm, false, false));
  trov_shape_model_instance inst(sm);
  zelk_linear_texture_fit mode_fit;
  const trov_points_1d t = target(vm, 20);

  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    inst.reset();
    trov_shape_model_instance plain(inst);
    mode_fit.fit(inst, t, 2);
    plain.fitToPoints(t, 2);
    expect_same_fit(inst, plain);
  };
  check("first fit");

  // New modes in the same storage, through the model the instance is bound to.
  kesp_eigen_model& bound = dynamic_cast<kesp_eigen_model&>(sm.model());
  vnl_matrix<double> P = bound.evecs();
  P *= 1.5;
  P(3, 1) = 0.7;
  bound.setEVecs(P);
  check("modes changed");

  // Another mean in force.
  vnl_vector<double> mean = vm.mean();
  mean[0] += 0.25;
  inst.setMean(mean);
  check("mean set on the instance");

  // A copy of the instance fits with what the original computed, and so does a copy of the fit.
  trov_shape_model_instance copy(inst);
  zelk_linear_texture_fit fit_copy(mode_fit);
  trov_shape_model_instance plain(copy);
  fit_copy.fit(copy, t, 2);
  plain.fitToPoints(t, 2);
  expect_same_fit(copy, plain);
}

TEST(linear_texture_fit_products, a_pose_without_gain_projects_the_zero_vector)
{
  // Matching the spreads of a target that has none gives the gain 0: the aligned target is all
  // zero, and the parameters are those of the zero vector, -P'mean.
  const kesp_eigen_model vm = texture_vector_model(5, 100.0);
  const trov_shape_model sm(vm, aligner(vm, false, true));
  trov_shape_model_instance plain(sm), fitted(sm);
  trov_points_1d flat;
  flat.set(vnl_vector<double>(d, 7.0));
  plain.fitToPoints(flat, 2);
  zelk_linear_texture_fit().fit(fitted, flat, 2);
  EXPECT_EQ(fitted.pose()[0], 0.0);
  EXPECT_EQ(fitted.aligned_target().vector(), vnl_vector<double>(d, 0.0));
  expect_same_fit(fitted, plain); // last: points() reuses the aligned target's object
}

TEST(linear_texture_fit_products, models_it_does_not_serve_are_left_to_the_plain_fit)
{
  const kesp_eigen_model vm = texture_vector_model(3, 3.0);
  trov_shape_model_instance unbound;
  EXPECT_FALSE(zelk_linear_texture_fit::applies(unbound));

  trov_points_1d ref;
  ref.set(vm.mean());
  trov_align_abs_sum_1d abs_sum;
  abs_sum.setNormal(ref);
  const trov_shape_model other_aligner(vm, abs_sum);
  EXPECT_FALSE(zelk_linear_texture_fit::applies(trov_shape_model_instance(other_aligner)));

  const trov_shape_model sm(vm, aligner(vm, false, false));
  trov_shape_model_instance with_offset(sm);
  with_offset.set_offset(vnl_vector<double>(d, 0.5));
  EXPECT_FALSE(zelk_linear_texture_fit::applies(with_offset));

  trov_shape_model_instance too_many_params(sm);
  too_many_params.set_params(vnl_vector<double>(n_modes + 1, 0.0));
  EXPECT_FALSE(zelk_linear_texture_fit::applies(too_many_params));

  // A target of another length goes to the plain fit, which reports it.
  trov_shape_model_instance inst(sm);
  trov_points_1d short_target;
  short_target.set(vnl_vector<double>(d - 1, 1.0));
  zelk_linear_texture_fit mode_fit;
  EXPECT_DEATH(mode_fit.fit(inst, short_target, 2), "trov_align_linear_1d::calcTrans\\(\\) ");
}

TEST(linear_texture_fit_products, texture_instances_fit_in_mode_space_as_before)
{
  // The texture instance of the fixture's model (an eigen model with the linear aligner) takes the
  // mode-space fit: the result is the plain fit's.
  zelk_test_register_loaders();
  const zelk_texture_model tm = zelk_test_texture_model(2);
  zelk_texture_model_instance ti(tm);
  const fenk_image_2d_of<vxl_byte> image = zelk_test_image();
  const trov_points_2d points = zelk_test_shape(4.0 * std::sqrt(2.0), 10.0, 10.0);
  ASSERT_TRUE(zelk_linear_texture_fit::applies(ti.shape_instance()));
  ti.sample_and_fit(image, points);

  trov_shape_model_instance plain(tm.shape_model());
  plain.fitToPoints(ti.texture(), 2);
  expect_same_fit(ti.shape_instance(), plain);
}

TEST(linear_texture_fit_all, fits_textures_in_blocks_as_one_at_a_time_on_any_number_of_threads)
{
  const kesp_eigen_model vm = texture_vector_model(5, 3.0);
  const trov_shape_model sm(vm, aligner(vm, false, false));
  // 11 textures in blocks of 4 (the last one short), projected 16 columns at a time (the last group
  // of 60 short).
  std::vector<vnl_vector<double>> textures;
  for (unsigned k = 0; k < 11; ++k)
    textures.push_back(target(vm, 40 + k).vector());
  std::vector<vnl_vector<double>> first;
  for (const unsigned threads : {1u, 3u, 16u})
  {
    std::vector<vnl_vector<double>> params;
    ASSERT_TRUE(zelk_linear_texture_fit::fit_all(params, textures, sm, 3, threads, 4, 16));
    ASSERT_EQ(params.size(), textures.size());
    for (unsigned k = 0; k < textures.size(); ++k)
    {
      trov_shape_model_instance plain(sm);
      plain.reset();
      trov_points_1d t;
      t.set(textures[k]);
      plain.fitToPoints(t, 3);
      EXPECT_LT(relative_difference(params[k], plain.params()), 1e-12) << k;
    }
    if (first.empty())
      first = params;
    for (unsigned k = 0; k < textures.size(); ++k)
      EXPECT_TRUE(params[k] == first[k]) << threads << " threads, texture " << k;
  }

  // Not served: textures of another length, another aligner, no iterations; params stay as they are.
  std::vector<vnl_vector<double>> params(1, vnl_vector<double>(2, 7.0));
  std::vector<vnl_vector<double>> short_one = textures;
  short_one[4] = vnl_vector<double>(d - 1, 0.0);
  EXPECT_FALSE(zelk_linear_texture_fit::fit_all(params, short_one, sm, 3, 2));
  const trov_shape_model other(vm, trov_align_abs_sum_1d());
  EXPECT_FALSE(zelk_linear_texture_fit::fit_all(params, textures, other, 3, 2));
  EXPECT_FALSE(zelk_linear_texture_fit::fit_all(params, textures, sm, 0, 2));
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0][0], 7.0);
}
