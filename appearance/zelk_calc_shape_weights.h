#ifndef zelk_calc_shape_weights_h_
#define zelk_calc_shape_weights_h_
//:
// \file
// \brief Base class of the calculators of the weights of the shape parameters in the combined
// vectors of an appearance model.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class trov_shape_model;
class zelk_texture_model;

//: Computes the weight vector w by which an appearance model multiplies the shape parameters,
// element by element, before joining them with the texture parameters (see zelk_app_model).
// The single-level appearance builder calls it once per level, after the level's texture model is
// built. Held through pointers and stored as the class name and the record.
class zelk_calc_shape_weights
{
 public:
  virtual ~zelk_calc_shape_weights();

  //: Fills w with one weight per parameter of shape_model, for the texture model texture_model.
  // False, with a message on the error stream, when the weights cannot be computed (w is then
  // undefined).
  virtual bool calcWeights(vnl_vector<double>& w, const trov_shape_model& shape_model,
                           const zelk_texture_model& texture_model) = 0;

  //: Name of the class ("zelk_calc_shape_weights" for the base).
  virtual std::string is_a() const;
  //: A copy, owned by the caller.
  virtual zelk_calc_shape_weights* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<zelk_calc_shape_weights>.
void vsl_add_to_binary_loader(const zelk_calc_shape_weights& b);

void vsl_b_write(vsl_b_ostream& bfs, const zelk_calc_shape_weights& b);
void vsl_b_read(vsl_b_istream& bfs, zelk_calc_shape_weights& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const zelk_calc_shape_weights* b);
//: Reads a polymorphic pointer through vsl_binary_loader<zelk_calc_shape_weights>.
void vsl_b_read(vsl_b_istream& bfs, zelk_calc_shape_weights*& b);

//: Prints the class name, ": " and the summary one indentation level deeper.
void vsl_print_summary(std::ostream& os, const zelk_calc_shape_weights& b);
//: As above, or the indentation and "No zelk_calc_shape_weights defined." when null.
void vsl_print_summary(std::ostream& os, const zelk_calc_shape_weights* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const zelk_calc_shape_weights& b);
//: As above, or "No zelk_calc_shape_weights defined." when b is null.
std::ostream& operator<<(std::ostream& os, const zelk_calc_shape_weights* b);

#endif // zelk_calc_shape_weights_h_
