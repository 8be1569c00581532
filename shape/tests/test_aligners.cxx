// Aligners: poses recovered by calcTrans (plain and weighted) over every aligner, inversion,
// composition and its conventions, degenerate shapes, weight matrices, and the behaviour of the
// 2-d, identity and subset aligners.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../trov_align_abs_sum_1d.h"
#include "../trov_align_affine_2d.h"
#include "../trov_align_cog_2d.h"
#include "../trov_align_cog_rgb.h"
#include "../trov_align_identity.h"
#include "../trov_align_linear_1d.h"
#include "../trov_align_linear_rgb.h"
#include "../trov_align_similar_2d.h"
#include "../trov_align_subset.h"
#include "../trov_align_zoom_2d.h"
#include "trov_test_util.h"

namespace
{
// Checks the sizes first with ASSERT_EQ, which ends only this helper on a mismatch, so the loop
// never indexes past the shorter vector. It then compares element by element and names the failing
// index.
void expect_near_vec(const vnl_vector<double>& a, const vnl_vector<double>& b, double tol)
{
  ASSERT_EQ(a.size(), b.size());
  for (unsigned i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// Returns false at the first NaN or infinity. An empty vector counts as finite.
bool all_finite(const vnl_vector<double>& v)
{
  for (unsigned i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]))
      return false;
  return true;
}

// Returns the largest absolute difference between matching elements, or 0 for an empty a. It
// indexes b over a's length, so callers pass vectors of the same size.
double max_diff(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  double d = 0;
  for (unsigned i = 0; i < a.size(); ++i)
    d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// An irregular 2-d shape of five points.
trov_points_2d shape5() { return trov_pts2({{0, 0}, {3, 1}, {4, 5}, {-1, 3}, {1, -2}}); }

// A colour texture of three values per channel, no channel constant in either layout.
trov_points_1d texture9() { return trov_pts1({10, 20, 15, 40, 35, 60, 5, 1, 30}); }

// Gives each point its own positive weight, rising by 0.37 per point: 0.5, 0.87, 1.24 and so on,
// so point 4 gets 1.98. A weighted fit therefore never sees uniform weights.
vnl_vector<double> weights_for(const trov_points& p)
{
  vnl_vector<double> w(p.n_points());
  for (unsigned i = 0; i < w.size(); ++i)
    w[i] = 0.5 + 0.37 * i;
  return w;
}

const double pi = 3.14159265358979323846;

// One row of the parametrised suite. make and source are factories, so every test gets fresh
// objects that no earlier test has moved. T is the pose to recover and U a second pose for the
// composition checks.
struct pose_case
{
  std::string name;
  std::function<trov_aligner*()> make;
  std::function<trov_points*()> source;
  vnl_vector<double> T, U;
  bool commutes;  // T and U commute, so composition order cannot be seen
};

// c30 and s30 make the similarity case a scale of 1.5 turned by 30 degrees, written in the sign
// convention that sign_and_order_conventions pins down.
std::vector<pose_case> pose_cases()
{
  const double c30 = std::cos(pi / 6), s30 = std::sin(pi / 6);
  // The casts give both lambdas the trov_points* return type that the std::function field needs.
  // The fixture takes ownership of what they return.
  auto two_d = [] { return static_cast<trov_points*>(new trov_points_2d(shape5())); };
  auto one_d = [] { return static_cast<trov_points*>(new trov_points_1d(texture9())); };
  // The colour cases run one texture under both layouts, chosen by the constructor flag. The cases
  // marked as commuting are those whose shown compose results do not depend on order, so the order
  // check is skipped for them.
  return {
    {"similar", [] { return static_cast<trov_aligner*>(new trov_align_similar_2d); }, two_d,
     trov_vec({1.5 * c30, -1.5 * s30, 3, -2}), trov_vec({0.8, 0.3, -1, 4}), false},
    {"zoom", [] { return static_cast<trov_aligner*>(new trov_align_zoom_2d); }, two_d, trov_vec({2, 3, 4}),
     trov_vec({0.5, -1, 1}), false},
    {"affine", [] { return static_cast<trov_aligner*>(new trov_align_affine_2d); }, two_d,
     trov_vec({1.2, 0.3, 5, -0.4, 0.9, 1}), trov_vec({0.7, -0.2, 1, 0.5, 1.1, -3}), false},
    {"cog_2d", [] { return static_cast<trov_aligner*>(new trov_align_cog_2d); }, two_d, trov_vec({3, -4}),
     trov_vec({1, 2}), true},
    {"subset_of_similar",
     [] { return static_cast<trov_aligner*>(new trov_align_subset(trov_align_similar_2d(), {0, 2, 3})); }, two_d,
     trov_vec({0.5, 1.2, -3, 2}), trov_vec({1.1, -0.1, 2, 2}), false},
    {"linear_1d", [] { return static_cast<trov_aligner*>(new trov_align_linear_1d); }, one_d, trov_vec({2.5, -1}),
     trov_vec({0.5, 3}), false},
    {"abs_sum_1d", [] { return static_cast<trov_aligner*>(new trov_align_abs_sum_1d); }, one_d, trov_vec({1.7}),
     trov_vec({0.4}), true},
    {"cog_rgb_planes", [] { return static_cast<trov_aligner*>(new trov_align_cog_rgb(false)); }, one_d,
     trov_vec({1, -2, 3}), trov_vec({0.5, 0.5, -1}), true},
    {"cog_rgb_packed", [] { return static_cast<trov_aligner*>(new trov_align_cog_rgb(true)); }, one_d,
     trov_vec({1, -2, 3}), trov_vec({0.5, 0.5, -1}), true},
    {"linear_rgb_planes", [] { return static_cast<trov_aligner*>(new trov_align_linear_rgb(false)); }, one_d,
     trov_vec({2, 1, 0.5, -1, 3, 2}), trov_vec({1.5, -2, 0.25, 4, 2, 0}), false},
    {"linear_rgb_packed", [] { return static_cast<trov_aligner*>(new trov_align_linear_rgb(true)); }, one_d,
     trov_vec({2, 1, 0.5, -1, 3, 2}), trov_vec({1.5, -2, 0.25, 4, 2, 0}), false},
  };
}

// gtest calls this to print a parameter in failure messages, so a case shows as its name rather
// than as raw bytes.
void PrintTo(const pose_case& c, std::ostream* os) { *os << c.name; }

// SetUp rebuilds the aligner and source from the current case's factories. The unique_ptrs free
// them after each test.
class pose_test : public testing::TestWithParam<pose_case>
{
 protected:
  void SetUp() override
  {
    aligner.reset(GetParam().make());
    source.reset(GetParam().source());
  }
  //: A copy of the source mapped by the pose t.
  std::unique_ptr<trov_points> mapped(const vnl_vector<double>& t) const
  {
    // Works on a clone because applyTrans moves points in place, and the source must stay as the
    // reference for comparisons.
    std::unique_ptr<trov_points> p(source->clone());
    aligner->applyTrans(*p, t);
    return p;
  }
  std::unique_ptr<trov_aligner> aligner;
  std::unique_ptr<trov_points> source;
};
} // namespace

TEST_P(pose_test, calcTrans_recovers_the_pose_applied)
{
  const vnl_vector<double>& T = GetParam().T;
  std::unique_ptr<trov_points> target = mapped(T);
  // The pose starts as one stale value of 99, so the test also checks that calcTrans resizes and
  // overwrites its output.
  vnl_vector<double> pose(1, 99.0);
  aligner->calcTrans(pose, *source, *target);
  expect_near_vec(pose, T, 1e-9);
}

TEST_P(pose_test, calcTransWithWts_recovers_the_pose_applied)
{
  const vnl_vector<double>& T = GetParam().T;
  std::unique_ptr<trov_points> target = mapped(T);
  vnl_vector<double> pose;
  // The target fits T exactly at every point, so any positive weights must still give T. The
  // captured text is thrown away.
  testing::internal::CaptureStderr();  // the colour aligners warn that they ignore weights
  aligner->calcTransWithWts(pose, *source, *target, weights_for(*source));
  testing::internal::GetCapturedStderr();
  expect_near_vec(pose, T, 1e-9);
}

TEST_P(pose_test, applyInvTrans_undoes_applyTrans)
{
  std::unique_ptr<trov_points> p = mapped(GetParam().T);
  // Guards against a pose that barely moves the shape, which would let the inverse check pass
  // without inverting anything.
  EXPECT_GT(max_diff(p->vector(), source->vector()), 0.1);
  aligner->applyInvTrans(*p, GetParam().T);
  expect_near_vec(p->vector(), source->vector(), 1e-12);
}

TEST_P(pose_test, compose_applies_the_other_pose_first)
{
  const vnl_vector<double>& T = GetParam().T;
  const vnl_vector<double>& U = GetParam().U;
  vnl_vector<double> TU = T;
  aligner->compose(TU, U);

  // One application of the composed pose must equal U applied first and then T.
  std::unique_ptr<trov_points> one = mapped(TU);
  std::unique_ptr<trov_points> u_then_t = mapped(U);
  aligner->applyTrans(*u_then_t, T);
  expect_near_vec(one->vector(), u_then_t->vector(), 1e-12);

  // For the non-commuting cases, T applied first must give visibly different points. Without this
  // check, compose could use the wrong order and still pass.
  if (!GetParam().commutes) {  // the other order is really different, so the test tells them apart
    std::unique_ptr<trov_points> t_then_u = mapped(T);
    aligner->applyTrans(*t_then_u, U);
    EXPECT_GT(max_diff(one->vector(), t_then_u->vector()), 0.1);
  }
}

TEST_P(pose_test, composeWithDelta_is_compose_with_identity_plus_delta)
{
  const vnl_vector<double>& T = GetParam().T;
  const vnl_vector<double>& U = GetParam().U;
  // delta is U minus the identity pose, element by element. For the similarity, whose identity is
  // {1, 0, 0, 0}, U = {0.8, 0.3, -1, 4} gives delta = {-0.2, 0.3, -1, 4}.
  vnl_vector<double> identity;
  aligner->identityTrans(identity);
  vnl_vector<double> delta = U;
  for (unsigned i = 0; i < delta.size(); ++i)
    delta[i] -= identity[i];

  vnl_vector<double> a = T, b = T;
  aligner->composeWithDelta(a, delta);
  aligner->compose(b, U);
  expect_near_vec(a, b, 1e-12);
}

// The identity pose must have nTransParams elements and leave the points bit-for-bit equal, since
// EXPECT_EQ allows no tolerance. Composing with it, or with a zero delta, must leave T unchanged
// at tolerance 0.
TEST_P(pose_test, identity_pose_is_neutral)
{
  const vnl_vector<double>& T = GetParam().T;
  vnl_vector<double> identity;
  aligner->identityTrans(identity);
  ASSERT_EQ(identity.size(), static_cast<unsigned>(aligner->nTransParams()));
  std::unique_ptr<trov_points> p = mapped(identity);
  EXPECT_EQ(p->vector(), source->vector());

  vnl_vector<double> a = T;
  aligner->compose(a, identity);
  expect_near_vec(a, T, 0);
  vnl_vector<double> b = T;
  aligner->composeWithDelta(b, vnl_vector<double>(T.size(), 0.0));
  expect_near_vec(b, T, 0);
}

// The name generator turns each case name into a test-name suffix, so case names must stay valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(all_aligners, pose_test, testing::ValuesIn(pose_cases()),
                         [](const testing::TestParamInfo<pose_case>& info) { return info.param.name; });

// applyToPt and applyInvToPt agree with the set operations.
TEST(trov_aligner, point_mappings_agree_with_set_mappings)
{
  // shared_ptr lets one array hold make_shared results of different aligner types.
  struct point_case
  {
    std::shared_ptr<trov_aligner> aligner;
    vnl_vector<double> pose;
  };
  const point_case cases[] = {
    {std::make_shared<trov_align_similar_2d>(), trov_vec({0.6, -0.8, 2, 3})},
    {std::make_shared<trov_align_zoom_2d>(), trov_vec({1.5, -2, 7})},
    {std::make_shared<trov_align_affine_2d>(), trov_vec({1, 2, 3, -1, 0.5, 4})},
    {std::make_shared<trov_align_cog_2d>(), trov_vec({-1, 5})},
  };
  for (const point_case& c : cases) {
    // SCOPED_TRACE adds the aligner's class name to any failure inside the loop.
    SCOPED_TRACE(c.aligner->is_a());
    trov_points_2d p = shape5();
    std::vector<trov_point> before;
    p.get_points(before);
    c.aligner->applyTrans(p, c.pose);
    std::vector<trov_point> after;
    p.get_points(after);
    for (std::size_t i = 0; i < before.size(); ++i) {
      // Each point mapped on its own must match the same point after the whole set was mapped. The
      // 2-d aligners must leave z and w at exactly zero.
      const trov_point q = c.aligner->applyToPt(before[i], c.pose);
      EXPECT_NEAR(q.x, after[i].x, 1e-12);
      EXPECT_NEAR(q.y, after[i].y, 1e-12);
      EXPECT_EQ(q.z, 0.0);
      EXPECT_EQ(q.w, 0.0);
      // applyInvToPt must take the mapped point back to where it started.
      const trov_point r = c.aligner->applyInvToPt(q, c.pose);
      EXPECT_NEAR(r.x, before[i].x, 1e-12);
      EXPECT_NEAR(r.y, before[i].y, 1e-12);
    }
  }
}

// postCompose(S, s, t) must equal applying S, then scaling the result by s, then translating it by
// t.
TEST(trov_aligner, postCompose_scales_then_translates_the_result)
{
  const trov_point t(1, 1, 0, 0);
  {
    trov_align_similar_2d a;
    vnl_vector<double> T = trov_vec({0.6, -0.8, 2, 3}), S = T;
    a.postCompose(S, 2, t);
    trov_points_2d p = shape5(), q = shape5();
    a.applyTrans(p, T);
    p.scale_by(2);
    p.translate_by(t);
    a.applyTrans(q, S);
    expect_near_vec(q.vector(), p.vector(), 1e-12);
  }
  {
    trov_align_affine_2d a;
    vnl_vector<double> I;
    a.identityTrans(I);
    // The affine identity {1, 0, 0, 0, 1, 0}, scaled by 2 and shifted by (1, 1), becomes {2, 0, 1,
    // 0, 2, 1}: each row holds two matrix entries followed by a translation.
    a.postCompose(I, 2, t);
    EXPECT_EQ(I, trov_vec({2, 0, 1, 0, 2, 1}));
  }
  {
    trov_align_abs_sum_1d a;
    vnl_vector<double> s = trov_vec({3});
    // The one-parameter aligner only takes the scale (3 * 2 = 6). The translation point has no
    // effect on it.
    a.postCompose(s, 2, trov_point(5, 5));
    EXPECT_EQ(s, trov_vec({6}));
  }
}

// The sign of the similarity's second parameter and the order of composition, in numbers.
TEST(trov_align_similar_2d, sign_and_order_conventions)
{
  trov_align_similar_2d a;
  const trov_points_2d p = shape5();
  // The vector stores all x values and then all y values, so point i sits at indices i and n + i.
  // For example, (3, 1) becomes (-1, 3).
  trov_points_2d rotated = p;  // (x, y) -> (-y, x): a quarter turn from the x axis to the y axis
  {
    const std::size_t n = 5;
    for (std::size_t i = 0; i < n; ++i) {
      rotated.vector()[i] = -p.vector()[n + i];
      rotated.vector()[n + i] = p.vector()[i];
    }
  }
  vnl_vector<double> pose;
  // A counter-clockwise quarter turn comes out with a second parameter of -1, not +1.
  a.calcTrans(pose, p, rotated);
  expect_near_vec(pose, trov_vec({0, -1, 0, 0}), 1e-12);

  trov_points_2d moved = p;
  moved.scale_by(2);
  moved.translate_by(trov_point(3, 4));
  // Scale 2 and shift (3, 4) give {2, 0, 3, 4}: scale times cosine first, then the translation
  // last.
  a.calcTrans(pose, p, moved);
  expect_near_vec(pose, trov_vec({2, 0, 3, 4}), 1e-12);

  a.calcTrans(pose, p, p);
  expect_near_vec(pose, trov_vec({1, 0, 0, 0}), 1e-12);

  // compose(translate by (5, 0), scale by 2) scales first: x -> 2x + (5, 0).
  vnl_vector<double> T = trov_vec({1, 0, 5, 0});
  // U is applied first, so x goes to 2x and then gets the translation (5, 0), which itself is not
  // scaled.
  a.compose(T, trov_vec({2, 0, 0, 0}));
  EXPECT_EQ(T, trov_vec({2, 0, 5, 0}));
  // composeWithDelta takes the first parameter as a deviation from 1.
  vnl_vector<double> D = trov_vec({1, 0, 5, 0});
  a.composeWithDelta(D, trov_vec({1, 0, 0, 0}));
  EXPECT_EQ(D, trov_vec({2, 0, 5, 0}));

  // The scale is the length of the first two parameters: 3 and 4 give 5. A pose that only
  // translates has scale 0.
  EXPECT_EQ(a.scale(trov_vec({3, 4, 0, 0})), 5.0);
  EXPECT_EQ(a.scale(trov_vec({0, 0, 7, 7})), 0.0);
}

// Both shapes are centred at the origin, and each corner of the mirror image is at the same
// distance from the centre. The plain fit therefore gives scale 1 and no shift.
TEST(trov_align_zoom_2d, radius_ratio_and_the_weighted_similarity_differ_on_a_mirror_image)
{
  trov_align_zoom_2d a;
  const trov_points_2d square = trov_pts2({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
  const trov_points_2d mirror = trov_pts2({{1, -1}, {-1, -1}, {-1, 1}, {1, 1}});
  vnl_vector<double> pose;
  a.calcTrans(pose, square, mirror);
  expect_near_vec(pose, trov_vec({1, 0, 0}), 1e-12);

  testing::internal::CaptureStderr();
  // The weighted fit on the same pair collapses to scale 0. It zeroes the pose and writes exactly
  // this warning.
  a.calcTransWithWts(pose, square, mirror, vnl_vector<double>(4, 1.0));
  const std::string err = testing::internal::GetCapturedStderr();
  expect_near_vec(pose, trov_vec({0, 0, 0}), 1e-12);
  EXPECT_EQ(err, "Warning: trov_align_zoom_2d::calcTrans() scale = 0.0\n");

  trov_points_2d moved = shape5();
  moved.scale_by(2);
  moved.translate_by(trov_point(3, 4));
  // The zoom parameters are a scale followed by a translation: scale 2 and shift (3, 4) give {2,
  // 3, 4}.
  a.calcTrans(pose, shape5(), moved);
  expect_near_vec(pose, trov_vec({2, 3, 4}), 1e-12);
}

TEST(trov_align_similar_2d, mirror_image_warns_of_zero_scale)
{
  trov_align_similar_2d a;
  const trov_points_2d square = trov_pts2({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
  const trov_points_2d mirror = trov_pts2({{1, -1}, {-1, -1}, {-1, 1}, {1, 1}});
  vnl_vector<double> pose;
  testing::internal::CaptureStderr();
  // The plain and weighted fits each write their own warning, in call order. Both centres are the
  // origin, so the zeroed pose has no shift either.
  a.calcTrans(pose, square, mirror);
  a.calcTransWithWts(pose, square, mirror, vnl_vector<double>(4, 2.0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: trov_align_similar_2d::calcTrans() scale = 0.0\n"
            "Warning: trov_align_similar_2d::calcTransWithWts() scale = 0.0\n");
  expect_near_vec(pose, trov_vec({0, 0, 0, 0}), 1e-12);
}

// Data perturbed at index 0 (x of point 0) and index 7 (y of point 2) make a real least-squares
// fit. Equal weights of 3 must give the same pose as no weights at all, so the common size of the
// weights must not matter.
TEST(trov_aligner, weights_equal_give_the_unweighted_pose_on_noisy_data)
{
  trov_points_2d target = shape5();
  trov_align_similar_2d sim;
  sim.applyTrans(target, trov_vec({0.9, 0.4, 1, -2}));
  target.vector()[0] += 0.3;
  target.vector()[7] -= 0.2;
  const std::shared_ptr<trov_aligner> aligners[] = {std::make_shared<trov_align_similar_2d>(),
                                                    std::make_shared<trov_align_affine_2d>(),
                                                    std::make_shared<trov_align_cog_2d>()};
  for (const auto& a : aligners) {
    SCOPED_TRACE(a->is_a());
    vnl_vector<double> plain, weighted;
    a->calcTrans(plain, shape5(), target);
    a->calcTransWithWts(weighted, shape5(), target, vnl_vector<double>(5, 3.0));
    expect_near_vec(weighted, plain, 1e-12);
  }
}

TEST(trov_aligner, a_zero_weight_removes_a_point_from_the_fit)
{
  // Indices 2 and 7 are the x and y of point 2. Giving that point weight 0 leaves four exact
  // points, which must give T back.
  const vnl_vector<double> T = trov_vec({0.9, 0.4, 1, -2});
  trov_align_similar_2d sim;
  trov_points_2d target = shape5();
  sim.applyTrans(target, T);
  target.vector()[2] += 10;  // point 2 is an outlier
  target.vector()[7] -= 10;
  vnl_vector<double> w = weights_for(target);
  w[2] = 0;

  trov_align_cog_2d cog;
  // For the centre aligner only the x of point 2 is perturbed, and the same zero weight has to
  // cancel it.
  trov_points_2d cog_target = shape5();
  cog.applyTrans(cog_target, trov_vec({3, -4}));
  cog_target.vector()[2] += 10;

  vnl_vector<double> pose;
  sim.calcTransWithWts(pose, shape5(), target, w);
  expect_near_vec(pose, T, 1e-10);
  cog.calcTransWithWts(pose, shape5(), cog_target, w);
  expect_near_vec(pose, trov_vec({3, -4}), 1e-10);
}

TEST(trov_align_cog_2d, centre_differences)
{
  trov_align_cog_2d a;
  vnl_vector<double> pose;
  // The centres are (1, 0) and (2, 1), so the shift is (1, 1).
  a.calcTrans(pose, trov_pts2({{0, 0}, {2, 0}}), trov_pts2({{1, 1}, {3, 1}}));
  EXPECT_EQ(pose, trov_vec({1, 1}));
  // With weights {1, 0} only point 0 counts, and it moves from (0, 0) to (1, 1).
  a.calcTransWithWts(pose, trov_pts2({{0, 0}, {2, 0}}), trov_pts2({{1, 1}, {5, 5}}), trov_vec({1, 0}));
  EXPECT_EQ(pose, trov_vec({1, 1}));
  // All-zero weights give a zero shift instead of dividing by a total weight of zero.
  a.calcTransWithWts(pose, trov_pts2({{0, 0}, {2, 0}}), trov_pts2({{1, 1}, {5, 5}}), trov_vec({0, 0}));
  EXPECT_EQ(pose, trov_vec({0, 0}));
  // A pure translation reports scale 1, and compose adds the shifts: {1, 2} + {3, 4} = {4, 6}.
  EXPECT_EQ(a.scale(trov_vec({5, 6})), 1.0);
  vnl_vector<double> c = trov_vec({1, 2});
  a.compose(c, trov_vec({3, 4}));
  EXPECT_EQ(c, trov_vec({4, 6}));
}

TEST(trov_align_affine_2d, scale_inverse_of_a_singular_pose_and_collinear_sources)
{
  trov_align_affine_2d a;
  // The matrix [[2, 0], [0, 3]] has determinant 6, so the scale is sqrt(6). The second pose's
  // matrix [[1, 1], [1, 1]] has determinant 0, so its scale is 0.
  EXPECT_DOUBLE_EQ(a.scale(trov_vec({2, 0, 5, 0, 3, 7})), std::sqrt(6.0));
  EXPECT_EQ(a.scale(trov_vec({1, 1, 0, 1, 1, 0})), 0.0);

  // A singular pose is inverted through its adjugate (determinant taken as 1).
  trov_points_2d p = shape5(), q = shape5();
  // The adjugate of [[1, 1], [1, 1]] is [[1, -1], [-1, 1]]. Inverting the singular pose therefore
  // equals applying {1, -1, 0, -1, 1, 0}, and (2, 3) maps to (2 - 3, -2 + 3) = (-1, 1).
  a.applyInvTrans(p, trov_vec({1, 1, 0, 1, 1, 0}));
  a.applyTrans(q, trov_vec({1, -1, 0, -1, 1, 0}));
  EXPECT_EQ(p.vector(), q.vector());
  const trov_point r = a.applyInvToPt(trov_point(2, 3), trov_vec({1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(r.x, -1.0);
  EXPECT_EQ(r.y, 1.0);

  // Collinear sources take the singular-value path and give finite numbers.
  const trov_points_2d line = trov_pts2({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  trov_points_2d target = line;
  a.applyTrans(target, trov_vec({2, 0, 1, 0, 3, -1}));
  vnl_vector<double> pose;
  // Stderr is captured so that anything the singular-value path writes stays out of the test log.
  testing::internal::CaptureStderr();
  a.calcTrans(pose, line, target);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(pose.size(), 6u);
  EXPECT_TRUE(all_finite(pose));
  trov_points_2d check = line;
  a.applyTrans(check, pose);  // the least-squares pose still fits the points exactly
  expect_near_vec(check.vector(), target.vector(), 1e-9);
}

// Degenerate shapes: every aligner of 2-d sets gives a finite pose, which inverts to finite points.
TEST(trov_aligner, degenerate_shapes_give_finite_poses)
{
  // Every 2-d aligner is tried on an empty pair and on three copies of one point. Both leave
  // centre-based fits without any spread to divide by.
  const std::shared_ptr<trov_aligner> aligners[] = {
    std::make_shared<trov_align_similar_2d>(), std::make_shared<trov_align_zoom_2d>(),
    std::make_shared<trov_align_affine_2d>(), std::make_shared<trov_align_cog_2d>()};
  const trov_points_2d sources[] = {trov_points_2d(), trov_pts2({{2, 3}, {2, 3}, {2, 3}})};
  const trov_points_2d targets[] = {trov_points_2d(), trov_pts2({{1, 1}, {5, 2}, {0, 3}})};
  for (const auto& a : aligners) {
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(a->is_a() + (k == 0 ? " empty" : " coincident"));
      const int n = sources[k].n_points();
      // One identity 2x2 weight matrix per point, matching what calcTransWithWtMat reads through
      // data().
      std::vector<vnl_matrix<double>> mats(n, vnl_matrix<double>(2, 2));
      for (auto& m : mats)
        m.set_identity();
      // The four poses come from the plain fit, unit weights, zero weights and identity weight
      // matrices, in that order.
      std::vector<vnl_vector<double>> poses(4);
      testing::internal::CaptureStderr();
      a->calcTrans(poses[0], sources[k], targets[k]);
      a->calcTransWithWts(poses[1], sources[k], targets[k], vnl_vector<double>(n, 1.0));
      a->calcTransWithWts(poses[2], sources[k], targets[k], vnl_vector<double>(n, 0.0));
      a->calcTransWithWtMat(poses[3], sources[k], targets[k], mats.data());
      testing::internal::GetCapturedStderr();
      for (const vnl_vector<double>& pose : poses) {
        ASSERT_EQ(pose.size(), static_cast<unsigned>(a->nTransParams()));
        EXPECT_TRUE(all_finite(pose)) << pose;
        // Each pose must invert both a whole set and a single point to finite numbers, not only be
        // finite itself.
        trov_points_2d back = targets[k];
        a->applyInvTrans(back, pose);
        EXPECT_TRUE(all_finite(back.vector())) << pose;
        const trov_point q = a->applyInvToPt(trov_point(1, 2), pose);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << pose;
      }
    }
  }
}

TEST(trov_align_similar_2d, coincident_source_matches_the_centres_without_scaling)
{
  trov_align_similar_2d a;
  vnl_vector<double> pose;
  // The source centre is (2, 3) and the target centre is (2, 2). With no spread in the source, the
  // scale stays 1 and the shift is (0, -1).
  a.calcTrans(pose, trov_pts2({{2, 3}, {2, 3}, {2, 3}}), trov_pts2({{1, 1}, {5, 2}, {0, 3}}));
  expect_near_vec(pose, trov_vec({1, 0, 0, -1}), 1e-12);
  // The empty pair and the all-zero weights both give the identity pose exactly.
  a.calcTrans(pose, trov_points_2d(), trov_points_2d());
  EXPECT_EQ(pose, trov_vec({1, 0, 0, 0}));
  a.calcTransWithWts(pose, shape5(), shape5(), vnl_vector<double>(5, 0.0));
  EXPECT_EQ(pose, trov_vec({1, 0, 0, 0}));

  trov_align_zoom_2d z;
  // The target centre (3, 1.5) minus the source centre (2, 3) gives the shift (1, -1.5), with
  // scale 1.
  z.calcTrans(pose, trov_pts2({{2, 3}, {2, 3}}), trov_pts2({{1, 1}, {5, 2}}));
  expect_near_vec(pose, trov_vec({1, 1, -1.5}), 1e-12);
}

TEST(trov_aligner, singular_poses_invert_onto_the_origin)
{
  trov_points_2d p = shape5();
  // A zero-scale pose sends every point to the origin, and the translation (3, 4) does not appear
  // in the result.
  trov_align_similar_2d().applyInvTrans(p, trov_vec({0, 0, 3, 4}));
  EXPECT_EQ(p.vector(), vnl_vector<double>(10, 0.0));
  p = shape5();
  trov_align_zoom_2d().applyInvTrans(p, trov_vec({0, 3, 4}));
  EXPECT_EQ(p.vector(), vnl_vector<double>(10, 0.0));
  vnl_matrix<double> W(2, 2);
  W.set_identity();
  // Inverting a weight matrix under a zero-scale pose gives the zero matrix.
  trov_align_similar_2d().applyInvWtMat(W, trov_vec({0, 0, 1, 1}));
  EXPECT_TRUE(W.is_zero());
}

// Weight matrices.

namespace
{
// n identity 2x2 matrices, one per point, in the contiguous layout that calcTransWithWtMat reads
// through data().
std::vector<vnl_matrix<double>> identity_mats(int n)
{
  std::vector<vnl_matrix<double>> m(n, vnl_matrix<double>(2, 2));
  for (auto& w : m)
    w.set_identity();
  return m;
}
} // namespace

TEST(trov_aligner, identity_weight_matrices_give_the_plain_pose)
{
  trov_align_similar_2d sim;
  trov_points_2d noisy = shape5();
  sim.applyTrans(noisy, trov_vec({0.9, 0.4, 1, -2}));
  // Index 1 is the x of point 1 and index 8 is the y of point 3. The noise makes the plain and
  // matrix fits solve a real least-squares problem.
  noisy.vector()[1] += 0.3;
  noisy.vector()[8] -= 0.25;
  const auto I = identity_mats(5);

  vnl_vector<double> plain, mat;
  sim.calcTrans(plain, shape5(), noisy);
  sim.calcTransWithWtMat(mat, shape5(), noisy, I.data());
  expect_near_vec(mat, plain, 1e-10);

  trov_align_cog_2d cog;
  cog.calcTrans(plain, shape5(), noisy);
  cog.calcTransWithWtMat(mat, shape5(), noisy, I.data());
  expect_near_vec(mat, plain, 1e-12);
  // All-zero matrices give the centre aligner a zero shift.
  std::vector<vnl_matrix<double>> zero(5, vnl_matrix<double>(2, 2, 0.0));
  cog.calcTransWithWtMat(mat, shape5(), noisy, zero.data());
  EXPECT_EQ(mat, trov_vec({0, 0}));

  trov_align_zoom_2d zoom;
  trov_points_2d zoomed = shape5();
  zoom.applyTrans(zoomed, trov_vec({1.7, -2, 0.5}));
  // Identity matrices on exact zoom data must give its pose back.
  zoom.calcTransWithWtMat(mat, shape5(), zoomed, I.data());
  expect_near_vec(mat, trov_vec({1.7, -2, 0.5}), 1e-10);
}

// A matrix that ignores one coordinate of one point removes exactly that coordinate's error,
// which shows that each matrix weighs its own point's residual in the right orientation.
TEST(trov_aligner, weight_matrices_weigh_each_coordinate)
{
  // Each case pairs an aligner that accepts weight matrices with a pose it should recover.
  struct mat_case
  {
    std::shared_ptr<trov_aligner> aligner;
    vnl_vector<double> pose;
  };
  const mat_case cases[] = {{std::make_shared<trov_align_similar_2d>(), trov_vec({0.9, 0.4, 1, -2})},
                            {std::make_shared<trov_align_zoom_2d>(), trov_vec({1.3, 2, -1})},
                            {std::make_shared<trov_align_cog_2d>(), trov_vec({2, -1})}};
  for (const mat_case& c : cases) {
    for (int coord = 0; coord < 2; ++coord) {
      SCOPED_TRACE(c.aligner->is_a() + (coord == 0 ? " x" : " y"));
      trov_points_2d target = shape5();
      c.aligner->applyTrans(target, c.pose);
      // Index coord * 5 + 3 is the x (coord 0) or the y (coord 1) of point 3.
      target.vector()[coord * 5 + 3] += 4.0;  // point 3 is wrong in one coordinate
      auto W = identity_mats(5);
      // Zeroing only that diagonal entry drops exactly the corrupted coordinate, so the remaining
      // exact data must give the pose.
      W[3](coord, coord) = 0.0;
      vnl_vector<double> pose;
      c.aligner->calcTransWithWtMat(pose, shape5(), target, W.data());
      expect_near_vec(pose, c.pose, 1e-9);
      // With the other coordinate ignored instead, the error counts and the pose moves.
      auto V = identity_mats(5);
      // Dropping the other coordinate keeps the error of 4 in the fit, so the pose must move by
      // more than 1e-3.
      V[3](1 - coord, 1 - coord) = 0.0;
      c.aligner->calcTransWithWtMat(pose, shape5(), target, V.data());
      EXPECT_GT(max_diff(pose, c.pose), 1e-3);
    }
  }
}

TEST(trov_aligner, asymmetric_and_singular_weight_matrices)
{
  trov_align_similar_2d sim;
  trov_align_zoom_2d zoom;
  const vnl_vector<double> T = trov_vec({0.9, 0.4, 1, -2});
  const vnl_vector<double> Z = trov_vec({1.3, 2, -1});
  trov_points_2d st = shape5(), zt = shape5();
  sim.applyTrans(st, T);
  zoom.applyTrans(zt, Z);

  // Asymmetric matrices take the singular-value path. The zoom aligner's equations hold for any
  // matrix, so exact data still gives its pose; the similarity's equations assume symmetric
  // matrices, and give some finite pose.
  auto A = identity_mats(5);
  // Each matrix becomes [[1, 0.5], [0, 1]]: the upper corner is set and the lower one stays 0.
  for (auto& w : A)
    w(0, 1) = 0.5;
  vnl_vector<double> pose;
  zoom.calcTransWithWtMat(pose, shape5(), zt, A.data());
  expect_near_vec(pose, Z, 1e-9);
  sim.calcTransWithWtMat(pose, shape5(), st, A.data());
  EXPECT_TRUE(all_finite(pose));
  // Symmetric matrices that are not diagonal take the Cholesky path and give the pose exactly.
  auto S = identity_mats(5);
  // [[1, 0.5], [0.5, 1]] has eigenvalues 1.5 and 0.5, so it is symmetric positive definite.
  for (auto& w : S) {
    w(0, 1) = 0.5;
    w(1, 0) = 0.5;
  }
  sim.calcTransWithWtMat(pose, shape5(), st, S.data());
  expect_near_vec(pose, T, 1e-9);

  // All-zero matrices make the system singular: finite numbers, no end of the process.
  std::vector<vnl_matrix<double>> zero(5, vnl_matrix<double>(2, 2, 0.0));
  // Stderr is captured so that anything the singular solves write stays out of the log. The test
  // only requires finite poses.
  testing::internal::CaptureStderr();
  sim.calcTransWithWtMat(pose, shape5(), st, zero.data());
  EXPECT_TRUE(all_finite(pose));
  zoom.calcTransWithWtMat(pose, shape5(), zt, zero.data());
  EXPECT_TRUE(all_finite(pose));
  testing::internal::GetCapturedStderr();
}

TEST(trov_align_similar_2d, weight_matrix_transforms)
{
  trov_align_similar_2d a;
  vnl_matrix<double> W(2, 2);
  W.set_identity();
  // Under a scale-2 pose the identity becomes 4 times the identity, the square of the scale. The
  // inverse gives 0.25.
  a.applyToWtMat(W, trov_vec({2, 0, 0, 0}));
  EXPECT_EQ(W(0, 0), 4.0);
  EXPECT_EQ(W(1, 1), 4.0);
  EXPECT_EQ(W(0, 1), 0.0);
  W.set_identity();
  a.applyInvWtMat(W, trov_vec({2, 0, 0, 0}));
  EXPECT_EQ(W(0, 0), 0.25);
  EXPECT_EQ(W(1, 1), 0.25);

  // A general pose: M' W M with M = [[a, b], [-b, a]], and the inverse undoes it.
  const double av = 0.6, bv = -0.8;
  // V is symmetric with determinant 1.75 and positive diagonal, so it is a valid weight matrix.
  vnl_matrix<double> V(2, 2);
  V(0, 0) = 2;
  V(0, 1) = 0.5;
  V(1, 0) = 0.5;
  V(1, 1) = 1;
  vnl_matrix<double> M(2, 2);
  M(0, 0) = av;
  M(0, 1) = bv;
  M(1, 0) = -bv;
  M(1, 1) = av;
  const vnl_matrix<double> expected = M.transpose() * V * M;
  vnl_matrix<double> X = V;
  // The translation (5, 5) must not enter the matrix transform, which depends only on the first
  // two parameters.
  a.applyToWtMat(X, trov_vec({av, bv, 5, 5}));
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned j = 0; j < 2; ++j)
      EXPECT_NEAR(X(i, j), expected(i, j), 1e-12);
  // The inverse transform must take X back to V.
  a.applyInvWtMat(X, trov_vec({av, bv, 5, 5}));
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned j = 0; j < 2; ++j)
      EXPECT_NEAR(X(i, j), V(i, j), 1e-12);
}

TEST(trov_aligner, base_defaults_warn)
{
  trov_align_affine_2d affine;
  trov_points_2d target = shape5();
  affine.applyTrans(target, trov_vec({1.2, 0.3, 5, -0.4, 0.9, 1}));
  const auto I = identity_mats(5);
  vnl_vector<double> plain, mat;
  affine.calcTrans(plain, shape5(), target);
  testing::internal::CaptureStderr();
  // The affine aligner has no weight-matrix fit. It prints this exact line and returns the plain
  // pose unchanged; EXPECT_EQ allows no tolerance.
  affine.calcTransWithWtMat(mat, shape5(), target, I.data());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "trov_align_affine_2d::caclTransWithWtMat() not yet implemented. Ignoring weights.\n");
  EXPECT_EQ(mat, plain);

  trov_align_zoom_2d zoom;
  vnl_matrix<double> W(2, 2);
  W.set_identity();
  W(0, 1) = 0.5;
  const vnl_matrix<double> W0 = W;
  testing::internal::CaptureStderr();
  // The zoom aligner's matrix transforms only print, so an asymmetric W must come out exactly as
  // it went in.
  zoom.applyToWtMat(W, trov_vec({2, 0, 0}));
  zoom.applyInvWtMat(W, trov_vec({2, 0, 0}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "trov_align_zoom_2d::applyToWtMat() not yet implemented. Doing nothing.\n"
            "trov_align_zoom_2d::applyInvWtMat() not yet implemented. Doing nothing.\n");
  EXPECT_EQ(W, W0);
}

// Reference shapes.

TEST(trov_aligner, setNormal_centres_and_scales_the_reference)
{
  // The 2 by 2 square centred at (1, 1) has corners at (plus or minus 1, plus or minus 1). Each
  // lies at distance sqrt(2) from the centre, and scaling to unit size gives plus or minus h =
  // 1/sqrt(2).
  const double h = 1 / std::sqrt(2.0);
  const trov_points_2d square = trov_pts2({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  const std::shared_ptr<trov_aligner> scaled[] = {std::make_shared<trov_align_similar_2d>(),
                                                  std::make_shared<trov_align_zoom_2d>(),
                                                  std::make_shared<trov_align_affine_2d>()};
  for (const auto& a : scaled) {
    SCOPED_TRACE(a->is_a());
    a->setNormal(square);
    // The x values come first and then the y values: corners (0,0), (2,0), (2,2), (0,2) become x =
    // -h, h, h, -h and y = -h, -h, h, h.
    expect_near_vec(a->normal().vector(), trov_vec({-h, h, h, -h, -h, -h, h, h}), 1e-12);
    a->setNormal(shape5());
    const trov_point c = a->normal().cog();
    EXPECT_NEAR(c.x, 0, 1e-12);
    EXPECT_NEAR(c.y, 0, 1e-12);
    EXPECT_NEAR(a->normal().scale(), 1, 1e-12);
    // A single point centres to (0, 0). It has no size to divide by, so it stays zero.
    a->setNormal(trov_pts2({{5, 7}}));
    EXPECT_EQ(a->normal().vector(), trov_vec({0, 0}));
  }
  trov_align_cog_2d cog;
  cog.setNormal(square);
  // The centre aligner only centres the square, leaving the corners at plus or minus 1.
  EXPECT_EQ(cog.normal().vector(), trov_vec({-1, 1, 1, -1, -1, -1, 1, 1}));
}

TEST(trov_aligner, alignToNormal_maps_a_posed_reference_back)
{
  trov_align_similar_2d a;
  a.setNormal(shape5());
  // The reference is copied through a cast to the concrete type, because applyTrans works on a
  // copy owned by the test.
  trov_points_2d p = static_cast<const trov_points_2d&>(a.normal());
  a.applyTrans(p, trov_vec({-1.1, 2.2, 30, -4}));
  // alignToNormal must find and undo the pose, returning the points onto the reference.
  a.alignToNormal(p);
  expect_near_vec(p.vector(), a.normal().vector(), 1e-12);

  trov_align_affine_2d f;
  f.setNormal(shape5());
  trov_points_2d q = static_cast<const trov_points_2d&>(f.normal());
  trov_points_2d target = q;
  f.applyTrans(target, trov_vec({1.2, 0.3, 5, -0.4, 0.9, 1}));
  vnl_vector<double> pose;
  // calcAndApplyTrans returns the pose and also moves q in place.
  f.calcAndApplyTrans(pose, q, target);  // q is moved onto the target
  expect_near_vec(pose, trov_vec({1.2, 0.3, 5, -0.4, 0.9, 1}), 1e-12);
  expect_near_vec(q.vector(), target.vector(), 1e-12);
}

// Identity aligners.

TEST(trov_align_identity, pose_of_no_parameters)
{
  // An aligner with no parameters at all.
  trov_align_identity_2d a;
  EXPECT_EQ(a.nTransParams(), 0);
  vnl_vector<double> pose = trov_vec({1, 2, 3, 4});
  // The plain fit leaves a stale pose untouched, while the weighted fit below empties it. The test
  // pins down both behaviours.
  a.calcTrans(pose, shape5(), shape5());
  EXPECT_EQ(pose, trov_vec({1, 2, 3, 4}));
  a.calcTransWithWts(pose, shape5(), shape5(), weights_for(shape5()));
  EXPECT_EQ(pose.size(), 0u);
  pose = trov_vec({1});
  a.identityTrans(pose);
  EXPECT_EQ(pose.size(), 0u);
  EXPECT_EQ(a.scale(trov_vec({7, 7})), 1.0);

  trov_points_2d p = shape5();
  a.applyTrans(p, pose);
  a.applyInvTrans(p, pose);
  a.alignToNormal(p);
  EXPECT_EQ(p.vector(), shape5().vector());
  // The point comes back unchanged, including z and w.
  const trov_point q = a.applyToPt(trov_point(1, 2, 3, 4), pose);
  EXPECT_EQ(q, trov_point(1, 2, 3, 4));

  testing::internal::CaptureStderr();
  vnl_vector<double> kept = trov_vec({5});
  // The weight-matrix fit prints this line and leaves the pose as it was.
  a.calcTransWithWtMat(kept, shape5(), shape5(), identity_mats(5).data());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "trov_align_identity_2d::caclTransWithWtMat() not yet implemented. Ignoring weights.\n");
  EXPECT_EQ(kept, trov_vec({5}));
}

TEST(trov_align_identity, reference_is_stored_unchanged)
{
  trov_align_identity_1d a;
  // A default 1-d identity aligner already holds an empty 1-d reference.
  EXPECT_EQ(a.normal().is_a(), "trov_points_1d");
  EXPECT_EQ(a.normal().n_points(), 0);
  trov_align_identity_2d b;
  // The identity aligner stores the reference without centring or scaling it.
  b.setNormal(shape5());
  EXPECT_EQ(b.normal().vector(), shape5().vector());
  std::ostringstream os;
  b.print_summary(os);
  EXPECT_EQ(os.str(), " Uses trov_points_2d");

  // The copy constructor must copy deeply: changing b afterwards must not reach c.
  trov_align_identity_2d c(b);
  b.setNormal(trov_pts2({{1, 1}}));
  EXPECT_EQ(c.normal().vector(), shape5().vector());
  c = b;
  EXPECT_EQ(c.normal().vector(), trov_vec({1, 1}));
  // clone must keep the concrete type, which is_a reports.
  std::unique_ptr<trov_aligner> d(c.clone());
  EXPECT_EQ(d->is_a(), "trov_align_identity_2d");

  // A plain trov_align_identity with no reference prints an empty summary.
  trov_align_identity e;
  std::ostringstream none;
  e.print_summary(none);
  EXPECT_EQ(none.str(), "");
}

TEST(trov_align_identityDeathTest, normal_without_a_reference_aborts)
{
  trov_align_identity e;
  // The parentheses are escaped because EXPECT_DEATH treats the message as a regular expression.
  EXPECT_DEATH(e.normal(), "trov_align_identity::normal\\(\\) No reference shape defined.");
}

// Subset aligner.

TEST(trov_align_subset, pose_from_the_chosen_points_applied_to_all)
{
  // Point 0 maps (0, 0) to (1, 1) and point 2 maps (4, 4) to (9, 9).
  const trov_points_2d src = trov_pts2({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  // Points 0 and 2 follow (x, y) -> 2(x, y) + (1, 1); points 1 and 3 do not.
  const trov_points_2d tgt = trov_pts2({{1, 1}, {50, -3}, {9, 9}, {7, 70}});
  // Both orders of the chosen indices must give the same pose.
  for (const std::vector<unsigned>& subset : {std::vector<unsigned>{0, 2}, std::vector<unsigned>{2, 0}}) {
    trov_align_subset a(trov_align_similar_2d(), subset);
    vnl_vector<double> pose;
    a.calcTrans(pose, src, tgt);
    expect_near_vec(pose, trov_vec({2, 0, 1, 1}), 1e-12);
    trov_points_2d all = src;
    a.applyTrans(all, pose);
    // The pose fitted on points 0 and 2 moves every point: (4, 0) goes to (9, 1) and (0, 4) goes
    // to (1, 9).
    expect_near_vec(all.vector(), trov_vec({1, 9, 9, 1, 1, 1, 9, 9}), 1e-12);

    // The weights of 100 fall on points 1 and 3, which are not chosen, so they cannot pull the
    // pose.
    vnl_vector<double> w = trov_vec({1, 100, 2, 100});
    a.calcTransWithWts(pose, src, tgt, w);
    expect_near_vec(pose, trov_vec({2, 0, 1, 1}), 1e-12);
    // The subset aligner reports the wrapped similarity's 4 parameters.
    EXPECT_EQ(a.nTransParams(), 4);
  }
}

TEST(trov_align_subset, setNormal_keeps_the_full_shape_and_gives_the_wrapped_aligner_the_subset)
{
  // Points 0, 1 and 4 are chosen.
  trov_align_subset a(trov_align_similar_2d(), {0, 1, 4});
  a.setNormal(shape5());
  // The full five-point reference is kept, centred and scaled to 1.
  EXPECT_EQ(a.normal().n_points(), 5);
  EXPECT_NEAR(a.normal().cog().x, 0, 1e-12);
  EXPECT_NEAR(a.normal().scale(), 1, 1e-12);
  // The wrapped aligner gets only the three chosen points, centred and scaled again on their own.
  const trov_points& inner = a.aligner()->normal();
  EXPECT_EQ(inner.n_points(), 3);
  EXPECT_NEAR(inner.cog().x, 0, 1e-12);
  EXPECT_NEAR(inner.cog().y, 0, 1e-12);
  EXPECT_NEAR(inner.scale(), 1, 1e-12);

  // alignToNormal uses the chosen points of the reference.
  trov_points_2d p = static_cast<const trov_points_2d&>(a.normal());
  a.applyTrans(p, trov_vec({0.5, 0.5, 3, 3}));
  // Index 2 is the x of point 2, which is not chosen, so it must not affect the fit.
  p.vector()[2] += 100;  // point 2 is not chosen
  a.alignToNormal(p);
  // Indices 0 and 4 are the x of points 0 and 4, both chosen. They must land back on the
  // reference.
  EXPECT_NEAR(p.vector()[0], a.normal().vector()[0], 1e-12);
  EXPECT_NEAR(p.vector()[4], a.normal().vector()[4], 1e-12);
}

TEST(trov_align_subset, copies_are_deep_and_weight_matrices_are_refused)
{
  trov_align_subset a(trov_align_similar_2d(), {0, 2});
  a.setNormal(shape5());
  // The copy must be deep: changing a afterwards leaves b with five points, while assignment later
  // copies a's three.
  trov_align_subset b(a);
  a.setNormal(trov_pts2({{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(b.normal().n_points(), 5);
  b = a;
  EXPECT_EQ(b.normal().n_points(), 3);

  vnl_vector<double> pose = trov_vec({9, 9, 9, 9});
  testing::internal::CaptureStderr();
  // The subset aligner refuses weight matrices. It prints this line and leaves the pose as it was.
  a.calcTransWithWtMat(pose, shape5(), shape5(), identity_mats(5).data());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "trov_align_subset::calcTransWithWtMat() Not yet implemented.\n");
  EXPECT_EQ(pose, trov_vec({9, 9, 9, 9}));

  std::ostringstream os;
  // The summary names the wrapped aligner and its 2 chosen points, taken from the subset {0, 2},
  // not from the 3-point reference.
  os << static_cast<const trov_aligner&>(b);
  EXPECT_EQ(os.str(), "trov_align_subset: Subset aligner: trov_align_similar_2d: 2 points in normal()");
}

TEST(trov_align_subsetDeathTest, misuse_aborts)
{
  // Index 7 is out of range for five points, and calcTrans aborts with that index in its message.
  trov_align_subset a(trov_align_similar_2d(), {0, 7});
  vnl_vector<double> pose;
  EXPECT_DEATH(a.calcTrans(pose, shape5(), shape5()), "trov_align_subset::calcTrans\\(\\) Index 7 out of range");
  // A default subset aligner wraps no aligner, so identityTrans aborts.
  trov_align_subset none;
  EXPECT_DEATH(none.identityTrans(pose), "trov_align_subset::identityTrans\\(\\) No aligner defined.");
}

// Misuse of the 2-d aligners ends the process with the messages users know.

TEST(trov_alignerDeathTest, messages_of_misuse)
{
  // Each call below must end the process with exactly the message shown.
  trov_align_similar_2d sim;
  trov_align_zoom_2d zoom;
  trov_align_affine_2d aff;
  trov_align_cog_2d cog;
  vnl_vector<double> pose;
  const trov_points_2d three = trov_pts2({{0, 0}, {1, 0}, {0, 1}});
  // A 5-point source against a 3-point target ends the process. The zoom aligner's weighted call
  // reports calcTrans in its message.
  EXPECT_DEATH(sim.calcTrans(pose, shape5(), three),
               "trov_align_similar_2d::calcTrans\\(\\) pts has 5 elements. target has 3 elements.");
  EXPECT_DEATH(sim.calcTransWithWtMat(pose, shape5(), three, identity_mats(5).data()),
               "trov_align_similar_2d::calcTransWithWtMat\\(\\) pts has 5 elements. target has 3 elements.");
  EXPECT_DEATH(zoom.calcTransWithWts(pose, shape5(), three, vnl_vector<double>(5, 1.0)),
               "trov_align_zoom_2d::calcTrans\\(\\) pts has 5 elements. target has 3 elements.");
  EXPECT_DEATH(aff.calcTrans(pose, shape5(), three),
               "trov_align_affine_2d::calcTrans\\(\\) pts has 5 elements. target has 3 elements.");
  EXPECT_DEATH(cog.calcTransWithWts(pose, shape5(), three, vnl_vector<double>(5, 1.0)),
               "trov_align_cog_2d::calcTransWithWts\\(\\) pts has 5 elements. target has 3 elements.");

  trov_points_2d p = shape5();
  // A pose with the wrong number of parameters ends the process. The similarity, zoom and affine
  // aligners name applyTrans in the message even for the inverse call.
  EXPECT_DEATH(sim.applyTrans(p, trov_vec({1, 0, 0})),
               "trov_align_similar_2d::applyTrans\\(\\) Expected 4 parameters in transformation, got 3");
  EXPECT_DEATH(sim.applyInvTrans(p, trov_vec({1, 0, 0})),
               "trov_align_similar_2d::applyTrans\\(\\) Expected 4 parameters in transformation, got 3");
  EXPECT_DEATH(zoom.applyInvTrans(p, trov_vec({1})),
               "trov_align_zoom_2d::applyTrans\\(\\) Expected 3 parameters in transformation, got 1");
  EXPECT_DEATH(aff.applyInvTrans(p, trov_vec({1})),
               "trov_align_affine_2d::applyTrans\\(\\) Expected 6 parameters in transformation, got 1");
  EXPECT_DEATH(cog.applyInvTrans(p, trov_vec({1})),
               "trov_align_cog_2d::applyInvTrans\\(\\) Expected 2 parameters in transformation, got 1");

  // scale requires exactly the aligner's own parameter count.
  EXPECT_DEATH(sim.scale(trov_vec({1, 0, 0})), "trov_align_similar_2d::scale\\(\\) Require a 4 element vector.");
  EXPECT_DEATH(zoom.scale(trov_vec({1})), "trov_align_zoom_2d::scale\\(\\) Require a 3 element vector.");
  EXPECT_DEATH(aff.scale(trov_vec({1})), "trov_align_affine_2d::scale\\(\\) Require a 6 element vector.");
  EXPECT_DEATH(cog.scale(trov_vec({1})), "trov_align_cog_2d::scale\\(\\) Require a 2 element vector.");

  pose = trov_vec({1, 0, 0});
  // Neither the zoom aligner nor the centre aligner supports postCompose, and each ends the
  // process.
  EXPECT_DEATH(zoom.postCompose(pose, 2, trov_point()), "trov_align_zoom_2d::postCompose NYI");
  pose = trov_vec({0, 0});
  EXPECT_DEATH(cog.postCompose(pose, 2, trov_point()), "trov_align_cog_2d::postCompose NYI");

  trov_points_1d one_d = trov_pts1({1, 2, 3, 4});
  // The similarity aligner rejects 1-d point sets.
  EXPECT_DEATH(sim.calcTrans(pose, one_d, one_d), "trov_align_similar_2d::calcTrans\\(\\) Require 2-d point sets.");
}
