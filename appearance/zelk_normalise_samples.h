#ifndef zelk_normalise_samples_h_
#define zelk_normalise_samples_h_
//:
// \file
// \brief Normalisation of a sampled texture as a whole, in place: the gradient, feature and
// differential-invariant samplers compress their values against the mean size of all values
// (sigmoid) or replace them by their rank among all values (cdf).
//
// Method codes, chosen by the samplers' property "norm_method": 1 "sigmoid", 2 "cdf".
// Value routines act on single values; pair routines on interleaved pairs (v[2i], v[2i + 1]),
// which they scale by a factor of their length, so that the direction of each pair is kept.
//
// Where a value would be 0 / 0 (every value 0 under a sigmoid) it becomes 0. Equal values or
// lengths receive consecutive ranks in the order of their positions, so results do not depend
// on the platform's sort; values that are not numbers rank above all others.

#include <vector>

//: Every one of the N values v becomes v / (v + t/N). Nothing happens for N = 0.
void zelk_value_sigmoid(double t, double* v, unsigned N);

//: Value i from the smallest becomes i/N. index is the workspace of the sort (resized to N, so
//  repeated calls with the same N allocate nothing).
void zelk_value_cdf(double* v, unsigned N, std::vector<unsigned>& index);

//: Every one of the N pairs (a, b) becomes (a, b) / (sqrt(a^2 + b^2) + 4t/N); t is the caller's
//  total of |a| + |b| over all pairs. Nothing happens for N <= 0.
void zelk_pair_sigmoid(double* v, int N, double t);

//: Pair i from the shortest is scaled to the length i/N (a length of 0 counts as 1e-10, so that
//  pair stays (0, 0)). index and length are the workspace (resized to N).
void zelk_pair_cdf(int N, double* v, std::vector<unsigned>& index, std::vector<double>& length);

//: The workspace of the cdfs, kept by a sampler so that sampling allocates nothing.
struct zelk_norm_workspace
{
  std::vector<unsigned> index;
  std::vector<double> length;
};

#endif // zelk_normalise_samples_h_
