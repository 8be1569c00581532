/*
 * Binds to a compressed model by cloning its compressor and asking the top model for a new cache.
 * It then serves projections by compressing x into work_ and handing that to the top cache, and
 * reconstructions the other way: the top cache writes work_, which is then decompressed.
 * set_model, or a successful b_read, must come before params or instance, which abort through
 * check_parts when a part is missing. work_ and work_instance_ are scratch buffers that every call
 * on one cache object reuses. Copying clones both owned parts.
 */
#include "kesp_compressed_vector_model_cache.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <gasq_vector_compressor.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

#include "kesp_compressed_vector_model.h"

kesp_compressed_vector_model_cache::kesp_compressed_vector_model_cache(
  const kesp_compressed_vector_model_cache& other)
  : kesp_vector_model_cache(other),
    work_(other.work_),
    work_instance_(other.work_instance_)
{
  // The owned parts are cloned last and taken only once both are made: no destructor runs when a
  // constructor throws, so a clone that cannot have its memory must find nothing to leak.
  std::unique_ptr<gasq_vector_compressor> c(other.compressor_ ? other.compressor_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model_cache> t(other.top_cache_ ? other.top_cache_->clone() : nullptr);
  compressor_ = c.release();
  top_cache_ = t.release();
}

kesp_compressed_vector_model_cache& kesp_compressed_vector_model_cache::operator=(
  const kesp_compressed_vector_model_cache& other)
{
  if (this == &other)
    return *this;
  // Both clones are made before anything of this object changes, so a clone that throws leaves the
  // left-hand side as it was and frees whichever clone already exists.
  std::unique_ptr<gasq_vector_compressor> c(other.compressor_ ? other.compressor_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model_cache> t(other.top_cache_ ? other.top_cache_->clone() : nullptr);
  // The base part is assigned only once both clones exist, so a throwing clone leaves the base
  // part unchanged too.
  kesp_vector_model_cache::operator=(other);
  delete compressor_;
  compressor_ = c.release();
  delete top_cache_;
  top_cache_ = t.release();
  work_ = other.work_;
  work_instance_ = other.work_instance_;
  return *this;
}

kesp_compressed_vector_model_cache::~kesp_compressed_vector_model_cache()
{
  delete top_cache_;
  delete compressor_;
}

void kesp_compressed_vector_model_cache::set_model(const kesp_vector_model& model)
{
  // Any model derived from kesp_compressed_vector_model passes this cast; every other model ends
  // in abort.
  const kesp_compressed_vector_model* cm = dynamic_cast<const kesp_compressed_vector_model*>(&model);
  if (!cm)
  {
    std::cerr << "kesp_compressed_vector_model_cache::set_model() The model is a " << model.is_a()
              << ", not a kesp_compressed_vector_model." << std::endl;
    std::abort();
  }
  kesp_vector_model_cache::set_model(model);

  if (cm->compressor())
  {
    if (compressor_ != cm->compressor())
    {
      // The clone is taken before the old compressor is deleted, so a clone that throws leaves the
      // cache with its previous compressor.
      gasq_vector_compressor* c = cm->compressor()->clone();
      delete compressor_;
      compressor_ = c;
    }
  }
  else
  {
    delete compressor_;
    compressor_ = nullptr;
  }

  const kesp_vector_model* top = cm->top_model();
  if (!top)
  {
    delete top_cache_;
    top_cache_ = nullptr;
    return;
  }
  // A clone of the top model's cache, bound to it; the top model itself is only read.
  kesp_vector_model_cache* t = top->new_cache();
  delete top_cache_;
  top_cache_ = t;
}

bool kesp_compressed_vector_model_cache::can_serve(const kesp_vector_model& model) const
{
  // Subclasses of kesp_compressed_vector_model are served as well, since the test is a
  // dynamic_cast.
  return dynamic_cast<const kesp_compressed_vector_model*>(&model) != nullptr;
}

void kesp_compressed_vector_model_cache::check_parts(const char* who) const
{
  // When both parts are missing, the message names the compressor.
  if (!compressor_ || !top_cache_)
  {
    std::cerr << "kesp_compressed_vector_model_cache::" << who << " No "
              << (!compressor_ ? "compressor" : "top model cache") << " defined." << std::endl;
    std::abort();
  }
}

void kesp_compressed_vector_model_cache::params(vnl_vector<double>& b, const vnl_vector<double>& x)
{
  check_parts("params()");
  // The compressed vector stays in work_ until the next call that writes it, which instance does.
  compressor_->compress(work_, x);
  top_cache_->params(b, work_);
}

void kesp_compressed_vector_model_cache::paramsW(vnl_vector<double>& b, const vnl_vector<double>& x,
                                                 const vnl_vector<double>&)
{
  // The weights are never read; the result is exactly that of params(b, x).
  std::cerr << "kesp_compressed_vector_model_cache::paramsW() Not implemented. Ignoring weights."
            << std::endl;
  params(b, x);
}

void kesp_compressed_vector_model_cache::likely_params(vnl_vector<double>& b, const vnl_vector<double>& x,
                                                       const vnl_vector<double>&)
{
  std::cerr << "kesp_compressed_vector_model_cache::likely_params() Not implemented. Ignoring weights."
            << std::endl;
  params(b, x);
}

void kesp_compressed_vector_model_cache::params_with_residual(double& r, vnl_vector<double>& b,
                                                              const vnl_vector<double>& x)
{
  params(b, x);
  // instance reuses work_, which params has finished with, and writes the reconstruction into
  // work_instance_.
  instance(work_instance_, b);
  double s = 0.0;
  // The sum runs over the elements of x. For example, x = (1, 2) reconstructed as (1.5, 2) gives r
  // = 0.25.
  for (std::size_t i = 0; i < x.size(); ++i)
  {
    const double d = work_instance_[i] - x[i];
    s += d * d;
  }
  r = s;
}

void kesp_compressed_vector_model_cache::instance(vnl_vector<double>& x, const vnl_vector<double>& b)
{
  check_parts("instance()");
  // The order is the reverse of params: the top cache rebuilds the compressed vector, and the
  // compressor then expands it to full length.
  top_cache_->instance(work_, b);
  compressor_->decompress(x, work_);
}

void kesp_compressed_vector_model_cache::dparams(vnl_vector<double>&, const vnl_vector<double>&,
                                                 const vnl_vector<double>&)
{
  std::cerr << "kesp_compressed_vector_model_cache::dparams() Not implemented. Ignoring weights."
            << std::endl;
  std::abort();
}

std::string kesp_compressed_vector_model_cache::is_a() const
{
  return "kesp_compressed_vector_model_cache";
}

kesp_vector_model_cache* kesp_compressed_vector_model_cache::clone() const
{
  return new kesp_compressed_vector_model_cache(*this);
}

void kesp_compressed_vector_model_cache::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  b_write_base(bfs);
  // The top cache is written before the compressor, and b_read reads them back in that same order.
  vsl_b_write(bfs, static_cast<const kesp_vector_model_cache*>(top_cache_));
  vsl_b_write(bfs, static_cast<const gasq_vector_compressor*>(compressor_));
}

void kesp_compressed_vector_model_cache::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "kesp_compressed_vector_model_cache::b_read(vsl_b_istream&) "))
    return;
  vnl_vector<double> mean_override;
  // The base part is read into a local, so nothing is committed if the rest of the record fails.
  if (!b_read_base(bfs, mean_override))
    return;
  kesp_vector_model_cache* t = nullptr;
  vsl_b_read(bfs, t);
  // Each pointer read is owned at once, so a failure later in the record frees it and the cache
  // keeps its old parts.
  std::unique_ptr<kesp_vector_model_cache> top(t);
  gasq_vector_compressor* c = nullptr;
  vsl_b_read(bfs, c);
  std::unique_ptr<gasq_vector_compressor> comp(c);
  if (!bfs)
    return;
  // The override and both parts are committed only after the whole record has been read without
  // error.
  set_read_mean_override(mean_override);
  delete top_cache_;
  top_cache_ = top.release();
  delete compressor_;
  compressor_ = comp.release();
}
