#ifndef kesp_no_limits_h_
#define kesp_no_limits_h_
//:
// \file
// \brief A limiter that leaves the parameters alone.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include "kesp_params_limiter.h"

//: Applies no limits: every parameter vector is left unchanged.
class kesp_no_limits : public kesp_params_limiter
{
  const xulp_pdf_base* pdf_ = nullptr;

 public:
  kesp_no_limits() = default;
  kesp_no_limits(const kesp_no_limits&) = default;
  kesp_no_limits& operator=(const kesp_no_limits&) = default;
  ~kesp_no_limits() override;

  //: Stores the pointer.
  void set_pdf(const xulp_pdf_base* pdf) override;
  const xulp_pdf_base* pdf() const override { return pdf_; }
  //: Does nothing.
  void set_acceptance(double prob) override;
  //: Does nothing.
  void apply_limit(vnl_vector<double>& b) const override;

  //: "kesp_no_limits".
  std::string is_a() const override;
  short version_no() const { return 1; }
  kesp_params_limiter* clone() const override;
  //: "No parameter limits.".
  void print_summary(std::ostream& os) const override;
  //: short 1 and nothing else.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the version; an unknown one is reported on std::cerr and puts the stream into its bad
  // state.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_no_limits_h_
