#ifndef vsl_container_io_detail_h_
#define vsl_container_io_detail_h_
//:
// \file
// \brief The shapes the container records share (vsl_vector_io.h, vsl_list_io.h, vsl_set_io.h,
// vsl_map_io.h): the version-1 record of list, set and map, and the summary of the first five
// entries.

#include <cstddef>
#include <iostream>
#include <ostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

namespace vsl_detail
{
//: Writes short 1, the size (unsigned arbitrary-length), then each entry through write_entry(os, e).
template <class C, class WriteEntry>
void write_container_v1(vsl_b_ostream& os, const C& c, WriteEntry write_entry)
{
  const short version_no = 1;
  vsl_b_write(os, version_no);
  vsl_b_write(os, static_cast<std::size_t>(c.size()));
  for (const auto& e : c)
    write_entry(os, e);
}

//: Reads a record written by write_container_v1. Nothing happens on a failed stream. Another version
// than 1 writes "I/O ERROR: " who (the reader's name), a line end, "           Unknown version number N" and a line end to
// std::cerr and puts the stream into its bad state. The entries are read by read_entry(is, tmp), which
// adds an entry to the container tmp when its record was read whole; c takes tmp only when the whole
// record was read, and is otherwise left as it was.
template <class C, class ReadEntry>
void read_container_v1(vsl_b_istream& is, C& c, const char* who, ReadEntry read_entry)
{
  short ver = 0;
  if (!read_version(is, ver, 1, who))
    return;
  std::size_t n = 0;
  vsl_b_read(is, n);
  C tmp;
  for (std::size_t i = 0; i < n && !!is; ++i)
    read_entry(is, tmp);
  if (!is)
    return;
  c.swap(tmp);
}

//: The indentation, title, the size and a line end; for each of the first 5 entries the indentation,
// ' ', label(os, i, e), ": ", then summary(os, e) one indentation level deeper and a line end; then,
// when there are more than 5, the indentation and " ...\n".
template <class C, class Label, class Summary>
void print_container_summary(std::ostream& os, const C& c, const char* title, Label label, Summary summary)
{
  os << vsl_indent() << title << c.size() << '\n';
  std::size_t i = 0;
  for (auto it = c.begin(); it != c.end() && i < 5; ++it, ++i)
  {
    os << vsl_indent() << ' ';
    label(os, i, *it);
    os << ": ";
    vsl_indent_inc(os);
    summary(os, *it);
    os << '\n';
    vsl_indent_dec(os);
  }
  if (c.size() > 5)
    os << vsl_indent() << " ...\n";
}

//: The label of print_container_summary for sequences: the index.
struct index_label
{
  template <class E>
  void operator()(std::ostream& os, std::size_t i, const E&) const
  {
    os << i;
  }
};
} // namespace vsl_detail

#endif // vsl_container_io_detail_h_
