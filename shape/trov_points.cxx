/*
 * Supplies fallback bodies for the geometric operations of trov_points, each copying the points
 * out with get_points and working on that copy; scale_by and translate_by then write it back with
 * set_points. Also holds the binary record (a version short, then the vector v_), polymorphic
 * loading through the binary loader, and printing.
 */
#include "trov_points.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include "trov_read_version.h"

trov_points::~trov_points() = default;

// Generic bodies: they work only through get_points and set_points, for a derived class that
// does not provide faster ones of its own.

double trov_points::scale() const
{
  std::vector<trov_point> pts;
  get_points(pts);
  const std::size_t n = pts.size();
  if (n == 0)
    return 0.0;
  double mx = 0.0, my = 0.0, mz = 0.0;
  for (const trov_point& p : pts) {
    mx += p.x;
    my += p.y;
    mz += p.z;
  }
  mx /= n;
  my /= n;
  mz /= n;
  // S sums squared distances from the centre over x, y and z only. For points (0,0,0) and (2,0,0)
  // the centre is (1,0,0), S is 2, and the result is sqrt(2/2) = 1.
  double S = 0.0;
  for (const trov_point& p : pts) {
    const double dx = p.x - mx, dy = p.y - my, dz = p.z - mz;
    S += dx * dx + dy * dy + dz * dz;
  }
  if (S == 0.0)
    return 0.0;
  return std::sqrt(S / n);
}

trov_point trov_points::cog() const
{
  std::vector<trov_point> pts;
  get_points(pts);
  trov_point c;
  if (pts.empty())
    return c;
  for (const trov_point& p : pts)
    c += p;
  // All four coordinates are averaged here, w included, although scale leaves w out.
  const double n = static_cast<double>(pts.size());
  c.x /= n;
  c.y /= n;
  c.z /= n;
  c.w /= n;
  return c;
}

void trov_points::scale_by(double s)
{
  std::vector<trov_point> pts;
  get_points(pts);
  // An empty set returns without calling set_points.
  if (pts.empty())
    return;
  for (trov_point& p : pts)
    p *= s;
  set_points(pts);
}

void trov_points::translate_by(const trov_point& t)
{
  std::vector<trov_point> pts;
  get_points(pts);
  if (pts.empty())
    return;
  for (trov_point& p : pts)
    p += t;
  set_points(pts);
}

void trov_points::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, v_);
}

void trov_points::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_points::b_read() "))
    return;
  // Reading into a temporary means a damaged record leaves v_ as it was. The swap happens only
  // when the stream is still good.
  vnl_vector<double> v;
  vsl_b_read(bfs, v);
  if (!bfs)
    return;
  v_.swap(v);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_points& p) { p.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_points& p) { p.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_points* p) { vsl_b_write_polymorphic(bfs, p); }

void vsl_b_read(vsl_b_istream& bfs, trov_points*& p)
{
  vsl_binary_loader<trov_points>::instance().load_object(bfs, p);
}

void vsl_add_to_binary_loader(const trov_points& p) { vsl_binary_loader<trov_points>::instance().add(p); }

std::ostream& operator<<(std::ostream& os, const trov_points& p)
{
  os << p.is_a() << ": ";
  vsl_indent_inc(os);
  p.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_points* p)
{
  if (p != nullptr)
    return os << *p;
  return os << "No trov_points defined.";
}

void vsl_print_summary(std::ostream& os, const trov_points& p) { os << p; }

void vsl_print_summary(std::ostream& os, const trov_points* p) { os << p; }

VSL_BINARY_LOADER_INSTANTIATE(trov_points);
