/*
 * Gives the zelk_calc_shape_weights hierarchy its class name, binary I/O and printing. The
 * reference forms forward to the virtual b_write and b_read. The pointer forms write the class
 * name and record, and read back through vsl_binary_loader, so each concrete class must be added
 * with vsl_add_to_binary_loader before its pointers can be read.
 */
#include "zelk_calc_shape_weights.h"

#include <iostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

zelk_calc_shape_weights::~zelk_calc_shape_weights() = default;

std::string zelk_calc_shape_weights::is_a() const
{
  return "zelk_calc_shape_weights";
}

void vsl_add_to_binary_loader(const zelk_calc_shape_weights& b)
{
  vsl_binary_loader<zelk_calc_shape_weights>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_calc_shape_weights& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_calc_shape_weights& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_calc_shape_weights* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_calc_shape_weights*& b)
{
  // The loader reads the class name and builds the object from the matching registered prototype.
  vsl_binary_loader<zelk_calc_shape_weights>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const zelk_calc_shape_weights& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const zelk_calc_shape_weights* b)
{
  // The null case here is indented, unlike the null case of operator<<.
  if (b)
    os << *b;
  else
    os << vsl_indent() << "No zelk_calc_shape_weights defined.";
}

std::ostream& operator<<(std::ostream& os, const zelk_calc_shape_weights& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_calc_shape_weights* b)
{
  if (b)
    return os << *b;
  return os << "No zelk_calc_shape_weights defined.";
}

// This instantiates vsl_binary_loader for this base class, which the pointer reads above need.
VSL_BINARY_LOADER_INSTANTIATE(zelk_calc_shape_weights);
