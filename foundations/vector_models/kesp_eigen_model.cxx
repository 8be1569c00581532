/*
 * Holds the modes in evecs_ and keeps projected_mean_ equal to mean' evecs_ through setEVecs. It
 * also holds a density over the mode parameters, which setParamVars installs, and a modes_id_
 * renewed whenever the modes are set, copied or read. The set overloads run the base set before
 * setEVecs because setEVecs reads mean(), and setParamVars runs last because it checks against
 * n_modes(). b_read stages the whole record in locals, checks that the sizes agree, and only then
 * commits.
 */
#include "kesp_eigen_model.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

#include <ozb_matrix_products.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_axis_gaussian.h>

#include "kesp_eigen_model_cache.h"

kesp_eigen_model::kesp_eigen_model()
  : kesp_eigen_model(xulp_axis_gaussian())
{
}

kesp_eigen_model::kesp_eigen_model(const xulp_pdf_base& pdf)
{
  set_pdf(pdf);
  set_cache(kesp_eigen_model_cache());
}

kesp_eigen_model::kesp_eigen_model(const kesp_eigen_model& other)
  : kesp_vector_model(other), evecs_(other.evecs_), projected_mean_(other.projected_mean_),
    modes_id_(new_modes_id())
{
}

kesp_eigen_model& kesp_eigen_model::operator=(const kesp_eigen_model& other)
{
  if (this == &other)
    return *this;
  kesp_vector_model::operator=(other);
  evecs_ = other.evecs_;
  projected_mean_ = other.projected_mean_;
  modes_id_ = new_modes_id();
  return *this;
}

kesp_eigen_model::~kesp_eigen_model() = default;

std::uint64_t kesp_eigen_model::new_modes_id()
{
  // Shared by all models; the atomic keeps ids distinct across threads, and the pre-increment
  // makes the first id returned 1.
  static std::atomic<std::uint64_t> last(0);
  return ++last;
}

void kesp_eigen_model::setEVecs(const vnl_matrix<double>& P)
{
  // A new id is given even when P has no columns, since the modes held still change.
  modes_id_ = new_modes_id();
  if (P.cols() == 0)
  {
    // The row check below is skipped here. For example, a mean of 5 elements gives a 5 x 0 matrix.
    evecs_ = vnl_matrix<double>(mean().size(), 0);
    projected_mean_.clear();
    return;
  }
  if (P.rows() != mean().size())
  {
    std::cerr << "kesp_eigen_model::setEVecs() Require " << mean().size() << " rows. Given "
              << P.rows() << std::endl;
    std::abort();
  }
  evecs_ = P;
  projected_mean_.set_size(P.cols());
  // projected_mean[j] is the sum over i of mean[i] * evecs(i, j). For example, mean (1, 2) and one
  // mode (0.6, 0.8) give 2.2.
  ozb_vector_matrix_product(mean(), evecs_, projected_mean_);
}

void kesp_eigen_model::setParamVars(const vnl_vector<double>& vars)
{
  if (vars.size() != n_modes())
  {
    std::cerr << "kesp_eigen_model::setParamVars() Wrong size.\n"
              << "Expecting " << n_modes() << " got " << vars.size() << std::endl;
    std::abort();
  }
  vnl_vector<double> v = vars;
  // Zero or negative variances are raised, so the density always has positive variances. For
  // example, -0.3 becomes 1e-8.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] < 1e-8)
      v[i] = 1e-8;
  xulp_axis_gaussian g;
  g.set(vnl_vector<double>(v.size(), 0.0), v);
  set_pdf(g);
}

void kesp_eigen_model::set(const vnl_matrix<double>& P, const vnl_vector<double>& mean,
                           const vnl_vector<double>& total_var, const vnl_vector<double>& res_var)
{
  // The mean must be installed first: setEVecs checks P's rows against it and projects it.
  kesp_vector_model::set(mean, total_var, res_var);
  setEVecs(P);
}

void kesp_eigen_model::set(const vnl_matrix<double>& P, const vnl_vector<double>& mean,
                           double total_variance, double residual_variance)
{
  kesp_vector_model::set(mean, total_variance, residual_variance);
  setEVecs(P);
}

void kesp_eigen_model::set(const vnl_matrix<double>& P, const vnl_vector<double>& mean,
                           const vnl_vector<double>& total_var, const vnl_vector<double>& res_var,
                           const vnl_vector<double>& param_vars)
{
  set(P, mean, total_var, res_var);
  // Called after set, so n_modes() already counts P's columns when the sizes are compared.
  setParamVars(param_vars);
}

void kesp_eigen_model::set(const vnl_matrix<double>& P, const vnl_vector<double>& mean,
                           double total_variance, double residual_variance,
                           const vnl_vector<double>& param_vars)
{
  set(P, mean, total_variance, residual_variance);
  setParamVars(param_vars);
}

std::string kesp_eigen_model::is_a() const
{
  return "kesp_eigen_model";
}

kesp_vector_model* kesp_eigen_model::clone() const
{
  return new kesp_eigen_model(*this);
}

void kesp_eigen_model::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  write_base_record(bfs);
  vsl_b_write(bfs, evecs_);
  vsl_b_write(bfs, projected_mean_);
}

void kesp_eigen_model::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_eigen_model::b_read() "))
    return;
  const char* who = "kesp_eigen_model::b_read(vsl_b_istream&) ";
  base_record rec;
  // The base record is read into rec without touching the model.
  if (!read_base_record(bfs, rec, who))
    return;
  vnl_matrix<double> evecs;
  vnl_vector<double> projected_mean;
  vsl_b_read(bfs, evecs);
  vsl_b_read(bfs, projected_mean);
  if (!bfs)
    return;

  // The projections index the modes by the rows of the mean and the dimension of the density.
  const std::size_t d = rec.mean.size();
  const unsigned m = evecs.cols();
  std::ostringstream what;
  // With no columns, evecs may have any number of rows. The checks are tried in order and only the
  // first mismatch is reported.
  if (m > 0 && evecs.rows() != d)
    what << "Mean has " << d << " elements, modes " << evecs.rows() << " rows";
  else if (projected_mean.size() != m)
    what << "Model has " << m << " modes, projected mean " << projected_mean.size() << " elements";
  else if (rec.pdf && rec.pdf->n_dims() != m)
    what << "Model has " << m << " modes, density " << rec.pdf->n_dims() << " dimensions";
  if (!what.str().empty())
  {
    reject_record(bfs, who, what.str());
    return;
  }

  // Everything is committed only after all checks pass, so a rejected record leaves the model
  // unchanged.
  commit_base_record(rec);
  // The modes are the largest part of a model file: taken over, not copied.
  evecs_ = std::move(evecs);
  projected_mean_ = std::move(projected_mean);
  // The modes were replaced, so data derived from the old ones must not match this model any
  // longer.
  modes_id_ = new_modes_id();
}
