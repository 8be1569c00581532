#ifndef vsl_map_io_h_
#define vsl_map_io_h_
//:
// \file
// \brief Records of std::map: short 1; the size (unsigned); then key record and value record per entry,
// in map order. The reader builds the map in a temporary and replaces the map only when the whole
// record was read; an unknown version writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_map<K, T>&)"
// and "Unknown version number N" to std::cerr and puts the stream into its bad state.

#include <map>
#include <ostream>
#include <utility>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_container_io_detail.h>

template <class K, class T, class C>
void vsl_b_write(vsl_b_ostream& os, const std::map<K, T, C>& v)
{
  vsl_detail::write_container_v1(os, v, [](vsl_b_ostream& s, const std::pair<const K, T>& e) {
    vsl_b_write(s, e.first);
    vsl_b_write(s, e.second);
  });
}

template <class K, class T, class C>
void vsl_b_read(vsl_b_istream& is, std::map<K, T, C>& v)
{
  vsl_detail::read_container_v1(is, v, "vsl_b_read(vsl_b_istream&, vcl_map<K, T>&)",
                                [](vsl_b_istream& s, std::map<K, T, C>& tmp) {
                                  K key;
                                  T value;
                                  vsl_b_read(s, key);
                                  vsl_b_read(s, value);
                                  if (!!s)
                                    tmp[key] = value;
                                });
}

//: Prints the indentation, "Map length: " n and a line end, then for the first 5 entries the
// indentation, ' ', the key's summary, ": " and the value's summary and a line end; " ...\n" if more.
template <class K, class T, class C>
void vsl_print_summary(std::ostream& os, const std::map<K, T, C>& v)
{
  vsl_detail::print_container_summary(
      os, v, "Map length: ",
      [](std::ostream& o, std::size_t, const std::pair<const K, T>& e) { vsl_print_summary(o, e.first); },
      [](std::ostream& o, const std::pair<const K, T>& e) { vsl_print_summary(o, e.second); });
}

#endif // vsl_map_io_h_
