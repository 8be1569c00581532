#ifndef vil_tiff_h_
#define vil_tiff_h_
// TIFF images through libtiff. Unsigned samples of 8, 16 and 32 bits load as vxl_byte,
// vxl_uint_16 and vxl_uint_32, floating samples of 32 and 64 bits as float and double, one plane
// per sample (interleaved); grey images of 1, 2 or 4 bits load as bytes scaled onto 0..255, and
// "min-is-white" images are inverted. Palette images load as three byte planes; other colour
// spaces (YCbCr, CMYK, ...) are converted to RGB bytes by libtiff. Only the first image of the file
// is read.

#include <cstddef>
#include <vector>
#include <vil/vil_image_view_base.h>

bool vil_tiff_probe(const unsigned char* data, std::size_t n);
//: Null for a damaged or truncated file, or for signed-integer samples. Running out of memory,
//  in this reader or in libtiff, is std::bad_alloc. A damaged file that would have libtiff
//  allocate more than any file of its size needs is refused before the allocation, and gives null.
vil_image_view_base_sptr vil_tiff_decode(const unsigned char* data, std::size_t n);
//: Writes uncompressed vxl_byte, vxl_uint_16, vxl_uint_32, float and double views of any number
//  of planes (3 or more as RGB, 2 and 4 with alpha); false otherwise. Running out of memory, for
//  the file's bytes or in libtiff, is std::bad_alloc (out is then left as it was).
bool vil_tiff_encode(const vil_image_view_base& view, std::vector<unsigned char>& out);

#endif // vil_tiff_h_
