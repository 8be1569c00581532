#ifndef kesp_prob_limits_h_
#define kesp_prob_limits_h_
//:
// \file
// \brief Limits the log density of the parameters to a threshold.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include "kesp_params_limiter.h"

//: Keeps the log density of the parameters at or above the bound density's threshold for the
// acceptance probability (0.995 by default), moving implausible vectors to the density's nearest
// plausible point.
class kesp_prob_limits : public kesp_params_limiter
{
  const xulp_pdf_base* pdf_ = nullptr;
  double log_p_min_ = 0.0;
  double prob_ = 0.995;

 public:
  kesp_prob_limits() = default;
  kesp_prob_limits(const kesp_prob_limits&) = default;
  kesp_prob_limits& operator=(const kesp_prob_limits&) = default;
  ~kesp_prob_limits() override;

  //: Binds the density, then set_acceptance(prob()).
  void set_pdf(const xulp_pdf_base* pdf) override;
  const xulp_pdf_base* pdf() const override { return pdf_; }

  //: Stores prob; when a density is bound, log_p_min becomes its log_prob_thresh(prob).
  void set_acceptance(double prob) override;

  double acceptance() const { return prob_; }
  double log_p_min() const { return log_p_min_; }

  //: The density's nearest_plausible(b, log_p_min); nothing while no density is bound.
  void apply_limit(vnl_vector<double>& b) const override;

  //: "kesp_prob_limits".
  std::string is_a() const override;
  short version_no() const { return 1; }
  kesp_params_limiter* clone() const override;
  //: "Acceptance prob: " prob, then, when a density is bound, "radius/sds: " and
  // sqrt(xulp_chi2_for_cum_prob(prob, n, 0.001)).
  void print_summary(std::ostream& os) const override;
  //: short 1, double log_p_min, double prob.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record; an unknown version is reported on std::cerr, puts the stream into its bad
  // state and leaves the limiter as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_prob_limits_h_
