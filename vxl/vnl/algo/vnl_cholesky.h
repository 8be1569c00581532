#ifndef vnl_cholesky_h_
#define vnl_cholesky_h_
// vnl_cholesky: M = L L' for a symmetric positive definite matrix of doubles (the lower triangle is read).
//
// Modes: quiet (no messages), verbose (default; reports a failed factorisation), estimate_condition (also
// estimates the reciprocal 1-norm condition number rcond() and a vector close to the null space).
// Messages on the error stream:
//   "vnl_cholesky: WARNING: unsymmetric: " and the matrix, when |M(0,n-1) - M(n-1,0)| > 1e-8 (any mode);
//   "vnl_cholesky: N dimensions of non-posdeffness\n" (verbose) or
//   "vnl_cholesky: rcond=R so N dimensions of non-posdeffness\n" (estimate_condition) when the
//   factorisation stops at the leading minor of order N.
// rank_deficiency() is that N (0 on success). rcond() is 0 when the factorisation failed or the condition
// was not estimated. After a failure solve() gives zeros, determinant() 0 and inverse() zeros.

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

class vnl_cholesky
{
public:
  enum Operation
  {
    quiet,
    verbose,
    estimate_condition
  };

  explicit vnl_cholesky(const vnl_matrix<double>& M, Operation mode = verbose);

  // x with M x = b.
  vnl_vector<double> solve(const vnl_vector<double>& b) const;
  void solve(const vnl_vector<double>& b, vnl_vector<double>* x) const { *x = solve(b); }
  double determinant() const;
  vnl_matrix<double> inverse() const;
  // L (zeros above the diagonal) and L'.
  vnl_matrix<double> lower_triangle() const;
  vnl_matrix<double> upper_triangle() const;
  const vnl_matrix<double>& L_badly_named_method() const { return L_; }

  int rank_deficiency() const { return num_dims_rank_def_; }
  double rcond() const { return rcond_; }
  vnl_vector<double>& nullvector() { return nullvector_; }
  const vnl_vector<double>& nullvector() const { return nullvector_; }

private:
  vnl_matrix<double> L_;
  double rcond_;
  int num_dims_rank_def_;
  vnl_vector<double> nullvector_;

  void solve_in_place_(double* x) const;
};

#endif // vnl_cholesky_h_
