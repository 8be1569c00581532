#ifndef vnl_transpose_h_
#define vnl_transpose_h_
// vnl_transpose: the transpose of a matrix without forming it; converts to the transposed vnl_matrix and
// multiplies vectors and matrices directly (M' v, M' B, A M').

#include <vnl/vnl_matrix.h>

class vnl_transpose
{
public:
  explicit vnl_transpose(const vnl_matrix<double>& M) : M_(M) {}
  operator vnl_matrix<double>() const { return M_.transpose(); }
  vnl_matrix<double> asMatrix() const { return M_.transpose(); }
  const vnl_matrix<double>& matrix() const { return M_; }

  vnl_vector<double> operator*(const vnl_vector<double>& v) const;
  vnl_matrix<double> operator*(const vnl_matrix<double>& B) const;

private:
  const vnl_matrix<double>& M_;
};

vnl_matrix<double> operator*(const vnl_matrix<double>& A, const vnl_transpose& Mt);

#endif // vnl_transpose_h_
