/*
 * Reports calling-code misuse, such as wrong sizes or indices out of range. Each function writes
 * one message naming the operation and the offending values to std::cerr, then calls std::abort.
 * None of them returns, which matches the [[noreturn]] declarations the callers rely on.
 */
#include "vnl_error.h"

#include <cstdlib>
#include <iostream>

void vnl_error_vector_index(const char* fcn, std::size_t index, std::size_t size)
{
  std::cerr << "vnl_error_vector_index: " << fcn << ": index " << index << " out of range for a vector of "
            << size << " elements\n";
  // Aborting rather than throwing means no caller needs a recovery path after a failed check.
  std::abort();
}

void vnl_error_vector_dimension(const char* fcn, std::size_t l1, std::size_t l2)
{
  std::cerr << "vnl_error_vector_dimension: " << fcn << ": vectors of different lengths, " << l1 << " and " << l2
            << '\n';
  std::abort();
}

void vnl_error_matrix_row_index(const char* fcn, std::size_t r, std::size_t rows)
{
  std::cerr << "vnl_error_matrix_row_index: " << fcn << ": row " << r << " out of range for " << rows
            << " rows\n";
  std::abort();
}

void vnl_error_matrix_col_index(const char* fcn, std::size_t c, std::size_t cols)
{
  std::cerr << "vnl_error_matrix_col_index: " << fcn << ": column " << c << " out of range for " << cols
            << " columns\n";
  std::abort();
}

void vnl_error_matrix_dimension(const char* fcn, std::size_t r1, std::size_t c1, std::size_t r2, std::size_t c2)
{
  // Sizes print as rows x columns, e.g. "sizes 2x3 and 4x4 do not match".
  std::cerr << "vnl_error_matrix_dimension: " << fcn << ": sizes " << r1 << 'x' << c1 << " and " << r2 << 'x'
            << c2 << " do not match\n";
  std::abort();
}

void vnl_error_matrix_nonsquare(const char* fcn)
{
  std::cerr << "vnl_error_matrix_nonsquare: " << fcn << ": matrix is not square\n";
  std::abort();
}

void vnl_error_ref_resize(const char* fcn)
{
  // Raised when an operation would resize a matrix or vector that only wraps memory it does not
  // own.
  std::cerr << fcn << ": cannot change the size of a reference to memory it does not own\n";
  std::abort();
}
