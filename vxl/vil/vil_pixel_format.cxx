/*
 * Derives facts about each pixel format from its enum value: the scalar type of one component, how
 * many components a pixel has and their size in bytes, plus a validity test and printing.
 * vil_pixel_format_sizeof_components builds on vil_pixel_format_component_format, so a new
 * compound format needs a case there to get a size.
 */
#include "vil_pixel_format.h"

#include <ostream>

vil_pixel_format vil_pixel_format_component_format(vil_pixel_format f)
{
  switch (f) {
    case VIL_PIXEL_FORMAT_RGB_UINT_64: case VIL_PIXEL_FORMAT_RGBA_UINT_64: return VIL_PIXEL_FORMAT_UINT_64;
    case VIL_PIXEL_FORMAT_RGB_INT_64: case VIL_PIXEL_FORMAT_RGBA_INT_64: return VIL_PIXEL_FORMAT_INT_64;
    case VIL_PIXEL_FORMAT_RGB_UINT_32: case VIL_PIXEL_FORMAT_RGBA_UINT_32: return VIL_PIXEL_FORMAT_UINT_32;
    case VIL_PIXEL_FORMAT_RGB_INT_32: case VIL_PIXEL_FORMAT_RGBA_INT_32: return VIL_PIXEL_FORMAT_INT_32;
    case VIL_PIXEL_FORMAT_RGB_UINT_16: case VIL_PIXEL_FORMAT_RGBA_UINT_16: return VIL_PIXEL_FORMAT_UINT_16;
    case VIL_PIXEL_FORMAT_RGB_INT_16: case VIL_PIXEL_FORMAT_RGBA_INT_16: return VIL_PIXEL_FORMAT_INT_16;
    case VIL_PIXEL_FORMAT_RGB_BYTE: case VIL_PIXEL_FORMAT_RGBA_BYTE: return VIL_PIXEL_FORMAT_BYTE;
    case VIL_PIXEL_FORMAT_RGB_SBYTE: case VIL_PIXEL_FORMAT_RGBA_SBYTE: return VIL_PIXEL_FORMAT_SBYTE;
    case VIL_PIXEL_FORMAT_RGB_FLOAT: case VIL_PIXEL_FORMAT_RGBA_FLOAT: return VIL_PIXEL_FORMAT_FLOAT;
    case VIL_PIXEL_FORMAT_RGB_DOUBLE: case VIL_PIXEL_FORMAT_RGBA_DOUBLE: return VIL_PIXEL_FORMAT_DOUBLE;
    case VIL_PIXEL_FORMAT_COMPLEX_FLOAT: return VIL_PIXEL_FORMAT_FLOAT;
    case VIL_PIXEL_FORMAT_COMPLEX_DOUBLE: return VIL_PIXEL_FORMAT_DOUBLE;
    // Scalar, unknown and unlisted values map to themselves.
    default: return f;
  }
}

unsigned vil_pixel_format_num_components(vil_pixel_format f)
{
  const int n = static_cast<int>(f);
  // Relies on the enum order: the RGB formats are the run 13 to 22 and the RGBA formats 24 to 33,
  // so the value 23 lies in neither.
  if (n >= VIL_PIXEL_FORMAT_RGB_UINT_64 && n <= VIL_PIXEL_FORMAT_RGB_DOUBLE) return 3;
  if (n >= VIL_PIXEL_FORMAT_RGBA_UINT_64 && n <= VIL_PIXEL_FORMAT_RGBA_DOUBLE) return 4;
  if (f == VIL_PIXEL_FORMAT_COMPLEX_FLOAT || f == VIL_PIXEL_FORMAT_COMPLEX_DOUBLE) return 2;
  if (f == VIL_PIXEL_FORMAT_UNKNOWN) return 0;
  return 1;
}

unsigned vil_pixel_format_sizeof_components(vil_pixel_format f)
{
  // Example: VIL_PIXEL_FORMAT_RGBA_UINT_16 maps to VIL_PIXEL_FORMAT_UINT_16 and so gives 2, the
  // size of one component rather than of the whole pixel.
  switch (vil_pixel_format_component_format(f)) {
    case VIL_PIXEL_FORMAT_UINT_64: case VIL_PIXEL_FORMAT_INT_64: return 8;
    case VIL_PIXEL_FORMAT_UINT_32: case VIL_PIXEL_FORMAT_INT_32: return 4;
    case VIL_PIXEL_FORMAT_UINT_16: case VIL_PIXEL_FORMAT_INT_16: return 2;
    case VIL_PIXEL_FORMAT_BYTE: case VIL_PIXEL_FORMAT_SBYTE: return 1;
    case VIL_PIXEL_FORMAT_FLOAT: return sizeof(float);
    case VIL_PIXEL_FORMAT_DOUBLE: return sizeof(double);
    case VIL_PIXEL_FORMAT_BOOL: return sizeof(bool);
    default: return 0;
  }
}

bool vil_pixel_format_is_valid(int f)
{
  // 11, 23 and 34 are the values the enum skips: between DOUBLE and BOOL, between RGB_DOUBLE and
  // RGBA_UINT_64, and between RGBA_DOUBLE and COMPLEX_FLOAT.
  return f >= 0 && f < VIL_PIXEL_FORMAT_ENUM_END && f != 11 && f != 23 && f != 34;
}

std::ostream& operator<<(std::ostream& os, vil_pixel_format f)
{
  switch (f) {
    case VIL_PIXEL_FORMAT_UINT_64: return os << "vxl_uint_64";
    case VIL_PIXEL_FORMAT_INT_64: return os << "vxl_int_64";
    case VIL_PIXEL_FORMAT_UINT_32: return os << "vxl_uint_32";
    case VIL_PIXEL_FORMAT_INT_32: return os << "vxl_int_32";
    case VIL_PIXEL_FORMAT_UINT_16: return os << "vxl_uint_16";
    case VIL_PIXEL_FORMAT_INT_16: return os << "vxl_int_16";
    case VIL_PIXEL_FORMAT_BYTE: return os << "vxl_byte";
    case VIL_PIXEL_FORMAT_SBYTE: return os << "vxl_sbyte";
    case VIL_PIXEL_FORMAT_FLOAT: return os << "float";
    case VIL_PIXEL_FORMAT_DOUBLE: return os << "double";
    case VIL_PIXEL_FORMAT_BOOL: return os << "bool";
    case VIL_PIXEL_FORMAT_RGB_BYTE: return os << "vil_rgb<vxl_byte>";
    case VIL_PIXEL_FORMAT_RGBA_BYTE: return os << "vil_rgba<vxl_byte>";
    // Only the scalar formats and the byte RGB and RGBA formats have names here; the others, such
    // as VIL_PIXEL_FORMAT_RGB_FLOAT, print the unknown text.
    default: return os << "<unknown pixel format>";
  }
}
