#ifndef kesp_compressed_vector_model_builder_h_
#define kesp_compressed_vector_model_builder_h_
//:
// \file
// \brief Builds compressed vector models: a compressor from the vectors, then a top model of the
// compressed vectors.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include "kesp_vector_model_builder.h"

class gasq_vector_compressor_builder;

//: Builds a kesp_compressed_vector_model: the compressor builder chooses a compressor keeping a
// fraction of the variance, every vector is compressed, and the top builder builds the top model
// from the compressed vectors. The mode settings are the top builder's.
class kesp_compressed_vector_model_builder : public kesp_vector_model_builder
{
  gasq_vector_compressor_builder* compressor_builder_ = nullptr;
  kesp_vector_model_builder* top_builder_ = nullptr;
  double compression_fraction_ = 0.98;
  vnl_vector<double> mean_;
  vnl_vector<double> total_var_;
  vnl_vector<double> res_var_;

  kesp_vector_model_builder& top() const;
  void build_model(kesp_vector_model& model, const vnl_vector<double>* supplied_mean,
                   ozb_data_wrapper<vnl_vector<double>>& data);

 public:
  //: set_defaults().
  kesp_compressed_vector_model_builder();
  kesp_compressed_vector_model_builder(const kesp_compressed_vector_model_builder& other);
  kesp_compressed_vector_model_builder& operator=(const kesp_compressed_vector_model_builder& other);
  ~kesp_compressed_vector_model_builder() override;

  //: Fraction 0.98, a default kesp_eigen_model_builder as top builder, a
  // gasq_haar_1d_compressor_builder, and a default kesp_box_limits as limiter.
  void set_defaults();

  //: Replaces both builders by clones of the arguments.
  void set(const kesp_vector_model_builder& top_builder,
           const gasq_vector_compressor_builder& compressor_builder);

  //: The top model's builder, or null.
  const kesp_vector_model_builder* top_builder() const { return top_builder_; }
  //: The compressor builder, or null.
  const gasq_vector_compressor_builder* compressor_builder() const { return compressor_builder_; }
  double compression_fraction() const { return compression_fraction_; }
  void set_compression_fraction(double f) { compression_fraction_ = f; }

  //: The mode settings are forwarded to the top builder (a message and abort without one).
  void set_mode_choice(int min_modes, int max_modes, double var_prop) override;
  void set_min_modes(int min_modes) override;
  int min_modes() const override;
  void set_max_modes(int max_modes) override;
  int max_modes() const override;
  void set_var_prop(double var_prop) override;
  double var_prop() const override;

  //: A new, default kesp_compressed_vector_model.
  kesp_vector_model* new_model() const override;

  //: Builds model (a kesp_compressed_vector_model) from data. No vectors, or vectors of length 0:
  // a message and abort. The model gets the residual variance 1e-6 per element, a clone of the
  // builder's limiter and a copy of the top model's density. n_samples is not set.
  void build(kesp_vector_model& model, ozb_data_wrapper<vnl_vector<double>>& data) override;
  //: As above, about the supplied mean.
  void build(kesp_vector_model& model, const vnl_vector<double>& mean,
             ozb_data_wrapper<vnl_vector<double>>& data) override;
  using kesp_vector_model_builder::build;

  //: What the last build computed.
  const vnl_vector<double>& mean() const { return mean_; }
  const vnl_vector<double>& total_var() const { return total_var_; }
  const vnl_vector<double>& res_var() const { return res_var_; }

  //: "kesp_compressed_vector_model_builder".
  std::string is_a() const override;
  kesp_vector_model_builder* clone() const override;
  short version_no() const { return 1; }
  //: A line end, then the base summary (with the top builder's settings).
  void print_summary(std::ostream& os) const override;
  //: short 1, the base part, the top builder and the compressor builder as polymorphic pointers,
  // the fraction.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record. Nothing happens on a failed stream; an unknown version is reported and puts
  // the stream into its bad state; a damaged record leaves the builder as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_compressed_vector_model_builder_h_
