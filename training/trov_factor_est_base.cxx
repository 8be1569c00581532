/*
 * Gives the factor-estimator interface its binary-stream and printing functions: reference forms
 * dispatch to the virtual b_write, b_read and print_summary, while pointer forms go through
 * vsl_b_write_polymorphic and this class's loader, which can read back only classes whose
 * prototypes were added through vsl_add_to_binary_loader.
 */
#include "trov_factor_est_base.h"

#include <iostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_factor_est_base::~trov_factor_est_base() = default;

std::string trov_factor_est_base::is_a() const { return "trov_factor_est_base"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_factor_est_base& e) { e.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_factor_est_base& e) { e.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_factor_est_base* e) { vsl_b_write_polymorphic(bfs, e); }

void vsl_b_read(vsl_b_istream& bfs, trov_factor_est_base*& e)
{
  vsl_binary_loader<trov_factor_est_base>::instance().load_object(bfs, e);
}

void vsl_add_to_binary_loader(const trov_factor_est_base& e)
{
  vsl_binary_loader<trov_factor_est_base>::instance().add(e);
}

std::ostream& operator<<(std::ostream& os, const trov_factor_est_base& e)
{
  // The raised indentation lets lines that print_summary starts with vsl_indent sit further in
  // than the class name, and it is lowered again afterwards.
  os << e.is_a() << ": ";
  vsl_indent_inc(os);
  e.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_factor_est_base* e)
{
  if (e != nullptr)
    return os << *e;
  return os << "No trov_factor_est_base defined.";
}

void vsl_print_summary(std::ostream& os, const trov_factor_est_base& e) { os << e; }

void vsl_print_summary(std::ostream& os, const trov_factor_est_base* e) { os << e; }

VSL_BINARY_LOADER_INSTANTIATE(trov_factor_est_base);
