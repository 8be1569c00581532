#ifndef trov_shape_variant_maker_h_
#define trov_shape_variant_maker_h_
//:
// \file
// \brief Interface of the objects that make synthetic shapes around a mean shape, which the
// shape-model builder adds to its training shapes. No concrete maker is part of the library, so no
// prototype is registered: a stream naming a maker can be read only once a program registers one.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class trov_points;

class trov_shape_variant_maker
{
 public:
  virtual ~trov_shape_variant_maker();

  //: Configures the maker from the words that follow its name in a training-set description
  //  (the description's shape_variant_args); false when they do not configure it.
  virtual bool set_from_args(const std::vector<std::string>& args) = 0;

  //: How many variants make_variants makes.
  virtual unsigned n_variants() const = 0;

  //: variants holds n_variants() empty vectors; each becomes the coordinate vector of one variant
  //  of mean, in the layout of mean's point set.
  virtual void make_variants(std::vector<vnl_vector<double>>& variants, const trov_points& mean) = 0;

  //: "trov_shape_variant_maker" here.
  virtual std::string is_a() const = 0;
  virtual trov_shape_variant_maker* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: Adds a clone of m to the prototypes of vsl_binary_loader<trov_shape_variant_maker>.
void vsl_add_to_binary_loader(const trov_shape_variant_maker& m);

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_variant_maker& m);
void vsl_b_read(vsl_b_istream& bfs, trov_shape_variant_maker& m);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_variant_maker* m);
//: Through vsl_binary_loader<trov_shape_variant_maker>: the class named in the stream, or null for
//  "VSL_NULL_PTR".
void vsl_b_read(vsl_b_istream& bfs, trov_shape_variant_maker*& m);

//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_shape_variant_maker& m);
//: As above, or "No trov_shape_variant_maker defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_shape_variant_maker* m);
void vsl_print_summary(std::ostream& os, const trov_shape_variant_maker* m);

#endif // trov_shape_variant_maker_h_
