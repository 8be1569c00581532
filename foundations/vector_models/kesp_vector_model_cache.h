#ifndef kesp_vector_model_cache_h_
#define kesp_vector_model_cache_h_
//:
// \file
// \brief Base class of the workers that convert between vectors and model parameters.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class kesp_vector_model;

//: The worker bound to one linear vector model (not owned) that turns vectors into parameters
// (plainly, with per-element weights, or with weights and the parameter prior) and parameters back
// into vectors, and scores vectors by log density. It may replace the model's mean by its own.
//
// In every operation that produces a parameter vector, the length b (or db) has on entry is the
// number of leading modes used: the caller sizes it, normally to the model's n_params().
//
// A cache keeps scratch vectors, so every call is a write: each user (shape instance, appearance
// instance) works on its own clone, taken with the model's new_cache() (bound to the model, which
// is only read, so that users on several threads can share it):
//   kesp_vector_model_cache* c = model.new_cache();   // bound to model, no mean override
//   vnl_vector<double> b(model.n_params());
//   c->params(b, x);  c->instance(x, b);
// The record never stores the model pointer: a cache read from a stream is unbound until its model
// binds it (cache(), set_cache).
class kesp_vector_model_cache
{
  const kesp_vector_model* model_ = nullptr;
  vnl_vector<double> mean_override_;

 protected:
  //: Scratch parameter vector of log_p.
  vnl_vector<double> work_params_;

  //: Writes the base part of the record: short 1, the mean override.
  void b_write_base(vsl_b_ostream& bfs) const;
  //: Reads the base part into mean_override (the cache is not changed). Returns false when the
  // stream failed. An unknown version prints "kesp_vector_model_cache::b_read() Unexpected version
  // number N" and puts the stream into its bad state.
  static bool b_read_base(vsl_b_istream& bfs, vnl_vector<double>& mean_override);
  //: Stores a mean override read with b_read_base.
  void set_read_mean_override(const vnl_vector<double>& m) { mean_override_ = m; }

 public:
  kesp_vector_model_cache() = default;
  kesp_vector_model_cache(const kesp_vector_model_cache&) = default;
  kesp_vector_model_cache& operator=(const kesp_vector_model_cache&) = default;
  virtual ~kesp_vector_model_cache();

  //: Binds the cache to model (not owned) and empties the mean override.
  virtual void set_model(const kesp_vector_model& model);

  //: True when the cache can work for model: a cache made for one class of model stops the
  // program when it is bound to, or used for, a model of another. The base serves any model.
  virtual bool can_serve(const kesp_vector_model& model) const;

  //: b := the parameters of x (projection of x - mean() onto the leading b.size() modes).
  virtual void params(vnl_vector<double>& b, const vnl_vector<double>& x) = 0;

  //: Weighted fit of b to x, one weight per element (weight 0: the element does not count).
  virtual void paramsW(vnl_vector<double>& b, const vnl_vector<double>& x,
                       const vnl_vector<double>& w) = 0;

  //: As paramsW, with the parameter prior of the model's density.
  virtual void likely_params(vnl_vector<double>& b, const vnl_vector<double>& x,
                             const vnl_vector<double>& w) = 0;

  //: params(b, x), with r := the squared distance between x and its reconstruction from b.
  virtual void params_with_residual(double& r, vnl_vector<double>& b, const vnl_vector<double>& x) = 0;

  //: x := mean() + modes times b (the leading b.size() modes).
  virtual void instance(vnl_vector<double>& x, const vnl_vector<double>& b) = 0;

  //: db := change of parameters for the change dx of the vector (db.size() leading modes).
  virtual void dparams(vnl_vector<double>& db, const vnl_vector<double>& b, const vnl_vector<double>& dx) = 0;

  //: Parameters of x from the elements listed in index only. Not implemented by any cache: prints
  // is_a() and "::params(b,x,index) not yet implemented." and aborts.
  virtual void params(vnl_vector<double>& b, const vnl_vector<double>& x, const std::vector<unsigned>& index);

  //: Reconstruction of the elements listed in index only. Not implemented by any cache: prints
  // is_a() and "::instance2() Incomplete" and aborts.
  virtual void instance2(vnl_vector<double>& x, const vnl_vector<double>& b, const std::vector<unsigned>& index);

  //: log density of x: log density of its parameters (as many as the model's n_params) less
  // 0.5 * residual / the model's residual_variance.
  virtual double log_p(const vnl_vector<double>& x);

  //: Log density of b under the model's density.
  virtual double log_p_params(const vnl_vector<double>& b) const;

  //: Name of the class ("kesp_vector_model_cache" for the base).
  virtual std::string is_a() const = 0;
  //: A copy on the heap, bound to the same model, owned by the caller.
  virtual kesp_vector_model_cache* clone() const = 0;
  //: "Model address: " and the address of the bound model as a signed decimal integer (0 when
  // unbound), and a line end.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  //: The bound model; with none, prints "kesp_vector_model_cache::model() no model defined." and
  // aborts.
  const kesp_vector_model& model() const;
  //: The bound model, or null.
  const kesp_vector_model* model_ptr() const { return model_; }

  //: The mean in use: the override when set, else the model's mean.
  const vnl_vector<double>& mean() const;

  //: The mean override (empty when none).
  const vnl_vector<double>& mean_override() const { return mean_override_; }

  //: Uses m instead of the model's mean; an empty m returns to the model's mean. m must have the
  // length of the model's mean (otherwise a message and abort).
  void setMean(const vnl_vector<double>& m);
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<kesp_vector_model_cache>.
void vsl_add_to_binary_loader(const kesp_vector_model_cache& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_cache& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_cache& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_cache* b);
//: Reads a polymorphic pointer through vsl_binary_loader<kesp_vector_model_cache>.
void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_cache*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const kesp_vector_model_cache& b);
//: Prints the summary of b, or "No kesp_vector_model_cache defined." when null.
void vsl_print_summary(std::ostream& os, const kesp_vector_model_cache* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const kesp_vector_model_cache& b);
//: As above, or "No kesp_vector_model_cache defined." when b is null.
std::ostream& operator<<(std::ostream& os, const kesp_vector_model_cache* b);

#endif // kesp_vector_model_cache_h_
