#ifndef vnl_io_block_h_
#define vnl_io_block_h_
// Helpers shared by the vnl record readers: reading the element block of a record into storage that is
// only allocated once the stream is known to hold it.

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <vector>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>
#include <vsl/vsl_indent.h>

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
// elements). alloc is called only when the stream is known to hold n elements (or n elements take at
// most 64 KiB), or, on a stream that cannot tell its size, after all n have arrived. A count the stream
// cannot hold writes an "I/O ERROR: " message naming `who` and puts the stream into its bad state.
// Returns false on any failure.
template <class T, class Alloc>
inline bool read_counted_block(vsl_b_istream& is, std::size_t n, bool old_form, const char* who,
                               const Alloc& alloc)
{
  const vsl_detail::count_plan plan =
      vsl_detail::plan_for_count(is, n, vsl_detail::block_min_bytes<T>::value, sizeof(T));
  if (plan == vsl_detail::count_plan::allocate)
    return read_block(is, alloc(), n, old_form);
  if (plan == vsl_detail::count_plan::refuse)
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

// The tail of a vector summary: the first 5 of the n elements at p each followed by a blank, " ..."
// when there are more, and ")".
template <class T>
inline void print_vector_elements(std::ostream& os, const T* p, std::size_t n)
{
  for (std::size_t i = 0; i < n && i < 5; ++i)
  {
    print_element(os, p[i]);
    os << ' ';
  }
  if (n > 5)
    os << " ...";
  os << ')';
}

// Summary of a matrix m of r rows and c columns: "Size: " r " x " c and a line end, then one
// indentation level deeper for each of the first 5 rows the indentation, " (", the first 5 elements
// each followed by a blank, "..." when there are more columns, ")\n"; when there are more than 5
// rows the indentation and " (...\n".
template <class M>
inline void print_matrix_summary(std::ostream& os, const M& m, unsigned r, unsigned c)
{
  os << "Size: " << r << " x " << c << '\n';
  vsl_indent_inc(os);
  for (unsigned i = 0; i < r && i < 5; ++i)
  {
    os << vsl_indent() << " (";
    for (unsigned j = 0; j < c && j < 5; ++j)
    {
      print_element(os, m(i, j));
      os << ' ';
    }
    if (c > 5)
      os << "...";
    os << ")\n";
  }
  if (r > 5)
    os << vsl_indent() << " (...\n";
  vsl_indent_dec(os);
}
} // namespace vnl_io_detail

#endif // vnl_io_block_h_
