#ifndef vnl_io_matrix_h_
#define vnl_io_matrix_h_
// Binary record and summary of vnl_matrix<T>.
//
// Record written: short 2; rows and columns (unsigned arbitrary-length); when rows x columns > 0, the block
// of all elements row by row. E.g. a 2 x 3 matrix of doubles -> 82 82 83 FF + 48 bytes; 0 x 0 -> 82 80 80.
// Versions read: 1 (rows, columns, block without flag) and 2. Failures (unknown version, a size the stream
// cannot hold, a reference of another size, a truncated block) write an "I/O ERROR: " message where the
// stream itself does not, put the stream into a failed state and leave the matrix as it was.
// Summary: "Size: " r " x " c, a line end, then one indentation level deeper for each of the first 5 rows
// the indentation, " (", the first 5 elements each followed by a blank, "..." when there are more columns,
// ")\n"; when there are more than 5 rows the indentation and " (...\n".

#include <cstddef>
#include <iostream>
#include <ostream>
#include <utility>

#include <vnl/io/vnl_io_block.h>
#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>
#include <vsl/vsl_indent.h>

namespace vnl_io_detail
{
// A matrix of r x c elements whose storage is not zeroed first: for a reader that fills every
// element before the matrix is used, so that a large block is written once, by the read.
template <class T>
class unfilled_matrix : public vnl_matrix<T>
{
 public:
  unfilled_matrix(unsigned r, unsigned c)
  {
    const std::size_t n = static_cast<std::size_t>(r) * c;
    this->data = n != 0 ? new T[n] : nullptr;
    this->num_rows = r;
    this->num_cols = c;
  }
};
} // namespace vnl_io_detail

template <class T>
void vsl_b_write(vsl_b_ostream& os, const vnl_matrix<T>& m)
{
  const short io_version_no = 2;
  vsl_b_write(os, io_version_no);
  vsl_b_write(os, m.rows());
  vsl_b_write(os, m.cols());
  if (m.size() != 0)
    vsl_block_binary_write(os, m.data_block(), m.size());
}

template <class T>
void vsl_b_read(vsl_b_istream& is, vnl_matrix<T>& m)
{
  short ver = 0;
  if (!vsl_detail::read_version(is, ver, 2, "vsl_b_read(vsl_b_istream&, vnl_matrix<T>&)"))
    return;
  unsigned r = 0, c = 0;
  vsl_b_read(is, r);
  vsl_b_read(is, c);
  if (!is)
    return;
  if (!m.owns_data() && (r != m.rows() || c != m.cols()))
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_matrix<T>&)\n"
              << "           Stored size " << r << " x " << c << " does not match the referenced size "
              << m.rows() << " x " << m.cols() << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(r) * c;
  vnl_matrix<T> tmp;
  if (n != 0 && !vnl_io_detail::read_counted_block<T>(is, n, ver == 1, "vnl_matrix<T>&", [&]() {
        tmp = vnl_io_detail::unfilled_matrix<T>(r, c); // every element is read next
        return tmp.data_block();
      }))
    return;
  if (n == 0)
    tmp.set_size(r, c);
  m = std::move(tmp);
}

template <class T>
void vsl_print_summary(std::ostream& os, const vnl_matrix<T>& m)
{
  vnl_io_detail::print_matrix_summary(os, m, m.rows(), m.cols());
}

#endif // vnl_io_matrix_h_
