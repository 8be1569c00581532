/*
 * Fits, applies, inverts and chains a pure 2-d translation pose (tx, ty) between point sets, and
 * keeps a reference shape moved so that its cog() lies on the origin. Point data is read as a
 * planar block: all n x values first, then all n y values, which is why every loop takes y as x +
 * n. A fit returns the pose that moves pts onto target, and applyTrans then adds that pose to
 * every point. Without weights the pose is the mean displacement. With one weight per point it is
 * a weighted mean, and with one 2x2 matrix per point it comes from a small linear system.
 * Composition adds poses component by component, so the order of composition does not change the
 * result.
 */
#include "trov_align_cog_2d.h"

#include "trov_align_util.h"

trov_align_cog_2d::~trov_align_cog_2d() = default;

void trov_align_cog_2d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                  const trov_points& target) const
{
  // Each pose component is the mean of the per-point differences. For example, differences u - x
  // of 1 and 3 over n = 2 points give trans[0] = 2.
  const auto [n, x, y, u, v] =
      trov_align_pair("trov_align_cog_2d::calcTrans()", "trov_align_cog_2d::calcTrans() ", pts, target);
  double sx = 0.0, sy = 0.0;
  for (int i = 0; i < n; ++i) {
    sx += u[i] - x[i];
    sy += v[i] - y[i];
  }
  trans.set_size(2);
  // An empty pair yields the zero pose instead of dividing by zero.
  trans[0] = n > 0 ? sx / n : 0.0;
  trans[1] = n > 0 ? sy / n : 0.0;
}

void trov_align_cog_2d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                         const trov_points& target, const vnl_vector<double>& wts) const
{
  const auto [n, x, y, u, v] =
      trov_align_pair("trov_align_cog_2d::calcTransWithWts()", "trov_align_cog_2d::calcTransWithWts() ", pts, target);
  trov_align_check_wts("trov_align_cog_2d::calcTransWithWts()", wts, n);
  const double* w = wts.data_block();
  double W = 0.0, sx = 0.0, sy = 0.0;
  for (int i = 0; i < n; ++i) {
    W += w[i];
    sx += w[i] * (u[i] - x[i]);
    sy += w[i] * (v[i] - y[i]);
  }
  trans.set_size(2);
  // With weights (1, 3) and x-differences (2, 6), W = 4 and sx = 20, so trans[0] = 5. A total
  // weight of exactly zero gives the zero pose.
  trans[0] = W != 0.0 ? sx / W : 0.0;
  trans[1] = W != 0.0 ? sy / W : 0.0;
}

void trov_align_cog_2d::calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts,
                                           const trov_points& target, const vnl_matrix<double>* wt_mats) const
{
  const auto [n, x, y, u, v] = trov_align_pair("trov_align_cog_2d::calcTransWithWtMat()",
                                               "trov_align_cog_2d::calcTransWithWtMat() ", pts, target);
  trov_align_check_wt_mats("trov_align_cog_2d::calcTransWithWtMat()", wt_mats, n);
  // Solves (sum W_i) t = sum W_i d_i for the 2-vector t, where d_i is the displacement of point i.
  // The 2x2 system is solved by Cramer's rule.
  double s00 = 0, s01 = 0, s10 = 0, s11 = 0, g0 = 0, g1 = 0;
  for (int i = 0; i < n; ++i) {
    const vnl_matrix<double>& W = wt_mats[i];
    const double dx = u[i] - x[i], dy = v[i] - y[i];
    s00 += W(0, 0);
    s01 += W(0, 1);
    s10 += W(1, 0);
    s11 += W(1, 1);
    g0 += W(0, 0) * dx + W(0, 1) * dy;
    g1 += W(1, 0) * dx + W(1, 1) * dy;
  }
  // Every W_i equal to the identity gives s00 = s11 = n and det = n*n, so trans reduces to the
  // plain mean displacement.
  const double det = s00 * s11 - s01 * s10;
  trans.set_size(2);
  // A singular summed weight matrix gives the zero pose rather than a division by zero.
  if (det == 0.0) {
    trans[0] = 0.0;
    trans[1] = 0.0;
    return;
  }
  trans[0] = (g0 * s11 - g1 * s01) / det;
  trans[1] = (g1 * s00 - g0 * s10) / det;
}

// Adds (tx, ty) to each point in the planar x-block/y-block layout. The point count is half the
// vector length.
static void trov_cog_2d_shift(trov_points& pts, double tx, double ty)
{
  const std::size_t n = pts.vector().size() / 2;
  double* x = pts.vector().data_block();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] += tx;
    y[i] += ty;
  }
}

void trov_align_cog_2d::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_cog_2d::applyTrans()", trans, static_cast<unsigned>(nTransParams()));
  trov_align_check_2d("trov_align_cog_2d::applyTrans()", pts);
  trov_cog_2d_shift(pts, trans[0], trans[1]);
}

void trov_align_cog_2d::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_cog_2d::applyInvTrans()", trans, static_cast<unsigned>(nTransParams()));
  trov_align_check_2d("trov_align_cog_2d::applyInvTrans()", pts);
  const std::size_t n = pts.vector().size() / 2;
  double* x = pts.vector().data_block();
  double* y = x + n;
  const double tx = trans[0], ty = trans[1];
  for (std::size_t i = 0; i < n; ++i) {
    x[i] -= tx;
    y[i] -= ty;
  }
}

trov_point trov_align_cog_2d::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_cog_2d::applyToPt()", trans, 2);
  return trov_point(pt.x + trans[0], pt.y + trans[1]);
}

trov_point trov_align_cog_2d::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose("trov_align_cog_2d::applyInvToPt()", trans, 2);
  return trov_point(pt.x - trans[0], pt.y - trans[1]);
}

void trov_align_cog_2d::calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts,
                                          const trov_points& target) const
{
  calcTrans(trans, pts, target);
  applyTrans(pts, trans);
}

void trov_align_cog_2d::setNormal(const trov_points& pts)
{
  normal_.set(pts.vector());
  // The centre is taken before the shift, so the reference ends with that point at the origin.
  const trov_point c = normal_.cog();
  trov_cog_2d_shift(normal_, -c.x, -c.y);
}

void trov_align_cog_2d::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(2);
  trans[0] = 0.0;
  trans[1] = 0.0;
}

double trov_align_cog_2d::scale(const vnl_vector<double>& trans) const
{
  trov_align_check_scale_pose("trov_align_cog_2d::scale()", trans, 2);
  // A translation has no scale, so the pose is only checked for size.
  return 1.0;
}

void trov_align_cog_2d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose("trov_align_cog_2d::composeWithDelta()", trans, 2);
  trov_align_check_pose("trov_align_cog_2d::composeWithDelta()", delta, 2);
  // Translations commute, so a delta is simply added, exactly as in compose.
  trans[0] += delta[0];
  trans[1] += delta[1];
}

void trov_align_cog_2d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose("trov_align_cog_2d::compose()", trans, 2);
  trov_align_check_pose("trov_align_cog_2d::compose()", other, 2);
  trans[0] += other[0];
  trans[1] += other[1];
}

void trov_align_cog_2d::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  trov_align_not_provided("trov_align_cog_2d::postCompose");
}

std::string trov_align_cog_2d::is_a() const { return "trov_align_cog_2d"; }

trov_aligner* trov_align_cog_2d::clone() const { return new trov_align_cog_2d(*this); }

void trov_align_cog_2d::print_summary(std::ostream& os) const { os << normal_.n_points() << " points in normal()"; }

void trov_align_cog_2d::b_write(vsl_b_ostream& bfs) const
{
  // The version number goes first, followed by the reference. b_read passes the whole stream to
  // trov_align_read_normal, which must read them back in this order.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
}

void trov_align_cog_2d::b_read(vsl_b_istream& bfs)
{
  trov_align_read_normal(bfs, "trov_align_cog_2d::b_read() ", normal_);
}
