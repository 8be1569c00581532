#include "trov_align_similar_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <ozb_matrix_products.h>

#include "trov_align_util.h"

trov_align_similar_2d::~trov_align_similar_2d() = default;

// Pointers to the x and y blocks of a 2-d point set of n points.
static inline const double* trov_xs(const trov_points& p) { return p.vector().data_block(); }

void trov_align_similar_2d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                      const trov_points& target) const
{
  trov_align_check_2d("trov_align_similar_2d::calcTrans()", pts);
  trov_align_check_2d("trov_align_similar_2d::calcTrans()", target);
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error("trov_align_similar_2d::calcTrans() ", n, target.n_points());

  const double* x = trov_xs(pts);
  const double* y = x + n;
  const double* u = trov_xs(target);
  const double* v = u + n;

  double mx = 0.0, my = 0.0, mu = 0.0, mv = 0.0;
  for (int i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
    mu += u[i];
    mv += v[i];
  }
  if (n > 0) {
    mx /= n;
    my /= n;
    mu /= n;
    mv /= n;
  }

  double S = 0.0, A = 0.0, B = 0.0;
  for (int i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    const double du = u[i] - mu, dv = v[i] - mv;
    S += dx * dx + dy * dy;
    A += dx * du + dy * dv;
    B += dy * du - dx * dv;
  }

  double a = 1.0, b = 0.0;  // a source without extent fixes no scale or rotation
  if (S > 0.0) {
    a = A / S;
    b = B / S;
    if (a == 0.0 && b == 0.0)
      std::cerr << "Warning: trov_align_similar_2d::calcTrans() scale = 0.0" << std::endl;
  }

  trans.set_size(4);
  trans[0] = a;
  trans[1] = b;
  trans[2] = mu - (a * mx + b * my);
  trans[3] = mv - (a * my - b * mx);
}

void trov_align_similar_2d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                             const trov_points& target, const vnl_vector<double>& wts) const
{
  trov_align_check_2d("trov_align_similar_2d::calcTransWithWts()", pts);
  trov_align_check_2d("trov_align_similar_2d::calcTransWithWts()", target);
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error("trov_align_similar_2d::calcTrans() ", n, target.n_points());
  trov_align_check_wts("trov_align_similar_2d::calcTransWithWts()", wts, n);

  const double* x = trov_xs(pts);
  const double* y = x + n;
  const double* u = trov_xs(target);
  const double* v = u + n;
  const double* w = wts.data_block();

  double W = 0.0, mx = 0.0, my = 0.0, mu = 0.0, mv = 0.0;
  for (int i = 0; i < n; ++i) {
    W += w[i];
    mx += w[i] * x[i];
    my += w[i] * y[i];
    mu += w[i] * u[i];
    mv += w[i] * v[i];
  }
  if (W == 0.0) {  // no point counts: nothing fixes the pose
    identityTrans(trans);
    return;
  }
  mx /= W;
  my /= W;
  mu /= W;
  mv /= W;

  double S = 0.0, A = 0.0, B = 0.0;
  for (int i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    const double du = u[i] - mu, dv = v[i] - mv;
    S += w[i] * (dx * dx + dy * dy);
    A += w[i] * (dx * du + dy * dv);
    B += w[i] * (dy * du - dx * dv);
  }

  double a = 1.0, b = 0.0;
  if (S > 0.0) {
    a = A / S;
    b = B / S;
    if (a == 0.0 && b == 0.0)
      std::cerr << "Warning: trov_align_similar_2d::calcTransWithWts() scale = 0.0" << std::endl;
  }

  trans.set_size(4);
  trans[0] = a;
  trans[1] = b;
  trans[2] = mu - (a * mx + b * my);
  trans[3] = mv - (a * my - b * mx);
}

void trov_align_similar_2d::calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts,
                                               const trov_points& target, const vnl_matrix<double>* wt_mats) const
{
  trov_align_check_2d("trov_align_similar_2d::calcTransWithWtMat()", pts);
  trov_align_check_2d("trov_align_similar_2d::calcTransWithWtMat()", target);
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error("trov_align_similar_2d::calcTransWithWtMat() ", n, target.n_points());
  trov_align_check_wt_mats("trov_align_similar_2d::calcTransWithWtMat()", wt_mats, n);

  const double* x = trov_xs(pts);
  const double* y = x + n;
  const double* u = trov_xs(target);
  const double* v = u + n;

  // Unknowns (a, -b, tx, ty).
  double k00 = 0, k01 = 0, k02 = 0, k03 = 0, k11 = 0, k12 = 0, k13 = 0;
  double w00s = 0, w01s = 0, w10s = 0, w11s = 0;
  double g0 = 0, g1 = 0, g2 = 0, g3 = 0;
  for (int i = 0; i < n; ++i) {
    const vnl_matrix<double>& Wi = wt_mats[i];
    const double w00 = Wi(0, 0), w01 = Wi(0, 1), w10 = Wi(1, 0), w11 = Wi(1, 1);
    const double P = w00 * x[i] + w01 * y[i];
    const double Q = w10 * x[i] + w11 * y[i];
    const double C = w01 * x[i] - w00 * y[i];
    const double D = w11 * x[i] - w10 * y[i];
    k00 += P * x[i] + Q * y[i];
    k01 += Q * x[i] - P * y[i];
    k02 += P;
    k03 += Q;
    k11 += D * x[i] - C * y[i];
    k12 += C;
    k13 += D;
    w00s += w00;
    w01s += w01;
    w10s += w10;
    w11s += w11;
    g0 += P * u[i] + Q * v[i];
    g1 += C * u[i] + D * v[i];
    g2 += w00 * u[i] + w01 * v[i];
    g3 += w10 * u[i] + w11 * v[i];
  }

  vnl_matrix<double> K(4, 4);
  K(0, 0) = k00; K(0, 1) = k01; K(0, 2) = k02; K(0, 3) = k03;
  K(1, 0) = k01; K(1, 1) = k11; K(1, 2) = k12; K(1, 3) = k13;
  K(2, 0) = k02; K(2, 1) = k12; K(2, 2) = w00s; K(2, 3) = w01s;
  K(3, 0) = k03; K(3, 1) = k13; K(3, 2) = w10s; K(3, 3) = w11s;
  vnl_vector<double> g(4);
  g[0] = g0;
  g[1] = g1;
  g[2] = g2;
  g[3] = g3;

  vnl_vector<double> z;
  trov_align_solve(K, &g, &z, 1, std::fabs(K(3, 2) - K(2, 3)) < 1e-8);

  trans.set_size(4);
  trans[0] = z[0];
  trans[1] = -z[1];
  trans[2] = z[2];
  trans[3] = z[3];
}

// Maps the n points of p by (a, b, tx, ty).
static void trov_similar_map(trov_points& p, double a, double b, double tx, double ty)
{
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
  return trov_point((a * X - b * Y) / r2, (b * X + a * Y) / r2);
}

// W := M' W M through the library's products.
static void trov_similar_wt_mat(vnl_matrix<double>& W, const vnl_matrix<double>& M)
{
  vnl_matrix<double> WM;
  ozb_matrix_product(WM, W, M);
  JV_ProductAtB(W, M, WM);
}

void trov_align_similar_2d::applyToWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_similar_2d::applyToWtMat()", trans, 4);
  const double a = trans[0], b = trans[1];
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
  if (trans.size() != 4) {
    std::cerr << "trov_align_similar_2d::scale() Require a 4 element vector." << std::endl;
    std::abort();
  }
  const double r2 = trans[0] * trans[0] + trans[1] * trans[1];
  return r2 > 0.0 ? std::sqrt(r2) : 0.0;
}

// trans := trans o (a2, b2, tx2, ty2).
static void trov_similar_compose(vnl_vector<double>& trans, double a2, double b2, double tx2, double ty2)
{
  const double a1 = trans[0], b1 = trans[1], tx1 = trans[2], ty1 = trans[3];
  trans[0] = a1 * a2 - b1 * b2;
  trans[1] = b1 * a2 + a1 * b2;
  trans[2] = tx1 + a1 * tx2 + b1 * ty2;
  trans[3] = ty1 + a1 * ty2 - b1 * tx2;
}

void trov_align_similar_2d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose("trov_align_similar_2d::composeWithDelta()", trans, 4);
  trov_align_check_pose("trov_align_similar_2d::composeWithDelta()", delta, 4);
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
  trov_points_2d normal;
  if (!trov_align_read_version(bfs, "trov_align_similar_2d::b_read() "))
    return;
  vsl_b_read(bfs, normal);
  if (!bfs)
    return;
  normal_ = normal;
}
