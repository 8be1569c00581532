#ifndef vsl_list_io_h_
#define vsl_list_io_h_
//:
// \file
// \brief Records of std::list: short 1; the size (unsigned); then the elements' records in order.
// The reader builds the list in a temporary and replaces it only when the whole record was read; an
// unknown version writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_list<T>&) " and "Unknown version
// number N" to std::cerr and puts the stream into its bad state.

#include <list>
#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_container_io_detail.h>

template <class T, class A>
void vsl_b_write(vsl_b_ostream& os, const std::list<T, A>& v)
{
  vsl_detail::write_container_v1(os, v, [](vsl_b_ostream& s, const T& e) { vsl_b_write(s, e); });
}

template <class T, class A>
void vsl_b_read(vsl_b_istream& is, std::list<T, A>& v)
{
  vsl_detail::read_container_v1(is, v, "vsl_b_read(vsl_b_istream&, vcl_list<T>&) ",
                                [](vsl_b_istream& s, std::list<T, A>& tmp) {
                                  T e;
                                  vsl_b_read(s, e);
                                  if (!!s)
                                    tmp.push_back(e);
                                });
}

//: Prints the indentation, "List length: " n and a line end, then for the first 5 elements the
// indentation, ' ', the index, ": ", the element's summary one level deeper and a line end; " ...\n"
// if there are more.
template <class T, class A>
void vsl_print_summary(std::ostream& os, const std::list<T, A>& v)
{
  vsl_detail::print_container_summary(os, v, "List length: ", vsl_detail::index_label(),
                                      [](std::ostream& o, const T& e) { vsl_print_summary(o, e); });
}

#endif // vsl_list_io_h_
