/*
 * Implements the shared part of the model builders: ownership of a cloned density builder and
 * limiter, the per-element mean and variance pass over training vectors, the fit of the parameter
 * density, the versioned record and printing. sample_mean_and_variance walks the training vectors
 * once and returns the mean and total variance. build_param_pdf projects every training vector
 * through a clone of the model's cache and hands the parameters to the density builder, which
 * refits the model's density in place. Records are read into a base_part and committed only when
 * the stream read cleanly, so a failed read leaves the builder unchanged.
 */
#include "kesp_vector_model_builder.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <kesp_params_limiter.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_data_wrapper.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>
#include <xulp_builder_base.h>
#include <xulp_pdf_base.h>

#include "kesp_vector_model.h"
#include "kesp_vector_model_cache.h"

// Both pointers start null from their in-class initialisers, so the assignment this delegates to
// deletes nothing the builder does not own.
kesp_vector_model_builder::kesp_vector_model_builder(const kesp_vector_model_builder& other)
{
  *this = other;
}

kesp_vector_model_builder& kesp_vector_model_builder::operator=(const kesp_vector_model_builder& other)
{
  if (this == &other)
    return *this;
  // Both are cloned before either is taken: a copy that runs out of memory leaves this builder as
  // it was and leaks nothing (the copy constructor, which comes here, would run no destructor).
  std::unique_ptr<xulp_builder_base> b(other.pdf_builder_ ? other.pdf_builder_->clone() : nullptr);
  std::unique_ptr<kesp_params_limiter> l(other.params_limiter_ ? other.params_limiter_->clone() : nullptr);
  delete pdf_builder_;
  delete params_limiter_;
  pdf_builder_ = b.release();
  params_limiter_ = l.release();
  return *this;
}

kesp_vector_model_builder::~kesp_vector_model_builder()
{
  delete pdf_builder_;
  delete params_limiter_;
}

const xulp_builder_base& kesp_vector_model_builder::pdf_builder() const
{
  // A reference leaves no null to hand back, so a missing builder stops the program here; callers
  // that may lack one test has_pdf_builder() first.
  if (!pdf_builder_)
  {
    std::cerr << "kesp_vector_model_builder:: No pdf builder defined." << std::endl;
    std::abort();
  }
  return *pdf_builder_;
}

void kesp_vector_model_builder::set_pdf_builder(const xulp_builder_base& b)
{
  // The clone is made before the old builder is deleted, so passing this builder's own density
  // builder back in still copies live data.
  xulp_builder_base* c = b.clone();
  delete pdf_builder_;
  pdf_builder_ = c;
}

void kesp_vector_model_builder::set_params_limiter(const kesp_params_limiter& limiter)
{
  // Same order as set_pdf_builder: clone first, then release the old limiter.
  kesp_params_limiter* c = limiter.clone();
  delete params_limiter_;
  params_limiter_ = c;
}

const vnl_vector<double>& kesp_vector_model_builder::checked_sample(ozb_data_wrapper<vnl_vector<double>>& data,
                                                                   unsigned i, std::size_t d, const char* who)
{
  // data is not advanced here; the caller moves to the next sample after using x.
  const vnl_vector<double>& x = data.current();
  if (x.size() != d)
  {
    std::cerr << who << " Sample " << i << " has " << x.size() << " elements, the first " << d << '.'
              << std::endl;
    std::abort();
  }
  return x;
}

void kesp_vector_model_builder::sample_mean_and_variance(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n,
                                                         std::size_t d, const vnl_vector<double>* supplied_mean,
                                                         const char* who, vnl_vector<double>& mean,
                                                         vnl_vector<double>& total_var)
{
  // The plain sum is only used without a supplied mean; with one, sum_sq gathers squared
  // deviations from it directly.
  vnl_vector<double> sum(d, 0.0);
  vnl_vector<double> sum_sq(d, 0.0);
  for (unsigned i = 0; i < n; ++i)
  {
    const vnl_vector<double>& x = checked_sample(data, i, d, who);
    if (supplied_mean)
      for (std::size_t j = 0; j < d; ++j)
      {
        const double dx = x[j] - (*supplied_mean)[j];
        sum_sq[j] += dx * dx;
      }
    else
      for (std::size_t j = 0; j < d; ++j)
      {
        sum[j] += x[j];
        sum_sq[j] += x[j] * x[j];
      }
    data.next();
  }
  total_var.set_size(d);
  // Divisor n, not n - 1. With mean 0 supplied and samples 1 and 3 (d = 1): sum_sq = 1 + 9 = 10,
  // total_var = 5.
  if (supplied_mean)
  {
    mean = *supplied_mean;
    for (std::size_t j = 0; j < d; ++j)
      total_var[j] = (n == 1) ? 0.0 : sum_sq[j] / n;
  }
  else
  {
    mean.set_size(d);
    for (std::size_t j = 0; j < d; ++j)
    {
      mean[j] = sum[j] / n;
      // Variance as E[x squared] minus mean squared: samples 1 and 3 give mean 2 and 10 / 2 - 4 =
      // 1. A single sample would give 0 here, so it gets 1 instead.
      total_var[j] = (n == 1) ? 1.0 : sum_sq[j] / n - mean[j] * mean[j];
    }
  }
}

void kesp_vector_model_builder::build_param_pdf(kesp_vector_model& model,
                                                ozb_data_wrapper<vnl_vector<double>>& data,
                                                unsigned n_params)
{
  // cache() rebinds the model's cache to the model and clears its mean override; the clone then
  // does the projections, since every cache call writes its scratch vectors.
  const std::unique_ptr<kesp_vector_model_cache> cache(model.cache().clone());
  // n is taken from the wrapper; reset then rewinds it so every vector is projected from the
  // first, whatever the caller left current.
  const unsigned n = data.size();
  // Each parameter vector is sized before the loop because the cache projects onto as many leading
  // modes as b is long.
  std::vector<vnl_vector<double>> params(n, vnl_vector<double>(n_params));
  data.reset();
  for (unsigned i = 0; i < n; ++i)
  {
    cache->params(params[i], data.current());
    data.next();
  }
  const xulp_builder_base& builder = pdf_builder();
  // The density is refitted in place, never created, so a model without one stops the program.
  xulp_pdf_base* pdf = model.pdf();
  if (!pdf)
  {
    std::cerr << "kesp_vector_model_builder::build_param_pdf() The model has no density to fit."
              << std::endl;
    std::abort();
  }
  // params outlives the build call, so the wrapper's view of it stays valid throughout.
  ozb_data_array_wrapper<vnl_vector<double>> wrapper(params);
  builder.build(*pdf, wrapper);
}

void kesp_vector_model_builder::build(kesp_vector_model& model, const vnl_vector<double>* vectors,
                                      unsigned n)
{
  // vectors must hold n entries; the wrapped data goes to the pure virtual data-wrapper form, so
  // the derived builder does the work.
  ozb_data_array_wrapper<vnl_vector<double>> wrapper(vectors, n);
  build(model, wrapper);
}

void kesp_vector_model_builder::print_summary(std::ostream& os) const
{
  os << vsl_indent() << "PDF Builder: ";
  if (pdf_builder_)
    pdf_builder_->print_summary(os);
  else
    os << '-';
  // max_modes() and var_prop() are pure virtual, so this line reports the derived builder's
  // settings.
  os << '\n'
     << vsl_indent() << "Max Modes: " << max_modes() << ",   Var proportion: " << var_prop() << std::endl;
  os << vsl_indent() << "Param Limiter: ";
  if (params_limiter_)
  {
    os << params_limiter_->is_a() << ' ';
    params_limiter_->print_summary(os);
  }
  else
    os << '-';
}

void kesp_vector_model_builder::b_write(vsl_b_ostream& bfs) const
{
  // The casts select the polymorphic pointer writer, which stores the class name vsl_binary_loader
  // needs to rebuild the right derived type when reading.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, static_cast<const xulp_builder_base*>(pdf_builder_));
  vsl_b_write(bfs, static_cast<const kesp_params_limiter*>(params_limiter_));
}

kesp_vector_model_builder::base_part::base_part() = default;
kesp_vector_model_builder::base_part::~base_part() = default;

bool kesp_vector_model_builder::read_base_part(vsl_b_istream& bfs, base_part& part)
{
  short version = 0;
  // Only version 1 is accepted; any other fails before a pointer is read.
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_vector_model_builder::b_read() "))
    return false;
  // Each loaded pointer goes straight into part, so it is deleted with part when the record is not
  // committed.
  xulp_builder_base* b = nullptr;
  vsl_b_read(bfs, b);
  part.pdf_builder.reset(b);
  kesp_params_limiter* l = nullptr;
  vsl_b_read(bfs, l);
  part.limiter.reset(l);
  // Success rests on the stream state after both reads; a null builder or limiter in the record is
  // accepted.
  return !!bfs;
}

void kesp_vector_model_builder::commit_base_part(base_part& part)
{
  // Ownership moves out of part, leaving its pointers null, so part's destructor deletes nothing
  // the builder now holds.
  delete pdf_builder_;
  pdf_builder_ = part.pdf_builder.release();
  delete params_limiter_;
  params_limiter_ = part.limiter.release();
}

void kesp_vector_model_builder::b_read(vsl_b_istream& bfs)
{
  // Reading into part first means a failed read changes nothing; part deletes whatever was loaded.
  base_part part;
  if (read_base_part(bfs, part))
    commit_base_part(part);
}

void vsl_add_to_binary_loader(const kesp_vector_model_builder& b)
{
  // Registers a prototype that load_object matches by class name when a polymorphic pointer is
  // read.
  vsl_binary_loader<kesp_vector_model_builder>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_builder& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_builder& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model_builder* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model_builder*& b)
{
  // b receives an object made from the registered prototypes, or null for a null record.
  vsl_binary_loader<kesp_vector_model_builder>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const kesp_vector_model_builder& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const kesp_vector_model_builder* b)
{
  os << b;
}

std::ostream& operator<<(std::ostream& os, const kesp_vector_model_builder& b)
{
  os << b.is_a() << ": ";
  // Raising the indentation puts the vsl_indent lines of print_summary one level deeper.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const kesp_vector_model_builder* b)
{
  if (b)
    return os << *b;
  return os << "No kesp_vector_model_builder defined.";
}

// Instantiates the loader singleton for this base class, used by vsl_add_to_binary_loader and the
// pointer read.
VSL_BINARY_LOADER_INSTANTIATE(kesp_vector_model_builder);
