#ifndef kesp_eigen_model_cache_h_
#define kesp_eigen_model_cache_h_
//:
// \file
// \brief Cache of the principal-mode model: projections onto its modes.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

#include "kesp_vector_model_cache.h"

class kesp_eigen_model;

//: The cache of a kesp_eigen_model. With P the model's modes (one row per element, one column per
// mode), m the length of b on entry and P_m the first m columns:
// params gives b = P_m' (x - mean()), instance gives x = mean() + P_m b. Each reads P once, row
// after row in memory order (projections accumulate b from the first row down; a reconstruction
// takes one dot product per row), and instance reads nothing when b is all zero (the mean). Neither
// allocates once the scratch vector has the model's length.
class kesp_eigen_model_cache : public kesp_vector_model_cache
{
  const kesp_eigen_model* eigen_model_ = nullptr; // the bound model, when it is an eigen model
  vnl_vector<double> work_diff_;                   // x - mean() of the current call

  //: The modes after checking the lengths of a call: x_len must be the length of mean(), m at
  // most the number of modes. A mismatch prints a message naming who and aborts.
  const vnl_matrix<double>& checked_modes(const char* who, std::size_t x_len, std::size_t m) const;

  //: work_diff := x - mean().
  void set_diff(const vnl_vector<double>& x);

  //: The weighted fit shared by paramsW (no prior) and likely_params (prior).
  void weighted_fit(vnl_vector<double>& b, const vnl_vector<double>& x, const vnl_vector<double>& w,
                    bool use_prior);

 public:
  kesp_eigen_model_cache() = default;
  kesp_eigen_model_cache(const kesp_eigen_model_cache&) = default;
  kesp_eigen_model_cache& operator=(const kesp_eigen_model_cache&) = default;
  ~kesp_eigen_model_cache() override;

  //: Binds the cache (clearing the mean override).
  void set_model(const kesp_vector_model& model) override;
  //: True for a kesp_eigen_model.
  bool can_serve(const kesp_vector_model& model) const override;

  //: The bound model as an eigen model; aborts with the model() message when unbound, and with a
  // message when the bound model is not an eigen model.
  const kesp_eigen_model& eigen_model() const;

  //: b := P_m' (x - mean()); b keeps its length m.
  void params(vnl_vector<double>& b, const vnl_vector<double>& x) override;

  //: Weighted fit without the prior (see the header of the class for the weights' meaning):
  // b minimises sum_j w_j (x_j - mean_j - (P_m b)_j)^2 over the elements with w_j != 0 when more
  // of them than m exist, else the minimum-norm b that matches them exactly. All weights zero:
  // "kesp_eigen_model_cache::paramsW() All weights are zero." and abort.
  void paramsW(vnl_vector<double>& b, const vnl_vector<double>& x, const vnl_vector<double>& w) override;

  //: As paramsW, with the prior 1 / v_k on mode k (v the density's variances) added to the normal
  // equations.
  void likely_params(vnl_vector<double>& b, const vnl_vector<double>& x,
                     const vnl_vector<double>& w) override;

  //: params(b, x) and r := |x - mean()|^2 - |b|^2.
  void params_with_residual(double& r, vnl_vector<double>& b, const vnl_vector<double>& x) override;

  //: x := mean() + P_m b (x := mean() when b is empty or all zero, without reading the modes); x is
  // resized only when its length differs.
  void instance(vnl_vector<double>& x, const vnl_vector<double>& b) override;

  //: db := P_m' dx with m the length of db; b is not used.
  void dparams(vnl_vector<double>& db, const vnl_vector<double>& b, const vnl_vector<double>& dx) override;
  //: The base class's params(b, x, index) (not implemented).
  using kesp_vector_model_cache::params;

  //: "kesp_eigen_model_cache".
  std::string is_a() const override;
  kesp_vector_model_cache* clone() const override;
  short version_no() const { return 1; }
  //: short 1, then the base part (short 1, the mean override).
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record; the cache stays unbound. Unknown versions print
  // "kesp_eigen_model_cache::b_read() Unexpected version number N" (or the base part's message)
  // and put the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_eigen_model_cache_h_
