#ifndef kesp_vector_model_builder_h_
#define kesp_vector_model_builder_h_
//:
// \file
// \brief Base class of the builders that make linear vector models from training vectors.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class xulp_builder_base;
class kesp_params_limiter;
class kesp_vector_model;
template <class T>
class ozb_data_wrapper;

//: Builds a kesp_vector_model from training vectors walked through a data wrapper. Owns the
// density builder that fits the parameter density and the limiter that every built model gets a
// clone of. Persisted through vsl_binary_loader<kesp_vector_model_builder>.
class kesp_vector_model_builder
{
  xulp_builder_base* pdf_builder_ = nullptr;
  kesp_params_limiter* params_limiter_ = nullptr;

 protected:
  //: The base part of a record, read into temporaries and committed with commit_base_part.
  struct base_part
  {
    std::unique_ptr<xulp_builder_base> pdf_builder;
    std::unique_ptr<kesp_params_limiter> limiter;
    base_part();
    ~base_part();
  };
  //: Reads the base part into part; false when the stream failed. An unknown version prints
  // "kesp_vector_model_builder::b_read() Unexpected version number N" and puts the stream into its
  // bad state.
  static bool read_base_part(vsl_b_istream& bfs, base_part& part);
  //: Replaces the density builder and the limiter by those of part.
  void commit_base_part(base_part& part);

  //: The current vector of data (sample i), checked against the length d of the first: another
  // length prints who, " Sample i has k elements, the first d." and aborts.
  static const vnl_vector<double>& checked_sample(ozb_data_wrapper<vnl_vector<double>>& data, unsigned i,
                                                  std::size_t d, const char* who);
  //: Walks the n samples of data from the current one (each checked as by checked_sample). mean
  // becomes supplied_mean, or the samples' mean when it is null; total_var the per-element variance
  // with divisor n: about the supplied mean (0 for a single sample), or about the samples' mean (1
  // for a single sample).
  static void sample_mean_and_variance(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n, std::size_t d,
                                       const vnl_vector<double>* supplied_mean, const char* who,
                                       vnl_vector<double>& mean, vnl_vector<double>& total_var);

  kesp_vector_model_builder() = default;
  //: Clones the density builder and the limiter.
  kesp_vector_model_builder(const kesp_vector_model_builder& other);
  kesp_vector_model_builder& operator=(const kesp_vector_model_builder& other);

 public:
  //: Fits the model's own density to the parameters of the training vectors: a clone of the
  // model's cache (bound by cache()) gives each vector's first n_params parameters, and the
  // density builder refits the model's density from them in place. Without a density builder:
  // "kesp_vector_model_builder:: No pdf builder defined." and abort.
  virtual void build_param_pdf(kesp_vector_model& model, ozb_data_wrapper<vnl_vector<double>>& data,
                               unsigned n_params);

  virtual ~kesp_vector_model_builder();

  virtual void set_mode_choice(int min_modes, int max_modes, double var_prop) = 0;
  virtual void set_min_modes(int min_modes) = 0;
  virtual int min_modes() const = 0;
  virtual void set_max_modes(int max_modes) = 0;
  virtual int max_modes() const = 0;
  virtual void set_var_prop(double var_prop) = 0;
  virtual double var_prop() const = 0;

  //: A new, empty model of the kind this builder makes, owned by the caller.
  virtual kesp_vector_model* new_model() const = 0;

  //: Builds model (of the kind new_model makes) from the vectors of data.
  virtual void build(kesp_vector_model& model, ozb_data_wrapper<vnl_vector<double>>& data) = 0;

  //: Builds model about the supplied mean.
  virtual void build(kesp_vector_model& model, const vnl_vector<double>& mean,
                     ozb_data_wrapper<vnl_vector<double>>& data) = 0;

  //: Builds model from the n vectors starting at vectors (wrapped and passed to the first form).
  virtual void build(kesp_vector_model& model, const vnl_vector<double>* vectors, unsigned n);

  //: Name of the class.
  virtual std::string is_a() const = 0;
  //: A copy, owned by the caller.
  virtual kesp_vector_model_builder* clone() const = 0;

  //: Indentation, "PDF Builder: " and the density builder's summary (or "-"); a line end, the
  // indentation, "Max Modes: " n ",   Var proportion: " p and a line end; the indentation,
  // "Param Limiter: " and the limiter's class name, " " and summary (or "-").
  virtual void print_summary(std::ostream& os) const;

  //: Writes the base part: short 1, the density builder and the limiter as polymorphic pointers.
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the base part; on a failed or damaged stream the builder is left as it was. An unknown
  // version prints "kesp_vector_model_builder::b_read() Unexpected version number N" and puts the
  // stream into its bad state.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 1; }

  //: The density builder; with none, "kesp_vector_model_builder:: No pdf builder defined." and
  // abort.
  const xulp_builder_base& pdf_builder() const;
  //: True when a density builder is held.
  bool has_pdf_builder() const { return pdf_builder_ != nullptr; }
  //: Stores a clone of b.
  void set_pdf_builder(const xulp_builder_base& b);

  //: The limiter that built models receive a clone of, or null.
  const kesp_params_limiter* params_limiter() const { return params_limiter_; }
  //: Stores a clone of limiter.
  void set_params_limiter(const kesp_params_limiter& limiter);
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<kesp_vector_model_builder>.
void vsl_add_to_binary_loader(const kesp_vector_model_builder& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_builder& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_builder& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_builder* b);
//: Reads a polymorphic pointer through vsl_binary_loader<kesp_vector_model_builder>.
void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_builder*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const kesp_vector_model_builder& b);
//: Prints the summary of b, or "No kesp_vector_model_builder defined." when null.
void vsl_print_summary(std::ostream& os, const kesp_vector_model_builder* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const kesp_vector_model_builder& b);
//: As above, or "No kesp_vector_model_builder defined." when b is null.
std::ostream& operator<<(std::ostream& os, const kesp_vector_model_builder* b);

#endif // kesp_vector_model_builder_h_
