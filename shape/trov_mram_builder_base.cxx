/*
 * Supplies the shared, non-virtual side of the abstract builder of multi-resolution models: its
 * class name, polymorphic binary I/O through vsl_binary_loader, and printing as the class name
 * followed by an indented summary. Building and the class's own record are pure virtual, left to
 * derived builders.
 */
#include "trov_mram_builder_base.h"

#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_mram_builder_base::~trov_mram_builder_base() = default;

std::string trov_mram_builder_base::is_a() const { return "trov_mram_builder_base"; }

void vsl_add_to_binary_loader(const trov_mram_builder_base& b)
{
  vsl_binary_loader<trov_mram_builder_base>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_mram_builder_base& b) { b.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_mram_builder_base& b) { b.b_read(bfs); }

// Writes the class name before the record so that a derived builder can be rebuilt through a base
// pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_mram_builder_base* b) { vsl_b_write_polymorphic(bfs, b); }

void vsl_b_read(vsl_b_istream& bfs, trov_mram_builder_base*& b)
{
  // Only classes whose prototype was added with vsl_add_to_binary_loader can be read here.
  vsl_binary_loader<trov_mram_builder_base>::instance().load_object(bfs, b);
}

std::ostream& operator<<(std::ostream& os, const trov_mram_builder_base& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_mram_builder_base* b)
{
  if (b == nullptr)
    return os << "No trov_mram_builder_base defined.";
  return os << *b;
}

void vsl_print_summary(std::ostream& os, const trov_mram_builder_base& b) { os << b; }

void vsl_print_summary(std::ostream& os, const trov_mram_builder_base* b) { os << b; }

// Instantiates the loader singleton used by the pointer reader and vsl_add_to_binary_loader.
VSL_BINARY_LOADER_INSTANTIATE(trov_mram_builder_base);
