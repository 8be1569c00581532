#ifndef vnl_io_matrix_fixed_h_
#define vnl_io_matrix_fixed_h_
// Binary record and summary of vnl_matrix_fixed<T, R, C>.
//
// Record written: short 2; R and C (unsigned arbitrary-length); the block of the R x C elements row by row.
// Versions read: 1 (block without flag) and 2. A stored size other than R x C writes
// "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_matrix_fixed<T>&)" and "Expected size R,C; got r,c", puts the
// stream into its bad state and leaves the matrix as it was; so do an unknown version and a truncated block.
// Summary: as vnl_matrix ("Size: " R " x " C, then up to 5 rows of up to 5 elements).

#include <cstddef>
#include <iostream>
#include <ostream>

#include <vnl/io/vnl_io_block.h>
#include <vnl/vnl_matrix_fixed.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>
#include <vsl/vsl_indent.h>

template <class T, unsigned int R, unsigned int C>
void vsl_b_write(vsl_b_ostream& os, const vnl_matrix_fixed<T, R, C>& m)
{
  const short io_version_no = 2;
  vsl_b_write(os, io_version_no);
  vsl_b_write(os, R);
  vsl_b_write(os, C);
  vsl_block_binary_write(os, m.data_block(), std::size_t(R) * C);
}

template <class T, unsigned int R, unsigned int C>
void vsl_b_read(vsl_b_istream& is, vnl_matrix_fixed<T, R, C>& m)
{
  short ver = 0;
  if (!vsl_detail::read_version(is, ver, 2, "vsl_b_read(vsl_b_istream&, vnl_matrix_fixed<T>&)"))
    return;
  unsigned r = 0, c = 0;
  vsl_b_read(is, r);
  vsl_b_read(is, c);
  if (!is)
    return;
  if (r != R || c != C)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_matrix_fixed<T>&)\n"
              << "           Expected size " << R << ',' << C << "; got " << r << ',' << c << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  vnl_matrix_fixed<T, R, C> tmp;
  if (!vnl_io_detail::read_block(is, tmp.data_block(), std::size_t(R) * C, ver == 1))
    return;
  m = tmp;
}

template <class T, unsigned int R, unsigned int C>
void vsl_print_summary(std::ostream& os, const vnl_matrix_fixed<T, R, C>& m)
{
  vnl_io_detail::print_matrix_summary(os, m, R, C);
}

#endif // vnl_io_matrix_fixed_h_
