#ifndef vnl_io_diag_matrix_h_
#define vnl_io_diag_matrix_h_
// Binary record and summary of vnl_diag_matrix<T>.
//
// Record written: short 1; the diagonal as a vnl_vector<T> record (with its own version).
// Version read: 1. An unknown version writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_diag_matrix<T>&)"
// and "Unknown version number N", puts the stream into its bad state and leaves the matrix as it was; a
// failure inside the diagonal's record leaves it as it was too.
// Summary: "Diagonal: " and the summary of the diagonal vector.

#include <iostream>
#include <ostream>

#include <vnl/io/vnl_io_vector.h>
#include <vnl/vnl_diag_matrix.h>
#include <vsl/vsl_binary_io.h>

template <class T>
void vsl_b_write(vsl_b_ostream& os, const vnl_diag_matrix<T>& d)
{
  const short io_version_no = 1;
  vsl_b_write(os, io_version_no);
  vsl_b_write(os, d.diagonal());
}

template <class T>
void vsl_b_read(vsl_b_istream& is, vnl_diag_matrix<T>& d)
{
  short ver = 0;
  if (!vsl_detail::read_version(is, ver, 1, "vsl_b_read(vsl_b_istream&, vnl_diag_matrix<T>&)"))
    return;
  vnl_vector<T> diagonal;
  vsl_b_read(is, diagonal);
  if (!is)
    return;
  d.set_diagonal(diagonal);
}

template <class T>
void vsl_print_summary(std::ostream& os, const vnl_diag_matrix<T>& d)
{
  os << "Diagonal: ";
  vsl_print_summary(os, d.diagonal());
}

#endif // vnl_io_diag_matrix_h_
