#ifndef kesp_box_limits_h_
#define kesp_box_limits_h_
//:
// \file
// \brief Limits each parameter to a number of standard deviations about zero.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include "kesp_params_limiter.h"

//: Keeps each parameter b_i within [b_min_i, b_max_i], by default +/- 3 standard deviations of
// the bound density about zero (the mean of the parameter densities the models build).
class kesp_box_limits : public kesp_params_limiter
{
  const xulp_pdf_base* pdf_ = nullptr;
  double n_sds_ = 3.0;
  vnl_vector<double> b_min_;
  vnl_vector<double> b_max_;

 public:
  kesp_box_limits() = default;
  kesp_box_limits(const kesp_box_limits&) = default;
  kesp_box_limits& operator=(const kesp_box_limits&) = default;
  ~kesp_box_limits() override;

  //: Binds the density and recomputes the limits (calc_limits).
  void set_pdf(const xulp_pdf_base* pdf) override;
  const xulp_pdf_base* pdf() const override { return pdf_; }

  //: Chooses n_sds so that the box holds a proportion prob of a gaussian with the density's
  // variances: each of the n axes is cut where the one-degree chi-squared distribution reaches
  // prob^(1/n); then recomputes the limits. Nothing changes while no density (or one of
  // dimension 0) is bound. prob itself is not stored.
  void set_acceptance(double prob) override;

  //: Sets the number of standard deviations; recomputes the limits when a density is bound.
  void set_n_sds(double n_sds);
  double n_sds() const { return n_sds_; }

  //: Stores both limit vectors directly.
  void set_limits(const vnl_vector<double>& b_min, const vnl_vector<double>& b_max);
  const vnl_vector<double>& b_min() const { return b_min_; }
  const vnl_vector<double>& b_max() const { return b_max_; }

  //: b_max = n_sds sd, b_min = -n_sds sd, sd the density's variances with every positive element
  // replaced by its square root. Does nothing while no density is bound.
  void calc_limits();

  //: Clamps each b_i into [b_min_i, b_max_i]. b longer than the limits prints a message and
  // aborts.
  void apply_limit(vnl_vector<double>& b) const override;

  //: "kesp_box_limits".
  std::string is_a() const override;
  short version_no() const { return 1; }
  kesp_params_limiter* clone() const override;
  //: "Limits for " n "-D vectors. N.SDs: " n_sds.
  void print_summary(std::ostream& os) const override;
  //: short 1, double n_sds, vector b_min, vector b_max.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record; an unknown version prints a message and puts the stream into
  // its bad state. A damaged record puts the
  // stream into its bad state and leaves the limiter as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_box_limits_h_
