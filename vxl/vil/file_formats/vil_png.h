#ifndef vil_png_h_
#define vil_png_h_
// PNG images through libpng. 8-bit images load as vxl_byte, 16-bit as vxl_uint_16, with one plane
// per channel (grey, grey+alpha, RGB, RGBA), interleaved. Palette images are expanded to RGB (RGBA
// when they carry transparency) and grey images of 1, 2 or 4 bits to 8 bits.

#include <cstddef>
#include <vector>
#include <vil/vil_image_view_base.h>

bool vil_png_probe(const unsigned char* data, std::size_t n);
//: Null for a damaged or truncated file. Running out of memory, here or inside libpng and zlib, is
//  std::bad_alloc.
vil_image_view_base_sptr vil_png_decode(const unsigned char* data, std::size_t n);
//: Writes vxl_byte and vxl_uint_16 views of 1 to 4 planes; false otherwise. Running out of memory
//  is std::bad_alloc.
bool vil_png_encode(const vil_image_view_base& view, std::vector<unsigned char>& out);

#endif // vil_png_h_
