#ifndef vil_save_h_
#define vil_save_h_
// Writing image files.

#include <string>
#include <vil/vil_image_view_base.h>

//: Saves the view in the format named by the file's extension (see vil_save_guess_file_format).
bool vil_save(const vil_image_view_base& view, char const* filename);

//: Saves the view in the named format: "png" (vxl_byte or vxl_uint_16, 1 to 4 planes), "jpeg"
//  (vxl_byte, 1 or 3 planes), "tiff" (vxl_byte, vxl_uint_16, vxl_uint_32, float, double, any
//  planes), "pnm", "pbm", "pgm", "ppm" (vxl_byte or vxl_uint_16, 1 or 3 planes), "bmp" (vxl_byte,
//  1 or 3 planes). False, with a message on the standard error stream, when the format is unknown,
//  cannot hold the view, or the file cannot be written; no file is made unless the image could be
//  encoded. Running out of memory is std::bad_alloc, with no message, also where the system
//  refuses to open or write the file for want of memory (ENOMEM); a file already created is then
//  left as far as it was written, as after a write that fails.
bool vil_save(const vil_image_view_base& view, char const* filename, char const* file_format);

inline bool vil_save(const vil_image_view_base& view, const std::string& filename)
{
  return vil_save(view, filename.c_str());
}
inline bool vil_save(const vil_image_view_base& view, const std::string& filename, const std::string& file_format)
{
  return vil_save(view, filename.c_str(), file_format.c_str());
}

//: The format tag for a file name, from the text after its last '.', compared case-sensitively:
//  "tiff"/"tif" -> "tiff", "png", "bmp", "pbm"/"pgm"/"ppm"/"pnm" -> "pnm", "jpg"/"jpeg" -> "jpeg",
//  "iris"/"rgb" -> "iris", "viff", "mit". Anything else gives "pnm", with a message on the
//  standard error stream.
char const* vil_save_guess_file_format(char const* filename);

#endif // vil_save_h_
