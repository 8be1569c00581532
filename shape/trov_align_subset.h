#ifndef trov_align_subset_h_
#define trov_align_subset_h_
// trov_align_subset: wraps another aligner and calculates the pose from a chosen subset of the
// points (a list of point indices, in the order in which they are used), while applying the pose
// to all points. The pose is that of the wrapped aligner.

#include <memory>
#include <vector>

#include "trov_aligner.h"

class trov_align_subset : public trov_aligner
{
 public:
  //: Largest depth to which subset aligners may wrap subset aligners in a record.
  static const unsigned max_nesting = 32;

  trov_align_subset() = default;
  //: Wraps a clone of aligner, with an empty subset.
  explicit trov_align_subset(const trov_aligner& aligner);
  //: Wraps a clone of aligner and uses the given subset.
  trov_align_subset(const trov_aligner& aligner, const std::vector<unsigned>& subset);
  trov_align_subset(const trov_align_subset& other);
  trov_align_subset& operator=(const trov_align_subset& other);
  ~trov_align_subset() override;

  //: Wrap a clone of aligner (unless it is the object already wrapped) and use subset; the
  //  reference and work sets become clones of aligner.normal(). When memory runs out, the
  //  aligner is left as it was.
  void set(const trov_aligner& aligner, const std::vector<unsigned>& subset);
  //: Replace the index list only.
  void set_subset(const std::vector<unsigned>& subset) { subset_ = subset; }
  const std::vector<unsigned>& subset() const { return subset_; }
  //: The wrapped aligner, or null.
  const trov_aligner* aligner() const { return aligner_; }

  //: The full reference shape, normalised over all its points.
  const trov_points& normal() const override;
  int nTransParams() const override;
  //: No wrapped aligner, an index that names no point of n_points (not asked for a negative
  //  n_points), or the wrapped aligner's problem with the chosen points.
  std::string points_problem(int n_points) const override;
  //: The wrapped aligner's pose from the chosen points of pts to the chosen points of target.
  void calcTrans(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target) const override;
  void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                        const vnl_vector<double>& wts) const override;
  //: Not provided: warns and leaves trans unchanged.
  void calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                          const vnl_matrix<double>* wt_mats) const override;
  void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const override;
  trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const override;
  void calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const override;
  //: The wrapped aligner normalises pts; normal() keeps that full shape; the wrapped aligner's
  //  reference becomes the chosen points of it, normalised again. When memory runs out, the
  //  aligner is left as it was.
  void setNormal(const trov_points& pts) override;
  trov_points& normal() override;
  void identityTrans(vnl_vector<double>& trans) const override;
  double scale(const vnl_vector<double>& trans) const override;
  void composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const override;
  void compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const override;
  void postCompose(vnl_vector<double>& trans, double s, trov_point t) const override;
  std::string is_a() const override;
  trov_aligner* clone() const override;
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the wrapped aligner and the index list (a record may wrap none). A record whose
  //  wrapped aligner could align nothing (trov_aligner::points_problem, such as a subset aligner
  //  wrapping none), or whose subset aligners wrap one another more than max_nesting deep, puts the
  //  stream into its bad state with an "I/O ERROR: " message and leaves the aligner as it was, as a
  //  record that cannot be read does (and so does a read that runs out of memory).
  void b_read(vsl_b_istream& bfs) override;

 private:
  //: The wrapped aligner; aborts naming op when there is none.
  const trov_aligner& inner(const char* op) const;
  //: dst := the chosen points of src (dst keeps its class).
  void choose_points(trov_points& dst, const trov_points& src, const char* op) const;
  //: The reference and the two work sets: clones of a wrapped aligner's normal().
  struct sets_type
  {
    std::unique_ptr<trov_points> normal, pts_subset, target_subset;
  };
  //: Clones of aligner->normal() (none when aligner is null).
  static sets_type sets_for(const trov_aligner* aligner);
  //: Takes the sets made by sets_for; the ones held before go with sets.
  void take_sets(sets_type& sets) noexcept;

  std::vector<unsigned> subset_;
  trov_aligner* aligner_ = nullptr;
  trov_points* normal_ = nullptr;
  trov_points* pts_subset_ = nullptr;
  trov_points* target_subset_ = nullptr;
  mutable vnl_vector<double> wts_subset_;
};

#endif // trov_align_subset_h_
