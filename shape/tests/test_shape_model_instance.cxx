// The shape model instance: recovery of pose and parameters (plain and weighted fits), limits
// applied after each projection, the point caches and what makes them stale, offsets, means,
// binding, printing and records.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <kesp_box_limits.h>
#include <vnl/algo/vnl_svd.h>
#include <vnl/vnl_math.h>
#include <vsl/vsl_indent.h>

#include "../trov_align_zoom_2d.h"
#include "../trov_compute_wt_mat.h"
#include "../trov_shape_model_instance.h"
#include "../trov_shape_wt_fit.h"
#include "trov_shape_model_fixture.h"
#include "trov_test_util.h"

using namespace trov_smf;

namespace
{
// Returns the largest absolute difference between matching elements; on a size mismatch the test
// fails and 1e300 is returned, so any bound the caller checks fails too.
double max_diff(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size())
    return 1e300;
  double d = 0;
  for (unsigned i = 0; i < a.size(); ++i)
    d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

//: Deterministic disturbance of the target points (a fit then has a residual).
trov_points_2d disturbed(trov_points_2d p, double amp)
{
  // The sine with step 2.1 and phase 0.4 gives a fixed pattern, so every run sees the same
  // disturbance and the same residual.
  vnl_vector<double>& v = p.vector();
  for (unsigned i = 0; i < v.size(); ++i)
    v[i] += amp * std::sin(2.1 * i + 0.4);
  return p;
}

//: Weight matrices with different weights along and across a turning normal (the share
//  tangent_wt across it).
std::vector<vnl_matrix<double>> anisotropic_wt_mats(int n, double tangent_wt = 0.05)
{
  // The normal handed to calc_wt_mat turns by 0.7 rad from one point to the next and the third
  // argument grows by 0.25, so no two points get the same matrix.
  trov_compute_wt_mat_2d c;
  c.set_tangent_wt(tangent_wt);
  std::vector<vnl_matrix<double>> W(n);
  for (int i = 0; i < n; ++i) {
    const double a = 0.7 * i + 0.3;
    c.calc_wt_mat(W[i], trov_point(std::cos(a), std::sin(a)), 1.0 + 0.25 * i);
  }
  return W;
}

//: The parameters b minimising sum_i (T(x_i(b)) - q_i)' W_i (T(x_i(b)) - q_i) for the similarity
//  pose T, with x(b) = mean + P b, and the prior sum_k b_k^2 / v_k when vars is not empty:
//  dense normal equations in the image frame, solved by SVD.
vnl_vector<double> brute_force_params(const vnl_vector<double>& pose, const trov_points_2d& target,
                                      const std::vector<vnl_matrix<double>>& W, const vnl_vector<double>& vars)
{
  const vnl_vector<double> mean = mean_shape();
  const vnl_matrix<double> P = modes();
  const double a = pose[0], b = pose[1], tx = pose[2], ty = pose[3];
  // M is the similarity's linear part for a pose laid out as (a, b, tx, ty); for a = 1, b = 0 it
  // is the identity, leaving only the shift.
  vnl_matrix<double> M(2, 2);
  M(0, 0) = a; M(0, 1) = b; M(1, 0) = -b; M(1, 1) = a;
  const int n = n_pts, m = n_modes;
  vnl_matrix<double> N(m, m, 0.0);
  vnl_vector<double> g(m, 0.0);
  const vnl_vector<double>& q = target.vector();
  // Point i has its x value at index i and its y value at n + i, the layout image_points and the
  // mean use.
  for (int i = 0; i < n; ++i) {
    vnl_matrix<double> Pi(2, m);
    for (int k = 0; k < m; ++k) {
      Pi(0, k) = P(i, k);
      Pi(1, k) = P(n + i, k);
    }
    const vnl_matrix<double> G = M * Pi;  // d(T(x_i))/db
    vnl_vector<double> c(2);
    // c is the target minus the posed mean for point i, so the sum solves for the mode weights
    // that close that gap.
    c[0] = q[i] - tx - (a * mean[i] + b * mean[n + i]);
    c[1] = q[n + i] - ty - (-b * mean[i] + a * mean[n + i]);
    const vnl_matrix<double> GtW = G.transpose() * W[i];
    // The normal equations accumulate G' W G and G' W c over all points; with W the identity for
    // every point this is ordinary least squares in the image frame.
    N += GtW * G;
    g += GtW * c;
  }
  // The prior adds 1/v_k to the k-th diagonal term; a mode of variance 0.04 adds 25. An empty vars
  // adds nothing.
  for (unsigned k = 0; k < vars.size(); ++k)
    N(k, k) += 1.0 / vars[k];
  // SVD solves N b = g and copes with an N close to singular.
  return vnl_svd<double>(N).solve(g);
}

std::vector<vnl_matrix<double>> scalar_wt_mats(const vnl_vector<double>& w)
{
  // Each point's matrix is w_i times the 2x2 identity, so point-weight fits can be checked with
  // the same solver as matrix-weight fits.
  std::vector<vnl_matrix<double>> W(w.size(), vnl_matrix<double>(2, 2, 0.0));
  for (unsigned i = 0; i < w.size(); ++i)
    W[i].fill_diagonal(w[i]);
  return W;
}

//: A weighted fitter that records the weights it is given, then fits as the 2-d fitter.
class recording_wt_fit : public trov_shape_wt_fit_2d
{
 public:
  // The weights live in a function-local static shared by every copy, since the model and instance
  // hold clones of the fitter that the test cannot reach.
  static vnl_vector<double>& last()
  {
    static vnl_vector<double> w;
    return w;
  }
  void likely_params(vnl_vector<double>& b, const trov_points& points, const vnl_vector<double>& wts,
                     kesp_vector_model_cache& cache) override
  {
    // The weights are stored before the base fitter runs, so last() holds the most recent call's
    // weights.
    last() = wts;
    trov_shape_wt_fit_2d::likely_params(b, points, wts, cache);
  }
  // Cloning as this class keeps the recording when the model and instance copy their fitter.
  trov_shape_wt_fit* clone() const override { return new recording_wt_fit(*this); }
};
} // namespace

//=======================================================================
// Recovery of pose and parameters
//=======================================================================

enum class fit_kind { plain, wts_uniform, wts_varied, likely, wt_mat_varied, wt_mat_aniso };

// A pose and parameters from which the exact target is built; every fit must find both again.
struct recovery_case
{
  const char* name;
  vnl_vector<double> pose;
  vnl_vector<double> params;
};

class ShapeInstanceRecovery : public ::testing::TestWithParam<std::tuple<recovery_case, fit_kind>>
{
};

TEST_P(ShapeInstanceRecovery, RecoversPoseAndParameters)
{
  const recovery_case& c = std::get<0>(GetParam());
  const fit_kind kind = std::get<1>(GetParam());
  trov_shape_model model = trov_smf::model();
  // The fitter is set so the matrix-weight kinds can run; the other kinds are run with it present
  // too.
  model.set_wt_fit(trov_shape_wt_fit_2d());
  trov_shape_model_instance inst(model);
  const trov_points_2d target = image_points(c.params, c.pose);

  // Plain and uniform kinds keep all weights 1; the varied kinds use 0.5, 0.8, 1.1 and so on,
  // rising by 0.3 a point.
  vnl_vector<double> w(n_pts, 1.0);
  if (kind == fit_kind::wts_varied || kind == fit_kind::likely || kind == fit_kind::wt_mat_varied)
    for (int i = 0; i < n_pts; ++i)
      w[i] = 0.5 + 0.3 * i;
  const std::vector<vnl_matrix<double>> W =
      kind == fit_kind::wt_mat_aniso ? anisotropic_wt_mats(n_pts, 0.25) : scalar_wt_mats(w);

  inst.reset();
  const int iters = 30;
  switch (kind) {
    // The plain fit gets 5 iterations; every weighted kind gets 30.
    case fit_kind::plain: inst.fitToPoints(target, 5); break;
    case fit_kind::wts_uniform:
    case fit_kind::wts_varied: inst.fitToPointsWithWts(target, w, iters); break;
    // Multiplying the weights by 1e10 makes the data outweigh the prior, so the likely fit can be
    // held to the same bound as the others.
    case fit_kind::likely: inst.fitToPointsLikely(target, w * 1e10, iters); break;
    case fit_kind::wt_mat_varied:
    case fit_kind::wt_mat_aniso: inst.fitToPointsWithWtMat(target, W.data(), iters); break;
  }
  // The likely fit's prior pulls the parameters towards 0 by a relative 1e-8 at most.
  EXPECT_LT(max_diff(inst.params(), c.params), 1e-6) << c.name;
  // The target is exact, so pose, parameters and image points must all match within 1e-6.
  EXPECT_LT(max_diff(inst.pose(), c.pose), 1e-6) << c.name;
  EXPECT_LT(max_diff(inst.points().vector(), target.vector()), 1e-6) << c.name;
}

std::vector<recovery_case> recovery_cases()
{
  // The cases cover the identity pose with and without shape change, a zoom with a shift, turned
  // and scaled poses, a quarter turn (a = 0, b = -1) and a small scale.
  return {
      {"identity_mean", vnl_vector<double>{1, 0, 0, 0}, vnl_vector<double>{0, 0, 0}},
      {"identity_shape", vnl_vector<double>{1, 0, 0, 0}, vnl_vector<double>{0.1, -0.05, 0.02}},
      {"zoom_move", vnl_vector<double>{2, 0, 3, 4}, vnl_vector<double>{-0.2, 0.1, 0.15}},
      {"turn_30", similarity(1.5, vnl_math::pi / 6, -2, 7), vnl_vector<double>{0.05, 0.12, -0.08}},
      {"quarter_turn", vnl_vector<double>{0, -1, 0, 0}, vnl_vector<double>{0.3, 0, -0.1}},
      {"small_turned", similarity(0.25, -2.0, 10, -5), vnl_vector<double>{-0.1, -0.1, 0.1}},
  };
}

std::string recovery_name(const ::testing::TestParamInfo<ShapeInstanceRecovery::ParamType>& info)
{
  // The names must stay in the order of fit_kind, since the enum's value indexes this array;
  // wt_mat_varied is named "wt_mat".
  static const char* const kinds[] = {"plain", "wts_uniform", "wts_varied", "likely", "wt_mat", "wt_mat_aniso"};
  return std::string(std::get<0>(info.param).name) + "_" + kinds[static_cast<int>(std::get<1>(info.param))];
}

// Combine gives every case with every kind: 6 cases by 6 kinds, 36 tests.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeInstanceRecovery,
                         ::testing::Combine(::testing::ValuesIn(recovery_cases()),
                                            ::testing::Values(fit_kind::plain, fit_kind::wts_uniform,
                                                              fit_kind::wts_varied, fit_kind::likely,
                                                              fit_kind::wt_mat_varied, fit_kind::wt_mat_aniso)),
                         recovery_name);

//=======================================================================
// Weighted fits against weighted least squares in the image frame
//=======================================================================

// Given the pose a fit ends with, its parameters must be those that minimise the weighted squared
// distance to the target in the image frame, where the weights are given. The target carries a
// disturbance, so that the weighting decides the result; the pose turns and scales the shape, so
// that weights given in the image frame must be carried into the model frame correctly.
TEST(ShapeInstanceWeightedFit, MatrixWeightsMatchImageFrameLeastSquares)
{
  trov_shape_model model = trov_smf::model();
  model.set_wt_fit(trov_shape_wt_fit_2d());
  const vnl_vector<double> poses[] = {similarity(1.7, 0.7, 2, -1), similarity(0.6, -2.4, -3, 5),
                                      vnl_vector<double>{2, 0, 3, 4}};
  for (const vnl_vector<double>& pose : poses) {
    // The disturbance leaves a residual no parameters can remove, so the weights decide where the
    // fit ends.
    const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.1, -0.1, 0.05}, pose), 0.08);
    const std::vector<vnl_matrix<double>> W = anisotropic_wt_mats(n_pts);
    trov_shape_model_instance inst(model);
    // After 8 iterations the pose is taken as the fit left it, and only the parameters are
    // compared with the dense solution at that pose, within 1e-9.
    inst.fitToPointsWithWtMat(target, W.data(), 8);
    const vnl_vector<double> expected = brute_force_params(inst.pose(), target, W, vnl_vector<double>());
    EXPECT_LT(max_diff(inst.params(), expected), 1e-9) << pose;
  }
}

TEST(ShapeInstanceWeightedFit, PointWeightsMatchImageFrameLeastSquares)
{
  const trov_shape_model model = trov_smf::model();
  const vnl_vector<double> pose = similarity(1.7, 0.7, 2, -1);
  const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.1, -0.1, 0.05}, pose), 0.08);
  vnl_vector<double> w(n_pts);
  for (int i = 0; i < n_pts; ++i)
    w[i] = 0.2 + 0.4 * (i % 3);
  trov_shape_model_instance inst(model);
  inst.fitToPointsWithWts(target, w, 8);
  EXPECT_LT(max_diff(inst.params(), brute_force_params(inst.pose(), target, scalar_wt_mats(w), vnl_vector<double>())),
            1e-9);
}

// The likely fit adds the prior of the parameter density; the point weights count in the image
// frame, so in the model frame they are worth s^2 as much (s the pose's scale).
TEST(ShapeInstanceWeightedFit, LikelyFitMatchesImageFrameLeastSquaresWithPrior)
{
  const vnl_vector<double> pose = similarity(2.0, 0.4, 1, 1);
  const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.15, -0.1, 0.05}, pose), 0.1);
  vnl_vector<double> w(n_pts);
  for (int i = 0; i < n_pts; ++i)
    w[i] = 0.5 + 0.1 * i;
  // The likely fit is run once without a fitter and once with one; both must reach the dense
  // solution with the prior.
  for (bool with_fitter : {false, true}) {
    trov_shape_model model = trov_smf::model();
    if (with_fitter)
      model.set_wt_fit(trov_shape_wt_fit_2d());
    trov_shape_model_instance inst(model);
    inst.fitToPointsLikely(target, w, 6);
    // mode_vars() supplies the prior's variances, so the dense solve adds 1/v_k to each diagonal
    // term.
    const vnl_vector<double> expected = brute_force_params(inst.pose(), target, scalar_wt_mats(w), mode_vars());
    EXPECT_LT(max_diff(inst.params(), expected), 1e-9) << "fitter " << with_fitter;
    // The prior matters here: without it the parameters differ.
    EXPECT_GT(max_diff(inst.params(), brute_force_params(inst.pose(), target, scalar_wt_mats(w), vnl_vector<double>())),
              1e-3);
  }
}

TEST(ShapeInstanceWeightedFit, LikelyFitScalesWeightsBySquaredPoseScale)
{
  trov_shape_model model = trov_smf::model();
  // The recording fitter keeps the weights of its last call, so the test can read what the
  // instance passed on.
  model.set_wt_fit(recording_wt_fit());
  trov_shape_model_instance inst(model);
  const vnl_vector<double> w{1, 2, 3, 4, 5, 6, 7, 8};
  // The mean shape posed: every iteration finds the pose of scale 2.
  inst.fitToPointsLikely(image_points(vnl_vector<double>{0, 0, 0}, vnl_vector<double>{2, 0, 1, 1}), w, 3);
  // Rebuilt from the caller's weights in every iteration, never compounded.
  EXPECT_LT(max_diff(recording_wt_fit::last(), w * 4.0), 1e-9);
}

// Without a weighted fitter, point weights reach the cache repeated for the x and the y values:
// the same parameters as with the 2-d fitter.
TEST(ShapeInstanceWeightedFit, PointWeightsWithoutFitterMatchTheFitter)
{
  const vnl_vector<double> pose = similarity(1.3, -0.3, 0, 2);
  const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.1, 0.1, -0.05}, pose), 0.05);
  vnl_vector<double> w(n_pts);
  for (int i = 0; i < n_pts; ++i)
    w[i] = 1.0 + (i % 4);
  // Two models differing only in the fitter; the results must agree within 1e-12.
  trov_shape_model plain = trov_smf::model();
  trov_shape_model fitted = trov_smf::model();
  fitted.set_wt_fit(trov_shape_wt_fit_2d());
  trov_shape_model_instance a(plain), b(fitted);
  a.fitToPointsWithWts(target, w, 4);
  b.fitToPointsWithWts(target, w, 4);
  EXPECT_LT(max_diff(a.params(), b.params()), 1e-12);
  EXPECT_LT(max_diff(a.pose(), b.pose()), 1e-12);
}

TEST(ShapeInstanceWeightedFitDeathTest, WrongNumberOfWeightsAborts)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  const trov_points_2d target = image_points(vnl_vector<double>{0, 0, 0}, vnl_vector<double>{1, 0, 0, 0});
  // The aligner's own check catches a wrong count first; the instance's check guards the cache.
  EXPECT_DEATH(inst.fitToPointsWithWts(target, vnl_vector<double>(5, 1.0), 1), "");
}

TEST(ShapeInstanceWeightedFitDeathTest, MatrixFitNeedsAnAlignerAndAFitter)
{
  const trov_points_2d target = image_points(vnl_vector<double>{0, 0, 0}, vnl_vector<double>{1, 0, 0, 0});
  const std::vector<vnl_matrix<double>> W = anisotropic_wt_mats(n_pts);
  trov_shape_model_instance unbound;
  // An unbound instance aborts in aligner() before any fitter check, even with 0 iterations.
  EXPECT_DEATH(unbound.fitToPointsWithWtMat(target, W.data(), 0),
               "trov_shape_model_instance::aligner\\(\\) none available\\.");
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  // A bound model without a weighted fitter aborts with the fitter message.
  EXPECT_DEATH(inst.fitToPointsWithWtMat(target, W.data(), 1),
               "trov_shape_model_instance::fitToPointsWithWtMat\\(\\) No weighted fitter defined\\.");
}

//=======================================================================
// Limits
//=======================================================================

TEST(ShapeInstanceLimits, LimitsApplyAfterEveryProjection)
{
  kesp_box_limits box;  // 3 standard deviations
  // The fixture model built with the box limiter clips every projection of the fit.
  const trov_shape_model model = trov_smf::model(&box);
  const vnl_vector<double> pose = similarity(1.4, 0.5, 1, -2);
  // Mode 0 has variance 0.04: the box keeps it within +-0.6.
  const trov_points_2d target = image_points(vnl_vector<double>{1.5, 0.1, -0.05}, pose);

  trov_shape_model_instance inst(model);
  // A single iteration: one pose, one projection, one clipping.
  inst.fitToPoints(target, 1);
  // The first pose maps the mean onto the target; the projection gives 1.5, limited to 0.6.
  EXPECT_NEAR(inst.params()[0], 0.6, 1e-12);
  // Mode 1 lies within its box, so it keeps its value.
  EXPECT_NEAR(inst.params()[1], 0.1, 1e-9);

  // The second iteration's pose is found from the limited shape, and its projection limited again.
  vnl_vector<double> pose2;
  // The second iteration is repeated by hand: pose from the limited shape onto the target, the
  // target mapped into the model frame, then projected onto the modes.
  const trov_align_similar_2d al = aligner();
  al.calcTrans(pose2, points(shape(inst.params())), target);
  trov_points_2d in_model = target;
  al.applyInvTrans(in_model, pose2);
  // The projection is P' (x - mean), the plain projection the fit is held to.
  const vnl_vector<double> b2 = modes().transpose() * (in_model.vector() - mean_shape());
  inst.fitToPoints(target, 1);
  EXPECT_LT(max_diff(inst.pose(), pose2), 1e-12);
  EXPECT_NEAR(inst.params()[0], 0.6, 1e-12);
  EXPECT_NEAR(inst.params()[1], b2[1], 1e-12);
  EXPECT_NEAR(inst.params()[2], b2[2], 1e-12);
  // The unclipped projection exceeds 0.6, so the 0.6 found above proves the limit acted again.
  EXPECT_GT(b2[0], 0.6);

  // apply_limits limits the parameters set from outside, and the points follow.
  inst.set_params(vnl_vector<double>{-2.0, 0, 0});
  const vnl_vector<double> before = inst.model_points().vector();
  inst.apply_limits();
  // -2.0 is clipped to the lower edge, -0.6, and the model points are recomputed from the clipped
  // value.
  EXPECT_NEAR(inst.params()[0], -0.6, 1e-12);
  EXPECT_LT(max_diff(inst.model_points().vector(), shape(vnl_vector<double>{-0.6, 0, 0})), 1e-12);
  EXPECT_GT(max_diff(inst.model_points().vector(), before), 0.1);
}

//=======================================================================
// The point caches
//=======================================================================

namespace
{
// Marks the cached point objects with a value no computation gives, so that a later call shows
// whether it recomputed them.
// The two marks differ, so that image-frame points recomputed from marked model-frame points
// show too.
const double model_mark = 12345.0;
// The marks differ, so image points recomputed from marked model points carry neither mark and
// count as stale.
const double image_mark = 54321.0;

// points() is called first so both caches are valid; const_cast then writes the marks into the
// cached objects.
void mark_caches(trov_shape_model_instance& inst)
{
  inst.points();  // both caches valid
  const_cast<trov_points&>(inst.model_points()).vector()[0] = model_mark;
  const_cast<trov_points&>(inst.points()).vector()[0] = image_mark;
}

// A value different from the mark means the cache was recomputed after mark_caches.
bool model_points_stale(trov_shape_model_instance& inst) { return inst.model_points().vector()[0] != model_mark; }
bool points_stale(trov_shape_model_instance& inst) { return inst.points().vector()[0] != image_mark; }
} // namespace

// An operation on a freshly marked instance and which of the two caches it must make stale.
struct cache_case
{
  const char* name;
  std::function<void(trov_shape_model_instance&, const trov_shape_model&)> op;
  bool model_points_stale;
  bool points_stale;
};

TEST(ShapeInstanceCaches, StaleAfterExactlyTheOperationsThatChangeThePoints)
{
  const trov_shape_model model = trov_smf::model();
  const trov_points_2d target = image_points(vnl_vector<double>{0.1, 0, 0}, vnl_vector<double>{2, 0, 1, 1});
  // Image points go stale after anything touching pose, target or model points; model points go
  // stale only when parameters, mean, offset or model change. A fit of 0 iterations, a pose or an
  // aligned target therefore leave the model points marked.
  const std::vector<cache_case> cases = {
      {"nothing", [](trov_shape_model_instance&, const trov_shape_model&) {}, false, false},
      {"set_model", [](trov_shape_model_instance& i, const trov_shape_model& m) { i.set_model(m); }, true, true},
      {"set_params",
       [](trov_shape_model_instance& i, const trov_shape_model&) { i.set_params(vnl_vector<double>{0.1, 0, 0}); },
       true, true},
      {"setMean", [](trov_shape_model_instance& i, const trov_shape_model&) { i.setMean(mean_shape() * 1.1); },
       true, true},
      {"setMean_points",
       [](trov_shape_model_instance& i, const trov_shape_model&) { i.setMean(points(mean_shape())); }, true, true},
      {"reset", [](trov_shape_model_instance& i, const trov_shape_model&) { i.reset(); }, true, true},
      {"set_offset", [](trov_shape_model_instance& i, const trov_shape_model&) {
         // An offset holds one value per coordinate, 2 * n_pts in all.
         i.set_offset(vnl_vector<double>(2 * n_pts, 0.01));
       }, true, true},
      {"set_offset_empty_to_empty",
       [](trov_shape_model_instance& i, const trov_shape_model&) { i.set_offset(vnl_vector<double>()); }, false,
       false},
      {"pose", [](trov_shape_model_instance& i, const trov_shape_model&) { i.pose(vnl_vector<double>{2, 0, 0, 0}); },
       false, true},
      {"fit_0_iterations",
       [&](trov_shape_model_instance& i, const trov_shape_model&) { i.fitToPoints(target, 0); }, false, true},
      {"fit", [&](trov_shape_model_instance& i, const trov_shape_model&) { i.fitToPoints(target, 1); }, true, true},
      {"set_aligned_target",
       [&](trov_shape_model_instance& i, const trov_shape_model&) { i.set_aligned_target(target); }, false, true},
      {"fit_with_wts", [&](trov_shape_model_instance& i, const trov_shape_model&) {
         i.fitToPointsWithWts(target, vnl_vector<double>(n_pts, 1.0), 1);
       }, true, true},
      {"apply_limits", [](trov_shape_model_instance& i, const trov_shape_model&) { i.apply_limits(); }, true, true},
      {"set_reset_clears_offset",
       [](trov_shape_model_instance& i, const trov_shape_model&) { i.set_reset_clears_offset(false); }, false, false},
      {"set_wt_fit",
       [](trov_shape_model_instance& i, const trov_shape_model&) { i.set_wt_fit(trov_shape_wt_fit_2d()); }, false,
       false},
      {"copy_assign_to_self", [](trov_shape_model_instance& i, const trov_shape_model&) {
         // Self-assignment must keep both caches and their flags.
         trov_shape_model_instance& same = i;
         i = same;
       }, false, false},
  };
  for (const cache_case& c : cases) {
    // A fresh instance for each case, so flags from one case never reach the next.
    trov_shape_model_instance inst(model);
    mark_caches(inst);
    c.op(inst, model);
    // Ask for points() second: asking for model_points() first never makes points() fresh.
    EXPECT_EQ(model_points_stale(inst), c.model_points_stale) << c.name;
    EXPECT_EQ(points_stale(inst), c.points_stale) << c.name;
  }
}

TEST(ShapeInstanceCaches, ModelPointsLeavePointsCacheAsItWas)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  mark_caches(inst);
  inst.pose(vnl_vector<double>{2, 0, 0, 0});  // points stale, model points fresh
  EXPECT_FALSE(model_points_stale(inst));
  // Asking for model points leaves the image cache stale: only points() refreshes it.
  inst.model_points();
  EXPECT_TRUE(points_stale(inst));
}

TEST(ShapeInstanceCaches, CopyKeepsFlagsAndPointObjects)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  mark_caches(inst);
  // The copy takes the flags and the marked objects, so it reports both caches fresh while they
  // still hold the marks.
  trov_shape_model_instance copy(inst);
  EXPECT_FALSE(model_points_stale(copy));
  EXPECT_FALSE(points_stale(copy));
  trov_shape_model_instance assigned;
  assigned = inst;
  EXPECT_FALSE(points_stale(assigned));
  // The copy owns its point objects.
  copy.set_params(vnl_vector<double>{0.2, 0, 0});
  copy.points();
  EXPECT_FALSE(points_stale(inst));
}

//=======================================================================
// Fits: the target object, the aligned target, offsets, means
//=======================================================================

TEST(ShapeInstanceFit, OwnPointsAsTargetChangeNothing)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  inst.set_params(vnl_vector<double>{0.1, 0.2, 0});
  inst.pose(vnl_vector<double>{1.5, 0.2, 1, 1});
  mark_caches(inst);
  // own is a reference into the instance's cache and still carries the image mark, so any real fit
  // would move pose and parameters; their exact equality shows every fit below leaves the instance
  // unchanged when given its own points.
  const trov_points& own = inst.points();
  inst.fitToPoints(own, 5);
  inst.fitToPointsWithWts(own, vnl_vector<double>(n_pts, 1.0), 5);
  inst.fitToPointsLikely(own, vnl_vector<double>(n_pts, 1.0), 5);
  inst.fitToPointsWithOffset(own, 5);
  EXPECT_EQ(inst.params(), (vnl_vector<double>{0.1, 0.2, 0}));
  EXPECT_EQ(inst.pose(), (vnl_vector<double>{1.5, 0.2, 1, 1}));
  // The mark is still there, so no fit recomputed the image points.
  EXPECT_FALSE(points_stale(inst));
}

TEST(ShapeInstanceFit, ZeroIterationsKeepPoseAndParameters)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  const trov_points_2d target = image_points(vnl_vector<double>{0.1, 0, 0}, vnl_vector<double>{2, 0, 1, 1});
  // A count of 0 or below runs no iteration: the parameters stay zero and the pose stays the
  // model's default.
  inst.fitToPoints(target, 0);
  inst.fitToPoints(target, -3);
  EXPECT_EQ(inst.params(), vnl_vector<double>(3, 0.0));
  EXPECT_EQ(inst.pose(), (vnl_vector<double>{1, 0, 0, 0}));
}

TEST(ShapeInstanceFit, AlignedTargetThenImagePoints)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  const vnl_vector<double> pose = similarity(2.0, 0.3, 1, 2);
  // A target the model cannot reach exactly.
  const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.1, 0, 0}, pose), 0.05);
  inst.fitToPoints(target, 3);
  trov_points_2d expected = target;
  // The aligned target is the target mapped back by the inverse of the final pose.
  inst.aligner().applyInvTrans(expected, inst.pose());
  EXPECT_LT(max_diff(inst.aligned_target().vector(), expected.vector()), 1e-12);
  // The aligned target and points() share one object, so asking for points() refills it: from here
  // it holds the model shape mapped into the image frame, not the aligned target.
  EXPECT_EQ(&inst.aligned_target(), &inst.points());
  trov_points_2d image = points(shape(inst.params()));
  inst.aligner().applyTrans(image, inst.pose());
  EXPECT_LT(max_diff(inst.aligned_target().vector(), image.vector()), 1e-12);
  // The overload fills a caller's set with the same points.
  trov_points_2d mine;
  // The overload writes the same image points into the caller's own set.
  inst.points(mine);
  EXPECT_LT(max_diff(mine.vector(), image.vector()), 1e-12);
}

TEST(ShapeInstanceFit, AlignedTargetOfAFitMadeElsewhere)
{
  const trov_shape_model model = trov_smf::model();
  const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.1, 0, 0}, similarity(2.0, 0.3, 1, 2)), 0.05);
  trov_shape_model_instance fitted(model);
  fitted.fitToPoints(target, 3);
  // The same pose and parameters set by hand, then the target mapped: the fit's state.
  trov_shape_model_instance inst(model);
  // Pose and parameters copied from the fit, then set_aligned_target maps the target with that
  // pose, giving exactly the fit's aligned target and image points.
  inst.pose(fitted.pose());
  inst.set_params(fitted.params());
  inst.set_aligned_target(target);
  EXPECT_EQ(inst.aligned_target().vector(), fitted.aligned_target().vector());
  EXPECT_EQ(inst.points().vector(), fitted.points().vector());
  // Its own working points as the target: nothing happens.
  const trov_points& own = inst.points();
  const vnl_vector<double> before = own.vector();
  // Passing the working points object itself changes nothing.
  inst.set_aligned_target(own);
  EXPECT_EQ(inst.aligned_target().vector(), before);
}

TEST(ShapeInstanceFit, OffsetFitReproducesTheAlignedTarget)
{
  const trov_shape_model model = trov_smf::model();
  const trov_points_2d target = disturbed(image_points(vnl_vector<double>{0.1, 0, 0.1}, similarity(1.2, 1, 0, 3)), 0.1);
  trov_shape_model_instance plain(model), with_offset(model);
  plain.fitToPoints(target, 4);
  with_offset.fitToPointsWithOffset(target, 4);
  // The offset fit ends with the same parameters and pose as the plain one; the offset takes up
  // the residual, so the model points equal the plain fit's aligned target and the image points
  // equal the target.
  EXPECT_EQ(with_offset.params(), plain.params());
  EXPECT_EQ(with_offset.pose(), plain.pose());
  EXPECT_LT(max_diff(with_offset.model_points().vector(), plain.aligned_target().vector()), 1e-12);
  EXPECT_LT(max_diff(with_offset.points().vector(), target.vector()), 1e-12);

  // A surviving offset does not pile up: a second offset fit gives the same offset.
  with_offset.set_reset_clears_offset(false);
  const vnl_vector<double> offset = with_offset.offset();
  with_offset.fitToPointsWithOffset(target, 4);
  EXPECT_LT(max_diff(with_offset.offset(), offset), 1e-9);
}

TEST(ShapeInstanceFit, ResetClearsTheOffsetOnlyWhenAsked)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  const vnl_vector<double> offset(2 * n_pts, 0.5);
  inst.set_offset(offset);
  inst.set_reset_clears_offset(false);
  // With the flag off, reset keeps the offset, and the model points are mean plus offset.
  inst.reset();
  EXPECT_EQ(inst.offset(), offset);
  EXPECT_LT(max_diff(inst.model_points().vector(), mean_shape() + offset), 1e-12);
  inst.set_reset_clears_offset(true);
  // With the flag on, reset empties the offset and the model points fall back to the mean.
  inst.reset();
  EXPECT_TRUE(inst.offset().empty());
  EXPECT_LT(max_diff(inst.model_points().vector(), mean_shape()), 1e-12);
}

TEST(ShapeInstanceFit, MeanOverrideSurvivesResetButNotRebinding)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  const vnl_vector<double> m = mean_shape() * 1.5;
  inst.setMean(m);
  inst.set_params(vnl_vector<double>{0.1, 0, 0});
  // reset keeps the mean given by setMean and clears the parameters, so the model points equal
  // that mean.
  inst.reset();
  EXPECT_LT(max_diff(inst.model_points().vector(), m), 1e-12);
  // Binding again drops the override and uses the model's own mean.
  inst.set_model(model);
  EXPECT_LT(max_diff(inst.model_points().vector(), mean_shape()), 1e-12);
  inst.setMean(m);
  // An empty vector also drops an override.
  inst.setMean(vnl_vector<double>());
  EXPECT_LT(max_diff(inst.model_points().vector(), mean_shape()), 1e-12);
}

//=======================================================================
// Binding
//=======================================================================

TEST(ShapeInstanceBinding, FreshInstanceStartsFromTheModel)
{
  trov_shape_model model = trov_smf::model();
  model.defaultPose(vnl_vector<double>{3, 0, 1, 2});
  trov_shape_model_instance inst(model);
  // The instance refers to the model itself, but holds its own clone of the aligner.
  EXPECT_EQ(&inst.model(), &model);
  EXPECT_EQ(&inst.shapeModel(), &model);
  EXPECT_EQ(inst.params(), vnl_vector<double>(3, 0.0));
  // A fresh instance starts with zero parameters, one per mode, and the model's default pose.
  EXPECT_EQ(inst.pose(), (vnl_vector<double>{3, 0, 1, 2}));
  EXPECT_EQ(inst.wt_fit(), nullptr);
  ASSERT_NE(inst.params_limiter(), nullptr);
  EXPECT_EQ(inst.params_limiter()->is_a(), "kesp_no_limits");
  // The model has no limiter set, so the instance gets kesp_no_limits using the model's density.
  EXPECT_EQ(inst.params_limiter()->pdf(), model.model().pdf());
  EXPECT_EQ(&inst.vmInstance().model(), &model.model());
  EXPECT_NE(&inst.aligner(), &model.aligner());
  EXPECT_EQ(inst.points().is_a(), "trov_points_2d");
  EXPECT_TRUE(inst.reset_clears_offset());
}

TEST(ShapeInstanceBinding, RebindingKeepsParametersAndPose)
{
  trov_shape_model model = trov_smf::model();
  model.set_wt_fit(trov_shape_wt_fit_2d());
  trov_shape_model_instance inst;
  // An unbound instance accepts 2 parameters for a 3-mode model and a pose of any length.
  inst.set_params(vnl_vector<double>{0.1, 0.2});
  inst.pose(vnl_vector<double>{2, 0, 0, 0});
  inst.set_offset(vnl_vector<double>(2 * n_pts, 1.0));
  inst.set_reset_clears_offset(false);
  // Binding keeps parameters and pose, empties the offset, resets the flag to true and clones the
  // model's fitter.
  inst.set_model(model);
  EXPECT_EQ(inst.params(), (vnl_vector<double>{0.1, 0.2}));
  EXPECT_EQ(inst.pose(), (vnl_vector<double>{2, 0, 0, 0}));
  EXPECT_TRUE(inst.offset().empty());
  EXPECT_TRUE(inst.reset_clears_offset());
  ASSERT_NE(inst.wt_fit(), nullptr);
  EXPECT_EQ(inst.wt_fit()->is_a(), "trov_shape_wt_fit_2d");
  // Two parameters use the first two modes.
  EXPECT_LT(max_diff(inst.model_points().vector(), shape(vnl_vector<double>{0.1, 0.2})), 1e-12);
}

TEST(ShapeInstanceBindingDeathTest, PoseLengthIsChecked)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  // Once bound, a pose must have the length the aligner's pose has.
  EXPECT_DEATH(inst.pose(vnl_vector<double>{1, 0, 0}),
               "trov_shape_model_instance::pose\\(\\) Expected 4 parameters, got 3");
  trov_shape_model_instance other;
  // Binding checks the pose already stored, so a 3-element pose set while unbound aborts at
  // set_model.
  other.pose(vnl_vector<double>{1, 0, 0});  // unbound: any length
  EXPECT_DEATH(other.set_model(model), "Expected 4 parameters, got 3");
  trov_shape_model zoom_model(vector_model(), trov_align_zoom_2d());
  // The zoom aligner's pose has 3 elements, so the stored 4-element pose fails the check.
  EXPECT_DEATH(inst.set_model(zoom_model), "Expected 3 parameters, got 4");
}

TEST(ShapeInstanceBindingDeathTest, UnboundInstanceAborts)
{
  trov_shape_model_instance inst;
  EXPECT_DEATH(inst.model(), "trov_shape_model_instance::model\\(\\) No model defined\\.");
  EXPECT_DEATH(inst.shapeModel(), "trov_shape_model_instance::shapeModel\\(\\) No model defined\\.");
  EXPECT_DEATH(inst.vmInstance(), "trov_shape_model_instance::vmInstance\\(\\) No instance defined\\.");
  // reset, model_points and setMean all abort inside vmInstance(); fitToPoints aborts in aligner()
  // before looking at the empty target.
  EXPECT_DEATH(inst.reset(), "trov_shape_model_instance::vmInstance\\(\\) No instance defined\\.");
  EXPECT_DEATH(inst.model_points(), "trov_shape_model_instance::vmInstance\\(\\) No instance defined\\.");
  EXPECT_DEATH(inst.setMean(vnl_vector<double>()), "No instance defined\\.");
  EXPECT_DEATH(inst.aligner(), "trov_shape_model_instance::aligner\\(\\) none available\\.");
  EXPECT_DEATH(inst.fitToPoints(trov_points_2d(), 1), "trov_shape_model_instance::aligner\\(\\) none available\\.");
  trov_points_2d p;
  EXPECT_DEATH(inst.points(p), "No instance defined\\.");
}

//=======================================================================
// Printing and records
//=======================================================================

TEST(ShapeInstanceRecord, PrintsParametersAndPose)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  inst.set_params(vnl_vector<double>{0.5, -1, 2});
  inst.pose(vnl_vector<double>{1, 0, 3, 4});
  std::ostringstream os;
  os << inst;
  // The parameters and pose print on one line each, values separated by spaces.
  EXPECT_EQ(os.str(), "trov_shape_model_instance: \n  Params: 0.5 -1 2\n  Pose  : 1 0 3 4");
  std::ostringstream null_os;
  null_os << static_cast<const trov_app_model_instance_base*>(nullptr);
  EXPECT_EQ(null_os.str(), "No trov_app_model_instance_base defined.");
}

TEST(ShapeInstanceRecord, RecordAgainstHandWrittenBytes)
{
  trov_shape_model_instance inst;
  inst.pose(vnl_vector<double>{1, 0, 3, 4});
  inst.set_params(vnl_vector<double>{0.5, -1});
  // The record holds the class name, fixed bytes, then the pose before the parameters; offset,
  // model and fitter are not written.
  const std::string expected = trov_string_bytes("trov_shape_model_instance") + trov_bytes({0x81}) +
                               trov_vector_bytes(trov_vec({1, 0, 3, 4})) + trov_vector_bytes(trov_vec({0.5, -1}));
  EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { inst.b_write(os); }), expected);

  std::istringstream iss(trov_stream_with(expected));
  vsl_b_istream is(&iss);
  trov_shape_model_instance back;
  back.b_read(is);
  EXPECT_TRUE(!!is);
  EXPECT_EQ(back.pose(), inst.pose());
  EXPECT_EQ(back.params(), inst.params());
}

TEST(ShapeInstanceRecord, ReadingIntoABoundInstanceNeedsRebinding)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance src(model);
  src.fitToPoints(image_points(vnl_vector<double>{0.1, -0.1, 0}, similarity(1.5, 0.5, 2, 2)), 3);
  // vsl_b_write on the instance writes its own record, read back below through vsl_b_read.
  const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, src); });

  trov_shape_model_instance dst(model);
  dst.set_offset(vnl_vector<double>(2 * n_pts, 1.0));
  std::istringstream iss(trov_stream_with(rec));
  vsl_b_istream is(&iss);
  // Reading replaces parameters and pose and empties the offset; the aligner is still present, but
  // limiter and fitter stay null until the instance is bound again.
  vsl_b_read(is, dst);
  ASSERT_TRUE(!!is);
  EXPECT_EQ(dst.params(), src.params());
  EXPECT_EQ(dst.pose(), src.pose());
  EXPECT_TRUE(dst.offset().empty());
  EXPECT_EQ(dst.aligner().is_a(), "trov_align_similar_2d");  // cloned again from the model
  EXPECT_EQ(dst.params_limiter(), nullptr);
  EXPECT_EQ(dst.wt_fit(), nullptr);
  // After binding, the points computed from the read parameters and pose match the source's.
  dst.set_model(model);
  EXPECT_LT(max_diff(dst.points().vector(), src.points().vector()), 1e-12);
}

TEST(ShapeInstanceRecord, TruncatedRecordLeavesTheInstanceAsItWas)
{
  trov_shape_model_instance inst;
  inst.pose(vnl_vector<double>{1, 0, 3, 4});
  inst.set_params(vnl_vector<double>{0.5, -1});
  std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { inst.b_write(os); });
  // Cutting the last 3 bytes stops the read within the parameters.
  rec.resize(rec.size() - 3);
  trov_shape_model_instance dst;
  dst.set_params(vnl_vector<double>{7});
  std::istringstream iss(trov_stream_with(rec));
  vsl_b_istream is(&iss);
  dst.b_read(is);
  EXPECT_FALSE(!!is);
  // The failed read leaves the old parameters, and the pose stays empty as before.
  EXPECT_EQ(dst.params(), (vnl_vector<double>{7}));
  EXPECT_TRUE(dst.pose().empty());
}

TEST(ShapeInstanceRecord, OtherClassOrVersionIsReportedAndLeavesTheInstance)
{
  const struct
  {
    std::string record;
    const char* message;
  } cases[] = {
      {trov_string_bytes("trov_shape_model") + trov_bytes({0x81, 0x82, 0x80, 0x82, 0x80}),
       "trov_shape_model_instance::load : Attempted to load object of type trov_shape_model into object of type "
       "trov_shape_model_instance\n"},
      {trov_string_bytes("trov_shape_model_instance") + trov_bytes({0x82, 0x82, 0x80, 0x82, 0x80}),
       "trov_shape_model_instance::b_read() Unexpected version number 2\n"},
  };
  for (const auto& c : cases) {
    trov_shape_model_instance inst;
    inst.set_params(vnl_vector<double>{7});
    bool bad = false;
    // Reading an instance from a record for another class, or with another version, prints the
    // message, fails the stream and keeps the parameters.
    EXPECT_EQ(trov_read_reporting(c.record, [&](vsl_b_istream& is) { inst.b_read(is); }, bad), c.message);
    EXPECT_TRUE(bad);
    EXPECT_EQ(inst.params(), (vnl_vector<double>{7}));
  }
}

TEST(ShapeInstanceRecord, PointerRecordsThroughTheLoader)
{
  // The loader must hold the prototype before a pointer record of this class can be read; the flag
  // keeps repeated runs from adding it again.
  static bool registered = false;
  if (!registered) {
    vsl_add_to_binary_loader(trov_shape_model_instance());
    registered = true;
  }
  trov_shape_model_instance inst;
  inst.set_params(vnl_vector<double>{0.25});
  const trov_app_model_instance_base* p = &inst;
  const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, p); });
  // The pointer record names the class before the instance's own record, which names it again.
  EXPECT_EQ(rec.substr(0, 26), trov_string_bytes("trov_shape_model_instance"));
  EXPECT_EQ(rec.substr(26, 26), trov_string_bytes("trov_shape_model_instance"));
  {
    std::istringstream iss(trov_stream_with(rec));
    vsl_b_istream is(&iss);
    trov_app_model_instance_base* back = nullptr;
    vsl_b_read(is, back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->is_a(), "trov_shape_model_instance");
    // The loader builds a new instance carrying the written parameters; the caller deletes it.
    EXPECT_EQ(back->params(), inst.params());
    delete back;
  }
  {
    const std::string null_rec =
        trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_app_model_instance_base*>(nullptr)); });
    EXPECT_EQ(null_rec, trov_string_bytes("VSL_NULL_PTR"));
    std::istringstream iss(trov_stream_with(null_rec));
    vsl_b_istream is(&iss);
    trov_app_model_instance_base* back = new trov_shape_model_instance(inst);
    vsl_b_read(is, back);  // deletes the object held before
    EXPECT_EQ(back, nullptr);
  }
  {
    std::istringstream iss(trov_stream_with(trov_string_bytes("no_such_instance")));
    vsl_b_istream is(&iss);
    trov_app_model_instance_base* back = nullptr;
    // An unregistered class name leaves the pointer null and the stream failed.
    vsl_b_read(is, back);
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(!!is);
  }
}
