/*
 * Fits a 2-d affine pose between two point sets by least squares, and applies, inverts and
 * composes it. A point set is one vector holding all x values, then all y values. A pose is six
 * values (p0..p5) mapping (x, y) to (p0 x + p1 y + p2, p3 x + p4 y + p5). calcTrans and
 * calcTransWithWts accumulate sums into a 3 by 3 normal-equation matrix shared by the x and y rows
 * and hand it to solve. applyInvTrans builds the inverse pose in the member inv_trans_ and then
 * reuses applyTrans, so it writes that member on every call.
 */
#include "trov_align_affine_2d.h"

#include <cmath>

#include "trov_align_util.h"

trov_align_affine_2d::~trov_align_affine_2d() = default;

void trov_align_affine_2d::solve(vnl_vector<double>& trans, const double K[3][3], const double gx[3],
                                 const double gy[3]) const
{
  // Copies the arrays into vnl types so both right-hand sides go to trov_align_solve in one call
  // with the same matrix.
  vnl_matrix<double> Km(3, 3);
  vnl_vector<double> g[2] = {vnl_vector<double>(3), vnl_vector<double>(3)};
  for (unsigned i = 0; i < 3; ++i) {
    for (unsigned j = 0; j < 3; ++j)
      Km(i, j) = K[i][j];
    g[0][i] = gx[i];
    g[1][i] = gy[i];
  }
  vnl_vector<double> z[2];
  trov_align_solve(Km, g, z, 2, true);
  // z[0] becomes the x row (p0, p1, p2) and z[1] the y row (p3, p4, p5).
  trans.set_size(6);
  for (unsigned i = 0; i < 3; ++i) {
    trans[i] = z[0][i];
    trans[3 + i] = z[1][i];
  }
}

void trov_align_affine_2d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                     const trov_points& target) const
{
  // n is the point count; x and y are the source coordinates, u and v the target ones.
  const auto [n, x, y, u, v] =
      trov_align_pair("trov_align_affine_2d::calcTrans()", "trov_align_affine_2d::calcTrans() ", pts, target);

  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sux = 0, suy = 0, su = 0, svx = 0, svy = 0, sv = 0;
  for (int i = 0; i < n; ++i) {
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
    syy += y[i] * y[i];
    sx += x[i];
    sy += y[i];
    sux += u[i] * x[i];
    suy += u[i] * y[i];
    su += u[i];
    svx += v[i] * x[i];
    svy += v[i] * y[i];
    sv += v[i];
  }
  // K with gx and gy forms the normal equations for fitting u and v separately as linear functions
  // of (x, y, 1); both fits share K because they have the same inputs.
  const double K[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, static_cast<double>(n)}};
  const double gx[3] = {sux, suy, su};
  const double gy[3] = {svx, svy, sv};
  solve(trans, K, gx, gy);
}

void trov_align_affine_2d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                            const trov_points& target, const vnl_vector<double>& wts) const
{
  const auto [n, x, y, u, v] =
      trov_align_pair("trov_align_affine_2d::calcTransWithWts()", "trov_align_affine_2d::calcTrans() ", pts, target);
  // Each sum is weighted by w[i], and the weight total sw takes the place of n in the corner of K,
  // so all weights 1 gives the unweighted fit.
  trov_align_check_wts("trov_align_affine_2d::calcTransWithWts()", wts, n);
  const double* w = wts.data_block();

  double sw = 0, sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sux = 0, suy = 0, su = 0, svx = 0, svy = 0, sv = 0;
  for (int i = 0; i < n; ++i) {
    const double wx = w[i] * x[i], wy = w[i] * y[i];
    sw += w[i];
    sxx += wx * x[i];
    sxy += wx * y[i];
    syy += wy * y[i];
    sx += wx;
    sy += wy;
    sux += w[i] * u[i] * x[i];
    suy += w[i] * u[i] * y[i];
    su += w[i] * u[i];
    svx += w[i] * v[i] * x[i];
    svy += w[i] * v[i] * y[i];
    sv += w[i] * v[i];
  }
  const double K[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, sw}};
  const double gx[3] = {sux, suy, su};
  const double gy[3] = {svx, svy, sv};
  solve(trans, K, gx, gy);
}

void trov_align_affine_2d::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_affine_2d::applyTrans()", trans, 6);
  trov_align_check_2d("trov_align_affine_2d::applyTrans()", pts);
  const double p0 = trans[0], p1 = trans[1], p2 = trans[2], p3 = trans[3], p4 = trans[4], p5 = trans[5];
  const std::size_t n = pts.vector().size() / 2;
  double* x = pts.vector().data_block();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    // Both old coordinates are read before either is overwritten, since y[i] needs the original
    // x[i].
    const double xi = x[i], yi = y[i];
    x[i] = p0 * xi + p1 * yi + p2;
    y[i] = p3 * xi + p4 * yi + p5;
  }
}

void trov_align_affine_2d::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_affine_2d::applyTrans()", trans, 6);
  const double p0 = trans[0], p1 = trans[1], p2 = trans[2], p3 = trans[3], p4 = trans[4], p5 = trans[5];
  // Determinant of the linear part; for a singular pose det is taken as 1 so the divisions stay
  // finite, and the result is then not an inverse.
  double det = p0 * p4 - p3 * p1;
  if (det == 0.0)
    det = 1.0;
  inv_trans_.set_size(6);
  // Example: pose (2, 0, 1, 0, 3, 2) has det 6 and inverse (0.5, 0, -0.5, 0, 1/3, -2/3); the point
  // (3, 5) maps to (7, 17) and back to (3, 5).
  inv_trans_[0] = p4 / det;
  inv_trans_[1] = -p1 / det;
  inv_trans_[2] = (p5 * p1 - p4 * p2) / det;
  inv_trans_[3] = -p3 / det;
  inv_trans_[4] = p0 / det;
  inv_trans_[5] = (p3 * p2 - p5 * p0) / det;
  applyTrans(pts, inv_trans_);
}

trov_point trov_align_affine_2d::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_affine_2d::applyToPt()", trans, 6);
  return trov_point(trans[0] * pt.x + trans[1] * pt.y + trans[2], trans[3] * pt.x + trans[4] * pt.y + trans[5]);
}

trov_point trov_align_affine_2d::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_affine_2d::applyInvToPt()", trans, 6);
  const double p0 = trans[0], p1 = trans[1], p3 = trans[3], p4 = trans[4];
  double det = p0 * p4 - p3 * p1;
  if (det == 0.0)  // as applyInvTrans
    det = 1.0;
  // Removes the translation first, then applies the inverse of the 2 by 2 linear part.
  const double X = pt.x - trans[2], Y = pt.y - trans[5];
  return trov_point((p4 * X - p1 * Y) / det, (p0 * Y - p3 * X) / det);
}

void trov_align_affine_2d::calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts,
                                             const trov_points& target) const
{
  calcTrans(trans, pts, target);
  applyTrans(pts, trans);
}

void trov_align_affine_2d::setNormal(const trov_points& pts) { trov_align_set_normal_2d(normal_, pts); }

void trov_align_affine_2d::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(6);
  trans.fill(0.0);
  trans[0] = 1.0;
  trans[4] = 1.0;
}

double trov_align_affine_2d::scale(const vnl_vector<double>& trans) const
{
  trov_align_check_scale_pose("trov_align_affine_2d::scale()", trans, 6);
  const double d = std::fabs(trans[0] * trans[4] - trans[3] * trans[1]);
  // The square root of the absolute area factor: a pose with p0 = 2, p4 = 8 and no shear gives 4.
  return d > 0.0 ? std::sqrt(d) : 0.0;
}

// trans := trans o q.
static void trov_affine_compose(vnl_vector<double>& trans, const double q[6])
{
  // The result maps a point first by q, then by the old trans: the linear parts multiply as P Q,
  // and the translation becomes P times q's translation plus p's.
  const double p0 = trans[0], p1 = trans[1], p2 = trans[2], p3 = trans[3], p4 = trans[4], p5 = trans[5];
  trans[0] = p0 * q[0] + p1 * q[3];
  trans[1] = p0 * q[1] + p1 * q[4];
  trans[2] = p0 * q[2] + p1 * q[5] + p2;
  trans[3] = p3 * q[0] + p4 * q[3];
  trans[4] = p3 * q[1] + p4 * q[4];
  trans[5] = p3 * q[2] + p4 * q[5] + p5;
}

void trov_align_affine_2d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose("trov_align_affine_2d::composeWithDelta()", trans, 6);
  trov_align_check_pose("trov_align_affine_2d::composeWithDelta()", delta, 6);
  // delta is an offset from the identity pose, so a zero delta leaves trans unchanged.
  const double q[6] = {1.0 + delta[0], delta[1], delta[2], delta[3], 1.0 + delta[4], delta[5]};
  trov_affine_compose(trans, q);
}

void trov_align_affine_2d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose("trov_align_affine_2d::compose()", trans, 6);
  trov_align_check_pose("trov_align_affine_2d::compose()", other, 6);
  const double q[6] = {other[0], other[1], other[2], other[3], other[4], other[5]};
  trov_affine_compose(trans, q);
}

void trov_align_affine_2d::postCompose(vnl_vector<double>& trans, double s, trov_point t) const
{
  trov_align_check_pose("trov_align_affine_2d::postCompose()", trans, 6);
  // The whole pose, translation included, is scaled by s before t is added, so the new map is s
  // times the old map plus t.
  for (unsigned i = 0; i < 6; ++i)
    trans[i] *= s;
  trans[2] += t.x;
  trans[5] += t.y;
}

std::string trov_align_affine_2d::is_a() const { return "trov_align_affine_2d"; }

trov_aligner* trov_align_affine_2d::clone() const { return new trov_align_affine_2d(*this); }

void trov_align_affine_2d::print_summary(std::ostream& os) const
{
  os << normal_.n_points() << " points in normal()";
}

void trov_align_affine_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
}

void trov_align_affine_2d::b_read(vsl_b_istream& bfs)
{
  trov_align_read_normal(bfs, "trov_align_affine_2d::b_read() ", normal_);
}
