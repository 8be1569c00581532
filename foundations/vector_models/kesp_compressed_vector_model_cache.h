#ifndef kesp_compressed_vector_model_cache_h_
#define kesp_compressed_vector_model_cache_h_
//:
// \file
// \brief Cache of the compressed model: the compressor chained with the top model's cache.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "kesp_vector_model_cache.h"

class gasq_vector_compressor;

//: The cache of a kesp_compressed_vector_model: params compresses x and projects the compressed
// vector with a clone of the top model's cache; instance reconstructs the compressed vector and
// decompresses it. Binding (set_model) clones the model's compressor and the top model's cache.
// The mean override plays no part: the compressor subtracts and restores its own mean.
class kesp_compressed_vector_model_cache : public kesp_vector_model_cache
{
  gasq_vector_compressor* compressor_ = nullptr;
  kesp_vector_model_cache* top_cache_ = nullptr;
  vnl_vector<double> work_;          // the compressed vector of the current call
  vnl_vector<double> work_instance_; // reconstruction in params_with_residual

  //: Aborts with a message naming who when the compressor or the top cache is missing.
  void check_parts(const char* who) const;

 public:
  kesp_compressed_vector_model_cache() = default;
  kesp_compressed_vector_model_cache(const kesp_compressed_vector_model_cache& other);
  kesp_compressed_vector_model_cache& operator=(const kesp_compressed_vector_model_cache& other);
  ~kesp_compressed_vector_model_cache() override;

  //: Binds the cache to model, which must be a kesp_compressed_vector_model (otherwise a message
  // and abort): clears the mean override, clones the model's compressor (or drops its own when
  // the model has none) and binds a clone of the top model's cache (or drops it likewise).
  void set_model(const kesp_vector_model& model) override;
  //: True for a kesp_compressed_vector_model.
  bool can_serve(const kesp_vector_model& model) const override;

  //: The compressor clone, or null.
  const gasq_vector_compressor* compressor() const { return compressor_; }
  //: The top cache clone, or null.
  const kesp_vector_model_cache* top_cache() const { return top_cache_; }

  //: work := compressed x; the top cache's params(b, work). Without a compressor or a top cache: a
  // message and abort.
  void params(vnl_vector<double>& b, const vnl_vector<double>& x) override;
  //: Warns "kesp_compressed_vector_model_cache::paramsW() Not implemented. Ignoring weights." on
  // std::cerr and does params(b, x).
  void paramsW(vnl_vector<double>& b, const vnl_vector<double>& x, const vnl_vector<double>& w) override;
  //: Warns "kesp_compressed_vector_model_cache::likely_params() Not implemented. Ignoring weights."
  // and does params(b, x).
  void likely_params(vnl_vector<double>& b, const vnl_vector<double>& x,
                     const vnl_vector<double>& w) override;
  //: params(b, x); r := squared distance between x and instance(b).
  void params_with_residual(double& r, vnl_vector<double>& b, const vnl_vector<double>& x) override;
  //: The top cache's instance(work, b); x := decompressed work.
  void instance(vnl_vector<double>& x, const vnl_vector<double>& b) override;
  //: Not implemented: a message and abort.
  void dparams(vnl_vector<double>& db, const vnl_vector<double>& b, const vnl_vector<double>& dx) override;
  //: The base class's params(b, x, index) (not implemented).
  using kesp_vector_model_cache::params;

  //: "kesp_compressed_vector_model_cache".
  std::string is_a() const override;
  kesp_vector_model_cache* clone() const override;
  short version_no() const { return 1; }
  //: short 1, the base part, the top cache and the compressor as polymorphic pointers.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record. Nothing happens on a failed stream; an unknown version is reported, puts the
  // stream into its bad state and leaves the cache as it was (an unknown version of the base part
  // aborts).
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_compressed_vector_model_cache_h_
