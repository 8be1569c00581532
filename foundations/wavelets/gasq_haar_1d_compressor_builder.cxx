/*
 * Fills a gasq_haar_1d_compressor from training samples in one pass over the data wrapper. The
 * pass sums the samples to get the mean, and sums each raw sample's Haar coefficients and their
 * squares to get a variance for each coefficient. Coefficients are then taken from the highest
 * variance down until their variances reach the requested fraction of the total, and the mean and
 * chosen indices go to set. new_compressor creates the compressor type that build accepts. The
 * builder has no settings, so its record is only a version number.
 */
#include "gasq_haar_1d_compressor_builder.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <vector>

#include <ozb_data_wrapper.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

#include "gasq_haar_1d_compressor.h"
#include "gasq_haar_1d_transform.h"

gasq_haar_1d_compressor_builder::~gasq_haar_1d_compressor_builder() = default;

gasq_vector_compressor* gasq_haar_1d_compressor_builder::new_compressor() const
{
  return new gasq_haar_1d_compressor;
}

void gasq_haar_1d_compressor_builder::build(gasq_vector_compressor& compressor,
                                            ozb_data_wrapper<vnl_vector<double>>& data,
                                            double fraction) const
{
  // Only a gasq_haar_1d_compressor can be filled. Any other type aborts with its is_a name in the
  // message.
  gasq_haar_1d_compressor* haar = dynamic_cast<gasq_haar_1d_compressor*>(&compressor);
  if (!haar)
  {
    std::cerr << "gasq_haar_1d_compressor_builder::build() Compressor is a " << compressor.is_a()
              << ", not a gasq_haar_1d_compressor." << std::endl;
    std::abort();
  }
  const unsigned n = data.size();
  if (n == 0)
  {
    std::cerr << "gasq_haar_1d_compressor_builder::build() No samples supplied." << std::endl;
    std::abort();
  }

  // The wrapper is rewound so that the first sample fixes the length d, which every later sample
  // must match.
  data.reset();
  const std::size_t d = data.current().size();
  vnl_vector<double> sum(d, 0.0);
  vnl_vector<double> t_sum(d, 0.0);
  vnl_vector<double> t_sum_sq(d, 0.0);
  vnl_vector<double> t(d);
  for (unsigned s = 0; s < n; ++s)
  {
    const vnl_vector<double>& x = data.current();
    if (x.size() != d)
    {
      std::cerr << "gasq_haar_1d_compressor_builder::build() Sample " << s << " has " << x.size()
                << " elements, the first " << d << '.' << std::endl;
      std::abort();
    }
    for (std::size_t j = 0; j < d; ++j)
    {
      sum[j] += x[j];
      // Each raw sample is transformed, not x - mean, because the mean is not known until the pass
      // ends. For a linear transform, subtracting the mean shifts each coefficient by a constant
      // and leaves its variance unchanged.
      t[j] = x[j];
    }
    gasq_haar_1d_transform(t);
    for (std::size_t j = 0; j < d; ++j)
    {
      t_sum[j] += t[j];
      t_sum_sq[j] += t[j] * t[j];
    }
    data.next();
  }

  const vnl_vector<double> mean = sum / double(n);
  std::vector<double> var(d);
  double total = 0.0;
  for (std::size_t j = 0; j < d; ++j)
  {
    const double t_mean = t_sum[j] / n;
    // Population variance, E[t²] - E[t]², divided by n. Rounding can leave it slightly negative
    // for a coefficient that hardly varies.
    var[j] = t_sum_sq[j] / n - t_mean * t_mean;
    total += var[j];
  }
  // Example: variances {1, 4, 5} give a total of 10, and a fraction of 0.8 gives a target of 8.
  // Index 2 is taken (running 5), then index 1 (running 9), and the loop stops with {2, 1}. A
  // fraction of 0 or less retains nothing.
  const double target = fraction * total;

  // Ascending variance; a stable sort keeps ties in index order, so results do not depend on the
  // platform.
  std::vector<int> order(d);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&var](int a, int b) { return var[a] < var[b]; });

  std::vector<int> indices;
  double running = 0.0;
  // Walks the ascending order from its end, so the largest variance comes first. Among equal
  // variances, the higher index is taken first.
  for (std::size_t k = d; k > 0 && running < target; --k)
  {
    const int j = order[k - 1];
    indices.push_back(j);
    running += var[j];
  }

  // The count retained is reported on std::cout, not std::cerr.
  std::cout << "gasq_haar_1d_compressor_builder::build() Retaining " << indices.size() << " of " << d
            << std::endl;
  haar->set(mean, indices);
}

std::string gasq_haar_1d_compressor_builder::is_a() const
{
  return "gasq_haar_1d_compressor_builder";
}

bool gasq_haar_1d_compressor_builder::is_class(const std::string& s) const
{
  return s == "gasq_haar_1d_compressor_builder";
}

gasq_vector_compressor_builder* gasq_haar_1d_compressor_builder::clone() const
{
  return new gasq_haar_1d_compressor_builder(*this);
}

// The builder has no settings, so its summary is empty.
void gasq_haar_1d_compressor_builder::print_summary(std::ostream&) const {}

void gasq_haar_1d_compressor_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
}

void gasq_haar_1d_compressor_builder::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // Nothing follows the version in the record, so there is nothing more to read whichever way
  // read_version returns.
  if (!vsl_detail::read_version(bfs, version, 1, "gasq_haar_1d_compressor_builder::b_read(vsl_b_istream&) "))
    return;
}
