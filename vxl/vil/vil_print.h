#ifndef vil_print_h_
#define vil_print_h_
// Printing every pixel value of a view.

#include <iosfwd>
#include <ostream>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

//: One pixel value in the form vil_print_all uses: bytes right-aligned in width 3, 16-bit values
//  in 5 zero-padded digits (signed ones after '-' or ' '), 32-bit values in 8 digits, bool as 0/1,
//  floating values in the stream's current format.
void vil_print_value(std::ostream& os, const vxl_byte& value);
void vil_print_value(std::ostream& os, const vxl_sbyte& value);
void vil_print_value(std::ostream& os, const vxl_uint_16& value);
void vil_print_value(std::ostream& os, const vxl_int_16& value);
void vil_print_value(std::ostream& os, const vxl_uint_32& value);
void vil_print_value(std::ostream& os, const vxl_int_32& value);
void vil_print_value(std::ostream& os, const bool& value);
void vil_print_value(std::ostream& os, const float& value);
void vil_print_value(std::ostream& os, const double& value);

//: Header line (class name, planes, size and steps), then every row of every plane, each value
//  after a blank; planes are headed "Plane p:" when there is more than one.
template <class T>
void vil_print_all(std::ostream& os, const vil_image_view<T>& view)
{
  os << view.is_a() << ' ' << view.nplanes() << " planes, each " << view.ni() << " x " << view.nj()
     << " istep: " << view.istep() << ' ' << " jstep: " << view.jstep() << ' ' << " planestep: " << view.planestep()
     << '\n'
     << std::flush;
  for (unsigned p = 0; p < view.nplanes(); ++p) {
    if (view.nplanes() > 1) os << "Plane " << p << ":\n" << std::flush;
    for (unsigned j = 0; j < view.nj(); ++j) {
      for (unsigned i = 0; i < view.ni(); ++i) {
        os << ' ';
        vil_print_value(os, view(i, j, p));
      }
      os << '\n' << std::flush;
    }
  }
}

#endif // vil_print_h_
