#ifndef trov_align_identity_h_
#define trov_align_identity_h_
// trov_align_identity, trov_align_identity_2d, trov_align_identity_1d: aligners whose pose has
// no parameters, for shape models fitted without any pose. They keep a reference point set,
// stored unchanged.

#include "trov_aligner.h"

class trov_align_identity : public trov_aligner
{
 public:
  //: No reference.
  trov_align_identity() = default;
  //: The reference is a clone of pts.
  explicit trov_align_identity(const trov_points& pts);
  trov_align_identity(const trov_align_identity& other);
  trov_align_identity& operator=(const trov_align_identity& other);
  ~trov_align_identity() override;

  //: The reference; aborts when there is none.
  const trov_points& normal() const override;
  int nTransParams() const override { return 0; }
  //: Leaves trans untouched.
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  //: trans becomes empty.
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  void calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const override;
  //: The reference becomes a clone of pts, unnormalised.
  void setNormal(const trov_points& pts) override;
  //: The reference; aborts when there is none.
  trov_points& normal() override;
  //: trans becomes empty.
  void identityTrans(vnl_vector<double>& trans) const override;
  //: 1, whatever trans holds.
  double scale(const vnl_vector<double>& trans) const override;
  void composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const override;
  void compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const override;
  void postCompose(vnl_vector<double>& trans, double s, trov_point t) const override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

  //: True when a reference is held.
  bool has_normal() const { return normal_ != nullptr; }

 protected:
  trov_points* normal_ = nullptr;
};

//: Identity aligner over 2-d point sets: the reference starts as an empty trov_points_2d.
class trov_align_identity_2d : public trov_align_identity
{
 public:
  trov_align_identity_2d();
  trov_align_identity_2d(const trov_align_identity_2d&) = default;
  trov_align_identity_2d& operator=(const trov_align_identity_2d&) = default;
  ~trov_align_identity_2d() override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
};

//: Identity aligner over 1-d point sets: the reference starts as an empty trov_points_1d.
class trov_align_identity_1d : public trov_align_identity
{
 public:
  trov_align_identity_1d();
  trov_align_identity_1d(const trov_align_identity_1d&) = default;
  trov_align_identity_1d& operator=(const trov_align_identity_1d&) = default;
  ~trov_align_identity_1d() override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
};

#endif // trov_align_identity_h_
