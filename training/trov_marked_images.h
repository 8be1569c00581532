#ifndef trov_marked_images_h_
#define trov_marked_images_h_
//:
// \file
// \brief Interface through which model builders and the command-line tool walk the examples of a
// training set: an index over the examples and, for the current example, its points and image.

#include <iosfwd>
#include <string>
#include <vector>
#include <vxl_config.h>

class trov_points;
template <class T>
class fenk_image_2d_of;

class trov_marked_images
{
 public:
  trov_marked_images() = default;
  virtual ~trov_marked_images();

  //: Number of examples.
  virtual int size() const = 0;
  //: Image of the current example.
  virtual const fenk_image_2d_of<vxl_byte>& image() = 0;
  //: Point set of the current example.
  virtual const trov_points& points() = 0;
  //: Per-point flags of the current example.
  virtual const std::vector<bool>& point_flags() = 0;
  //: Whether the current example has points.
  virtual bool points_present() = 0;
  //: Back to the first example.
  virtual void reset() = 0;
  //: Advances; true while the new index is below size().
  virtual bool next() = 0;
  //: Current index.
  virtual int index() const = 0;
  //: Makes example i current.
  virtual void set_index(int i) = 0;
  //: Image-file name of the current example, as listed.
  virtual std::string image_file_name() const = 0;
  //: Points-file name of the current example, as listed.
  virtual std::string points_file_name() const = 0;
  virtual std::string is_a() const = 0;
  virtual trov_marked_images* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;

 protected:
  trov_marked_images(const trov_marked_images&) = default;
  trov_marked_images& operator=(const trov_marked_images&) = default;
};

//: Class name, ": " and the summary, indented.
std::ostream& operator<<(std::ostream& os, const trov_marked_images& b);
//: As above, or "No trov_marked_images defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_marked_images* b);

#endif // trov_marked_images_h_
