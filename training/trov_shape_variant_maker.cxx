/*
 * Gives the abstract shape-variant maker its stream operations. The reference forms pass straight
 * to the object's own b_write and b_read. The pointer forms go through the polymorphic writer and
 * the binary loader, which rebuild an object from a registered prototype whose class name is in
 * the stream. Printing writes is_a() and then the summary, one indentation step deeper.
 */
#include "trov_shape_variant_maker.h"

#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_shape_variant_maker::~trov_shape_variant_maker() = default;

std::string trov_shape_variant_maker::is_a() const { return "trov_shape_variant_maker"; }

void vsl_add_to_binary_loader(const trov_shape_variant_maker& m)
{
  vsl_binary_loader<trov_shape_variant_maker>::instance().add(m);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_variant_maker& m) { m.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_variant_maker& m) { m.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_variant_maker* m) { vsl_b_write_polymorphic(bfs, m); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_variant_maker*& m)
{
  vsl_binary_loader<trov_shape_variant_maker>::instance().load_object(bfs, m);
}

std::ostream& operator<<(std::ostream& os, const trov_shape_variant_maker& m)
{
  os << m.is_a() << ": ";
  vsl_indent_inc(os);
  m.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_shape_variant_maker* m)
{
  if (m != nullptr)
    return os << *m;
  return os << "No trov_shape_variant_maker defined.";
}

void vsl_print_summary(std::ostream& os, const trov_shape_variant_maker* m) { os << m; }

// Defines the loader singleton that vsl_add_to_binary_loader fills and the pointer vsl_b_read
// draws from.
VSL_BINARY_LOADER_INSTANTIATE(trov_shape_variant_maker);
