// Thin-plate spline: affine builds, interpolation, a case solved by hand, rebuilding, comparison,
// printing and the binary record.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vsl/vsl_binary_io.h>

#include "../ozb_thin_plate_spline_2d.h"
#include "ozb_bytes.h"
#include "ozb_capture.h"

namespace
{
typedef vgl_point_2d<double> pt;
typedef std::vector<pt> pts;

const double pi = 3.14159265358979323846;

void expect_maps(const ozb_thin_plate_spline_2d& tps, const pt& from, const pt& to, double tol)
{
  const pt p = tps(from);
  EXPECT_NEAR(p.x(), to.x(), tol) << "from " << from.x() << "," << from.y();
  EXPECT_NEAR(p.y(), to.y(), tol) << "from " << from.x() << "," << from.y();
}

// An affine map used as a destination.
pt affine(const pt& p)
{
  // x' = 1.5 + 0.8x - 0.3y, y' = -2 + 0.4x + 1.1y, so (0, 0) goes to (1.5, -2); the tests read
  // these coefficients back through AxX, AxY, AyX and AyY.
  return pt(1.5 + 0.8 * p.x() - 0.3 * p.y(), -2.0 + 0.4 * p.x() + 1.1 * p.y());
}

// Each point depends only on i, so scattered(5) equals the first five points of scattered(10); the
// radii grow with i, which spreads the points out.
pts scattered(unsigned n)
{
  pts p;
  for (unsigned i = 0; i < n; ++i)
    p.push_back(pt(std::cos(1.3 * i) * (3.0 + i), std::sin(0.7 * i + 0.2) * (2.0 + 0.5 * i)));
  return p;
}

// A nonlinear displacement: x moves by 0.3 sin y and y by 0.02 x^2, so (3, 0) goes to (3, 0.18);
// the spline needs radial weights and positive bending energy to follow it.
pts bent(const pts& src)
{
  pts d;
  for (const pt& p : src)
    d.push_back(pt(p.x() + 0.3 * std::sin(p.y()), p.y() + 0.2 * p.x() * p.x() / 10.0));
  return d;
}

// Captures print_summary in a string so the tests can compare or parse its lines.
std::string summary(const ozb_thin_plate_spline_2d& tps)
{
  std::ostringstream os;
  tps.print_summary(os);
  return os.str();
}
} // namespace

TEST(ozb_thin_plate_spline_2d, default_is_identity)
{
  const ozb_thin_plate_spline_2d tps;
  // With tolerance 0 the default spline must return the input unchanged, through both the point
  // overload and the two-double overload.
  expect_maps(tps, pt(3, 4), pt(3, 4), 0.0);
  EXPECT_EQ(tps(3.0, 4.0), pt(3, 4));
}

TEST(ozb_thin_plate_spline_2d, few_points_give_affine_maps)
{
  ozb_thin_plate_spline_2d tps;
  // No pairs at all still gives the exact identity.
  tps.build(pts(), pts(), false);
  expect_maps(tps, pt(-1, 7), pt(-1, 7), 0.0);

  // One pair gives a pure translation by dst - src = (2, 5), so (-3, 1.5) goes to (-1, 6.5).
  tps.build(pts{pt(0, 0)}, pts{pt(2, 5)}, false);
  expect_maps(tps, pt(0, 0), pt(2, 5), 1e-15);
  expect_maps(tps, pt(-3, 1.5), pt(-1, 6.5), 1e-15);

  // A quarter turn.
  tps.build(pts{pt(0, 0), pt(1, 0)}, pts{pt(1, 1), pt(1, 2)}, false);
  EXPECT_NEAR(tps.AxX(), 0.0, 1e-15);
  EXPECT_NEAR(tps.AxY(), -1.0, 1e-15);
  EXPECT_NEAR(tps.AyX(), 1.0, 1e-15);
  EXPECT_NEAR(tps.AyY(), 0.0, 1e-15);
  EXPECT_NEAR(tps.Ax0(), 1.0, 1e-15);
  EXPECT_NEAR(tps.Ay0(), 1.0, 1e-15);
  expect_maps(tps, pt(1, 0), pt(1, 2), 1e-15);
  expect_maps(tps, pt(0, 1), pt(0, 1), 1e-15);

  // Three pairs: exactly the affine map through them.
  const pts src{pt(0.5, -1), pt(4, 2), pt(-2, 3)};
  pts dst;
  for (const pt& p : src)
    dst.push_back(affine(p));
  // Energies are requested here, so the exact zeros checked below are computed values and not the
  // -1 left when energies are skipped.
  tps.build(src, dst, true);
  EXPECT_NEAR(tps.AxX(), 0.8, 1e-12);
  EXPECT_NEAR(tps.AxY(), -0.3, 1e-12);
  EXPECT_NEAR(tps.AyX(), 0.4, 1e-12);
  EXPECT_NEAR(tps.AyY(), 1.1, 1e-12);
  for (const pt& p : {pt(10, -4), pt(0, 0), pt(-7, 2)})
    expect_maps(tps, p, affine(p), 1e-12);
  // With three pairs the fit is purely affine: no radial weights and no stored inverse are kept.
  EXPECT_EQ(tps.x_weights().size(), 0u);
  EXPECT_EQ(tps.L_inv().rows(), 0u);
  // An affine map does not bend.
  EXPECT_EQ(tps.bendingEnergyX(), 0.0);
  EXPECT_EQ(tps.bendingEnergyY(), 0.0);
}

TEST(ozb_thin_plate_spline_2d, interpolates_control_points)
{
  // Sizes from just above the affine case to a larger set; both build paths must pass through
  // every control point.
  for (unsigned n : {4u, 7u, 25u})
  {
    SCOPED_TRACE(n);
    const pts src = scattered(n);
    const pts dst = bent(src);
    ozb_thin_plate_spline_2d one_call;
    one_call.build(src, dst, false);
    ozb_thin_plate_spline_2d prepared;
    prepared.set_source_points(src);
    prepared.build(dst);
    for (unsigned i = 0; i < n; ++i)
    {
      expect_maps(one_call, src[i], dst[i], 1e-9);
      expect_maps(prepared, src[i], dst[i], 1e-9);
    }
    EXPECT_EQ(one_call.x_weights().size(), n);
    EXPECT_EQ(one_call.y_weights().size(), n);
    // The two build paths must give equal splines; == ignores energies and source points (see the
    // comparison test).
    EXPECT_TRUE(one_call == prepared);
  }
}

TEST(ozb_thin_plate_spline_2d, unit_square_solved_by_hand)
{
  // Corners (0,0), (1,0), (0,1), (1,1); the last moves right by d. Sides give U(1) = 0, diagonals
  // U(2) = ln 2, so the weights are t (1, -1, -1, 1) with 4 t ln 2 = d, and
  // fx = -d/4 + (1 + d/2) x + (d/2) y + radial terms; fy = y.
  const double d = 1.0;
  // For d = 1, t = 1 / (4 ln 2), about 0.3607.
  const double t = d / (4.0 * std::log(2.0));
  const pts src{pt(0, 0), pt(1, 0), pt(0, 1), pt(1, 1)};
  const pts dst{pt(0, 0), pt(1, 0), pt(0, 1), pt(1 + d, 1)};
  ozb_thin_plate_spline_2d tps;
  tps.build(src, dst, true);
  const double w[4] = {t, -t, -t, t};
  for (unsigned i = 0; i < 4; ++i)
  {
    EXPECT_NEAR(tps.x_weights()[i], w[i], 1e-12);
    EXPECT_NEAR(tps.y_weights()[i], 0.0, 1e-12);
  }
  EXPECT_NEAR(tps.Ax0(), -d / 4, 1e-12);
  EXPECT_NEAR(tps.AxX(), 1 + d / 2, 1e-12);
  EXPECT_NEAR(tps.AxY(), d / 2, 1e-12);
  EXPECT_NEAR(tps.Ay0(), 0.0, 1e-12);
  EXPECT_NEAR(tps.AyX(), 0.0, 1e-12);
  EXPECT_NEAR(tps.AyY(), 1.0, 1e-12);
  // All corners are equally far from the centre, and the weights sum to 0.
  expect_maps(tps, pt(0.5, 0.5), pt(0.5 + d / 4, 0.5), 1e-12);
  // w'Kw / (8 pi) = 4 t^2 ln 2 / (8 pi).
  EXPECT_NEAR(tps.bendingEnergyX(), 4 * t * t * std::log(2.0) / (8 * pi), 1e-12);
  EXPECT_NEAR(tps.bendingEnergyY(), 0.0, 1e-12);
  // Off the grid, the radial terms count: at (2, 0) the squared distances are 4, 1, 5, 2.
  auto U = [](double r2) { return r2 * std::log(r2) / 2; };
  // Affine part -0.25 + 1.5 * 2 = 2.75; the radial sum is 2.7726 - 0 - 4.0236 + 0.6931 = -0.5579,
  // times t gives about -0.2012, so fx is about 2.549.
  const double fx = -d / 4 + (1 + d / 2) * 2 + t * (U(4) - U(1) - U(5) + U(2));
  expect_maps(tps, pt(2, 0), pt(fx, 0), 1e-12);
}

TEST(ozb_thin_plate_spline_2d, affine_destination_needs_no_bending)
{
  const pts src = scattered(9);
  pts dst;
  for (const pt& p : src)
    dst.push_back(affine(p));
  ozb_thin_plate_spline_2d tps;
  tps.build(src, dst, true);
  for (unsigned i = 0; i < 9; ++i)
  {
    EXPECT_NEAR(tps.x_weights()[i], 0.0, 1e-10);
    EXPECT_NEAR(tps.y_weights()[i], 0.0, 1e-10);
  }
  EXPECT_NEAR(tps.bendingEnergyX(), 0.0, 1e-12);
  EXPECT_NEAR(tps.bendingEnergyY(), 0.0, 1e-12);
  // A point far outside the control points still follows the affine map, because the weights are
  // close to zero.
  expect_maps(tps, pt(100, -50), affine(pt(100, -50)), 1e-8);
}

TEST(ozb_thin_plate_spline_2d, energies_belong_to_the_last_build)
{
  const pts src = scattered(8);
  const pts dst = bent(src);
  ozb_thin_plate_spline_2d tps;
  tps.build(src, dst, true);
  EXPECT_GT(tps.bendingEnergyX(), 0.0);
  EXPECT_GT(tps.bendingEnergyY(), 0.0);
  // A later build without energies does not keep the earlier ones.
  tps.build(src, src, false);
  // -1 marks energies that were not computed.
  EXPECT_EQ(tps.bendingEnergyX(), -1.0);
  EXPECT_EQ(tps.bendingEnergyY(), -1.0);

  tps.build(src, dst, true);
  tps.set_source_points(src);
  tps.build(dst);
  // The two-step build never computes energies, so it also resets them to -1.
  EXPECT_EQ(tps.bendingEnergyX(), -1.0);
  EXPECT_EQ(tps.bendingEnergyY(), -1.0);

  tps.build(src, dst, true);
  tps.build(pts{pt(0, 0)}, pts{pt(1, 1)}, false);
  EXPECT_EQ(tps.bendingEnergyX(), -1.0);
}

TEST(ozb_thin_plate_spline_2d, counts_must_match)
{
  ozb_thin_plate_spline_2d tps;
  tps.set_source_points(scattered(10));
  // Both build paths abort with the same message when the counts differ; the dot is escaped
  // because the pattern is a regular expression.
  EXPECT_DEATH(tps.build(scattered(9)),
               "ozb_thin_plate_spline_2d::build - incompatible number of points\\.");
  EXPECT_DEATH(tps.build(scattered(3), scattered(4), false),
               "ozb_thin_plate_spline_2d::build - incompatible number of points\\.");
}

TEST(ozb_thin_plate_spline_2d, few_source_points_serve_many_builds)
{
  const pts src{pt(0, 0), pt(2, 0), pt(0, 1)};
  ozb_thin_plate_spline_2d tps;
  tps.set_source_points(src);
  tps.build(pts{pt(1, 1), pt(3, 1), pt(1, 2)});
  // Three source points give an affine map: here a translation by (1, 1), so (5, 5) goes to (6,
  // 6).
  expect_maps(tps, pt(5, 5), pt(6, 6), 1e-12);
  // The source points are still there for the next build.
  EXPECT_EQ(tps.src_pts().size(), 3u);
  tps.build(pts{pt(0, 0), pt(4, 0), pt(0, 3)});
  // The same sources now give x' = 2x, y' = 3y, so (1, 1) goes to (2, 3).
  expect_maps(tps, pt(1, 1), pt(2, 3), 1e-12);

  // Same after a one-call build of few points.
  tps.build(pts{pt(0, 0)}, pts{pt(1, 1)}, false);
  tps.build(pts{pt(5, 5)});
  // The one-pair build keeps (0, 0) as its source, so the later destination (5, 5) makes a
  // translation by (5, 5).
  expect_maps(tps, pt(0, 0), pt(5, 5), 1e-12);
}

TEST(ozb_thin_plate_spline_2d, rebuild_from_destinations_after_one_call_build)
{
  // build(dst) after build(src, dst) uses src, as set_source_points(src) would.
  const pts src = scattered(12);
  const pts dst1 = bent(src);
  pts dst2;
  for (const pt& p : src)
    dst2.push_back(pt(p.y(), -p.x()));
  ozb_thin_plate_spline_2d tps;
  tps.build(src, dst1, false);
  tps.build(dst2);
  ozb_thin_plate_spline_2d ref;
  ref.build(src, dst2, false);
  EXPECT_TRUE(tps == ref);
  for (unsigned i = 0; i < 12; ++i)
    expect_maps(tps, src[i], dst2[i], 1e-9);
  // For n points the stored inverse has n + 3 rows: 12 + 3 = 15.
  EXPECT_EQ(tps.L_inv().rows(), 15u);
}

TEST(ozb_thin_plate_spline_2d, rebuilding_with_fewer_points)
{
  ozb_thin_plate_spline_2d tps;
  tps.build(scattered(10), bent(scattered(10)), false);
  tps.build(scattered(5), bent(scattered(5)), false);
  // The weights shrink to the new count rather than keeping entries from the 10-point build.
  EXPECT_EQ(tps.x_weights().size(), 5u);
  EXPECT_EQ(tps.y_weights().size(), 5u);
  const std::string s = summary(tps);
  // One line per part, each listing five terms.
  std::istringstream lines(s);
  std::string line;
  std::getline(lines, line);
  // The summary starts with an empty line.
  EXPECT_EQ(line, "");
  for (const char* head : {"fx: ", "fy: "})
  {
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, 4), head);
    // "Nonlinear terms:" is 16 characters long, so the text after it holds only the weights.
    const std::string terms = line.substr(line.find("Nonlinear terms:") + 16);
    std::istringstream ts(terms);
    double v;
    int count = 0;
    while (ts >> v)
      ++count;
    EXPECT_EQ(count, 5) << line;
  }
}

TEST(ozb_thin_plate_spline_2d, printing)
{
  ozb_thin_plate_spline_2d tps;
  // The default spline prints the identity affine parts and an empty list of nonlinear terms.
  EXPECT_EQ(summary(tps), "\nfx: 0 + 1*x + 0*y   Nonlinear terms:\nfy: 0 + 0*x + 1*y   Nonlinear terms:\n");
  // A spline with known terms, read from a record: weights (1, -2, 0.5) and (0, 3, -1.25), affine
  // parts 4 + 1x + 0.5y and -1 + 0x + 2y.
  std::string record = ozb_bytes({0x81, 0x82, 0x83, 0xFF}) + ozb_le_double(1) + ozb_le_double(-2) +
                       ozb_le_double(0.5) + ozb_bytes({0x82, 0x83, 0xFF}) + ozb_le_double(0) +
                       ozb_le_double(3) + ozb_le_double(-1.25);
  // Of these eight doubles, the first six are Ax0, AxX, AxY, then Ay0, AyX, AyY (same order as in
  // record_by_hand); the last two are the energies, -1 here.
  for (double v : {4.0, 1.0, 0.5, -1.0, 0.0, 2.0, -1.0, -1.0})
    record += ozb_le_double(v);
  // The same tail as the default record: an empty point list and a 0 x 0 matrix.
  record += ozb_bytes({0x82, 0x80, 0x82, 0x80, 0x80});
  ozb_istream_of in(record);
  vsl_b_read(in.bis, tps);
  // ASSERT stops the test if the read failed, so a bad read never reaches printing.
  ASSERT_TRUE(!!in.bis);
  std::ostringstream os;
  os << tps;
  // operator<< puts the class name before the print_summary text.
  EXPECT_EQ(os.str(), "ozb_thin_plate_spline_2d: \nfx: 4 + 1*x + 0.5*y   Nonlinear terms: 1 -2 0.5\n"
                      "fy: -1 + 0*x + 2*y   Nonlinear terms: 0 3 -1.25\n");
}

TEST(ozb_thin_plate_spline_2d, comparison)
{
  const pts src = scattered(6);
  ozb_thin_plate_spline_2d a;
  a.build(src, bent(src), false);
  EXPECT_TRUE(a == a);
  ozb_thin_plate_spline_2d b = a;
  // A copy compares equal to its source.
  EXPECT_TRUE(a == b);

  // Affine coefficients 1e-9 apart compare equal; 1e-7 apart do not.
  ozb_thin_plate_spline_2d c, d, e;
  c.build(pts{pt(0, 0)}, pts{pt(1, 1)}, false);
  d.build(pts{pt(0, 0)}, pts{pt(1 + 1e-9, 1)}, false);
  e.build(pts{pt(0, 0)}, pts{pt(1 + 1e-7, 1)}, false);
  // An Ax0 difference of 1e-9 passes the comparison and 1e-7 fails it, so the tolerance lies
  // between the two.
  EXPECT_TRUE(c == d);
  EXPECT_FALSE(c == e);

  // Weights of different length differ.
  EXPECT_FALSE(a == c);
  // The energies and the source points do not count.
  ozb_thin_plate_spline_2d f;
  f.build(src, bent(src), true);
  // f has computed energies and a has -1, yet they compare equal.
  EXPECT_TRUE(a == f);
}

TEST(ozb_thin_plate_spline_2d, source_points_without_build_leave_map_unbent)
{
  ozb_thin_plate_spline_2d tps;
  tps.set_source_points(scattered(10));
  // Setting source points alone does not change the map; it stays the exact identity.
  expect_maps(tps, pt(3, 4), pt(3, 4), 0.0);
}

TEST(ozb_thin_plate_spline_2d, record_by_hand)
{
  // Version 1; two empty vectors; the eight doubles; an empty point list; a 0 x 0 matrix.
  const std::string head = ozb_bytes({0x81, 0x82, 0x80, 0x82, 0x80});
  const std::string identity_doubles = ozb_le_double(0) + ozb_le_double(1) + ozb_le_double(0) +
                                       ozb_le_double(0) + ozb_le_double(0) + ozb_le_double(1);
  // A default spline writes energies of 0, unlike the -1 that a build without energies leaves.
  EXPECT_EQ(ozb_record_of(ozb_thin_plate_spline_2d()),
            head + identity_doubles + ozb_le_double(0) + ozb_le_double(0) +
                ozb_bytes({0x82, 0x80, 0x82, 0x80, 0x80}));

  // One pair: a translation by (2, 5); the point list holds (0.5, -1) (version 2, count 1, flag
  // false, then the point record: version 1, x, y).
  ozb_thin_plate_spline_2d tps;
  // A translation by (2, 5), so the energies are written as computed zeros.
  tps.build(pts{pt(0.5, -1)}, pts{pt(2.5, 4)}, true);
  const std::string expected =
      head + ozb_le_double(2) + ozb_le_double(1) + ozb_le_double(0) + ozb_le_double(5) +
      ozb_le_double(0) + ozb_le_double(1) + ozb_le_double(0) + ozb_le_double(0) +
      ozb_bytes({0x82, 0x81, 0x00, 0x81}) + ozb_le_double(0.5) + ozb_le_double(-1) +
      ozb_bytes({0x82, 0x80, 0x80});
  EXPECT_EQ(ozb_record_of(tps), expected);

  ozb_thin_plate_spline_2d back;
  ozb_istream_of in(expected);
  vsl_b_read(in.bis, back);
  EXPECT_TRUE(!!in.bis);
  // The read must consume exactly the record's bytes.
  EXPECT_TRUE(in.at_end());
  expect_maps(back, pt(0, 0), pt(2, 5), 0.0);
}

TEST(ozb_thin_plate_spline_2d, record_round_trip)
{
  const pts src = scattered(7);
  ozb_thin_plate_spline_2d tps;
  tps.build(src, bent(src), true);
  tps.set_source_points(src);  // also stores the inverse
  tps.build(bent(src));
  // The last build decides what L_inv holds; the comparison after reading covers whatever it left.
  tps.build(src, bent(src), true);

  ozb_thin_plate_spline_2d back;
  ozb_istream_of in(ozb_record_of(tps));
  vsl_b_read(in.bis, back);
  ASSERT_TRUE(!!in.bis);
  EXPECT_TRUE(in.at_end());
  EXPECT_TRUE(back == tps);
  // These parts are compared directly because == ignores some of them.
  EXPECT_EQ(back.x_weights(), tps.x_weights());
  EXPECT_EQ(back.y_weights(), tps.y_weights());
  EXPECT_EQ(back.bendingEnergyX(), tps.bendingEnergyX());
  EXPECT_EQ(back.bendingEnergyY(), tps.bendingEnergyY());
  EXPECT_EQ(back.src_pts(), tps.src_pts());
  EXPECT_EQ(back.L_inv(), tps.L_inv());
  for (const pt& p : {pt(0.3, 0.7), pt(-5, 2)})
    EXPECT_EQ(back(p), tps(p));

  // With a stored inverse.
  ozb_thin_plate_spline_2d prepared;
  prepared.set_source_points(src);
  prepared.build(bent(src));
  ozb_thin_plate_spline_2d back2;
  ozb_istream_of in2(ozb_record_of(prepared));
  vsl_b_read(in2.bis, back2);
  EXPECT_EQ(back2.L_inv(), prepared.L_inv());
  // 7 points give a 10 x 10 inverse (n + 3).
  EXPECT_EQ(back2.L_inv().rows(), 10u);
}

TEST(ozb_thin_plate_spline_2d, unknown_version_leaves_spline)
{
  ozb_thin_plate_spline_2d tps;
  tps.build(pts{pt(0, 0)}, pts{pt(2, 5)}, false);
  const ozb_thin_plate_spline_2d before = tps;
  std::string record = ozb_record_of(ozb_thin_plate_spline_2d());
  // The expected message shows that this first byte is read as version 2, which the reader
  // rejects.
  record[0] = static_cast<char>(0x82);
  ozb_istream_of in(record);
  ozb_capture err(std::cerr);
  vsl_b_read(in.bis, tps);
  EXPECT_EQ(err.str(), "I/O ERROR: vsl_b_read(vsl_b_istream&, ozb_thin_plate_spline_2d &)\n"
                       "           Unknown version number 2\n");
  EXPECT_TRUE(in.bis.is().bad());
  // A rejected version sets badbit and leaves the earlier translation in place.
  EXPECT_TRUE(tps == before);
  EXPECT_EQ(tps.Ax0(), 2.0);
}

TEST(ozb_thin_plate_spline_2d, truncated_record_leaves_spline)
{
  ozb_thin_plate_spline_2d tps;
  tps.build(pts{pt(0, 0)}, pts{pt(2, 5)}, false);
  const std::string record = ozb_record_of(ozb_thin_plate_spline_2d());
  // Dropping the last four bytes makes the read fail, and the spline keeps its earlier translation
  // (2, 5), as the checks below show.
  ozb_istream_of in(record.substr(0, record.size() - 4));
  vsl_b_read(in.bis, tps);
  EXPECT_FALSE(!!in.bis);
  EXPECT_EQ(tps.Ax0(), 2.0);
  EXPECT_EQ(tps.Ay0(), 5.0);
}
