/*
 * Base of the densities. It holds mean_ and var_, reports one peak at the mean, and defines the
 * density as exp(log_p). Its default log_prob_thresh estimates a threshold by drawing from the
 * density's own sampler and keeping the 21 most extreme log densities. b_write_base and
 * b_read_base persist mean and variance inside the records of derived classes, and polymorphic I/O
 * and printing forward to the virtual members.
 */
#include "xulp_pdf_base.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <queue>
#include <vector>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include "xulp_sampler_base.h"

xulp_pdf_base::~xulp_pdf_base() = default;

int xulp_pdf_base::n_peaks() const
{
  return 1;
}

// The index is ignored, since there is one peak and it is the mean.
const vnl_vector<double>& xulp_pdf_base::peak(unsigned) const
{
  return mean_;
}

double xulp_pdf_base::operator()(const vnl_vector<double>& x) const
{
  return std::exp(log_p(x));
}

namespace
{
// Number of draws for the sampling threshold: 20 / q to the nearest integer, halves going up.
long xulp_n_draws(double q)
{
  // Example: q = 0.1 gives 200.5, which truncates to 200 draws; q = 0.01 gives 2000.
  const double n = 20.0 / q + 0.5;
  // Capping here stops a very small q from overflowing the conversion to long.
  if (n >= static_cast<double>(std::numeric_limits<long>::max()))
    return std::numeric_limits<long>::max();
  return static_cast<long>(n);
}

// Keeps the 21 values that rank first under Compare (the 21 smallest with std::less, the 21
// largest with std::greater) among n draws, and returns the 20th.
template <class Compare>
double xulp_twentieth(const xulp_pdf_base& pdf, xulp_sampler_base& sampler, long n)
{
  // With std::less the priority queue is a max-heap, so its top is the largest value kept; with
  // std::greater it is a min-heap and its top is the smallest value kept.
  std::priority_queue<double, std::vector<double>, Compare> heap;
  Compare before;
  vnl_vector<double> x;
  for (int i = 0; i < 21; ++i)
  {
    sampler.sample(x);
    heap.push(pdf.log_p(x));
  }
  for (long i = 21; i < n; ++i)
  {
    sampler.sample(x);
    const double lp = pdf.log_p(x);
    // A draw that ranks before the current 21st replaces it, so the heap always holds the 21 best
    // values seen so far.
    if (before(lp, heap.top()))
    {
      heap.pop();
      heap.push(lp);
    }
  }
  // Removing the 21st leaves the 20th on top. Example: pass_proportion 0.9 gives 200 draws and the
  // 20th smallest log density, so about a tenth of the draws fall below the result.
  heap.pop();
  return heap.top();
}
} // namespace

double xulp_pdf_base::log_prob_thresh(double pass_proportion) const
{
  // A proportion of 0 or less, or NaN, gives +infinity, which no point reaches; 1 or more gives
  // -infinity, which every point passes.
  if (!(pass_proportion > 0.0))
    return std::numeric_limits<double>::infinity();
  if (!(pass_proportion < 1.0))
    return -std::numeric_limits<double>::infinity();

  std::unique_ptr<xulp_sampler_base> sampler(new_sampler());
  // Using the tail nearer its end keeps the draw count small: n is at least 40 in both branches,
  // which is more than the 21 values kept.
  if (pass_proportion > 0.5)
  {
    // Max-heap of the 21 smallest log densities: the result is the 20th smallest.
    return xulp_twentieth<std::less<double>>(*this, *sampler, xulp_n_draws(1.0 - pass_proportion));
  }
  // Min-heap of the 21 largest log densities: the result is the 20th largest.
  return xulp_twentieth<std::greater<double>>(*this, *sampler, xulp_n_draws(pass_proportion));
}

bool xulp_pdf_base::is_valid_pdf() const
{
  // A density is valid when mean and variance have the same, non-zero length.
  return mean_.size() == var_.size() && mean_.size() != 0;
}

std::string xulp_pdf_base::is_a() const
{
  return "xulp_pdf_base";
}

bool xulp_pdf_base::is_class(const std::string& s) const
{
  return s == "xulp_pdf_base";
}

void xulp_pdf_base::print_summary(std::ostream& os) const
{
  os << "N. Dims: " << n_dims();
  os << "  Mean: ";
  xulp_print_vector_summary(os, mean_);
  os << "  Variance: ";
  xulp_print_vector_summary(os, var_);
}

void xulp_pdf_base::b_write_base(vsl_b_ostream& bfs) const
{
  // This version number belongs to the base part; the derived record writes its own version before
  // it.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, mean_);
  vsl_b_write(bfs, var_);
}

bool xulp_pdf_base::b_read_base(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, xulp_pdf_base &) "))
    return false;
  vnl_vector<double> mean;
  vnl_vector<double> var;
  vsl_b_read(bfs, mean);
  vsl_b_read(bfs, var);
  // On a failed read, mean_ and var_ keep their old values and false is returned.
  if (!bfs)
    return false;
  if (mean.size() != var.size())
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, xulp_pdf_base &) \n"
              << "           Mean has " << mean.size() << " elements but variance has "
              << var.size() << '\n';
    // Setting badbit marks a mismatched record as a read failure for the caller's stream.
    bfs.is().clear(std::ios::badbit);
    return false;
  }
  mean_ = mean;
  var_ = var;
  return true;
}

void xulp_print_vector_summary(std::ostream& os, const vnl_vector<double>& v)
{
  os << '(';
  const unsigned n = v.size();
  // At most three elements are printed, each followed by a space. Example: (1 2 3 4) prints as "(1
  // 2 3 ...)".
  for (unsigned i = 0; i < n && i < 3; ++i)
    os << v[i] << ' ';
  if (n > 3)
    os << "...";
  os << ')';
}

void vsl_add_to_binary_loader(const xulp_pdf_base& b)
{
  vsl_binary_loader<xulp_pdf_base>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const xulp_pdf_base& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, xulp_pdf_base& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const xulp_pdf_base* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, xulp_pdf_base*& b)
{
  vsl_binary_loader<xulp_pdf_base>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const xulp_pdf_base& b)
{
  // Both overloads forward to operator<<, so the summary and the streamed form are the same text.
  os << b;
}

void vsl_print_summary(std::ostream& os, const xulp_pdf_base* b)
{
  os << b;
}

std::ostream& operator<<(std::ostream& os, const xulp_pdf_base& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const xulp_pdf_base* b)
{
  if (b)
    return os << *b;
  return os << "No xulp_pdf_base defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(xulp_pdf_base);
