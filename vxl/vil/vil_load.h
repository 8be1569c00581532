#ifndef vil_load_h_
#define vil_load_h_
// Reading image files. The format is recognised from the file's content (JPEG, PNG, TIFF, PNM,
// BMP), not from its name. A file that no format can read, or that is damaged or truncated, gives
// a null pointer, and so does a file that cannot be opened (missing, not readable, not a regular
// file). Running out of memory is no property of the file: it is std::bad_alloc, out of the call,
// whether it happens in this library, inside libpng, zlib, libjpeg or libtiff, or in opening and
// reading the file (the system or the C library failing with ENOMEM).
//
//   vil_image_resource_sptr r = vil_load_image_resource("a.png");
//   vil_image_view<vxl_byte> im = vil_load("a.png");   // empty when the pixels are not bytes
//
// 8-bit files give vxl_byte pixels, 16-bit files vxl_uint_16 and 32-bit TIFF files vxl_uint_32;
// colour images give one plane per component (red, green, blue, alpha), interleaved in memory.

#include <cstddef>
#include <string>
#include <vil/vil_image_resource.h>
#include <vil/vil_image_view_base.h>

//: The image in the file, decoded and held in memory (get_view() shares its pixels). Registered
//  vil_image_resource_plugin objects are asked first. With verbose set, a failure is reported on
//  the standard error stream.
vil_image_resource_sptr vil_load_image_resource(char const* filename, bool verbose = true);
inline vil_image_resource_sptr vil_load_image_resource(const std::string& filename, bool verbose = true)
{
  return vil_load_image_resource(filename.c_str(), verbose);
}

//: A view of the whole image in the file, or null.
vil_image_view_base_sptr vil_load(char const* filename, bool verbose = true);
inline vil_image_view_base_sptr vil_load(const std::string& filename, bool verbose = true)
{
  return vil_load(filename.c_str(), verbose);
}

//: The resource of an image file already held in memory (no plug-ins, no messages).
vil_image_resource_sptr vil_load_image_resource_from_memory(const unsigned char* data, std::size_t n);

#endif // vil_load_h_
