#ifndef vsl_set_io_h_
#define vsl_set_io_h_
//:
// \file
// \brief Records of std::set: short 1; the size (unsigned); then the elements' records in order.
// The reader builds the set in a temporary and replaces it only when the whole record was read; an
// unknown version writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_set<T>&) " and "Unknown version
// number N" to std::cerr and puts the stream into its bad state.

#include <set>
#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_container_io_detail.h>

template <class T, class C>
void vsl_b_write(vsl_b_ostream& os, const std::set<T, C>& v)
{
  vsl_detail::write_container_v1(os, v, [](vsl_b_ostream& s, const T& e) { vsl_b_write(s, e); });
}

template <class T, class C>
void vsl_b_read(vsl_b_istream& is, std::set<T, C>& v)
{
  vsl_detail::read_container_v1(is, v, "vsl_b_read(vsl_b_istream&, vcl_set<T>&) ",
                                [](vsl_b_istream& s, std::set<T, C>& tmp) {
                                  T e;
                                  vsl_b_read(s, e);
                                  if (!!s)
                                    tmp.insert(e);
                                });
}

//: Prints the indentation, "Set length: " n and a line end, then for the first 5 elements the
// indentation, ' ', the index, ": ", the element's summary one level deeper and a line end; " ...\n"
// if there are more.
template <class T, class C>
void vsl_print_summary(std::ostream& os, const std::set<T, C>& v)
{
  vsl_detail::print_container_summary(os, v, "Set length: ", vsl_detail::index_label(),
                                      [](std::ostream& o, const T& e) { vsl_print_summary(o, e); });
}

#endif // vsl_set_io_h_
