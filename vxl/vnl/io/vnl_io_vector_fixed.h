#ifndef vnl_io_vector_fixed_h_
#define vnl_io_vector_fixed_h_
// Binary record and summary of vnl_vector_fixed<T, n>.
//
// Record written: short 2; n (unsigned arbitrary-length); the block of the n elements.
// Versions read: 1 (block without flag) and 2. A stored size other than n writes
// "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector_fixed<T,n>&)" and "Expected n=N, got M", puts the stream
// into its bad state and leaves the vector as it was; so do an unknown version and a truncated block.
// Summary: "Len: " n " [fixed] (" then the first 5 elements each followed by a blank, " ..." when there are
// more, and ")".

#include <cstddef>
#include <iostream>
#include <ostream>

#include <vnl/io/vnl_io_block.h>
#include <vnl/vnl_vector_fixed.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>

template <class T, unsigned int n>
void vsl_b_write(vsl_b_ostream& os, const vnl_vector_fixed<T, n>& v)
{
  const short io_version_no = 2;
  vsl_b_write(os, io_version_no);
  vsl_b_write(os, n);
  vsl_block_binary_write(os, v.data_block(), n);
}

template <class T, unsigned int n>
void vsl_b_read(vsl_b_istream& is, vnl_vector_fixed<T, n>& v)
{
  short ver = 0;
  if (!vsl_detail::read_version(is, ver, 2, "vsl_b_read(vsl_b_istream&, vnl_vector_fixed<T,n>&)"))
    return;
  unsigned stored_n = 0;
  vsl_b_read(is, stored_n);
  if (!is)
    return;
  if (stored_n != n)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector_fixed<T,n>&)\n"
              << "           Expected n=" << n << ", got " << stored_n << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  vnl_vector_fixed<T, n> tmp;
  if (!vnl_io_detail::read_block(is, tmp.data_block(), n, ver == 1))
    return;
  v = tmp;
}

template <class T, unsigned int n>
void vsl_print_summary(std::ostream& os, const vnl_vector_fixed<T, n>& v)
{
  os << "Len: " << n << " [fixed] (";
  vnl_io_detail::print_vector_elements(os, v.data_block(), n);
}

#endif // vnl_io_vector_fixed_h_
