#ifndef vsl_pair_io_h_
#define vsl_pair_io_h_
//:
// \file
// \brief Records of std::pair: the first element's record then the second's (no version).

#include <ostream>
#include <utility>

#include <vsl/vsl_binary_io.h>

template <class S, class T>
void vsl_b_write(vsl_b_ostream& os, const std::pair<S, T>& v)
{
  vsl_b_write(os, v.first);
  vsl_b_write(os, v.second);
}

template <class S, class T>
void vsl_b_read(vsl_b_istream& is, std::pair<S, T>& v)
{
  if (!is)
    return;
  vsl_b_read(is, v.first);
  vsl_b_read(is, v.second);
}

//: Prints "(" first summary ", " second summary ")".
template <class S, class T>
void vsl_print_summary(std::ostream& os, const std::pair<S, T>& v)
{
  os << '(';
  vsl_print_summary(os, v.first);
  os << ", ";
  vsl_print_summary(os, v.second);
  os << ')';
}

#endif // vsl_pair_io_h_
