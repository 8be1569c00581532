#ifndef trov_align_util_h_
#define trov_align_util_h_
// Helpers shared by the aligners: the normalised reference shape of the 2-d aligners, the solver
// of their small normal equations, the gain-and-offset fit of the texture aligners, and the checks
// and messages they share.

#include <cstddef>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

class trov_points;
class trov_points_2d;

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

//: Abort with "<where> Require 2-d point sets." unless p is a 2-d point set.
void trov_align_check_2d(const char* where, const trov_points& p);

//: Abort with "<where> Expected <n> parameters in transformation, got <size>" unless v has n values.
void trov_align_check_pose(const char* where, const vnl_vector<double>& v, unsigned n);

//: Abort with "<where> Require one weight per point." unless wts has n values.
void trov_align_check_wts(const char* where, const vnl_vector<double>& wts, int n);

//: Abort unless wt_mats points at n matrices of 2x2 (not checked for n = 0).
void trov_align_check_wt_mats(const char* where, const vnl_matrix<double>* wt_mats, int n);

//: Read the version of an aligner record. False (nothing more to read) when the stream is or goes
//  bad; a version other than 1 prints prefix, "Unexpected version number " and the version, and
//  aborts.
bool trov_align_read_version(vsl_b_istream& bfs, const char* prefix);

//: Gain and offset (a, b) mapping the m source values x[i*stride] onto the target values
//  t[i*stride]: (0, 0) for m = 0; (1, t0 - x0) for m = 1; with tangent_normal given (tangent-plane
//  mode), a = the dot product of tangent_normal[i*stride] with the target and b = the target's
//  mean; otherwise (src_is_normal taking the source's sum as 0 and its sum of squares as 1) by
//  matching the spreads when match_variance is set, else by least squares, which gives (0, 0)
//  for a source without spread.
void trov_align_linear_fit(const double* x, const double* t, std::size_t m, std::size_t stride,
                           const double* tangent_normal, bool src_is_normal, bool match_variance, double& a,
                           double& b);

//: Normalise the m values d[i*stride] to zero mean and unit sum of squares (all 0 when they have no
//  spread).
void trov_align_linear_normalise(double* d, std::size_t m, std::size_t stride);

#endif // trov_align_util_h_
