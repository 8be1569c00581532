#ifndef trov_app_model_base_h_
#define trov_app_model_base_h_
// trov_app_model_base: the single-level model (a shape model, or the appearance model of one
// pyramid level) through which models are stored and bound to instances.
//
// A model held by value is written as its bare record (b_write); one held through a pointer is
// written with its class name in front, and read back through vsl_binary_loader<trov_app_model_base>.

#include <iosfwd>
#include <string>

#include <vsl/vsl_binary_io.h>

class trov_app_model_base
{
 public:
  trov_app_model_base() = default;
  trov_app_model_base(const trov_app_model_base&) = default;
  trov_app_model_base& operator=(const trov_app_model_base&) = default;
  virtual ~trov_app_model_base();

  //: Class name ("trov_app_model_base" names the base).
  virtual std::string is_a() const = 0;
  //: A new deep copy, owned by the caller.
  virtual trov_app_model_base* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: The record of a model held by reference (no class name).
void vsl_b_write(vsl_b_ostream& bfs, const trov_app_model_base& m);
void vsl_b_read(vsl_b_istream& bfs, trov_app_model_base& m);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_app_model_base* m);
//: Read through vsl_binary_loader<trov_app_model_base>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_app_model_base*& m);
//: Add a clone of m to the prototypes of vsl_binary_loader<trov_app_model_base>.
void vsl_add_to_binary_loader(const trov_app_model_base& m);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_app_model_base& m);
//: As above, or "No trov_app_model_base defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_app_model_base* m);
void vsl_print_summary(std::ostream& os, const trov_app_model_base& m);
void vsl_print_summary(std::ostream& os, const trov_app_model_base* m);

#endif // trov_app_model_base_h_
