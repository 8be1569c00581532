#ifndef zelk_vector_normaliser_h_
#define zelk_vector_normaliser_h_
//:
// \file
// \brief Base class of the operations that map the values of a vector into a range.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;

//: Transforms a texture vector in place before it is written into an image. The texture
// instance's reconstruction hands it the texture in the texture-model frame when in_model_frame()
// is true, else the texture in the image frame. No record of the system holds one; it is persisted
// only through vsl_binary_loader<zelk_vector_normaliser>.
class zelk_vector_normaliser
{
 public:
  virtual ~zelk_vector_normaliser();

  //: True when meant for textures in the texture-model frame, false for the image frame.
  virtual bool in_model_frame() const = 0;

  //: Transforms v in place.
  virtual void apply(vnl_vector<double>& v) const = 0;

  //: Name of the class ("zelk_vector_normaliser" for the base).
  virtual std::string is_a() const;

  //: A copy, owned by the caller.
  virtual zelk_vector_normaliser* clone() const = 0;

  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<zelk_vector_normaliser>.
void vsl_add_to_binary_loader(const zelk_vector_normaliser& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const zelk_vector_normaliser& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, zelk_vector_normaliser& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const zelk_vector_normaliser* b);
//: Reads a polymorphic pointer through vsl_binary_loader<zelk_vector_normaliser>.
void vsl_b_read(vsl_b_istream& bfs, zelk_vector_normaliser*& b);

//: Prints the class name, ": " and the summary one indentation level deeper.
void vsl_print_summary(std::ostream& os, const zelk_vector_normaliser& b);
//: As above, or the indentation and "No zelk_vector_normaliser defined." when null.
void vsl_print_summary(std::ostream& os, const zelk_vector_normaliser* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const zelk_vector_normaliser& b);
//: As above, or "No zelk_vector_normaliser defined." when b is null.
std::ostream& operator<<(std::ostream& os, const zelk_vector_normaliser* b);

#endif // zelk_vector_normaliser_h_
