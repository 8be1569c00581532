#include "trov_factor_est.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <vnl/algo/vnl_svd.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>

namespace
{
//: The pseudo-inverse of the d x 1 loading (1 x d), all singular values used.
vnl_matrix<double> loading_pseudo_inverse(const vnl_matrix<double>& loading)
{
  return vnl_svd<double>(loading).pinverse();
}
} // namespace

trov_factor_est::~trov_factor_est() = default;

void trov_factor_est::build(const vnl_matrix<double>& data, const vnl_vector<double>& factors)
{
  const unsigned n = data.cols();
  if (factors.size() < n)
  {
    std::cerr << "trov_factor_est::build() " << factors.size() << " factors given for " << n << " examples."
              << std::endl;
    std::abort();
  }
  factor_stats_.clear();
  vnl_matrix<double> X(2, n);
  for (unsigned j = 0; j < n; ++j)
  {
    X(0, j) = 1.0;
    X(1, j) = factors[j];
    factor_stats_.add_sample(factors[j]);
  }

  // Singular values at the level of rounding (factors that do not vary) count as zero, so that the
  // solution is the smallest one that fits rather than one of size 1/rounding.
  const double tol = std::numeric_limits<double>::epsilon() * std::max(2u, n);
  const vnl_svd<double> svd(X, -tol);
  if (svd.rank() < 2)
    std::cerr << "WARNING: trov_factor_est::build() The factors do not vary: the mean and the loading cannot be "
                 "told apart; the smallest solution that fits the data is used."
              << std::endl;
  const vnl_matrix<double> W = data * svd.pinverse();

  const unsigned d = data.rows();
  mean_.set_size(d);
  loading_.set_size(d, 1);
  for (unsigned k = 0; k < d; ++k)
  {
    mean_[k] = W(k, 0);
    loading_(k, 0) = W(k, 1);
  }

  // A factor whose effect on the examples (the loading's length times the spread of the factors
  // about their mean) is at the level of the rounding of the fit - the tolerance above, relative
  // to the size of the data and scaled by the design's condition - cannot be told from the data:
  // its loading counts as zero, so that factor() gives 0 rather than rounding divided by rounding.
  if (svd.rank() == 2)
  {
    const double f_mean = factor_stats_.mean();
    double spread2 = 0.0;
    for (unsigned j = 0; j < n; ++j)
      spread2 += (factors[j] - f_mean) * (factors[j] - f_mean);
    double loading2 = 0.0, data2 = 0.0;
    for (unsigned k = 0; k < d; ++k)
    {
      loading2 += loading_(k, 0) * loading_(k, 0);
      for (unsigned j = 0; j < n; ++j)
        data2 += data(k, j) * data(k, j);
    }
    const double effect = std::sqrt(loading2 * spread2);
    const double condition = svd.W(0) / svd.W(1);
    if (!(effect > tol * condition * std::sqrt(data2)))
    {
      std::cerr << "WARNING: trov_factor_est::build() The factor has no effect on the data (its loading is zero up "
                   "to rounding): the loading is taken as zero and every factor estimated is 0."
                << std::endl;
      loading_.fill(0.0);
    }
  }
  loading_pinv_ = loading_pseudo_inverse(loading_);
}

void trov_factor_est::check_dim(const vnl_vector<double>& x, const char* who) const
{
  if (x.size() != mean_.size())
  {
    std::cerr << "trov_factor_est::" << who << "() Data vector has " << x.size() << " elements, the model "
              << mean_.size() << '.' << std::endl;
    std::abort();
  }
}

double trov_factor_est::factor(const vnl_vector<double>& x) const
{
  check_dim(x, "factor");
  double f = 0.0;
  for (unsigned k = 0; k < x.size(); ++k)
    f += loading_pinv_(0, k) * (x[k] - mean_[k]);
  return f;
}

const vnl_vector<double>& trov_factor_est::data_vector(vnl_vector<double>& out, double f) const
{
  const unsigned d = mean_.size();
  out.set_size(d);
  for (unsigned k = 0; k < d; ++k)
    out[k] = loading_(k, 0) * f + mean_[k];
  return out;
}

void trov_factor_est::set(const vnl_vector<double>& mean, const vnl_vector<double>& loading)
{
  if (loading.size() != mean.size())
  {
    std::cerr << "trov_factor_est::set() Mean has " << mean.size() << " elements, loading " << loading.size()
              << '.' << std::endl;
    std::abort();
  }
  mean_ = mean;
  loading_.set_size(loading.size(), 1);
  loading_.set_column(0, loading);
  loading_pinv_ = loading_pseudo_inverse(loading_);
}

void trov_factor_est::get_params(vnl_vector<double>& mean, vnl_vector<double>& loading) const
{
  const unsigned d = mean_.size();
  mean = mean_;
  loading.set_size(d);
  for (unsigned k = 0; k < d; ++k)
    loading[k] = loading_(k, 0);
}

void trov_factor_est::params(vnl_vector<double>& mean, vnl_vector<double>& loading) const
{
  get_params(mean, loading);
}

double trov_factor_est::factor_and_residual(vnl_vector<double>& residual, const vnl_vector<double>& x) const
{
  check_dim(x, "factor_and_residual");
  const double f = factor(x);
  residual.set_size(x.size());
  for (unsigned k = 0; k < x.size(); ++k)
    residual[k] = x[k] - mean_[k] - loading_(k, 0) * f;
  return f;
}

bool trov_factor_est::save_params(const std::string& path) const
{
  // Written under a temporary name beside the file, which takes its place once whole.
  bool opened = true;
  const bool saved = ozb_write_file_whole(path, [&](const std::string& file) {
    std::ofstream ofs;
    if (!ozb_open_output(ofs, file))
    {
      opened = false;
      return false;
    }
    ozb_writing(ofs, [&] { ofs << mean_ << '\n' << loading_ << '\n'; });
    ofs.close();
    return !ofs.fail();
  });
  if (!saved)
  {
    if (!opened)
      std::cerr << "Unable to open " << path << " for output." << std::endl;
    else
      std::cerr << "Unable to write parameters to " << path << std::endl;
    return false;
  }
  std::cout << "Saved parameters of model to " << path << std::endl;
  return true;
}

std::string trov_factor_est::is_a() const { return "trov_factor_est"; }

trov_factor_est_base* trov_factor_est::clone() const { return new trov_factor_est(*this); }

void trov_factor_est::print_summary(std::ostream& /*os*/) const {}

void trov_factor_est::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, mean_);
  vsl_b_write(bfs, loading_);
  vsl_b_write(bfs, loading_pinv_);
  vsl_b_write(bfs, factor_stats_);
}

void trov_factor_est::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, trov_factor_est &) "))
    return;
  vnl_vector<double> mean;
  vnl_matrix<double> loading, pinv;
  ozb_stats_1d stats;
  vsl_b_read(bfs, mean);
  vsl_b_read(bfs, loading);
  vsl_b_read(bfs, pinv);
  vsl_b_read(bfs, stats);
  if (!bfs)
    return;
  // A built or set estimator has a d x 1 loading and a 1 x d pseudo-inverse; an empty one may
  // hold empty matrices of any of these shapes.
  const unsigned d = mean.size();
  const bool shaped = loading.rows() == d && pinv.cols() == d &&
                      ((loading.cols() == 1 && pinv.rows() == 1) || (d == 0 && loading.cols() <= 1 && pinv.rows() <= 1));
  if (!shaped)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, trov_factor_est &) \n"
              << "           Mean of " << d << " elements with a " << loading.rows() << " x " << loading.cols()
              << " loading and a " << pinv.rows() << " x " << pinv.cols() << " pseudo-inverse\n";
    vsl_detail::set_bad(bfs);
    return;
  }
  mean_.swap(mean);
  loading_.swap(loading);
  loading_pinv_.swap(pinv);
  factor_stats_ = stats;
}
