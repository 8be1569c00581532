/*
 * Supplies the non-member binary I/O and printing for the abstract points pyramid builder. Reading
 * and writing by reference go straight to the virtual b_read and b_write. Through a pointer,
 * writing goes to vsl_b_write_polymorphic and reading goes to the loader, which recreates the
 * class named in the stream from the prototypes registered by vsl_add_to_binary_loader. The last
 * line instantiates that loader for this class.
 */
#include "trov_points_pyramid_builder.h"

#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_points_pyramid_builder::~trov_points_pyramid_builder() = default;

std::string trov_points_pyramid_builder::is_a() const { return "trov_points_pyramid_builder"; }

void vsl_add_to_binary_loader(const trov_points_pyramid_builder& b)
{
  // A derived class must be registered here before a pointer read can recreate it from a stream.
  vsl_binary_loader<trov_points_pyramid_builder>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_points_pyramid_builder& b) { b.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_points_pyramid_builder& b) { b.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_points_pyramid_builder* b) { vsl_b_write_polymorphic(bfs, b); }

void vsl_b_read(vsl_b_istream& bfs, trov_points_pyramid_builder*& b)
{
  vsl_binary_loader<trov_points_pyramid_builder>::instance().load_object(bfs, b);
}

std::ostream& operator<<(std::ostream& os, const trov_points_pyramid_builder& b)
{
  os << b.is_a() << ": ";
  // The increase and decrease are paired, so a summary that prints nested objects indents them one
  // step deeper and restores the level after.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_points_pyramid_builder* b)
{
  if (b == nullptr)
    return os << "No trov_points_pyramid_builder defined.";
  return os << *b;
}

void vsl_print_summary(std::ostream& os, const trov_points_pyramid_builder& b) { os << b; }

void vsl_print_summary(std::ostream& os, const trov_points_pyramid_builder* b) { os << b; }

VSL_BINARY_LOADER_INSTANTIATE(trov_points_pyramid_builder);
