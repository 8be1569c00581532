// Shape updaters: linear composition of pose and parameter increments, and the composition through
// a thin-plate spline warp from the mean shape onto the current shape; records and printing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <vnl/vnl_math.h>

#include "../trov_align_identity.h"
#include "../trov_shape_model_instance.h"
#include "../trov_shape_updater.h"
#include "trov_shape_model_fixture.h"
#include "trov_test_util.h"

using namespace trov_smf;

namespace
{
// Gives the largest absolute difference between matching components. On a size mismatch it records
// a failure and starts from 1e300, so any EXPECT_LT tolerance that uses the result also fails. The
// loop stops at the shorter vector, so it never reads past either end.
double max_diff(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  EXPECT_EQ(a.size(), b.size());
  double d = a.size() == b.size() ? 0.0 : 1e300;
  for (unsigned i = 0; i < a.size() && i < b.size(); ++i)
    d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// Builds an increment in the layout the updaters read: the pose values come first, then the shape
// parameters. For example, 4 pose values and 3 parameters give 7 values, with the parameters
// starting at index 4.
vnl_vector<double> concat(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  vnl_vector<double> r(a.size() + b.size());
  r.update(a, 0);
  r.update(b, a.size());
  return r;
}
} // namespace

// The linear updater should give the pose that the aligner's composeWithDelta produces from the
// pose part of the increment. The parameters should simply gain the shape part.
TEST(LinearShapeUpdater, ComposesThePoseAndAddsTheParameters)
{
  const trov_shape_model model = trov_smf::model();
  trov_linear_shape_updater up;
  up.set_model(model);
  const vnl_vector<double> pose0 = similarity(1.5, 0.4, 2, -1);
  const vnl_vector<double> b0{0.1, -0.2, 0.05};

  struct update_case
  {
    const char* name;
    vnl_vector<double> dpose;
    vnl_vector<double> db;
  };
  // Each case has 4 pose values and 3 parameters, so together they cover the zero increment, a
  // pose-only increment, a shape-only increment and both at once.
  const update_case cases[] = {
      {"zero", vnl_vector<double>(4, 0.0), vnl_vector<double>(3, 0.0)},
      {"pose_only", vnl_vector<double>{0.1, -0.05, 0.3, 0.2}, vnl_vector<double>(3, 0.0)},
      {"shape_only", vnl_vector<double>(4, 0.0), vnl_vector<double>{0.01, 0.02, -0.03}},
      {"both", vnl_vector<double>{-0.2, 0.1, -1, 0.5}, vnl_vector<double>{-0.1, 0, 0.1}},
  };
  for (const auto& c : cases) {
    // A fresh instance for each case, so one case's update does not carry into the next.
    trov_shape_model_instance inst(model);
    inst.pose(pose0);
    inst.set_params(b0);
    up.update(inst, concat(c.dpose, c.db));
    vnl_vector<double> expected_pose = pose0;
    model.aligner().composeWithDelta(expected_pose, c.dpose);
    EXPECT_LT(max_diff(inst.pose(), expected_pose), 1e-15) << c.name;
    EXPECT_LT(max_diff(inst.params(), b0 + c.db), 1e-15) << c.name;
    // The points follow.
    trov_points_2d expected = points(shape(b0 + c.db));
    model.aligner().applyTrans(expected, expected_pose);
    // The tolerance here is looser than the one for pose and parameters, because the expected
    // points come through a separate path: the shape is rebuilt and then the pose transform is
    // applied.
    EXPECT_LT(max_diff(inst.points().vector(), expected.vector()), 1e-12) << c.name;
  }
  // Zero increments leave pose and parameters exactly as they were.
  trov_shape_model_instance inst(model);
  inst.pose(pose0);
  inst.set_params(b0);
  // This uses exact equality rather than a tolerance: a zero increment must not change pose or
  // parameters even by rounding.
  up.update(inst, vnl_vector<double>(7, 0.0));
  EXPECT_EQ(inst.pose(), pose0);
  EXPECT_EQ(inst.params(), b0);
}

TEST(LinearShapeUpdater, WithoutPoseAllOfTheIncrementIsShape)
{
  // With the identity aligner the pose is empty, so every value of the increment is a shape value:
  // {1,2,3} plus {0.5,-1,2} gives {1.5,1,5}.
  const trov_shape_model model(vector_model(), trov_align_identity_2d());
  trov_shape_model_instance inst(model);
  EXPECT_TRUE(inst.pose().empty());
  inst.set_params(vnl_vector<double>{1, 2, 3});
  trov_linear_shape_updater().update(inst, vnl_vector<double>{0.5, -1, 2});
  EXPECT_EQ(inst.params(), (vnl_vector<double>{1.5, 1, 5}));
  EXPECT_TRUE(inst.pose().empty());
}

TEST(ShapeUpdaterDeathTest, InstanceWithoutAlignerOrWithWrongIncrementAborts)
{
  // A default-constructed instance has no model, so looking up its aligner aborts before the
  // increment is examined.
  trov_shape_model_instance unbound;
  EXPECT_DEATH(trov_linear_shape_updater().update(unbound, vnl_vector<double>()),
               "trov_shape_model_instance::aligner\\(\\) none available\\.");
  trov_compose_shape_updater_2d compose;
  compose.set_model(trov_smf::model());
  // The pattern accepts either message, since the test does not fix which check fires first in the
  // compose updater.
  EXPECT_DEATH(compose.update(unbound, vnl_vector<double>()), "none available\\.|No instance defined\\.");
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  // Five values are the 4 pose values plus 1 shape value, against the instance's 3 parameters. Two
  // values, tested below, fall short of the pose alone.
  EXPECT_DEATH(trov_linear_shape_updater().update(inst, vnl_vector<double>(5, 0.0)),
               "trov_linear_shape_updater::update\\(\\) dp has 1 shape values after the 4 pose values, the instance 3 "
               "parameters\\.");
  EXPECT_DEATH(trov_linear_shape_updater().update(inst, vnl_vector<double>(2, 0.0)),
               "trov_linear_shape_updater::update\\(\\) dp has 2 values, the pose alone 4\\.");
}

// A zero increment warps the mean onto the instance's own points (the spline interpolates its
// control points): the result is one fitting iteration to the current points.
TEST(ComposeShapeUpdater, ZeroIncrementRefitsTheCurrentPoints)
{
  const trov_shape_model model = trov_smf::model();
  trov_compose_shape_updater_2d up;
  up.set_model(model);
  trov_shape_model_instance inst(model), expected(model);
  // Both instances get the same pose and parameters, so the reference fit starts from exactly the
  // state the updater sees.
  for (trov_shape_model_instance* i : {&inst, &expected}) {
    i->pose(similarity(1.3, 0.6, 1, 2));
    i->set_params(vnl_vector<double>{0.2, -0.1, 0.1});
  }
  // The points are copied before the update, because the update changes the instance in place.
  const trov_points_2d current = points(inst.points().vector());
  up.update(inst, vnl_vector<double>(7, 0.0));
  expected.fitToPoints(current, 1);
  EXPECT_LT(max_diff(inst.params(), expected.params()), 1e-9);
  EXPECT_LT(max_diff(inst.pose(), expected.pose()), 1e-9);
  EXPECT_LT(max_diff(inst.points().vector(), current.vector()), 1e-9);
  // The spline maps the mean onto the current shape.
  const vnl_vector<double> m = mean_shape();
  for (int i = 0; i < n_pts; ++i) {
    // The mean shape stores all x values first and then all y values, so point i is (m[i], m[n_pts
    // + i]).
    const vgl_point_2d<double> p = up.tps()(m[i], m[n_pts + i]);
    EXPECT_NEAR(p.x(), current.vector()[i], 1e-9);
    EXPECT_NEAR(p.y(), current.vector()[n_pts + i], 1e-9);
  }
}

// From the mean shape in the identity pose, the warp is the identity map, and composing an
// increment gives what the linear updater gives.
TEST(ComposeShapeUpdater, FromTheMeanItAgreesWithTheLinearUpdater)
{
  const trov_shape_model model = trov_smf::model();
  trov_compose_shape_updater_2d up;
  up.set_model(model);
  const vnl_vector<double> dp = concat(vnl_vector<double>{0.1, 0.05, 0.2, -0.3}, vnl_vector<double>{0.05, -0.02, 0.01});
  // Both instances are left as constructed, so they start from the same state before the same
  // increment is applied.
  trov_shape_model_instance composed(model), linear(model);
  up.update(composed, dp);
  trov_linear_shape_updater().update(linear, dp);
  EXPECT_LT(max_diff(composed.pose(), linear.pose()), 1e-9);
  EXPECT_LT(max_diff(composed.params(), linear.params()), 1e-9);
}

TEST(ComposeShapeUpdaterDeathTest, SplineOfAnotherSizeAborts)
{
  const trov_shape_model model = trov_smf::model();
  trov_shape_model_instance inst(model);
  // This updater never gets set_model, so building its spline from the instance's points fails the
  // point-count check.
  trov_compose_shape_updater_2d never_set;
  EXPECT_DEATH(never_set.update(inst, vnl_vector<double>(7, 0.0)),
               "ozb_thin_plate_spline_2d::build - incompatible number of points\\.");
}

// A model of three points: the spline is affine. The spline keeps its source points after an
// affine build, so every update (not only the first after set_model) works.
TEST(ComposeShapeUpdater, ThreePointModelsUpdateRepeatedly)
{
  kesp_eigen_model em;
  // A single mode over three points, stored with x values first: it moves the first two x
  // coordinates in opposite directions with unit length.
  vnl_matrix<double> P(6, 1, 0.0);
  P(0, 0) = std::sqrt(0.5);
  P(1, 0) = -std::sqrt(0.5);
  // The triangle's points are (-1,-0.5), (1,-0.5) and (0,1).
  const vnl_vector<double> tri{-1, 1, 0, -0.5, -0.5, 1};
  em.set(P, tri, 1.0, 0.1, vnl_vector<double>{1.0});
  trov_align_similar_2d al;
  al.setNormal(points(tri));
  const trov_shape_model small(em, al);
  trov_shape_model_instance inst(small);
  inst.pose(similarity(2, 0.5, 1, 1));
  inst.set_params(vnl_vector<double>{0.1});
  const vnl_vector<double> current = inst.points().vector();
  trov_compose_shape_updater_2d up;
  up.set_model(small);
  // The zero increment here has 5 values, 4 pose and 1 parameter. It is repeated three times to
  // show that later builds still match the current points, not only the first.
  for (int k = 0; k < 3; ++k) {
    up.update(inst, vnl_vector<double>(5, 0.0));
    EXPECT_LT(max_diff(inst.points().vector(), current), 1e-9) << k;
  }
}

//=======================================================================
// Records and printing
//=======================================================================

TEST(ShapeUpdaterRecords, BytesAndRoundTrips)
{
  // The static flag makes repeated runs of this test in one process register the loaders only
  // once.
  static bool registered = false;
  if (!registered) {
    vsl_add_to_binary_loader(trov_linear_shape_updater());
    vsl_add_to_binary_loader(trov_compose_shape_updater_2d());
    registered = true;
  }
  EXPECT_EQ(trov_record_bytes([](vsl_b_ostream& os) { trov_linear_shape_updater().b_write(os); }),
            trov_bytes({0x81}));

  // The compose updater: its version, then the spline's own record.
  const trov_shape_model model = trov_smf::model();
  trov_compose_shape_updater_2d up;
  up.set_model(model);
  trov_shape_model_instance inst(model);
  inst.pose(similarity(1.2, 0.3, 0, 0));
  inst.set_params(vnl_vector<double>{0.1, 0, 0});
  // The update runs before writing, so the spline in the record has been built from real points.
  up.update(inst, vnl_vector<double>(7, 0.0));
  const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { up.b_write(os); });
  const std::string spline = trov_record_bytes([&](vsl_b_ostream& os) { up.tps().b_write(os); });
  // The compose record is the updater's own version byte followed directly by the spline's record.
  EXPECT_EQ(rec, trov_bytes({0x81}) + spline);

  const trov_shape_updater* p = &up;
  // Writing through a base pointer puts the class name ahead of the record, which is what lets the
  // read pick the right loader.
  const std::string ptr_rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, p); });
  EXPECT_EQ(ptr_rec, trov_string_bytes("trov_compose_shape_updater_2d") + rec);
  std::istringstream iss(trov_stream_with(ptr_rec));
  vsl_b_istream is(&iss);
  trov_shape_updater* back = nullptr;
  vsl_b_read(is, back);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(!!is);
  // The type name is checked before the static_cast, so the cast only runs on a real compose
  // updater.
  ASSERT_EQ(back->is_a(), "trov_compose_shape_updater_2d");
  EXPECT_TRUE(static_cast<trov_compose_shape_updater_2d*>(back)->tps() == up.tps());
  // The clone is owned by unique_ptr, while back is deleted by hand after the comparisons.
  std::unique_ptr<trov_shape_updater> clone(back->clone());
  EXPECT_TRUE(static_cast<trov_compose_shape_updater_2d*>(clone.get())->tps() == up.tps());
  delete back;

  // Null and unknown pointers.
  EXPECT_EQ(trov_record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_shape_updater*>(nullptr)); }),
            trov_string_bytes("VSL_NULL_PTR"));
  // This stream names the abstract base class, which has no loader, so the read must leave the
  // pointer null and mark the stream bad.
  std::istringstream iss2(trov_stream_with(trov_string_bytes("trov_shape_updater")));
  vsl_b_istream is2(&iss2);
  trov_shape_updater* none = nullptr;
  vsl_b_read(is2, none);
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(!!is2);
}

TEST(ShapeUpdaterRecords, Printing)
{
  std::ostringstream os;
  // A null pointer prints the "not defined" text. Each updater prints its class name and a colon,
  // with nothing after it.
  os << static_cast<const trov_shape_updater*>(nullptr) << '|' << trov_linear_shape_updater() << '|'
     << trov_compose_shape_updater_2d();
  EXPECT_EQ(os.str(), "No trov_shape_updater defined.|trov_linear_shape_updater: |trov_compose_shape_updater_2d: ");
}

TEST(ShapeUpdaterRecords, UnknownVersionsAreReportedAndMakeTheStreamBad)
{
  // Each record holds a version byte that its reader does not know. The message expected for each
  // includes the trailing newline.
  const struct
  {
    std::string record;
    std::function<void(vsl_b_istream&)> read;
    const char* message;
  } cases[] = {
      {trov_bytes({0x83}), [](vsl_b_istream& is) { trov_linear_shape_updater().b_read(is); },
       "trov_linear_shape_updater::b_read() Unexpected version number 3\n"},
      {trov_bytes({0x82}), [](vsl_b_istream& is) { trov_compose_shape_updater_2d().b_read(is); },
       "trov_compose_shape_updater_2d::b_read() Unexpected version number 2\n"},
  };
  for (const auto& c : cases) {
    bool bad = false;
    // trov_read_reporting returns the text the reader reported and sets bad when the stream fails.
    EXPECT_EQ(trov_read_reporting(c.record, c.read, bad), c.message);
    EXPECT_TRUE(bad) << c.message;
  }
}
