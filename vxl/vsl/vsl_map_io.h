#ifndef vsl_map_io_h_
#define vsl_map_io_h_
//:
// \file
// \brief Records of std::map: short 1; the size (unsigned); then key record and value record per entry,
// in map order. The reader builds the map in a temporary and replaces the map only when the whole
// record was read; an unknown version writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_map<K, T>&)"
// and "Unknown version number N" to std::cerr and puts the stream into its bad state.

#include <cstddef>
#include <iostream>
#include <map>
#include <ostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

template <class K, class T, class C>
void vsl_b_write(vsl_b_ostream& os, const std::map<K, T, C>& v)
{
  const short version_no = 1;
  vsl_b_write(os, version_no);
  vsl_b_write(os, static_cast<std::size_t>(v.size()));
  for (const auto& e : v)
  {
    vsl_b_write(os, e.first);
    vsl_b_write(os, e.second);
  }
}

template <class K, class T, class C>
void vsl_b_read(vsl_b_istream& is, std::map<K, T, C>& v)
{
  if (!is)
    return;
  short ver = 0;
  vsl_b_read(is, ver);
  if (!is)
    return;
  if (ver != 1)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_map<K, T>&)\n"
              << "           Unknown version number " << ver << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  std::size_t n = 0;
  vsl_b_read(is, n);
  std::map<K, T, C> tmp;
  for (std::size_t i = 0; i < n && !!is; ++i)
  {
    K key;
    T value;
    vsl_b_read(is, key);
    vsl_b_read(is, value);
    if (!is)
      return;
    tmp[key] = value;
  }
  if (!is)
    return;
  v.swap(tmp);
}

//: Prints the indentation, "Map length: " n and a line end, then for the first 5 entries the
// indentation, ' ', the key's summary, ": " and the value's summary and a line end; " ...\n" if more.
template <class K, class T, class C>
void vsl_print_summary(std::ostream& os, const std::map<K, T, C>& v)
{
  os << vsl_indent() << "Map length: " << v.size() << '\n';
  std::size_t i = 0;
  for (auto it = v.begin(); it != v.end() && i < 5; ++it, ++i)
  {
    os << vsl_indent() << ' ';
    vsl_print_summary(os, it->first);
    os << ": ";
    vsl_indent_inc(os);
    vsl_print_summary(os, it->second);
    os << '\n';
    vsl_indent_dec(os);
  }
  if (v.size() > 5)
    os << vsl_indent() << " ...\n";
}

#endif // vsl_map_io_h_
