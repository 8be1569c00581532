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
  const double m2 = (sxx + syy) / n - (mx * mx + my * my);
  const double r = m2 > 0.0 ? std::sqrt(m2) : 1.0;
  const double k = 1.0 / r;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = (x[i] - mx) * k;
    y[i] = (y[i] - my) * k;
  }
}

void trov_align_solve(const vnl_matrix<double>& K, const vnl_vector<double>* g, vnl_vector<double>* z, int n_rhs,
                      bool try_cholesky)
{
  if (try_cholesky) {
    vnl_cholesky chol(K, vnl_cholesky::estimate_condition);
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
  std::cerr << where << "pts has " << n_pts << " elements. "
            << "target has " << n_target << " elements." << std::endl;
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

bool trov_align_read_version(vsl_b_istream& bfs, const char* prefix)
{
  if (!bfs)
    return false;
  short version;
  vsl_b_read(bfs, version);
  if (!bfs)
    return false;
  if (version != 1) {
    std::cerr << prefix << "Unexpected version number " << version << std::endl;
    std::abort();
  }
  return true;
}

void trov_align_linear_fit(const double* x, const double* t, std::size_t m, std::size_t stride,
                           const double* tangent_normal, bool src_is_normal, bool match_variance, double& a,
                           double& b)
{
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
  const std::size_t end = m * stride;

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

  if (match_variance) {
    const double mx = Sx / n, mt = St / n;
    const double vt = Stt / n - mt * mt;
    const double vx = Sxx / n - mx * mx;
    // Spreads that round to zero or below count as no spread: a source without spread gives no
    // gain, a target without spread a gain of 0.
    a = (vx > 0.0 && vt > 0.0) ? std::sqrt(vt) / std::sqrt(vx) : 0.0;
    b = mt - mx;
    return;
  }

  a = 0.0;
  b = 0.0;
  if (Sxx <= 0.0)
    return;
  const double D = n * Sxx - Sx * Sx;
  if (D == 0.0)
    return;
  a = (n * Sxt - Sx * St) / D;
  b = (St * Sxx - Sxt * Sx) / D;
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
