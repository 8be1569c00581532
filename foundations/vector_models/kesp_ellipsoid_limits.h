#ifndef kesp_ellipsoid_limits_h_
#define kesp_ellipsoid_limits_h_
//:
// \file
// \brief Limits the Mahalanobis length of the parameters by the chi-squared distribution.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "kesp_params_limiter.h"

//: Keeps sum_i b_i^2 / v_i (v the bound density's variances) at most the chi-squared quantile
// for the acceptance probability (0.995 by default) with as many degrees of freedom as b has
// elements, scaling b towards zero when it lies outside.
class kesp_ellipsoid_limits : public kesp_params_limiter
{
  const xulp_pdf_base* pdf_ = nullptr;
  std::vector<double> chi2_thresh_;
  double prob_ = 0.995;

 public:
  kesp_ellipsoid_limits() = default;
  kesp_ellipsoid_limits(const kesp_ellipsoid_limits&) = default;
  kesp_ellipsoid_limits& operator=(const kesp_ellipsoid_limits&) = default;
  ~kesp_ellipsoid_limits() override;

  //: Binds the density, then set_acceptance(prob()).
  void set_pdf(const xulp_pdf_base* pdf) override;
  const xulp_pdf_base* pdf() const override { return pdf_; }

  //: Stores prob; when a density of dimension n is bound, the thresholds become
  // xulp_chi2_for_cum_prob(prob, i + 1, 0.001) for i = 0 .. n-1.
  void set_acceptance(double prob) override;

  double acceptance() const { return prob_; }
  //: Threshold for vectors of i + 1 elements, at index i.
  const std::vector<double>& chi2_thresh() const { return chi2_thresh_; }

  //: With m the length of b and M = sum_{i<m} b_i^2 / v_i: unless M <= t (t the threshold for m
  // elements), b is scaled by sqrt(t / M). An element that is 0 adds nothing, also where its
  // variance is 0; a non-zero element over a zero variance makes M infinite and b becomes 0.
  // Nothing happens for an empty b or while no density is bound; b longer than the density's
  // dimension prints a message and aborts.
  void apply_limit(vnl_vector<double>& b) const override;

  //: "kesp_ellipsoid_limits".
  std::string is_a() const override;
  short version_no() const { return 1; }
  kesp_params_limiter* clone() const override;
  //: "Acceptance prob: " prob.
  void print_summary(std::ostream& os) const override;
  //: short 1, double prob.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record; an unknown version is reported on std::cerr, puts the stream into its bad
  // state and leaves the limiter as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_ellipsoid_limits_h_
