/*
 * Holds a shape model made of an owned vector model, an owned aligner, an optional owned weighted
 * fitter and a default pose vector. set and set_aligner clone their arguments and reset the
 * default pose to the aligner's identity transform, so defaultPose must be called after them.
 * Copying, set and b_read build every new part before release() frees the old ones, so running out
 * of memory or reading a bad record leaves the model unchanged, while move assignment only swaps
 * pointers. model() and aligner() abort when their part is absent. The record is the version,
 * vector model, aligner, default pose and fitter, in that order.
 */
#include "trov_shape_model.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <kesp_vector_model.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_indent.h>
#include <xulp_pdf_base.h>

#include "trov_aligner.h"
#include "trov_points.h"
#include "trov_read_version.h"
#include "trov_shape_wt_fit.h"

trov_shape_model::trov_shape_model() = default;

trov_shape_model::trov_shape_model(const kesp_vector_model& vm, const trov_aligner& aligner) { set(vm, aligner); }

// Only the base part is copied here; the assignment then clones the owned parts.
trov_shape_model::trov_shape_model(const trov_shape_model& other) : trov_app_model_base(other) { *this = other; }

trov_shape_model& trov_shape_model::operator=(const trov_shape_model& other)
{
  if (this == &other)
    return *this;
  // Everything is copied first and taken over only once all of it is made: a copy that runs out
  // of memory leaves this model as it was and leaks nothing (the copy constructor, which comes
  // here, would run no destructor).
  std::unique_ptr<kesp_vector_model> vm(other.vm_ ? other.vm_->clone() : nullptr);
  std::unique_ptr<trov_aligner> aligner(other.aligner_ ? other.aligner_->clone() : nullptr);
  std::unique_ptr<trov_shape_wt_fit> wt_fit(other.wt_fit_ ? other.wt_fit_->clone() : nullptr);
  // The pose is copied before release too, so every allocation is done before the old parts go.
  vnl_vector<double> default_pose(other.default_pose_);
  // Only here are the old parts freed, after every copy exists.
  release();
  vm_ = vm.release();
  aligner_ = aligner.release();
  wt_fit_ = wt_fit.release();
  default_pose_.swap(default_pose);
  return *this;
}

// other is named, so the base part is copied rather than moved; the move assignment then takes the
// owned parts.
trov_shape_model::trov_shape_model(trov_shape_model&& other) noexcept : trov_app_model_base(other)
{
  *this = std::move(other);
}

trov_shape_model& trov_shape_model::operator=(trov_shape_model&& other) noexcept
{
  if (this == &other)
    return *this;
  // After release this model holds null pointers, so the swaps leave other's pointers null, and
  // other receives this model's previous default pose.
  release();
  std::swap(vm_, other.vm_);
  std::swap(aligner_, other.aligner_);
  std::swap(wt_fit_, other.wt_fit_);
  default_pose_.swap(other.default_pose_);
  return *this;
}

trov_shape_model::~trov_shape_model() { release(); }

void trov_shape_model::release()
{
  delete vm_;
  vm_ = nullptr;
  delete aligner_;
  aligner_ = nullptr;
  delete wt_fit_;
  wt_fit_ = nullptr;
}

void trov_shape_model::set(const kesp_vector_model& vm, const trov_aligner& aligner)
{
  // Clone first: the arguments may belong to this model. All is made before anything is taken
  // over, so that running out of memory leaves the model as it was and leaks nothing (the
  // constructor from a model and an aligner, which comes here, would run no destructor).
  std::unique_ptr<kesp_vector_model> new_vm(vm.clone());
  std::unique_ptr<trov_aligner> new_aligner(aligner.clone());
  vnl_vector<double> pose;
  // The default pose becomes the new aligner's identity transform, so a pose set earlier through
  // defaultPose is lost.
  new_aligner->identityTrans(pose);
  release();
  vm_ = new_vm.release();
  aligner_ = new_aligner.release();
  default_pose_.swap(pose);
}

void trov_shape_model::set_aligner(const trov_aligner& aligner)
{
  std::unique_ptr<trov_aligner> new_aligner(aligner.clone());
  vnl_vector<double> pose;
  new_aligner->identityTrans(pose);
  // Only the aligner and the pose are replaced; the vector model and the fitter stay.
  delete aligner_;
  aligner_ = new_aligner.release();
  default_pose_.swap(pose);
}

void trov_shape_model::defaultPose(const vnl_vector<double>& pose)
{
  // The pose must have exactly nTransParams values; a mismatch aborts, and so does a model with no
  // aligner, through aligner().
  const int n = aligner().nTransParams();
  if (static_cast<int>(pose.size()) != n) {
    std::cerr << "trov_shape_model::defaultPose() must have " << n << " elements in vector.\n"
              << pose.size() << " were supplied." << std::endl;
    std::abort();
  }
  default_pose_ = pose;
}

void trov_shape_model::set_wt_fit(const trov_shape_wt_fit& f)
{
  // Cloning before the delete keeps this correct when f is the fitter the model already holds.
  trov_shape_wt_fit* new_f = f.clone();
  delete wt_fit_;
  wt_fit_ = new_f;
}

static void trov_shape_model_no_model()
{
  std::cerr << "trov_shape_model::model() no model defined." << std::endl;
  std::abort();
}

static void trov_shape_model_no_aligner()
{
  std::cerr << "trov_shape_model::aligner() no aligner defined." << std::endl;
  std::abort();
}

kesp_vector_model& trov_shape_model::model()
{
  if (!vm_)
    trov_shape_model_no_model();
  return *vm_;
}

const kesp_vector_model& trov_shape_model::model() const
{
  if (!vm_)
    trov_shape_model_no_model();
  return *vm_;
}

trov_aligner& trov_shape_model::aligner()
{
  if (!aligner_)
    trov_shape_model_no_aligner();
  return *aligner_;
}

const trov_aligner& trov_shape_model::aligner() const
{
  if (!aligner_)
    trov_shape_model_no_aligner();
  return *aligner_;
}

const trov_points& trov_shape_model::reference_points() const { return aligner().normal(); }

int trov_shape_model::n_params() const { return static_cast<int>(model().n_params()); }

const vnl_vector<double>& trov_shape_model::mode_variances() const
{
  const xulp_pdf_base* pdf = model().pdf();
  // With no pdf, a reference to a static empty vector is returned, which stays valid after the
  // call.
  if (pdf == nullptr) {
    static const vnl_vector<double> none;
    return none;
  }
  return pdf->variance();
}

int trov_shape_model::n_points() const
{
  // Without an aligner the count is 0 without aborting, but a missing vector model still aborts
  // through model().
  if (!aligner_)
    return 0;
  const trov_points& ref = aligner_->normal();
  const int n = ref.n_points();
  const kesp_vector_model& vm = model();
  // When points times dimensions equals the mean's length the reference count stands: 10 2-d
  // points with a mean of length 20 give 10. Otherwise a clone of the reference takes the mean and
  // counts by its own class, so a 2-d mean of length 30 gives 15.
  if (static_cast<std::size_t>(n) * static_cast<std::size_t>(ref.n_dims()) == vm.mean().size())
    return n;
  std::unique_ptr<trov_points> pts(ref.clone());
  pts->vector() = vm.mean();  // as the set's own class reads a vector of this length
  return pts->n_points();
}

// True when a and b are both absent, or both present with equal class names.
template <class T>
static bool trov_same_class(const T* a, const T* b)
{
  if (a == nullptr || b == nullptr)
    return a == b;
  return a->is_a() == b->is_a();
}

bool trov_shape_model::operator==(const trov_shape_model& other) const
{
  // Equality compares only the classes of the three parts; their contents and the default pose are
  // not compared.
  return trov_same_class(vm_, other.vm_) && trov_same_class(aligner_, other.aligner_) &&
         trov_same_class(wt_fit_, other.wt_fit_);
}

std::string trov_shape_model::is_a() const { return "trov_shape_model"; }

trov_app_model_base* trov_shape_model::clone() const { return new trov_shape_model(*this); }

void trov_shape_model::print_summary(std::ostream& os) const
{
  os << '\n';
  os << vsl_indent() << "Vector Model: " << vm_ << '\n';
  os << vsl_indent() << "Aligner: " << aligner_ << '\n';
  os << vsl_indent() << "Default Transform: (";
  // The pose prints as comma-separated values within parentheses, so an empty pose prints as "()".
  for (unsigned i = 0; i < default_pose_.size(); ++i) {
    if (i > 0)
      os << ',';
    os << default_pose_[i];
  }
  os << ")\n";
  os << vsl_indent() << "Weighted Fitter: ";
  if (wt_fit_)
    os << wt_fit_->is_a();
  else
    os << "None defined.";
}

void trov_shape_model::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  // This order must match b_read: version, vector model, aligner, pose, fitter.
  vsl_b_write(bfs, vm_);
  vsl_b_write(bfs, aligner_);
  vsl_b_write(bfs, default_pose_);
  vsl_b_write(bfs, wt_fit_);
}

void trov_shape_model::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_shape_model::b_read() "))
    return;

  // Read into temporaries, each owned as soon as it is read (memory that runs out in a later
  // part then leaks none of those before it); the model changes only when the whole record is
  // sound.
  kesp_vector_model* vm = nullptr;
  vsl_b_read(bfs, vm);
  std::unique_ptr<kesp_vector_model> vm_owner(vm);
  trov_aligner* aligner = nullptr;
  vsl_b_read(bfs, aligner);
  std::unique_ptr<trov_aligner> aligner_owner(aligner);
  vnl_vector<double> pose;
  vsl_b_read(bfs, pose);
  trov_shape_wt_fit* wt_fit = nullptr;
  vsl_b_read(bfs, wt_fit);
  std::unique_ptr<trov_shape_wt_fit> wt_fit_owner(wt_fit);
  // A failed read returns here with the model unchanged; the owners free whatever was read.
  if (!bfs)
    return;
  // An aligner whose points_problem(-1) gives a non-empty text is reported with that text and
  // rejected; a record without an aligner skips this check.
  const std::string unusable = aligner ? aligner->points_problem(-1) : std::string();
  if (!unusable.empty()) {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, trov_shape_model&)\n"
              << "           Aligner " << aligner->is_a() << ' ' << unusable << '\n';
    // The stream state is set to bad, so later reads by the caller stop.
    bfs.is().clear(std::ios::badbit);
    return;
  }
  // The pose length must match the aligner: an aligner with 4 transform parameters and a stored
  // pose of 3 values rejects the record.
  if (aligner && static_cast<int>(pose.size()) != aligner->nTransParams()) {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, trov_shape_model&)\n"
              << "           Default pose has " << pose.size() << " values, aligner " << aligner->is_a()
              << " expects " << aligner->nTransParams() << '\n';
    bfs.is().clear(std::ios::badbit);
    return;
  }

  // Only after every check has passed are the old parts released and the new ones taken over.
  release();
  vm_ = vm_owner.release();
  aligner_ = aligner_owner.release();
  wt_fit_ = wt_fit_owner.release();
  default_pose_.swap(pose);
}

std::ostream& operator<<(std::ostream& os, const trov_shape_model& m)
{
  // The model prints through the base-class operator<<.
  return os << static_cast<const trov_app_model_base&>(m);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_model& m) { m.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_model& m) { m.b_read(bfs); }

void vsl_print_summary(std::ostream& os, const trov_shape_model& m) { os << m; }
