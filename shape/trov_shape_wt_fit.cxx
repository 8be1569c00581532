/*
 * Computes shape parameters for weighted 2-d points in the model frame. Per-point scalar weights
 * are repeated once for x and once for y and passed to the vector-model cache. Per-point 2x2
 * weight matrices are handled here by a direct weighted least-squares solve over the leading modes
 * of an eigen model. The 2-d fitter keeps the repeated weights and its solve matrices as members,
 * and resizes them only when a size changes, so repeated fits of one shape reuse the same storage.
 * The base class supplies the binary-loader and printing functions.
 */
#include "trov_shape_wt_fit.h"

#include <cstdlib>
#include <iostream>

#include <kesp_eigen_model.h>
#include <kesp_vector_model_cache.h>
#include <ozb_matrix_products.h>
#include <vnl/algo/vnl_cholesky.h>
#include <vnl/algo/vnl_svd.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include "trov_points.h"
#include "trov_read_version.h"

//=======================================================================
// trov_shape_wt_fit
//=======================================================================

trov_shape_wt_fit::~trov_shape_wt_fit() = default;

std::string trov_shape_wt_fit::is_a() const { return "trov_shape_wt_fit"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_wt_fit& f) { f.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_wt_fit& f) { f.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_wt_fit* f) { vsl_b_write_polymorphic(bfs, f); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_wt_fit*& f)
{
  vsl_binary_loader<trov_shape_wt_fit>::instance().load_object(bfs, f);
}

void vsl_add_to_binary_loader(const trov_shape_wt_fit& f)
{
  vsl_binary_loader<trov_shape_wt_fit>::instance().add(f);
}

std::ostream& operator<<(std::ostream& os, const trov_shape_wt_fit& f)
{
  os << f.is_a() << ": ";
  vsl_indent_inc(os);
  f.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_shape_wt_fit* f)
{
  if (f != nullptr)
    return os << *f;
  return os << "No trov_shape_wt_fit defined.";
}

void vsl_print_summary(std::ostream& os, const trov_shape_wt_fit& f) { os << f; }

void vsl_print_summary(std::ostream& os, const trov_shape_wt_fit* f) { os << f; }

VSL_BINARY_LOADER_INSTANTIATE(trov_shape_wt_fit);

//=======================================================================
// trov_shape_wt_fit_2d
//=======================================================================

trov_shape_wt_fit_2d::trov_shape_wt_fit_2d(const trov_shape_wt_fit_2d& other)
  : trov_shape_wt_fit(other), wt_xy_(other.wt_xy_)
{
}

// Only wt_xy_ is copied, and the base has no data; the work-space members keep their own contents
// and are resized on their next use.
trov_shape_wt_fit_2d& trov_shape_wt_fit_2d::operator=(const trov_shape_wt_fit_2d& other)
{
  if (this != &other)
    wt_xy_ = other.wt_xy_;
  return *this;
}

trov_shape_wt_fit_2d::~trov_shape_wt_fit_2d() = default;

void trov_shape_wt_fit_2d::fill_wt_xy(const vnl_vector<double>& wts)
{
  const std::size_t n = wts.size();
  // Storage is reallocated only when the point count changes. Example: wts (1,2,3) becomes
  // (1,2,3,1,2,3).
  if (wt_xy_.size() != 2 * n)
    wt_xy_.set_size(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    wt_xy_[i] = wts[i];
    wt_xy_[n + i] = wts[i];
  }
}

void trov_shape_wt_fit_2d::paramsW(vnl_vector<double>& b, const trov_points& points, const vnl_vector<double>& wts,
                                   kesp_vector_model_cache& cache)
{
  fill_wt_xy(wts);
  cache.paramsW(b, points.vector(), wt_xy_);
}

void trov_shape_wt_fit_2d::likely_params(vnl_vector<double>& b, const trov_points& points,
                                         const vnl_vector<double>& wts, kesp_vector_model_cache& cache)
{
  fill_wt_xy(wts);
  cache.likely_params(b, points.vector(), wt_xy_);
}

void trov_shape_wt_fit_2d::paramsWtMat(vnl_vector<double>& b, const trov_points& points,
                                       const vnl_matrix<double>* wt_mats, kesp_vector_model_cache& cache)
{
  // Only a kesp_eigen_model exposes the mode matrix (evecs) that the solve below needs.
  const auto* em = dynamic_cast<const kesp_eigen_model*>(&cache.model());
  if (em == nullptr) {
    std::cerr << "trov_shape_wt_fit_2d::paramsWtMat() Requires a kesp_eigen_model, got " << cache.model().is_a()
              << std::endl;
    std::abort();
  }
  const vnl_matrix<double>& P = em->evecs();
  const vnl_vector<double>& x = points.vector();
  const unsigned n = points.n_points();
  const unsigned m = b.size();
  // Example: 5 points need 10 values in x, 10 rows in P, and at least b.size() columns in P.
  if (x.size() != 2 * n || P.rows() != 2 * n || P.cols() < m) {
    std::cerr << "trov_shape_wt_fit_2d::paramsWtMat() " << n << " 2-d points (" << x.size()
              << " values) do not fit " << m << " modes of a " << P.rows() << " x " << P.cols() << " mode matrix."
              << std::endl;
    std::abort();
  }
  // With no modes there is nothing to solve, and b stays empty.
  if (m == 0)
    return;
  // A null wt_mats is accepted only when there are no points.
  if (n > 0 && wt_mats == nullptr) {
    std::cerr << "trov_shape_wt_fit_2d::paramsWtMat() No weight matrices given." << std::endl;
    std::abort();
  }

  // A = W P_m: the x row of point i mixes the x and y rows of P by the first row of W_i,
  // its y row by the second.
  if (A_.rows() != 2 * n || A_.cols() != m)
    A_.set_size(2 * n, m);
  for (unsigned i = 0; i < n; ++i) {
    const vnl_matrix<double>& W = wt_mats[i];
    if (W.rows() != 2 || W.cols() != 2) {
      std::cerr << "trov_shape_wt_fit_2d::paramsWtMat() Weight matrix " << i << " is " << W.rows() << " x "
                << W.cols() << ", not 2 x 2." << std::endl;
      std::abort();
    }
    const double w00 = W(0, 0), w01 = W(0, 1), w10 = W(1, 0), w11 = W(1, 1);
    const double* px = P[i];
    const double* py = P[n + i];
    double* ax = A_[i];
    double* ay = A_[n + i];
    // Example: W = [[2,0],[0,3]] gives ax = 2 px and ay = 3 py, which is plain per-coordinate
    // weighting.
    for (unsigned k = 0; k < m; ++k) {
      ax[k] = w00 * px[k] + w01 * py[k];
      ay[k] = w10 * px[k] + w11 * py[k];
    }
  }

  // M = P_m' W P_m
  JV_ProductAtB(M_, P, A_, static_cast<int>(m));

  // r = (W P_m)' (x - mean)
  const vnl_vector<double>& mean = cache.mean();
  // s_ holds the offset of the points from the mean, and its storage is reused across calls.
  if (s_.size() != x.size())
    s_.set_size(x.size());
  for (unsigned j = 0; j < x.size(); ++j)
    s_[j] = x[j] - mean[j];
  if (r_.size() != m)
    r_.set_size(m);
  // Gives r_ = s_' A_, which is (W P_m)'(x - mean), one value per mode.
  ozb_vector_matrix_product(s_, A_, r_);

  // Cholesky suits M, which is P_m'WP_m; the condition estimate decides below whether its solution
  // can be used.
  vnl_cholesky chol(M_, vnl_cholesky::estimate_condition);
  // A reciprocal condition at or below 1e-6, or a matrix that is not positive definite, falls back
  // to SVD.
  if (chol.rcond() > 1e-6) {
    b = chol.solve(r_);
  }
  else {
    vnl_svd<double> svd(M_);
    // Singular values below 1e-8 times the largest are zeroed, so solve returns the least-squares
    // solution over the remaining directions.
    svd.zero_out_relative(1e-8);
    b = svd.solve(r_);
  }
}

std::string trov_shape_wt_fit_2d::is_a() const { return "trov_shape_wt_fit_2d"; }

trov_shape_wt_fit* trov_shape_wt_fit_2d::clone() const { return new trov_shape_wt_fit_2d(*this); }

void trov_shape_wt_fit_2d::print_summary(std::ostream& /*os*/) const {}

// Only the version is written; the weights and the work space are rebuilt on each call.
void trov_shape_wt_fit_2d::b_write(vsl_b_ostream& bfs) const { vsl_b_write(bfs, version_no()); }

void trov_shape_wt_fit_2d::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_shape_wt_fit_2d::b_read() "))
    return;
}
