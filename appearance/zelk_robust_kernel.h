#ifndef zelk_robust_kernel_h_
#define zelk_robust_kernel_h_
//:
// \file
// \brief Base class of the kernels that suppress outlying elements of a vector.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;

//: Suppresses outlying elements of a vector, in place. The library registers the kernels with
// vsl_binary_loader<zelk_robust_kernel> but applies none itself.
class zelk_robust_kernel
{
 public:
  virtual ~zelk_robust_kernel();

  //: Prepares the kernel for the vectors that follow, from a sample vector.
  virtual void prepare(const vnl_vector<double>& v) = 0;

  //: Transforms v in place.
  virtual void apply(vnl_vector<double>& v) const = 0;

  //: Name of the class ("zelk_robust_kernel" for the base).
  virtual std::string is_a() const;

  //: A copy, owned by the caller.
  virtual zelk_robust_kernel* clone() const = 0;

  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<zelk_robust_kernel>.
void vsl_add_to_binary_loader(const zelk_robust_kernel& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const zelk_robust_kernel& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, zelk_robust_kernel& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const zelk_robust_kernel* b);
//: Reads a polymorphic pointer through vsl_binary_loader<zelk_robust_kernel>.
void vsl_b_read(vsl_b_istream& bfs, zelk_robust_kernel*& b);

//: Prints the class name, ": " and the summary one indentation level deeper.
void vsl_print_summary(std::ostream& os, const zelk_robust_kernel& b);
//: As above, or the indentation and "No zelk_robust_kernel defined." when null.
void vsl_print_summary(std::ostream& os, const zelk_robust_kernel* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const zelk_robust_kernel& b);
//: As above, or "No zelk_robust_kernel defined." when b is null.
std::ostream& operator<<(std::ostream& os, const zelk_robust_kernel* b);

#endif // zelk_robust_kernel_h_
