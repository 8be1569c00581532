#ifndef vgl_io_point_2d_h_
#define vgl_io_point_2d_h_
//:
// \file
// \brief Binary record and summary of vgl_point_2d<T>.
//
// Record: short 1, then x and y, each in T's encoding. The reader returns at once on a failed stream,
// reads into temporaries and changes the object only when the record is complete; another version
// writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vgl_point_2d<T>&)" and "Unknown version number N" to
// std::cerr and puts the stream into its bad state.

#include <iostream>
#include <ostream>

#include <vgl/vgl_point_2d.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

template <class T>
void vsl_b_write(vsl_b_ostream& os, const vgl_point_2d<T>& p)
{
  const short version_no = 1;
  vsl_b_write(os, version_no);
  vsl_b_write(os, p.x());
  vsl_b_write(os, p.y());
}

template <class T>
void vsl_b_read(vsl_b_istream& is, vgl_point_2d<T>& p)
{
  short v = 0;
  if (!vsl_detail::read_version(is, v, 1, "vsl_b_read(vsl_b_istream&, vgl_point_2d<T>&)"))
    return;
  T x = T(0), y = T(0);
  vsl_b_read(is, x);
  vsl_b_read(is, y);
  if (!!is)
    p.set(x, y);
}

//: Prints "(x,y)".
template <class T>
void vsl_print_summary(std::ostream& os, const vgl_point_2d<T>& p)
{
  os << '(' << p.x() << ',' << p.y() << ')';
}

#endif // vgl_io_point_2d_h_
