#ifndef trov_byte_image_2d_io_h_
#define trov_byte_image_2d_io_h_
//:
// \file
// \brief Reader of image files into a fenk_image_2d_of<vxl_byte>.
//
// 16- and 32-bit unsigned pixels are stretched onto 0..255 over the image's own range; the planes
// are kept or reduced to one grey plane by the colour mode ("" keeps them, "Grey" gives one plane,
// "RGB" refuses grey images); the world-to-image transform comes from the image's "pixel_size" and
// "offset" properties, scaled by 1000. Byte images kept as loaded share the decoded pixels.

#include <string>
#include <vil/vil_image_resource.h>
#include <fenk_image_2d_of.h>
#include "trov_image_io.h"

class trov_byte_image_2d_io : public trov_image_io
{
 public:
  trov_byte_image_2d_io();
  trov_byte_image_2d_io(const trov_byte_image_2d_io&) = default;
  trov_byte_image_2d_io& operator=(const trov_byte_image_2d_io&) = default;
  ~trov_byte_image_2d_io() override;

  fenk_image_2d_of<vxl_byte>& image() override { return image_; }
  fenk_image_2d_of<vxl_byte>& missing_image() override { return missing_image_; }

  //: Loads an image file: the registered plug-ins are asked first, then the image library.
  //  format_name is handed to the plug-ins only; the library recognises the file itself. Memory
  //  that runs out while the file is decoded or converted is no fault of the file: std::bad_alloc
  //  comes out, and the image held before stays.
  bool loadTheImage(const std::string& path, const std::string& format_name) override;
  //: Saves the image's pixels (not its transform), with vil_save in the format the path's
  //  extension gives when format_name is empty, under a temporary name beside the file that takes
  //  its place once whole (ozb_write_file_whole): a failure leaves the file that was there. An
  //  image without pixels is refused with a message on the standard output. Memory that runs out,
  //  also where the system refuses to open or write the file for want of memory (ENOMEM), is
  //  std::bad_alloc, with the file as it was.
  bool saveTheImage(const fenk_image_2d_of<vxl_byte>& image, const std::string& path,
                    const std::string& format_name) override;

  //: Makes the image from a resource (the work of loadTheImage after the file is opened).
  //  False, with the image empty, for a pixel format other than 8-, 16- or 32-bit unsigned, or for
  //  a grey image in "RGB" mode. Memory that runs out gives std::bad_alloc, the image unchanged.
  bool set_from_resource(const vil_image_resource_sptr& resource, const std::string& path);

  //: Accepts 0 (""), 1 ("Grey") and 3 ("RGB"); any other code is refused with a message.
  bool set_colour(int code);
  //: Accepts "", "Grey" and "RGB" (case sensitive); any other name is refused with a message.
  bool set_colour(const std::string& name);
  int colour() const { return colour_; }
  //: "", "Grey" or "RGB".
  std::string colour_name() const;
  float unit_scale() const { return unit_scale_; }

  std::string is_a() const override;
  bool is_class(const std::string& name) const override;
  trov_image_io* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const override;
  //: Version 1 only; another version puts the stream into its bad state with a message.
  void b_read(vsl_b_istream& bfs) override;

 private:
  fenk_image_2d_of<vxl_byte> image_;
  fenk_image_2d_of<vxl_byte> missing_image_;
  int colour_ = 0;
  float unit_scale_ = 1000.0f;
};

#endif // trov_byte_image_2d_io_h_
