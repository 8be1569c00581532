/*
 * Holds a linear vector model's mean, its per-element and summed variances, its sample count and
 * three owned polymorphic parts: the parameter density, a cache and a parameter limiter. The
 * limiter refers to the model's own density, so every path that replaces the density or the
 * limiter rebinds it. Copying and binary reading both build the new parts aside and take them over
 * only when all are ready. Reading goes through base_record, so a record that fails its checks
 * leaves the model untouched.
 */
#include "kesp_vector_model.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include <kesp_params_limiter.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>
#include <xulp_pdf_base.h>

#include "kesp_vector_model_cache.h"

namespace
{
//: Sum of the elements, computed as their mean times their count (0 for an empty vector).
double sum_as_mean_times_count(const vnl_vector<double>& v)
{
  const std::size_t n = v.size();
  if (n == 0)
    return 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    s += v[i];
  // Dividing and multiplying by n gives back s up to rounding: for 1, 2 and 3 the result is 6.
  return (s / double(n)) * double(n);
}

// Floor for the summed residual variance, applied by both set overloads.
const double min_residual_variance = 1e-8;
} // namespace

kesp_vector_model::base_record::base_record() = default;
kesp_vector_model::base_record::~base_record() = default;

kesp_vector_model::kesp_vector_model(const kesp_vector_model& other)
{
  *this = other;
}

kesp_vector_model& kesp_vector_model::operator=(const kesp_vector_model& other)
{
  if (this == &other)
    return *this;
  // Everything is copied first and taken over only once all of it is made: a copy that runs out
  // of memory leaves this model as it was and leaks nothing (the copy constructor, which comes
  // here, would run no destructor).
  std::unique_ptr<xulp_pdf_base> pdf(other.pdf_ ? other.pdf_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model_cache> cache(other.cache_ ? other.cache_->clone() : nullptr);
  std::unique_ptr<kesp_params_limiter> limiter(other.limiter_ ? other.limiter_->clone() : nullptr);
  // The limiter never refers to a density outside this model (binding it may need memory too).
  if (limiter)
    limiter->set_pdf(pdf.get());
  vnl_vector<double> mean(other.mean_);
  vnl_vector<double> total_var(other.total_var_);
  vnl_vector<double> res_var(other.res_var_);
  // The old parts are freed only after every clone and vector copy exists; nothing after this
  // point allocates.
  delete_members();
  mean_.swap(mean);
  total_var_.swap(total_var);
  res_var_.swap(res_var);
  total_variance_ = other.total_variance_;
  residual_variance_ = other.residual_variance_;
  n_samples_ = other.n_samples_;
  pdf_ = pdf.release();
  cache_ = cache.release();
  limiter_ = limiter.release();
  return *this;
}

kesp_vector_model::~kesp_vector_model()
{
  delete_members();
}

void kesp_vector_model::delete_members()
{
  // Each pointer is nulled after its deletion, so a later call here never frees the same part
  // twice.
  delete limiter_;
  limiter_ = nullptr;
  delete cache_;
  cache_ = nullptr;
  delete pdf_;
  pdf_ = nullptr;
}

std::string kesp_vector_model::is_a() const
{
  return "kesp_vector_model";
}

void kesp_vector_model::set(const vnl_vector<double>& mean, const vnl_vector<double>& total_var,
                            const vnl_vector<double>& res_var)
{
  // Both size checks abort instead of returning, so mismatched vectors never reach the stored
  // members.
  if (mean.size() != total_var.size())
  {
    std::cerr << "kesp_vector_model::set()\n"
              << " mean and total_var must have same number of elements.\n"
              << "mean: " << mean.size() << "   total_var: " << total_var.size() << std::endl;
    std::abort();
  }
  if (mean.size() != res_var.size())
  {
    std::cerr << "kesp_vector_model::set()\n"
              << " mean and res_var must have same number of elements.\n"
              << "mean: " << mean.size() << "   res_var: " << res_var.size() << std::endl;
    std::abort();
  }
  mean_ = mean;
  total_var_ = total_var;
  res_var_ = res_var;
  // The residual sum is raised to at least 1e-8, so an all-zero res_var gives 1e-8. The total is
  // not clamped.
  residual_variance_ = sum_as_mean_times_count(res_var_);
  if (residual_variance_ < min_residual_variance)
    residual_variance_ = min_residual_variance;
  total_variance_ = sum_as_mean_times_count(total_var_);
}

void kesp_vector_model::set(const vnl_vector<double>& mean, double total_variance,
                            double residual_variance)
{
  mean_ = mean;
  // Only the sums are kept; read_base_record accepts empty per-element vectors for this case.
  total_var_.clear();
  res_var_.clear();
  residual_variance_ = residual_variance < min_residual_variance ? min_residual_variance : residual_variance;
  total_variance_ = total_variance;
}

unsigned kesp_vector_model::n_params() const
{
  // The parameter count comes from the density, not from the mean, and is 0 while no density is
  // set.
  return pdf_ ? pdf_->n_dims() : 0u;
}

void kesp_vector_model::set_pdf(const xulp_pdf_base& pdf)
{
  // The clone is made before the old density is deleted, so pdf may be this model's own density.
  // The limiter is rebound at once, so it never keeps the freed one.
  xulp_pdf_base* p = pdf.clone();
  delete pdf_;
  pdf_ = p;
  if (limiter_)
    limiter_->set_pdf(pdf_);
}

kesp_vector_model_cache& kesp_vector_model::own_cache() const
{
  if (!cache_)
  {
    std::cerr << "kesp_vector_model::cache() No cache defined." << std::endl;
    std::abort();
  }
  return *cache_;
}

kesp_vector_model_cache& kesp_vector_model::cache() const
{
  kesp_vector_model_cache& c = own_cache();
  // The cache is rebound to this model on each access, since copying and reading never call
  // set_model.
  c.set_model(*this);
  return c;
}

kesp_vector_model_cache* kesp_vector_model::new_cache() const
{
  // Held until bound: a binding that runs out of memory (a cache with parts of its own clones
  // them) must not leak the clone.
  std::unique_ptr<kesp_vector_model_cache> c(own_cache().clone());
  c->set_model(*this);
  return c.release();
}

std::string kesp_vector_model::use_problem() const
{
  return cache_ ? std::string() : std::string("has no cache");
}

void kesp_vector_model::set_cache(const kesp_vector_model_cache& cache)
{
  kesp_vector_model_cache* c = cache.clone();
  delete cache_;
  cache_ = c;
  cache_->set_model(*this);
}

void kesp_vector_model::set_params_limiter(const kesp_params_limiter& limiter)
{
  // Bound to this model's density, or to none: never to the density of the limiter's source. It is
  // bound before it is taken, so that a binding that runs out of memory leaves the model as it was.
  std::unique_ptr<kesp_params_limiter> l(limiter.clone());
  l->set_pdf(pdf_);
  delete limiter_;
  limiter_ = l.release();
}

void kesp_vector_model::print_summary(std::ostream& os) const
{
  os << '\n';
  os << vsl_indent() << "nDims:" << mean_.size() << '\n';
  os << vsl_indent() << "Parameter PDF: " << static_cast<const xulp_pdf_base*>(pdf_) << '\n';
  os << vsl_indent() << "Param. Limiter: " << static_cast<const kesp_params_limiter*>(limiter_) << '\n';
  os << vsl_indent() << "Res. Var.    : " << residual_variance_ << '\n';
  os << vsl_indent() << "Cache: " << static_cast<const kesp_vector_model_cache*>(cache_) << '\n';
}

void kesp_vector_model::write_base_record(vsl_b_ostream& bfs) const
{
  // The field order must match read_base_record, which reads n_samples only from version 2
  // records.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, mean_);
  vsl_b_write(bfs, total_var_);
  vsl_b_write(bfs, res_var_);
  vsl_b_write(bfs, total_variance_);
  vsl_b_write(bfs, residual_variance_);
  vsl_b_write(bfs, static_cast<const xulp_pdf_base*>(pdf_));
  vsl_b_write(bfs, static_cast<const kesp_vector_model_cache*>(cache_));
  vsl_b_write(bfs, static_cast<const kesp_params_limiter*>(limiter_));
  vsl_b_write(bfs, n_samples_);
}

bool kesp_vector_model::reject_record(vsl_b_istream& bfs, const char* who, const std::string& what)
{
  std::cerr << "I/O ERROR: " << who << '\n' << "           " << what << '\n';
  // Setting badbit makes later reads on this stream fail, so the caller sees the rejection in the
  // stream state.
  bfs.is().clear(std::ios::badbit);
  return false;
}

bool kesp_vector_model::read_base_record(vsl_b_istream& bfs, base_record& rec, const char* who) const
{
  short version = 0;
  // Versions above 2 are refused. A version 1 record has no n_samples, so the model's current
  // value is carried over.
  if (!vsl_detail::read_class_version(bfs, version, 2, "kesp_vector_model::b_read() "))
    return false;
  vsl_b_read(bfs, rec.mean);
  vsl_b_read(bfs, rec.total_var);
  vsl_b_read(bfs, rec.res_var);
  vsl_b_read(bfs, rec.total_variance);
  vsl_b_read(bfs, rec.residual_variance);
  xulp_pdf_base* pdf = nullptr;
  vsl_b_read(bfs, pdf);
  // Each part is handed to rec as soon as it is read, so an early return frees whatever was
  // already read.
  rec.pdf.reset(pdf);
  kesp_vector_model_cache* cache = nullptr;
  vsl_b_read(bfs, cache);
  rec.cache.reset(cache);
  kesp_params_limiter* limiter = nullptr;
  vsl_b_read(bfs, limiter);
  rec.limiter.reset(limiter);
  rec.n_samples = n_samples_;
  if (version == 2)
    vsl_b_read(bfs, rec.n_samples);
  // One check after all the reads is enough, because rec owns every part read so far and frees it
  // when the caller drops it.
  if (!bfs)
    return false;

  // The cache is asked about this model before anything is committed; a refusal marks the stream
  // bad.
  if (rec.cache && !rec.cache->can_serve(*this))
    return reject_record(bfs, who, "A " + rec.cache->is_a() + " cannot serve a " + is_a());
  const std::size_t d = rec.mean.size();
  // Empty variance vectors pass, as left by the scalar set overload. Otherwise each must match the
  // mean: a mean of 3 elements with 2 total variances is rejected.
  for (const vnl_vector<double>* v : {&rec.total_var, &rec.res_var})
    if (!v->empty() && v->size() != d)
    {
      std::ostringstream what;
      what << "Mean has " << d << " elements, " << (v == &rec.total_var ? "total" : "residual")
           << " variances " << v->size();
      return reject_record(bfs, who, what.str());
    }
  return true;
}

void kesp_vector_model::commit_base_record(base_record& rec)
{
  // The old parts are freed only now, after every check has passed.
  delete_members();
  mean_ = rec.mean;
  total_var_ = rec.total_var;
  res_var_ = rec.res_var;
  total_variance_ = rec.total_variance;
  residual_variance_ = rec.residual_variance;
  n_samples_ = rec.n_samples;
  pdf_ = rec.pdf.release();
  cache_ = rec.cache.release();
  limiter_ = rec.limiter.release();
  // The limiter's record carries no density, so it is bound to the density just read. Without a
  // density, the limiter is left as it was read.
  if (limiter_ && pdf_)
    limiter_->set_pdf(pdf_);
}

void kesp_vector_model::b_write(vsl_b_ostream& bfs) const
{
  write_base_record(bfs);
}

void kesp_vector_model::b_read(vsl_b_istream& bfs)
{
  base_record rec;
  // The commit runs only when the whole record has been read and checked, so a failed read leaves
  // the model unchanged.
  if (read_base_record(bfs, rec, "kesp_vector_model::b_read(vsl_b_istream&) "))
    commit_base_record(rec);
}

void vsl_add_to_binary_loader(const kesp_vector_model& b)
{
  // Subclasses must be registered here before a kesp_vector_model pointer is read through the
  // loader.
  vsl_binary_loader<kesp_vector_model>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_vector_model* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_vector_model*& b)
{
  vsl_binary_loader<kesp_vector_model>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const kesp_vector_model& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const kesp_vector_model* b)
{
  os << b;
}

std::ostream& operator<<(std::ostream& os, const kesp_vector_model& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const kesp_vector_model* b)
{
  if (b)
    return os << *b;
  return os << "No kesp_vector_model defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(kesp_vector_model);
