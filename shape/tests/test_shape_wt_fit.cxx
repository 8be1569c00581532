// Weighted shape fitting with point weights and 2x2 weight matrices, the weight-matrix computers,
// and their records.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <kesp_eigen_model.h>
#include <kesp_vector_model_cache.h>
#include <vnl/algo/vnl_svd.h>

#include "../trov_compute_wt_mat.h"
#include "../trov_shape_wt_fit.h"
#include "trov_shape_model_fixture.h"
#include "trov_test_util.h"

using namespace trov_smf;

namespace
{
// Returns the largest absolute difference between matching elements. On a size mismatch it records
// a failure and starts from 1e300, so any tolerance check on the result also fails. Only the
// shared leading elements are compared.
double max_diff(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  EXPECT_EQ(a.size(), b.size());
  double d = a.size() == b.size() ? 0.0 : 1e300;
  for (unsigned i = 0; i < a.size() && i < b.size(); ++i)
    d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

//: Model-frame points: the mean, moved by the modes and by an off-model disturbance.
trov_points_2d some_points()
{
  vnl_vector<double> v = shape(vnl_vector<double>{0.2, -0.1, 0.05});
  // Adds an offset that changes with the index, so the points are not exactly a mode combination
  // and the fits have a residual. For example, element 0 gets +0.05 and element 1 gets 0.05·cos
  // 1.7 ≈ -0.0064.
  for (unsigned i = 0; i < v.size(); ++i)
    v[i] += 0.05 * std::cos(1.7 * i);
  return points(v);
}

//: The solution of (P_m' W P_m) b = (W P_m)' (x - mean) with W the full block-diagonal matrix.
vnl_vector<double> dense_solution(const std::vector<vnl_matrix<double>>& W, const vnl_vector<double>& x,
                                  const vnl_vector<double>& mean, unsigned m)
{
  const unsigned n = W.size();
  // Puts point i's x at row i and its y at row n+i. This matches the layout the tests assume for
  // the coordinate vector: all x values first, then all y values.
  vnl_matrix<double> Wd(2 * n, 2 * n, 0.0);
  for (unsigned i = 0; i < n; ++i) {
    Wd(i, i) = W[i](0, 0);
    Wd(i, n + i) = W[i](0, 1);
    Wd(n + i, i) = W[i](1, 0);
    Wd(n + i, n + i) = W[i](1, 1);
  }
  // Keeps the first m columns of the 2n-row mode matrix, so the reference fits the same leading
  // modes as the fitter.
  const vnl_matrix<double> P = modes().extract(2 * n, m, 0, 0);
  const vnl_matrix<double> WP = Wd * P;
  // Solves through the SVD, so a rank-deficient P'WP still gives an answer instead of failing.
  return vnl_svd<double>(P.transpose() * WP).solve(WP.transpose() * (x - mean));
}

// Gives n copies of c times the 2x2 identity. Every point is then weighted equally in x and y.
std::vector<vnl_matrix<double>> diag_mats(unsigned n, double c)
{
  std::vector<vnl_matrix<double>> W(n, vnl_matrix<double>(2, 2, 0.0));
  for (auto& w : W)
    w.fill_diagonal(c);
  return W;
}

// Places the normals on the unit circle at 0.9·i radians, with weight 0.5+i. For example, point 0
// has normal (1,0) and weight 0.5; with tangent weight 0.01 it gets diag(0.495, 0.005).
std::vector<vnl_matrix<double>> normal_mats(unsigned n, double tangent_wt)
{
  trov_compute_wt_mat_2d c;
  c.set_tangent_wt(tangent_wt);
  std::vector<vnl_matrix<double>> W(n);
  for (unsigned i = 0; i < n; ++i)
    c.calc_wt_mat(W[i], trov_point(std::cos(0.9 * i), std::sin(0.9 * i)), 0.5 + i);
  return W;
}

// One matrix-weight scenario. It holds a label for failure messages, one 2x2 matrix per point, and
// the number of modes to fit.
struct wt_mat_case
{
  const char* name;
  std::vector<vnl_matrix<double>> W;
  unsigned m;
};
} // namespace

TEST(ShapeWtFit, MatrixWeightsSolveTheWeightedNormalEquations)
{
  const kesp_eigen_model em = vector_model();
  // The fitter takes its modes and mean from this owned clone, as the later mean-override test
  // shows.
  std::unique_ptr<kesp_vector_model_cache> cache(em.cache().clone());
  const trov_points_2d x = some_points();
  const std::vector<wt_mat_case> cases = {
      {"identity", diag_mats(n_pts, 1.0), 3},
      {"scaled_identity", diag_mats(n_pts, 7.5), 3},
      {"along_normals", normal_mats(n_pts, 0.01), 3},
      {"along_normals_two_modes", normal_mats(n_pts, 0.2), 2},
      {"one_mode", normal_mats(n_pts, 0.1), 1},
  };
  trov_shape_wt_fit_2d fit;
  for (const wt_mat_case& c : cases) {
    // The length of b sets how many modes are fitted. The assertion below checks that the fitter
    // keeps that length.
    vnl_vector<double> b(c.m, 0.0);
    // data() passes a pointer to n_pts matrices, one per point, in point order.
    fit.paramsWtMat(b, x, c.W.data(), *cache);
    ASSERT_EQ(b.size(), c.m) << c.name;
    EXPECT_LT(max_diff(b, dense_solution(c.W, x.vector(), mean_shape(), c.m)), 1e-10) << c.name;
  }
}

TEST(ShapeWtFit, IdentityMatricesGiveThePlainProjection)
{
  const kesp_eigen_model em = vector_model();
  std::unique_ptr<kesp_vector_model_cache> cache(em.cache().clone());
  const trov_points_2d x = some_points();
  const vnl_vector<double> plain = modes().transpose() * (x.vector() - mean_shape());
  trov_shape_wt_fit_2d fit;
  // The weights span four orders of magnitude to show that the common factor cancels at every
  // size.
  for (double c : {1.0, 0.01, 250.0}) {
    vnl_vector<double> b(3, 0.0);
    fit.paramsWtMat(b, x, diag_mats(n_pts, c).data(), *cache);
    EXPECT_LT(max_diff(b, plain), 1e-12) << c;
  }
  // Fewer modes: the leading ones, unchanged for orthonormal modes.
  vnl_vector<double> b2(2, 0.0);
  fit.paramsWtMat(b2, x, diag_mats(n_pts, 1.0).data(), *cache);
  // Two requested modes give the first two entries of the three-mode projection.
  EXPECT_LT(max_diff(b2, plain.extract(2, 0)), 1e-12);
  // An empty parameter vector stays empty.
  vnl_vector<double> b0;
  fit.paramsWtMat(b0, x, diag_mats(n_pts, 1.0).data(), *cache);
  EXPECT_TRUE(b0.empty());
}

TEST(ShapeWtFit, MatrixWeightsUseTheCachesMean)
{
  const kesp_eigen_model em = vector_model();
  std::unique_ptr<kesp_vector_model_cache> cache(em.cache().clone());
  const trov_points_2d x = some_points();
  // Setting the mean to x makes x - mean zero. The right-hand side vanishes, and the starting
  // value of 1.0 must be overwritten with zeros.
  cache->setMean(x.vector());
  vnl_vector<double> b(3, 1.0);
  trov_shape_wt_fit_2d().paramsWtMat(b, x, normal_mats(n_pts, 0.1).data(), *cache);
  EXPECT_LT(b.inf_norm(), 1e-12);
}

// A system the weights leave singular (only two points count, along one direction each) is solved
// through the SVD: a finite solution of the normal equations.
TEST(ShapeWtFit, SingularMatrixWeightsTakeTheSvdPath)
{
  const kesp_eigen_model em = vector_model();
  std::unique_ptr<kesp_vector_model_cache> cache(em.cache().clone());
  const trov_points_2d x = some_points();
  // Only point 2's x and point 5's y carry weight. P'WP then has rank at most 2 while three modes
  // are fitted, so it is singular.
  std::vector<vnl_matrix<double>> W = diag_mats(n_pts, 0.0);
  W[2](0, 0) = 1.0;
  W[5](1, 1) = 2.0;
  vnl_vector<double> b(3, 0.0);
  trov_shape_wt_fit_2d().paramsWtMat(b, x, W.data(), *cache);
  ASSERT_TRUE(b.is_finite());
  // M b = r, with M = P'WP and r = (WP)'(x - mean) formed densely.
  const unsigned n = n_pts;
  // Builds the dense weights in the same x-block/y-block layout: W[2](0,0) goes to (2,2) and
  // W[5](1,1) goes to (n+5, n+5).
  vnl_matrix<double> Wd(2 * n, 2 * n, 0.0);
  Wd(2, 2) = 1.0;
  Wd(n + 5, n + 5) = 2.0;
  const vnl_matrix<double> P = modes();
  const vnl_vector<double> r = (Wd * P).transpose() * (x.vector() - mean_shape());
  // First checks that b solves the normal equations at all.
  EXPECT_LT(max_diff((P.transpose() * Wd * P) * b, r), 1e-10);
  // The minimum-norm solution: nothing along the null space.
  EXPECT_LT(max_diff(b, vnl_svd<double>(P.transpose() * Wd * P, -1e-8).solve(r)), 1e-10);
}

TEST(ShapeWtFit, PointWeightsAreRepeatedForXAndY)
{
  const kesp_eigen_model em = vector_model();
  std::unique_ptr<kesp_vector_model_cache> cache(em.cache().clone());
  const trov_points_2d x = some_points();
  // One weight per point, 1 to n_pts.
  vnl_vector<double> w(n_pts);
  for (int i = 0; i < n_pts; ++i)
    w[i] = 1 + i;
  vnl_vector<double> wxy(2 * n_pts);
  // Expected expansion: point i's weight appears at x position i and at y position n_pts+i.
  for (int i = 0; i < n_pts; ++i)
    wxy[i] = wxy[n_pts + i] = 1 + i;

  trov_shape_wt_fit_2d fit;
  vnl_vector<double> b(3, 0.0), expected(3, 0.0);
  fit.paramsW(b, x, w, *cache);
  // wt_xy() exposes the expanded weights kept in the fitter after the call.
  EXPECT_EQ(fit.wt_xy(), wxy);
  cache->paramsW(expected, x.vector(), wxy);
  // The result must match the cache's own weighted fit on the expanded weights exactly, with no
  // tolerance.
  EXPECT_EQ(b, expected);

  // The same equality holds for likely_params, with the weights scaled by 0.01.
  fit.likely_params(b, x, w * 0.01, *cache);
  cache->likely_params(expected, x.vector(), wxy * 0.01);
  EXPECT_EQ(b, expected);

  // Three points with weights 1, 2, 3.
  trov_shape_wt_fit_2d small;
  // Three points (six coordinates), zero mean, one mode that loads only on element 0, which is
  // point 0's x.
  const kesp_eigen_model em3 = [] {
    kesp_eigen_model m;
    vnl_matrix<double> P(6, 1, 0.0);
    P(0, 0) = 1.0;
    m.set(P, vnl_vector<double>(6, 0.0), 1.0, 0.1, vnl_vector<double>{1.0});
    return m;
  }();
  std::unique_ptr<kesp_vector_model_cache> c3(em3.cache().clone());
  vnl_vector<double> b1(1, 0.0);
  // Worked case: weights {1,2,3} expand to {1,2,3,1,2,3}. Only x0 = 1 with weight 1 reaches the
  // mode, so b = (1·1)/(1·1) = 1.
  small.paramsW(b1, trov_pts2({{1, 0}, {2, 0}, {3, 0}}), vnl_vector<double>{1, 2, 3}, *c3);
  EXPECT_EQ(small.wt_xy(), (vnl_vector<double>{1, 2, 3, 1, 2, 3}));
  EXPECT_NEAR(b1[0], 1.0, 1e-12);
}

TEST(ShapeWtFit, CopiesKeepTheScratchWeights)
{
  const kesp_eigen_model em = vector_model();
  std::unique_ptr<kesp_vector_model_cache> cache(em.cache().clone());
  trov_shape_wt_fit_2d fit;
  vnl_vector<double> b(3, 0.0);
  fit.paramsW(b, some_points(), vnl_vector<double>(n_pts, 2.0), *cache);
  // The copy must carry the 2·n_pts expanded weights left by the last paramsW call.
  const trov_shape_wt_fit_2d copy(fit);
  EXPECT_EQ(copy.wt_xy(), fit.wt_xy());
  // The clone is owned through a base pointer, and is_a() still reports the concrete class.
  std::unique_ptr<trov_shape_wt_fit> clone(fit.clone());
  EXPECT_EQ(clone->is_a(), "trov_shape_wt_fit_2d");
}

//=======================================================================
// Weight-matrix computers
//=======================================================================

struct wt_mat_calc_case
{
  const char* name;
  double tangent_wt;
  trov_point normal;
  double w;
  // Expected entries. The matrix is symmetric, so one off-diagonal value serves both (0,1) and
  // (1,0).
  double w00, w01, w11;
};

TEST(ComputeWtMat, TwoDimensionalMatrices)
{
  // r makes (r,r) and (r,-r) unit normals.
  const double r = std::sqrt(0.5);
  // The expected entries follow w((1-a)nn' + a tt'). For the diagonal normal with a = 0.1, W00 =
  // 0.9·0.5 + 0.1·0.5 = 0.5 and W01 = 0.9·0.5 - 0.1·0.5 = 0.4. With a = 0.5 any normal gives
  // (w/2)·I.
  const wt_mat_calc_case cases[] = {
      {"default_x_normal", 0.01, trov_point(1, 0), 2.0, 1.98, 0.0, 0.02},
      {"default_y_normal", 0.01, trov_point(0, 1), 1.0, 0.01, 0.0, 0.99},
      {"diagonal_normal", 0.1, trov_point(r, r), 1.0, 0.5, 0.4, 0.5},
      {"half_is_isotropic_x", 0.5, trov_point(1, 0), 3.0, 1.5, 0.0, 1.5},
      {"half_is_isotropic_diag", 0.5, trov_point(r, -r), 3.0, 1.5, 0.0, 1.5},
      {"zero_weight", 0.01, trov_point(0.6, 0.8), 0.0, 0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    trov_compute_wt_mat_2d calc;
    // The default tangent weight is 0.01, as the next check confirms, so it is set only when a
    // case differs.
    if (c.tangent_wt != 0.01)
      calc.set_tangent_wt(c.tangent_wt);
    EXPECT_EQ(calc.tangent_wt(), c.tangent_wt) << c.name;
    // The matrix starts 5x5 and full of 9s, so the assertions show that calc_wt_mat resizes it to
    // 2x2 and overwrites every entry.
    vnl_matrix<double> W(5, 5, 9.0);
    calc.calc_wt_mat(W, c.normal, c.w);
    ASSERT_EQ(W.rows(), 2u) << c.name;
    ASSERT_EQ(W.cols(), 2u) << c.name;
    EXPECT_NEAR(W(0, 0), c.w00, 1e-12) << c.name;
    EXPECT_NEAR(W(0, 1), c.w01, 1e-12) << c.name;
    EXPECT_NEAR(W(1, 0), c.w01, 1e-12) << c.name;
    EXPECT_NEAR(W(1, 1), c.w11, 1e-12) << c.name;
  }
  // The weight along a unit normal n is w (1 - a), across it w a.
  trov_compute_wt_mat_2d calc;
  vnl_matrix<double> W;
  const trov_point n(0.6, 0.8);
  calc.calc_wt_mat(W, n, 5.0);
  const vnl_vector<double> nv{0.6, 0.8}, tv{-0.8, 0.6};
  // For n = (0.6, 0.8) and w = 5: n'Wn = 4.95 along the normal and t'Wt = 0.05 across it.
  EXPECT_NEAR(dot_product(nv, W * nv), 5.0 * 0.99, 1e-12);
  EXPECT_NEAR(dot_product(tv, W * tv), 5.0 * 0.01, 1e-12);
}

TEST(ComputeWtMat, OneDimensionalMatrices)
{
  trov_compute_wt_mat_1d calc;
  // The 1D computer gives a 1x1 matrix that holds just w; here the normal (0.3, 0.4) has no effect
  // on it.
  vnl_matrix<double> W(3, 3, 1.0);
  calc.calc_wt_mat(W, trov_point(0.3, 0.4), 3.0);
  ASSERT_EQ(W.rows(), 1u);
  ASSERT_EQ(W.cols(), 1u);
  EXPECT_EQ(W(0, 0), 3.0);
}

//=======================================================================
// Records and printing
//=======================================================================

namespace
{
// The static flag makes sure each prototype is added to the binary loaders only once, however many
// tests call this.
void register_wt_prototypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(trov_shape_wt_fit_2d());
  vsl_add_to_binary_loader(trov_compute_wt_mat_2d());
  vsl_add_to_binary_loader(trov_compute_wt_mat_1d());
}

// Reads a polymorphic pointer back from a record. ok reports the stream state after the read, and
// the caller owns the returned object.
template <class B>
B* read_pointer(const std::string& record, bool& ok)
{
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  B* p = nullptr;
  vsl_b_read(is, p);
  ok = !!is;
  return p;
}
} // namespace

TEST(WtFitRecords, BytesWrittenByHand)
{
  // The 2D fitter and the 1D computer write only the one version byte.
  EXPECT_EQ(trov_record_bytes([](vsl_b_ostream& os) { trov_shape_wt_fit_2d().b_write(os); }), trov_bytes({0x81}));
  EXPECT_EQ(trov_record_bytes([](vsl_b_ostream& os) { trov_compute_wt_mat_1d().b_write(os); }), trov_bytes({0x81}));
  trov_compute_wt_mat_2d c;
  c.set_tangent_wt(0.25);
  // The 2D computer's record is the version byte followed by its tangent weight as a double.
  const std::string rec = trov_bytes({0x81}) + trov_double_bytes(0.25);
  EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { c.b_write(os); }), rec);

  std::istringstream iss(trov_stream_with(rec));
  vsl_b_istream is(&iss);
  trov_compute_wt_mat_2d back;
  back.b_read(is);
  EXPECT_TRUE(!!is);
  EXPECT_EQ(back.tangent_wt(), 0.25);
}

TEST(WtFitRecords, TruncatedRecordKeepsTheComputer)
{
  // A version byte followed by only two bytes is too short for the double. The read fails, and the
  // tangent weight keeps its default of 0.01.
  std::istringstream iss(trov_stream_with(trov_bytes({0x81, 0x00, 0x00})));
  vsl_b_istream is(&iss);
  trov_compute_wt_mat_2d c;
  c.b_read(is);
  EXPECT_FALSE(!!is);
  EXPECT_EQ(c.tangent_wt(), 0.01);
}

TEST(WtFitRecords, PointersThroughTheLoaders)
{
  register_wt_prototypes();
  bool ok = false;
  {
    const trov_shape_wt_fit_2d f;
    const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_shape_wt_fit*>(&f)); });
    // A pointer record is the class name string followed by the object's own record.
    EXPECT_EQ(rec, trov_string_bytes("trov_shape_wt_fit_2d") + trov_bytes({0x81}));
    std::unique_ptr<trov_shape_wt_fit> back(read_pointer<trov_shape_wt_fit>(rec, ok));
    EXPECT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->is_a(), "trov_shape_wt_fit_2d");
  }
  {
    trov_compute_wt_mat_2d c;
    c.set_tangent_wt(0.3);
    const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_compute_wt_mat*>(&c)); });
    std::unique_ptr<trov_compute_wt_mat> back(read_pointer<trov_compute_wt_mat>(rec, ok));
    EXPECT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->is_a(), "trov_compute_wt_mat_2d");
    // The downcast rests on the is_a() assertion just above. The tangent weight 0.3 survives the
    // round trip.
    EXPECT_EQ(static_cast<trov_compute_wt_mat_2d&>(*back).tangent_wt(), 0.3);
  }
  {
    const trov_compute_wt_mat_1d c;
    const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_compute_wt_mat*>(&c)); });
    std::unique_ptr<trov_compute_wt_mat> back(read_pointer<trov_compute_wt_mat>(rec, ok));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->is_a(), "trov_compute_wt_mat_1d");
  }
  // Null pointers and unknown names.
  EXPECT_EQ(trov_record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_shape_wt_fit*>(nullptr)); }),
            trov_string_bytes("VSL_NULL_PTR"));
  EXPECT_EQ(read_pointer<trov_shape_wt_fit>(trov_string_bytes("VSL_NULL_PTR"), ok), nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read_pointer<trov_compute_wt_mat>(trov_string_bytes("VSL_NULL_PTR"), ok), nullptr);
  EXPECT_TRUE(ok);
  // Names with no prototype registered here yield nullptr and leave the stream failed.
  EXPECT_EQ(read_pointer<trov_shape_wt_fit>(trov_string_bytes("trov_shape_wt_fit_3d"), ok), nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(read_pointer<trov_compute_wt_mat>(trov_string_bytes("trov_compute_wt_mat"), ok), nullptr);
  EXPECT_FALSE(ok);
}

TEST(WtFitRecords, Printing)
{
  std::ostringstream os;
  // Null pointers print a "No ... defined." line. Objects print their class name followed by ": ".
  os << static_cast<const trov_shape_wt_fit*>(nullptr) << '|' << static_cast<const trov_compute_wt_mat*>(nullptr)
     << '|' << trov_shape_wt_fit_2d() << '|' << trov_compute_wt_mat_2d() << '|' << trov_compute_wt_mat_1d();
  EXPECT_EQ(os.str(), "No trov_shape_wt_fit defined.|No trov_compute_wt_mat defined.|trov_shape_wt_fit_2d: |"
                      "trov_compute_wt_mat_2d: |trov_compute_wt_mat_1d: ");
}

TEST(WtFitRecords, UnknownVersionsAreReportedAndMakeTheStreamBad)
{
  struct version_case
  {
    const char* message;
    std::function<void(vsl_b_istream&)> read;
  };
  const version_case cases[] = {
      {"trov_shape_wt_fit_2d::b_read() Unexpected version number 2\n",
       [](vsl_b_istream& is) { trov_shape_wt_fit_2d().b_read(is); }},
      {"trov_compute_wt_mat_2d::b_read() Unexpected version number 2\n",
       [](vsl_b_istream& is) { trov_compute_wt_mat_2d().b_read(is); }},
      {"trov_compute_wt_mat_1d::b_read() Unexpected version number 2\n",
       [](vsl_b_istream& is) { trov_compute_wt_mat_1d().b_read(is); }},
  };
  for (const auto& c : cases) {
    bool bad = false;
    // Each record has version byte 0x82 and a double. Each reader must print its own message and
    // mark the stream bad.
    EXPECT_EQ(trov_read_reporting(trov_bytes({0x82}) + trov_double_bytes(1.0), c.read, bad), c.message);
    EXPECT_TRUE(bad) << c.message;
  }
}
