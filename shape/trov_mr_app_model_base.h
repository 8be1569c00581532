#ifndef trov_mr_app_model_base_h_
#define trov_mr_app_model_base_h_
// trov_mr_app_model_base: a multi-resolution model, one single-level model per level of an image
// pyramid. It owns the image-pyramid builder, the points-pyramid builder and the level changer
// that such a model needs, and keeps the level changer pointed at its own points-pyramid builder
// after every set, copy and read.
//
// Derived classes write their own version first and then call the base's b_write; their b_read
// reads their version and then calls the base's b_read (likewise print_summary). The base record:
//   short 1; image-pyramid builder, points-pyramid builder, level changer, each as a polymorphic
//   pointer (class name and record, or "VSL_NULL_PTR").

#include <iosfwd>
#include <string>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image_pyramid_builder;
class trov_app_model_base;
class trov_ami_level_changer;
class trov_points_pyramid_builder;

class trov_mr_app_model_base
{
 public:
  //: The single-level model of level L.
  virtual trov_app_model_base& level(int L) = 0;
  virtual const trov_app_model_base& level(int L) const = 0;

  virtual ~trov_mr_app_model_base();

  //: The points-pyramid builder held (aborts when there is none). Virtual so that a derived
  //  model may answer with a builder held elsewhere.
  virtual const trov_points_pyramid_builder& pointsPyrBuilder() const;

  //: Lowest and highest valid level.
  virtual int min_level() const = 0;
  virtual int max_level() const = 0;

  //: "trov_mr_app_model_base" here.
  virtual std::string is_a() const = 0;
  virtual trov_mr_app_model_base* clone() const = 0;
  //: A line break, then the three owned objects in pointer form, one per line, each after the
  //  indentation; no line break after the last.
  virtual void print_summary(std::ostream& os) const;
  //: The base record.
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the base record (version 1 only; another version is reported and puts the
  //  stream into its bad state) and links the level changer
  //  to the points-pyramid builder read. A record that fails to read leaves the stream failed
  //  and the three objects as they were.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 1; }

  //: Replaces the image-pyramid builder by a clone of b.
  void setImagePyrBuilder(const fenk_image_pyramid_builder& b);
  //: Replaces the points-pyramid builder by a clone of b and links the level changer to it.
  void setPointsPyrBuilder(const trov_points_pyramid_builder& b);
  //: Replaces the level changer by a clone of c and links it to the points-pyramid builder.
  void setLevelChanger(const trov_ami_level_changer& c);

  //: The image-pyramid builder (aborts when there is none).
  const fenk_image_pyramid_builder& imagePyrBuilder() const;
  //: The level changer (aborts when there is none).
  const trov_ami_level_changer& levelChanger() const;
  trov_ami_level_changer& levelChanger();

  //: True when the object is held.
  bool has_image_pyr_builder() const { return image_pyr_builder_ != nullptr; }
  bool has_points_pyr_builder() const { return points_pyr_builder_ != nullptr; }
  bool has_level_changer() const { return level_changer_ != nullptr; }

  //: max_level() - min_level() + 1.
  int n_levels() const { return max_level() - min_level() + 1; }

  //: Reads the model (b_read) from a binary file. False when path is not a regular file (a FIFO,
  //  a device, a directory), the file cannot be opened as a binary stream or the read leaves the
  //  stream failed. Memory that runs out, the memory to open the file included, gives
  //  std::bad_alloc.
  bool read_from_file(const std::string& path);
  //: Writes the model (b_write) to a binary file, whole or not at all: under a temporary name
  //  beside it, renamed over it when complete (ozb_write_file_whole). False when the file cannot
  //  be opened, the write or its closing fails, or it cannot be put in place; the file that was
  //  there is then as it was. Memory that runs out, also where the file is opened (ENOMEM), gives
  //  std::bad_alloc, with the file as it was.
  bool write_to_file(const std::string& path) const;

 protected:
  //: No objects held.
  trov_mr_app_model_base() = default;
  //: Clones of the other's objects, linked.
  trov_mr_app_model_base(const trov_mr_app_model_base& that);
  trov_mr_app_model_base& operator=(const trov_mr_app_model_base& that);

  //: Exchanges the three objects with those of that (the links travel with them).
  void swap_base(trov_mr_app_model_base& that);

 private:
  void release();
  void link();

  fenk_image_pyramid_builder* image_pyr_builder_ = nullptr;
  trov_points_pyramid_builder* points_pyr_builder_ = nullptr;
  trov_ami_level_changer* level_changer_ = nullptr;
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_mr_app_model_base& m);
void vsl_b_read(vsl_b_istream& bfs, trov_mr_app_model_base& m);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_mr_app_model_base* m);
//: Through vsl_binary_loader<trov_mr_app_model_base>: the class named in the stream, or null for
//  "VSL_NULL_PTR".
void vsl_b_read(vsl_b_istream& bfs, trov_mr_app_model_base*& m);
//: Adds a clone of m to the prototypes of vsl_binary_loader<trov_mr_app_model_base>.
void vsl_add_to_binary_loader(const trov_mr_app_model_base& m);

//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_mr_app_model_base& m);
//: As above, or "No trov_mr_app_model_base defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_mr_app_model_base* m);
void vsl_print_summary(std::ostream& os, const trov_mr_app_model_base& m);
void vsl_print_summary(std::ostream& os, const trov_mr_app_model_base* m);

#endif // trov_mr_app_model_base_h_
