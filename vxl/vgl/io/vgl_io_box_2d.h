#ifndef vgl_io_box_2d_h_
#define vgl_io_box_2d_h_
//:
// \file
// \brief Binary record and summary of vgl_box_2d<T>.
//
// Record: short 1, then min_x, min_y, max_x and max_y (set as stored, not re-ordered), each in T's encoding. The reader returns at once on a failed stream,
// reads into temporaries and changes the object only when the record is complete; another version
// writes "I/O ERROR: vsl_b_read(vsl_b_istream&, vgl_box_2d<T>&)" and "Unknown version number N" to
// std::cerr and puts the stream into its bad state.

#include <iostream>
#include <ostream>

#include <vgl/vgl_box_2d.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

template <class T>
void vsl_b_write(vsl_b_ostream& os, const vgl_box_2d<T>& b)
{
  const short version_no = 1;
  vsl_b_write(os, version_no);
  vsl_b_write(os, b.min_x());
  vsl_b_write(os, b.min_y());
  vsl_b_write(os, b.max_x());
  vsl_b_write(os, b.max_y());
}

template <class T>
void vsl_b_read(vsl_b_istream& is, vgl_box_2d<T>& b)
{
  short v = 0;
  if (!vsl_detail::read_version(is, v, 1, "vsl_b_read(vsl_b_istream&, vgl_box_2d<T>&)"))
    return;
  T v4[4] = {T(0), T(0), T(0), T(0)};
  for (T& x : v4)
    vsl_b_read(is, x);
  if (!is)
    return;
  b.set_min_x(v4[0]);
  b.set_min_y(v4[1]);
  b.set_max_x(v4[2]);
  b.set_max_y(v4[3]);
}

//: Prints "Empty 2d box\n" or "2d box with opposite corners at (minx,miny) and (maxx,maxy)\n".
template <class T>
void vsl_print_summary(std::ostream& os, const vgl_box_2d<T>& b)
{
  if (b.is_empty())
    os << "Empty 2d box\n";
  else
    os << "2d box with opposite corners at (" << b.min_x() << ',' << b.min_y() << ") and (" << b.max_x()
       << ',' << b.max_y() << ")\n";
}

#endif // vgl_io_box_2d_h_
