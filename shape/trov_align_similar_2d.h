#ifndef trov_align_similar_2d_h_
#define trov_align_similar_2d_h_
// trov_align_similar_2d: pose of a 2-d shape as a similarity. The pose (a, b, tx, ty) maps (x, y)
// to (a*x + b*y + tx, -b*x + a*y + ty); with scale s and angle A, a = s*cos A and b = -s*sin A.
// The identity pose is (1, 0, 0, 0).

#include "trov_aligner.h"
#include "trov_points_2d.h"

class trov_align_similar_2d : public trov_aligner
{
 public:
  trov_align_similar_2d() = default;
  trov_align_similar_2d(const trov_align_similar_2d&) = default;
  trov_align_similar_2d& operator=(const trov_align_similar_2d&) = default;
  ~trov_align_similar_2d() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 4; }
  //: Least-squares similarity from pts to target. A source whose points all coincide (or an
  //  empty one) gives a = 1, b = 0 with the centres of gravity matched.
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  //: Weighted least squares; all weights summing to 0 gives the identity pose.
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                          const vnl_matrix<double>* wt_mats) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Inverse mapping; a pose with a = b = 0 maps every point to the origin.
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  //: W := M' W M, M the linear part of the pose.
  void applyToWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const override;
  //: W := inv(M)' W inv(M).
  void applyInvWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const override;
  void calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const override;
  //: Reference := pts centred on the origin with unit root-mean-square radius.
  void setNormal(const trov_points& pts) override;
  trov_points& normal() override { return normal_; }
  void identityTrans(vnl_vector<double>& trans) const override;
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
  trov_points_2d normal_;
};

#endif // trov_align_similar_2d_h_
