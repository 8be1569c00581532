#ifndef vnl_svd_h_
#define vnl_svd_h_
// vnl_svd<T>: singular value decomposition M = U W V' of an m x n matrix (T = double or float).
// U is m x n, W is n x n diagonal with non-negative singular values in decreasing order, V is n x n.
// (When m < n the last n - m singular values are zero and the matching columns of U are zero.)
//
// Zero tolerance, given to the constructor (default 0) and applied again by zero_out_absolute/relative:
// tol >= 0 zeroes every singular value with |w| <= tol (so 0 zeroes only exact zeros); tol < 0 zeroes
// those with |w| <= -tol * w_max. Zeroed values count out of rank(), and their inverses are 0.
// A matrix with non-finite elements gives an invalid decomposition (valid() false, all parts zero) after a
// message on the error stream.

#include <vnl/vnl_diag_matrix.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_numeric_traits.h>
#include <vnl/vnl_vector.h>

template <class T>
class vnl_svd
{
public:
  typedef typename vnl_numeric_traits<T>::abs_t singval_t;

  explicit vnl_svd(const vnl_matrix<T>& M, double zero_out_tol = 0.0);

  // Zero the singular values with |w| <= tol; or with |w| <= tol * w_max.
  void zero_out_absolute(double tol = 1e-8);
  void zero_out_relative(double tol = 1e-8);

  unsigned int rank() const { return rank_; }
  int singularities() const { return static_cast<int>(W_.rows()) - static_cast<int>(rank_); }
  bool valid() const { return valid_; }

  vnl_matrix<T>& U() { return U_; }
  const vnl_matrix<T>& U() const { return U_; }
  T U(int i, int j) const { return U_(unsigned(i), unsigned(j)); }
  vnl_diag_matrix<singval_t>& W() { return W_; }
  const vnl_diag_matrix<singval_t>& W() const { return W_; }
  singval_t& W(int i) { return W_(unsigned(i)); }
  singval_t W(int i) const { return W_(unsigned(i)); }
  singval_t W(int i, int j) const { return W_(unsigned(i), unsigned(j)); }
  vnl_diag_matrix<singval_t>& Winverse() { return Winverse_; }
  const vnl_diag_matrix<singval_t>& Winverse() const { return Winverse_; }
  vnl_matrix<T>& V() { return V_; }
  const vnl_matrix<T>& V() const { return V_; }
  T V(int i, int j) const { return V_(unsigned(i), unsigned(j)); }

  singval_t sigma_max() const { return W_.size() ? W_(0u) : singval_t(0); }
  singval_t sigma_min() const { return W_.size() ? W_(W_.size() - 1) : singval_t(0); }
  // sigma_min / sigma_max (0 for a zero matrix).
  singval_t well_condition() const;
  // Product of the singular values.
  singval_t determinant_magnitude() const;
  // Largest singular value.
  singval_t norm() const { return sigma_max(); }

  // V diag(1/w) U' using the first min(rnk, rank()) singular values.
  vnl_matrix<T> pinverse(unsigned int rnk = ~0u) const;
  vnl_matrix<T> inverse() const { return pinverse(); }
  // The transpose of pinverse: U diag(1/w) V'.
  vnl_matrix<T> tinverse(unsigned int rnk = ~0u) const;
  // U diag(w) V' using the first min(rnk, rank()) singular values.
  vnl_matrix<T> recompose(unsigned int rnk = ~0u) const;
  // x = V diag(w != 0 ? 1/w : 0) U' y (least-squares solution; zero singular values give 0 components).
  vnl_vector<T> solve(const vnl_vector<T>& y) const;
  vnl_matrix<T> solve(const vnl_matrix<T>& B) const;
  void solve(const T* rhs, T* lhs) const;
  // Like solve, using the stored inverses (values zeroed by the tolerance give 0).
  void solve_preinverted(const vnl_vector<T>& rhs, vnl_vector<T>* out) const;

  // The last n - rank() columns of V; the last k columns of V.
  vnl_matrix<T> nullspace() const;
  vnl_matrix<T> nullspace(int required_nullspace_dimension) const;
  vnl_matrix<T> left_nullspace() const;
  vnl_matrix<T> left_nullspace(int required_nullspace_dimension) const;
  // The last column of V (of U).
  vnl_vector<T> nullvector() const;
  vnl_vector<T> left_nullvector() const;

private:
  unsigned m_, n_;
  vnl_matrix<T> U_;
  vnl_diag_matrix<singval_t> W_;
  vnl_diag_matrix<singval_t> Winverse_;
  vnl_matrix<T> V_;
  unsigned rank_;
  double last_tol_;
  bool valid_;
};

template <class T>
inline vnl_vector<T> vnl_svd_solve(const vnl_matrix<T>& A, const vnl_vector<T>& b)
{
  return vnl_svd<T>(A).solve(b);
}

#endif // vnl_svd_h_
