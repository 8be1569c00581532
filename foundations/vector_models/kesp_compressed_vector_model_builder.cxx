/*
 * Builds compressed vector models from training data, owning a compressor builder and a top-model
 * builder and forwarding mode-choice settings to the top builder. build_model computes the mean
 * and variances and trains a compressor. It then compresses every sample, trains the top model on
 * the compressed vectors and hands all the parts to the model. The defaults are a Haar compressor
 * builder, an eigen top builder, box limits and a compression fraction of 0.98. The mean and the
 * total and residual variances of the last build stay in the builder.
 */
#include "kesp_compressed_vector_model_builder.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <gasq_haar_1d_compressor_builder.h>
#include <gasq_vector_compressor.h>
#include <gasq_vector_compressor_builder.h>
#include <kesp_box_limits.h>
#include <ozb_data_wrapper.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_pdf_base.h>

#include "kesp_compressed_vector_model.h"
#include "kesp_eigen_model_builder.h"

kesp_compressed_vector_model_builder::kesp_compressed_vector_model_builder()
{
  set_defaults();
}

kesp_compressed_vector_model_builder::kesp_compressed_vector_model_builder(
  const kesp_compressed_vector_model_builder& other)
  : kesp_vector_model_builder(other),
    compression_fraction_(other.compression_fraction_),
    mean_(other.mean_),
    total_var_(other.total_var_),
    res_var_(other.res_var_)
{
  // The owned parts are cloned last and taken only once both are made: no destructor runs when a
  // constructor throws, so a clone that cannot have its memory must find nothing to leak.
  std::unique_ptr<gasq_vector_compressor_builder> cb(
    other.compressor_builder_ ? other.compressor_builder_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model_builder> tb(other.top_builder_ ? other.top_builder_->clone() : nullptr);
  compressor_builder_ = cb.release();
  top_builder_ = tb.release();
}

kesp_compressed_vector_model_builder& kesp_compressed_vector_model_builder::operator=(
  const kesp_compressed_vector_model_builder& other)
{
  if (this == &other)
    return *this;
  std::unique_ptr<gasq_vector_compressor_builder> cb(
    other.compressor_builder_ ? other.compressor_builder_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model_builder> tb(other.top_builder_ ? other.top_builder_->clone() : nullptr);
  // Both clones exist before the base assignment, so a failing clone leaves this builder
  // unchanged.
  kesp_vector_model_builder::operator=(other);
  delete compressor_builder_;
  compressor_builder_ = cb.release();
  delete top_builder_;
  top_builder_ = tb.release();
  compression_fraction_ = other.compression_fraction_;
  mean_ = other.mean_;
  total_var_ = other.total_var_;
  res_var_ = other.res_var_;
  return *this;
}

kesp_compressed_vector_model_builder::~kesp_compressed_vector_model_builder()
{
  delete compressor_builder_;
  delete top_builder_;
}

void kesp_compressed_vector_model_builder::set_defaults()
{
  // The new parts are made before the old ones go: running out of memory leaves the builder as it
  // was, with nothing leaked and no part deleted twice (the constructor comes here too).
  std::unique_ptr<kesp_vector_model_builder> tb(new kesp_eigen_model_builder);
  std::unique_ptr<gasq_vector_compressor_builder> cb(new gasq_haar_1d_compressor_builder);
  // The limiter is reset to a default box limiter, which uses 3 standard deviations.
  set_params_limiter(kesp_box_limits());
  // build_model passes this fraction unchanged to the compressor builder's build.
  compression_fraction_ = 0.98;
  delete top_builder_;
  top_builder_ = tb.release();
  delete compressor_builder_;
  compressor_builder_ = cb.release();
}

void kesp_compressed_vector_model_builder::set(const kesp_vector_model_builder& top_builder,
                                               const gasq_vector_compressor_builder& compressor_builder)
{
  // Both clones are made before either old part is deleted, so passing in the held builders
  // themselves is still correct.
  std::unique_ptr<kesp_vector_model_builder> tb(top_builder.clone());
  std::unique_ptr<gasq_vector_compressor_builder> cb(compressor_builder.clone());
  delete top_builder_;
  top_builder_ = tb.release();
  delete compressor_builder_;
  compressor_builder_ = cb.release();
}

kesp_vector_model_builder& kesp_compressed_vector_model_builder::top() const
{
  // Each mode-choice accessor goes through top(), so a builder without a top builder aborts on any
  // of them.
  if (!top_builder_)
  {
    std::cerr << "kesp_compressed_vector_model_builder:: No top model builder defined." << std::endl;
    std::abort();
  }
  return *top_builder_;
}

void kesp_compressed_vector_model_builder::set_mode_choice(int min_modes, int max_modes, double var_prop)
{
  // The compressed builder stores no mode-choice settings of its own; they live in the top builder
  // and are replaced whenever set() or b_read installs a new one.
  top().set_mode_choice(min_modes, max_modes, var_prop);
}

void kesp_compressed_vector_model_builder::set_min_modes(int min_modes)
{
  top().set_min_modes(min_modes);
}

int kesp_compressed_vector_model_builder::min_modes() const
{
  return top().min_modes();
}

void kesp_compressed_vector_model_builder::set_max_modes(int max_modes)
{
  top().set_max_modes(max_modes);
}

int kesp_compressed_vector_model_builder::max_modes() const
{
  return top().max_modes();
}

void kesp_compressed_vector_model_builder::set_var_prop(double var_prop)
{
  top().set_var_prop(var_prop);
}

double kesp_compressed_vector_model_builder::var_prop() const
{
  return top().var_prop();
}

kesp_vector_model* kesp_compressed_vector_model_builder::new_model() const
{
  return new kesp_compressed_vector_model;
}

void kesp_compressed_vector_model_builder::build(kesp_vector_model& model,
                                                 ozb_data_wrapper<vnl_vector<double>>& data)
{
  // A null mean tells build_model to compute the mean from the data.
  build_model(model, nullptr, data);
}

void kesp_compressed_vector_model_builder::build(kesp_vector_model& model, const vnl_vector<double>& mean,
                                                 ozb_data_wrapper<vnl_vector<double>>& data)
{
  build_model(model, &mean, data);
}

void kesp_compressed_vector_model_builder::build_model(kesp_vector_model& model,
                                                       const vnl_vector<double>* supplied_mean,
                                                       ozb_data_wrapper<vnl_vector<double>>& data)
{
  // Only a kesp_compressed_vector_model can take the built parts; any other model aborts.
  kesp_compressed_vector_model* cm = dynamic_cast<kesp_compressed_vector_model*>(&model);
  if (!cm)
  {
    std::cerr << "kesp_compressed_vector_model_builder::build() The model is a " << model.is_a()
              << ", not a kesp_compressed_vector_model." << std::endl;
    std::abort();
  }
  // An empty training set aborts instead of building a model from nothing.
  const unsigned n = data.size();
  if (n == 0)
  {
    std::cerr << "kesp_compressed_vector_model_builder::build() No samples supplied." << std::endl;
    std::abort();
  }
  data.reset();
  // The dimension d is taken from the first sample after a reset, so the wrapper's earlier
  // position does not matter.
  const std::size_t d = data.current().size();
  if (d == 0)
  {
    std::cerr << "kesp_compressed_vector_model_builder::build() "
              << "Warning: Samples claim to have zero dimensions." << std::endl;
    std::abort();
  }
  const kesp_params_limiter* limiter = params_limiter();
  if (!limiter || !compressor_builder_)
  {
    std::cerr << "kesp_compressed_vector_model_builder::build() No "
              << (!limiter ? "parameter limiter" : "compressor builder") << " defined." << std::endl;
    std::abort();
  }
  // The top builder is fetched before any pass over the data, so a missing top builder aborts
  // early.
  kesp_vector_model_builder& top_builder = top();
  // A supplied mean must have one element per sample dimension.
  if (supplied_mean && supplied_mean->size() != d)
  {
    std::cerr << "kesp_compressed_vector_model_builder::build() The mean has " << supplied_mean->size()
              << " elements, the samples " << d << '.' << std::endl;
    std::abort();
  }

  // Mean and per-element variance, divisor n, as the eigen builder computes them.
  sample_mean_and_variance(data, n, d, supplied_mean, "kesp_compressed_vector_model_builder::build()", mean_,
                           total_var_);

  // The compressor, then the compressed vectors, then the top model built from them.
  data.reset();
  // Each pass over the data starts with a reset because the previous pass left the wrapper past
  // its last sample.
  const std::unique_ptr<gasq_vector_compressor> compressor(compressor_builder_->new_compressor());
  compressor_builder_->build(*compressor, data, compression_fraction_);

  data.reset();
  // All n compressed vectors are held in memory at once and then given to the top builder as a
  // plain array of n.
  std::vector<vnl_vector<double>> compressed(n);
  for (unsigned i = 0; i < n; ++i)
  {
    // Compressed vector i comes from the i-th sample in wrapper order.
    compressor->compress(compressed[i], data.current());
    data.next();
  }
  const std::unique_ptr<kesp_vector_model> top_model(top_builder.new_model());
  top_builder.build(*top_model, compressed.data(), n);

  // A fixed residual variance per element, not computed from the data.
  res_var_.set_size(d);
  res_var_.fill(1e-6);

  // set clones the top model and the compressor, so these locals can be freed on return. The
  // density is copied only when the top model has one, which matches the density check b_read
  // makes.
  cm->set(*top_model, *compressor, mean_, total_var_, res_var_);
  cm->set_params_limiter(*limiter);
  if (top_model->pdf())
    cm->set_pdf(*top_model->pdf());
}

std::string kesp_compressed_vector_model_builder::is_a() const
{
  return "kesp_compressed_vector_model_builder";
}

kesp_vector_model_builder* kesp_compressed_vector_model_builder::clone() const
{
  return new kesp_compressed_vector_model_builder(*this);
}

void kesp_compressed_vector_model_builder::print_summary(std::ostream& os) const
{
  // A line break comes before the base summary.
  os << '\n';
  kesp_vector_model_builder::print_summary(os);
}

void kesp_compressed_vector_model_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  // The order here, version, base part, top builder, compressor builder and fraction, is the order
  // b_read expects.
  kesp_vector_model_builder::b_write(bfs);
  vsl_b_write(bfs, static_cast<const kesp_vector_model_builder*>(top_builder_));
  vsl_b_write(bfs, static_cast<const gasq_vector_compressor_builder*>(compressor_builder_));
  vsl_b_write(bfs, compression_fraction_);
}

void kesp_compressed_vector_model_builder::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "kesp_compressed_vector_model_builder::b_read(vsl_b_istream&) "))
    return;
  base_part part;
  if (!read_base_part(bfs, part))
    return;
  kesp_vector_model_builder* tb = nullptr;
  vsl_b_read(bfs, tb);
  std::unique_ptr<kesp_vector_model_builder> top_builder(tb);
  gasq_vector_compressor_builder* cb = nullptr;
  vsl_b_read(bfs, cb);
  std::unique_ptr<gasq_vector_compressor_builder> compressor_builder(cb);
  // The fraction starts at its current value and is read into a local; a failed stream returns
  // with the builder unchanged, and the unique_ptrs free the parts already read.
  double fraction = compression_fraction_;
  vsl_b_read(bfs, fraction);
  if (!bfs)
    return;
  // The builder changes only after the whole record has been read cleanly.
  commit_base_part(part);
  delete top_builder_;
  top_builder_ = top_builder.release();
  delete compressor_builder_;
  compressor_builder_ = compressor_builder.release();
  compression_fraction_ = fraction;
}
