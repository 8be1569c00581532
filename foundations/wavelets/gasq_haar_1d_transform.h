#ifndef gasq_haar_1d_transform_h_
#define gasq_haar_1d_transform_h_
//:
// \file
// \brief In-place 1-d Haar wavelet transform and its inverse, for any length.

#include <cstddef>

#include <vnl/vnl_vector.h>

//: Scale of every sum and difference in the Haar transforms: sqrt(0.5), so that the transform is
// orthonormal (c * c = 0.5).
constexpr double gasq_haar_scale = 0.70710678118654752440;

//: Forward transform of the n values starting at x, in place.
// For step = 2, 4, 8, ... while step <= n, with h = step / 2: every pair (x[i-h], x[i]) with
// i = h, h + step, ... below n becomes ((x[i] + x[i-h]) c, (x[i] - x[i-h]) c). Sums collect at
// multiples of the step, differences at the odd multiples of h; a value with no partner at some
// level passes through that level unchanged. No allocation.
void gasq_haar_1d_transform(double* x, std::size_t n);

//: Inverse of gasq_haar_1d_transform, in place, for every n (powers of two or not).
void gasq_haar_1d_inverse(double* x, std::size_t n);

//: Forward transform of the whole vector, in place.
void gasq_haar_1d_transform(vnl_vector<double>& x);

//: Inverse transform of the whole vector, in place.
void gasq_haar_1d_inverse(vnl_vector<double>& x);

#endif // gasq_haar_1d_transform_h_
