#ifndef trov_factor_est_base_h_
#define trov_factor_est_base_h_
//:
// \file
// \brief trov_factor_est_base: relates data vectors to one scalar factor per example by a
// one-factor linear model, data = mean + loading * factor, learnt from examples. Given a data
// vector it estimates the factor; given a factor it gives the data vector. The implementation is
// trov_factor_est.

#include <iosfwd>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <ozb_stats_1d.h>

class trov_factor_est_base
{
 public:
  trov_factor_est_base() = default;
  trov_factor_est_base(const trov_factor_est_base&) = default;
  trov_factor_est_base& operator=(const trov_factor_est_base&) = default;
  virtual ~trov_factor_est_base();

  //: Learns the model from the columns of data (one training vector each) and one factor per
  //  column.
  virtual void build(const vnl_matrix<double>& data, const vnl_vector<double>& factors) = 0;
  //: The factor estimated for the data vector x.
  virtual double factor(const vnl_vector<double>& x) const = 0;
  //: out := the data vector of factor f; returns out.
  virtual const vnl_vector<double>& data_vector(vnl_vector<double>& out, double f) const = 0;
  //: Sets the model from a mean and a loading vector.
  virtual void set(const vnl_vector<double>& mean, const vnl_vector<double>& loading) = 0;
  //: The mean and the loading vector.
  virtual void get_params(vnl_vector<double>& mean, vnl_vector<double>& loading) const = 0;
  //: The mean and the loading vector (as get_params).
  virtual void params(vnl_vector<double>& mean, vnl_vector<double>& loading) const = 0;
  //: Returns the factor f estimated for x; residual := x - mean - loading * f.
  virtual double factor_and_residual(vnl_vector<double>& residual, const vnl_vector<double>& x) const = 0;
  //: Statistics of the factors seen by build.
  virtual const ozb_stats_1d& factor_stats() const = 0;
  virtual void set_factor_stats(const ozb_stats_1d& stats) = 0;
  //: Writes the parameters as text to the file path; false when it cannot be written (the file
  //  that was there is then left as it was).
  virtual bool save_params(const std::string& path) const = 0;

  //: Class name, also written into binary streams ("trov_factor_est_base" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_factor_est_base* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_factor_est_base& e);
void vsl_b_read(vsl_b_istream& bfs, trov_factor_est_base& e);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_factor_est_base* e);
//: Read through vsl_binary_loader<trov_factor_est_base>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_factor_est_base*& e);
//: Add a clone of e to the prototypes of vsl_binary_loader<trov_factor_est_base>.
void vsl_add_to_binary_loader(const trov_factor_est_base& e);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_factor_est_base& e);
//: As above, or "No trov_factor_est_base defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_factor_est_base* e);
void vsl_print_summary(std::ostream& os, const trov_factor_est_base& e);
void vsl_print_summary(std::ostream& os, const trov_factor_est_base* e);

#endif // trov_factor_est_base_h_
