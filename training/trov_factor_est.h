#ifndef trov_factor_est_h_
#define trov_factor_est_h_
//:
// \file
// \brief trov_factor_est: the one-factor linear model data = mean + loading * factor, fitted by
// least squares through the pseudo-inverse of the design [1 ... 1; f_1 ... f_n].

#include <iosfwd>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <ozb_stats_1d.h>

#include "trov_factor_est_base.h"

class trov_factor_est : public trov_factor_est_base
{
 public:
  //: Empty mean, loading and pseudo-inverse; no factor statistics.
  trov_factor_est() = default;
  ~trov_factor_est() override;

  //: Least-squares fit of mean and loading to the n columns of data (dimension d) against the
  //  first n factors; the factors are also gathered into the statistics. When the factors do not
  //  vary (or n < 2), the design has rank 1: the rounding-level singular value counts as zero, the
  //  minimum-norm solution is kept and a warning printed. A factor that has no effect on the data
  //  (its loading times the spread of the factors is at the level of rounding, relative to the
  //  data) gets a zero loading, so that every factor estimated is 0, and a warning. Fewer factors
  //  than columns is misuse: message and abort.
  void build(const vnl_matrix<double>& data, const vnl_vector<double>& factors) override;
  //: The factor of x: pseudo-inverse of the loading times (x - mean). x must have the dimension d
  //  (message and abort otherwise).
  double factor(const vnl_vector<double>& x) const override;
  //: out := loading * f + mean; returns out.
  const vnl_vector<double>& data_vector(vnl_vector<double>& out, double f) const override;
  //: Stores the mean, the loading (as a d x 1 matrix) and its pseudo-inverse. Mean and loading of
  //  different lengths are misuse: message and abort.
  void set(const vnl_vector<double>& mean, const vnl_vector<double>& loading) override;
  void get_params(vnl_vector<double>& mean, vnl_vector<double>& loading) const override;
  void params(vnl_vector<double>& mean, vnl_vector<double>& loading) const override;
  //: Returns f = factor(x); residual := x - mean - loading * f.
  double factor_and_residual(vnl_vector<double>& residual, const vnl_vector<double>& x) const override;
  const ozb_stats_1d& factor_stats() const override { return factor_stats_; }
  void set_factor_stats(const ozb_stats_1d& stats) override { factor_stats_ = stats; }
  //: Writes the mean (vnl stream output) and a line end, then the loading matrix (matrix stream
  //  output) and a line end, then prints "Saved parameters of model to " and the path on the
  //  standard output stream. A file that cannot be opened prints "Unable to open " path
  //  " for output."; one that cannot be written prints "Unable to write parameters to " path;
  //  both on the error stream, without the success line, and return false. Memory that runs out,
  //  also where the file is opened (ENOMEM), is std::bad_alloc, with no message and the file as it
  //  was.
  bool save_params(const std::string& path) const override;

  const vnl_vector<double>& mean() const { return mean_; }
  //: The loading as a d x 1 matrix.
  const vnl_matrix<double>& loading() const { return loading_; }
  //: The pseudo-inverse of the loading (1 x d).
  const vnl_matrix<double>& loading_pinv() const { return loading_pinv_; }

  //: "trov_factor_est".
  std::string is_a() const override;
  trov_factor_est_base* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1; the mean (vnl_vector<double>); the loading and its pseudo-inverse
  //  (vnl_matrix<double>); the factor statistics (ozb_stats_1d).
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads a record written by b_write. Another version prints
  //  "I/O ERROR: vsl_b_read(vsl_b_istream&, trov_factor_est &) " and "Unknown version number N";
  //  sizes that do not fit together (loading not d x 1, pseudo-inverse not 1 x d) print an
  //  "I/O ERROR: " message. Either puts the stream into its bad state and leaves the estimator as
  //  it was.
  void b_read(vsl_b_istream& bfs) override;

 private:
  //: Aborts with who and a message unless x has the dimension of the mean.
  void check_dim(const vnl_vector<double>& x, const char* who) const;

  vnl_vector<double> mean_;
  vnl_matrix<double> loading_;
  vnl_matrix<double> loading_pinv_;
  ozb_stats_1d factor_stats_;
};

#endif // trov_factor_est_h_
