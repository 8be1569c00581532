#ifndef trov_align_util_h_
#define trov_align_util_h_
// Helpers shared by the aligners: the normalised reference shape of the 2-d aligners, the
// similarity fits and the solver of their small normal equations, the gain-and-offset fit and the
// channel layout of the texture aligners, and the checks and messages they share.

#include <cstddef>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "trov_point.h"
#include "trov_read_version.h"

class trov_points;
class trov_points_2d;

//: The coordinate blocks of a source (x, y) and a target (u, v) 2-d point set of n points each.
struct trov_align_pair_2d
{
  int n;
  const double* x;
  const double* y;
  const double* u;
  const double* v;
};

//: The number of points of pts; aborts through trov_align_size_error(where, ...) unless target
//  has as many.
int trov_align_check_sizes(const char* where, const trov_points& pts, const trov_points& target);

//: The coordinate blocks of pts and target, after trov_align_check_2d(where, ...) on each and
//  trov_align_check_sizes(size_where, ...).
trov_align_pair_2d trov_align_pair(const char* where, const char* size_where, const trov_points& pts,
                                   const trov_points& target);

//: m := the centres of gravity (mx, my, mu, mv) of the source and the target of p, weighted by w
//  (one weight per point; unit weights when w is null). Returns the sum of the weights; when it is
//  0, m holds the undivided sums.
double trov_align_means_2d(const trov_align_pair_2d& p, const double* w, double m[4]);

//: The least-squares similarity (a, b) about the centres m of trov_align_means_2d(p, w, m), with
//  S, A and B summed as trov_align_similar_2d describes. False (a and b not set) when the weights
//  sum to 0. A source without extent (S not above 0) gives a = 1, b = 0; a and b both 0 print
//  "Warning: ", where and " scale = 0.0".
bool trov_align_similar_fit(const trov_align_pair_2d& p, const double* w, const char* where, double& a, double& b,
                            double m[4]);

//: The normal equations K z = g (4x4) of the least-squares similarity with one 2x2 weight matrix
//  per point, in the unknowns z = (a, -b, tx, ty).
void trov_align_similar_wt_mat_system(const trov_align_pair_2d& p, const vnl_matrix<double>* wt_mats,
                                      vnl_matrix<double>& K, vnl_vector<double>& g);

//: normal := copy of the coordinates of pts, centred on its centre of gravity and divided by its
//  root-mean-square radius (by 1 when the mean square is not greater than 0).
void trov_align_set_normal_2d(trov_points_2d& normal, const trov_points& pts);

//: Solve K z[k] = g[k] for n_rhs right-hand sides. When try_cholesky is set, K is factorised by
//  Cholesky with condition estimation and used when its reciprocal condition number exceeds 1e-6;
//  otherwise the least-squares solution by SVD with zero tolerance 0 (only singular values that
//  are exactly zero are discarded).
void trov_align_solve(const vnl_matrix<double>& K, const vnl_vector<double>* g, vnl_vector<double>* z, int n_rhs,
                      bool try_cholesky);

//: Print where, "pts has ", n_pts, " elements. ", "target has ", n_target, " elements." and abort.
[[noreturn]] void trov_align_size_error(const char* where, int n_pts, int n_target);

//: Abort with "<where> Require <n_word> transformation parameters. Given <size>" unless trans has n
//  values (the texture aligners' check of a pose).
void trov_align_check_pose_count(const char* where, const vnl_vector<double>& trans, unsigned n, const char* n_word);

//: Abort with "<where> Require a <n> element vector." unless trans has n values (the check of scale()).
void trov_align_check_scale_pose(const char* where, const vnl_vector<double>& trans, unsigned n);

//: Print "<where> Not yet implemented." and "Ignoring weights." on two lines (a weighted fit the
//  class does not provide; it fits without the weights).
void trov_align_ignoring_weights(const char* where);

//: Print "<what> NYI" and abort (an operation the class does not provide).
[[noreturn]] void trov_align_not_provided(const char* what);

//: Print "<where> Probably called in wrong context." and return an all-zero point (point mapping
//  asked of a texture aligner).
trov_point trov_align_wrong_context(const char* where);

//: Abort with "<where> normal() has <size> values, <n> required." unless normal holds at least n
//  values.
void trov_align_check_normal_size(const char* where, const trov_points& normal, std::size_t n);

//: Abort with "<where> Require 2-d point sets." unless p is a 2-d point set.
void trov_align_check_2d(const char* where, const trov_points& p);

//: Abort with "<where> Expected <n> parameters in transformation, got <size>" unless v has n values.
void trov_align_check_pose(const char* where, const vnl_vector<double>& v, unsigned n);

//: Abort with "<where> Require one weight per point." unless wts has n values.
void trov_align_check_wts(const char* where, const vnl_vector<double>& wts, int n);

//: Abort unless wt_mats points at n matrices of 2x2 (not checked for n = 0).
void trov_align_check_wt_mats(const char* where, const vnl_matrix<double>* wt_mats, int n);

//: Read the record of an aligner that holds only its reference shape: version 1 as
//  trov_read_version(bfs, prefix) checks it, then a P into normal, which is left as it was when the
//  stream fails.
template <class P>
void trov_align_read_normal(vsl_b_istream& bfs, const char* prefix, P& normal)
{
  if (!trov_read_version(bfs, prefix))
    return;
  P p;
  vsl_b_read(bfs, p);
  if (!bfs)
    return;
  normal = p;
}

//: Gain and offset (a, b) mapping the m source values x[i*stride] onto the target values
//  t[i*stride]: (0, 0) for m = 0; (1, t0 - x0) for m = 1; with tangent_normal given (tangent-plane
//  mode), a = the dot product of tangent_normal[i*stride] with the target and b = the target's
//  mean; otherwise (src_is_normal taking the source's sum as 0 and its sum of squares as 1) by
//  matching the spreads when match_variance is set, else by least squares, which gives (0, 0)
//  for a source without spread.
void trov_align_linear_fit(const double* x, const double* t, std::size_t m, std::size_t stride,
                           const double* tangent_normal, bool src_is_normal, bool match_variance, double& a,
                           double& b);

//: The sums over the n source values x and target values t from which trov_align_linear_fit finds
//  the gain and offset of n >= 2 values: Sx = sum x, Sxx = sum x^2, St = sum t, Stt = sum t^2,
//  Sxt = sum x*t.
struct trov_align_linear_sums
{
  double n;
  double Sx, Sxx, St, Stt, Sxt;
};

//: Gain and offset (a, b) from the sums of n >= 2 values: by matching the spreads when
//  match_variance is set, else by least squares, which gives (0, 0) for a source without spread.
void trov_align_linear_from_sums(const trov_align_linear_sums& s, bool match_variance, double& a, double& b);

//: Normalise the m values d[i*stride] to zero mean and unit sum of squares (all 0 when they have no
//  spread).
void trov_align_linear_normalise(double* d, std::size_t m, std::size_t stride);

//: The m values d[i*stride] become a*x + b.
void trov_align_linear_map(double* d, std::size_t m, std::size_t stride, double a, double b);

//: The m values d[i*stride] become x*(1/a) - b*(1/a); all 0 when a = 0.
void trov_align_linear_inverse(double* d, std::size_t m, std::size_t stride, double a, double b);

//: Calls f(c, start, m, stride) for the channels c = 0, 1, 2 of a colour texture vector of n
//  values, m = n / 3 values each (nothing when m = 0; a remainder is never visited): channel c
//  starts at index start and steps by stride, as three consecutive planes, or interleaved
//  (R, G, B, R, G, B, ...) when packed.
template <class F>
void trov_align_for_channels(std::size_t n, bool packed, F&& f)
{
  const std::size_t m = n / 3;
  if (m == 0)
    return;
  const std::size_t stride = packed ? 3 : 1;
  for (std::size_t c = 0; c < 3; ++c)
    f(c, packed ? c : c * m, m, stride);
}

#endif // trov_align_util_h_
