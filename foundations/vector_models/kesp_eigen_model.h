#ifndef kesp_eigen_model_h_
#define kesp_eigen_model_h_
//:
// \file
// \brief Principal-mode linear model: the modes are the columns of an eigenvector matrix.

#include <cstdint>
#include <iosfwd>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

#include "kesp_vector_model.h"

//: Linear model whose modes are the columns of evecs (one row per element of the mean, one column
// per mode), held in one contiguous row-major block: the layout of the record, read into it
// directly. The cache's projections and reconstructions both walk it row by row, in memory order.
class kesp_eigen_model : public kesp_vector_model
{
  vnl_matrix<double> evecs_;
  vnl_vector<double> projected_mean_;
  std::uint64_t modes_id_ = new_modes_id();

  //: A modes_id no model has had before.
  static std::uint64_t new_modes_id();

 public:
  //: Empty model; density a default xulp_axis_gaussian, cache a kesp_eigen_model_cache bound to
  // the model, no limiter.
  kesp_eigen_model();
  //: As the default, with a clone of pdf as the density.
  explicit kesp_eigen_model(const xulp_pdf_base& pdf);
  kesp_eigen_model(const kesp_eigen_model& other);
  kesp_eigen_model& operator=(const kesp_eigen_model& other);
  ~kesp_eigen_model() override;

  //: The modes as columns.
  const vnl_matrix<double>& evecs() const { return evecs_; }
  //: Identifies the modes held: a value no other modes in the process have had, given whenever
  // the modes are set, read or copied. Data derived from the modes elsewhere (by a fit that keeps
  // products of the modes) is still valid while the model and this value are the same.
  std::uint64_t modes_id() const { return modes_id_; }
  //: evecs' times mean, one value per mode.
  const vnl_vector<double>& projected_mean() const { return projected_mean_; }
  //: Number of modes (columns of evecs).
  unsigned n_modes() const { return evecs_.cols(); }

  //: evecs := P, projected_mean := mean' P. With at least one column, P must have one row per
  // element of the mean (otherwise a message and abort). With no columns evecs becomes a matrix of
  // mean-length rows and no columns and projected_mean empty.
  void setEVecs(const vnl_matrix<double>& P);

  //: Installs an axis gaussian of zero mean with variances vars (each raised to at least 1e-8)
  // as the density (the limiter is rebound). vars must have n_modes() elements (otherwise a
  // message and abort).
  void setParamVars(const vnl_vector<double>& vars);

  //: The base set followed by setEVecs(P).
  void set(const vnl_matrix<double>& P, const vnl_vector<double>& mean,
           const vnl_vector<double>& total_var, const vnl_vector<double>& res_var);
  void set(const vnl_matrix<double>& P, const vnl_vector<double>& mean, double total_variance,
           double residual_variance);
  //: As above, then setParamVars(param_vars).
  void set(const vnl_matrix<double>& P, const vnl_vector<double>& mean,
           const vnl_vector<double>& total_var, const vnl_vector<double>& res_var,
           const vnl_vector<double>& param_vars);
  void set(const vnl_matrix<double>& P, const vnl_vector<double>& mean, double total_variance,
           double residual_variance, const vnl_vector<double>& param_vars);
  using kesp_vector_model::set;

  //: "kesp_eigen_model".
  std::string is_a() const override;
  kesp_vector_model* clone() const override;
  short version_no() const { return 1; }
  //: Writes short 1, the base record, evecs and projected_mean.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record written by b_write. Nothing happens on a failed stream. The parts must agree
  // in size: variances empty or as long as the mean, evecs with one row per element of the mean
  // (or no columns), projected_mean one value per mode, and the density (when present) one
  // dimension per mode; otherwise, or when the stream fails, the error is reported, the stream is
  // bad and the model is left as it was. An unknown version prints
  // "kesp_eigen_model::b_read() Unexpected version number N" and puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_eigen_model_h_
