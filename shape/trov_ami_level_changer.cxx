/*
 * Holds the base class's destructor and name, and the free functions that write, read, register
 * and print level changers. Each of them forwards to the virtual b_write, b_read or print_summary
 * of the object's own class.
 */
#include "trov_ami_level_changer.h"

#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_ami_level_changer::~trov_ami_level_changer() = default;

std::string trov_ami_level_changer::is_a() const { return "trov_ami_level_changer"; }

void vsl_add_to_binary_loader(const trov_ami_level_changer& b)
{
  vsl_binary_loader<trov_ami_level_changer>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_ami_level_changer& b) { b.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_ami_level_changer& b) { b.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_ami_level_changer* b) { vsl_b_write_polymorphic(bfs, b); }

// The loader picks the registered prototype whose is_a() matches the class name in the stream,
// clones it and lets the clone read its own record.
void vsl_b_read(vsl_b_istream& bfs, trov_ami_level_changer*& b)
{
  vsl_binary_loader<trov_ami_level_changer>::instance().load_object(bfs, b);
}

std::ostream& operator<<(std::ostream& os, const trov_ami_level_changer& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_ami_level_changer* b)
{
  if (b == nullptr)
    return os << "No trov_ami_level_changer defined.";
  return os << *b;
}

void vsl_print_summary(std::ostream& os, const trov_ami_level_changer& b) { os << b; }

void vsl_print_summary(std::ostream& os, const trov_ami_level_changer* b) { os << b; }

VSL_BINARY_LOADER_INSTANTIATE(trov_ami_level_changer);
