#ifndef trov_ami_level_changer_h_
#define trov_ami_level_changer_h_
// trov_ami_level_changer: moves a model instance from one level of a multi-resolution model to
// another. The multi-resolution model that owns a changer links it to the model's points-pyramid
// builder (not owned by the changer) after every set, copy and read.

#include <iosfwd>
#include <string>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image_pyramid;
class trov_app_model_instance_base;
class trov_points_pyramid_builder;

class trov_ami_level_changer
{
 public:
  trov_ami_level_changer() = default;
  trov_ami_level_changer(const trov_ami_level_changer&) = default;
  trov_ami_level_changer& operator=(const trov_ami_level_changer&) = default;
  virtual ~trov_ami_level_changer();

  //: Whether a level change may alter the destination's mean.
  virtual void set_allow_mean_changes(bool allow) = 0;
  //: The builder used to move points between levels (not owned).
  virtual void setPointsPyrBuilder(const trov_points_pyramid_builder* builder) = 0;
  virtual const trov_points_pyramid_builder* pointsPyrBuilder() const = 0;
  //: Makes dest, bound to the model of dest_level, describe the same object as src at src_level.
  //  The image pyramid is there for changers that sample the image.
  virtual void change_level(trov_app_model_instance_base& dest, int dest_level,
                            const trov_app_model_instance_base& src, int src_level,
                            const fenk_image_pyramid& image_pyramid) const = 0;

  //: "trov_ami_level_changer" here.
  virtual std::string is_a() const = 0;
  virtual trov_ami_level_changer* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: Adds a clone of c to the prototypes of vsl_binary_loader<trov_ami_level_changer>.
void vsl_add_to_binary_loader(const trov_ami_level_changer& c);

void vsl_b_write(vsl_b_ostream& bfs, const trov_ami_level_changer& c);
void vsl_b_read(vsl_b_istream& bfs, trov_ami_level_changer& c);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_ami_level_changer* c);
//: Through the loader: the class named in the stream, or null for "VSL_NULL_PTR".
void vsl_b_read(vsl_b_istream& bfs, trov_ami_level_changer*& c);

//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_ami_level_changer& c);
//: As above, or "No trov_ami_level_changer defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_ami_level_changer* c);
void vsl_print_summary(std::ostream& os, const trov_ami_level_changer& c);
void vsl_print_summary(std::ostream& os, const trov_ami_level_changer* c);

#endif // trov_ami_level_changer_h_
