#ifndef trov_image_io_h_
#define trov_image_io_h_
//:
// \file
// \brief Abstract image reader: loads image files into a byte image with its world-to-image
// transform, keeps the last image loaded, and saves images.

#include <iosfwd>
#include <string>
#include <vxl_config.h>

template <class T>
class fenk_image_2d_of;
class vsl_b_ostream;
class vsl_b_istream;

class trov_image_io
{
 public:
  trov_image_io() = default;
  virtual ~trov_image_io();

  //: The image of the last load.
  virtual fenk_image_2d_of<vxl_byte>& image() = 0;
  //: An empty image, handed out for a skipped example.
  virtual fenk_image_2d_of<vxl_byte>& missing_image() = 0;
  //: Loads an image file; false when it cannot (the image is then empty). Running out of memory is
  //  no fault of the file: std::bad_alloc comes out, the image held before unchanged.
  virtual bool loadTheImage(const std::string& path, const std::string& format_name) = 0;
  //: Saves an image (format from the path's extension when format_name is empty); false when it
  //  cannot (the file that was there is then left as it was).
  virtual bool saveTheImage(const fenk_image_2d_of<vxl_byte>& image, const std::string& path,
                            const std::string& format_name) = 0;
  //: "trov_image_io".
  virtual std::string is_a() const;
  //: True for "trov_image_io" (derived classes add their own names).
  virtual bool is_class(const std::string& name) const;
  virtual trov_image_io* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

 protected:
  trov_image_io(const trov_image_io&) = default;
  trov_image_io& operator=(const trov_image_io&) = default;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<trov_image_io> (the system adds none).
void vsl_add_to_binary_loader(const trov_image_io& b);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_image_io* b);
//: Through vsl_binary_loader<trov_image_io>.
void vsl_b_read(vsl_b_istream& bfs, trov_image_io*& b);
//: Class name, ": " and the summary, indented.
std::ostream& operator<<(std::ostream& os, const trov_image_io& b);
//: As above, or "No trov_image_io defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_image_io* b);
void vsl_print_summary(std::ostream& os, const trov_image_io* b);

#endif // trov_image_io_h_
