#ifndef vil_pixel_format_h_
#define vil_pixel_format_h_
// Pixel formats of image views, memory chunks and image resources. The numbers are those written
// into binary records of memory chunks.

#include <iosfwd>
#include <vxl_config.h>

enum vil_pixel_format
{
  VIL_PIXEL_FORMAT_UNKNOWN = 0,
  VIL_PIXEL_FORMAT_UINT_64 = 1,
  VIL_PIXEL_FORMAT_INT_64 = 2,
  VIL_PIXEL_FORMAT_UINT_32 = 3,
  VIL_PIXEL_FORMAT_INT_32 = 4,
  VIL_PIXEL_FORMAT_UINT_16 = 5,
  VIL_PIXEL_FORMAT_INT_16 = 6,
  VIL_PIXEL_FORMAT_BYTE = 7,
  VIL_PIXEL_FORMAT_SBYTE = 8,
  VIL_PIXEL_FORMAT_FLOAT = 9,
  VIL_PIXEL_FORMAT_DOUBLE = 10,
  VIL_PIXEL_FORMAT_BOOL = 12,
  VIL_PIXEL_FORMAT_RGB_UINT_64 = 13,
  VIL_PIXEL_FORMAT_RGB_INT_64 = 14,
  VIL_PIXEL_FORMAT_RGB_UINT_32 = 15,
  VIL_PIXEL_FORMAT_RGB_INT_32 = 16,
  VIL_PIXEL_FORMAT_RGB_UINT_16 = 17,
  VIL_PIXEL_FORMAT_RGB_INT_16 = 18,
  VIL_PIXEL_FORMAT_RGB_BYTE = 19,
  VIL_PIXEL_FORMAT_RGB_SBYTE = 20,
  VIL_PIXEL_FORMAT_RGB_FLOAT = 21,
  VIL_PIXEL_FORMAT_RGB_DOUBLE = 22,
  VIL_PIXEL_FORMAT_RGBA_UINT_64 = 24,
  VIL_PIXEL_FORMAT_RGBA_INT_64 = 25,
  VIL_PIXEL_FORMAT_RGBA_UINT_32 = 26,
  VIL_PIXEL_FORMAT_RGBA_INT_32 = 27,
  VIL_PIXEL_FORMAT_RGBA_UINT_16 = 28,
  VIL_PIXEL_FORMAT_RGBA_INT_16 = 29,
  VIL_PIXEL_FORMAT_RGBA_BYTE = 30,
  VIL_PIXEL_FORMAT_RGBA_SBYTE = 31,
  VIL_PIXEL_FORMAT_RGBA_FLOAT = 32,
  VIL_PIXEL_FORMAT_RGBA_DOUBLE = 33,
  VIL_PIXEL_FORMAT_COMPLEX_FLOAT = 35,
  VIL_PIXEL_FORMAT_COMPLEX_DOUBLE = 36,
  VIL_PIXEL_FORMAT_ENUM_END = 37
};

//: Format of the pixel type T (the scalar types an image view holds).
inline vil_pixel_format vil_pixel_format_of(vxl_byte) { return VIL_PIXEL_FORMAT_BYTE; }
inline vil_pixel_format vil_pixel_format_of(vxl_sbyte) { return VIL_PIXEL_FORMAT_SBYTE; }
inline vil_pixel_format vil_pixel_format_of(vxl_uint_16) { return VIL_PIXEL_FORMAT_UINT_16; }
inline vil_pixel_format vil_pixel_format_of(vxl_int_16) { return VIL_PIXEL_FORMAT_INT_16; }
inline vil_pixel_format vil_pixel_format_of(vxl_uint_32) { return VIL_PIXEL_FORMAT_UINT_32; }
inline vil_pixel_format vil_pixel_format_of(vxl_int_32) { return VIL_PIXEL_FORMAT_INT_32; }
inline vil_pixel_format vil_pixel_format_of(vxl_uint_64) { return VIL_PIXEL_FORMAT_UINT_64; }
inline vil_pixel_format vil_pixel_format_of(vxl_int_64) { return VIL_PIXEL_FORMAT_INT_64; }
inline vil_pixel_format vil_pixel_format_of(float) { return VIL_PIXEL_FORMAT_FLOAT; }
inline vil_pixel_format vil_pixel_format_of(double) { return VIL_PIXEL_FORMAT_DOUBLE; }
inline vil_pixel_format vil_pixel_format_of(bool) { return VIL_PIXEL_FORMAT_BOOL; }

//: The scalar format of one component (VIL_PIXEL_FORMAT_BYTE for RGB_BYTE, and so on).
vil_pixel_format vil_pixel_format_component_format(vil_pixel_format f);

//: Number of components of one pixel (3 for RGB formats, 4 for RGBA, 2 for complex, else 1).
unsigned vil_pixel_format_num_components(vil_pixel_format f);

//: Size in bytes of one component (0 for unknown formats).
unsigned vil_pixel_format_sizeof_components(vil_pixel_format f);

//: True when f is one of the numbers listed above.
bool vil_pixel_format_is_valid(int f);

//: Prints the name of the format ("vxl_byte", "float", "<unknown pixel format>" ...).
std::ostream& operator<<(std::ostream& os, vil_pixel_format f);

#endif // vil_pixel_format_h_
