#ifndef ozb_matrix_products_h_
#define ozb_matrix_products_h_
// Dense matrix and vector products that write into a result owned by the caller.
//
// The result is always the first argument. It is resized only when its size differs from the
// size of the product, so a result that already has its size is reused without allocation.
// The result must not be one of the other arguments.
// Sizes are the caller's to get right: a product whose arguments do not fit prints the name of
// the function and the problem on the error stream and aborts.

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

//: AB = A * B (A.rows() x B.cols()). Terms with a zero element of A are skipped.
void ozb_matrix_product(vnl_matrix<double>& AB, const vnl_matrix<double>& A,
                        const vnl_matrix<double>& B);

//: ABt = A * B' using only the first n columns of A and of B (A.rows() x B.rows()).
void ozb_matrix_product_a_bt(vnl_matrix<double>& ABt, const vnl_matrix<double>& A,
                             const vnl_matrix<double>& B, int n);

//: ABt = A * B' (A.rows() x B.rows()); uses the first A.cols() columns of both.
void ozb_matrix_product_a_bt(vnl_matrix<double>& ABt, const vnl_matrix<double>& A,
                             const vnl_matrix<double>& B);

//: AtB = A' * B using only the first n columns of A (n x B.cols()).
void JV_ProductAtB(vnl_matrix<double>& AtB, const vnl_matrix<double>& A,
                   const vnl_matrix<double>& B, int n);

//: AtB = A' * B (A.cols() x B.cols()).
void JV_ProductAtB(vnl_matrix<double>& AtB, const vnl_matrix<double>& A,
                   const vnl_matrix<double>& B);

//: ADB = A * diag(d) * B (A.rows() x B.cols()). Terms with a zero factor d[j]*A[i][j] are skipped.
void ozb_matrix_product_adb(vnl_matrix<double>& ADB, const vnl_matrix<double>& A,
                            const vnl_vector<double>& d, const vnl_matrix<double>& B);

//: r = M * v (length M.rows()). Only the first v.size() columns of M are used; an empty v gives
// a zero vector. Each element is accumulated from the last column down.
void ozb_matrix_vector_product(const vnl_matrix<double>& M, const vnl_vector<double>& v,
                               vnl_vector<double>& r);

//: r = v' * M over the first r.size() columns of M only; r keeps the length the caller gave it.
// v must have at least M.rows() elements. Each element is accumulated from the last row up.
void ozb_vector_matrix_product(const vnl_vector<double>& v, const vnl_matrix<double>& M,
                               vnl_vector<double>& r);

//: r = v' * M over the first r.size() columns of M only; r keeps the length the caller gave it.
// v must have at least M.rows() elements. Each element is accumulated from the first row down,
// so M is read once, row after row, in memory order: the product of a vector with the modes of a
// large model runs at the speed of reading them.
void ozb_vector_matrix_product_rows_down(const vnl_vector<double>& v, const vnl_matrix<double>& M,
                                         vnl_vector<double>& r);

#endif // ozb_matrix_products_h_
