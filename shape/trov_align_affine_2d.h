#ifndef trov_align_affine_2d_h_
#define trov_align_affine_2d_h_
// trov_align_affine_2d: pose of a 2-d shape as a general affine map. The pose (p0 .. p5) maps
// (x, y) to (p0*x + p1*y + p2, p3*x + p4*y + p5); the identity pose is (1, 0, 0, 0, 1, 0).

#include "trov_aligner.h"
#include "trov_points_2d.h"

class trov_align_affine_2d : public trov_aligner
{
 public:
  trov_align_affine_2d() = default;
  trov_align_affine_2d(const trov_align_affine_2d&) = default;
  trov_align_affine_2d& operator=(const trov_align_affine_2d&) = default;
  ~trov_align_affine_2d() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 6; }
  //: Least squares for each output coordinate, sums taken about the origin.
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Maps by the inverse pose, a singular pose taken as having determinant 1 (its adjugate).
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  //: As applyInvTrans for one point (determinant 0 taken as 1).
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  void calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const override;
  //: Reference := pts centred on the origin with unit root-mean-square radius.
  void setNormal(const trov_points& pts) override;
  trov_points& normal() override { return normal_; }
  void identityTrans(vnl_vector<double>& trans) const override;
  //: sqrt(|det|) of the linear part.
  double scale(const vnl_vector<double>& trans) const override;
  void composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const override;
  void compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const override;
  void postCompose(vnl_vector<double>& trans, double s, trov_point t) const override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  //: Solve the two 3x3 systems of a fit into trans.
  void solve(vnl_vector<double>& trans, const double K[3][3], const double gx[3], const double gy[3]) const;

  trov_points_2d normal_;
  //: Work vector: the inverse pose during applyInvTrans.
  mutable vnl_vector<double> inv_trans_;
};

#endif // trov_align_affine_2d_h_
