/*
 * Supplies the image reader's base name and class test, and its stream functions; pointer reads go
 * through this class's loader and work only for classes whose prototypes were added.
 */
#include "trov_image_io.h"

#include <ostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_image_io::~trov_image_io() = default;

std::string trov_image_io::is_a() const { return "trov_image_io"; }

// An exact comparison: a name that differs only in case, or has extra characters, gives false.
bool trov_image_io::is_class(const std::string& name) const { return name == "trov_image_io"; }

void vsl_add_to_binary_loader(const trov_image_io& b) { vsl_binary_loader<trov_image_io>::instance().add(b); }

// A null pointer is written as a null record, which a pointer read turns back into null.
void vsl_b_write(vsl_b_ostream& bfs, const trov_image_io* b) { vsl_b_write_polymorphic(bfs, b); }

void vsl_b_read(vsl_b_istream& bfs, trov_image_io*& b)
{
  vsl_binary_loader<trov_image_io>::instance().load_object(bfs, b);
}

std::ostream& operator<<(std::ostream& os, const trov_image_io& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_image_io* b)
{
  if (b != nullptr)
    return os << *b;
  return os << "No trov_image_io defined.";
}

void vsl_print_summary(std::ostream& os, const trov_image_io* b) { os << b; }

VSL_BINARY_LOADER_INSTANTIATE(trov_image_io);
