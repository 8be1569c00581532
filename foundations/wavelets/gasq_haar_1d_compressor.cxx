/*
 * Compresses a vector by subtracting a stored mean, taking the 1-d Haar transform of the
 * difference and keeping only the coefficients at a stored list of indices. Decompression adds the
 * kept values back onto the transformed mean at those indices and applies the inverse transform.
 * set and b_read are the two ways to fill mean_ and indices_, and both then refill haar_mean_,
 * which decompress starts from. compress writes into the member buffer work_, so it changes the
 * object even though its result depends only on its input and the stored fields.
 */
#include "gasq_haar_1d_compressor.h"

#include <cstdlib>
#include <iostream>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>

#include "gasq_haar_1d_transform.h"

namespace
{
//: Position of the first index outside [0, n), or indices.size() when all lie inside.
std::size_t first_bad_index(const std::vector<int>& indices, std::size_t n)
{
  // Checks each index against both bounds. An empty list returns 0, which equals its size and so
  // means no bad index.
  for (std::size_t k = 0; k < indices.size(); ++k)
    if (indices[k] < 0 || static_cast<std::size_t>(indices[k]) >= n)
      return k;
  return indices.size();
}
} // namespace

gasq_haar_1d_compressor::~gasq_haar_1d_compressor() = default;

void gasq_haar_1d_compressor::set(const vnl_vector<double>& mean, const std::vector<int>& indices)
{
  // Indices are checked before any field is assigned, so the message can name the first index that
  // is out of range.
  const std::size_t bad = first_bad_index(indices, mean.size());
  if (bad != indices.size())
  {
    std::cerr << "gasq_haar_1d_compressor::set() Index " << indices[bad]
              << " outside a vector of " << mean.size() << " elements." << std::endl;
    std::abort();
  }
  mean_ = mean;
  indices_ = indices;
  // The transformed mean is kept so that decompress does not transform the mean on every call.
  haar_mean_ = mean_;
  gasq_haar_1d_transform(haar_mean_);
}

void gasq_haar_1d_compressor::compress(vnl_vector<double>& params, const vnl_vector<double>& x)
{
  const std::size_t n = mean_.size();
  if (x.size() != n)
  {
    std::cerr << "gasq_haar_1d_compressor::compress() Vector has " << x.size()
              << " elements, expected " << n << '.' << std::endl;
    std::abort();
  }
  // work_ is resized to the length of the mean on each call and holds x - mean, then its
  // coefficients.
  work_.set_size(n);
  const double* xp = x.data_block();
  const double* mp = mean_.data_block();
  double* w = work_.data_block();
  for (std::size_t i = 0; i < n; ++i)
    w[i] = xp[i] - mp[i];
  gasq_haar_1d_transform(w, n);

  const std::size_t k = indices_.size();
  // params is resized only when its length differs, so a caller reusing one vector avoids a new
  // allocation.
  if (params.size() != k)
    params.set_size(k);
  double* p = params.data_block();
  // The output follows the order of indices_: indices {3, 0} give params = (w[3], w[0]).
  for (std::size_t j = 0; j < k; ++j)
    p[j] = w[indices_[j]];
}

void gasq_haar_1d_compressor::decompress(vnl_vector<double>& x, const vnl_vector<double>& params) const
{
  const std::size_t k = indices_.size();
  if (params.size() != k)
  {
    std::cerr << "gasq_haar_1d_compressor::decompress() Parameter vector has " << params.size()
              << " elements, expected " << k << '.' << std::endl;
    std::abort();
  }
  const std::size_t n = haar_mean_.size();
  if (x.size() != n)
    x.set_size(n);
  double* xp = x.data_block();
  const double* hm = haar_mean_.data_block();
  // The result starts from the transformed mean, so when gasq_haar_1d_inverse undoes
  // gasq_haar_1d_transform, all-zero params give back the mean.
  for (std::size_t i = 0; i < n; ++i)
    xp[i] = hm[i];
  for (std::size_t j = 0; j < k; ++j)
    xp[indices_[j]] += params[j];
  gasq_haar_1d_inverse(xp, n);
}

std::string gasq_haar_1d_compressor::is_a() const
{
  return "gasq_haar_1d_compressor";
}

bool gasq_haar_1d_compressor::is_class(const std::string& s) const
{
  return s == "gasq_haar_1d_compressor";
}

gasq_vector_compressor* gasq_haar_1d_compressor::clone() const
{
  return new gasq_haar_1d_compressor(*this);
}

void gasq_haar_1d_compressor::print_summary(std::ostream& os) const
{
  // Example: 5 indices with a mean of 16 elements prints " Retain 5 of 16 values.".
  os << " Retain " << indices_.size() << " of " << mean_.size() << " values.";
}

void gasq_haar_1d_compressor::b_write(vsl_b_ostream& bfs) const
{
  // Only the mean and the indices are written. haar_mean_ is derived from the mean, and work_ is
  // scratch space.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, mean_);
  vsl_b_write(bfs, indices_);
}

void gasq_haar_1d_compressor::b_read(vsl_b_istream& bfs)
{
  // On a stream that has already failed, this returns before the recompute at the end as well as
  // before the read.
  if (!bfs)
    return;

  short version = 0;
  vsl_b_read(bfs, version);
  if (!!bfs)
  {
    switch (version)
    {
      case 1:
      {
        // Reading into locals means that a failed or invalid record leaves mean_ and indices_ as
        // they were.
        vnl_vector<double> mean;
        std::vector<int> indices;
        vsl_b_read(bfs, mean);
        vsl_b_read(bfs, indices);
        // A stream that fails partway through the record leaves the fields unchanged and writes no
        // message here.
        if (!bfs)
          break;
        const std::size_t bad = first_bad_index(indices, mean.size());
        if (bad != indices.size())
        {
          std::cerr << "I/O ERROR: gasq_haar_1d_compressor::b_read(vsl_b_istream&) \n"
                    << "           Index " << indices[bad] << " outside a vector of " << mean.size()
                    << " elements\n";
          // clear(badbit) sets the stream state to badbit, so callers see the stream as bad.
          bfs.is().clear(std::ios::badbit);
          break;
        }
        mean_ = mean;
        indices_ = indices;
        break;
      }
      default:
        std::cerr << "I/O ERROR: gasq_haar_1d_compressor::b_read(vsl_b_istream&) \n"
                  << "           Unknown version number " << version << "\n";
        bfs.is().clear(std::ios::badbit);
        break;
    }
  }
  // Runs after every outcome of the switch, keeping haar_mean_ in step with mean_ whether or not
  // mean_ changed.
  haar_mean_ = mean_;
  gasq_haar_1d_transform(haar_mean_);
}
