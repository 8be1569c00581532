/*
 * Fits an axis gaussian to training vectors. Each build passes the model through gaussian(), which
 * aborts on any other class, then computes a mean and a variance per element, raises every
 * variance below min_var_ up to it, and passes both to set(), which derives the density's cached
 * values. The unweighted build walks the data once, summing values and squares. The weighted build
 * walks it twice: first for the weighted mean, then for the weighted squared deviations from that
 * mean. min_var_ is the only state, and it is copied, printed and persisted as one double after a
 * version number.
 */
#include "xulp_axis_gaussian_builder.h"

#include <cstdlib>
#include <iostream>

#include <ozb_data_wrapper.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

#include "xulp_axis_gaussian.h"

namespace
{
// Fewer than two examples print a message and abort; this check runs before any vector is read.
void xulp_check_count(unsigned k)
{
  if (k < 2)
  {
    std::cerr << "xulp_axis_gaussian_builder::build() Too few examples available." << std::endl;
    std::abort();
  }
}

// Every vector is checked against the length n taken in build, and a mismatch aborts.
void xulp_check_length(const vnl_vector<double>& x, unsigned n)
{
  if (x.size() != n)
  {
    std::cerr << "xulp_axis_gaussian_builder::build() Training vectors differ in length ("
              << x.size() << " and " << n << ")." << std::endl;
    std::abort();
  }
}
} // namespace

xulp_axis_gaussian_builder::~xulp_axis_gaussian_builder() = default;

xulp_axis_gaussian& xulp_axis_gaussian_builder::gaussian(xulp_pdf_base& model)
{
  // dynamic_cast yields null for any model that is not an xulp_axis_gaussian, and the abort below
  // follows.
  xulp_axis_gaussian* g = dynamic_cast<xulp_axis_gaussian*>(&model);
  if (!g)
  {
    std::cerr << "xulp_axis_gaussian_builder::build() Model is a " << model.is_a()
              << ", not an xulp_axis_gaussian." << std::endl;
    std::abort();
  }
  return *g;
}

xulp_pdf_base* xulp_axis_gaussian_builder::new_model() const
{
  return new xulp_axis_gaussian;
}

void xulp_axis_gaussian_builder::set_min_var(double min_var)
{
  min_var_ = min_var;
}

double xulp_axis_gaussian_builder::min_var() const
{
  return min_var_;
}

void xulp_axis_gaussian_builder::build(xulp_pdf_base& model,
                                       ozb_data_wrapper<vnl_vector<double>>& data) const
{
  xulp_axis_gaussian& g = gaussian(model);
  const unsigned k = data.size();
  xulp_check_count(k);

  // n is the length of whichever vector is current when build is called, read before the reset;
  // every vector visited is then checked against it.
  const unsigned n = data.current().size();
  vnl_vector<double> sum(n, 0.0);
  vnl_vector<double> sum_sq(n, 0.0);
  // Starting from the first vector, the loop visits exactly k vectors, calling next() after each
  // one.
  data.reset();
  for (unsigned i = 0; i < k; ++i)
  {
    const vnl_vector<double>& x = data.current();
    xulp_check_length(x, n);
    for (unsigned j = 0; j < n; ++j)
    {
      sum[j] += x[j];
      sum_sq[j] += x[j] * x[j];
    }
    data.next();
  }

  vnl_vector<double> mean(n);
  vnl_vector<double> var(n);
  for (unsigned j = 0; j < n; ++j)
  {
    mean[j] = sum[j] / k;
    // Example: the values 1, 2, 3 in one element give mean 2 and mean of squares 14/3 ≈ 4.667, so
    // v ≈ 0.667. The divisor is k, not k - 1.
    double v = sum_sq[j] / k - mean[j] * mean[j];
    if (v < min_var_)
      v = min_var_;
    // Mean of squares less square of mean can fall a rounding error below zero.
    if (v < 0.0)
      v = 0.0;
    var[j] = v;
  }
  g.set(mean, var);
}

void xulp_axis_gaussian_builder::build(xulp_pdf_base& model, const vnl_vector<double>& mean) const
{
  xulp_axis_gaussian& g = gaussian(model);
  // Every element gets the minimum variance, and the length follows mean.
  vnl_vector<double> var(mean.size(), min_var_);
  g.set(mean, var);
}

void xulp_axis_gaussian_builder::build(xulp_pdf_base& model,
                                       ozb_data_wrapper<vnl_vector<double>>& data,
                                       const std::vector<double>& wts) const
{
  xulp_axis_gaussian& g = gaussian(model);
  const unsigned k = data.size();
  xulp_check_count(k);
  if (wts.size() != k)
  {
    std::cerr << "xulp_axis_gaussian_builder::build() Weight array must contain " << k << " not "
              << wts.size() << std::endl;
    std::abort();
  }

  data.reset();
  const unsigned n = data.current().size();
  // The first vector, times its weight, seeds the sum. The loop then calls next() before reading,
  // so each of the k vectors is used once, and the first one fixes n.
  vnl_vector<double> mean = data.current() * wts[0];
  double w_sum = wts[0];
  for (unsigned i = 1; i < k; ++i)
  {
    data.next();
    const vnl_vector<double>& x = data.current();
    xulp_check_length(x, n);
    for (unsigned j = 0; j < n; ++j)
      mean[j] += wts[i] * x[j];
    w_sum += wts[i];
  }

  vnl_vector<double> var(n, 0.0);
  // Dividing by a zero sum is avoided here. var stays all zero in this branch and is raised to
  // min_var_ by the loop below.
  if (w_sum == 0.0)
  {
    std::cerr << "xulp_axis_gaussian_builder::build() Weights sum to zero: "
              << "using a zero mean and the minimum variance." << std::endl;
    mean.fill(0.0);
  }
  else
  {
    mean /= w_sum;
    // The second pass starts again from the first vector and measures deviations from the finished
    // weighted mean.
    data.reset();
    for (unsigned i = 0; i < k; ++i)
    {
      const vnl_vector<double>& x = data.current();
      for (unsigned j = 0; j < n; ++j)
      {
        const double d = x[j] - mean[j];
        // Example: the vectors 0 and 4 with weights 1 and 3 give w_sum 4 and mean 3, so var = (1 ×
        // 9 + 3 × 1) / 4 = 3.
        var[j] += wts[i] * d * d;
      }
      data.next();
    }
    var /= w_sum;
  }

  for (unsigned j = 0; j < n; ++j)
  {
    if (var[j] < min_var_)
      var[j] = min_var_;
    // Negative weights can make a sum of squares negative; a variance is never below zero.
    if (var[j] < 0.0)
      var[j] = 0.0;
  }
  g.set(mean, var);
}

std::string xulp_axis_gaussian_builder::is_a() const
{
  return "xulp_axis_gaussian_builder";
}

bool xulp_axis_gaussian_builder::is_class(const std::string& s) const
{
  return s == "xulp_axis_gaussian_builder" || xulp_builder_base::is_class(s);
}

xulp_builder_base* xulp_axis_gaussian_builder::clone() const
{
  return new xulp_axis_gaussian_builder(*this);
}

void xulp_axis_gaussian_builder::print_summary(std::ostream& os) const
{
  os << "Min. var.: " << min_var_;
}

void xulp_axis_gaussian_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, min_var_);
}

void xulp_axis_gaussian_builder::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, xulp_axis_gaussian_builder &)"))
    return;
  // The value is read into a local, and min_var_ is replaced only when the stream is still good
  // afterwards, so a failed read leaves the builder as it was.
  double min_var = min_var_;
  vsl_b_read(bfs, min_var);
  if (!bfs)
    return;
  min_var_ = min_var;
}
