#ifndef fenk_image_pyramid_builder_h_
#define fenk_image_pyramid_builder_h_
// Abstract builder of image pyramids.

#include <iosfwd>
#include <string>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image;
class fenk_image_pyramid;

class fenk_image_pyramid_builder
{
 public:
  virtual ~fenk_image_pyramid_builder();

  //: A new, empty pyramid of the kind this builder fills (owned by the caller).
  virtual fenk_image_pyramid* new_image_pyramid() const = 0;

  //: Largest number of levels to build.
  virtual void setMaxLevels(int max_l) = 0;
  virtual int max_levels() const = 0;

  //: Fill the pyramid from a base image.
  virtual void build(fenk_image_pyramid& image_pyr, const fenk_image& image) const = 0;

  //: Add the missing levels on top of an existing level 0.
  virtual void extend(fenk_image_pyramid& image_pyr) const = 0;

  //: Ratio of pixel widths between successive levels.
  virtual double scale_step() const = 0;

  //: "fenk_image_pyramid_builder" here.
  virtual std::string is_a() const = 0;
  virtual bool is_class(const std::string& name) const = 0;
  virtual fenk_image_pyramid_builder* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Add a prototype to vsl_binary_loader<fenk_image_pyramid_builder>.
void vsl_add_to_binary_loader(const fenk_image_pyramid_builder& b);

void vsl_b_write(vsl_b_ostream& bfs, const fenk_image_pyramid_builder& b);
void vsl_b_read(vsl_b_istream& bfs, fenk_image_pyramid_builder& b);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const fenk_image_pyramid_builder* b);
//: Through the loader: the class named in the stream, or null for "VSL_NULL_PTR".
void vsl_b_read(vsl_b_istream& bfs, fenk_image_pyramid_builder*& b);

void vsl_print_summary(std::ostream& os, const fenk_image_pyramid_builder& b);
std::ostream& operator<<(std::ostream& os, const fenk_image_pyramid_builder& b);
std::ostream& operator<<(std::ostream& os, const fenk_image_pyramid_builder* b);

#endif // fenk_image_pyramid_builder_h_
