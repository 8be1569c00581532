/*
 * Gives the base sampler its default behaviour and the free functions that route binary I/O and
 * printing through the virtual members. Reads and writes by reference call b_read and b_write
 * directly. The pointer forms go through the polymorphic loader, which builds the object from a
 * prototype registered by vsl_add_to_binary_loader and chosen by the class name in the stream.
 */
#include "trov_profile_sampler.h"

#include <iostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_profile_sampler::~trov_profile_sampler() = default;

void trov_profile_sampler::write_profile(fenk_image& /*image*/, const vnl_vector<double>& /*profile*/,
                                         const trov_point& /*start*/, const trov_point& /*step*/, int /*n*/)
{
  std::cerr << "WARNING: write_profile() not implemented in class " << is_a() << std::endl;
}

bool trov_profile_sampler::can_sample(const fenk_image& /*image*/) const { return true; }

std::string trov_profile_sampler::is_a() const { return "trov_profile_sampler"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_profile_sampler& s) { s.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_profile_sampler& s) { s.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_profile_sampler* s) { vsl_b_write_polymorphic(bfs, s); }

void vsl_b_read(vsl_b_istream& bfs, trov_profile_sampler*& s)
{
  // The class named in the stream must have had a prototype added through vsl_add_to_binary_loader
  // before this read.
  vsl_binary_loader<trov_profile_sampler>::instance().load_object(bfs, s);
}

void vsl_add_to_binary_loader(const trov_profile_sampler& s)
{
  vsl_binary_loader<trov_profile_sampler>::instance().add(s);
}

std::ostream& operator<<(std::ostream& os, const trov_profile_sampler& s)
{
  os << s.is_a() << ": ";
  vsl_indent_inc(os);
  s.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_profile_sampler* s)
{
  if (s != nullptr)
    return os << *s;
  return os << "No trov_profile_sampler defined.";
}

void vsl_print_summary(std::ostream& os, const trov_profile_sampler& s) { os << s; }

void vsl_print_summary(std::ostream& os, const trov_profile_sampler* s) { os << s; }

// Instantiates the loader singleton for this base class, which both the pointer read and
// vsl_add_to_binary_loader use.
VSL_BINARY_LOADER_INSTANTIATE(trov_profile_sampler);
