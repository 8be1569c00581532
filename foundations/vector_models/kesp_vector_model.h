#ifndef kesp_vector_model_h_
#define kesp_vector_model_h_
//:
// \file
// \brief Base class of the linear statistical models of fixed-length vectors.

#include <iosfwd>
#include <memory>
#include <string>

#include <kesp_params_limiter.h>
#include <vnl/vnl_vector.h>
#include <xulp_pdf_base.h>

#include "kesp_vector_model_cache.h"

class vsl_b_ostream;
class vsl_b_istream;

//: A linear model of fixed-length vectors, x ~ mean + P b, with a density over the parameters b.
// Holds the mean, the per-element total and residual variances, their totals, the number of
// training vectors, and three owned workers: the parameter density, the cache that converts between
// vectors and parameters, and the parameter limiter (each may be null).
// The limiter is always bound to this model's own density; the cache is rebound to this model
// every time it is fetched through cache().
class kesp_vector_model
{
  vnl_vector<double> mean_;
  vnl_vector<double> total_var_;
  vnl_vector<double> res_var_;
  double total_variance_ = 0.0;
  double residual_variance_ = 0.0;
  int n_samples_ = 0;
  xulp_pdf_base* pdf_ = nullptr;
  kesp_vector_model_cache* cache_ = nullptr;
  kesp_params_limiter* limiter_ = nullptr;

  void delete_members();
  //: The cache held; aborts with the message of cache() when there is none.
  kesp_vector_model_cache& own_cache() const;

 protected:
  //: The base record read into temporaries, committed with commit_base_record.
  struct base_record
  {
    vnl_vector<double> mean;
    vnl_vector<double> total_var;
    vnl_vector<double> res_var;
    double total_variance = 0.0;
    double residual_variance = 0.0;
    int n_samples = 0;
    std::unique_ptr<xulp_pdf_base> pdf;
    std::unique_ptr<kesp_vector_model_cache> cache;
    std::unique_ptr<kesp_params_limiter> limiter;
    base_record();
    ~base_record();
  };

  kesp_vector_model() = default;
  //: Copies every field and clones the owned members; the copy's limiter is bound to the copy's
  // density. The cloned cache still refers to the source until the copy's cache() is called.
  kesp_vector_model(const kesp_vector_model& other);
  kesp_vector_model& operator=(const kesp_vector_model& other);

  //: Writes the base record (version 2).
  void write_base_record(vsl_b_ostream& bfs) const;
  //: Reads the base record (version 1 or 2) into rec; n_samples keeps this model's value when the
  // record has none. Returns false when the stream failed or the record is inconsistent (the
  // total and residual variances must be empty or as long as the mean, and a cache must be one that
  // can serve a model of this class, kesp_vector_model_cache::can_serve): the latter is reported on
  // std::cerr as an "I/O ERROR: " naming who, and puts the stream into its bad state.
  // An unknown version prints "kesp_vector_model::b_read() Unexpected version number N" and
  // puts the stream into its bad state.
  bool read_base_record(vsl_b_istream& bfs, base_record& rec, const char* who) const;
  //: Replaces the base fields by those of rec (taking its members) and binds the limiter to the
  // density when both exist.
  void commit_base_record(base_record& rec);

  //: Reports a record whose parts disagree: "I/O ERROR: <who>\n           <what>\n" on
  // std::cerr, and puts the stream into its bad state. Returns false.
  static bool reject_record(vsl_b_istream& bfs, const char* who, const std::string& what);

 public:
  virtual ~kesp_vector_model();

  //: Name of the class ("kesp_vector_model" for the base).
  virtual std::string is_a() const;
  //: A deep copy, owned by the caller.
  virtual kesp_vector_model* clone() const = 0;
  //: A line end, then the lines "nDims:", "Parameter PDF: ", "Param. Limiter: ", "Res. Var.    : "
  // and "Cache: ", each indented and ended by a line end.
  virtual void print_summary(std::ostream& os) const;
  //: Writes the base record, version 2.
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the base record (versions 1 and 2); a damaged or inconsistent record leaves the model
  // as it was and the stream bad.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 2; }

  //: Stores the three vectors, which must have equal lengths (otherwise a message and abort);
  // total_variance := sum of total_var, residual_variance := sum of res_var raised to at least
  // 1e-8 (both 0 for empty vectors before the floor).
  void set(const vnl_vector<double>& mean, const vnl_vector<double>& total_var,
           const vnl_vector<double>& res_var);
  //: Stores mean, empties total_var and res_var, stores residual_variance raised to at least 1e-8
  // and total_variance unchanged.
  void set(const vnl_vector<double>& mean, double total_variance, double residual_variance);

  const vnl_vector<double>& mean() const { return mean_; }
  const vnl_vector<double>& total_var() const { return total_var_; }
  const vnl_vector<double>& res_var() const { return res_var_; }
  double total_variance() const { return total_variance_; }
  double residual_variance() const { return residual_variance_; }
  //: Number of training vectors the model was built from (0 when unknown).
  int n_samples() const { return n_samples_; }
  void set_n_samples(int n) { n_samples_ = n; }

  //: Number of parameters: the dimension of the density (0 without one).
  unsigned n_params() const;

  //: The parameter density, or null.
  const xulp_pdf_base* pdf() const { return pdf_; }
  xulp_pdf_base* pdf() { return pdf_; }
  //: Replaces the density by a clone of pdf; the limiter, if any, is bound to the new density.
  void set_pdf(const xulp_pdf_base& pdf);

  //: Binds the model's own cache to this model (which also clears its mean override) and returns
  // it. The model keeps ownership; users work on clones. Aborts with a message when the model has
  // no cache.
  kesp_vector_model_cache& cache() const;
  //: A clone of the model's cache bound to this model, without a mean override, owned by the
  // caller: what cache().clone() gives, but the model's own cache is left as it is, so that
  // instances on several threads can take their caches from one shared model. Aborts as cache()
  // when the model has no cache.
  kesp_vector_model_cache* new_cache() const;
  //: True when the model holds a cache.
  bool has_cache() const { return cache_ != nullptr; }
  //: Why the model cannot turn vectors into parameters and back, which would stop the program, or
  // "" when it can. The base: it holds no cache ("has no cache"); the text follows the model's
  // name. A record may hold no cache (or no other part a model needs) and still be read: a model
  // read from a file is checked with it before it is used.
  virtual std::string use_problem() const;
  //: Replaces the cache by a clone of cache, bound to this model.
  void set_cache(const kesp_vector_model_cache& cache);

  //: The parameter limiter, or null.
  const kesp_params_limiter* params_limiter() const { return limiter_; }
  kesp_params_limiter* params_limiter() { return limiter_; }
  //: Replaces the limiter by a clone of limiter, bound to the density when there is one.
  void set_params_limiter(const kesp_params_limiter& limiter);
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<kesp_vector_model>.
void vsl_add_to_binary_loader(const kesp_vector_model& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model* b);
//: Reads a polymorphic pointer through vsl_binary_loader<kesp_vector_model>.
void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const kesp_vector_model& b);
//: Prints the summary of b, or "No kesp_vector_model defined." when null.
void vsl_print_summary(std::ostream& os, const kesp_vector_model* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const kesp_vector_model& b);
//: As above, or "No kesp_vector_model defined." when b is null.
std::ostream& operator<<(std::ostream& os, const kesp_vector_model* b);

#endif // kesp_vector_model_h_
