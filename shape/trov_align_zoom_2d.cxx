/*
 * Scale-and-translation aligner for 2-d point sets: a pose is (s, tx, ty) and maps (x, y) to (s*x
 * + tx, s*y + ty). The three fits find s differently: without weights it is the ratio of the
 * root-mean-square spreads about the two centres, with per-point weights the size of the weighted
 * similarity fit, and with 2x2 weight matrices the solution of the similarity's equations with the
 * rotation removed. The first two then move the source centre onto the target centre. The pose
 * methods abort on a vector without three values, and the record holds only the normalised
 * reference shape.
 */
#include "trov_align_zoom_2d.h"

#include <cmath>

#include "trov_align_util.h"

trov_align_zoom_2d::~trov_align_zoom_2d() = default;

// trans := the pose of scale s that maps the centre (mx, my) onto (mu, mv), m holding the four.
static void trov_zoom_pose(vnl_vector<double>& trans, double s, const double m[4])
{
  // The translation follows from mu = s*mx + tx; e.g. s = 2 taking centre (1,0) onto (3,0) gives
  // tx = 1, ty = 0.
  trans.set_size(3);
  trans[0] = s;
  trans[1] = m[2] - s * m[0];
  trans[2] = m[3] - s * m[1];
}

void trov_align_zoom_2d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                   const trov_points& target) const
{
  const trov_align_pair_2d p =
      trov_align_pair("trov_align_zoom_2d::calcTrans()", "trov_align_zoom_2d::calcTrans() ", pts, target);
  double m[4];
  // The returned weight sum is not needed: for n = 0 the sums stay 0, Sp is 0, and the pose
  // becomes (1, 0, 0).
  trov_align_means_2d(p, nullptr, m);

  double Sp = 0.0, Sq = 0.0;
  for (int i = 0; i < p.n; ++i) {
    const double dx = p.x[i] - m[0], dy = p.y[i] - m[1];
    const double du = p.u[i] - m[2], dv = p.v[i] - m[3];
    Sp += dx * dx + dy * dy;
    Sq += du * du + dv * dv;
  }
  // s = sqrt(Sq/Sp) matches the spreads rather than fitting by least squares; a source whose
  // points coincide keeps scale 1. Example: (0,0),(2,0) onto (0,0),(4,0) give Sp = 2, Sq = 8, s =
  // 2, and centres (1,0) and (2,0) give tx = 0.
  trov_zoom_pose(trans, Sp > 0.0 ? std::sqrt(Sq / Sp) : 1.0, m);
}

void trov_align_zoom_2d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                          const trov_points& target, const vnl_vector<double>& wts) const
{
  const trov_align_pair_2d p =
      trov_align_pair("trov_align_zoom_2d::calcTransWithWts()", "trov_align_zoom_2d::calcTrans() ", pts, target);
  trov_align_check_wts("trov_align_zoom_2d::calcTransWithWts()", wts, p.n);
  double a, b, m[4];
  if (!trov_align_similar_fit(p, wts.data_block(), "trov_align_zoom_2d::calcTrans()", a, b, m)) {
    identityTrans(trans);  // no point counts: nothing fixes the pose
    return;
  }
  // The scale is the length of (a, b), so a rotation in the best similarity adds its size but not
  // its turn; the translation maps the weighted centre.
  trov_zoom_pose(trans, std::sqrt(a * a + b * b), m);
}

void trov_align_zoom_2d::calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts,
                                            const trov_points& target, const vnl_matrix<double>* wt_mats) const
{
  const trov_align_pair_2d p = trov_align_pair("trov_align_zoom_2d::calcTransWithWtMat()",
                                               "trov_align_zoom_2d::calcTransWithWtMat() ", pts, target);
  trov_align_check_wt_mats("trov_align_zoom_2d::calcTransWithWtMat()", wt_mats, p.n);

  // The similarity's equations without the rotation's row and column: unknowns (s, tx, ty).
  vnl_matrix<double> K4;
  vnl_vector<double> g4;
  trov_align_similar_wt_mat_system(p, wt_mats, K4, g4);
  // Dropping index 1, the rotation unknown, leaves the prediction (s*x + tx, s*y + ty).
  const unsigned keep[3] = {0, 2, 3};
  vnl_matrix<double> K(3, 3);
  vnl_vector<double> g(3);
  for (unsigned i = 0; i < 3; ++i) {
    for (unsigned j = 0; j < 3; ++j)
      K(i, j) = K4(keep[i], keep[j]);
    g[i] = g4[keep[i]];
  }

  vnl_vector<double> z;
  // The reduced K differs from its transpose only at (1,2) and (2,1), the sums of the w01 and w10
  // entries, so Cholesky is tried only when those agree within 1e-8; otherwise the SVD solves.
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
  // Example: pose (2, 1, 0) takes (3, 0) back to (1, 0).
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
  trov_align_check_scale_pose("trov_align_zoom_2d::scale()", trans, 3);
  return trans[0];
}

void trov_align_zoom_2d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose("trov_align_zoom_2d::composeWithDelta()", trans, 3);
  trov_align_check_pose("trov_align_zoom_2d::composeWithDelta()", delta, 3);
  const double s1 = trans[0];
  // delta acts first and trans second, giving s1*(1 + d0) and translation t + s1*(d1, d2); e.g.
  // trans (2, 1, 0) with delta (0.5, 1, 0) becomes (3, 3, 0).
  trans[0] = s1 * (1.0 + delta[0]);
  trans[1] = trans[1] + s1 * delta[1];
  trans[2] = trans[2] + s1 * delta[2];
}

void trov_align_zoom_2d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose("trov_align_zoom_2d::compose()", trans, 3);
  trov_align_check_pose("trov_align_zoom_2d::compose()", other, 3);
  const double s1 = trans[0];
  // other acts first: the scales multiply and other's translation is scaled by s1 before trans's
  // own is added.
  trans[0] = s1 * other[0];
  trans[1] = trans[1] + s1 * other[1];
  trans[2] = trans[2] + s1 * other[2];
}

void trov_align_zoom_2d::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  trov_align_not_provided("trov_align_zoom_2d::postCompose");
}

std::string trov_align_zoom_2d::is_a() const { return "trov_align_zoom_2d"; }

trov_aligner* trov_align_zoom_2d::clone() const { return new trov_align_zoom_2d(*this); }

void trov_align_zoom_2d::print_summary(std::ostream& os) const { os << normal_.n_points() << " points in normal()"; }

void trov_align_zoom_2d::b_write(vsl_b_ostream& bfs) const
{
  // The version comes first so that trov_align_read_normal can check it before the shape is read.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
}

void trov_align_zoom_2d::b_read(vsl_b_istream& bfs)
{
  // normal_ keeps its old value when the version check or the read fails.
  trov_align_read_normal(bfs, "trov_align_zoom_2d::b_read() ", normal_);
}
