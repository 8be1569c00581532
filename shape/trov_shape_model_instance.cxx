/*
 * Keeps one shape bound to a trov_shape_model. The instance owns clones of the model's cache,
 * aligner, weighted fitter and limiter, plus two point objects: model_pts_ for model-frame points
 * and working_ for image-frame points or the aligned target. Points are computed lazily behind two
 * validity flags, and every change of state clears them. Each fit iteration runs the aligner's
 * pose estimate, maps the target into the model frame in working_, projects it through the cache
 * or weighted fitter, then applies the limiter. Copying, binding and reading build everything new
 * in unique_ptrs before release(), so a failure leaves the old state.
 */
#include "trov_shape_model_instance.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <kesp_params_limiter.h>
#include <kesp_vector_model.h>
#include <kesp_vector_model_cache.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_indent.h>

#include "trov_aligner.h"
#include "trov_points.h"
#include "trov_read_version.h"
#include "trov_shape_model.h"
#include "trov_shape_wt_fit.h"

namespace
{
// Shared by vmInstance and model_points, because set_model makes the cache and the point objects
// together.
[[noreturn]] void trov_smi_no_cache()
{
  std::cerr << "trov_shape_model_instance::vmInstance() No instance defined." << std::endl;
  std::abort();
}

// Keeps null as null, so copying an unbound or fitter-less instance yields the same absence.
template <class T>
T* clone_or_null(const T* p)
{
  return p != nullptr ? p->clone() : nullptr;
}

[[noreturn]] void trov_smi_no_aligner()
{
  std::cerr << "trov_shape_model_instance::aligner() none available." << std::endl;
  std::abort();
}
} // namespace

// All pointers null, both validity flags false, reset_clears_offset_ true.
trov_shape_model_instance::trov_shape_model_instance() = default;

// Built on the default constructor, so that the destructor releases what set_model took when the
// binding runs out of memory after taking it.
trov_shape_model_instance::trov_shape_model_instance(const trov_shape_model& model) : trov_shape_model_instance()
{
  set_model(model);
}

// Members are default-initialised before operator= runs, so its release() deletes only null
// pointers.
trov_shape_model_instance::trov_shape_model_instance(const trov_shape_model_instance& other)
  : trov_app_model_instance_base(other)
{
  *this = other;
}

trov_shape_model_instance& trov_shape_model_instance::operator=(const trov_shape_model_instance& other)
{
  // Self-assignment returns before making clones it would throw away.
  if (this == &other)
    return *this;
  // Everything is copied first and taken over only once all of it is made: a copy that runs out
  // of memory leaves this instance as it was and leaks nothing (the copy constructor, which comes
  // here, would run no destructor).
  std::unique_ptr<trov_points> model_pts(clone_or_null(other.model_pts_));
  std::unique_ptr<trov_points> working(clone_or_null(other.working_));
  std::unique_ptr<kesp_vector_model_cache> cache(clone_or_null(other.cache_));
  std::unique_ptr<trov_aligner> aligner(clone_or_null(other.aligner_));
  std::unique_ptr<trov_shape_wt_fit> wt_fit(clone_or_null(other.wt_fit_));
  std::unique_ptr<kesp_params_limiter> limiter(clone_or_null(other.limiter_));
  vnl_vector<double> params(other.params_);
  vnl_vector<double> pose(other.pose_);
  vnl_vector<double> offset(other.offset_);
  // release() also empties offset_, so the copied offset is swapped in only afterwards.
  release();
  params_.swap(params);
  pose_.swap(pose);
  // The model is shared, not owned: both instances point at the same trov_shape_model.
  model_ = other.model_;
  offset_.swap(offset);
  model_pts_ = model_pts.release();
  working_ = working.release();
  cache_ = cache.release();
  aligner_ = aligner.release();
  wt_fit_ = wt_fit.release();
  limiter_ = limiter.release();
  // The flags are copied because the cloned point objects carry the same computed contents. The
  // work buffers are not copied; they are refilled on their next use.
  points_valid_ = other.points_valid_;
  model_points_valid_ = other.model_points_valid_;
  reset_clears_offset_ = other.reset_clears_offset_;
  return *this;
}

trov_shape_model_instance::~trov_shape_model_instance() { release(); }

// Only pointers and vector storage are exchanged, so ownership of the clones moves with them.
void trov_shape_model_instance::swap(trov_shape_model_instance& other) noexcept
{
  std::swap(model_, other.model_);
  std::swap(cache_, other.cache_);
  std::swap(aligner_, other.aligner_);
  std::swap(wt_fit_, other.wt_fit_);
  std::swap(limiter_, other.limiter_);
  params_.swap(other.params_);
  pose_.swap(other.pose_);
  offset_.swap(other.offset_);
  std::swap(reset_clears_offset_, other.reset_clears_offset_);
  std::swap(model_pts_, other.model_pts_);
  std::swap(working_, other.working_);
  work_mats_.swap(other.work_mats_);
  work_wts_.swap(other.work_wts_);
  work_elem_wts_.swap(other.work_elem_wts_);
  std::swap(points_valid_, other.points_valid_);
  std::swap(model_points_valid_, other.model_points_valid_);
}

// Leaves model_, params_, pose_ and the validity flags untouched; each caller sets those itself.
void trov_shape_model_instance::release()
{
  delete model_pts_;
  model_pts_ = nullptr;
  delete working_;
  working_ = nullptr;
  delete cache_;
  cache_ = nullptr;
  delete aligner_;
  aligner_ = nullptr;
  delete wt_fit_;
  wt_fit_ = nullptr;
  delete limiter_;
  limiter_ = nullptr;
  offset_.clear();
}

//=======================================================================
// Binding and access
//=======================================================================

void trov_shape_model_instance::set_model(const trov_app_model_base& model)
{
  // Any other model class aborts here, before anything is changed.
  const auto* sm = dynamic_cast<const trov_shape_model*>(&model);
  if (sm == nullptr) {
    std::cerr << "trov_shape_model_instance::set_model() Model must be a trov_shape_model, not " << model.is_a()
              << std::endl;
    std::abort();
  }
  // Everything new is made first and taken over only once all of it is made: a binding that runs
  // out of memory leaks nothing and leaves the instance as it was.
  const bool new_params = params_.empty();
  const bool new_pose = pose_.empty();
  // Length zero when the parameters are kept, so no storage is taken for them.
  vnl_vector<double> params(new_params ? static_cast<std::size_t>(sm->n_params()) : std::size_t(0), 0.0);
  vnl_vector<double> default_pose(new_pose ? sm->defaultPose() : vnl_vector<double>());
  std::unique_ptr<trov_points> model_pts(sm->reference_points().clone());
  std::unique_ptr<trov_points> working(sm->reference_points().clone());
  // model() and aligner() abort when the shape model lacks a vector model or an aligner, before
  // any release.
  const kesp_vector_model& vm = sm->model();
  std::unique_ptr<kesp_vector_model_cache> cache(vm.new_cache());
  std::unique_ptr<trov_aligner> aligner(sm->aligner().clone());
  std::unique_ptr<trov_shape_wt_fit> wt_fit(sm->has_wt_fit() ? sm->wt_fit()->clone() : nullptr);
  std::unique_ptr<kesp_params_limiter> limiter(clone_or_null(vm.params_limiter()));
  // The limiter clone is bound to the density before it is used on any parameters.
  if (limiter)
    limiter->set_pdf(vm.pdf());
  release();
  model_ = sm;
  model_pts_ = model_pts.release();
  working_ = working.release();
  cache_ = cache.release();
  aligner_ = aligner.release();
  wt_fit_ = wt_fit.release();
  limiter_ = limiter.release();
  if (new_params)
    params_.swap(params);
  if (new_pose)
    pose_.swap(default_pose);
  else
    pose(pose_);
  offset_.clear();
  reset_clears_offset_ = true;
  // Both point objects are fresh clones of the reference shape, so neither holds computed points
  // yet.
  invalidate();
}

const trov_app_model_base& trov_shape_model_instance::model() const
{
  if (model_ == nullptr) {
    std::cerr << "trov_shape_model_instance::model() No model defined." << std::endl;
    std::abort();
  }
  return *model_;
}

const trov_shape_model& trov_shape_model_instance::shapeModel() const
{
  if (model_ == nullptr) {
    std::cerr << "trov_shape_model_instance::shapeModel() No model defined." << std::endl;
    std::abort();
  }
  return *model_;
}

// Returns a non-const cache from a const method, so const accessors such as model_points can
// compute through it.
kesp_vector_model_cache& trov_shape_model_instance::vmInstance() const
{
  if (cache_ == nullptr)
    trov_smi_no_cache();
  return *cache_;
}

const trov_aligner& trov_shape_model_instance::aligner() const
{
  if (aligner_ == nullptr)
    trov_smi_no_aligner();
  return *aligner_;
}

void trov_shape_model_instance::set_wt_fit(const trov_shape_wt_fit& f)
{
  trov_shape_wt_fit* new_f = f.clone();
  delete wt_fit_;
  wt_fit_ = new_f;
}

// Does not clear the validity flags; each fit clears them itself, and apply_limits does it for
// outside callers.
void trov_shape_model_instance::apply_limiter()
{
  if (limiter_ != nullptr)
    limiter_->apply_limit(params_);
}

void trov_shape_model_instance::apply_limits()
{
  apply_limiter();
  invalidate();
}

//=======================================================================
// State
//=======================================================================

void trov_shape_model_instance::reset()
{
  // fill keeps the length, so a shortened parameter vector stays short.
  params_.fill(0.0);
  if (reset_clears_offset_)
    offset_.clear();
  kesp_vector_model_cache& c = vmInstance();
  c.setMean(c.mean());
  invalidate();
}

void trov_shape_model_instance::set_params(const vnl_vector<double>& params)
{
  params_ = params;
  invalidate();
}

void trov_shape_model_instance::pose(const vnl_vector<double>& pose)
{
  // An unbound instance accepts a pose of any length; set_model checks it when binding.
  if (model_ != nullptr && aligner_ != nullptr) {
    const int n = aligner_->nTransParams();
    if (static_cast<int>(pose.size()) != n) {
      std::cerr << "trov_shape_model_instance::pose() Expected " << n << " parameters, got " << pose.size()
                << std::endl;
      std::abort();
    }
  }
  pose_ = pose;
  // Only the image-frame points depend on the pose, so the model-frame points stay valid.
  points_valid_ = false;
}

void trov_shape_model_instance::set_offset(const vnl_vector<double>& offset)
{
  // Clearing an already empty offset leaves the cached points valid.
  if (offset.empty() && offset_.empty())
    return;
  offset_ = offset;
  invalidate();
}

void trov_shape_model_instance::setMean(const vnl_vector<double>& mean)
{
  vmInstance().setMean(mean);
  invalidate();
}

void trov_shape_model_instance::setMean(const trov_points& mean) { setMean(mean.vector()); }

//=======================================================================
// Points
//=======================================================================

const trov_points& trov_shape_model_instance::model_points() const
{
  if (model_points_valid_)
    return *model_pts_;
  kesp_vector_model_cache& c = vmInstance();
  // model_pts_ is null only when unbound, which the cache check above already catches.
  if (model_pts_ == nullptr)
    trov_smi_no_cache();
  vnl_vector<double>& x = model_pts_->vector();
  // The cache writes the instance into model_pts_'s own vector, so no storage is taken.
  c.instance(x, params_);
  if (!offset_.empty()) {
    // The offset must match the full coordinate vector; a 2-d set of 10 points needs 20 values.
    if (offset_.size() != x.size()) {
      std::cerr << "trov_shape_model_instance::model_points() The offset has " << offset_.size()
                << " values, the model's points " << x.size() << '.' << std::endl;
      std::abort();
    }
    x += offset_;
  }
  model_points_valid_ = true;
  return *model_pts_;
}

const trov_points& trov_shape_model_instance::points() const
{
  if (points_valid_)
    return *working_;
  const trov_points& mp = model_points();
  const trov_aligner& al = aligner();
  // Overwrites working_, so after a fit the aligned target is lost once points() is called.
  working_->vector() = mp.vector();
  al.applyTrans(*working_, pose_);
  points_valid_ = true;
  return *working_;
}

void trov_shape_model_instance::points(trov_points& pts) const
{
  kesp_vector_model_cache& c = vmInstance();
  const trov_aligner& al = aligner();
  // Writes straight into the caller's object and leaves both validity flags as they were.
  c.instance(pts.vector(), params_);
  al.applyTrans(pts, pose_);
}

const trov_points& trov_shape_model_instance::aligned_target() const
{
  if (working_ == nullptr) {
    std::cerr << "trov_shape_model_instance::aligned_target() No points defined." << std::endl;
    std::abort();
  }
  return *working_;
}

void trov_shape_model_instance::set_aligned_target(const trov_points& target)
{
  // Copying working_ onto itself and then mapping it would apply the inverse pose on top of
  // itself.
  if (&target == working_)
    return;
  const trov_aligner& al = aligner();
  if (working_ == nullptr) {
    std::cerr << "trov_shape_model_instance::set_aligned_target() No points defined." << std::endl;
    std::abort();
  }
  working_->vector() = target.vector();
  al.applyInvTrans(*working_, pose_);
  // The model-frame points are still current; only working_ no longer holds image-frame points.
  points_valid_ = false;
}

//=======================================================================
// Fitting
//=======================================================================

const vnl_vector<double>& trov_shape_model_instance::element_wts(const vnl_vector<double>& wts, const char* who)
{
  // working_ must exist, so this needs a bound instance.
  const std::size_t len = working_->vector().size();
  // For a 2-d set of 10 points, 20 weights are used as given, while 10 point weights are spread
  // out. Element 13 (d=1, i=3) then gets wts[3].
  if (wts.size() == len)
    return wts;
  // One weight per point: repeat it for every coordinate block (a 2-d set holds all x values,
  // then all y values).
  const std::size_t np = working_->n_points();
  const std::size_t nd = working_->n_dims();
  if (wts.size() != np || np * nd != len) {
    std::cerr << who << " Expected " << np << " point weights, got " << wts.size() << std::endl;
    std::abort();
  }
  // The buffer is reused and reallocated only when the element count changes.
  if (work_elem_wts_.size() != len)
    work_elem_wts_.set_size(len);
  for (std::size_t d = 0; d < nd; ++d)
    for (std::size_t i = 0; i < np; ++i)
      work_elem_wts_[d * np + i] = wts[i];
  return work_elem_wts_;
}

void trov_shape_model_instance::fitToPoints(const trov_points& target, int n)
{
  // working_ is overwritten with the target in each iteration, so the target must be a different
  // object.
  if (&target == working_)
    return;
  // With n <= 0 nothing is fitted, but the image-frame points are still marked for recomputation.
  for (int i = 0; i < n; ++i) {
    const trov_aligner& al = aligner();
    al.calcTrans(pose_, model_points(), target);
    working_->vector() = target.vector();
    al.applyInvTrans(*working_, pose_);
    vmInstance().params(params_, working_->vector());
    apply_limiter();
    model_points_valid_ = false;
  }
  // working_ now holds the aligned target, not image-frame points.
  points_valid_ = false;
}

void trov_shape_model_instance::fitToPointsWithWts(const trov_points& target, const vnl_vector<double>& wts, int n)
{
  if (&target == working_)
    return;
  for (int i = 0; i < n; ++i) {
    const trov_aligner& al = aligner();
    al.calcTransWithWts(pose_, model_points(), target, wts);
    working_->vector() = target.vector();
    al.applyInvTrans(*working_, pose_);
    kesp_vector_model_cache& c = vmInstance();
    // The weighted fitter takes the point weights and the point set; the cache takes per-element
    // weights.
    if (wt_fit_ != nullptr)
      wt_fit_->paramsW(params_, *working_, wts, c);
    else
      c.paramsW(params_, working_->vector(), element_wts(wts, "trov_shape_model_instance::fitToPointsWithWts()"));
    apply_limiter();
    model_points_valid_ = false;
  }
  points_valid_ = false;
}

void trov_shape_model_instance::fitToPointsLikely(const trov_points& target, const vnl_vector<double>& wts, int n)
{
  if (&target == working_)
    return;
  for (int i = 0; i < n; ++i) {
    const trov_aligner& al = aligner();
    al.calcTransWithWts(pose_, model_points(), target, wts);
    working_->vector() = target.vector();
    al.applyInvTrans(*working_, pose_);
    // The weights of the image frame, worth s^2 times as much in the model frame.
    const double s = al.scale(pose_);
    work_wts_ = wts;
    work_wts_ *= s * s;
    kesp_vector_model_cache& c = vmInstance();
    if (wt_fit_ != nullptr)
      wt_fit_->likely_params(params_, *working_, work_wts_, c);
    else
      c.likely_params(params_, working_->vector(),
                      element_wts(work_wts_, "trov_shape_model_instance::fitToPointsLikely()"));
    apply_limiter();
    model_points_valid_ = false;
  }
  points_valid_ = false;
}

void trov_shape_model_instance::fitToPointsWithWtMat(const trov_points& target, const vnl_matrix<double>* wts,
                                                     int n)
{
  if (&target == working_)
    return;
  const trov_aligner& al = aligner();
  // Checked once, before the loop, since the loop needs the fitter.
  if (wt_fit_ == nullptr) {
    std::cerr << "trov_shape_model_instance::fitToPointsWithWtMat() No weighted fitter defined." << std::endl;
    std::abort();
  }
  // wts must hold one matrix per target point; that count also sizes the reused buffer.
  const std::size_t np = target.n_points();
  if (work_mats_.size() != np)
    work_mats_.resize(np);
  for (int i = 0; i < n; ++i) {
    al.calcTransWithWtMat(pose_, model_points(), target, wts);
    working_->vector() = target.vector();
    al.applyInvTrans(*working_, pose_);
    // The matrices weigh residuals in the image frame. A model-frame residual e maps to the
    // image-frame residual M e (M the linear part of the pose), so e' (M' W M) e is the same
    // weighted error: the weights enter the model frame as M' W M, which applyToWtMat gives.
    for (std::size_t j = 0; j < np; ++j) {
      // Copied first, because applyToWtMat changes its matrix in place and the caller's matrices
      // must stay untouched.
      work_mats_[j] = wts[j];
      al.applyToWtMat(work_mats_[j], pose_);
    }
    wt_fit_->paramsWtMat(params_, *working_, work_mats_.data(), vmInstance());
    apply_limiter();
    model_points_valid_ = false;
  }
  points_valid_ = false;
}

void trov_shape_model_instance::fitToPointsWithOffset(const trov_points& target, int n)
{
  if (&target == working_)
    return;
  reset();
  fitToPoints(target, n);
  vnl_vector<double> d = aligned_target().vector();
  d -= model_points().vector();
  if (!offset_.empty())
    d += offset_;
  // With both vectors empty nothing changes and the flags stay as they are.
  if (!d.empty() || !offset_.empty()) {
    offset_ = d;
    invalidate();
  }
}

//=======================================================================
// Persistence and printing
//=======================================================================

std::string trov_shape_model_instance::is_a() const { return "trov_shape_model_instance"; }

trov_app_model_instance_base* trov_shape_model_instance::clone() const
{
  // Goes through the copy constructor and so through operator=, which clones every owned part.
  return new trov_shape_model_instance(*this);
}

void trov_shape_model_instance::print_summary(std::ostream& os) const
{
  os << '\n' << vsl_indent() << "Params: " << params_ << '\n' << vsl_indent() << "Pose  : " << pose_;
}

void trov_shape_model_instance::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, is_a());
  vsl_b_write(bfs, version_no());
  // Only pose and parameters are stored; the model, offset and clones come back through set_model.
  vsl_b_write(bfs, pose_);
  vsl_b_write(bfs, params_);
}

void trov_shape_model_instance::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_named_version(bfs, is_a(), "trov_shape_model_instance::load : ",
                               "trov_shape_model_instance::b_read() "))
    return;
  vnl_vector<double> pose, params;
  vsl_b_read(bfs, pose);
  vsl_b_read(bfs, params);
  // A failed stream returns before any member has changed.
  if (!bfs)
    return;
  // The aligner is cloned before anything is let go: a read that runs out of memory leaves the
  // instance as it was.
  std::unique_ptr<trov_aligner> aligner(model_ != nullptr ? model_->aligner().clone() : nullptr);

  // model_ is kept, so is_bound() still reports true, but vmInstance aborts until set_model runs
  // again. The aligner set below lets pose() keep checking lengths.
  release();
  pose_.swap(pose);
  params_.swap(params);
  invalidate();
  aligner_ = aligner.release();
}
