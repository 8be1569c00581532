/*
 * Maps between data vectors and the mode parameters of a bound kesp_eigen_model. Every public call
 * first passes checked_modes, which reaches the modes through eigen_model() and aborts on a length
 * mismatch or on a model of another kind. Projections then form x - mean() in the reused
 * work_diff_ and accumulate P_m' d row by row, while reconstructions add P_m b through an Eigen
 * view of the first m columns. Weighted fits keep only the elements with nonzero weight and solve
 * either the normal equations (Cholesky, with an SVD fallback) or, when underdetermined, the
 * minimum-norm exact match.
 */
#include "kesp_eigen_model_cache.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/SVD>

#include <ozb_matrix_products.h>
#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_pdf_base.h>

#include "kesp_eigen_model.h"

namespace
{
using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
// The leading m columns of the row-major mode matrix, in place (rows keep the full stride).
using ModeMap = Eigen::Map<const RowMat, Eigen::Unaligned, Eigen::OuterStride<>>;
using VecMap = Eigen::Map<Eigen::VectorXd>;
using ConstVecMap = Eigen::Map<const Eigen::VectorXd>;

// Views the vnl storage in place, so writes through the map change v itself.
VecMap as_eigen(vnl_vector<double>& v)
{
  return VecMap(v.data_block(), Eigen::Index(v.size()));
}

ConstVecMap as_eigen(const vnl_vector<double>& v)
{
  return ConstVecMap(v.data_block(), Eigen::Index(v.size()));
}

// The storage is row-major with rows P.cols() apart, so the first m columns are read without
// copying; for a 1000 x 20 matrix and m = 5, each row begins 20 doubles after the last and only
// its first 5 are used.
ModeMap leading_modes(const vnl_matrix<double>& P, std::size_t m)
{
  return ModeMap(P.data_block(), Eigen::Index(P.rows()), Eigen::Index(m),
                 Eigen::OuterStride<>(Eigen::Index(P.cols())));
}

// Zero for an empty vector avoids dividing by zero; for (3, 4) it gives sqrt(25 / 2), about 3.54.
double rms(const Eigen::VectorXd& v)
{
  return v.size() == 0 ? 0.0 : std::sqrt(v.squaredNorm() / double(v.size()));
}
} // namespace

kesp_eigen_model_cache::~kesp_eigen_model_cache() = default;

void kesp_eigen_model_cache::set_model(const kesp_vector_model& model)
{
  kesp_vector_model_cache::set_model(model);
  // Null when the model is of another kind; eigen_model() then aborts instead of using it.
  eigen_model_ = dynamic_cast<const kesp_eigen_model*>(&model);
}

bool kesp_eigen_model_cache::can_serve(const kesp_vector_model& model) const
{
  return dynamic_cast<const kesp_eigen_model*>(&model) != nullptr;
}

const kesp_eigen_model& kesp_eigen_model_cache::eigen_model() const
{
  const kesp_vector_model& vm = model();
  // The pointer must also be the model the base now holds, so a pointer left from an earlier
  // binding is never used.
  if (!eigen_model_ || eigen_model_ != &vm)
  {
    std::cerr << "kesp_eigen_model_cache::eigen_model() Bound to a " << vm.is_a()
              << ", not a kesp_eigen_model." << std::endl;
    std::abort();
  }
  return *eigen_model_;
}

const vnl_matrix<double>& kesp_eigen_model_cache::checked_modes(const char* who, std::size_t x_len,
                                                                std::size_t m) const
{
  const vnl_matrix<double>& P = eigen_model().evecs();
  const std::size_t d = mean().size();
  if (x_len != d)
  {
    std::cerr << "kesp_eigen_model_cache::" << who << " Vector has " << x_len
              << " elements, the mean " << d << '.' << std::endl;
    std::abort();
  }
  if (m > P.cols())
  {
    std::cerr << "kesp_eigen_model_cache::" << who << " Asked for " << m << " modes, the model has "
              << P.cols() << '.' << std::endl;
    std::abort();
  }
  // Rows are checked only when modes are used, so an m = 0 call passes even if the matrix is
  // empty.
  if (m > 0 && P.rows() != d)
  {
    std::cerr << "kesp_eigen_model_cache::" << who << " Modes have " << P.rows()
              << " rows, the mean " << d << " elements." << std::endl;
    std::abort();
  }
  return P;
}

void kesp_eigen_model_cache::set_diff(const vnl_vector<double>& x)
{
  const vnl_vector<double>& mu = mean();
  // Resized only on a length change, so repeated calls on one model do not allocate.
  if (work_diff_.size() != mu.size())
    work_diff_.set_size(mu.size());
  as_eigen(work_diff_) = as_eigen(x) - as_eigen(mu);
}

void kesp_eigen_model_cache::params(vnl_vector<double>& b, const vnl_vector<double>& x)
{
  const std::size_t m = b.size();
  const vnl_matrix<double>& P = checked_modes("params()", x.size(), m);
  set_diff(x);
  if (m == 0)
    return;
  // b += work_diff_i * (row i of P_m), from the first row down: the modes are read once, in
  // memory order.
  ozb_vector_matrix_product_rows_down(work_diff_, P, b);
}

void kesp_eigen_model_cache::params_with_residual(double& r, vnl_vector<double>& b,
                                                  const vnl_vector<double>& x)
{
  const std::size_t m = b.size();
  const vnl_matrix<double>& P = checked_modes("params_with_residual()", x.size(), m);
  set_diff(x);
  // |x - mean()|^2 is taken before b is filled, so it is the whole distance from the mean.
  const double s = as_eigen(work_diff_).squaredNorm();
  if (m == 0)
  {
    // With no modes kept the whole difference is residual.
    r = s;
    return;
  }
  ozb_vector_matrix_product_rows_down(work_diff_, P, b);
  // When the columns of P_m are orthonormal this is the squared distance from the modes' span; for
  // d = (3, 4) and b = (3) it gives 25 - 9 = 16.
  r = s - as_eigen(b).squaredNorm();
}

void kesp_eigen_model_cache::instance(vnl_vector<double>& x, const vnl_vector<double>& b)
{
  const std::size_t m = b.size();
  const vnl_vector<double>& mu = mean();
  const vnl_matrix<double>& P = checked_modes("instance()", mu.size(), m);
  if (x.size() != mu.size())
    x.set_size(mu.size());
  // mean + P 0 is the mean: the modes need not be read.
  if ((as_eigen(b).array() == 0.0).all())
  {
    as_eigen(x) = as_eigen(mu);
    return;
  }
  // x_i = mean_i + (row i of P_m) . b, rows in memory order.
  VecMap xv = as_eigen(x);
  xv = as_eigen(mu);
  // noalias lets Eigen add P_m b into x without a temporary.
  xv.noalias() += leading_modes(P, m) * as_eigen(b);
}

// The projection is linear, so a change dx maps to db = P_m' dx without the mean.
void kesp_eigen_model_cache::dparams(vnl_vector<double>& db, const vnl_vector<double>&,
                                     const vnl_vector<double>& dx)
{
  const std::size_t m = db.size();
  const vnl_matrix<double>& P = checked_modes("dparams()", dx.size(), m);
  if (m == 0)
    return;
  ozb_vector_matrix_product_rows_down(dx, P, db);
}

void kesp_eigen_model_cache::paramsW(vnl_vector<double>& b, const vnl_vector<double>& x,
                                     const vnl_vector<double>& w)
{
  weighted_fit(b, x, w, false);
}

void kesp_eigen_model_cache::likely_params(vnl_vector<double>& b, const vnl_vector<double>& x,
                                           const vnl_vector<double>& w)
{
  weighted_fit(b, x, w, true);
}

void kesp_eigen_model_cache::weighted_fit(vnl_vector<double>& b, const vnl_vector<double>& x,
                                          const vnl_vector<double>& w, bool use_prior)
{
  // who names the calling method in the length messages.
  const char* who = use_prior ? "likely_params()" : "paramsW()";
  const std::size_t m = b.size();
  const vnl_matrix<double>& P = checked_modes(who, x.size(), m);
  if (w.size() != x.size())
  {
    std::cerr << "kesp_eigen_model_cache::" << who << " Vector has " << x.size() << " elements, weights "
              << w.size() << '.' << std::endl;
    std::abort();
  }
  if (m == 0)
    return;

  // The weighted elements J, in increasing order.
  const std::size_t n = x.size();
  // For w = (0, 2, 0, 1), J = (1, 3); zero-weight elements take no part in the fit.
  std::vector<std::size_t> J;
  for (std::size_t j = 0; j < n; ++j)
    if (w[j] != 0.0)
      J.push_back(j);
  const std::size_t n_nz = J.size();
  if (n_nz == 0)
  {
    std::cerr << "kesp_eigen_model_cache::paramsW() All weights are zero." << std::endl;
    std::abort();
  }

  set_diff(x);
  const vnl_vector<double>& d = work_diff_;
  const Eigen::Index em = Eigen::Index(m);
  const Eigen::Index enz = Eigen::Index(n_nz);

  // A = P_m' W restricted to J (m x n_nz); PJ = the rows J of P_m (n_nz x m).
  Eigen::MatrixXd A(em, enz);
  Eigen::MatrixXd PJ(enz, em);
  // Both matrices are filled from one read of each selected row of the modes.
  for (std::size_t i = 0; i < n_nz; ++i)
  {
    const double* row = P[J[i]];
    for (std::size_t k = 0; k < m; ++k)
    {
      PJ(Eigen::Index(i), Eigen::Index(k)) = row[k];
      A(Eigen::Index(k), Eigen::Index(i)) = w[J[i]] * row[k];
    }
  }
  VecMap bv = as_eigen(b);

  // More weighted elements than modes (say m = 3, n_nz = 5), or a prior, gives a well-posed
  // least-squares system; otherwise (n_nz = 2, no prior) the exact match below is used.
  if (n_nz > m || use_prior)
  {
    // Normal equations S b = g, S = P_m' W P_m, g = P_m' W d.
    Eigen::VectorXd r(enz);
    for (std::size_t i = 0; i < n_nz; ++i)
      r(Eigen::Index(i)) = d[J[i]];
    if (A.cols() != enz)
    {
      std::cerr << "Product : n_nz != A.ncols" << std::endl;
      std::abort();
    }
    const Eigen::VectorXd g = A * r;
    Eigen::MatrixXd S = A * PJ;
    // A negligible right side makes b zero without solving.
    if (rms(g) < 1e-10)
    {
      bv.setZero();
      return;
    }
    // The prior adds 1 / v_k to the diagonal, pulling b toward zero: a variance of 4 adds 0.25 to
    // S(k, k).
    if (use_prior)
    {
      const xulp_pdf_base* pdf = model().pdf();
      if (!pdf || pdf->variance().size() < m)
      {
        std::cerr << "kesp_eigen_model_cache::likely_params() The density has "
                  << (pdf ? pdf->variance().size() : 0) << " variances, " << m << " needed." << std::endl;
        std::abort();
      }
      const vnl_vector<double>& v = pdf->variance();
      for (std::size_t k = 0; k < m; ++k)
        S(Eigen::Index(k), Eigen::Index(k)) += 1.0 / v[k];
    }
    // Cholesky is accepted only when it succeeds and its reciprocal condition estimate exceeds
    // 1e-6.
    const Eigen::LLT<Eigen::MatrixXd> llt(S);
    if (llt.info() == Eigen::Success && llt.rcond() > 1e-6)
    {
      bv = llt.solve(g);
      return;
    }
    // Ill-conditioned: SVD solution, singular values below 1e-8 times the largest treated as zero.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(S, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::VectorXd& sv = svd.singularValues();
    // Eigen orders singular values descending, so sv(0) is the largest.
    const double tol = sv.size() > 0 ? 1e-8 * sv(0) : 0.0;
    // b = V diag(1 / sv) U' g is the pseudo-inverse solution, with dropped values contributing
    // nothing.
    Eigen::VectorXd c = svd.matrixU().transpose() * g;
    for (Eigen::Index l = 0; l < c.size(); ++l)
      c(l) = sv(l) > tol ? c(l) / sv(l) : 0.0;
    bv = svd.matrixV() * c;
    return;
  }

  // At most m weighted elements and no prior: the minimum-norm b with (W P_m b)_J = (W d)_J.
  Eigen::VectorXd r(enz);
  for (std::size_t i = 0; i < n_nz; ++i)
    r(Eigen::Index(i)) = w[J[i]] * d[J[i]];
  if (rms(r) < 1e-10)
  {
    bv.setZero();
    return;
  }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::VectorXd& sv = svd.singularValues();
  // The tolerance is relative to the smallest singular value: only exact zeros are dropped.
  const double tol = 1e-6 * sv(sv.size() - 1);
  // With A = U S V', b = U S^-1 V' r is the minimum-norm solution of A' b = r.
  Eigen::VectorXd c = svd.matrixV().transpose() * r;
  for (Eigen::Index l = 0; l < c.size(); ++l)
    c(l) = sv(l) > tol ? c(l) / sv(l) : 0.0;
  bv = svd.matrixU() * c;
}

std::string kesp_eigen_model_cache::is_a() const
{
  return "kesp_eigen_model_cache";
}

kesp_vector_model_cache* kesp_eigen_model_cache::clone() const
{
  return new kesp_eigen_model_cache(*this);
}

void kesp_eigen_model_cache::b_write(vsl_b_ostream& bfs) const
{
  // The version is written first so b_read can check it before the base part.
  vsl_b_write(bfs, version_no());
  b_write_base(bfs);
}

void kesp_eigen_model_cache::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // A version other than 1 stops the read, leaving the cache unchanged.
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_eigen_model_cache::b_read() "))
    return;
  vnl_vector<double> mean_override;
  // The mean override is applied only when the base part reports one was stored.
  if (b_read_base(bfs, mean_override))
    set_read_mean_override(mean_override);
}
