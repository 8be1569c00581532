/*
 * Fits, applies, inverts and chains a gain and offset for each colour channel. Every per-channel
 * step goes through trov_align_for_channels, which hands a lambda the channel index, the first
 * offset, the value count and the stride for the chosen layout. calc_ab is the only fitting path:
 * calcTrans copies its six numbers out, and alignToNormal passes them to apply_inverse. setNormal
 * sets the reference by normalising each channel in place, and calc_ab reads it when
 * tangent_plane_ is on. b_write writes version, reference, tangent_plane_ and packed_rgb_ in the
 * order b_read expects.
 */
#include "trov_align_linear_rgb.h"

#include "trov_align_util.h"

trov_align_linear_rgb::~trov_align_linear_rgb() = default;

void trov_align_linear_rgb::calc_ab(const trov_points& pts, const trov_points& target, double ab[6],
                                    const char* where) const
{
  const int n = trov_align_check_sizes(where, pts, target);
  // Integer division of the total value count; for n = 30 each channel has 10 values.
  const std::size_t per_channel = static_cast<std::size_t>(n) / 3;
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();
  for (int i = 0; i < 6; ++i)
    ab[i] = 0.0;

  const double* nd = normal_.vector().data_block();
  const std::size_t nm = normal_.vector().size() / 3;
  // Tangent fitting needs more than one value per channel. With a single value the plain fit is
  // used, and only the tangent case requires a reference of exactly 3 * per_channel values.
  const bool tangent = tangent_plane_ && per_channel > 1;
  if (tangent)
    trov_align_check_normal_size(where, normal_, 3 * per_channel);

  auto fit = [&](std::size_t c, std::size_t start, std::size_t m, std::size_t stride) {
    const double* xc = x + start;
    // The source channel is a plane of the reference itself: its sum is 0, its sum of squares 1.
    const bool src_is_normal = nd != nullptr && (xc == nd || xc == nd + nm || xc == nd + 2 * nm);
    // The gain goes to ab[2c] and the offset to ab[2c+1]. The tangent reference is the matching
    // channel of the reference, read at the same start and stride as the data.
    trov_align_linear_fit(xc, t + start, m, stride, tangent ? nd + start : nullptr, src_is_normal, false,
                          ab[2 * c], ab[2 * c + 1]);
  };
  trov_align_for_channels(static_cast<std::size_t>(n), packed_rgb_, fit);
}

void trov_align_linear_rgb::apply_inverse(trov_points& pts, const double ab[6]) const
{
  double* d = pts.vector().data_block();
  auto inverse = [&](std::size_t c, std::size_t start, std::size_t m, std::size_t stride) {
    trov_align_linear_inverse(d + start, m, stride, ab[2 * c], ab[2 * c + 1]);
  };
  trov_align_for_channels(pts.vector().size(), packed_rgb_, inverse);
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
  trov_align_ignoring_weights("trov_align_linear_rgb::calcTransWithWts()");
  calcTrans(trans, pts, target);
}

void trov_align_linear_rgb::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_linear_rgb::applyTrans", trans, 6, "six");
  double* d = pts.vector().data_block();
  auto map = [&](std::size_t c, std::size_t start, std::size_t m, std::size_t stride) {
    // Each value x of channel c becomes trans[2c]*x + trans[2c+1].
    trov_align_linear_map(d + start, m, stride, trans[2 * c], trans[2 * c + 1]);
  };
  trov_align_for_channels(pts.vector().size(), packed_rgb_, map);
}

void trov_align_linear_rgb::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_linear_rgb::applyInvTrans", trans, 6, "six");
  apply_inverse(pts, trans.data_block());
}

trov_point trov_align_linear_rgb::applyToPt(const trov_point& /*pt*/, const vnl_vector<double>& /*trans*/) const
{
  return trov_align_wrong_context("trov_align_linear_rgb::applyToPt()");
}

trov_point trov_align_linear_rgb::applyInvToPt(const trov_point& /*pt*/, const vnl_vector<double>& /*trans*/) const
{
  return trov_align_wrong_context("trov_align_linear_rgb::applyInvToPt()");
}

void trov_align_linear_rgb::alignToNormal(trov_points& pts) const
{
  double ab[6];
  // The pose is fitted from the reference to pts, and pts is then mapped by its inverse, so each
  // channel of pts is brought back to the reference's gain and offset.
  calc_ab(normal_, pts, ab, "trov_align_linear_rgb::alignToNormal() ");
  apply_inverse(pts, ab);
}

void trov_align_linear_rgb::setNormal(const trov_points& pts)
{
  // The values are copied first and normalised in place on the copy, so pts itself is left
  // unchanged.
  normal_.set(pts.vector());
  double* d = normal_.vector().data_block();
  auto normalise = [&](std::size_t /*c*/, std::size_t start, std::size_t m, std::size_t stride) {
    trov_align_linear_normalise(d + start, m, stride);
  };
  trov_align_for_channels(normal_.vector().size(), packed_rgb_, normalise);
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
  trov_align_check_scale_pose("trov_align_linear_rgb::scale()", trans, 6);
  // Only the red gain is returned; the green and blue gains play no part.
  return trans[0];
}

void trov_align_linear_rgb::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  trov_align_check_pose_count("trov_align_linear_rgb::composeWithDelta", trans, 6, "six");
  trov_align_check_pose_count("trov_align_linear_rgb::composeWithDelta", delta, 6, "six");
  for (unsigned c = 0; c < 3; ++c) {
    // The offset is updated first because it needs the old gain. For a = 2, b = 3 and delta (0.5,
    // 1): b = 1*2 + 3 = 5, then a = 1.5*2 = 3.
    trans[2 * c + 1] = delta[2 * c + 1] * trans[2 * c] + trans[2 * c + 1];
    trans[2 * c] = (1.0 + delta[2 * c]) * trans[2 * c];
  }
}

void trov_align_linear_rgb::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose_count("trov_align_linear_rgb::compose", trans, 6, "six");
  trov_align_check_pose_count("trov_align_linear_rgb::compose", other, 6, "six");
  for (unsigned c = 0; c < 3; ++c) {
    // trans becomes trans after other: a1*(a2*x + b2) + b1. The offset b2*a1 + b1 must again be
    // formed before the gain is overwritten.
    trans[2 * c + 1] = other[2 * c + 1] * trans[2 * c] + trans[2 * c + 1];
    trans[2 * c] = other[2 * c] * trans[2 * c];
  }
}

void trov_align_linear_rgb::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  trov_align_not_provided("trov_align_linear_rgb::postCompose");
}

std::string trov_align_linear_rgb::is_a() const { return "trov_align_linear_rgb"; }

trov_aligner* trov_align_linear_rgb::clone() const { return new trov_align_linear_rgb(*this); }

void trov_align_linear_rgb::print_summary(std::ostream& os) const
{
  // Nothing is printed unless tangent fitting is on.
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
  if (!trov_read_version(bfs, "trov_align_linear_rgb::b_read() "))
    return;
  trov_points_1d normal;
  bool tangent_plane = false, packed_rgb = false;
  vsl_b_read(bfs, normal);
  vsl_b_read(bfs, tangent_plane);
  vsl_b_read(bfs, packed_rgb);
  // Fields are read into locals and copied in only when the whole record was read, so a failed
  // read leaves the aligner as it was.
  if (!bfs)
    return;
  normal_ = normal;
  tangent_plane_ = tangent_plane;
  packed_rgb_ = packed_rgb;
}
