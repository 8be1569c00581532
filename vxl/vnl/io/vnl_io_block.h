#ifndef vnl_io_block_h_
#define vnl_io_block_h_
// Helpers shared by the vnl record readers: reading the element block of a record into storage that is
// only allocated once the stream is known to hold it.

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <vector>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>

namespace vnl_io_detail
{
// Reads the block of n elements into dest: the flagged form, or the unflagged form of version-1 records.
template <class T>
inline bool read_block(vsl_b_istream& is, T* dest, std::size_t n, bool old_form)
{
  if (old_form)
    vsl_b_read_block(is, dest, n);
  else
    vsl_block_binary_read(is, dest, n);
  return !!is;
}

// Reads a block of n elements into the storage returned by alloc() (which sizes the destination for n
// elements). alloc is called only when the stream is known to hold n elements, or, on a stream that cannot
// tell its size, after all n have arrived. A count the stream cannot hold writes an "I/O ERROR: " message
// naming `who` and puts the stream into its bad state. Returns false on any failure.
template <class T, class Alloc>
inline bool read_counted_block(vsl_b_istream& is, std::size_t n, bool old_form, const char* who,
                               const Alloc& alloc)
{
  if (is.can_hold(n, vsl_detail::block_min_bytes<T>::value))
    return read_block(is, alloc(), n, old_form);
  if (is.bytes_left() >= 0)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, " << who << ")\n"
              << "           Stored size " << n << " is more than the stream holds\n";
    vsl_detail::set_bad(is);
    return false;
  }
  std::vector<T> buffer;
  vsl_detail::read_vector_growing(is, buffer, n, old_form);
  if (!is || buffer.size() != n)
    return false;
  std::copy(buffer.begin(), buffer.end(), alloc());
  return true;
}

// Summary form of one element.
template <class T>
inline void print_element(std::ostream& os, const T& x)
{
  os << x;
}
} // namespace vnl_io_detail

#endif // vnl_io_block_h_
