/*
 * Supplies the defaults shared by every aligner and the free functions for its binary I/O and
 * printing. The weight-matrix operations fall back to warnings on std::cerr, with the
 * matrix-weighted fit dropping to the plain calcTrans. calcAndApplyTrans and alignToNormal are
 * built only from the subclass's calcTrans and apply calls. Pointers are read through
 * vsl_binary_loader<trov_aligner>, so a subclass's prototype must be added with
 * vsl_add_to_binary_loader before a pointer to it can be read back.
 */
#include "trov_aligner.h"

#include <iostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_aligner::~trov_aligner() = default;

std::string trov_aligner::points_problem(int /*n_points*/) const { return std::string(); }

// wt_mats is never read, so the result is exactly the unweighted pose, and a null pointer passes
// through harmlessly.
void trov_aligner::calcTransWithWtMat(vnl_vector<double>& trans, const trov_points& pts, const trov_points& target,
                                      const vnl_matrix<double>* /*wt_mats*/) const
{
  std::cerr << is_a() << "::caclTransWithWtMat() not yet implemented. Ignoring weights." << std::endl;
  calcTrans(trans, pts, target);
}

void trov_aligner::applyToWtMat(vnl_matrix<double>& /*W*/, const vnl_vector<double>& /*trans*/) const
{
  std::cerr << is_a() << "::applyToWtMat() not yet implemented. Doing nothing." << std::endl;
}

void trov_aligner::applyInvWtMat(vnl_matrix<double>& /*W*/, const vnl_vector<double>& /*trans*/) const
{
  std::cerr << is_a() << "::applyInvWtMat() not yet implemented. Doing nothing." << std::endl;
}

void trov_aligner::calcAndApplyTrans(vnl_vector<double>& trans, trov_points& pts, const trov_points& target) const
{
  calcTrans(trans, pts, target);
  applyTrans(pts, trans);
}

// Fits the reference onto pts and then undoes that pose on pts. For example, if the pose found has
// scale 2, the inverse halves pts back into the reference frame.
void trov_aligner::alignToNormal(trov_points& pts) const
{
  vnl_vector<double> t;
  calcTrans(t, normal(), pts);
  applyInvTrans(pts, t);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_aligner& a) { a.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_aligner& a) { a.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_aligner* a) { vsl_b_write_polymorphic(bfs, a); }

void vsl_b_read(vsl_b_istream& bfs, trov_aligner*& a)
{
  vsl_binary_loader<trov_aligner>::instance().load_object(bfs, a);
}

void vsl_add_to_binary_loader(const trov_aligner& a) { vsl_binary_loader<trov_aligner>::instance().add(a); }

std::ostream& operator<<(std::ostream& os, const trov_aligner& a)
{
  os << a.is_a() << ": ";
  vsl_indent_inc(os);
  a.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_aligner* a)
{
  if (a != nullptr)
    return os << *a;
  return os << "No trov_aligner defined.";
}

void vsl_print_summary(std::ostream& os, const trov_aligner& a) { os << a; }

void vsl_print_summary(std::ostream& os, const trov_aligner* a) { os << a; }

// Instantiates the loader template for trov_aligner, which the pointer read and the registration
// above call into.
VSL_BINARY_LOADER_INSTANTIATE(trov_aligner);
