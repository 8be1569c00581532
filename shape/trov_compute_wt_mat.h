#ifndef trov_compute_wt_mat_h_
#define trov_compute_wt_mat_h_
// trov_compute_wt_mat: turns a point's normal direction and its scalar weight into the weight
// matrix that a matrix-weighted shape fit expects. A caller that fits with weight matrices builds
// one per point with a computer and passes them in.

#include <iosfwd>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_io.h>

#include "trov_point.h"

class trov_compute_wt_mat
{
 public:
  trov_compute_wt_mat() = default;
  trov_compute_wt_mat(const trov_compute_wt_mat&) = default;
  trov_compute_wt_mat& operator=(const trov_compute_wt_mat&) = default;
  virtual ~trov_compute_wt_mat();

  //: W := the weight matrix of a point with unit normal (normal.x, normal.y) and weight w.
  //  W is resized by the call.
  virtual void calc_wt_mat(vnl_matrix<double>& W, const trov_point& normal, double w) const = 0;

  //: Class name ("trov_compute_wt_mat" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_compute_wt_mat* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: 2x2 matrices w (a I + (1 - 2a) n n'), a being the share of the weight kept along the tangent:
//  the weight along the normal is w (1 - a), across it w a.
class trov_compute_wt_mat_2d : public trov_compute_wt_mat
{
 public:
  trov_compute_wt_mat_2d() = default;
  ~trov_compute_wt_mat_2d() override;

  void calc_wt_mat(vnl_matrix<double>& W, const trov_point& normal, double w) const override;

  //: The share of the weight kept along the tangent (0.01 by default).
  double tangent_wt() const { return tangent_wt_; }
  void set_tangent_wt(double a) { tangent_wt_ = a; }

  std::string is_a() const override;
  trov_compute_wt_mat* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1, then the tangent weight as a double.
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  double tangent_wt_ = 0.01;
};

//: 1x1 matrices [w]; the normal is not read.
class trov_compute_wt_mat_1d : public trov_compute_wt_mat
{
 public:
  trov_compute_wt_mat_1d() = default;
  ~trov_compute_wt_mat_1d() override;

  void calc_wt_mat(vnl_matrix<double>& W, const trov_point& normal, double w) const override;

  std::string is_a() const override;
  trov_compute_wt_mat* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1 only.
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_wt_mat& c);
void vsl_b_read(vsl_b_istream& bfs, trov_compute_wt_mat& c);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_wt_mat* c);
//: Read through vsl_binary_loader<trov_compute_wt_mat>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_compute_wt_mat*& c);
//: Add a clone of c to the prototypes of vsl_binary_loader<trov_compute_wt_mat>.
void vsl_add_to_binary_loader(const trov_compute_wt_mat& c);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_compute_wt_mat& c);
//: As above, or "No trov_compute_wt_mat defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_compute_wt_mat* c);
void vsl_print_summary(std::ostream& os, const trov_compute_wt_mat& c);
void vsl_print_summary(std::ostream& os, const trov_compute_wt_mat* c);

#endif // trov_compute_wt_mat_h_
