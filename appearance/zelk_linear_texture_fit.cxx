/*
 * Fits a shape model instance's parameters to a target vector with closed-form steps. It applies
 * only when the model is a linear eigen model aligned by a one-dimensional linear aligner, which
 * applies checks and fit assumes. products caches the mode sums and the Gram matrix for a model,
 * its mean and a mode count. Each fit iteration derives the alignment sums from b through those
 * products instead of rebuilding the model vector, then solves b from the projection u = P_m' t.
 * fit_all projects many textures in blocks with matrix products, running blocks through
 * ozb_parallel_for with per-worker copies of the fitter and instance, and then fits each texture.
 */
#include "zelk_linear_texture_fit.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <Eigen/Core>

#include <kesp_eigen_model.h>
#include <kesp_eigen_model_cache.h>
#include <kesp_params_limiter.h>
#include <ozb_threads.h>
#include <trov_align_linear_1d.h>
#include <trov_align_util.h>
#include <trov_points.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>

namespace
{
using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstVecMap = Eigen::Map<const Eigen::VectorXd>;

ConstVecMap as_eigen(const vnl_vector<double>& v)
{
  return ConstVecMap(v.data_block(), Eigen::Index(v.size()));
}

const kesp_eigen_model_cache* eigen_cache(const trov_shape_model_instance& inst)
{
  return dynamic_cast<const kesp_eigen_model_cache*>(&inst.vmInstance());
}
} // namespace

// Requires a bound instance without an offset, a trov_align_linear_1d aligner and an eigen model
// cache whose model is a kesp_eigen_model. It also needs at least two dimensions, matching mean
// and mode sizes, and no more parameters than modes. fit_given's reference casts assume these
// hold.
bool zelk_linear_texture_fit::applies(const trov_shape_model_instance& inst)
{
  if (!inst.is_bound() || !inst.offset().empty())
    return false;
  if (!dynamic_cast<const trov_align_linear_1d*>(&inst.aligner()))
    return false;
  const kesp_eigen_model_cache* c = eigen_cache(inst);
  if (!c || !c->model_ptr() || !dynamic_cast<const kesp_eigen_model*>(c->model_ptr()))
    return false;
  const kesp_eigen_model& model = c->eigen_model();
  const std::size_t d = c->mean().size();
  return d >= 2 && model.mean().size() == d && model.evecs().rows() == d &&
         inst.params().size() <= model.evecs().cols();
}

const zelk_linear_texture_fit::mode_products& zelk_linear_texture_fit::products(const kesp_eigen_model& model,
                                                                               const vnl_vector<double>& mean,
                                                                               std::size_t m)
{
  // Reused only when model, modes_id, mode count and mean all match. A stale entry is replaced by
  // a new object, not modified, so copies of the fitter that share the old one are unaffected.
  if (products_ && products_->model == &model && products_->modes_id == model.modes_id() &&
      products_->s.size() == m && products_->mean == mean)
    return *products_;

  const vnl_matrix<double>& P = model.evecs();
  const std::size_t d = P.rows();
  auto p = std::make_shared<mode_products>();
  p->model = &model;
  p->modes_id = model.modes_id();
  p->mean = mean;
  // The sums over the mean, added up as the aligner adds up those over a texture.
  for (std::size_t i = 0; i < d; ++i)
  {
    p->sum_mean += mean[i];
    p->sum_mean_sq += mean[i] * mean[i];
  }
  p->s.set_size(m);
  p->q.set_size(m);
  p->G.set_size(m, m);
  // With m = 0, s, q and G stay empty.
  if (m > 0)
  {
    // s = P_m' 1 and q = P_m' mean, one pass over P.
    Eigen::VectorXd s = Eigen::VectorXd::Zero(Eigen::Index(m));
    Eigen::VectorXd q = Eigen::VectorXd::Zero(Eigen::Index(m));
    for (std::size_t i = 0; i < d; ++i)
    {
      // vnl_matrix rows are contiguous, so the first m entries of row i are the first m modes.
      const ConstVecMap row(P[unsigned(i)], Eigen::Index(m));
      s += row;
      q += mean[i] * row;
    }
    // G = P_m' P_m, the lower half computed, then mirrored.
    const Eigen::Map<const RowMat, Eigen::Unaligned, Eigen::OuterStride<>> Pm(
        P.data_block(), Eigen::Index(d), Eigen::Index(m), Eigen::OuterStride<>(Eigen::Index(P.cols())));
    Eigen::MatrixXd G = Eigen::MatrixXd::Zero(Eigen::Index(m), Eigen::Index(m));
    G.selfadjointView<Eigen::Lower>().rankUpdate(Pm.transpose());
    for (std::size_t k = 0; k < m; ++k)
    {
      p->s[k] = s(Eigen::Index(k));
      p->q[k] = q(Eigen::Index(k));
      for (std::size_t l = 0; l <= k; ++l)
        p->G(unsigned(k), unsigned(l)) = p->G(unsigned(l), unsigned(k)) = G(Eigen::Index(k), Eigen::Index(l));
    }
  }
  products_ = p;
  return *products_;
}

void zelk_linear_texture_fit::prepare(const trov_shape_model_instance& inst)
{
  const kesp_eigen_model_cache& cache = dynamic_cast<const kesp_eigen_model_cache&>(inst.vmInstance());
  products(cache.eigen_model(), cache.mean(), inst.params().size());
}

void zelk_linear_texture_fit::fit(trov_shape_model_instance& inst, const trov_points& target, int n)
{
  fit_given(inst, target, n, nullptr);
}

void zelk_linear_texture_fit::fit(trov_shape_model_instance& inst, const trov_points& target, int n,
                                  const vnl_vector<double>& u)
{
  fit_given(inst, target, n, &u);
}

void zelk_linear_texture_fit::fit_given(trov_shape_model_instance& inst, const trov_points& target, int n,
                                        const vnl_vector<double>* given_u)
{
  kesp_eigen_model_cache& cache = dynamic_cast<kesp_eigen_model_cache&>(inst.vmInstance());
  const vnl_vector<double>& mean = cache.mean();
  const vnl_vector<double>& t = target.vector();
  const std::size_t d = mean.size();
  // These cases go to the instance's general fit: no iterations, a target of another size, or a
  // target that is the instance's own aligned target.
  if (n < 1 || t.size() != d || &target == &inst.aligned_target())
  {
    inst.fitToPoints(target, n);
    return;
  }
  const trov_align_linear_1d& aligner = dynamic_cast<const trov_align_linear_1d&>(inst.aligner());
  const bool tangent = aligner.tangent_plane() && aligner.normal().vector().size() >= d;
  if (aligner.tangent_plane() && !tangent)
  {
    // Tangent-plane mode needs a normal at least as long as the texture. Otherwise the general fit
    // is used.
    inst.fitToPoints(target, n); // reports the short reference texture
    return;
  }

  b_ = inst.params();
  const std::size_t m = b_.size();
  const mode_products& mp = products(cache.eigen_model(), mean, m);

  // The one read of the modes: u = P_m' t.
  // Each sized on its own: a size that could not be had leaves the other as it was.
  if (u_.size() != m)
    u_.set_size(m);
  if (Gb_.size() != m)
    Gb_.set_size(m);
  if (given_u)
  {
    if (given_u->size() != m)
    {
      std::cerr << "zelk_linear_texture_fit::fit() The projection has " << given_u->size() << " elements, the fit "
                << m << " parameters." << std::endl;
      // A projection of the wrong length cannot be used, so the process stops here.
      std::abort();
    }
    u_ = *given_u;
  }
  else
    cache.dparams(u_, b_, t);

  // The sums over the target, and over the target and the mean, added up as the aligner does.
  trov_align_linear_sums sums{double(d), 0.0, 0.0, 0.0, 0.0, 0.0};
  double mean_t = 0.0;
  for (std::size_t i = 0; i < d; ++i)
  {
    sums.St += t[i];
    sums.Stt += t[i] * t[i];
    mean_t += mean[i] * t[i];
  }

  const ConstVecMap u = as_eigen(u_);
  const ConstVecMap s = as_eigen(mp.s);
  const ConstVecMap q = as_eigen(mp.q);
  const Eigen::Map<const RowMat> G(mp.G.data_block(), Eigen::Index(m), Eigen::Index(m));
  const kesp_params_limiter* limiter = inst.params_limiter();
  pose_.set_size(2);
  for (int iter = 0; iter < n; ++iter)
  {
    // The pose mapping x = mean + P_m b onto t.
    double a = 0.0, off = 0.0;
    if (tangent)
      trov_align_linear_fit(t.data_block(), t.data_block(), d, 1, aligner.normal().vector().data_block(), false,
                            false, a, off);
    else
    {
      // With b all zero, the model vector is the mean, whose sums were precomputed.
      if ((as_eigen(b_).array() == 0.0).all())
      {
        sums.Sx = mp.sum_mean;
        sums.Sxx = mp.sum_mean_sq;
        sums.Sxt = mean_t;
      }
      else
      {
        const ConstVecMap b = as_eigen(b_);
        Eigen::Map<Eigen::VectorXd> Gb(Gb_.data_block(), Eigen::Index(m));
        Gb.noalias() = G * b;
        // For x = mean + P_m b: sum x = sum mean + s.b, sum x^2 = sum mean^2 + 2 q.b + b'Gb, and
        // sum x t = mean.t + u.b. Example: mean (1, 2), one mode (1, 0) and b = 3 give x = (4, 2).
        // Then Sx = 3 + 3 = 6 and Sxx = 5 + 6 + 9 = 20.
        sums.Sx = mp.sum_mean + s.dot(b);
        sums.Sxx = mp.sum_mean_sq + 2.0 * q.dot(b) + b.dot(Gb);
        sums.Sxt = mean_t + u.dot(b);
      }
      trov_align_linear_from_sums(sums, aligner.match_variance(), a, off);
    }
    pose_[0] = a;
    pose_[1] = off;

    // b = P_m'(w - mean) for the aligned target w = t (1/a) - off (1/a) (0 when a = 0).
    Eigen::Map<Eigen::VectorXd> b(b_.data_block(), Eigen::Index(m));
    if (a != 0.0)
    {
      const double inv = 1.0 / a;
      // Expanding P_m'((t - off) / a - mean) gives u / a - (off / a) s - q. Example: a = 2, off =
      // 1, u = 6, s = 1, q = 1 give b = 3 - 0.5 - 1 = 1.5.
      b = inv * u - (off * inv) * s - q;
    }
    else
      b = -q;
    if (limiter)
      limiter->apply_limit(b_);
  }
  // The instance is updated only once the iterations finish.
  inst.pose(pose_);
  inst.set_params(b_);
  inst.set_aligned_target(target);
}

bool zelk_linear_texture_fit::fit_all(std::vector<vnl_vector<double>>& params,
                                      const std::vector<vnl_vector<double>>& T, const trov_shape_model& model,
                                      int n_iterations, unsigned n_threads, std::size_t texture_block,
                                      std::size_t projection_cols)
{
  trov_shape_model_instance prototype;
  prototype.set_model(model);
  // On these failures, and on a texture of the wrong length, params is left untouched.
  if (!applies(prototype) || n_iterations < 1 || texture_block == 0 || projection_cols == 0)
    return false;
  const std::size_t n = T.size();
  const kesp_eigen_model_cache& cache = dynamic_cast<const kesp_eigen_model_cache&>(prototype.vmInstance());
  const vnl_matrix<double>& P = cache.eigen_model().evecs();
  const std::size_t d = cache.mean().size();
  const std::size_t m = prototype.params().size();
  for (const vnl_vector<double>& t : T)
    if (t.size() != d)
      return false;
  zelk_linear_texture_fit fitter;
  fitter.prepare(prototype);

  struct scratch
  {
    RowMat block;
    RowMat projections;
    vnl_vector<double> u;
    std::unique_ptr<trov_shape_model_instance> inst;
    std::unique_ptr<trov_points> target;
    zelk_linear_texture_fit fitter;
  };
  // Rounds up. Example: 10 textures in blocks of 4 give 3 blocks, the last holding 2.
  const std::size_t n_blocks = (n + texture_block - 1) / texture_block;
  // At least one worker, and no more workers than threads or blocks.
  std::vector<scratch> workers(std::min<std::size_t>(std::max(1u, n_threads), std::max<std::size_t>(n_blocks, 1)));
  params.assign(n, vnl_vector<double>());
  const Eigen::Map<const RowMat, Eigen::Unaligned, Eigen::OuterStride<>> Pm(
      P.data_block(), Eigen::Index(d), Eigen::Index(m), Eigen::OuterStride<>(Eigen::Index(P.cols())));
  ozb_parallel_for(unsigned(workers.size()), n_blocks, [&](std::size_t k, unsigned w) {
    scratch& s = workers[w];
    // Each worker slot sets up its own instance, target, fitter copy and buffers on first use,
    // then reuses them for later blocks.
    if (!s.inst)
    {
      s.inst.reset(new trov_shape_model_instance(prototype));
      s.target.reset(model.reference_points().clone());
      s.fitter = fitter;
      // A block holds at most projection_cols columns of the textures at a time.
      s.block.resize(Eigen::Index(texture_block), Eigen::Index(std::min(d, projection_cols)));
      s.projections.resize(Eigen::Index(texture_block), Eigen::Index(m));
      s.u.set_size(unsigned(m));
    }
    const std::size_t first = k * texture_block;
    const std::size_t rows = std::min(texture_block, n - first);
    // The rows of a short last block are left out of the products: each row's projection depends
    // on that row alone.
    const Eigen::Index er = Eigen::Index(rows);
    s.projections.topRows(er).setZero();
    // Accumulates the projections over column chunks of the textures against the matching rows of
    // P_m. Example: d = 1000 with 256 columns gives chunks of 256, 256, 256 and 232. The loop is
    // skipped when m is 0.
    for (std::size_t c0 = 0; c0 < d && m > 0; c0 += projection_cols)
    {
      const Eigen::Index w = Eigen::Index(std::min(projection_cols, d - c0));
      for (std::size_t r = 0; r < rows; ++r)
        s.block.row(Eigen::Index(r)).head(w) =
            Eigen::Map<const Eigen::RowVectorXd>(T[first + r].data_block() + c0, w);
      s.projections.topRows(er).noalias() += s.block.topLeftCorner(er, w) * Pm.middleRows(Eigen::Index(c0), w);
    }
    for (std::size_t r = 0; r < rows; ++r)
    {
      for (std::size_t j = 0; j < m; ++j)
        s.u[unsigned(j)] = s.projections(Eigen::Index(r), Eigen::Index(j));
      s.target->set(T[first + r]);
      // Each texture's fit starts from a reset instance, so results do not depend on block order.
      s.inst->reset();
      // Passing the projection saves the per-texture projection that fit would otherwise compute.
      s.fitter.fit(*s.inst, *s.target, n_iterations, s.u);
      params[first + r] = s.inst->params();
    }
  });
  return true;
}
