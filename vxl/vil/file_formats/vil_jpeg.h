#ifndef vil_jpeg_h_
#define vil_jpeg_h_
// JPEG images through libjpeg: grey images load as one vxl_byte plane, colour images as three
// interleaved planes (red, green, blue); CMYK and YCCK images are converted to the same three
// planes, as the TIFF reader converts CMYK.

#include <cstddef>
#include <vector>
#include <vil/vil_image_view_base.h>

bool vil_jpeg_probe(const unsigned char* data, std::size_t n);
//: Null for a damaged or truncated file. Running out of memory, here or inside libjpeg, is
//  std::bad_alloc.
vil_image_view_base_sptr vil_jpeg_decode(const unsigned char* data, std::size_t n);
//: Writes vxl_byte views of 1 or 3 planes at the given quality (0 to 100); false otherwise.
//  Running out of memory is std::bad_alloc.
bool vil_jpeg_encode(const vil_image_view_base& view, std::vector<unsigned char>& out, int quality = 75);

#endif // vil_jpeg_h_
