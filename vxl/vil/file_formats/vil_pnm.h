#ifndef vil_pnm_h_
#define vil_pnm_h_
// PNM images (P1 to P6). Bitmaps (P1, P4) load as bytes, 0 for black and 255 for white; grey and
// colour maps with a maximum value up to 255 load as bytes, up to 65535 as vxl_uint_16, the
// values as stored; colour maps give three interleaved planes.

#include <cstddef>
#include <vector>
#include <vil/vil_image_view_base.h>

bool vil_pnm_probe(const unsigned char* data, std::size_t n);
//: Null for a damaged or truncated file.
vil_image_view_base_sptr vil_pnm_decode(const unsigned char* data, std::size_t n);
//: Writes P5 (one plane) or P6 (three planes) for vxl_byte and vxl_uint_16 views; false otherwise.
bool vil_pnm_encode(const vil_image_view_base& view, std::vector<unsigned char>& out);

#endif // vil_pnm_h_
