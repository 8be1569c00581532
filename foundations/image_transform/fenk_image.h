#ifndef fenk_image_h_
#define fenk_image_h_
// Abstract base of images that carry a world-to-image transform.

#include <iosfwd>
#include <string>
#include <vector>

class vsl_b_ostream;
class vsl_b_istream;

class fenk_image
{
 public:
  //: Same view of the same pixels and same transform (images of one class only;
  //  use operator== when the classes may differ).
  virtual bool equals(const fenk_image& other) const = 0;

  virtual ~fenk_image();

  //: Number of image dimensions.
  virtual unsigned n_dims() const = 0;

  //: Size along each dimension.
  virtual std::vector<unsigned> image_size() const = 0;

  //: World bounding box of the image (low and high corner).
  virtual void world_bounds(std::vector<double>& b_lo, std::vector<double>& b_hi) const = 0;

  //: Name of the class ("fenk_image" here).
  virtual std::string is_a() const = 0;

  //: True when this is, or derives from, the named class.
  virtual bool is_class(const std::string& name) const = 0;

  virtual fenk_image* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  //: Summary with every pixel value.
  virtual void print_all(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  //: False for images of different classes, else equals(other).
  bool operator==(const fenk_image& other) const;
};

//: Add a prototype to the loader of fenk_image (none is registered by the system).
void vsl_add_to_binary_loader(const fenk_image& b);

void vsl_b_write(vsl_b_ostream& bfs, const fenk_image& b);
void vsl_b_read(vsl_b_istream& bfs, fenk_image& b);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const fenk_image* b);
//: Through vsl_binary_loader<fenk_image>.
void vsl_b_read(vsl_b_istream& bfs, fenk_image*& b);

void vsl_print_summary(std::ostream& os, const fenk_image& b);
std::ostream& operator<<(std::ostream& os, const fenk_image& b);
std::ostream& operator<<(std::ostream& os, const fenk_image* b);

#endif // fenk_image_h_
