#ifndef vsl_set_io_h_
#define vsl_set_io_h_
//:
// \file
// \brief Records of std::set: short 1; the size (unsigned); then the elements' records in order.
// The reader builds the set in a temporary and replaces it only when the whole record was read; an
// unknown version writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_set<T>&) " and "Unknown version
// number N" to std::cerr and puts the stream into its bad state.

#include <cstddef>
#include <iostream>
#include <set>
#include <ostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

template <class T, class C>
void vsl_b_write(vsl_b_ostream& os, const std::set<T, C>& v)
{
  const short version_no = 1;
  vsl_b_write(os, version_no);
  vsl_b_write(os, static_cast<std::size_t>(v.size()));
  for (const auto& e : v)
    vsl_b_write(os, e);
}

template <class T, class C>
void vsl_b_read(vsl_b_istream& is, std::set<T, C>& v)
{
  if (!is)
    return;
  short ver = 0;
  vsl_b_read(is, ver);
  if (!is)
    return;
  if (ver != 1)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_set<T>&) \n"
              << "           Unknown version number " << ver << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  std::size_t n = 0;
  vsl_b_read(is, n);
  std::set<T, C> tmp;
  for (std::size_t i = 0; i < n && !!is; ++i)
  {
    T e;
    vsl_b_read(is, e);
    if (!is)
      return;
    tmp.insert(e);
  }
  if (!is)
    return;
  v.swap(tmp);
}

//: Prints the indentation, "Set length: " n and a line end, then for the first 5 elements the
// indentation, ' ', the index, ": ", the element's summary one level deeper and a line end; " ...\n"
// if there are more.
template <class T, class C>
void vsl_print_summary(std::ostream& os, const std::set<T, C>& v)
{
  os << vsl_indent() << "Set length: " << v.size() << '\n';
  std::size_t i = 0;
  for (auto it = v.begin(); it != v.end() && i < 5; ++it, ++i)
  {
    os << vsl_indent() << ' ' << i << ": ";
    vsl_indent_inc(os);
    vsl_print_summary(os, *it);
    os << '\n';
    vsl_indent_dec(os);
  }
  if (v.size() > 5)
    os << vsl_indent() << " ...\n";
}

#endif // vsl_set_io_h_
