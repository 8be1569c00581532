#ifndef vnl_symmetric_eigensystem_h_
#define vnl_symmetric_eigensystem_h_
// vnl_symmetric_eigensystem<T>: eigenvalues and eigenvectors of a real symmetric matrix (T = double or
// float; only the lower triangle is read). The eigenvalues are in ascending order (most negative first) in
// the diagonal D; column k of V is the unit eigenvector of D(k).
// A matrix with non-finite elements gets a message on the error stream and gives D = 0, V = identity.

#include <vnl/vnl_diag_matrix.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

template <class T>
class vnl_symmetric_eigensystem
{
public:
  explicit vnl_symmetric_eigensystem(const vnl_matrix<T>& M);

  // Public data members, as callers use them: eigenvectors as columns, eigenvalues.
  vnl_matrix<T> V;
  vnl_diag_matrix<T> D;

  vnl_vector<T> get_eigenvector(int i) const;
  T get_eigenvalue(int i) const;

  // x with M x = b (V D^-1 V' b).
  vnl_vector<T> solve(const vnl_vector<T>& b) const;
  void solve(const vnl_vector<T>& b, vnl_vector<T>* x) const { *x = solve(b); }
  // Product of the eigenvalues.
  T determinant() const;
  // V D^-1 V'; eigenvalues that are zero give 0 (with a message).
  vnl_matrix<T> pinverse() const;
  vnl_matrix<T> inverse() const { return pinverse(); }
  // V sqrt(|D|) V' and V 1/sqrt(|D|) V'.
  vnl_matrix<T> square_root() const;
  vnl_matrix<T> inverse_square_root() const;
  // V D V'.
  vnl_matrix<T> recompose() const;

private:
  unsigned n_;
  vnl_matrix<T> rebuild_(const vnl_vector<T>& d) const;
};

// Computes the eigensystem of the symmetric A into V (columns) and D (ascending); true on success.
template <class T>
bool vnl_symmetric_eigensystem_compute(const vnl_matrix<T>& A, vnl_matrix<T>& V, vnl_vector<T>& D);

#endif // vnl_symmetric_eigensystem_h_
