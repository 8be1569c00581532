#ifndef vnl_io_vector_h_
#define vnl_io_vector_h_
// Binary record and summary of vnl_vector<T>.
//
// Record written: short 2; the size (unsigned arbitrary-length); when the size is not 0, the block of the
// elements (flag and values, vsl_block_binary.h). E.g. (1, 2, 3) as doubles -> 82 83 FF + 24 bytes; an
// empty vector -> 82 80.
// Versions read: 1 (size, then the block without flag) and 2. An unknown version, a size the stream cannot
// hold, or a reference of another size write an "I/O ERROR: " message, put the stream into its bad state and
// leave the vector as it was; so does a truncated block.
// Summary: "Len: " n " (" then the first 5 elements each followed by a blank, " ..." when there are more,
// and ")"; e.g. "Len: 3 (1 2 3 )".

#include <cstddef>
#include <iostream>
#include <ostream>
#include <utility>

#include <vnl/io/vnl_io_block.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>

template <class T>
void vsl_b_write(vsl_b_ostream& os, const vnl_vector<T>& v)
{
  const short io_version_no = 2;
  vsl_b_write(os, io_version_no);
  const std::size_t n = v.size();
  vsl_b_write(os, n);
  if (n != 0)
    vsl_block_binary_write(os, v.data_block(), n);
}

template <class T>
void vsl_b_read(vsl_b_istream& is, vnl_vector<T>& v)
{
  short ver = 0;
  if (!vsl_detail::read_version(is, ver, 2, "vsl_b_read(vsl_b_istream&, vnl_vector<T>&)"))
    return;
  std::size_t n = 0;
  vsl_b_read(is, n);
  if (!is)
    return;
  if (!v.owns_data() && n != v.size())
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector<T>&)\n"
              << "           Stored length " << n << " does not match the referenced length " << v.size() << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  vnl_vector<T> tmp;
  if (n != 0 && !vnl_io_detail::read_counted_block<T>(is, n, ver == 1, "vnl_vector<T>&", [&]() {
        tmp.set_size(n);
        return tmp.data_block();
      }))
    return;
  v = std::move(tmp);
}

template <class T>
void vsl_print_summary(std::ostream& os, const vnl_vector<T>& v)
{
  os << "Len: " << v.size() << " (";
  vnl_io_detail::print_vector_elements(os, v.data_block(), v.size());
}

#endif // vnl_io_vector_h_
