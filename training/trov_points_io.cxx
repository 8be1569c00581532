/*
 * Gives the abstract points reader its default answers for missing examples and its stream
 * plumbing. Binary writing and reading are polymorphic, through vsl_binary_loader<trov_points_io>,
 * whose prototypes vsl_add_to_binary_loader fills. Text printing indents the summary.
 */
#include "trov_points_io.h"

#include <ostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_points_io::~trov_points_io() = default;

std::vector<bool>& trov_points_io::missing_point_flags() { return missing_flags_; }

bool trov_points_io::missing_points_present() const { return false; }

void vsl_add_to_binary_loader(const trov_points_io& b) { vsl_binary_loader<trov_points_io>::instance().add(b); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_points_io* b) { vsl_b_write_polymorphic(bfs, b); }

void vsl_b_read(vsl_b_istream& bfs, trov_points_io*& b)
{
  vsl_binary_loader<trov_points_io>::instance().load_object(bfs, b);
}

std::ostream& operator<<(std::ostream& os, const trov_points_io& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_points_io* b)
{
  if (b != nullptr)
    return os << *b;
  return os << "No trov_points_io defined.";
}

void vsl_print_summary(std::ostream& os, const trov_points_io* b) { os << b; }

// Instantiates the loader template for this base class, which vsl_add_to_binary_loader and
// vsl_b_read both use.
VSL_BINARY_LOADER_INSTANTIATE(trov_points_io);
