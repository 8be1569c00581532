#ifndef zelk_linear_texture_fit_h_
#define zelk_linear_texture_fit_h_
//:
// \file
// \brief The texture fit of a texture instance worked out in the space of the texture modes, for
// texture models whose textures are modelled by a kesp_eigen_model and aligned by
// trov_align_linear_1d (gain and offset).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

class kesp_eigen_model;
class trov_points;
class trov_shape_model;
class trov_shape_model_instance;

//: Fits a texture shape instance to a sampled texture t as trov_shape_model_instance::fitToPoints
// does (n times: the pose (a, b) mapping the model-frame texture x = mean + P b onto t, then the
// parameters P'(w - mean) of the aligned target w = (t - b) / a, limited), but reads the d x m mode
// matrix P once per fit instead of twice per iteration (once in the first, from all-zero
// parameters):
// - the aligner needs only sums: with u = P't, s = P'1, q = P'mean and G = P'P,
//   sum x = sum mean + s.b, sum x^2 = sum mean^2 + 2 q.b + b'Gb, sum x*t = mean.t + u.b;
// - the projection of the aligned target is P'w - q = u / a - (b / a) s - q.
// u is the one read of P per fit; s, q, G and the sums over the mean are computed on the first fit
// for the model, the modes in use and the mean in force, and shared, read-only, by the copies of the
// object (so instances copied from one that has fitted share them, also across threads). They are
// computed again when the model, its modes (kesp_eigen_model::modes_id) or the mean change.
//
// The pose and parameters agree with fitToPoints up to rounding (the sums and projections are
// added up in another order); for parameters the model itself makes all zero (as after reset) the
// first pose is the one fitToPoints computes, bit for bit.
//
// Use (in place of inst.fitToPoints(t, n)):
//   if (zelk_linear_texture_fit::applies(inst)) fit.fit(inst, t, n); else inst.fitToPoints(t, n);
class zelk_linear_texture_fit
{
 public:
  //: True when fit() can serve inst: it is bound, its aligner is a trov_align_linear_1d, its cache a
  // kesp_eigen_model_cache of a kesp_eigen_model with at least as many modes as inst has
  // parameters, it has no offset, and the model's vectors have at least 2 elements.
  static bool applies(const trov_shape_model_instance& inst);

  //: Fits inst (for which applies() holds) to target with n iterations, leaving the pose, the
  // limited parameters and the aligned target as inst.fitToPoints(target, n) does. A target of
  // another length than the model's vectors, n below 1, or target being inst's own working points
  // are left to fitToPoints (which reports or ignores them).
  void fit(trov_shape_model_instance& inst, const trov_points& target, int n);

  //: As fit(inst, target, n), with u = P_m' t given (m = inst.params().size() elements, computed by
  // the caller, for instance for a block of textures at once): the modes are not read at all.
  void fit(trov_shape_model_instance& inst, const trov_points& target, int n, const vnl_vector<double>& u);

  //: The parameters of a texture shape instance of model fitted, from all-zero parameters, to each
  // texture of textures with n iterations, as fit(inst, t, n) after inst.reset() gives them, into
  // params (one vector per texture). The textures are projected onto the modes texture_block at a
  // time, one matrix product per projection_cols columns (so that a thread copies only that much of
  // the textures); the blocks run on n_threads threads. The block sizes, not the number of threads,
  // decide the sums, so params do not depend on n_threads. False (params untouched) when the fit in
  // the space of the modes does not serve an instance of model, a texture has another length than
  // the model's vectors, or n or a block size is not positive.
  static bool fit_all(std::vector<vnl_vector<double>>& params, const std::vector<vnl_vector<double>>& textures,
                      const trov_shape_model& model, int n, unsigned n_threads, std::size_t texture_block = 32,
                      std::size_t projection_cols = 2048);

  //: Computes what fits with inst's model need besides u (for inst, for which applies() holds), so
  // that copies of this object made afterwards share it instead of each computing it.
  void prepare(const trov_shape_model_instance& inst);

 private:
  //: What a fit needs of the model besides u: s, q, G and the sums over the mean, for the first m
  // modes of one model and one mean.
  struct mode_products
  {
    const kesp_eigen_model* model = nullptr;
    std::uint64_t modes_id = 0;
    vnl_vector<double> mean;
    vnl_vector<double> s;
    vnl_vector<double> q;
    vnl_matrix<double> G;
    double sum_mean = 0.0;
    double sum_mean_sq = 0.0;
  };

  //: The products for the first m modes of model with the mean mean, computed when the ones held
  // were made for another model, other modes or another mean.
  const mode_products& products(const kesp_eigen_model& model, const vnl_vector<double>& mean, std::size_t m);
  //: The fit, given u = P_m' t when u is not null.
  void fit_given(trov_shape_model_instance& inst, const trov_points& target, int n, const vnl_vector<double>* u);

  std::shared_ptr<const mode_products> products_;
  vnl_vector<double> u_;
  vnl_vector<double> Gb_;
  vnl_vector<double> b_;
  vnl_vector<double> pose_;
};

#endif // zelk_linear_texture_fit_h_
