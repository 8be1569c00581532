/*
 * Holds the base destructor and name, and the free I/O and print functions for single-level
 * models. A model written through a pointer can be read back only if a prototype of its class was
 * added with vsl_add_to_binary_loader first.
 */
#include "trov_app_model_base.h"

#include <iostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_app_model_base::~trov_app_model_base() = default;

std::string trov_app_model_base::is_a() const { return "trov_app_model_base"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_app_model_base& m) { m.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_app_model_base& m) { m.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_app_model_base* m) { vsl_b_write_polymorphic(bfs, m); }

void vsl_b_read(vsl_b_istream& bfs, trov_app_model_base*& m)
{
  vsl_binary_loader<trov_app_model_base>::instance().load_object(bfs, m);
}

void vsl_add_to_binary_loader(const trov_app_model_base& m)
{
  vsl_binary_loader<trov_app_model_base>::instance().add(m);
}

// The indent is raised only around print_summary, so lines printed with vsl_indent sit one step
// deeper. The caller's indent level is restored afterwards.
std::ostream& operator<<(std::ostream& os, const trov_app_model_base& m)
{
  os << m.is_a() << ": ";
  vsl_indent_inc(os);
  m.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_app_model_base* m)
{
  if (m != nullptr)
    return os << *m;
  return os << "No trov_app_model_base defined.";
}

void vsl_print_summary(std::ostream& os, const trov_app_model_base& m) { os << m; }

void vsl_print_summary(std::ostream& os, const trov_app_model_base* m) { os << m; }

VSL_BINARY_LOADER_INSTANTIATE(trov_app_model_base);
