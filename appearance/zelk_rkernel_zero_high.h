#ifndef zelk_rkernel_zero_high_h_
#define zelk_rkernel_zero_high_h_
//:
// \file
// \brief Robust kernel that zeroes the elements far above the root-mean-square value.

#include "zelk_robust_kernel.h"

//: Sets to 0 every element whose magnitude exceeds thresh times the vector's root-mean-square
// value. Record: short 1, double thresh.
class zelk_rkernel_zero_high : public zelk_robust_kernel
{
  double thresh_ = 2.0;

 public:
  //: thresh 2.
  zelk_rkernel_zero_high() = default;
  zelk_rkernel_zero_high(const zelk_rkernel_zero_high&) = default;
  zelk_rkernel_zero_high& operator=(const zelk_rkernel_zero_high&) = default;
  ~zelk_rkernel_zero_high() override;

  //: Stores |x|.
  void set_thresh(double x);
  double thresh() const { return thresh_; }

  //: Does nothing.
  void prepare(const vnl_vector<double>& v) override;

  //: Elements below -b or above b, b = thresh * rms(v), become 0; elements equal to +-b stay.
  void apply(vnl_vector<double>& v) const override;

  std::string is_a() const override;
  zelk_robust_kernel* clone() const override;
  //: " thresh: " and thresh.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads version 1; another version prints a message and puts the stream into
  // its bad state; a failed stream leaves the
  // object as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // zelk_rkernel_zero_high_h_
