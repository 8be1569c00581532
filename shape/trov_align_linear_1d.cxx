/*
 * Fits and applies a 1-d gain-and-offset pose (a, b), which maps each value x to a*x + b, and
 * keeps a normalised reference. calc_ab is shared by calcTrans and alignToNormal. It calls
 * trov_align_linear_fit, optionally with the reference as the tangent direction and with a flag
 * saying whether pts is the reference itself. The weighted fit is coded here as a direct
 * least-squares solve. It handles 0 or 1 points specially and stops the program in tangent-plane
 * mode. Composition multiplies gains and carries offsets through the earlier gain, so the order of
 * composition matters.
 */
#include "trov_align_linear_1d.h"

#include <cstdlib>
#include <iostream>

#include "trov_align_util.h"

trov_align_linear_1d::~trov_align_linear_1d() = default;

void trov_align_linear_1d::calc_ab(const trov_points& pts, const trov_points& target, double& a, double& b,
                                   const char* where) const
{
  const int n = trov_align_check_sizes(where, pts, target);
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();
  const double* tangent = nullptr;
  // The tangent is used only with more than one point, and normal_ must hold at least n values
  // because the fit reads n of them.
  if (tangent_plane_ && n > 1) {
    trov_align_check_normal_size(where, normal_, static_cast<std::size_t>(n));  // the mode reads n of them
    tangent = normal_.vector().data_block();
  }
  // The flag passed to the fit is whether pts is the stored reference itself, which is true when
  // the call comes from alignToNormal.
  trov_align_linear_fit(x, t, static_cast<std::size_t>(n), 1, tangent, &pts == &normal_, match_variance_, a, b);
}

void trov_align_linear_1d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                     const trov_points& target) const
{
  double a, b;
  calc_ab(pts, target, a, b, "trov_align_linear_1d::calcTrans() ");
  trans.set_size(2);
  trans[0] = a;
  trans[1] = b;
}

void trov_align_linear_1d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                            const trov_points& target, const vnl_vector<double>& wts) const
{
  const int n = trov_align_check_sizes("trov_align_linear_1d::calcTransWithWts() ", pts, target);
  trans.set_size(2);
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();
  if (n == 0) {
    trans[0] = 0.0;
    trans[1] = 0.0;
    return;
  }
  // A single point is matched exactly by gain 1 and the offset t0 - x0.
  if (n == 1) {
    trans[0] = 1.0;
    trans[1] = t[0] - x[0];
    return;
  }
  // Tangent-plane mode is refused with a message and an abort, and only once more than one point
  // is present.
  if (tangent_plane_) {
    std::cerr << "trov_align_linear_1d::calcTransWithWts() Can't cope with tangent plane yet. Sorry." << std::endl;
    std::abort();
  }
  trov_align_check_wts("trov_align_linear_1d::calcTransWithWts()", wts, n);
  const double* w = wts.data_block();

  double W = 0.0, Swx = 0.0, Swxx = 0.0, Swt = 0.0, Swxt = 0.0;
  for (int i = 0; i < n; ++i) {
    const double wx = w[i] * x[i];
    W += w[i];
    Swx += wx;
    Swxx += wx * x[i];
    Swt += w[i] * t[i];
    Swxt += wx * t[i];
  }
  trans[0] = 0.0;
  trans[1] = 0.0;
  if (Swxx <= 0.0)
    return;
  // Solves the normal equations a*Swxx + b*Swx = Swxt and a*Swx + b*W = Swt. For example, x = (0,
  // 1), t = (1, 3) and unit weights give W = 2, Swx = 1, Swxx = 1, Swt = 4, Swxt = 3 and L = 1, so
  // a = 2 and b = 1, that is t = 2x + 1.
  const double L = W * Swxx - Swx * Swx;
  // Degenerate data leaves the pose at (0, 0), not at the identity (1, 0).
  if (L == 0.0)
    return;
  trans[0] = (W * Swxt - Swx * Swt) / L;
  trans[1] = (Swxx * Swt - Swx * Swxt) / L;
}

void trov_align_linear_1d::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_linear_1d::applyTrans", trans, 2, "two");
  trov_align_linear_map(pts.vector().data_block(), pts.vector().size(), 1, trans[0], trans[1]);
}

void trov_align_linear_1d::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_linear_1d::applyInvTrans", trans, 2, "two");
  trov_align_linear_inverse(pts.vector().data_block(), pts.vector().size(), 1, trans[0], trans[1]);
}

trov_point trov_align_linear_1d::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_linear_1d::applyToPt", trans, 2, "two");
  return trov_point(trans[0] * pt.x + trans[1]);
}

trov_point trov_align_linear_1d::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_linear_1d::applyInvToPt", trans, 2, "two");
  const double a = trans[0];
  if (a == 0.0)  // as applyInvTrans: a pose without gain maps onto 0
    return trov_point(0.0);
  return trov_point((pt.x - trans[1]) / a);
}

void trov_align_linear_1d::alignToNormal(trov_points& pts) const
{
  double a, b;
  calc_ab(normal_, pts, a, b, "trov_align_linear_1d::alignToNormal() ");
  // The fit maps normal_ onto pts, so applying its inverse brings pts into the reference frame.
  trov_align_linear_inverse(pts.vector().data_block(), pts.vector().size(), 1, a, b);
}

void trov_align_linear_1d::setNormal(const trov_points& pts)
{
  normal_.set(pts.vector());
  trov_align_linear_normalise(normal_.vector().data_block(), normal_.vector().size(), 1);
}

void trov_align_linear_1d::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(2);
  trans[0] = 1.0;
  trans[1] = 0.0;
}

double trov_align_linear_1d::scale(const vnl_vector<double>& trans) const
{
  trov_align_check_scale_pose("trov_align_linear_1d::scale()", trans, 2);
  // The gain is returned as it is, so the result can be negative.
  return trans[0];
}

void trov_align_linear_1d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose_count("trov_align_linear_1d::composeWithDelta", trans, 2, "two");
  trov_align_check_pose_count("trov_align_linear_1d::composeWithDelta", delta, 2, "two");
  // The offset is updated first because it needs the old gain. The delta acts before trans: a((1 +
  // da)x + db) + b.
  trans[1] = delta[1] * trans[0] + trans[1];
  trans[0] = (1.0 + delta[0]) * trans[0];
}

void trov_align_linear_1d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose_count("trov_align_linear_1d::compose", trans, 2, "two");
  trov_align_check_pose_count("trov_align_linear_1d::compose", other, 2, "two");
  // other acts before trans. trans (2, 1) with other (3, 4) gives gain 6 and offset 2*4 + 1 = 9,
  // so x = 1 maps to 15 in both forms.
  trans[1] = other[1] * trans[0] + trans[1];
  trans[0] = other[0] * trans[0];
}

void trov_align_linear_1d::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  trov_align_not_provided("trov_align_linear_1d::postCompose");
}

std::string trov_align_linear_1d::is_a() const { return "trov_align_linear_1d"; }

trov_aligner* trov_align_linear_1d::clone() const { return new trov_align_linear_1d(*this); }

void trov_align_linear_1d::print_summary(std::ostream& os) const
{
  if (tangent_plane_)
    os << " Align into tangent plane";
}

void trov_align_linear_1d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
  vsl_b_write(bfs, tangent_plane_);
  vsl_b_write(bfs, match_variance_);
}

void trov_align_linear_1d::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_align_linear_1d::b_read() "))
    return;
  trov_points_1d normal;
  bool tangent_plane = false, match_variance = false;
  vsl_b_read(bfs, normal);
  vsl_b_read(bfs, tangent_plane);
  vsl_b_read(bfs, match_variance);
  // The members change only when all three values were read successfully.
  if (!bfs)
    return;
  normal_ = normal;
  tangent_plane_ = tangent_plane;
  match_variance_ = match_variance;
}
