#ifndef kesp_eigen_model_builder_h_
#define kesp_eigen_model_builder_h_
//:
// \file
// \brief Builds principal-mode models: the leading eigenvectors of the sample covariance.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

#include "kesp_vector_model_builder.h"

class xulp_builder_base;

//: Builds a kesp_eigen_model: mean and per-element variance of the data, the eigen decomposition of
// the sample covariance (divisor n), the leading modes chosen by a proportion of the variance
// bounded by a minimum and a maximum count, and the residual variance.
//
// With no more samples than dimensions (and no extra covariance) it never forms the d x d
// covariance: it decomposes the n x n matrix of the samples' inner products and maps its
// eigenvectors back. When a copy of the data would exceed copy_limit() it does not copy them
// whole but walks them once per block of columns, copying only that block of every sample (the
// results are the same, bit for bit), so that long texture vectors build in about an eighth more
// memory than the data take where they are held. The products over the data (inner products,
// modes) are blocked matrix products shared among ozb_thread_count() threads; their sums do not
// depend on the number of threads, so neither does the model.
class kesp_eigen_model_builder : public kesp_vector_model_builder
{
  vnl_matrix<double> extra_covar_;
  vnl_vector<double> mean_;
  vnl_vector<double> total_var_;
  vnl_vector<double> res_var_;
  vnl_vector<double> evals_;
  vnl_matrix<double> evecs_;
  int n_modes_chosen_ = 0;
  double var_prop_ = 0.98;
  int min_modes_ = 0;
  int max_modes_ = 9999;

  //: The common body of both build forms (supplied_mean null: the mean is computed).
  void build_model(kesp_vector_model& model, const vnl_vector<double>* supplied_mean,
                   ozb_data_wrapper<vnl_vector<double>>& data);
  void decompose_full(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n, std::size_t d);
  void decompose_small_sample(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n, std::size_t d);
  //: Columns first to first+width-1 of every sample less the mean into buffer, in chunks of
  // columns (each chunk one row per sample, contiguous); gives width.
  std::size_t fill_columns(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n, std::size_t d,
                           std::size_t first, std::size_t width, std::vector<double>& buffer) const;

  std::size_t copy_limit_ = std::size_t(64) << 20;

 public:
  //: Density builder a default xulp_axis_gaussian_builder, limiter a default kesp_box_limits.
  kesp_eigen_model_builder();
  //: Density builder a clone of pdf_builder, limiter a default kesp_box_limits.
  explicit kesp_eigen_model_builder(const xulp_builder_base& pdf_builder);
  kesp_eigen_model_builder(const kesp_eigen_model_builder&) = default;
  kesp_eigen_model_builder& operator=(const kesp_eigen_model_builder&) = default;
  ~kesp_eigen_model_builder() override;

  void set_mode_choice(int min_modes, int max_modes, double var_prop) override;
  void set_min_modes(int min_modes) override { min_modes_ = min_modes; }
  int min_modes() const override { return min_modes_; }
  void set_max_modes(int max_modes) override { max_modes_ = max_modes; }
  int max_modes() const override { return max_modes_; }
  void set_var_prop(double var_prop) override { var_prop_ = var_prop; }
  double var_prop() const override { return var_prop_; }

  //: Adds S (square, as many rows as the training vectors have elements) to the sample covariance
  // of the following builds, which then always form and decompose the full covariance. A 0 x 0
  // matrix switches it off. A matrix that is not square prints
  // "kesp_eigen_model_builder::setExtraCovar(S) S Not square!" and "S is r x c", and aborts.
  void setExtraCovar(const vnl_matrix<double>& S);
  const vnl_matrix<double>& extra_covar() const { return extra_covar_; }

  //: The largest copy of the training data, in bytes, that the route for fewer samples than
  // dimensions makes whole (64 MiB unless set); larger data are streamed in passes over about an
  // eighth of their columns each. Not stored in the record.
  void set_copy_limit(std::size_t bytes) { copy_limit_ = bytes; }
  std::size_t copy_limit() const { return copy_limit_; }

  //: A new kesp_eigen_model whose density is an empty density of the density builder's kind.
  kesp_vector_model* new_model() const override;

  //: Builds model (a kesp_eigen_model) from data. No vectors: "kesp_eigen_model_builder::build()
  // No samples supplied." and abort. Vectors of length 0: a warning and an empty model. The
  // builder must hold a limiter, vectors must all have one length, and an extra covariance must
  // match it (otherwise a message and abort).
  void build(kesp_vector_model& model, ozb_data_wrapper<vnl_vector<double>>& data) override;
  //: As above, about the supplied mean (which must have the vectors' length).
  void build(kesp_vector_model& model, const vnl_vector<double>& mean,
             ozb_data_wrapper<vnl_vector<double>>& data) override;
  using kesp_vector_model_builder::build;

  //: The number of modes kept for the eigenvalues evals (descending), by the proportion, minimum
  // and maximum of this builder. Only the leading positive eigenvalues count.
  int choose_n_modes(const vnl_vector<double>& evals) const;

  //: What the last build computed.
  const vnl_vector<double>& mean() const { return mean_; }
  const vnl_vector<double>& total_var() const { return total_var_; }
  const vnl_vector<double>& res_var() const { return res_var_; }
  //: Eigenvalues of the last decomposition, descending.
  const vnl_vector<double>& evals() const { return evals_; }
  //: Eigenvectors of the last decomposition as columns (d x d on the full path, d x kept modes on
  // the small-sample path).
  const vnl_matrix<double>& evecs() const { return evecs_; }
  int n_modes_chosen() const { return n_modes_chosen_; }

  //: "kesp_eigen_model_builder".
  std::string is_a() const override;
  kesp_vector_model_builder* clone() const override;
  //: A line end, then the base summary.
  void print_summary(std::ostream& os) const override;
  //: short 1, then the base part. The settings and the work fields are not written.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record. An unknown version prints "kesp_eigen_model_builder::b_read() Unexpected
  // version number N" and puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // kesp_eigen_model_builder_h_
