#ifndef trov_align_cog_rgb_h_
#define trov_align_cog_rgb_h_
// trov_align_cog_rgb: offset per colour channel of a colour texture vector held as a 1-d point
// set. The pose (o_R, o_G, o_B) adds o_c to every value of channel c; the identity pose is
// (0, 0, 0). A vector of N values holds m = N / 3 values per channel (a remainder is never read or
// changed): three consecutive planes, or interleaved (R, G, B, R, G, B, ...) when packed_rgb_ is set.

#include "trov_aligner.h"
#include "trov_points_1d.h"

class trov_align_cog_rgb : public trov_aligner
{
 public:
  trov_align_cog_rgb() = default;
  explicit trov_align_cog_rgb(bool packed_rgb) : packed_rgb_(packed_rgb) {}
  trov_align_cog_rgb(const trov_align_cog_rgb&) = default;
  trov_align_cog_rgb& operator=(const trov_align_cog_rgb&) = default;
  ~trov_align_cog_rgb() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 3; }
  //: o_c = (sum of target channel c - sum of source channel c) / m.
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  //: Warns and ignores the weights.
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Warns and returns an all-zero point.
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  //: Warns and returns an all-zero point.
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  void alignToNormal(trov_points& pts) const override;
  //: Reference := pts with each channel's mean subtracted.
  void setNormal(const trov_points& pts) override;
  trov_points& normal() override { return normal_; }
  void identityTrans(vnl_vector<double>& trans) const override;
  double scale(const vnl_vector<double>& trans) const override;
  void composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const override;
  void compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const override;
  //: Not provided: aborts.
  void postCompose(vnl_vector<double>& trans, double s, trov_point t) const override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

  void set_packed_rgb(bool b) { packed_rgb_ = b; }
  bool packed_rgb() const { return packed_rgb_; }

 private:
  void calc_offsets(const trov_points& pts, const trov_points& target, double o[3], const char* where) const;
  void apply_offsets(trov_points& pts, const double o[3]) const;

  trov_points_1d normal_;
  bool packed_rgb_ = false;
};

#endif // trov_align_cog_rgb_h_
