#ifndef trov_aligner_h_
#define trov_aligner_h_
// trov_aligner: computes and applies a pose, a small parameter vector whose meaning belongs to
// the aligner class that made it. calcTrans(trans, pts, target) finds the pose T with
// T(pts) close to target; applyTrans maps points by T, applyInvTrans by T's inverse.
//
// Poses compose from the right: compose(T, U) gives x -> T(U(x)). composeWithDelta(T, d) does the
// same with U the identity plus d, where each parameter that is 1 in the identity pose holds its
// deviation from 1.
//
// Weight matrices are passed as a pointer to a contiguous run of one 2x2 vnl_matrix<double> per
// point of pts, in point order.
//
// Every computing and applying operation is const. Two classes keep work buffers (the subset
// aligner its chosen points, the affine aligner its inverse pose), so one aligner object serves one
// fit at a time; each shape instance owns its own clone.

#include <iosfwd>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "trov_point.h"
#include "trov_points.h"

class trov_aligner
{
 public:
  trov_aligner() = default;
  trov_aligner(const trov_aligner&) = default;
  trov_aligner& operator=(const trov_aligner&) = default;
  virtual ~trov_aligner();

  //: The reference shape, in the aligner's normalised frame.
  virtual const trov_points& normal() const = 0;
  //: Number of pose parameters.
  virtual int nTransParams() const = 0;
  //: Why aligning point sets of n_points points (of the reference's dimension) would stop the
  //  program, or "" when it would not; a negative n_points asks only for the problems that no
  //  number of points avoids. The text follows the aligner's name. The base: never.
  virtual std::string points_problem(int n_points) const;
  //: Pose mapping pts onto target; trans is resized to nTransParams().
  virtual void calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                         const trov_points& target) const = 0;
  //: As calcTrans, with one weight per point.
  virtual void calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                                const vnl_vector<double>& wts) const = 0;
  //: As calcTrans, with one 2x2 weight matrix per point (wt_mats[0 .. pts.n_points()-1]).
  //  By default: warns and ignores the matrices.
  virtual void calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                                  const vnl_matrix<double>* wt_mats) const;
  //: Map pts in place by the pose.
  virtual void applyTrans(trov_points& pts, const vnl_vector<double>& trans) const = 0;
  //: Map pts in place by the inverse of the pose.
  virtual void applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const = 0;
  virtual trov_point applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const = 0;
  virtual trov_point applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const = 0;
  //: Transform one weight matrix in place. By default: warns and does nothing.
  virtual void applyToWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const;
  //: Transform one weight matrix in place the other way. By default: warns and does nothing.
  virtual void applyInvWtMat(vnl_matrix<double>& W, const vnl_vector<double>& trans) const;
  //: calcTrans(trans, pts, target), then applyTrans(pts, trans).
  virtual void calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const;
  //: Map pts into the reference frame: the inverse of the pose from normal() to pts.
  virtual void alignToNormal(trov_points& pts) const;
  //: The reference becomes the class's normalised form of pts.
  virtual void setNormal(const trov_points& pts) = 0;
  virtual trov_points& normal() = 0;
  //: Resize trans and write the identity pose.
  virtual void identityTrans(vnl_vector<double>& trans) const = 0;
  //: Scale factor of a pose.
  virtual double scale(const vnl_vector<double>& trans) const = 0;
  //: trans := trans o (identity + delta).
  virtual void composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const = 0;
  //: trans := trans o other (other applied first).
  virtual void compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const = 0;
  //: trans := x -> s * trans(x) + (t.x, t.y).
  virtual void postCompose(vnl_vector<double>& trans, double s, trov_point t) const = 0;
  virtual std::string is_a() const = 0;
  virtual trov_aligner* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_aligner& a);
void vsl_b_read(vsl_b_istream& bfs, trov_aligner& a);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_aligner* a);
//: Read through vsl_binary_loader<trov_aligner>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_aligner*& a);
//: Add a clone of a to the prototypes of vsl_binary_loader<trov_aligner>.
void vsl_add_to_binary_loader(const trov_aligner& a);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_aligner& a);
//: As above, or "No trov_aligner defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_aligner* a);
void vsl_print_summary(std::ostream& os, const trov_aligner& a);
void vsl_print_summary(std::ostream& os, const trov_aligner* a);

#endif // trov_aligner_h_
