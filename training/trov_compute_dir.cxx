/*
 * Supplies the base direction computer's shared parts: a subset form built on the derived
 * compute_dirs, and binary-stream and printing functions that route through the virtual is_a,
 * print_summary, b_write and b_read, pointer reads going through the polymorphic loader of this
 * class.
 */
#include "trov_compute_dir.h"

#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

trov_compute_dir::~trov_compute_dir() = default;

void trov_compute_dir::compute_subset_dirs(std::vector<trov_point>& dirs, const std::vector<trov_point>& points,
                                           const std::vector<unsigned>& indices)
{
  // Directions are computed for every point first, so the cost does not shrink with the subset;
  // e.g. indices {4, 1} on 6 points compute 6 directions and append all[4], then all[1].
  std::vector<trov_point> all;
  compute_dirs(all, points);
  dirs.reserve(dirs.size() + indices.size());
  for (unsigned i : indices)
  {
    // An index at or above the count of directions, e.g. 6 with 6 points, ends the program rather
    // than reading past the vector.
    if (i >= all.size())
    {
      std::cerr << "trov_compute_dir::compute_subset_dirs() Index " << i << " is not below the " << all.size()
                << " directions computed." << std::endl;
      std::abort();
    }
    dirs.push_back(all[i]);
  }
}

std::string trov_compute_dir::is_a() const { return "trov_compute_dir"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_dir& c) { c.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_compute_dir& c) { c.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_dir* c) { vsl_b_write_polymorphic(bfs, c); }

void vsl_b_read(vsl_b_istream& bfs, trov_compute_dir*& c)
{
  vsl_binary_loader<trov_compute_dir>::instance().load_object(bfs, c);
}

void vsl_add_to_binary_loader(const trov_compute_dir& c) { vsl_binary_loader<trov_compute_dir>::instance().add(c); }

std::ostream& operator<<(std::ostream& os, const trov_compute_dir& c)
{
  os << c.is_a() << ": ";
  vsl_indent_inc(os);
  c.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_compute_dir* c)
{
  if (c != nullptr)
    return os << *c;
  return os << "No trov_compute_dir defined.";
}

void vsl_print_summary(std::ostream& os, const trov_compute_dir& c) { os << c; }

void vsl_print_summary(std::ostream& os, const trov_compute_dir* c) { os << c; }

VSL_BINARY_LOADER_INSTANTIATE(trov_compute_dir);
