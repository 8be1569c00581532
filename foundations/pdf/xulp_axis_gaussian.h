#ifndef xulp_axis_gaussian_h_
#define xulp_axis_gaussian_h_
//:
// \file
// \brief Gaussian density whose covariance is diagonal in the coordinate axes.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include "xulp_pdf_base.h"

//: Gaussian with a mean and one variance per element (axis-aligned covariance).
// The log of the normalising constant and the standard deviations are derived from the variances
// by set() and b_read(); they are not stored in the record.
class xulp_axis_gaussian : public xulp_pdf_base
{
  double log_k_ = 0.0;
  vnl_vector<double> sd_;

  void calc_log_k();
  void calc_sd();

 public:
  xulp_axis_gaussian() = default;
  xulp_axis_gaussian(const xulp_axis_gaussian&) = default;
  xulp_axis_gaussian& operator=(const xulp_axis_gaussian&) = default;
  ~xulp_axis_gaussian() override;

  //: Sets mean and variances and derives log_k and the standard deviations.
  // Both vectors must have the same length (a mismatch prints a message and aborts).
  void set(const vnl_vector<double>& mean, const vnl_vector<double>& variance);

  //: Log of the normalising constant: -0.5 (n ln(2 pi) + sum of ln(variance_i)).
  double log_k() const { return log_k_; }
  //: Standard deviations, sqrt(variance_i).
  const vnl_vector<double>& sd() const { return sd_; }

  //: Sum over the elements of (x_i - mean_i)^2 / variance_i. x must have the density's dimension.
  double mahalanobis_sq(const vnl_vector<double>& x) const;

  //: log_k - 0.5 mahalanobis_sq(x).
  double log_p(const vnl_vector<double>& x) const override;

  //: Gradient of the density at x: g_i = -p (x_i - mean_i) / variance_i, p the density at x.
  // g is resized only when its length differs from the dimension.
  void gradient(vnl_vector<double>& g, const vnl_vector<double>& x, double& p) const override;

  //: A new xulp_axis_gaussian_sampler bound to this density; the caller deletes it.
  xulp_sampler_base* new_sampler() const override;

  //: log_k - 0.5 xulp_chi2_for_cum_prob(pass_proportion, n, 0.001).
  double log_prob_thresh(double pass_proportion) const override;

  //: Leaves x unchanged when its log density is at least log_p_min; otherwise moves it along the
  // line towards the mean until its log density is log_p_min. A threshold above the peak log
  // density (log_k), which no point reaches, moves x onto the mean.
  void nearest_plausible(vnl_vector<double>& x, double log_p_min) const override;

  //: "xulp_axis_gaussian".
  std::string is_a() const override;
  //: True for "xulp_axis_gaussian" and "xulp_pdf_base".
  bool is_class(const std::string& s) const override;
  //: Version number of the record.
  short version_no() const { return 1; }
  xulp_pdf_base* clone() const override;
  //: A line end, the indentation, then the base summary.
  void print_summary(std::ostream& os) const override;
  //: short 1, then the base part.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record written by b_write; an unknown version or a damaged record is reported on
  // std::cerr, puts the stream into its bad state and leaves the density as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // xulp_axis_gaussian_h_
