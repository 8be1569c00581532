#ifndef gasq_vector_compressor_builder_h_
#define gasq_vector_compressor_builder_h_
//:
// \file
// \brief Base class of the builders that choose a compressor from training vectors.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class gasq_vector_compressor;
template <class T>
class ozb_data_wrapper;

//: Fills a compressor from training vectors. Persisted through
// vsl_binary_loader<gasq_vector_compressor_builder> (no prototype is registered by the library).
class gasq_vector_compressor_builder
{
 public:
  virtual ~gasq_vector_compressor_builder();

  //: A new, empty compressor of the kind this builder fills; the caller owns it.
  virtual gasq_vector_compressor* new_compressor() const = 0;

  //: Fills compressor from the vectors of data so that it keeps a proportion fraction of their
  // variance.
  virtual void build(gasq_vector_compressor& compressor, ozb_data_wrapper<vnl_vector<double>>& data,
                     double fraction) const = 0;

  //: Name of the class.
  virtual std::string is_a() const = 0;
  //: True when s names this class.
  virtual bool is_class(const std::string& s) const = 0;
  //: A copy, owned by the caller.
  virtual gasq_vector_compressor_builder* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<gasq_vector_compressor_builder>.
void vsl_add_to_binary_loader(const gasq_vector_compressor_builder& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const gasq_vector_compressor_builder& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, gasq_vector_compressor_builder& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const gasq_vector_compressor_builder* b);
//: Reads a polymorphic pointer through vsl_binary_loader<gasq_vector_compressor_builder>.
void vsl_b_read(vsl_b_istream& bfs, gasq_vector_compressor_builder*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const gasq_vector_compressor_builder& b);
//: Prints the summary of b, or "No gasq_vector_compressor_builder defined." when null.
void vsl_print_summary(std::ostream& os, const gasq_vector_compressor_builder* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const gasq_vector_compressor_builder& b);
//: As above, or "No gasq_vector_compressor_builder defined." when b is null.
std::ostream& operator<<(std::ostream& os, const gasq_vector_compressor_builder* b);

#endif // gasq_vector_compressor_builder_h_
