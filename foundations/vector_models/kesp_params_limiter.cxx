/*
 * Gives the base limiter its class name and the range check for an acceptance probability read
 * from a record. The free functions forward to the virtual members, and pointer I/O goes through
 * the polymorphic loader instantiated at the end.
 */
#include "kesp_params_limiter.h"

#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

kesp_params_limiter::~kesp_params_limiter() = default;

std::string kesp_params_limiter::is_a() const
{
  return "kesp_params_limiter";
}

bool kesp_params_limiter::acceptance_read_ok(vsl_b_istream& bfs, double prob, const char* who)
{
  // The interval is half-open: 0 passes, while 1, negatives and NaN fail, since NaN makes both
  // comparisons false.
  if (prob >= 0.0 && prob < 1.0)
    return true;
  std::cerr << "I/O ERROR: " << who << "\n           Acceptance probability " << prob << " outside [0,1)\n";
  vsl_detail::set_bad(bfs);
  return false;
}

void vsl_add_to_binary_loader(const kesp_params_limiter& b)
{
  // A subclass must be registered here before a stream holding it is read through the pointer
  // overload below, since the loader picks a prototype by the stored class name.
  vsl_binary_loader<kesp_params_limiter>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_params_limiter& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_params_limiter& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_params_limiter* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_params_limiter*& b)
{
  vsl_binary_loader<kesp_params_limiter>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const kesp_params_limiter& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const kesp_params_limiter* b)
{
  os << b;
}

std::ostream& operator<<(std::ostream& os, const kesp_params_limiter& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const kesp_params_limiter* b)
{
  if (b)
    return os << *b;
  return os << "No kesp_params_limiter defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(kesp_params_limiter);
