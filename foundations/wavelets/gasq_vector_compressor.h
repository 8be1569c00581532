#ifndef gasq_vector_compressor_h_
#define gasq_vector_compressor_h_
//:
// \file
// \brief Base class of the compressors that map a long vector to a short parameter vector.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;

//: Maps a long vector to a short parameter vector and back, losing what it does not keep.
// Compressors keep scratch space, so one object serves one caller at a time.
// Persisted through vsl_binary_loader<gasq_vector_compressor>.
class gasq_vector_compressor
{
 public:
  virtual ~gasq_vector_compressor();

  //: params := the compressed form of x.
  virtual void compress(vnl_vector<double>& params, const vnl_vector<double>& x) = 0;

  //: x := the vector that params stands for.
  virtual void decompress(vnl_vector<double>& x, const vnl_vector<double>& params) const = 0;

  //: Name of the class.
  virtual std::string is_a() const = 0;

  //: True when s names this class.
  virtual bool is_class(const std::string& s) const = 0;

  //: A copy, owned by the caller.
  virtual gasq_vector_compressor* clone() const = 0;

  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<gasq_vector_compressor>.
void vsl_add_to_binary_loader(const gasq_vector_compressor& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const gasq_vector_compressor& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, gasq_vector_compressor& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const gasq_vector_compressor* b);
//: Reads a polymorphic pointer through vsl_binary_loader<gasq_vector_compressor>.
void vsl_b_read(vsl_b_istream& bfs, gasq_vector_compressor*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const gasq_vector_compressor& b);
//: Prints the summary of b, or "No gasq_vector_compressor defined." when null.
void vsl_print_summary(std::ostream& os, const gasq_vector_compressor* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const gasq_vector_compressor& b);
//: As above, or "No gasq_vector_compressor defined." when b is null.
std::ostream& operator<<(std::ostream& os, const gasq_vector_compressor* b);

#endif // gasq_vector_compressor_h_
