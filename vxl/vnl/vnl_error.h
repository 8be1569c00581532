#ifndef vnl_error_h_
#define vnl_error_h_
// Reporting of misuse by the calling code (wrong sizes, indices out of range): a message naming the
// operation on the error stream, then abort.

#include <cstddef>

[[noreturn]] void vnl_error_vector_index(const char* fcn, std::size_t index, std::size_t size);
[[noreturn]] void vnl_error_vector_dimension(const char* fcn, std::size_t l1, std::size_t l2);
[[noreturn]] void vnl_error_matrix_row_index(const char* fcn, std::size_t r, std::size_t rows);
[[noreturn]] void vnl_error_matrix_col_index(const char* fcn, std::size_t c, std::size_t cols);
[[noreturn]] void vnl_error_matrix_dimension(const char* fcn, std::size_t r1, std::size_t c1, std::size_t r2,
                                             std::size_t c2);
[[noreturn]] void vnl_error_matrix_nonsquare(const char* fcn);
[[noreturn]] void vnl_error_ref_resize(const char* fcn);

#endif // vnl_error_h_
