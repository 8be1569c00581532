/*
 * Implements the shared part of the caches that convert between vectors and a linear model's
 * parameters: binding to a model, the optional mean override, log density scoring and the base of
 * the record. A cache holds a non-owning pointer to its model; model() and all that rests on it,
 * including setMean, log_p and log_p_params, abort when the cache is unbound. log_p joins the
 * derived class's params_with_residual with the model's density and residual variance, using a
 * scratch vector owned by the cache, which is why it is not const.
 */
#include "kesp_vector_model_cache.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>
#include <xulp_pdf_base.h>

#include "kesp_vector_model.h"

kesp_vector_model_cache::~kesp_vector_model_cache() = default;

void kesp_vector_model_cache::set_model(const kesp_vector_model& model)
{
  model_ = &model;
  // Clearing the override makes mean() return the new model's mean until setMean is called again.
  mean_override_.clear();
}

bool kesp_vector_model_cache::can_serve(const kesp_vector_model&) const
{
  // Caches tied to one class of model override this; the model checks it when a record is read.
  return true;
}

const kesp_vector_model& kesp_vector_model_cache::model() const
{
  if (!model_)
  {
    std::cerr << "kesp_vector_model_cache::model() no model defined." << std::endl;
    std::abort();
  }
  return *model_;
}

const vnl_vector<double>& kesp_vector_model_cache::mean() const
{
  // An empty override stands for none, so a zero-length override cannot be in force.
  if (!mean_override_.empty())
    return mean_override_;
  return model().mean();
}

void kesp_vector_model_cache::setMean(const vnl_vector<double>& m)
{
  // An empty m is how callers remove the override; it needs no bound model.
  if (m.empty())
  {
    mean_override_.clear();
    return;
  }
  // Compared with the bound model's mean, so a non-empty m needs a bound cache.
  if (m.size() != model().mean().size())
  {
    std::cerr << "kesp_vector_model_cache::setMean() Supplied vector size doesn't match model"
              << std::endl;
    std::abort();
  }
  mean_override_ = m;
}

void kesp_vector_model_cache::params(vnl_vector<double>&, const vnl_vector<double>&, const std::vector<unsigned>&)
{
  std::cerr << is_a() << "::params(b,x,index) not yet implemented." << std::endl;
  std::abort();
}

void kesp_vector_model_cache::instance2(vnl_vector<double>&, const vnl_vector<double>&,
                                        const std::vector<unsigned>&)
{
  std::cerr << is_a() << "::instance2() Incomplete" << std::endl;
  std::abort();
}

void kesp_vector_model_cache::print_summary(std::ostream& os) const
{
  // The pointer passes through intptr_t to a signed integer, so an unbound cache prints 0.
  os << "Model address: " << static_cast<long long>(reinterpret_cast<std::intptr_t>(model_ptr())) << '\n';
}

double kesp_vector_model_cache::log_p(const vnl_vector<double>& x)
{
  const kesp_vector_model& vm = model();
  const xulp_pdf_base* pdf = vm.pdf();
  if (!pdf)
  {
    std::cerr << "kesp_vector_model_cache::log_p() No pdf defined." << std::endl;
    std::abort();
  }
  const unsigned n = vm.n_params();
  // Resized only when the model's n_params changed, so repeated calls reuse the storage; its
  // length tells params_with_residual how many modes to use.
  if (work_params_.size() != n)
    work_params_.set_size(n);
  double r = 0.0;
  params_with_residual(r, work_params_, x);
  // A perfect reconstruction adds nothing, whatever the stored residual variance.
  const double residual_term = (r == 0.0) ? 0.0 : 0.5 * r / vm.residual_variance();
  // Example: r = 0.2 with residual_variance 0.1 gives the density's log value less 0.5 * 0.2 / 0.1
  // = 1.
  return pdf->log_p(work_params_) - residual_term;
}

double kesp_vector_model_cache::log_p_params(const vnl_vector<double>& b) const
{
  const xulp_pdf_base* pdf = model().pdf();
  if (!pdf)
  {
    std::cerr << "kesp_vector_model_cache::log_p_params() No pdf defined." << std::endl;
    std::abort();
  }
  // b is scored as given, with no projection and no residual term.
  return pdf->log_p(b);
}

void kesp_vector_model_cache::b_write_base(vsl_b_ostream& bfs) const
{
  // The record holds only the override, never the model pointer; the cache stays unbound until a
  // model binds it.
  const short version = 1;
  vsl_b_write(bfs, version);
  vsl_b_write(bfs, mean_override_);
}

bool kesp_vector_model_cache::b_read_base(vsl_b_istream& bfs, vnl_vector<double>& mean_override)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_vector_model_cache::b_read() "))
    return false;
  // Read into the caller's vector, not the cache, so a derived b_read can commit it with
  // set_read_mean_override after its own part also read cleanly.
  vsl_b_read(bfs, mean_override);
  return !!bfs;
}

void vsl_add_to_binary_loader(const kesp_vector_model_cache& b)
{
  vsl_binary_loader<kesp_vector_model_cache>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_cache& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_cache& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_cache* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_cache*& b)
{
  // b receives an object made from the registered prototypes, or null for a null record.
  vsl_binary_loader<kesp_vector_model_cache>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const kesp_vector_model_cache& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const kesp_vector_model_cache* b)
{
  os << b;
}

std::ostream& operator<<(std::ostream& os, const kesp_vector_model_cache& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const kesp_vector_model_cache* b)
{
  if (b)
    return os << *b;
  return os << "No kesp_vector_model_cache defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(kesp_vector_model_cache);
