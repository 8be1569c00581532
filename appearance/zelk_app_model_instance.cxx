#include "zelk_app_model_instance.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <kesp_params_limiter.h>
#include <kesp_vector_model.h>
#include <kesp_vector_model_cache.h>
#include <trov_aligner.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>

#include "zelk_app_model.h"
#include "zelk_region_sampler.h"

zelk_app_model_instance::zelk_app_model_instance() = default;

// Built on the default constructor, so that the destructor releases what set_model took when the
// binding runs out of memory after taking it.
zelk_app_model_instance::zelk_app_model_instance(const zelk_app_model& model) : zelk_app_model_instance()
{
  set_model(model);
}

zelk_app_model_instance::zelk_app_model_instance(const zelk_app_model_instance& other)
  : trov_app_model_instance_base(other)
{
  *this = other;
}

zelk_app_model_instance& zelk_app_model_instance::operator=(const zelk_app_model_instance& other)
{
  if (this == &other)
    return *this;
  // Everything is copied into next and taken over only once all of it is made: an assignment
  // that runs out of memory leaves this instance as it was and leaks nothing (in the copy
  // constructor no destructor would release what was taken).
  zelk_app_model_instance next;
  next.cache_ = other.cache_ ? other.cache_->clone() : nullptr;
  next.limiter_ = other.limiter_ ? other.limiter_->clone() : nullptr;
  next.texture_inst_ = other.texture_inst_;
  next.shape_inst_ = other.shape_inst_;
  next.c_ = other.c_;
  next.model_ = other.model_;
  take(next);
  return *this;
}

zelk_app_model_instance::~zelk_app_model_instance()
{
  release();
}

void zelk_app_model_instance::release()
{
  delete cache_;
  cache_ = nullptr;
  delete limiter_;
  limiter_ = nullptr;
}

void zelk_app_model_instance::take(zelk_app_model_instance& next) noexcept
{
  std::swap(model_, next.model_);
  texture_inst_.swap(next.texture_inst_);
  shape_inst_.swap(next.shape_inst_);
  std::swap(cache_, next.cache_);
  std::swap(limiter_, next.limiter_);
  c_.swap(next.c_);
}

void zelk_app_model_instance::set_model(const trov_app_model_base& model)
{
  const zelk_app_model* m = dynamic_cast<const zelk_app_model*>(&model);
  if (!m)
  {
    std::cerr << "zelk_app_model_instance::set_model() Expected a zelk_app_model, got a " << model.is_a()
              << '.' << std::endl;
    std::abort();
  }
  // Both parts are required; ask for them before anything changes.
  const trov_shape_model& sm = m->shapeModel();
  const kesp_vector_model& cm = m->model();
  // The bound state is built in next, from this instance's parts, and taken over only once all of
  // it is made: a binding that runs out of memory leaves this instance as it was.
  zelk_app_model_instance next;
  next.model_ = m;

  // A pose kept from a shape model whose aligner has another number of pose parameters would not
  // fit this one: start afresh, from the model's default pose and mean.
  if (!(sm.has_aligner() && !shape_inst_.pose().empty() &&
        static_cast<int>(shape_inst_.pose().size()) != sm.aligner().nTransParams()))
    next.shape_inst_ = shape_inst_;
  next.shape_inst_.set_model(sm);
  // Parameters kept from a model of another size would not fit this one: start from its mean.
  const int n_s = sm.n_params();
  if (static_cast<int>(next.shape_inst_.params().size()) != n_s)
    next.shape_inst_.set_params(vnl_vector<double>(n_s, 0.0));

  next.texture_inst_ = texture_inst_;
  next.texture_inst_.set_model(m->texture_model());

  next.cache_ = cm.new_cache();
  if (cm.params_limiter())
  {
    next.limiter_ = cm.params_limiter()->clone();
    next.limiter_->set_pdf(cm.pdf());
  }

  next.c_ = c_;
  const std::size_t n = cm.n_params();
  if (next.c_.size() != n)
  {
    next.c_.set_size(n);
    next.reset();
  }
  take(next);
}

const zelk_app_model& zelk_app_model_instance::model() const
{
  return checked_model();
}

const zelk_app_model& zelk_app_model_instance::checked_model() const
{
  if (!model_)
  {
    std::cerr << "zelk_app_model_instance::model(): None defined." << std::endl;
    std::abort();
  }
  return *model_;
}

void zelk_app_model_instance::reset()
{
  const zelk_app_model& m = checked_model();
  shape_inst_.reset();
  texture_inst_.reset();
  c_.fill(0.0);
  texture_inst_.set_pose(m.texture_model().shape_model().defaultPose());
}

void zelk_app_model_instance::parts_from_params()
{
  const zelk_app_model& m = checked_model();
  cache_->instance(x_, c_);
  m.split_combined_vector(work_bs_, work_bt_, x_);
  shape_inst_.set_params(work_bs_);
  texture_inst_.set_params(work_bt_);
}

void zelk_app_model_instance::set_params(const vnl_vector<double>& c)
{
  checked_model();
  if (&c != &c_)
    c_ = c;
  parts_from_params();
}

void zelk_app_model_instance::params_from_parts()
{
  const zelk_app_model& m = checked_model();
  m.combined_vector(x_, shape_inst_.params(), texture_inst_.params());
  cache_->params(c_, x_);
  if (limiter_)
    limiter_->apply_limit(c_);
}

void zelk_app_model_instance::update_from_parts()
{
  params_from_parts();
  parts_from_params();
}

void zelk_app_model_instance::fit(const fenk_image& image, const trov_points& points)
{
  shape_inst_.reset();
  shape_inst_.fitToPoints(points, 5);
  // The shape is not fitted again: the second pass samples at the shape that the first pass's
  // combined parameters produced.
  for (int pass = 0; pass < 2; ++pass)
  {
    texture_inst_.sample_and_fit(image, shape_inst_.points());
    params_from_parts();
    set_params(c_);
  }
}

void zelk_app_model_instance::fitToPoints(const trov_points& points, int n_iterations)
{
  shape_inst_.fitToPoints(points, n_iterations);
  const zelk_app_model& m = checked_model();
  m.combined_vector(x_, shape_inst_.params(), texture_inst_.params());
  const std::size_t n_s = shape_inst_.params().size();
  const std::size_t n_t = texture_inst_.params().size();
  if (work_wts_.size() != n_s + n_t)
    work_wts_.set_size(n_s + n_t);
  for (std::size_t i = 0; i < n_s; ++i)
    work_wts_[i] = 1.0;
  for (std::size_t i = n_s; i < n_s + n_t; ++i)
    work_wts_[i] = 0.0;
  cache_->paramsW(c_, x_, work_wts_);
  if (limiter_)
    limiter_->apply_limit(c_);
  set_params(c_);
  std::cerr << "zelk_app_model_instance::fitToPoints: warning this function was modified on 14 Jan 04 to fix "
               "inconsistencies. COntact Brannoc if this appears on your screen."
            << std::endl;
}

void zelk_app_model_instance::set_limiter(const kesp_params_limiter& limiter)
{
  const zelk_app_model& m = checked_model();
  kesp_params_limiter* l = limiter.clone();
  l->set_pdf(m.model().pdf());
  delete limiter_;
  limiter_ = l;
}

void zelk_app_model_instance::sample_texture(vnl_vector<double>& texture, const fenk_image& image,
                                             const vnl_vector<double>& b_s, const vnl_vector<double>& pose)
{
  shape_inst_.pose(pose);
  shape_inst_.set_params(b_s);
  texture_inst_.sampler().sample(texture, image, shape_inst_.points());
}

void zelk_app_model_instance::texture_residual(vnl_vector<double>& r, const fenk_image& image)
{
  texture_inst_.sample_residual(r, image, shape_inst_.points());
}

void zelk_app_model_instance::texture_residual(vnl_vector<double>& r, const fenk_image& image,
                                               const vnl_vector<double>& b_s, const vnl_vector<double>& pose)
{
  shape_inst_.set_params(b_s);
  shape_inst_.pose(pose);
  texture_inst_.sample_residual(r, image, shape_inst_.points());
}

void zelk_app_model_instance::set_reset_clears_offset(bool flag)
{
  shape_inst_.set_reset_clears_offset(flag);
  texture_inst_.shape_instance().set_reset_clears_offset(flag);
}

void zelk_app_model_instance::reconstruct(fenk_image& image)
{
  texture_inst_.reconstruct(image, shape_inst_.points());
}

void zelk_app_model_instance::reconstruct(fenk_image& image, const zelk_vector_normaliser& normaliser)
{
  texture_inst_.reconstruct(image, normaliser, shape_inst_.points());
}

void zelk_app_model_instance::reconstruct(fenk_image& image, const vnl_vector<double>& increment,
                                          const zelk_vector_normaliser& normaliser)
{
  texture_inst_.reconstruct(image, increment, normaliser, shape_inst_.points());
}

std::string zelk_app_model_instance::is_a() const
{
  return "zelk_app_model_instance";
}

trov_app_model_instance_base* zelk_app_model_instance::clone() const
{
  return new zelk_app_model_instance(*this);
}

void zelk_app_model_instance::print_summary(std::ostream& os) const
{
  os << '\n' << vsl_indent() << texture_inst_ << '\n' << vsl_indent() << shape_inst_ << '\n' << vsl_indent() << '(';
  for (std::size_t i = 0; i < c_.size(); ++i)
  {
    if (i > 0)
      os << ',';
    os << c_[i];
  }
  os << ')';
}

void zelk_app_model_instance::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  texture_inst_.b_write(bfs);
  shape_inst_.b_write(bfs);
  vsl_b_write(bfs, c_);
  vsl_b_write(bfs, static_cast<const kesp_params_limiter*>(limiter_));
}

void zelk_app_model_instance::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "zelk_app_model_instance::b_read() "))
    return;

  // Read into temporaries. The texture instance is read into a copy of the current one, so that a
  // bound instance binds what it reads to its model.
  zelk_texture_model_instance ti(texture_inst_);
  ti.b_read(bfs);
  trov_shape_model_instance si;
  si.b_read(bfs);
  vnl_vector<double> c;
  vsl_b_read(bfs, c);
  // The limiter is owned as soon as it is read: memory that runs out before it is taken over
  // leaks nothing.
  kesp_params_limiter* l = nullptr;
  vsl_b_read(bfs, l);
  std::unique_ptr<kesp_params_limiter> limiter(l);
  if (!bfs)
    return;
  if (model_)
  {
    const trov_shape_model& sm = model_->shapeModel();
    if (sm.has_aligner() && !si.pose().empty() &&
        static_cast<int>(si.pose().size()) != sm.aligner().nTransParams())
    {
      std::cerr << "I/O ERROR: zelk_app_model_instance::b_read(vsl_b_istream&)\n"
                << "           The pose read has " << si.pose().size() << " elements, the shape aligner needs "
                << sm.aligner().nTransParams() << '\n';
      bfs.is().clear(std::ios::badbit);
      return;
    }
  }

  // The instance read is put together in next and taken over only once all of it is made: a read
  // that runs out of memory leaves this instance as it was. Unbound, it holds no cache.
  zelk_app_model_instance next;
  next.model_ = model_;
  next.texture_inst_.swap(ti);
  next.shape_inst_.swap(si);
  next.c_.swap(c);
  next.limiter_ = limiter.release();
  if (model_)
  {
    // Bound: bind the read parts again so that the instance never holds a cache without them.
    const trov_shape_model& sm = model_->shapeModel();
    next.shape_inst_.set_model(sm);
    const int n_s = sm.n_params();
    if (static_cast<int>(next.shape_inst_.params().size()) != n_s)
      next.shape_inst_.set_params(vnl_vector<double>(n_s, 0.0));
    const kesp_vector_model& cm = model_->model();
    next.cache_ = cm.new_cache();
    if (!next.limiter_ && cm.params_limiter())
      next.limiter_ = cm.params_limiter()->clone();
    if (next.limiter_)
      next.limiter_->set_pdf(cm.pdf());
    const std::size_t n = cm.n_params();
    if (next.c_.size() != n)
    {
      next.c_.set_size(n);
      next.reset();
    }
  }
  take(next);
}
