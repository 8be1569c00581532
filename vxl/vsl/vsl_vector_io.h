#ifndef vsl_vector_io_h_
#define vsl_vector_io_h_
//:
// \file
// \brief Records and summaries of std::vector.
//
// Record written: short 2; the size (unsigned arbitrary-length); when the size is not 0, the block of
// the elements (vsl_block_binary.h: form flag, then the values or the element records).
// E.g. {1.0, 2.0} -> 82 82 FF + 16 bytes; {} -> 82 80; std::vector<std::string>{"ab"} -> 82 81 00 82 61 62.
// Versions read: 1 (block without flag, vsl_b_read_block_old), 2 and 3 (flagged block).
// The reader returns at once on a failed stream. An unknown version writes
// "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)" and "Unknown version number N" to std::cerr,
// puts the stream into its bad state and leaves the vector as it was. A size larger than the stream can
// hold is refused the same way. When the stream cannot tell its size, a vector of more than 64 KiB
// grows as the elements arrive, so a damaged size costs no more memory than the data read (and takes
// the elements only when all were read); otherwise the vector is resized to the stored size and the
// elements are read into it. Running out of memory (std::bad_alloc, which comes out of the reader) leaves
// the vector as it was.
//
// Lists of classes with their own records whose lists were only ever written in version 2 are read
// with vsl_b_read_record_list: versions 1 and 2 only, a smallest record size per element given by the
// caller, and the list left as it was when reading fails.
//
// std::vector<bool> has its own record: short 1; the size; then one bool per element, no flag.
//
// Summary: indentation, "Vector length: " n and a line end; for each of the first 5 elements the
// indentation, ' ', the index, ": ", the element's summary one level deeper and a line end; then, when
// there are more than 5, the indentation and " ...\n".

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <vector>

#include <vsl/vsl_b_read_block_old.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>
#include <vsl/vsl_container_io_detail.h>
#include <vsl/vsl_indent.h>

void vsl_b_write(vsl_b_ostream& os, const std::vector<bool>& v);
void vsl_b_read(vsl_b_istream& is, std::vector<bool>& v);
void vsl_print_summary(std::ostream& os, const std::vector<bool>& v);

namespace vsl_detail
{
//: The head of a vector record: version and element count, read and checked.
struct vector_record_head
{
  //: False when nothing more is to be read: the stream had failed, or the head was refused (the
  // message is written and the stream is bad).
  bool read_on = false;
  std::size_t n = 0;
  //: Version 1: the elements follow without a form flag.
  bool old_form = false;
  //: The stream cannot tell its size and n elements may be more than it holds: read them as they
  // arrive instead of sizing the vector first.
  bool growing = false;
};

//: Reads the version and the count of a vector record. Versions 1 to newest_version are accepted;
// another writes the "Unknown version number" message and puts the stream into its bad state, as
// does a count of elements of at least min_bytes_each bytes that the stream is known not to hold.
// Elements take memory_bytes_each bytes each in memory (vsl_detail::plan_for_count decides whether
// the vector is sized first or grows as the elements arrive); a caller that collects the elements
// one by one, allocating nothing by the count, leaves it at 1.
vector_record_head read_vector_record_head(vsl_b_istream& is, short newest_version, std::size_t min_bytes_each,
                                           std::size_t memory_bytes_each = 1);

//: Generic elements, stream size unknown: grow v in steps of at most 64 KiB while reading the records.
template <class T>
void read_vector_growing(vsl_b_istream& is, std::vector<T>& v, std::size_t n, bool old_form)
{
  if (!old_form && !vsl_block_binary_read_confirm_specialisation(is, false))
    return;
  v.clear();
  const std::size_t step = sizeof(T) < 65536 ? 65536 / sizeof(T) : 1;
  for (std::size_t done = 0; done < n && !!is; done += step)
  {
    const std::size_t m = (n - done < step) ? n - done : step;
    v.resize(done + m);
    for (std::size_t i = done; i < done + m && !!is; ++i)
      vsl_b_read(is, v[i]);
  }
}
} // namespace vsl_detail

template <class T>
void vsl_b_write(vsl_b_ostream& os, const std::vector<T>& v)
{
  const short version_no = 2;
  vsl_b_write(os, version_no);
  const std::size_t n = v.size();
  vsl_b_write(os, n);
  if (n != 0)
    vsl_block_binary_write(os, &v.front(), n);
}

template <class T>
void vsl_b_read(vsl_b_istream& is, std::vector<T>& v)
{
  const vsl_detail::vector_record_head head =
      vsl_detail::read_vector_record_head(is, 3, vsl_detail::block_min_bytes<T>::value, sizeof(T));
  if (!head.read_on)
    return;
  if (head.n == 0)
  {
    v.clear();
    return;
  }
  if (head.growing)
  {
    if (head.old_form)
      vsl_b_read_block_old_deprecation_notice();
    std::vector<T> read;
    vsl_detail::read_vector_growing(is, read, head.n, head.old_form);
    if (!!is)
      v.swap(read);
    return;
  }
  // Read into a vector that v takes afterwards, also after a failed read: sized as v resized would be
  // (keeping v's first elements), so that a failed record leaves what reading into v itself would,
  // while running out of memory part way leaves v as it was.
  std::vector<T> read;
  read.reserve(head.n);
  read.assign(v.begin(), v.begin() + std::ptrdiff_t(std::min(v.size(), head.n)));
  read.resize(head.n);
  if (head.old_form)
    vsl_b_read_block_old(is, &read.front(), head.n);
  else
    vsl_block_binary_read(is, &read.front(), head.n);
  v.swap(read);
}

//: Reader of the list records of classes whose lists were written as version 2 only: the record of
// vsl_b_write(std::vector<T>) with versions 1 and 2 accepted (version 3 is refused as unknown).
// Every element's record takes at least min_bytes_each bytes, so that a damaged count is refused
// before anything is allocated. The elements are read into a list that grows as they arrive; the
// vector takes them only when all were read, and is left as it was on any failure.
template <class T>
void vsl_b_read_record_list(vsl_b_istream& is, std::vector<T>& v, std::size_t min_bytes_each)
{
  const vsl_detail::vector_record_head head =
      vsl_detail::read_vector_record_head(is, 2, min_bytes_each, sizeof(T));
  if (!head.read_on)
    return;
  std::vector<T> read;
  if (head.n != 0)
  {
    if (head.old_form)
      vsl_b_read_block_old_deprecation_notice();
    vsl_detail::read_vector_growing(is, read, head.n, head.old_form);
    if (!is)
      return;
  }
  v.swap(read);
}

template <class T>
void vsl_print_summary(std::ostream& os, const std::vector<T>& v)
{
  vsl_detail::print_container_summary(os, v, "Vector length: ", vsl_detail::index_label(),
                                      [](std::ostream& o, const T& e) { vsl_print_summary(o, e); });
}

//: Explicit instantiation of the vector functions for T (the templates are also usable directly).
#define VSL_VECTOR_IO_INSTANTIATE(T)                                       \
  template void vsl_b_write(vsl_b_ostream&, const std::vector<T>&);      \
  template void vsl_b_read(vsl_b_istream&, std::vector<T>&);             \
  template void vsl_print_summary(std::ostream&, const std::vector<T>&)

#endif // vsl_vector_io_h_
