/*
 * Fits, applies, inverts and chains a 2-d similarity with pose (a, b, tx, ty), for point sets
 * stored as all x values followed by all y values. Both weighted and unweighted fits get the
 * linear part and the source and target centres from trov_align_similar_fit. trov_similar_pose
 * then sets the translation that carries one centre onto the other. The inverse mappings of point
 * sets, single points and weight matrices all use trov_safe_r2, which puts 1 in place of a zero
 * squared scale. compose, composeWithDelta and postCompose change the pose in place.
 */
#include "trov_align_similar_2d.h"

#include <cmath>

#include <ozb_matrix_products.h>

#include "trov_align_util.h"

trov_align_similar_2d::~trov_align_similar_2d() = default;

// trans := the pose (a, b) about the centres m = (mx, my, mu, mv).
static void trov_similar_pose(vnl_vector<double>& trans, double a, double b, const double m[4])
{
  trans.set_size(4);
  trans[0] = a;
  trans[1] = b;
  // Solves a*mx + b*my + tx = mu and -b*mx + a*my + ty = mv, so the source centre lands on the
  // target centre. For a = 1, b = 0, m = (1, 2, 4, 6) this gives tx = 3, ty = 4.
  trans[2] = m[2] - (a * m[0] + b * m[1]);
  trans[3] = m[3] - (a * m[1] - b * m[0]);
}

void trov_align_similar_2d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                      const trov_points& target) const
{
  const trov_align_pair_2d p =
      trov_align_pair("trov_align_similar_2d::calcTrans()", "trov_align_similar_2d::calcTrans() ", pts, target);
  double a, b, m[4];
  // On a false return a, b and m are not used and the identity pose is written instead.
  if (!trov_align_similar_fit(p, nullptr, "trov_align_similar_2d::calcTrans()", a, b, m))
    identityTrans(trans);  // no points
  else
    trov_similar_pose(trans, a, b, m);
}

void trov_align_similar_2d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                             const trov_points& target, const vnl_vector<double>& wts) const
{
  const trov_align_pair_2d p =
      trov_align_pair("trov_align_similar_2d::calcTransWithWts()", "trov_align_similar_2d::calcTrans() ", pts, target);
  // The weight count must match the point count of the pair before any fitting.
  trov_align_check_wts("trov_align_similar_2d::calcTransWithWts()", wts, p.n);
  double a, b, m[4];
  if (!trov_align_similar_fit(p, wts.data_block(), "trov_align_similar_2d::calcTransWithWts()", a, b, m))
    identityTrans(trans);  // no point counts: nothing fixes the pose
  else
    trov_similar_pose(trans, a, b, m);
}

void trov_align_similar_2d::calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts,
                                               const trov_points& target, const vnl_matrix<double>* wt_mats) const
{
  const trov_align_pair_2d p = trov_align_pair("trov_align_similar_2d::calcTransWithWtMat()",
                                               "trov_align_similar_2d::calcTransWithWtMat() ", pts, target);
  trov_align_check_wt_mats("trov_align_similar_2d::calcTransWithWtMat()", wt_mats, p.n);

  vnl_matrix<double> K;
  vnl_vector<double> g;
  trov_align_similar_wt_mat_system(p, wt_mats, K, g);
  vnl_vector<double> z;
  // The final flag is true when K(3,2) and K(2,3) agree within 1e-8.
  trov_align_solve(K, &g, &z, 1, std::fabs(K(3, 2) - K(2, 3)) < 1e-8);

  trans.set_size(4);
  trans[0] = z[0];
  // The solved second unknown has the opposite sign to b in this pose, so it is negated. The other
  // three unknowns are copied as they are.
  trans[1] = -z[1];
  trans[2] = z[2];
  trans[3] = z[3];
}

// Maps the n points of p by (a, b, tx, ty).
static void trov_similar_map(trov_points& p, double a, double b, double tx, double ty)
{
  // x holds the first n values and y the next n. Both old coordinates of a point are read before
  // either is written.
  const std::size_t n = p.vector().size() / 2;
  double* x = p.vector().data_block();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = x[i], yi = y[i];
    x[i] = a * xi + b * yi + tx;
    y[i] = -b * xi + a * yi + ty;
  }
}

void trov_align_similar_2d::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyTrans()", trans, 4);
  trov_align_check_2d("trov_align_similar_2d::applyTrans()", pts);
  trov_similar_map(pts, trans[0], trans[1], trans[2], trans[3]);
}

// The squared scale of a pose, with 1 in place of 0 so that a pose without scale inverts to the
// map onto the origin instead of to non-finite values.
static inline double trov_safe_r2(double a, double b)
{
  const double r2 = a * a + b * b;
  return r2 == 0.0 ? 1.0 : r2;
}

void trov_align_similar_2d::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyTrans()", trans, 4);
  trov_align_check_2d("trov_align_similar_2d::applyTrans()", pts);
  const double a = trans[0], b = trans[1], tx = trans[2], ty = trans[3];
  const double r2 = trov_safe_r2(a, b);
  // The linear part [[a, b], [-b, a]] has inverse (1/r2)[[a, -b], [b, a]], which in pose form is
  // (a/r2, -b/r2). The inverse translation is minus that linear part applied to (tx, ty). For (2,
  // 0, 4, 0) the inverse is (0.5, 0, -2, 0), so (6, 0) maps back to (1, 0).
  const double ai = a / r2;
  const double bi = -b / r2;
  const double txi = -(ai * tx + bi * ty);
  const double tyi = -(ai * ty - bi * tx);
  trov_similar_map(pts, ai, bi, txi, tyi);
}

trov_point trov_align_similar_2d::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyToPt()", trans, 4);
  const double a = trans[0], b = trans[1];
  return trov_point(a * pt.x + b * pt.y + trans[2], -b * pt.x + a * pt.y + trans[3]);
}

trov_point trov_align_similar_2d::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyInvToPt()", trans, 4);
  const double a = trans[0], b = trans[1];
  const double r2 = trov_safe_r2(a, b);
  const double X = pt.x - trans[2], Y = pt.y - trans[3];
  // The translation is undone first and then the linear part, giving the same result as
  // applyInvTrans for one point.
  return trov_point((a * X - b * Y) / r2, (b * X + a * Y) / r2);
}

// W := M' W M through the library's products.
static void trov_similar_wt_mat(vnl_matrix<double>& W, const vnl_matrix<double>& M)
{
  vnl_matrix<double> WM;
  ozb_matrix_product(WM, W, M);
  // W*M goes into WM, then M' * WM goes back into W, giving M' W M.
  JV_ProductAtB(W, M, WM);
}

void trov_align_similar_2d::applyToWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyToWtMat()", trans, 4);
  const double a = trans[0], b = trans[1];
  // M is the linear part of the pose acting on column vectors (x, y).
  vnl_matrix<double> M(2, 2);
  M(0, 0) = a;
  M(0, 1) = b;
  M(1, 0) = -b;
  M(1, 1) = a;
  trov_similar_wt_mat(W, M);
}

void trov_align_similar_2d::applyInvWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyInvWtMat()", trans, 4);
  const double a = trans[0], b = trans[1];
  // k*[[a, -b], [b, a]] is the inverse of the forward M. With a = b = 0, k is 1 and M becomes
  // zero.
  const double k = 1.0 / trov_safe_r2(a, b);
  vnl_matrix<double> M(2, 2);
  M(0, 0) = k * a;
  M(0, 1) = -k * b;
  M(1, 0) = k * b;
  M(1, 1) = k * a;
  trov_similar_wt_mat(W, M);
}

void trov_align_similar_2d::calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts,
                                              const trov_points& target) const
{
  // On return trans holds the fitted pose and pts already holds the mapped points.
  calcTrans(trans, pts, target);
  applyTrans(pts, trans);
}

void trov_align_similar_2d::setNormal(const trov_points& pts) { trov_align_set_normal_2d(normal_, pts); }

void trov_align_similar_2d::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(4);
  trans[0] = 1.0;
  trans[1] = 0.0;
  trans[2] = 0.0;
  trans[3] = 0.0;
}

double trov_align_similar_2d::scale(const vnl_vector<double>& trans) const
{
  trov_align_check_scale_pose("trov_align_similar_2d::scale()", trans, 4);
  const double r2 = trans[0] * trans[0] + trans[1] * trans[1];
  // The scale is sqrt(a*a + b*b); for a = 3, b = 4 it is 5, and a zero linear part gives 0.
  return r2 > 0.0 ? std::sqrt(r2) : 0.0;
}

// trans := trans o (a2, b2, tx2, ty2).
static void trov_similar_compose(vnl_vector<double>& trans, double a2, double b2, double tx2, double ty2)
{
  const double a1 = trans[0], b1 = trans[1], tx1 = trans[2], ty1 = trans[3];
  // The result maps p to trans(other(p)). The linear parts multiply as M1*M2 and the translation
  // becomes t1 + M1*t2, all computed from the saved old values.
  trans[0] = a1 * a2 - b1 * b2;
  trans[1] = b1 * a2 + a1 * b2;
  trans[2] = tx1 + a1 * tx2 + b1 * ty2;
  trans[3] = ty1 + a1 * ty2 - b1 * tx2;
}

void trov_align_similar_2d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose("trov_align_similar_2d::composeWithDelta()", trans, 4);
  trov_align_check_pose("trov_align_similar_2d::composeWithDelta()", delta, 4);
  // The first entry of delta is an offset from 1, so an all-zero delta leaves the pose unchanged.
  trov_similar_compose(trans, 1.0 + delta[0], delta[1], delta[2], delta[3]);
}

void trov_align_similar_2d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose("trov_align_similar_2d::compose()", trans, 4);
  trov_align_check_pose("trov_align_similar_2d::compose()", other, 4);
  trov_similar_compose(trans, other[0], other[1], other[2], other[3]);
}

void trov_align_similar_2d::postCompose(vnl_vector<double>& trans, double s, trov_point t) const
{
  trov_align_check_pose("trov_align_similar_2d::postCompose()", trans, 4);
  // The pose acts first, then the result is scaled by s and shifted by t: s*(M*p + t0) + t.
  trans[0] = s * trans[0];
  trans[1] = s * trans[1];
  trans[2] = s * trans[2] + t.x;
  trans[3] = s * trans[3] + t.y;
}

std::string trov_align_similar_2d::is_a() const { return "trov_align_similar_2d"; }

trov_aligner* trov_align_similar_2d::clone() const { return new trov_align_similar_2d(*this); }

void trov_align_similar_2d::print_summary(std::ostream& os) const
{
  os << normal_.n_points() << " points in normal()";
}

void trov_align_similar_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
}

void trov_align_similar_2d::b_read(vsl_b_istream& bfs)
{
  // The helper reads the version and the reference.
  trov_align_read_normal(bfs, "trov_align_similar_2d::b_read() ", normal_);
}
