#ifndef trov_align_abs_sum_1d_h_
#define trov_align_abs_sum_1d_h_
// trov_align_abs_sum_1d: gain of a texture vector held as a 1-d point set, from the sums of
// absolute values. The pose (s) maps a value x to s*x; the identity pose is (1). The reference
// texture has unit sum of absolute values.

#include "trov_aligner.h"
#include "trov_points_1d.h"

class trov_align_abs_sum_1d : public trov_aligner
{
 public:
  trov_align_abs_sum_1d() = default;
  trov_align_abs_sum_1d(const trov_align_abs_sum_1d&) = default;
  trov_align_abs_sum_1d& operator=(const trov_align_abs_sum_1d&) = default;
  ~trov_align_abs_sum_1d() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 1; }
  //: s = sum|t| / sum|x|, or sum|t| when the source sums to 0.
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  //: Divide pts by the sum of their absolute values (all 0 when that sum is 0).
  void alignToNormal(trov_points& pts) const override;
  void setNormal(const trov_points& pts) override;
  trov_points& normal() override { return normal_; }
  void identityTrans(vnl_vector<double>& trans) const override;
  double scale(const vnl_vector<double>& trans) const override;
  void composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const override;
  void compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const override;
  //: s := s' * s; the translation is ignored.
  void postCompose(vnl_vector<double>& trans, double s, trov_point t) const override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  trov_points_1d normal_;
};

#endif // trov_align_abs_sum_1d_h_
