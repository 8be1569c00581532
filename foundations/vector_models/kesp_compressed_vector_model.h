#ifndef kesp_compressed_vector_model_h_
#define kesp_compressed_vector_model_h_
//:
// \file
// \brief Linear model of long vectors in two stages: a compressor, then a model of the compressed
// vectors.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include "kesp_vector_model.h"

class gasq_vector_compressor;

//: A vector compressor maps each vector to a short vector (retained wavelet coefficients), and the
// top model (normally a kesp_eigen_model) describes the short vectors. The parameters are the top
// model's; the density is a copy of the top model's.
class kesp_compressed_vector_model : public kesp_vector_model
{
  gasq_vector_compressor* compressor_ = nullptr;
  kesp_vector_model* top_model_ = nullptr;

 public:
  //: Largest depth to which compressed models may have compressed top models in a record.
  static const unsigned max_nesting = 32;

  //: No compressor, top model, density or limiter; a kesp_compressed_vector_model_cache bound to
  // the model.
  kesp_compressed_vector_model();
  kesp_compressed_vector_model(const kesp_compressed_vector_model& other);
  kesp_compressed_vector_model& operator=(const kesp_compressed_vector_model& other);
  ~kesp_compressed_vector_model() override;

  //: The base set(mean, total_var, res_var), then clones of compressor and top_model (each only
  // when it is not the object already held).
  void set(const kesp_vector_model& top_model, const gasq_vector_compressor& compressor,
           const vnl_vector<double>& mean, const vnl_vector<double>& total_var,
           const vnl_vector<double>& res_var);
  using kesp_vector_model::set;

  //: The compressor, or null.
  const gasq_vector_compressor* compressor() const { return compressor_; }
  //: The model of the compressed vectors, or null.
  const kesp_vector_model* top_model() const { return top_model_; }

  //: The base's problem, no compressor, no top model, or the top model's problem.
  std::string use_problem() const override;

  //: "kesp_compressed_vector_model".
  std::string is_a() const override;
  kesp_vector_model* clone() const override;
  short version_no() const { return 1; }
  //: The base summary, then the indented lines "Compressor: " and "Top model: " with the members
  // in pointer form or "None defined." (no line end after the last).
  void print_summary(std::ostream& os) const override;
  //: short 1, the base record, the top model and the compressor as polymorphic pointers.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record. Nothing happens on a failed stream; an unknown version, a damaged record or
  // parts that disagree in size (a Haar compressor's mean and this mean, its retained coefficients
  // and the top model's mean, this density and the top model's) are reported, put the stream
  // into its bad state and leave the model as it was; so are compressed top models nested more
  // than max_nesting deep.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_compressed_vector_model_h_
