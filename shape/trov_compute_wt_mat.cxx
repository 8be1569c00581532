/*
 * Implements the two weight-matrix computers along with the base's free I/O and print helpers. The
 * 2-d computer scales a blend of the identity and the normal's outer product by the point's
 * weight, and its only setting is the tangent weight. The 1-d computer returns the bare weight.
 * Both write a version first, and the 2-d one then writes its tangent weight.
 */
#include "trov_compute_wt_mat.h"

#include <iostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include "trov_read_version.h"

//=======================================================================
// trov_compute_wt_mat
//=======================================================================

trov_compute_wt_mat::~trov_compute_wt_mat() = default;

std::string trov_compute_wt_mat::is_a() const { return "trov_compute_wt_mat"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_wt_mat& c) { c.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_compute_wt_mat& c) { c.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_wt_mat* c) { vsl_b_write_polymorphic(bfs, c); }

void vsl_b_read(vsl_b_istream& bfs, trov_compute_wt_mat*& c)
{
  vsl_binary_loader<trov_compute_wt_mat>::instance().load_object(bfs, c);
}

void vsl_add_to_binary_loader(const trov_compute_wt_mat& c)
{
  vsl_binary_loader<trov_compute_wt_mat>::instance().add(c);
}

std::ostream& operator<<(std::ostream& os, const trov_compute_wt_mat& c)
{
  os << c.is_a() << ": ";
  vsl_indent_inc(os);
  c.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_compute_wt_mat* c)
{
  if (c != nullptr)
    return os << *c;
  return os << "No trov_compute_wt_mat defined.";
}

void vsl_print_summary(std::ostream& os, const trov_compute_wt_mat& c) { os << c; }

void vsl_print_summary(std::ostream& os, const trov_compute_wt_mat* c) { os << c; }

VSL_BINARY_LOADER_INSTANTIATE(trov_compute_wt_mat);

//=======================================================================
// trov_compute_wt_mat_2d
//=======================================================================

trov_compute_wt_mat_2d::~trov_compute_wt_mat_2d() = default;

// With a = 0.01, d is 0.98. A normal of (1, 0) with w = 2 gives W = [[1.98, 0], [0, 0.02]], so
// error along the normal weighs 99 times as much as error along the tangent. The normal's
// components enter squared without rescaling, so those eigenvalues hold only for a unit normal.
void trov_compute_wt_mat_2d::calc_wt_mat(vnl_matrix<double>& W, const trov_point& normal, double w) const
{
  const double a = tangent_wt_;
  const double d = 1.0 - 2.0 * a;
  const double nx = normal.x, ny = normal.y;
  W.set_size(2, 2);
  W(0, 0) = w * (a + d * nx * nx);
  W(0, 1) = w * d * nx * ny;
  // W is symmetric, so the off-diagonal entry is copied instead of being recomputed.
  W(1, 0) = W(0, 1);
  W(1, 1) = w * (a + d * ny * ny);
}

std::string trov_compute_wt_mat_2d::is_a() const { return "trov_compute_wt_mat_2d"; }

trov_compute_wt_mat* trov_compute_wt_mat_2d::clone() const { return new trov_compute_wt_mat_2d(*this); }

void trov_compute_wt_mat_2d::print_summary(std::ostream& /*os*/) const {}

void trov_compute_wt_mat_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, tangent_wt_);
}

void trov_compute_wt_mat_2d::b_read(vsl_b_istream& bfs)
{
  // When trov_read_version reports failure, the read stops and tangent_wt_ keeps its value.
  if (!trov_read_version(bfs, "trov_compute_wt_mat_2d::b_read() "))
    return;
  // The value is read into a copy and assigned only after the stream checks out, so a failure
  // mid-record leaves the object unchanged.
  double a = tangent_wt_;
  vsl_b_read(bfs, a);
  if (!bfs)
    return;
  tangent_wt_ = a;
}

//=======================================================================
// trov_compute_wt_mat_1d
//=======================================================================

trov_compute_wt_mat_1d::~trov_compute_wt_mat_1d() = default;

// The normal is ignored, so every point gets its scalar weight alone: for example, w = 3 gives
// [3].
void trov_compute_wt_mat_1d::calc_wt_mat(vnl_matrix<double>& W, const trov_point& /*normal*/, double w) const
{
  W.set_size(1, 1);
  W(0, 0) = w;
}

std::string trov_compute_wt_mat_1d::is_a() const { return "trov_compute_wt_mat_1d"; }

trov_compute_wt_mat* trov_compute_wt_mat_1d::clone() const { return new trov_compute_wt_mat_1d(*this); }

void trov_compute_wt_mat_1d::print_summary(std::ostream& /*os*/) const {}

void trov_compute_wt_mat_1d::b_write(vsl_b_ostream& bfs) const { vsl_b_write(bfs, version_no()); }

void trov_compute_wt_mat_1d::b_read(vsl_b_istream& bfs)
{
  // The record holds only the version, so the check's result needs no action and nothing further
  // is read.
  trov_read_version(bfs, "trov_compute_wt_mat_1d::b_read() ");
}
