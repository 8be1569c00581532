#ifndef vil_bmp_h_
#define vil_bmp_h_
// Windows BMP images, uncompressed (1, 4, 8, 16, 24 and 32 bits per pixel). Palette images whose
// palette is grey load as one byte plane, other images as three interleaved byte planes in the
// order red, green, blue.

#include <cstddef>
#include <vector>
#include <vil/vil_image_view_base.h>

bool vil_bmp_probe(const unsigned char* data, std::size_t n);
//: Null for a damaged, truncated or compressed file.
vil_image_view_base_sptr vil_bmp_decode(const unsigned char* data, std::size_t n);
//: Writes 8-bit grey (one plane) or 24-bit colour (three planes) from vxl_byte views.
bool vil_bmp_encode(const vil_image_view_base& view, std::vector<unsigned char>& out);

#endif // vil_bmp_h_
