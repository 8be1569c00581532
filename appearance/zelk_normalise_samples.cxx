/*
 * Normalises a texture in place on the caller's buffer: the sigmoids divide each value or pair by
 * itself plus a share of the total, and the cdfs replace each value or pair length by its rank
 * over N. Both cdfs rank through one index sort whose comparator orders ties by index and NaNs
 * last. The caller supplies the workspace, so repeated calls reuse it.
 */
#include "zelk_normalise_samples.h"

#include <algorithm>
#include <cmath>

namespace
{
//: Sorts index (0 .. N-1) by key ascending; ties keep the order of their indices and values that
//  are not numbers come last, so that the order is a strict weak one for every input.
void sort_by_key(std::vector<unsigned>& index, const double* key, unsigned N)
{
  index.resize(N);
  for (unsigned i = 0; i < N; ++i)
    index[i] = i;
  std::sort(index.begin(), index.end(), [key](unsigned a, unsigned b) {
    const double x = key[a], y = key[b];
    if (x < y)
      return true;
    if (y < x)
      return false;
    const bool x_nan = std::isnan(x), y_nan = std::isnan(y);
    if (x_nan != y_nan)
      return y_nan;
    return a < b;
  });
}
} // namespace

void zelk_value_sigmoid(double t, double* v, unsigned N)
{
  if (N == 0)
    return;
  // Example: t = 10 and N = 5 give m = 2, so a value 2 becomes 2 / 4 = 0.5.
  const double m = t / N;
  for (unsigned i = 0; i < N; ++i)
  {
    const double d = v[i] + m;
    v[i] = d != 0.0 ? v[i] / d : 0.0;
  }
}

void zelk_value_cdf(double* v, unsigned N, std::vector<unsigned>& index)
{
  sort_by_key(index, v, N);
  for (unsigned i = 0; i < N; ++i)
    v[index[i]] = double(i) / N;
}

void zelk_pair_sigmoid(double* v, int N, double t)
{
  if (N <= 0)
    return;
  const double m = 4.0 * t / N;
  for (int i = 0; i < N; ++i)
  {
    double* p = v + 2 * i;
    const double d = std::sqrt(p[0] * p[0] + p[1] * p[1]) + m;
    if (d != 0.0)
    {
      p[0] /= d;
      p[1] /= d;
    }
  }
}

void zelk_pair_cdf(int N, double* v, std::vector<unsigned>& index, std::vector<double>& length)
{
  if (N <= 0)
    return;
  const unsigned n = unsigned(N);
  length.resize(n);
  for (unsigned i = 0; i < n; ++i)
  {
    const double l = std::sqrt(v[2 * i] * v[2 * i] + v[2 * i + 1] * v[2 * i + 1]);
    length[i] = l == 0.0 ? 1e-10 : l;
  }
  sort_by_key(index, length.data(), n);
  for (unsigned i = 0; i < n; ++i)
  {
    const unsigned j = index[i];
    // f takes length[j] to i/n: with n = 4 and i = 2, a pair of length 2 is scaled by 0.25 to
    // length 0.5.
    const double f = (double(i) / n) / length[j];
    v[2 * j] *= f;
    v[2 * j + 1] *= f;
  }
}
