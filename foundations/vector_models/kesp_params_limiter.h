#ifndef kesp_params_limiter_h_
#define kesp_params_limiter_h_
//:
// \file
// \brief Base class of the limiters that keep model parameters plausible.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class xulp_pdf_base;

//: Keeps the parameter vector of a linear model inside a plausible region of the model's
// parameter density. The limiter refers to the density without owning it; the owning model binds
// it with set_pdf (and rebinds it after every copy and read). Persisted through
// vsl_binary_loader<kesp_params_limiter>; the record carries no density.
class kesp_params_limiter
{
 public:
  virtual ~kesp_params_limiter();

  //: Binds the density (not owned; null unbinds) and recomputes the limits.
  virtual void set_pdf(const xulp_pdf_base* pdf) = 0;

  //: The bound density, or null.
  virtual const xulp_pdf_base* pdf() const = 0;

  //: Sets the acceptance probability and recomputes the limits.
  virtual void set_acceptance(double prob) = 0;

  //: Moves b, in place, into the plausible region.
  virtual void apply_limit(vnl_vector<double>& b) const = 0;

  //: Name of the class ("kesp_params_limiter" for the base).
  virtual std::string is_a() const;

  //: A copy, owned by the caller, bound to the same density.
  virtual kesp_params_limiter* clone() const = 0;

  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

 protected:
  //: Binding a limiter turns its acceptance probability into a chi-squared quantile, which refuses
  // (by aborting) anything outside [0, 1), so a stored value outside that range is damage. True
  // when prob, read from a record, lies in [0, 1); otherwise "I/O ERROR: " who, a line end,
  // "           Acceptance probability " prob " outside [0,1)" and a line end go to std::cerr, the
  // stream goes bad and the result is false.
  static bool acceptance_read_ok(vsl_b_istream& bfs, double prob, const char* who);
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<kesp_params_limiter>.
void vsl_add_to_binary_loader(const kesp_params_limiter& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const kesp_params_limiter& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, kesp_params_limiter& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const kesp_params_limiter* b);
//: Reads a polymorphic pointer through vsl_binary_loader<kesp_params_limiter>.
void vsl_b_read(vsl_b_istream& bfs, kesp_params_limiter*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const kesp_params_limiter& b);
//: Prints the summary of b, or "No kesp_params_limiter defined." when null.
void vsl_print_summary(std::ostream& os, const kesp_params_limiter* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const kesp_params_limiter& b);
//: As above, or "No kesp_params_limiter defined." when b is null.
std::ostream& operator<<(std::ostream& os, const kesp_params_limiter* b);

#endif // kesp_params_limiter_h_
