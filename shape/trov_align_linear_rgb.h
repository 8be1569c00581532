#ifndef trov_align_linear_rgb_h_
#define trov_align_linear_rgb_h_
// trov_align_linear_rgb: gain and offset per colour channel of a colour texture vector held as a
// 1-d point set. The pose (a_R, b_R, a_G, b_G, a_B, b_B) maps a value x of channel c to
// a_c*x + b_c; the identity pose is (1, 0, 1, 0, 1, 0). Channel layout as trov_align_cog_rgb:
// m = N / 3 values per channel, three planes or interleaved when packed_rgb_ is set. Each channel
// of the reference texture has zero mean and unit sum of squares.

#include "trov_aligner.h"
#include "trov_points_1d.h"

class trov_align_linear_rgb : public trov_aligner
{
 public:
  trov_align_linear_rgb() = default;
  explicit trov_align_linear_rgb(bool packed_rgb) : packed_rgb_(packed_rgb) {}
  trov_align_linear_rgb(const trov_align_linear_rgb&) = default;
  trov_align_linear_rgb& operator=(const trov_align_linear_rgb&) = default;
  ~trov_align_linear_rgb() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 6; }
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  //: Warns and ignores the weights.
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Channel c becomes x*(1/a_c) - b_c*(1/a_c); 0 when a_c = 0.
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Warns and returns an all-zero point.
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  //: Warns and returns an all-zero point.
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  void alignToNormal(trov_points& pts) const override;
  void setNormal(const trov_points& pts) override;
  trov_points& normal() override { return normal_; }
  void identityTrans(vnl_vector<double>& trans) const override;
  //: a_R.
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
  bool tangent_plane() const { return tangent_plane_; }

 private:
  void calc_ab(const trov_points& pts, const trov_points& target, double ab[6], const char* where) const;
  void apply_inverse(trov_points& pts, const double ab[6]) const;

  trov_points_1d normal_;
  bool tangent_plane_ = false;
  bool packed_rgb_ = false;
};

#endif // trov_align_linear_rgb_h_
