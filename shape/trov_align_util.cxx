/*
 * Shared arithmetic and checks for the aligners. A 2-d point set is read as one block of x values
 * followed by one block of y values, so trov_align_pair hands out pointers to the four blocks of a
 * source and a target. trov_align_means_2d feeds trov_align_similar_fit, while
 * trov_align_similar_wt_mat_system builds a 4x4 system for trov_align_solve. The check functions
 * print to std::cerr and abort on failure; trov_align_ignoring_weights and
 * trov_align_wrong_context only print. The linear helpers fit, apply and invert a gain and offset
 * over values spaced stride apart.
 */
#include "trov_align_util.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vnl/algo/vnl_cholesky.h>
#include <vnl/algo/vnl_svd.h>

#include "trov_points_2d.h"

void trov_align_set_normal_2d(trov_points_2d& normal, const trov_points& pts)
{
  normal.set(pts.vector());
  const std::size_t n = normal.vector().size() / 2;
  if (n == 0)
    return;
  // x and y are the two halves of the one copied value block; an empty set stays as copied.
  double* x = normal.vector().data_block();
  double* y = x + n;
  double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
  }
  const double mx = sx / n, my = sy / n;
  // Mean squared distance from the centre, as the mean of x^2 + y^2 minus the squared centre;
  // rounding can leave it 0 or slightly negative when all points coincide, and then the points are
  // only centred. Example: (0,0) and (2,0) give centre (1,0), m2 = 4/2 - 1 = 1, r = 1, so they
  // become (-1,0) and (1,0).
  const double m2 = (sxx + syy) / n - (mx * mx + my * my);
  const double r = m2 > 0.0 ? std::sqrt(m2) : 1.0;
  const double k = 1.0 / r;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = (x[i] - mx) * k;
    y[i] = (y[i] - my) * k;
  }
}

int trov_align_check_sizes(const char* where, const trov_points& pts, const trov_points& target)
{
  const int n = pts.n_points();
  // A mismatch never returns, because trov_align_size_error aborts.
  if (target.n_points() != n)
    trov_align_size_error(where, n, target.n_points());
  return n;
}

trov_align_pair_2d trov_align_pair(const char* where, const char* size_where, const trov_points& pts,
                                   const trov_points& target)
{
  trov_align_check_2d(where, pts);
  trov_align_check_2d(where, target);
  const int n = trov_align_check_sizes(size_where, pts, target);
  // The pointers alias the value blocks of pts and target, so the pair is valid only while both
  // live unchanged; y and v start n values after x and u.
  const double* x = pts.vector().data_block();
  const double* u = target.vector().data_block();
  return {n, x, x + n, u, u + n};
}

double trov_align_means_2d(const trov_align_pair_2d& p, const double* w, double m[4])
{
  double W = 0.0, mx = 0.0, my = 0.0, mu = 0.0, mv = 0.0;
  for (int i = 0; i < p.n; ++i) {
    const double wi = w != nullptr ? w[i] : 1.0;
    W += wi;
    mx += wi * p.x[i];
    my += wi * p.y[i];
    mu += wi * p.u[i];
    mv += wi * p.v[i];
  }
  // Weights that sum to 0 (none, or ones that cancel such as 1 and -1) leave the raw sums in m
  // instead of dividing by zero.
  if (W != 0.0) {
    mx /= W;
    my /= W;
    mu /= W;
    mv /= W;
  }
  m[0] = mx;
  m[1] = my;
  m[2] = mu;
  m[3] = mv;
  return W;
}

bool trov_align_similar_fit(const trov_align_pair_2d& p, const double* w, const char* where, double& a, double& b,
                            double m[4])
{
  if (trov_align_means_2d(p, w, m) == 0.0)  // no point counts: nothing fixes the pose
    return false;
  // a and b minimise the weighted sum of |(a*dx + b*dy - du, -b*dx + a*dy - dv)|^2, whose
  // derivatives give a*S = A and b*S = B. Example: source (0,0),(1,0) and target (0,0),(2,0) give
  // centres (0.5,0) and (1,0), S = 0.5, A = 1, B = 0, so a = 2, b = 0.
  double S = 0.0, A = 0.0, B = 0.0;
  for (int i = 0; i < p.n; ++i) {
    const double wi = w != nullptr ? w[i] : 1.0;
    const double dx = p.x[i] - m[0], dy = p.y[i] - m[1];
    const double du = p.u[i] - m[2], dv = p.v[i] - m[3];
    S += wi * (dx * dx + dy * dy);
    A += wi * (dx * du + dy * dv);
    B += wi * (dy * du - dx * dv);
  }
  a = 1.0;  // a source without extent fixes no scale or rotation
  b = 0.0;
  if (S > 0.0) {
    a = A / S;
    b = B / S;
    if (a == 0.0 && b == 0.0)
      std::cerr << "Warning: " << where << " scale = 0.0" << std::endl;
  }
  return true;
}

void trov_align_similar_wt_mat_system(const trov_align_pair_2d& p, const vnl_matrix<double>* wt_mats,
                                      vnl_matrix<double>& K, vnl_vector<double>& g)
{
  const double* x = p.x;
  const double* y = p.y;
  const double* u = p.u;
  const double* v = p.v;
  double k00 = 0, k01 = 0, k02 = 0, k03 = 0, k11 = 0, k12 = 0, k13 = 0;
  double w00s = 0, w01s = 0, w10s = 0, w11s = 0;
  double g0 = 0, g1 = 0, g2 = 0, g3 = 0;
  for (int i = 0; i < p.n; ++i) {
    const vnl_matrix<double>& Wi = wt_mats[i];
    const double w00 = Wi(0, 0), w01 = Wi(0, 1), w10 = Wi(1, 0), w11 = Wi(1, 1);
    // (P, Q) is Wi applied to (x, y) and (C, D) is Wi applied to (-y, x); the prediction for z =
    // (z0, z1, tx, ty) is (z0*x - z1*y + tx, z1*x + z0*y + ty), and rows 2 and 3 equate the sum of
    // Wi times the prediction with the sum of Wi times (u, v).
    const double P = w00 * x[i] + w01 * y[i];
    const double Q = w10 * x[i] + w11 * y[i];
    const double C = w01 * x[i] - w00 * y[i];
    const double D = w11 * x[i] - w10 * y[i];
    k00 += P * x[i] + Q * y[i];
    k01 += Q * x[i] - P * y[i];
    k02 += P;
    k03 += Q;
    k11 += D * x[i] - C * y[i];
    k12 += C;
    k13 += D;
    w00s += w00;
    w01s += w01;
    w10s += w10;
    w11s += w11;
    g0 += P * u[i] + Q * v[i];
    g1 += C * u[i] + D * v[i];
    g2 += w00 * u[i] + w01 * v[i];
    g3 += w10 * u[i] + w11 * v[i];
  }

  K.set_size(4, 4);
  K(0, 0) = k00; K(0, 1) = k01; K(0, 2) = k02; K(0, 3) = k03;
  K(1, 0) = k01; K(1, 1) = k11; K(1, 2) = k12; K(1, 3) = k13;
  // K is symmetric except for (2,3) and (3,2), which hold the sums of the w01 and of the w10
  // entries and differ unless those sums agree.
  K(2, 0) = k02; K(2, 1) = k12; K(2, 2) = w00s; K(2, 3) = w01s;
  K(3, 0) = k03; K(3, 1) = k13; K(3, 2) = w10s; K(3, 3) = w11s;
  g.set_size(4);
  g[0] = g0;
  g[1] = g1;
  g[2] = g2;
  g[3] = g3;
}

void trov_align_solve(const vnl_matrix<double>& K, const vnl_vector<double>* g, vnl_vector<double>* z, int n_rhs,
                      bool try_cholesky)
{
  if (try_cholesky) {
    vnl_cholesky chol(K, vnl_cholesky::estimate_condition);
    // A factor with reciprocal condition at most 1e-6 is not used; the SVD then gives a
    // least-squares answer even for a singular or ill-conditioned K.
    if (chol.rcond() > 1e-6) {
      for (int k = 0; k < n_rhs; ++k)
        z[k] = chol.solve(g[k]);
      return;
    }
  }
  vnl_svd<double> svd(K, 0.0);
  for (int k = 0; k < n_rhs; ++k)
    z[k] = svd.solve(g[k]);
}

void trov_align_size_error(const char* where, int n_pts, int n_target)
{
  // where is printed with no separator, so callers pass it with its own trailing space.
  std::cerr << where << "pts has " << n_pts << " elements. "
            << "target has " << n_target << " elements." << std::endl;
  std::abort();
}

void trov_align_check_pose_count(const char* where, const vnl_vector<double>& trans, unsigned n, const char* n_word)
{
  if (trans.size() == n)
    return;
  std::cerr << where << " Require " << n_word << " transformation parameters. Given " << trans.size() << std::endl;
  std::abort();
}

void trov_align_check_scale_pose(const char* where, const vnl_vector<double>& trans, unsigned n)
{
  if (trans.size() == n)
    return;
  std::cerr << where << " Require a " << n << " element vector." << std::endl;
  std::abort();
}

void trov_align_ignoring_weights(const char* where)
{
  std::cerr << where << " Not yet implemented." << std::endl << "Ignoring weights." << std::endl;
}

void trov_align_not_provided(const char* what)
{
  std::cerr << what << " NYI" << std::endl;
  std::abort();
}

trov_point trov_align_wrong_context(const char* where)
{
  std::cerr << where << " Probably called in wrong context." << std::endl;
  return trov_point();
}

void trov_align_check_normal_size(const char* where, const trov_points& normal, std::size_t n)
{
  // More values than n pass; only too few abort.
  if (normal.vector().size() >= n)
    return;
  std::cerr << where << " normal() has " << normal.vector().size() << " values, " << n << " required." << std::endl;
  std::abort();
}

void trov_align_check_2d(const char* where, const trov_points& p)
{
  if (p.n_dims() == 2)
    return;
  std::cerr << where << " Require 2-d point sets." << std::endl;
  std::abort();
}

void trov_align_check_pose(const char* where, const vnl_vector<double>& v, unsigned n)
{
  if (v.size() == n)
    return;
  std::cerr << where << " Expected " << n << " parameters in transformation, got " << v.size() << std::endl;
  std::abort();
}

void trov_align_check_wts(const char* where, const vnl_vector<double>& wts, int n)
{
  if (wts.size() == static_cast<std::size_t>(n))
    return;
  std::cerr << where << " Require one weight per point." << std::endl;
  std::abort();
}

void trov_align_check_wt_mats(const char* where, const vnl_matrix<double>* wt_mats, int n)
{
  // With no points, a null wt_mats passes.
  if (n <= 0)
    return;
  if (wt_mats == nullptr) {
    std::cerr << where << " Require one weight matrix per point." << std::endl;
    std::abort();
  }
  for (int i = 0; i < n; ++i) {
    if (wt_mats[i].rows() != 2 || wt_mats[i].cols() != 2) {
      std::cerr << where << " Require 2x2 weight matrices." << std::endl;
      std::abort();
    }
  }
}

void trov_align_linear_fit(const double* x, const double* t, std::size_t m, std::size_t stride,
                           const double* tangent_normal, bool src_is_normal, bool match_variance, double& a,
                           double& b)
{
  // No values give gain and offset 0; one value gives gain 1 and the offset that moves x0 onto t0,
  // e.g. x0 = 3, t0 = 5 gives (1, 2).
  if (m == 0) {
    a = 0.0;
    b = 0.0;
    return;
  }
  if (m == 1) {
    a = 1.0;
    b = t[0] - x[0];
    return;
  }
  const double n = static_cast<double>(m);
  // end is one past the last visited index: values sit at 0, stride, ..., (m-1)*stride, so stride
  // 3 and m = 4 visit 0, 3, 6, 9.
  const std::size_t end = m * stride;

  // The source x is not read in this mode.
  if (tangent_normal != nullptr) {
    double dot = 0.0, St = 0.0;
    for (std::size_t i = 0; i < end; i += stride) {
      dot += tangent_normal[i] * t[i];
      St += t[i];
    }
    a = dot;
    b = St / n;
    return;
  }

  double Sx = 0.0, Sxx = 0.0, St = 0.0, Stt = 0.0, Sxt = 0.0;
  // The source is taken as already normalised (sum 0, sum of squares 1), so only target sums are
  // gathered; least squares then gives a = Sxt and b = St / n.
  if (src_is_normal) {
    for (std::size_t i = 0; i < end; i += stride) {
      St += t[i];
      Stt += t[i] * t[i];
      Sxt += x[i] * t[i];
    }
    Sx = 0.0;
    Sxx = 1.0;
  }
  else {
    for (std::size_t i = 0; i < end; i += stride) {
      Sx += x[i];
      Sxx += x[i] * x[i];
      St += t[i];
      Stt += t[i] * t[i];
      Sxt += x[i] * t[i];
    }
  }

  trov_align_linear_from_sums({n, Sx, Sxx, St, Stt, Sxt}, match_variance, a, b);
}

void trov_align_linear_from_sums(const trov_align_linear_sums& s, bool match_variance, double& a, double& b)
{
  const double n = s.n;
  if (match_variance) {
    // The spreads are population variances: sums divided by n.
    const double mx = s.Sx / n, mt = s.St / n;
    const double vt = s.Stt / n - mt * mt;
    const double vx = s.Sxx / n - mx * mx;
    // Spreads that round to zero or below count as no spread: a source without spread gives no
    // gain, a target without spread a gain of 0.
    a = (vx > 0.0 && vt > 0.0) ? std::sqrt(vt) / std::sqrt(vx) : 0.0;
    b = mt - mx;
    return;
  }

  a = 0.0;
  b = 0.0;
  // Sxx not above 0 means every source value is 0, and D = 0 means all source values are equal;
  // both leave (0, 0). Example: x = (0,1,2), t = (1,3,5) give n = 3, Sx = 3, Sxx = 5, St = 9, Sxt
  // = 13, D = 6, a = 2, b = 1.
  if (s.Sxx <= 0.0)
    return;
  const double D = n * s.Sxx - s.Sx * s.Sx;
  if (D == 0.0)
    return;
  a = (n * s.Sxt - s.Sx * s.St) / D;
  b = (s.St * s.Sxx - s.Sxt * s.Sx) / D;
}

void trov_align_linear_normalise(double* d, std::size_t m, std::size_t stride)
{
  if (m == 0)
    return;
  const std::size_t end = m * stride;
  double Sx = 0.0, Sxx = 0.0;
  for (std::size_t i = 0; i < end; i += stride) {
    Sx += d[i];
    Sxx += d[i] * d[i];
  }
  const double mean = Sx / m;
  // S is the sum of squared deviations, not divided by m, so the result has unit sum of squares
  // rather than unit variance: (1, 3) has mean 2, S = 10 - 8 = 2, and becomes (-1/sqrt 2, 1/sqrt
  // 2).
  const double S = Sxx - m * mean * mean;
  if (S > 0.0) {
    const double r = std::sqrt(S);
    for (std::size_t i = 0; i < end; i += stride)
      d[i] = (d[i] - mean) / r;
  }
  else {
    for (std::size_t i = 0; i < end; i += stride)
      d[i] = 0.0;
  }
}

void trov_align_linear_map(double* d, std::size_t m, std::size_t stride, double a, double b)
{
  const std::size_t end = m * stride;
  for (std::size_t i = 0; i < end; i += stride)
    d[i] = a * d[i] + b;
}

void trov_align_linear_inverse(double* d, std::size_t m, std::size_t stride, double a, double b)
{
  const std::size_t end = m * stride;
  if (a == 0.0) {
    for (std::size_t i = 0; i < end; i += stride)
      d[i] = 0.0;
    return;
  }
  // Undoes trov_align_linear_map, since (d - b) / a equals d*ia - b*ia; with a = 2, b = 1 the
  // value 5 goes back to 2.
  const double ia = 1.0 / a;
  const double k = b * ia;
  for (std::size_t i = 0; i < end; i += stride)
    d[i] = d[i] * ia - k;
}
