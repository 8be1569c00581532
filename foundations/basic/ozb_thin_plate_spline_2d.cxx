/*
 * Fits a 2-D thin-plate spline warp that carries source points onto destination points. The warp
 * is an affine part plus, for more than three points, one radial term U(|p - src_i|) per source
 * point. With more than three points, the weights and affine coefficients solve the (n+3)-square
 * system [[K, P], [P', 0]] by SVD. With three points or fewer, an exact affine or similarity map
 * is found in closed form. set_source_points stores the pseudo-inverse of that system, so repeated
 * build(dst) calls with new destinations only need two matrix-vector products. A bending energy of
 * -1 means it was not computed.
 */
#include "ozb_thin_plate_spline_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vgl/io/vgl_io_point_2d.h>
#include <vnl/algo/vnl_svd.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

#include "ozb_matrix_products.h"

namespace
{
const double pi = 3.14159265358979323846;

//: The radial kernel r^2 ln r as a function of the squared distance d.
inline double tps_kernel(double d)
{
  // This keeps log away from 0; U tends to 0 there anyway, so the diagonal of K, and any
  // coincident points, contribute 0.
  if (d <= 1e-8)
    return 0.0;
  return d * std::log(d) / 2.0;
}

//: The (n+3) x (n+3) system matrix [[K, P], [P', 0]] of the points.
void build_L(vnl_matrix<double>& L, const std::vector<vgl_point_2d<double>>& pts)
{
  const unsigned n = static_cast<unsigned>(pts.size());
  L.set_size(n + 3, n + 3);
  L.fill(0.0);
  for (unsigned i = 0; i < n; ++i)
  {
    for (unsigned j = 0; j < i; ++j)
    {
      const double dx = pts[i].x() - pts[j].x();
      const double dy = pts[i].y() - pts[j].y();
      const double u = tps_kernel(dx * dx + dy * dy);
      L[i][j] = u;
      L[j][i] = u;
    }
    L[i][n] = 1.0;
    L[i][n + 1] = pts[i].x();
    L[i][n + 2] = pts[i].y();
    L[n][i] = 1.0;
    L[n + 1][i] = pts[i].x();
    L[n + 2][i] = pts[i].y();
  }
}

//: The right-hand sides (u_0 .. u_{n-1}, 0, 0, 0) and (v_0 .. v_{n-1}, 0, 0, 0).
void build_rhs(vnl_vector<double>& rx, vnl_vector<double>& ry,
               const std::vector<vgl_point_2d<double>>& dst)
{
  const std::size_t n = dst.size();
  rx.set_size(n + 3);
  ry.set_size(n + 3);
  rx.fill(0.0);
  ry.fill(0.0);
  for (std::size_t i = 0; i < n; ++i)
  {
    rx[i] = dst[i].x();
    ry[i] = dst[i].y();
  }
}

void check_counts(std::size_t n_src, std::size_t n_dst)
{
  if (n_src != n_dst)
  {
    std::cerr << "ozb_thin_plate_spline_2d::build - incompatible number of points.\n";
    std::abort();
  }
}
} // namespace

// With three points or fewer the inverse is left empty, and build(dst) then takes the pure affine
// path. The pseudo-inverse is taken with a zero tolerance passed to the SVD.
void ozb_thin_plate_spline_2d::set_up_L_inv()
{
  if (src_pts_.size() <= 3)
  {
    L_inv_.clear();
    return;
  }
  vnl_matrix<double> L;
  build_L(L, src_pts_);
  vnl_svd<double> svd(L, 0.0);
  L_inv_ = svd.pinverse();
}

void ozb_thin_plate_spline_2d::set_source_points(const std::vector<vgl_point_2d<double>>& pts)
{
  src_pts_ = pts;
  set_up_L_inv();
}

// A solution vector holds the n weights followed by the constant, x and y coefficients; for
// example, 5 source points give 8 entries, with the affine terms at indices 5, 6 and 7.
void ozb_thin_plate_spline_2d::set_params(const vnl_vector<double>& cx, const vnl_vector<double>& cy)
{
  const unsigned n = static_cast<unsigned>(cx.size()) - 3;
  Wx_.set_size(n);
  Wy_.set_size(n);
  for (unsigned i = 0; i < n; ++i)
  {
    Wx_[i] = cx[i];
    Wy_[i] = cy[i];
  }
  Ax0_ = cx[n];
  AxX_ = cx[n + 1];
  AxY_ = cx[n + 2];
  Ay0_ = cy[n];
  AyX_ = cy[n + 1];
  AyY_ = cy[n + 2];
}

// Zero points give the identity and one point gives a translation. Two points give a
// rotation-plus-scale map that hits both exactly; for example, src (0,0),(1,0) and dst (0,0),(0,1)
// give a = 0 and b = 1, a quarter turn. Three or more points use only the first three, solved by
// Cramer's rule relative to point 0. The weights and inverse are cleared so that operator() uses
// the affine part alone.
void ozb_thin_plate_spline_2d::build_pure_affine(const std::vector<vgl_point_2d<double>>& src,
                                                 const std::vector<vgl_point_2d<double>>& dst)
{
  const std::size_t n = src.size();
  if (n == 0)
  {
    Ax0_ = 0.0;
    AxX_ = 1.0;
    AxY_ = 0.0;
    Ay0_ = 0.0;
    AyX_ = 0.0;
    AyY_ = 1.0;
  }
  else if (n == 1)
  {
    Ax0_ = dst[0].x() - src[0].x();
    Ay0_ = dst[0].y() - src[0].y();
    AxX_ = 1.0;
    AyY_ = 1.0;
    AxY_ = 0.0;
    AyX_ = 0.0;
  }
  else if (n == 2)
  {
    const double dx = src[1].x() - src[0].x();
    const double dy = src[1].y() - src[0].y();
    const double du = dst[1].x() - dst[0].x();
    const double dv = dst[1].y() - dst[0].y();
    const double s = dx * dx + dy * dy;
    const double a = (du * dx + dv * dy) / s;
    const double b = (dx * dv - du * dy) / s;
    AxX_ = a;
    AxY_ = -b;
    AyX_ = b;
    AyY_ = a;
    Ax0_ = dst[0].x() - (a * src[0].x() - b * src[0].y());
    Ay0_ = dst[0].y() - (b * src[0].x() + a * src[0].y());
  }
  else
  {
    const double x0 = src[0].x(), y0 = src[0].y();
    const double x1 = src[1].x() - x0, y1 = src[1].y() - y0;
    const double x2 = src[2].x() - x0, y2 = src[2].y() - y0;
    const double u0 = dst[0].x(), v0 = dst[0].y();
    const double u1 = dst[1].x() - u0, v1 = dst[1].y() - v0;
    const double u2 = dst[2].x() - u0, v2 = dst[2].y() - v0;
    const double D = x1 * y2 - x2 * y1;
    AxX_ = (y2 * u1 - y1 * u2) / D;
    AxY_ = (x1 * u2 - x2 * u1) / D;
    AyX_ = (y2 * v1 - y1 * v2) / D;
    AyY_ = (x1 * v2 - x2 * v1) / D;
    Ax0_ = u0 - (x0 * AxX_ + y0 * AxY_);
    Ay0_ = v0 - (x0 * AyX_ + y0 * AyY_);
  }
  Wx_.clear();
  Wy_.clear();
  L_inv_.clear();
}

// Uses the source points already held; the bending energy is not computed here and is set to -1.
void ozb_thin_plate_spline_2d::build(const std::vector<vgl_point_2d<double>>& dst)
{
  check_counts(src_pts_.size(), dst.size());
  energy_x_ = -1.0;
  energy_y_ = -1.0;
  const std::size_t n = dst.size();
  if (n <= 3)
  {
    // The source points stay: the spline can be rebuilt from them any number of times.
    build_pure_affine(src_pts_, dst);
    return;
  }
  // The stored inverse is reused only when it has the (n+3)-square size of the current source
  // points.
  if (L_inv_.rows() != n + 3 || L_inv_.cols() != n + 3)
    set_up_L_inv();  // not prepared yet (source points given to build(src, dst) or read)

  vnl_vector<double> rx, ry, cx, cy;
  build_rhs(rx, ry, dst);
  ozb_matrix_vector_product(L_inv_, rx, cx);
  ozb_matrix_vector_product(L_inv_, ry, cy);
  set_params(cx, cy);
}

// Skipping j == i matches the zero diagonal of K, so this is w' K w without building K.
double ozb_thin_plate_spline_2d::bending_energy(const vnl_vector<double>& w) const
{
  // w' K w / (8 pi), K the radial block of the system matrix of the source points.
  const std::size_t n = src_pts_.size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i)
  {
    double Kw = 0.0;
    for (std::size_t j = 0; j < n; ++j)
    {
      if (j == i)
        continue;
      const double dx = src_pts_[i].x() - src_pts_[j].x();
      const double dy = src_pts_[i].y() - src_pts_[j].y();
      Kw += tps_kernel(dx * dx + dy * dy) * w[j];
    }
    sum += w[i] * Kw;
  }
  return sum / (8.0 * pi);
}

void ozb_thin_plate_spline_2d::build(const std::vector<vgl_point_2d<double>>& src,
                                     const std::vector<vgl_point_2d<double>>& dst,
                                     bool compute_energy)
{
  // A count mismatch aborts the process. This path solves the system directly rather than storing
  // an inverse, so L_inv_ is cleared, and a later build(dst) recomputes it.
  check_counts(src.size(), dst.size());
  L_inv_.clear();
  src_pts_ = src;
  const std::size_t n = src.size();
  if (n <= 3)
  {
    build_pure_affine(src, dst);
    // An affine map does not bend.
    energy_x_ = compute_energy ? 0.0 : -1.0;
    energy_y_ = energy_x_;
    return;
  }

  vnl_matrix<double> L;
  build_L(L, src_pts_);
  vnl_vector<double> rx, ry;
  build_rhs(rx, ry, dst);
  vnl_svd<double> svd(L, 0.0);
  set_params(svd.solve(rx), svd.solve(ry));

  if (compute_energy)
  {
    energy_x_ = bending_energy(Wx_);
    energy_y_ = bending_energy(Wy_);
  }
  else
  {
    energy_x_ = -1.0;
    energy_y_ = -1.0;
  }
}

vgl_point_2d<double> ozb_thin_plate_spline_2d::operator()(double x, double y) const
{
  double fx = Ax0_ + AxX_ * x + AxY_ * y;
  double fy = Ay0_ + AyX_ * x + AyY_ * y;
  const std::size_t n = src_pts_.size();
  // Radial terms only when the weights belong to the source points.
  if (n > 3 && Wx_.size() == n && Wy_.size() == n)
  {
    const double* wx = Wx_.data_block();
    const double* wy = Wy_.data_block();
    for (std::size_t i = 0; i < n; ++i)
    {
      const double dx = x - src_pts_[i].x();
      const double dy = y - src_pts_[i].y();
      const double u = tps_kernel(dx * dx + dy * dy);
      fx += u * wx[i];
      fy += u * wy[i];
    }
  }
  return vgl_point_2d<double>(fx, fy);
}

void ozb_thin_plate_spline_2d::print_summary(std::ostream& os) const
{
  os << "\nfx: " << Ax0_ << " + " << AxX_ << "*x + " << AxY_ << "*y   Nonlinear terms:";
  for (unsigned i = 0; i < Wx_.size(); ++i)
    os << ' ' << Wx_[i];
  os << "\nfy: " << Ay0_ << " + " << AyX_ << "*x + " << AyY_ << "*y   Nonlinear terms:";
  for (unsigned i = 0; i < Wy_.size(); ++i)
    os << ' ' << Wy_[i];
  os << '\n';
}

std::ostream& operator<<(std::ostream& os, const ozb_thin_plate_spline_2d& tps)
{
  os << "ozb_thin_plate_spline_2d: ";
  vsl_indent_inc(os);
  tps.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

namespace
{
// Vectors of different sizes are unequal; otherwise a sum of squared differences up to 1e-6 counts
// as equal.
bool weights_close(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  if (a.size() != b.size())
    return false;
  double ssd = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    ssd += (a[i] - b[i]) * (a[i] - b[i]);
  return ssd <= 1e-6;
}
} // namespace

// Only the affine coefficients and weights are compared, not the source points, energies or stored
// inverse.
bool ozb_thin_plate_spline_2d::operator==(const ozb_thin_plate_spline_2d& other) const
{
  if (&other == this)
    return true;
  const double tol = 1e-8;
  if (std::fabs(Ax0_ - other.Ax0_) > tol || std::fabs(AxX_ - other.AxX_) > tol ||
      std::fabs(AxY_ - other.AxY_) > tol || std::fabs(Ay0_ - other.Ay0_) > tol ||
      std::fabs(AyX_ - other.AyX_) > tol || std::fabs(AyY_ - other.AyY_) > tol)
    return false;
  return weights_close(Wx_, other.Wx_) && weights_close(Wy_, other.Wy_);
}

// The field order here is the file layout; b_read must follow it exactly.
void ozb_thin_plate_spline_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, Wx_);
  vsl_b_write(bfs, Wy_);
  vsl_b_write(bfs, Ax0_);
  vsl_b_write(bfs, AxX_);
  vsl_b_write(bfs, AxY_);
  vsl_b_write(bfs, Ay0_);
  vsl_b_write(bfs, AyX_);
  vsl_b_write(bfs, AyY_);
  vsl_b_write(bfs, energy_x_);
  vsl_b_write(bfs, energy_y_);
  vsl_b_write(bfs, src_pts_);
  vsl_b_write(bfs, L_inv_);
}

void ozb_thin_plate_spline_2d::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, ozb_thin_plate_spline_2d &)"))
    return;
  // Reading into a temporary and assigning only when the stream is still good leaves this spline
  // unchanged after a failed or truncated read.
  ozb_thin_plate_spline_2d t;
  vsl_b_read(bfs, t.Wx_);
  vsl_b_read(bfs, t.Wy_);
  vsl_b_read(bfs, t.Ax0_);
  vsl_b_read(bfs, t.AxX_);
  vsl_b_read(bfs, t.AxY_);
  vsl_b_read(bfs, t.Ay0_);
  vsl_b_read(bfs, t.AyX_);
  vsl_b_read(bfs, t.AyY_);
  vsl_b_read(bfs, t.energy_x_);
  vsl_b_read(bfs, t.energy_y_);
  vsl_b_read(bfs, t.src_pts_);
  vsl_b_read(bfs, t.L_inv_);
  if (!bfs)
    return;
  *this = t;
}

void vsl_b_write(vsl_b_ostream& bfs, const ozb_thin_plate_spline_2d& tps)
{
  tps.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, ozb_thin_plate_spline_2d& tps)
{
  tps.b_read(bfs);
}
