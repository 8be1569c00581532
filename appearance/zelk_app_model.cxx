/*
 * Implements the single-level appearance model, which joins a borrowed shape model, a texture
 * model held by value and an owned combined vector model. set() and b_read() fill it in. The
 * texture model's region and sampler, the weights and the combined model must agree in size, which
 * size_problem() checks. combined_vector() and split_combined_vector() convert between shape and
 * texture parameters and combined parameters, and they need the shape model to be set first.
 * Copying clones the combined model. Moving swaps it, so each object always deletes only the
 * combined model it holds.
 */
#include "zelk_app_model.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <kesp_vector_model.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>
#include <xulp_pdf_base.h>

#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"

zelk_app_model::zelk_app_model() = default;

// The members start at their defaults, with the combined model null, so the assignment's delete of
// the old combined model does nothing here.
zelk_app_model::zelk_app_model(const zelk_app_model& other)
  : trov_app_model_base(other)
{
  *this = other;
}

zelk_app_model& zelk_app_model::operator=(const zelk_app_model& other)
{
  if (this == &other)
    return *this;
  // Everything is copied first and taken over only once all of it is made: a copy that runs out
  // of memory leaves this model as it was and leaks nothing (the copy constructor, which comes
  // here, would run no destructor).
  std::unique_ptr<kesp_vector_model> c(other.combined_ ? other.combined_->clone() : nullptr);
  zelk_texture_model texture_model(other.texture_model_);
  vnl_vector<double> w_s(other.w_s_);
  vnl_vector<double> tex_res_var(other.tex_res_var_);
  delete combined_;
  combined_ = c.release();
  // The shape model is shared, not copied, and both models then refer to a shape model that
  // neither owns.
  shape_model_ = other.shape_model_;
  texture_model_ = std::move(texture_model);
  w_s_.swap(w_s);
  tex_res_var_.swap(tex_res_var);
  return *this;
}

zelk_app_model& zelk_app_model::operator=(zelk_app_model&& other)
{
  if (this == &other)
    return *this;
  // The other object receives this one's old combined model and deletes it when it is destroyed.
  std::swap(combined_, other.combined_);
  shape_model_ = other.shape_model_;
  texture_model_ = std::move(other.texture_model_);
  w_s_.swap(other.w_s_);
  tex_res_var_.swap(other.tex_res_var_);
  return *this;
}

zelk_app_model::~zelk_app_model()
{
  delete combined_;
}

const trov_shape_model& zelk_app_model::shapeModel() const
{
  if (!shape_model_)
  {
    std::cerr << "zelk_app_model::shapeModel() No model defined." << std::endl;
    std::abort();
  }
  return *shape_model_;
}

const kesp_vector_model& zelk_app_model::model() const
{
  if (!combined_)
  {
    std::cerr << "zelk_app_model::model() No model defined." << std::endl;
    std::abort();
  }
  return *combined_;
}

kesp_vector_model& zelk_app_model::model()
{
  if (!combined_)
  {
    std::cerr << "zelk_app_model::model() No model defined." << std::endl;
    std::abort();
  }
  return *combined_;
}

int zelk_app_model::n_params() const
{
  return static_cast<int>(model().n_params());
}

const vnl_vector<double>& zelk_app_model::param_variances() const
{
  // The result is a reference, so the empty fallback must be static to outlive the call.
  static const vnl_vector<double> none;
  const xulp_pdf_base* pdf = model().pdf();
  return pdf ? pdf->variance() : none;
}

void zelk_app_model::set(const trov_shape_model& shape_model, const kesp_vector_model& combined,
                         const vnl_vector<double>& shape_weights)
{
  // The clone is made before the delete, so passing this model's own combined model does not clone
  // freed memory.
  kesp_vector_model* c = combined.clone();
  delete combined_;
  combined_ = c;
  // Once these are emptied, texture_res_var() falls back to the texture model's residual variances
  // until set_texture_res_var is called.
  tex_res_var_.clear();
  shape_model_ = &shape_model;
  w_s_ = shape_weights;
}

void zelk_app_model::set(const trov_shape_model& shape_model, const zelk_texture_model& texture_model,
                         const kesp_vector_model& combined, const vnl_vector<double>& shape_weights)
{
  set(shape_model, combined, shape_weights);
  texture_model_ = texture_model;
}

const vnl_vector<double>& zelk_app_model::texture_res_var() const
{
  if (!tex_res_var_.empty())
    return tex_res_var_;
  return texture_model_.shape_model().model().res_var();
}

double zelk_app_model::region_scale() const
{
  return texture_model_.region().scale();
}

std::string zelk_app_model::size_problem() const
{
  const trov_shape_model& tsm = texture_model_.shape_model();
  if (shape_model_ && shape_model_->has_model() && tsm.has_model() && combined_)
  {
    // Example: with n_s = 3 and n_t = 5, a combined mean of 7 elements gives "the combined model
    // has vectors of 7 elements, the shape and texture parameters number 8". The weights are
    // checked before this.
    const std::size_t n_s = static_cast<std::size_t>(shape_model_->n_params());
    const std::size_t n_t = static_cast<std::size_t>(tsm.n_params());
    if (w_s_.size() < n_s)
      return std::to_string(w_s_.size()) + " shape weights for " + std::to_string(n_s) + " shape parameters";
    if (combined_->mean().size() != n_s + n_t)
      return "the combined model has vectors of " + std::to_string(combined_->mean().size()) +
             " elements, the shape and texture parameters number " + std::to_string(n_s + n_t);
  }
  if (tsm.has_model() && texture_model_.has_region() && texture_model_.region().sampler())
  {
    const unsigned long long n_tex = texture_model_.region().sampler()->long_vector_size();
    if (tsm.model().mean().size() != n_tex)
      return "the texture model has vectors of " + std::to_string(tsm.model().mean().size()) +
             " elements, the sampler gives " + std::to_string(n_tex);
  }
  return std::string();
}

void zelk_app_model::combined_vector(vnl_vector<double>& x, const vnl_vector<double>& b_s,
                                     const vnl_vector<double>& b_t) const
{
  const std::size_t n_s = static_cast<std::size_t>(shapeModel().n_params());
  const std::size_t n_t = static_cast<std::size_t>(texture_model_.n_params());
  // The weights only need to cover the b_s given, not all n_s shape parameters.
  if (b_s.size() > n_s || b_t.size() > n_t || w_s_.size() < b_s.size())
  {
    std::cerr << "zelk_app_model::combined_vector() Shape parameters " << b_s.size() << " (model " << n_s
              << "), texture parameters " << b_t.size() << " (model " << n_t << "), shape weights "
              << w_s_.size() << '.' << std::endl;
    std::abort();
  }
  // set_size need not keep values, and the zero padding below overwrites whatever an already-sized
  // x held.
  if (x.size() != n_s + n_t)
    x.set_size(n_s + n_t);
  double* xd = x.data_block();
  const double* w = w_s_.data_block();
  const double* bs = b_s.data_block();
  const std::size_t ls = b_s.size();
  // Example: with w_s = (2, 3, 4), b_s = (1, 1), b_t = (5) and n_t = 2, x becomes (2, 3, 0, 5, 0).
  for (std::size_t i = 0; i < ls; ++i)
    xd[i] = w[i] * bs[i];
  for (std::size_t i = ls; i < n_s; ++i)
    xd[i] = 0.0;
  const double* bt = b_t.data_block();
  const std::size_t lt = b_t.size();
  double* xt = xd + n_s;
  for (std::size_t j = 0; j < lt; ++j)
    xt[j] = bt[j];
  for (std::size_t j = lt; j < n_t; ++j)
    xt[j] = 0.0;
}

void zelk_app_model::split_combined_vector(vnl_vector<double>& b_s, vnl_vector<double>& b_t,
                                           const vnl_vector<double>& x) const
{
  const std::size_t n_s = static_cast<std::size_t>(shapeModel().n_params());
  const std::size_t n_t = static_cast<std::size_t>(texture_model_.n_params());
  // Elements of x after the first n_s + n_t are ignored.
  if (x.size() < n_s + n_t || w_s_.size() < n_s)
  {
    std::cerr << "zelk_app_model::split_combined_vector() Combined vector " << x.size() << " (model "
              << n_s + n_t << "), shape weights " << w_s_.size() << " (model " << n_s << ")." << std::endl;
    std::abort();
  }
  if (b_s.size() != n_s)
    b_s.set_size(n_s);
  if (b_t.size() != n_t)
    b_t.set_size(n_t);
  const double* xd = x.data_block();
  const double* w = w_s_.data_block();
  double* bs = b_s.data_block();
  for (std::size_t i = 0; i < n_s; ++i)
    bs[i] = (w[i] != 0.0) ? xd[i] / w[i] : 0.0;
  double* bt = b_t.data_block();
  for (std::size_t j = 0; j < n_t; ++j)
    bt[j] = xd[n_s + j];
}

namespace
{

bool close_vectors(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  if (a.size() != b.size())
    return false;
  double ssd = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    ssd += (a[i] - b[i]) * (a[i] - b[i]);
  // Two empty vectors give a sum of 0 and compare close.
  return ssd < 1e-6;
}

} // namespace

bool zelk_app_model::operator==(const zelk_app_model& other) const
{
  // The shape-model reference is not compared, so a model read back, which has none, still equals
  // the one written.
  if ((combined_ == nullptr) != (other.combined_ == nullptr))
    return false;
  if (combined_ && combined_->is_a() != other.combined_->is_a())
    return false;
  if (!(texture_model_ == other.texture_model_))
    return false;
  return close_vectors(w_s_, other.w_s_) && close_vectors(tex_res_var_, other.tex_res_var_);
}

std::string zelk_app_model::is_a() const
{
  return "zelk_app_model";
}

trov_app_model_base* zelk_app_model::clone() const
{
  return new zelk_app_model(*this);
}

void zelk_app_model::print_summary(std::ostream& os) const
{
  os << '\n'
     << vsl_indent() << "Texture Model : " << texture_model_ << '\n'
     << vsl_indent() << "Combined Model: " << static_cast<const kesp_vector_model*>(combined_);
}

void zelk_app_model::b_write(vsl_b_ostream& bfs) const
{
  // The field order here must match b_read.
  vsl_b_write(bfs, version_no());
  texture_model_.b_write(bfs);
  vsl_b_write(bfs, static_cast<const kesp_vector_model*>(combined_));
  vsl_b_write(bfs, w_s_);
  vsl_b_write(bfs, tex_res_var_);
}

void zelk_app_model::b_read(vsl_b_istream& bfs)
{
  // trov_read_version reports any version other than 1 and leaves the stream bad.
  if (!trov_read_version(bfs, "zelk_app_model::b_read() "))
    return;
  zelk_texture_model tm;
  tm.b_read(bfs);
  // The combined model is owned as soon as it is read: memory that runs out in a later read
  // leaks nothing.
  kesp_vector_model* c = nullptr;
  vsl_b_read(bfs, c);
  std::unique_ptr<kesp_vector_model> combined(c);
  vnl_vector<double> w;
  vnl_vector<double> rv;
  vsl_b_read(bfs, w);
  vsl_b_read(bfs, rv);
  // Nothing is replaced unless the whole record was read. On failure, the unique_ptr deletes any
  // combined model already read.
  if (!bfs)
    return;
  delete combined_;
  combined_ = combined.release();
  // The record holds no shape model, so any earlier reference is dropped and must be set again
  // before shapeModel() or the vector conversions are used.
  shape_model_ = nullptr;
  texture_model_ = std::move(tm);
  w_s_ = std::move(w);
  tex_res_var_ = std::move(rv);
}
