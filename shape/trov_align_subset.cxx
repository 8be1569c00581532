/*
 * Wraps another aligner so that poses are fitted only on a chosen list of point indices, while
 * applying, inverting and composing poses act on full point sets through the wrapped aligner. It
 * owns a clone of the wrapped aligner and three point sets cloned from that aligner's reference.
 * normal_ holds the full reference; pts_subset_ and target_subset_ are work sets that
 * choose_points refills on every fit. sets_for builds a new triple and the noexcept take_sets
 * swaps it in, so every step that can fail runs before any member changes. Most calls go through
 * inner, which aborts when no aligner is wrapped.
 */
#include "trov_align_subset.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

#include <ozb_nesting_guard.h>

#include "trov_align_util.h"

static trov_points* trov_clone_or_null(const trov_points* p) { return p != nullptr ? p->clone() : nullptr; }

// The constructors that clone build on the default one, so that the destructor releases the clones
// already made when a later one runs out of memory.
trov_align_subset::trov_align_subset(const trov_aligner& aligner) : trov_align_subset()
{
  // The work sets are cloned from the clone's reference, so they take the wrapped aligner's point
  // type. The previous pointers end up in sets and are deleted with it.
  aligner_ = aligner.clone();
  sets_type sets = sets_for(aligner_);
  take_sets(sets);
}

trov_align_subset::trov_align_subset(const trov_aligner& aligner, const std::vector<unsigned>& subset)
  : trov_align_subset()
{
  set(aligner, subset);
}

trov_align_subset::trov_align_subset(const trov_align_subset& other)
  : trov_aligner(other), subset_(other.subset_), wts_subset_(other.wts_subset_)
{
  // All are cloned before any is taken: no destructor runs when this constructor throws.
  std::unique_ptr<trov_aligner> aligner(other.aligner_ != nullptr ? other.aligner_->clone() : nullptr);
  std::unique_ptr<trov_points> normal(trov_clone_or_null(other.normal_));
  std::unique_ptr<trov_points> pts_subset(trov_clone_or_null(other.pts_subset_));
  std::unique_ptr<trov_points> target_subset(trov_clone_or_null(other.target_subset_));
  aligner_ = aligner.release();
  normal_ = normal.release();
  pts_subset_ = pts_subset.release();
  target_subset_ = target_subset.release();
}

trov_align_subset& trov_align_subset::operator=(const trov_align_subset& other)
{
  if (this == &other)
    return *this;
  // This is copy-and-swap: the copy does all the cloning, its members are swapped in, and its
  // destructor frees the old ones on return. A copy that throws leaves this object unchanged.
  trov_align_subset copy(other);
  std::swap(subset_, copy.subset_);
  std::swap(aligner_, copy.aligner_);
  std::swap(normal_, copy.normal_);
  std::swap(pts_subset_, copy.pts_subset_);
  std::swap(target_subset_, copy.target_subset_);
  wts_subset_.swap(copy.wts_subset_);
  return *this;
}

trov_align_subset::~trov_align_subset()
{
  delete aligner_;
  delete normal_;
  delete pts_subset_;
  delete target_subset_;
}

trov_align_subset::sets_type trov_align_subset::sets_for(const trov_aligner* aligner)
{
  sets_type sets;
  // With no aligner the triple stays empty, and taking it leaves all three sets empty.
  if (aligner == nullptr)
    return sets;
  const trov_points& ref = aligner->normal();
  // Each set is a separate clone of the one reference, so all three share its point type but no
  // storage.
  sets.normal.reset(ref.clone());
  sets.pts_subset.reset(ref.clone());
  sets.target_subset.reset(ref.clone());
  return sets;
}

void trov_align_subset::take_sets(sets_type& sets) noexcept
{
  // This only exchanges pointers, so it cannot fail. The old sets become owned by sets and are
  // deleted with it.
  trov_points* normal = sets.normal.release();
  trov_points* pts_subset = sets.pts_subset.release();
  trov_points* target_subset = sets.target_subset.release();
  sets.normal.reset(normal_);
  sets.pts_subset.reset(pts_subset_);
  sets.target_subset.reset(target_subset_);
  normal_ = normal;
  pts_subset_ = pts_subset;
  target_subset_ = target_subset;
}

void trov_align_subset::set(const trov_aligner& aligner, const std::vector<unsigned>& subset)
{
  // Everything new is made before anything is let go: a change that runs out of memory leaves
  // the aligner as it was (never with a reference but no work sets).
  std::unique_ptr<trov_aligner> a(&aligner != aligner_ ? aligner.clone() : nullptr);
  std::vector<unsigned> s(subset);
  sets_type sets = sets_for(a ? a.get() : aligner_);
  if (a) {
    delete aligner_;
    aligner_ = a.release();
  }
  subset_.swap(s);
  take_sets(sets);
}

const trov_aligner& trov_align_subset::inner(const char* op) const
{
  if (aligner_ == nullptr) {
    std::cerr << "trov_align_subset::" << op << "() No aligner defined." << std::endl;
    std::abort();
  }
  return *aligner_;
}

void trov_align_subset::choose_points(trov_points& dst, const trov_points& src, const char* op) const
{
  // d comes from the destination, so a source with fewer dimensions is caught by the size test
  // below instead of being read past its end.
  const std::size_t d = static_cast<std::size_t>(dst.n_dims());
  const std::size_t n = static_cast<std::size_t>(src.n_points());
  const std::size_t k = subset_.size();
  if (d * n > src.vector().size()) {
    std::cerr << "trov_align_subset::" << op << "() Points of " << src.n_dims() << " dimensions given, "
              << d << " expected." << std::endl;
    std::abort();
  }
  for (std::size_t i = 0; i < k; ++i) {
    if (subset_[i] >= n) {
      std::cerr << "trov_align_subset::" << op << "() Index " << subset_[i] << " out of range: only " << n
                << " points." << std::endl;
      std::abort();
    }
  }
  vnl_vector<double>& out = dst.vector();
  if (out.size() != d * k)
    out.set_size(d * k);
  const double* in = src.vector().data_block();
  double* o = out.data_block();
  // Coordinate j of point i sits at j*n + i in src and at j*k + i in dst. For d = 2, n = 4 and
  // subset {3, 1}, dst becomes in[3], in[1], in[7], in[5]. A duplicate index copies its point
  // twice; an empty subset gives an empty set.
  for (std::size_t j = 0; j < d; ++j)
    for (std::size_t i = 0; i < k; ++i)
      o[j * k + i] = in[j * n + subset_[i]];
}

const trov_points& trov_align_subset::normal() const
{
  // inner is called only for its abort when no aligner is wrapped.
  inner("normal");
  return *normal_;
}

trov_points& trov_align_subset::normal()
{
  inner("normal");
  return *normal_;
}

int trov_align_subset::nTransParams() const { return inner("nTransParams").nTransParams(); }

std::string trov_align_subset::points_problem(int n_points) const
{
  if (aligner_ == nullptr)
    return "has no aligner";
  // A negative count skips the index test and passes -1 on. Otherwise the wrapped aligner is asked
  // about the subset size, the number of points it will actually receive.
  if (n_points >= 0)
    for (unsigned i : subset_)
      if (i >= static_cast<unsigned>(n_points))
        return "chooses point " + std::to_string(i) + " of " + std::to_string(n_points);
  const std::string why = aligner_->points_problem(n_points < 0 ? -1 : static_cast<int>(subset_.size()));
  // An empty reply means no problem and is passed on unchanged.
  return why.empty() ? why : "wraps a " + aligner_->is_a() + " that " + why;
}

void trov_align_subset::calcTrans(vnl_vector<double>& trans, const trov_points& pts,
                                  const trov_points& target) const
{
  const trov_aligner& a = inner("calcTrans");
  // The work sets are overwritten on every fit, even though this method is const. The wrapped
  // aligner only ever sees the chosen points.
  choose_points(*pts_subset_, pts, "calcTrans");
  choose_points(*target_subset_, target, "calcTrans");
  a.calcTrans(trans, *pts_subset_, *target_subset_);
}

void trov_align_subset::calcTransWithWts(vnl_vector<double>& trans, const trov_points& pts,
                                         const trov_points& target, const vnl_vector<double>& wts) const
{
  const trov_aligner& a = inner("calcTransWithWts");
  const std::size_t k = subset_.size();
  if (wts_subset_.size() != k)
    wts_subset_.set_size(k);
  // Weights are picked by the same indices as points, so wts needs more entries than the largest
  // index.
  for (std::size_t i = 0; i < k; ++i) {
    if (subset_[i] >= wts.size()) {
      std::cerr << "trov_align_subset::calcTransWithWts() Index " << subset_[i] << " out of range: only "
                << wts.size() << " weights." << std::endl;
      std::abort();
    }
    wts_subset_[i] = wts[subset_[i]];
  }
  choose_points(*pts_subset_, pts, "calcTransWithWts");
  choose_points(*target_subset_, target, "calcTransWithWts");
  a.calcTransWithWts(trans, *pts_subset_, *target_subset_, wts_subset_);
}

void trov_align_subset::calcTransWithWtMat(vnl_vector<double>& /*trans*/, const trov_points& /*pts*/,
                                           const trov_points& /*target*/,
                                           const vnl_matrix<double>* /*wt_mats*/) const
{
  std::cerr << "trov_align_subset::calcTransWithWtMat() Not yet implemented." << std::endl;
}

void trov_align_subset::applyTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  // Poses are applied to the full point set; only fitting looks at the subset.
  inner("applyTrans").applyTrans(pts, trans);
}

void trov_align_subset::applyInvTrans(trov_points& pts, const vnl_vector<double>& trans) const
{
  inner("applyInvTrans").applyInvTrans(pts, trans);
}

trov_point trov_align_subset::applyToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  return inner("applyToPt").applyToPt(pt, trans);
}

trov_point trov_align_subset::applyInvToPt(const trov_point& pt, const vnl_vector<double>& trans) const
{
  return inner("applyInvToPt").applyInvToPt(pt, trans);
}

void trov_align_subset::calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts,
                                          const trov_points& target) const
{
  // The pose is fitted on the subset but applied to all of pts.
  calcTrans(trans, pts, target);
  applyTrans(pts, trans);
}

void trov_align_subset::setNormal(const trov_points& pts)
{
  inner("setNormal");
  // Worked out on a copy of the wrapped aligner and taken over at the end: a reference that runs
  // out of memory leaves the aligner as it was.
  std::unique_ptr<trov_aligner> a(aligner_->clone());
  // The copy first normalises the full shape, and that reference becomes normal_. The chosen
  // points of the normalised shape then become the copy's own reference, so the two references
  // differ whenever the subset leaves points out.
  a->setNormal(pts);
  // The cast selects the const overload of normal().
  std::unique_ptr<trov_points> full(static_cast<const trov_aligner&>(*a).normal().clone());
  // The chosen set is cloned from the existing work set, or from the full reference when there is
  // none, to get an object of the right point type.
  std::unique_ptr<trov_points> chosen(pts_subset_ != nullptr ? pts_subset_->clone() : full->clone());
  choose_points(*chosen, *full, "setNormal");
  a->setNormal(*chosen);
  // Nothing is released before this point, so an earlier throw leaves the old aligner, reference
  // and work set in place. target_subset_ is kept as it is.
  delete aligner_;
  aligner_ = a.release();
  delete normal_;
  normal_ = full.release();
  delete pts_subset_;
  pts_subset_ = chosen.release();
}

void trov_align_subset::identityTrans(vnl_vector<double>& trans) const
{
  inner("identityTrans").identityTrans(trans);
}

double trov_align_subset::scale(const vnl_vector<double>& trans) const { return inner("scale").scale(trans); }

void trov_align_subset::composeWithDelta(vnl_vector<double>& trans, const vnl_vector<double>& delta) const
{
  inner("composeWithDelta").composeWithDelta(trans, delta);
}

void trov_align_subset::compose(vnl_vector<double>& trans, const vnl_vector<double>& other) const
{
  inner("compose").compose(trans, other);
}

void trov_align_subset::postCompose(vnl_vector<double>& trans, double s, trov_point t) const
{
  inner("postCompose").postCompose(trans, s, t);
}

std::string trov_align_subset::is_a() const { return "trov_align_subset"; }

trov_aligner* trov_align_subset::clone() const { return new trov_align_subset(*this); }

void trov_align_subset::print_summary(std::ostream& os) const
{
  os << "Subset aligner: " << static_cast<const trov_aligner*>(aligner_);
}

void trov_align_subset::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  // Only the wrapped aligner and the indices are written. b_read rebuilds the three sets from the
  // wrapped aligner's reference.
  vsl_b_write(bfs, static_cast<const trov_aligner*>(aligner_));
  vsl_b_write(bfs, subset_);
}

void trov_align_subset::b_read(vsl_b_istream& bfs)
{
  static thread_local unsigned reading_depth = 0;
  // The guard counts subset aligners being read inside one another on this thread. Past
  // max_nesting the stream is marked bad and nothing is changed.
  const ozb_nesting_guard guard(reading_depth, max_nesting);
  if (!guard.ok()) {
    std::cerr << "I/O ERROR: trov_align_subset::b_read(vsl_b_istream&)\n"
              << "           Subset aligners nested more than " << max_nesting << " deep\n";
    // clear(badbit) sets the stream state to badbit, so later reads from bfs fail.
    bfs.is().clear(std::ios::badbit);
    return;
  }
  if (!trov_read_version(bfs, "trov_align_subset::b_read() "))
    return;
  // The wrapped aligner is owned as soon as it is read: memory that runs out later leaks nothing.
  trov_aligner* p = nullptr;
  vsl_b_read(bfs, p);
  std::unique_ptr<trov_aligner> a(p);
  std::vector<unsigned> subset;
  vsl_b_read(bfs, subset);
  // On a stream failure a frees the aligner it read and no member has been touched yet.
  if (!bfs)
    return;
  // A wrapped aligner that could align nothing (a subset aligner wrapping none) cannot even give
  // its reference shape.
  const std::string unusable = a ? a->points_problem(-1) : std::string();
  // A null aligner passes this test, and the subset aligner then ends up with no aligner and no
  // work sets.
  if (!unusable.empty()) {
    std::cerr << "I/O ERROR: trov_align_subset::b_read(vsl_b_istream&)\n"
              << "           The wrapped aligner " << a->is_a() << ' ' << unusable << '\n';
    bfs.is().clear(std::ios::badbit);
    return;
  }
  // The new sets are built before the old aligner is deleted, so running out of memory here leaves
  // the object as it was.
  sets_type sets = sets_for(a.get());
  delete aligner_;
  aligner_ = a.release();
  subset_.swap(subset);
  take_sets(sets);
}
