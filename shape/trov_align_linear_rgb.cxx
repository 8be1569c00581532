#include "trov_align_linear_rgb.h"

#include <cstdlib>
#include <iostream>

#include "trov_align_util.h"

trov_align_linear_rgb::~trov_align_linear_rgb() = default;

void trov_align_linear_rgb::calc_ab(const trov_points& pts, const trov_points& target, double ab[6],
                                    const char* where) const
{
  const int n = pts.n_points();
  if (target.n_points() != n)
    trov_align_size_error(where, n, target.n_points());
  const std::size_t m = static_cast<std::size_t>(n) / 3;
  const std::size_t stride = packed_rgb_ ? 3 : 1;
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();

  if (m == 0) {
    for (int i = 0; i < 6; ++i)
      ab[i] = 0.0;
    return;
  }

  const double* nd = normal_.vector().data_block();
  const std::size_t nm = normal_.vector().size() / 3;
  const bool tangent = tangent_plane_ && m > 1;
  if (tangent && normal_.vector().size() < 3 * m) {
    std::cerr << where << " normal() has " << normal_.vector().size() << " values, " << 3 * m << " required."
              << std::endl;
    std::abort();
  }

  for (std::size_t c = 0; c < 3; ++c) {
    const std::size_t start = packed_rgb_ ? c : c * m;
    const double* xc = x + start;
    // The source channel is a plane of the reference itself: its sum is 0, its sum of squares 1.
    const bool src_is_normal = nd != nullptr && (xc == nd || xc == nd + nm || xc == nd + 2 * nm);
    trov_align_linear_fit(xc, t + start, m, stride, tangent ? nd + start : nullptr, src_is_normal, false,
                          ab[2 * c], ab[2 * c + 1]);
  }
}

void trov_align_linear_rgb::apply_inverse(trov_points& pts, const double ab[6]) const
{
  const std::size_t m = pts.vector().size() / 3;
  if (m == 0)
    return;
  const std::size_t stride = packed_rgb_ ? 3 : 1;
  const std::size_t end = m * stride;
  double* d = pts.vector().data_block();
  for (std::size_t c = 0; c < 3; ++c) {
    double* dc = d + (packed_rgb_ ? c : c * m);
    const double a = ab[2 * c], b = ab[2 * c + 1];
    if (a == 0.0) {
      for (std::size_t i = 0; i < end; i += stride)
        dc[i] = 0.0;
      continue;
    }
    const double ia = 1.0 / a;
    const double k = b * ia;
    for (std::size_t i = 0; i < end; i += stride)
      dc[i] = dc[i] * ia - k;
  }
}

void trov_align_linear_rgb::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                      const trov_points& target) const
{
  double ab[6];
  calc_ab(pts, target, ab, "trov_align_linear_rgb::calcTrans() ");
  trans.set_size(6);
  for (unsigned i = 0; i < 6; ++i)
    trans[i] = ab[i];
}

void trov_align_linear_rgb::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                             const trov_points& target, const vnl_vector<double>& /*wts*/) const
{
  std::cerr << "trov_align_linear_rgb::calcTransWithWts() Not yet implemented." << std::endl
            << "Ignoring weights." << std::endl;
  calcTrans(trans, pts, target);
}

static void trov_linear_rgb_check_pose(const char* where, const vnl_vector<double>& trans)
{
  if (trans.size() == 6)
    return;
  std::cerr << where << " Require six transformation parameters. Given " << trans.size() << std::endl;
  std::abort();
}

void trov_align_linear_rgb::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_linear_rgb_check_pose("trov_align_linear_rgb::applyTrans", trans);
  const std::size_t m = pts.vector().size() / 3;
  if (m == 0)
    return;
  const std::size_t stride = packed_rgb_ ? 3 : 1;
  const std::size_t end = m * stride;
  double* d = pts.vector().data_block();
  for (std::size_t c = 0; c < 3; ++c) {
    double* dc = d + (packed_rgb_ ? c : c * m);
    const double a = trans[2 * c], b = trans[2 * c + 1];
    for (std::size_t i = 0; i < end; i += stride)
      dc[i] = a * dc[i] + b;
  }
}

void trov_align_linear_rgb::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_linear_rgb_check_pose("trov_align_linear_rgb::applyInvTrans", trans);
  apply_inverse(pts, trans.data_block());
}

trov_point trov_align_linear_rgb::applyToPt(const trov_point& /*pt*/, const vnl_vector<double>& /*trans*/) const
{
  std::cerr << "trov_align_linear_rgb::applyToPt() Probably called in wrong context." << std::endl;
  return trov_point();
}

trov_point trov_align_linear_rgb::applyInvToPt(const trov_point& /*pt*/, const vnl_vector<double>& /*trans*/) const
{
  std::cerr << "trov_align_linear_rgb::applyInvToPt() Probably called in wrong context." << std::endl;
  return trov_point();
}

void trov_align_linear_rgb::alignToNormal(trov_points& pts) const
{
  double ab[6];
  calc_ab(normal_, pts, ab, "trov_align_linear_rgb::alignToNormal() ");
  apply_inverse(pts, ab);
}

void trov_align_linear_rgb::setNormal(const trov_points& pts)
{
  normal_.set(pts.vector());
  const std::size_t m = normal_.vector().size() / 3;
  if (m == 0)
    return;
  const std::size_t stride = packed_rgb_ ? 3 : 1;
  double* d = normal_.vector().data_block();
  for (std::size_t c = 0; c < 3; ++c)
    trov_align_linear_normalise(d + (packed_rgb_ ? c : c * m), m, stride);
}

void trov_align_linear_rgb::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(6);
  for (unsigned c = 0; c < 3; ++c) {
    trans[2 * c] = 1.0;
    trans[2 * c + 1] = 0.0;
  }
}

double trov_align_linear_rgb::scale(const vnl_vector<double>& trans) const
{
  if (trans.size() != 6) {
    std::cerr << "trov_align_linear_rgb::scale() Require a 6 element vector." << std::endl;
    std::abort();
  }
  return trans[0];
}

void trov_align_linear_rgb::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_linear_rgb_check_pose("trov_align_linear_rgb::composeWithDelta", trans);
  trov_linear_rgb_check_pose("trov_align_linear_rgb::composeWithDelta", delta);
  for (unsigned c = 0; c < 3; ++c) {
    trans[2 * c + 1] = delta[2 * c + 1] * trans[2 * c] + trans[2 * c + 1];
    trans[2 * c] = (1.0 + delta[2 * c]) * trans[2 * c];
  }
}

void trov_align_linear_rgb::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_linear_rgb_check_pose("trov_align_linear_rgb::compose", trans);
  trov_linear_rgb_check_pose("trov_align_linear_rgb::compose", other);
  for (unsigned c = 0; c < 3; ++c) {
    trans[2 * c + 1] = other[2 * c + 1] * trans[2 * c] + trans[2 * c + 1];
    trans[2 * c] = other[2 * c] * trans[2 * c];
  }
}

void trov_align_linear_rgb::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  std::cerr << "trov_align_linear_rgb::postCompose NYI" << std::endl;
  std::abort();
}

std::string trov_align_linear_rgb::is_a() const { return "trov_align_linear_rgb"; }

trov_aligner* trov_align_linear_rgb::clone() const { return new trov_align_linear_rgb(*this); }

void trov_align_linear_rgb::print_summary(std::ostream& os) const
{
  if (tangent_plane_)
    os << " Align into tangent plane";
}

void trov_align_linear_rgb::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
  vsl_b_write(bfs, tangent_plane_);
  vsl_b_write(bfs, packed_rgb_);
}

void trov_align_linear_rgb::b_read(vsl_b_istream& bfs)
{
  if (!trov_align_read_version(bfs, "trov_align_linear_rgb::b_read() "))
    return;
  trov_points_1d normal;
  bool tangent_plane = false, packed_rgb = false;
  vsl_b_read(bfs, normal);
  vsl_b_read(bfs, tangent_plane);
  vsl_b_read(bfs, packed_rgb);
  if (!bfs)
    return;
  normal_ = normal;
  tangent_plane_ = tangent_plane;
  packed_rgb_ = packed_rgb;
}
