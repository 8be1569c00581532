/*
 * Supplies the base class's name checks, the stream functions and printing for collectors.
 * Pointers are written polymorphically and read back through the singleton loader for this base,
 * which must hold a prototype of each class, added with vsl_add_to_binary_loader. The reference
 * forms call the virtual b_write and b_read directly.
 */
#include "ozb_data_collector_base.h"

#include <ostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

std::string ozb_data_collector_base::is_a() const
{
  return "ozb_data_collector_base";
}

bool ozb_data_collector_base::is_class(const std::string& s) const
{
  return s == "ozb_data_collector_base";
}

void vsl_add_to_binary_loader(const ozb_data_collector_base& b)
{
  vsl_binary_loader<ozb_data_collector_base>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const ozb_data_collector_base* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, ozb_data_collector_base*& b)
{
  vsl_binary_loader<ozb_data_collector_base>::instance().load_object(bfs, b);
}

void vsl_b_write(vsl_b_ostream& bfs, const ozb_data_collector_base& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, ozb_data_collector_base& b)
{
  b.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const ozb_data_collector_base& b)
{
  os << b.is_a() << ": ";
  // Raising the indent around print_summary makes summary lines written with vsl_indent sit one
  // level under the class name.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const ozb_data_collector_base* b)
{
  if (b)
    return os << *b;
  return os << "No ozb_data_collector_base defined.";
}

void vsl_print_summary(std::ostream& os, const ozb_data_collector_base& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const ozb_data_collector_base* b)
{
  os << b;
}

VSL_BINARY_LOADER_INSTANTIATE(ozb_data_collector_base);
