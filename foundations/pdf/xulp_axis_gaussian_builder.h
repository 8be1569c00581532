#ifndef xulp_axis_gaussian_builder_h_
#define xulp_axis_gaussian_builder_h_
//:
// \file
// \brief Builds an axis gaussian: mean and per-element variance of training vectors.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "xulp_builder_base.h"

class xulp_axis_gaussian;

//: Fits an xulp_axis_gaussian: the mean and the variance of each element of the training
// vectors, every variance held at or above a minimum (1e-6 by default).
class xulp_axis_gaussian_builder : public xulp_builder_base
{
  double min_var_ = 1.0e-6;

  //: The model as an axis gaussian; anything else prints a message and aborts.
  static xulp_axis_gaussian& gaussian(xulp_pdf_base& model);

 public:
  xulp_axis_gaussian_builder() = default;
  xulp_axis_gaussian_builder(const xulp_axis_gaussian_builder&) = default;
  xulp_axis_gaussian_builder& operator=(const xulp_axis_gaussian_builder&) = default;
  ~xulp_axis_gaussian_builder() override;

  //: A new, empty xulp_axis_gaussian.
  xulp_pdf_base* new_model() const override;

  void set_min_var(double min_var) override;
  double min_var() const override;

  //: Mean and variance (divisor k, one pass: mean of squares less square of mean) of the k
  // vectors of data; k < 2 prints a message and aborts. model must be an xulp_axis_gaussian.
  void build(xulp_pdf_base& model, ozb_data_wrapper<vnl_vector<double>>& data) const override;

  //: A density at mean whose variances are all the minimum variance.
  void build(xulp_pdf_base& model, const vnl_vector<double>& mean) const override;

  //: Weighted mean and variance (two passes, deviations from the weighted mean, divisor the sum of
  // the weights). k < 2, or a number of weights other than k, prints a message and aborts.
  // Weights summing to zero carry no information: the mean is then zero and every variance the
  // minimum variance, with a warning on std::cerr.
  void build(xulp_pdf_base& model, ozb_data_wrapper<vnl_vector<double>>& data,
             const std::vector<double>& wts) const override;

  //: "xulp_axis_gaussian_builder".
  std::string is_a() const override;
  //: True for "xulp_axis_gaussian_builder" and "xulp_builder_base".
  bool is_class(const std::string& s) const override;
  //: Version number of the record.
  short version_no() const { return 1; }
  xulp_builder_base* clone() const override;
  //: "Min. var.: " and the minimum variance.
  void print_summary(std::ostream& os) const override;
  //: short 1, then the minimum variance as a double.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record; an unknown version is reported on std::cerr, puts the stream into its bad
  // state and leaves the builder as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // xulp_axis_gaussian_builder_h_
