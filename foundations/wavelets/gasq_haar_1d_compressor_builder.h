#ifndef gasq_haar_1d_compressor_builder_h_
#define gasq_haar_1d_compressor_builder_h_
//:
// \file
// \brief Chooses the Haar coefficients of largest training variance.

#include <iosfwd>
#include <string>

#include "gasq_vector_compressor_builder.h"

//: Builds a gasq_haar_1d_compressor: the mean of the training vectors, and the Haar coefficients
// of largest variance (largest first) until a given fraction of the total variance is reached.
class gasq_haar_1d_compressor_builder : public gasq_vector_compressor_builder
{
 public:
  gasq_haar_1d_compressor_builder() = default;
  gasq_haar_1d_compressor_builder(const gasq_haar_1d_compressor_builder&) = default;
  gasq_haar_1d_compressor_builder& operator=(const gasq_haar_1d_compressor_builder&) = default;
  ~gasq_haar_1d_compressor_builder() override;

  //: A new, empty gasq_haar_1d_compressor.
  gasq_vector_compressor* new_compressor() const override;

  //: Fills compressor, which must be a gasq_haar_1d_compressor, from data (at least one vector,
  // all of one length; otherwise a message and abort). Coefficient variances use the divisor n.
  // Coefficients are ordered by ascending variance with a stable sort (so among equal variances the
  // one with the higher index comes first in the result) and taken from the largest while their
  // running sum is below fraction times the total. Prints
  // "gasq_haar_1d_compressor_builder::build() Retaining k of d" on std::cout.
  void build(gasq_vector_compressor& compressor, ozb_data_wrapper<vnl_vector<double>>& data,
             double fraction) const override;

  //: "gasq_haar_1d_compressor_builder".
  std::string is_a() const override;
  //: True for "gasq_haar_1d_compressor_builder" only.
  bool is_class(const std::string& s) const override;
  short version_no() const { return 1; }
  gasq_vector_compressor_builder* clone() const override;
  //: Writes nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the version; another version than 1 is reported on std::cerr and puts the stream into
  // its bad state.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // gasq_haar_1d_compressor_builder_h_
