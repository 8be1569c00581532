#ifndef trov_align_zoom_2d_h_
#define trov_align_zoom_2d_h_
// trov_align_zoom_2d: pose of a 2-d shape as a uniform scale and a translation, without rotation.
// The pose (s, tx, ty) maps (x, y) to (s*x + tx, s*y + ty); the identity pose is (1, 0, 0).

#include "trov_aligner.h"
#include "trov_points_2d.h"

class trov_align_zoom_2d : public trov_aligner
{
 public:
  trov_align_zoom_2d() = default;
  trov_align_zoom_2d(const trov_align_zoom_2d&) = default;
  trov_align_zoom_2d& operator=(const trov_align_zoom_2d&) = default;
  ~trov_align_zoom_2d() override;

  const trov_points& normal() const override { return normal_; }
  int nTransParams() const override { return 3; }
  //: The scale is the ratio of the two shapes' radii (1 for a source without extent).
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  //: The scale is the length of the linear part of the weighted least-squares similarity.
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                          const vnl_matrix<double>* wt_mats) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  //: Inverse mapping; the pose s = 0 maps every point to the origin.
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  void calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const override;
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

 private:
  trov_points_2d normal_;
};

#endif // trov_align_zoom_2d_h_
