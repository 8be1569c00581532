/*
 * Supplies the builder base's class name and the free functions around it. Plain reads and writes
 * forward to the virtual b_read and b_write. Pointers go through
 * vsl_binary_loader<xulp_builder_base>, which can only rebuild a class whose prototype was first
 * registered with vsl_add_to_binary_loader. Printing wraps the virtual print_summary in the class
 * name and one level of indentation.
 */
#include "xulp_builder_base.h"

#include <iostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

xulp_builder_base::~xulp_builder_base() = default;

std::string xulp_builder_base::is_a() const
{
  return "xulp_builder_base";
}

bool xulp_builder_base::is_class(const std::string& s) const
{
  // This matches only its own name; derived classes test their own name and then fall back to
  // this.
  return s == "xulp_builder_base";
}

void vsl_add_to_binary_loader(const xulp_builder_base& b)
{
  vsl_binary_loader<xulp_builder_base>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const xulp_builder_base& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, xulp_builder_base& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const xulp_builder_base* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, xulp_builder_base*& b)
{
  vsl_binary_loader<xulp_builder_base>::instance().load_object(bfs, b);
}

std::ostream& operator<<(std::ostream& os, const xulp_builder_base& b)
{
  os << b.is_a() << ": ";
  // The indentation is raised only while the summary prints and restored before returning.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const xulp_builder_base* b)
{
  // A null pointer prints a fixed message instead of being dereferenced.
  if (b)
    return os << *b;
  return os << "No xulp_builder_base defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(xulp_builder_base);
