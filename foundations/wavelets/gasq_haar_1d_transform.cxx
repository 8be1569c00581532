/*
 * Performs an orthonormal Haar transform in place by pairing values at strides that double at each
 * level, and inverts it by replaying the same levels from the coarsest back to the finest.
 */
#include "gasq_haar_1d_transform.h"

void gasq_haar_1d_transform(double* x, std::size_t n)
{
  const double c = gasq_haar_scale;
  for (std::size_t step = 2; step <= n; step *= 2)
  {
    const std::size_t h = step / 2;
    for (std::size_t i = h; i < n; i += step)
    {
      const double a = x[i - h];
      const double b = x[i];
      x[i - h] = (b + a) * c;
      x[i] = (b - a) * c;
    }
    if (step > n / 2) // the next step would exceed n (and must not overflow)
      break;
  }
}

void gasq_haar_1d_inverse(double* x, std::size_t n)
{
  if (n < 2)
    return;
  const double c = gasq_haar_scale;
  std::size_t step = 2;
  // Starts from the largest power of two not above n, so the levels are undone in reverse order;
  // for example, n = 5 starts at step 4, then step 2.
  while (step <= n / 2)
    step *= 2;
  for (; step >= 2; step /= 2)
  {
    const std::size_t h = step / 2;
    for (std::size_t i = h; i < n; i += step)
    {
      const double a = x[i - h];
      const double b = x[i];
      // Undoes the forward pair: with a = (B + A)c and b = (B - A)c, (a - b)c gives A because c *
      // c = 0.5.
      x[i - h] = (a - b) * c;
      x[i] = (a + b) * c;
    }
  }
}

void gasq_haar_1d_transform(vnl_vector<double>& x)
{
  gasq_haar_1d_transform(x.data_block(), x.size());
}

void gasq_haar_1d_inverse(vnl_vector<double>& x)
{
  gasq_haar_1d_inverse(x.data_block(), x.size());
}
