/*
 * Provides aligners with an empty pose. Every fit, apply, invert and compose call leaves points
 * and pose as they are, apart from two methods that set trans to length 0. The only state is an
 * owned, optional reference point set held through a trov_points pointer. It is deep-copied with
 * clone() on construction, copy, assignment and setNormal, and deleted on destruction. normal()
 * aborts when no reference is held. The 2-d and 1-d subclasses start with a clone of an empty
 * point set of their dimension, so their normal() never aborts.
 */
#include "trov_align_identity.h"

#include <cstdlib>
#include <iostream>

#include "trov_align_util.h"
#include "trov_points_1d.h"
#include "trov_points_2d.h"

trov_align_identity::trov_align_identity(const trov_points& pts) : normal_(pts.clone()) {}

// A deep copy, so each aligner owns and later deletes its own reference.
trov_align_identity::trov_align_identity(const trov_align_identity& other)
  : trov_aligner(other), normal_(other.normal_ != nullptr ? other.normal_->clone() : nullptr)
{
}

trov_align_identity& trov_align_identity::operator=(const trov_align_identity& other)
{
  if (this == &other)
    return *this;
  // The clone is made before the old reference is deleted, so normal_ never points at freed memory
  // while the copy is built.
  trov_points* p = other.normal_ != nullptr ? other.normal_->clone() : nullptr;
  delete normal_;
  normal_ = p;
  return *this;
}

trov_align_identity::~trov_align_identity() { delete normal_; }

const trov_points& trov_align_identity::normal() const
{
  if (normal_ == nullptr) {
    // Calling this on a default-constructed aligner before setNormal or a successful b_read ends
    // the program.
    std::cerr << is_a() << "::normal() No reference shape defined." << std::endl;
    std::abort();
  }
  return *normal_;
}

trov_points& trov_align_identity::normal()
{
  if (normal_ == nullptr) {
    std::cerr << is_a() << "::normal() No reference shape defined." << std::endl;
    std::abort();
  }
  return *normal_;
}

void trov_align_identity::calcTrans(vnl_vector<double>& /*trans*/, const trov_points& /*pts*/,
                                    const trov_points& /*target*/) const
{
}

void trov_align_identity::calcTransWithWts(vnl_vector<double>& trans, const trov_points& /*pts*/,
                                           const trov_points& /*target*/, const vnl_vector<double>& /*wts*/) const
{
  trans.set_size(0);
}

void trov_align_identity::applyTrans(trov_points& /*pts*/, const vnl_vector<double>& /*trans*/) const {}

void trov_align_identity::applyInvTrans(trov_points& /*pts*/, const vnl_vector<double>& /*trans*/) const {}

trov_point trov_align_identity::applyToPt(const trov_point& pt, const vnl_vector<double>& /*trans*/) const
{
  return pt;
}

trov_point trov_align_identity::applyInvToPt(const trov_point& pt, const vnl_vector<double>& /*trans*/) const
{
  return pt;
}

void trov_align_identity::calcAndApplyTrans(vnl_vector<double>& /*trans*/, trov_points& /*pts*/,
                                            const trov_points& /*target*/) const
{
}

void trov_align_identity::setNormal(const trov_points& pts)
{
  // Cloning before deleting lets pts be this aligner's own normal() without reading freed memory.
  trov_points* p = pts.clone();
  delete normal_;
  normal_ = p;
}

void trov_align_identity::identityTrans(vnl_vector<double>& trans) const { trans.set_size(0); }

double trov_align_identity::scale(const vnl_vector<double>& /*trans*/) const { return 1.0; }

void trov_align_identity::composeWithDelta(vnl_vector<double>& /*trans*/, const vnl_vector<double>& /*delta*/) const
{
}

void trov_align_identity::compose(vnl_vector<double>& /*trans*/, const vnl_vector<double>& /*other*/) const {}

void trov_align_identity::postCompose(vnl_vector<double>& /*trans*/, double /*s*/, trov_point /*t*/) const {}

std::string trov_align_identity::is_a() const { return "trov_align_identity"; }

trov_aligner* trov_align_identity::clone() const { return new trov_align_identity(*this); }

void trov_align_identity::print_summary(std::ostream& os) const
{
  if (normal_ != nullptr)
    os << " Uses " << normal_->is_a();
}

void trov_align_identity::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  // The reference is written through the base-pointer form, so b_read can rebuild the right
  // derived point type.
  vsl_b_write(bfs, static_cast<const trov_points*>(normal_));
}

void trov_align_identity::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_align_identity::b_read() "))
    return;
  trov_points* p = nullptr;
  vsl_b_read(bfs, p);
  // A failed read frees whatever was read and keeps the old reference.
  if (!bfs) {
    delete p;
    return;
  }
  delete normal_;
  normal_ = p;
}

trov_align_identity_2d::trov_align_identity_2d() : trov_align_identity(trov_points_2d()) {}

trov_align_identity_2d::~trov_align_identity_2d() = default;

std::string trov_align_identity_2d::is_a() const { return "trov_align_identity_2d"; }

// The defaulted copy constructor runs the base copy constructor, so the clone gets its own
// deep-copied reference.
trov_aligner* trov_align_identity_2d::clone() const { return new trov_align_identity_2d(*this); }

trov_align_identity_1d::trov_align_identity_1d() : trov_align_identity(trov_points_1d()) {}

trov_align_identity_1d::~trov_align_identity_1d() = default;

std::string trov_align_identity_1d::is_a() const { return "trov_align_identity_1d"; }

trov_aligner* trov_align_identity_1d::clone() const { return new trov_align_identity_1d(*this); }
