#ifndef ozb_data_collector_base_h_
#define ozb_data_collector_base_h_
// Abstract base of the objects that collect samples during model building.

#include <iosfwd>
#include <string>

class vsl_b_ostream;
class vsl_b_istream;

//: Abstract data collector. Pointers to collectors are written as the class name and the record
// (or "VSL_NULL_PTR") and read through vsl_binary_loader<ozb_data_collector_base>; only
// registered classes can be read.
class ozb_data_collector_base
{
 public:
  virtual ~ozb_data_collector_base() = default;

  //: "ozb_data_collector_base".
  virtual std::string is_a() const;

  //: True for "ozb_data_collector_base" only.
  virtual bool is_class(const std::string& s) const;

  virtual ozb_data_collector_base* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Add a clone of b to the prototypes of the collector loader.
void vsl_add_to_binary_loader(const ozb_data_collector_base& b);

//: Class name and record, or "VSL_NULL_PTR" for none.
void vsl_b_write(vsl_b_ostream& bfs, const ozb_data_collector_base* b);

//: Reads a collector of a registered class, or null for "VSL_NULL_PTR". An unknown class name is
// reported by the loader, the stream goes bad and b is left null.
void vsl_b_read(vsl_b_istream& bfs, ozb_data_collector_base*& b);

void vsl_b_write(vsl_b_ostream& bfs, const ozb_data_collector_base& b);
void vsl_b_read(vsl_b_istream& bfs, ozb_data_collector_base& b);

//: The class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const ozb_data_collector_base& b);

//: As above, or "No ozb_data_collector_base defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const ozb_data_collector_base* b);

void vsl_print_summary(std::ostream& os, const ozb_data_collector_base& b);
void vsl_print_summary(std::ostream& os, const ozb_data_collector_base* b);

#endif // ozb_data_collector_base_h_
