#ifndef xulp_builder_base_h_
#define xulp_builder_base_h_
//:
// \file
// \brief Base class of the builders that estimate a density from training vectors.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class xulp_pdf_base;
template <class T>
class ozb_data_wrapper;

//: Estimates a density from training vectors walked through a data wrapper.
// Persisted through vsl_binary_loader<xulp_builder_base>.
class xulp_builder_base
{
 public:
  virtual ~xulp_builder_base();

  //: An empty density of the class this builder builds; the caller owns it.
  virtual xulp_pdf_base* new_model() const = 0;

  //: Sets the minimum variance.
  virtual void set_min_var(double min_var) = 0;

  //: The minimum variance.
  virtual double min_var() const = 0;

  //: Fits model to all vectors of data.
  virtual void build(xulp_pdf_base& model, ozb_data_wrapper<vnl_vector<double>>& data) const = 0;

  //: Makes model a density at mean with the smallest allowed spread.
  virtual void build(xulp_pdf_base& model, const vnl_vector<double>& mean) const = 0;

  //: Weighted fit, one weight per vector of data.
  virtual void build(xulp_pdf_base& model, ozb_data_wrapper<vnl_vector<double>>& data,
                     const std::vector<double>& wts) const = 0;

  //: "xulp_builder_base".
  virtual std::string is_a() const;
  //: True for "xulp_builder_base".
  virtual bool is_class(const std::string& s) const;
  //: A copy, owned by the caller.
  virtual xulp_builder_base* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<xulp_builder_base>.
void vsl_add_to_binary_loader(const xulp_builder_base& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const xulp_builder_base& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, xulp_builder_base& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const xulp_builder_base* b);
//: Reads a polymorphic pointer through vsl_binary_loader<xulp_builder_base>.
void vsl_b_read(vsl_b_istream& bfs, xulp_builder_base*& b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const xulp_builder_base& b);
//: As above, or "No xulp_builder_base defined." when b is null.
std::ostream& operator<<(std::ostream& os, const xulp_builder_base* b);

#endif // xulp_builder_base_h_
