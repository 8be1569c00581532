#ifndef gasq_haar_1d_compressor_h_
#define gasq_haar_1d_compressor_h_
//:
// \file
// \brief Compressor that keeps a fixed list of 1-d Haar wavelet coefficients.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "gasq_vector_compressor.h"

//: Subtracts a mean, takes the 1-d Haar transform of the difference and keeps the coefficients
// whose indices it holds (largest training variance first). Filled by
// gasq_haar_1d_compressor_builder or read from a record.
class gasq_haar_1d_compressor : public gasq_vector_compressor
{
  vnl_vector<double> mean_;
  vnl_vector<double> haar_mean_; // Haar transform of mean_, derived
  std::vector<int> indices_;
  vnl_vector<double> work_; // scratch of compress

 public:
  gasq_haar_1d_compressor() = default;
  gasq_haar_1d_compressor(const gasq_haar_1d_compressor&) = default;
  gasq_haar_1d_compressor& operator=(const gasq_haar_1d_compressor&) = default;
  ~gasq_haar_1d_compressor() override;

  //: Stores the mean and the retained indices and recomputes the transformed mean.
  // Every index must lie in [0, length of mean); otherwise a message and abort.
  void set(const vnl_vector<double>& mean, const std::vector<int>& indices);

  const vnl_vector<double>& mean() const { return mean_; }
  //: Haar transform of the mean.
  const vnl_vector<double>& haar_mean() const { return haar_mean_; }
  //: Indices of the retained coefficients; their number is the number of parameters.
  const std::vector<int>& indices() const { return indices_; }

  //: params[k] := coefficient indices[k] of the Haar transform of x - mean. params is resized only
  // when its length differs from the number of indices. x must have the length of the mean
  // (otherwise a message and abort).
  void compress(vnl_vector<double>& params, const vnl_vector<double>& x) override;

  //: x := the inverse transform of the transformed mean plus params scattered to their indices.
  // params must have one value per index (otherwise a message and abort).
  void decompress(vnl_vector<double>& x, const vnl_vector<double>& params) const override;

  //: "gasq_haar_1d_compressor".
  std::string is_a() const override;
  //: True for "gasq_haar_1d_compressor" only.
  bool is_class(const std::string& s) const override;
  short version_no() const { return 1; }
  gasq_vector_compressor* clone() const override;
  //: " Retain " k " of " n " values." (no line end).
  void print_summary(std::ostream& os) const override;
  //: short 1, the mean, the indices.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record. Nothing happens on a failed stream. An unknown version, or indices outside
  // the mean, are reported on std::cerr, put the stream into its bad state and leave the fields as
  // they were. The transformed mean is recomputed in every case.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // gasq_haar_1d_compressor_h_
