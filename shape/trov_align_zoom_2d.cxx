#include "trov_align_zoom_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "trov_align_util.h"

trov_align_zoom_2d::~trov_align_zoom_2d() = default;

void trov_align_zoom_2d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                   const trov_points& target) const
{
  trov_align_check_2d("trov_align_zoom_2d::calcTrans()", pts);
  trov_align_check_2d("trov_align_zoom_2d::calcTrans()", target);
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error("trov_align_zoom_2d::calcTrans() ", n, target.n_points());

  const double* x = pts.vector().data_block();
  const double* y = x + n;
  const double* u = target.vector().data_block();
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

  double Sp = 0.0, Sq = 0.0;
  for (int i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    const double du = u[i] - mu, dv = v[i] - mv;
    Sp += dx * dx + dy * dy;
    Sq += du * du + dv * dv;
  }
  const double s = Sp > 0.0 ? std::sqrt(Sq / Sp) : 1.0;

  trans.set_size(3);
  trans[0] = s;
  trans[1] = mu - s * mx;
  trans[2] = mv - s * my;
}

void trov_align_zoom_2d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                          const trov_points& target, const vnl_vector<double>& wts) const
{
  trov_align_check_2d("trov_align_zoom_2d::calcTransWithWts()", pts);
  trov_align_check_2d("trov_align_zoom_2d::calcTransWithWts()", target);
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error("trov_align_zoom_2d::calcTrans() ", n, target.n_points());
  trov_align_check_wts("trov_align_zoom_2d::calcTransWithWts()", wts, n);

  const double* x = pts.vector().data_block();
  const double* y = x + n;
  const double* u = target.vector().data_block();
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

  double a = 1.0, b = 0.0;  // a source without extent fixes no scale
  if (S > 0.0) {
    a = A / S;
    b = B / S;
    if (a == 0.0 && b == 0.0)
      std::cerr << "Warning: trov_align_zoom_2d::calcTrans() scale = 0.0" << std::endl;
  }
  const double s = std::sqrt(a * a + b * b);

  trans.set_size(3);
  trans[0] = s;
  trans[1] = mu - s * mx;
  trans[2] = mv - s * my;
}

void trov_align_zoom_2d::calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts,
                                            const trov_points& target, const vnl_matrix<double>* wt_mats) const
{
  trov_align_check_2d("trov_align_zoom_2d::calcTransWithWtMat()", pts);
  trov_align_check_2d("trov_align_zoom_2d::calcTransWithWtMat()", target);
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error("trov_align_zoom_2d::calcTransWithWtMat() ", n, target.n_points());
  trov_align_check_wt_mats("trov_align_zoom_2d::calcTransWithWtMat()", wt_mats, n);

  const double* x = pts.vector().data_block();
  const double* y = x + n;
  const double* u = target.vector().data_block();
  const double* v = u + n;

  // Unknowns (s, tx, ty).
  double k00 = 0, k01 = 0, k02 = 0, w00s = 0, w01s = 0, w10s = 0, w11s = 0;
  double g0 = 0, g1 = 0, g2 = 0;
  for (int i = 0; i < n; ++i) {
    const vnl_matrix<double>& Wi = wt_mats[i];
    const double w00 = Wi(0, 0), w01 = Wi(0, 1), w10 = Wi(1, 0), w11 = Wi(1, 1);
    const double P = w00 * x[i] + w01 * y[i];
    const double Q = w10 * x[i] + w11 * y[i];
    k00 += P * x[i] + Q * y[i];
    k01 += P;
    k02 += Q;
    w00s += w00;
    w01s += w01;
    w10s += w10;
    w11s += w11;
    g0 += P * u[i] + Q * v[i];
    g1 += w00 * u[i] + w01 * v[i];
    g2 += w10 * u[i] + w11 * v[i];
  }

  vnl_matrix<double> K(3, 3);
  K(0, 0) = k00; K(0, 1) = k01; K(0, 2) = k02;
  K(1, 0) = k01; K(1, 1) = w00s; K(1, 2) = w01s;
  K(2, 0) = k02; K(2, 1) = w10s; K(2, 2) = w11s;
  vnl_vector<double> g(3);
  g[0] = g0;
  g[1] = g1;
  g[2] = g2;

  vnl_vector<double> z;
  trov_align_solve(K, &g, &z, 1, std::fabs(K(2, 1) - K(1, 2)) < 1e-8);

  trans.set_size(3);
  trans[0] = z[0];
  trans[1] = z[1];
  trans[2] = z[2];
}

// Maps the points of p to (s*x + tx, s*y + ty).
static void trov_zoom_map(trov_points& p, double s, double tx, double ty)
{
  const std::size_t n = p.vector().size() / 2;
  double* x = p.vector().data_block();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = s * x[i] + tx;
    y[i] = s * y[i] + ty;
  }
}

void trov_align_zoom_2d::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_zoom_2d::applyTrans()", trans, 3);
  trov_align_check_2d("trov_align_zoom_2d::applyTrans()", pts);
  trov_zoom_map(pts, trans[0], trans[1], trans[2]);
}

void trov_align_zoom_2d::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_zoom_2d::applyTrans()", trans, 3);
  trov_align_check_2d("trov_align_zoom_2d::applyTrans()", pts);
  const double s = trans[0];
  if (s == 0.0)  // a pose without scale maps onto the origin
    trov_zoom_map(pts, 0.0, 0.0, 0.0);
  else
    trov_zoom_map(pts, 1.0 / s, -trans[1] / s, -trans[2] / s);
}

trov_point trov_align_zoom_2d::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_zoom_2d::applyToPt()", trans, 3);
  const double s = trans[0];
  return trov_point(s * pt.x + trans[1], s * pt.y + trans[2]);
}

trov_point trov_align_zoom_2d::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_zoom_2d::applyInvToPt()", trans, 3);
  const double s = trans[0];
  if (s == 0.0)
    return trov_point(0.0, 0.0);
  return trov_point((pt.x - trans[1]) / s, (pt.y - trans[2]) / s);
}

void trov_align_zoom_2d::calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts,
                                           const trov_points& target) const
{
  calcTrans(trans, pts, target);
  applyTrans(pts, trans);
}

void trov_align_zoom_2d::setNormal(const trov_points& pts) { trov_align_set_normal_2d(normal_, pts); }

void trov_align_zoom_2d::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(3);
  trans[0] = 1.0;
  trans[1] = 0.0;
  trans[2] = 0.0;
}

double trov_align_zoom_2d::scale(const vnl_vector<double>& trans) const
{
  if (trans.size() != 3) {
    std::cerr << "trov_align_zoom_2d::scale() Require a 3 element vector." << std::endl;
    std::abort();
  }
  return trans[0];
}

void trov_align_zoom_2d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose("trov_align_zoom_2d::composeWithDelta()", trans, 3);
  trov_align_check_pose("trov_align_zoom_2d::composeWithDelta()", delta, 3);
  const double s1 = trans[0];
  trans[0] = s1 * (1.0 + delta[0]);
  trans[1] = trans[1] + s1 * delta[1];
  trans[2] = trans[2] + s1 * delta[2];
}

void trov_align_zoom_2d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose("trov_align_zoom_2d::compose()", trans, 3);
  trov_align_check_pose("trov_align_zoom_2d::compose()", other, 3);
  const double s1 = trans[0];
  trans[0] = s1 * other[0];
  trans[1] = trans[1] + s1 * other[1];
  trans[2] = trans[2] + s1 * other[2];
}

void trov_align_zoom_2d::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  std::cerr << "trov_align_zoom_2d::postCompose NYI" << std::endl;
  std::abort();
}

std::string trov_align_zoom_2d::is_a() const { return "trov_align_zoom_2d"; }

trov_aligner* trov_align_zoom_2d::clone() const { return new trov_align_zoom_2d(*this); }

void trov_align_zoom_2d::print_summary(std::ostream& os) const { os << normal_.n_points() << " points in normal()"; }

void trov_align_zoom_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
}

void trov_align_zoom_2d::b_read(vsl_b_istream& bfs)
{
  trov_points_2d normal;
  if (!trov_align_read_version(bfs, "trov_align_zoom_2d::b_read() "))
    return;
  vsl_b_read(bfs, normal);
  if (!bfs)
    return;
  normal_ = normal;
}
