#ifndef trov_mram_builder_base_h_
#define trov_mram_builder_base_h_
// trov_mram_builder_base: creates a multi-resolution model and trains every level of it from the
// examples of a training set.

#include <iosfwd>
#include <string>

#include "trov_training_fwd.h"

class vsl_b_ostream;
class vsl_b_istream;
class trov_mr_app_model_base;

class trov_mram_builder_base
{
 public:
  trov_mram_builder_base() = default;
  trov_mram_builder_base(const trov_mram_builder_base&) = default;
  trov_mram_builder_base& operator=(const trov_mram_builder_base&) = default;
  virtual ~trov_mram_builder_base();

  //: A new empty model of the multi-resolution class this builder builds (owned by the caller).
  virtual trov_mr_app_model_base* new_model() const = 0;
  //: Sets the model up and trains every level from the examples data walks. Returns false when
  //  the examples cannot give a model (too few usable ones): the builder has then said why on the
  //  error stream, and the model is as it was.
  virtual bool build(trov_mr_app_model_base& model, trov_marked_images& data) = 0;

  //: "trov_mram_builder_base" here.
  virtual std::string is_a() const = 0;
  virtual trov_mram_builder_base* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<trov_mram_builder_base>.
void vsl_add_to_binary_loader(const trov_mram_builder_base& b);

void vsl_b_write(vsl_b_ostream& bfs, const trov_mram_builder_base& b);
void vsl_b_read(vsl_b_istream& bfs, trov_mram_builder_base& b);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_mram_builder_base* b);
//: Through the loader: the class named in the stream, or null for "VSL_NULL_PTR".
void vsl_b_read(vsl_b_istream& bfs, trov_mram_builder_base*& b);

//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_mram_builder_base& b);
//: As above, or "No trov_mram_builder_base defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_mram_builder_base* b);
void vsl_print_summary(std::ostream& os, const trov_mram_builder_base& b);
void vsl_print_summary(std::ostream& os, const trov_mram_builder_base* b);

#endif // trov_mram_builder_base_h_
