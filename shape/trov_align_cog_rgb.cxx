/*
 * Fits and applies a separate additive offset to each of the three colour channels of a 1-d
 * texture vector, and keeps a reference whose channels each have zero mean.
 * trov_align_for_channels splits a vector into per-channel runs and calls a lambda once per
 * channel with (channel, start, count m, stride). Each lambda here walks m values from start, one
 * every stride elements. calc_offsets and apply_offsets carry the offset math, and the public fit,
 * apply and align methods only pack, negate or unpack the three offsets. packed_rgb_ decides the
 * layout the helper splits by, and it is saved with the reference.
 */
#include "trov_align_cog_rgb.h"

#include "trov_align_util.h"

trov_align_cog_rgb::~trov_align_cog_rgb() = default;

void trov_align_cog_rgb::calc_offsets(const trov_points& pts, const trov_points& target, double o[3],
                                      const char* where) const
{
  const int n = trov_align_check_sizes(where, pts, target);
  o[0] = o[1] = o[2] = 0.0;
  const double* x = pts.vector().data_block();
  const double* t = target.vector().data_block();
  // end = m * stride, so the loop visits exactly m values. For example, with m = 2, stride 3 and
  // start 1 it reads indices 1 and 4.
  auto offset = [&](std::size_t c, std::size_t start, std::size_t m, std::size_t stride) {
    const std::size_t end = m * stride;
    const double* xc = x + start;
    const double* tc = t + start;
    double sx = 0.0, st = 0.0;
    for (std::size_t i = 0; i < end; i += stride) {
      sx += xc[i];
      st += tc[i];
    }
    // The offset is the difference of the two channel means. Target values (4, 6) against source
    // values (1, 1) give o = (10 - 2) / 2 = 4.
    o[c] = (st - sx) / m;
  };
  trov_align_for_channels(static_cast<std::size_t>(n), packed_rgb_, offset);
}

void trov_align_cog_rgb::apply_offsets(trov_points& pts, const double o[3]) const
{
  double* d = pts.vector().data_block();
  auto shift = [&](std::size_t c, std::size_t start, std::size_t m, std::size_t stride) {
    const std::size_t end = m * stride;
    double* dc = d + start;
    for (std::size_t i = 0; i < end; i += stride)
      dc[i] += o[c];
  };
  trov_align_for_channels(pts.vector().size(), packed_rgb_, shift);
}

void trov_align_cog_rgb::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                   const trov_points& target) const
{
  double o[3];
  calc_offsets(pts, target, o, "trov_align_cog_rgb::calcTrans() ");
  trans.set_size(3);
  trans[0] = o[0];
  trans[1] = o[1];
  trans[2] = o[2];
}

void trov_align_cog_rgb::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                          const trov_points& target, const vnl_vector<double>& /*wts*/) const
{
  trov_align_ignoring_weights("trov_align_cog_rgb::calcTransWithWts()");
  // Weights are dropped: the result is the same as the unweighted fit.
  calcTrans(trans, pts, target);
}

void trov_align_cog_rgb::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_cog_rgb::applyTrans", trans, 3, "three");
  const double o[3] = {trans[0], trans[1], trans[2]};
  apply_offsets(pts, o);
}

void trov_align_cog_rgb::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  trov_align_check_pose_count("trov_align_cog_rgb::applyInvTrans", trans, 3, "three");
  // The inverse of adding o is adding -o, so both directions share apply_offsets.
  const double o[3] = {-trans[0], -trans[1], -trans[2]};
  apply_offsets(pts, o);
}

trov_point trov_align_cog_rgb::applyToPt(const trov_point& /*pt*/, const vnl_vector<double>& /*trans*/) const
{
  return trov_align_wrong_context("trov_align_cog_rgb::applyToPt()");
}

trov_point trov_align_cog_rgb::applyInvToPt(const trov_point& /*pt*/, const vnl_vector<double>& /*trans*/) const
{
  return trov_align_wrong_context("trov_align_cog_rgb::applyInvToPt()");
}

void trov_align_cog_rgb::alignToNormal(trov_points& pts) const
{
  double o[3];
  // This yields, per channel, the mean of pts minus the mean of normal_. Because setNormal leaves
  // each channel of normal_ with zero mean, o is just the channel means of pts, and negating o
  // centres each channel of pts.
  calc_offsets(normal_, pts, o, "trov_align_cog_rgb::alignToNormal() ");
  o[0] = -o[0];
  o[1] = -o[1];
  o[2] = -o[2];
  apply_offsets(pts, o);
}

void trov_align_cog_rgb::setNormal(const trov_points& pts)
{
  normal_.set(pts.vector());
  double* d = normal_.vector().data_block();
  auto centre = [&](std::size_t /*c*/, std::size_t start, std::size_t m, std::size_t stride) {
    const std::size_t end = m * stride;
    double* dc = d + start;
    double s = 0.0;
    for (std::size_t i = 0; i < end; i += stride)
      s += dc[i];
    // The mean is taken over all m values before any is changed. The second loop then subtracts
    // that single value from each.
    const double mean = s / m;
    for (std::size_t i = 0; i < end; i += stride)
      dc[i] -= mean;
  };
  trov_align_for_channels(normal_.vector().size(), packed_rgb_, centre);
}

void trov_align_cog_rgb::identityTrans(vnl_vector<double>& trans) const
{
  trans.set_size(3);
  trans.fill(0.0);
}

double trov_align_cog_rgb::scale(const vnl_vector<double>& trans) const
{
  trov_align_check_scale_pose("trov_align_cog_rgb::scale()", trans, 3);
  return 1.0;
}

void trov_align_cog_rgb::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  // Offsets add, so a delta composes exactly like any other pose.
  compose(trans, delta);
}

void trov_align_cog_rgb::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  trov_align_check_pose_count("trov_align_cog_rgb::compose", trans, 3, "three");
  trov_align_check_pose_count("trov_align_cog_rgb::compose", other, 3, "three");
  for (unsigned i = 0; i < 3; ++i)
    trans[i] += other[i];
}

void trov_align_cog_rgb::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const
{
  trov_align_not_provided("trov_align_cog_rgb::postCompose");
}

std::string trov_align_cog_rgb::is_a() const { return "trov_align_cog_rgb"; }

trov_aligner* trov_align_cog_rgb::clone() const { return new trov_align_cog_rgb(*this); }

void trov_align_cog_rgb::print_summary(std::ostream& os) const
{
  if (packed_rgb_)
    os << " Assume packed RGB";
  else
    os << " Assume R,G,B planes";
}

void trov_align_cog_rgb::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, normal_);
  vsl_b_write(bfs, packed_rgb_);
}

void trov_align_cog_rgb::b_read(vsl_b_istream& bfs)
{
  // The values are read into locals and copied into the members only when the stream is still
  // good, so a failed read leaves the aligner unchanged.
  if (!trov_read_version(bfs, "trov_align_cog_rgb::b_read() "))
    return;
  trov_points_1d normal;
  bool packed_rgb = false;
  vsl_b_read(bfs, normal);
  vsl_b_read(bfs, packed_rgb);
  if (!bfs)
    return;
  normal_ = normal;
  packed_rgb_ = packed_rgb;
}
