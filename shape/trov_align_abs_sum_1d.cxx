/*
 * Fits, applies and composes a one-value gain pose (s) between 1-d value sets, taking s from sums
 * of absolute values rather than from a least-squares fit. calcTrans and calcTransWithWts produce
 * s, applyTrans and applyToPt multiply by it, and the inverse methods divide by it, mapping to 0
 * when s is 0. setNormal keeps the reference set normal_ at unit absolute sum through
 * alignToNormal.
 */
#include "trov_align_abs_sum_1d.h"

#include <cmath>

#include "trov_align_util.h"

trov_align_abs_sum_1d::~trov_align_abs_sum_1d() = default;

void trov_align_abs_sum_1d::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                      const trov_points& target) const
{
  // n is the point count returned by the size check; both sets are then read as flat arrays of n
  // values.
  const int n = trov_align_check_sizes("trov_align_abs_sum_1d::calcTrans() ", pts, target);
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();
  double sx = 0.0, st = 0.0;
  for (int i = 0; i < n; ++i) {
    sx += std::fabs(x[i]);
    st += std::fabs(t[i]);
  }
  trans.set_size(1);
  // Example: x = (1, -2, 1) sums to 4 and t = (2, 2, -4) to 8, giving s = 2. A source summing to 0
  // yields s = sum|t|, so the result stays finite.
  trans[0] = sx > 0.0 ? st / sx : st;
}

void trov_align_abs_sum_1d::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                             const trov_points& target, const vnl_vector<double>& wts) const
{
  const int n = trov_align_check_sizes("trov_align_abs_sum_1d::calcTransWithWts() ", pts, target);
  // Same ratio with each absolute value weighted by w[i]; with all weights 1 it equals calcTrans.
  trov_align_check_wts("trov_align_abs_sum_1d::calcTransWithWts()", wts, n);
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();
  const double* w = wts.data_block();
  double sx = 0.0, st = 0.0;
  for (int i = 0; i < n; ++i) {
    sx += w[i] * std::fabs(x[i]);
    st += w[i] * std::fabs(t[i]);
  }
  trans.set_size(1);
  trans[0] = sx > 0.0 ? st / sx : st;
}

static void trov_abs_sum_scale(vnl_vector<double>& v, double s)
{
  double* d = v.data_block();
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i)
    d[i] *= s;
}

void trov_align_abs_sum_1d::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::applyTrans", trans, 1, "one");
  trov_abs_sum_scale(pts.vector(), trans[0]);
}

void trov_align_abs_sum_1d::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::applyInvTrans", trans, 1, "one");
  const double s = trans[0];
  // A zero gain has no inverse, so the points are multiplied by 0 and all become 0, matching
  // applyInvToPt.
  trov_abs_sum_scale(pts.vector(), s != 0.0 ? 1.0 / s : 0.0);
}

trov_point trov_align_abs_sum_1d::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::applyToPt", trans, 1, "one");
  return trov_point(trans[0] * pt.x);
}

trov_point trov_align_abs_sum_1d::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::applyInvToPt", trans, 1, "one");
  const double s = trans[0];
  if (s == 0.0)  // as applyInvTrans: a pose without gain maps onto 0
    return trov_point(0.0);
  return trov_point(pt.x / s);
}

void trov_align_abs_sum_1d::alignToNormal(trov_points& pts) const
{
  double* d = pts.vector().data_block();
  const std::size_t n = pts.vector().size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    sum += std::fabs(d[i]);
  // An all-zero set stays at 0 instead of being divided by a zero sum.
  if (sum == 0.0) {
    for (std::size_t i = 0; i < n; ++i)
      d[i] = 0.0;
    return;
  }
  // Example: (2, -1, 1) sums to 4 and becomes (0.5, -0.25, 0.25).
  for (std::size_t i = 0; i < n; ++i)
    d[i] /= sum;
}

void trov_align_abs_sum_1d::setNormal(const trov_points& pts)
{
  normal_.set(pts.vector());
  // Normalised after the copy, so normal() holds a set of unit absolute sum, or all zeros.
  alignToNormal(normal_);
}

void trov_align_abs_sum_1d::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(1);
  trans[0] = 1.0;
}

double trov_align_abs_sum_1d::scale(const vnl_vector<double>& trans) const
{
  trov_align_check_scale_pose("trov_align_abs_sum_1d::scale()", trans, 1);
  return trans[0];
}

void trov_align_abs_sum_1d::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::composeWithDelta", trans, 1, "one");
  trov_align_check_pose_count("trov_align_abs_sum_1d::composeWithDelta", delta, 1, "one");
  // delta is relative to the current gain: s = 2 with delta 0.1 gives 2.2.
  trans[0] = (1.0 + delta[0]) * trans[0];
}

void trov_align_abs_sum_1d::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::compose", trans, 1, "one");
  trov_align_check_pose_count("trov_align_abs_sum_1d::compose", other, 1, "one");
  // Gains multiply, so swapping trans and other gives the same result.
  trans[0] = other[0] * trans[0];
}

void trov_align_abs_sum_1d::postCompose(vnl_vector<double>& trans, double s, trov_point /*t*/) const
{
  trov_align_check_pose_count("trov_align_abs_sum_1d::postCompose", trans, 1, "one");
  // Only the gain changes; a 1-d gain pose has no translation to take t.
  trans[0] = s * trans[0];
}

std::string trov_align_abs_sum_1d::is_a() const { return "trov_align_abs_sum_1d"; }

trov_aligner* trov_align_abs_sum_1d::clone() const { return new trov_align_abs_sum_1d(*this); }

void trov_align_abs_sum_1d::print_summary(std::ostream& /*os*/) const {}

void trov_align_abs_sum_1d::b_write(vsl_b_ostream& bfs) const
{
  // The version number goes before the normal set; b_read leaves both to trov_align_read_normal.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
}

void trov_align_abs_sum_1d::b_read(vsl_b_istream& bfs)
{
  trov_align_read_normal(bfs, "trov_align_abs_sum_1d::b_read() ", normal_);
}
