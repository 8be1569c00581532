#ifndef trov_align_linear_1d_h_
#define trov_align_linear_1d_h_
// trov_align_linear_1d: gain and offset of a texture vector held as a 1-d point set. The pose
// (a, b) maps a value x to a*x + b; the identity pose is (1, 0). The reference texture has zero
// mean and unit sum of squares.
//
// Modes read from the record: tangent_plane_ (the gain is the dot product of the reference with
// the target, the offset the target's mean) and match_variance_ (the gain matches the spreads, the
// offset the means).

#include "trov_aligner.h"
#include "trov_points_1d.h"

class trov_align_linear_1d : public trov_aligner
{
 public:
  trov_align_linear_1d() = default;
  trov_align_linear_1d(const trov_align_linear_1d&) = default;
  trov_align_linear_1d& operator=(const trov_align_linear_1d&) = default;
  ~trov_align_linear_1d() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 2; }
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Values become x*(1/a) - b*(1/a); all 0 when a = 0.
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  //: Map pts by the inverse of the pose from the reference to pts.
  void alignToNormal(trov_points& pts) const override;
  //: Reference := pts with zero mean and unit sum of squares (all 0 for constant values).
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

  void set_match_variance(bool b) { match_variance_ = b; }
  bool match_variance() const { return match_variance_; }
  bool tangent_plane() const { return tangent_plane_; }

 private:
  //: (a, b) from pts to target by the rules of calcTrans.
  void calc_ab(const trov_points& pts, const trov_points& target, double& a, double& b, const char* where) const;

  trov_points_1d normal_;
  bool tangent_plane_ = false;
  bool match_variance_ = false;
};

#endif // trov_align_linear_1d_h_
