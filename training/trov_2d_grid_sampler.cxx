/*
 * Implements the grid sampler's stream glue and its pixel-typed implementation. The base functions
 * write a sampler polymorphically by class name and read it back through vsl_binary_loader, whose
 * prototypes must be registered first with vsl_add_to_binary_loader. The typed sampler maps the
 * grid's corners through the source's world-to-image transform and resamples the source bilinearly
 * along the image steps this gives. It then gives the result the inverse of the grid's affine
 * transform, so each world grid point lands on its own pixel. Only the version number is
 * persisted, and the template is instantiated for vxl_byte and float.
 */
#include "trov_2d_grid_sampler.h"

#include <iostream>

#include <vil/vil_resample_bilin.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include <trov_read_version.h>

#include "trov_profile_sampler_util.h"

//=======================================================================
// trov_2d_grid_sampler
//=======================================================================

trov_2d_grid_sampler::~trov_2d_grid_sampler() = default;

std::string trov_2d_grid_sampler::is_a() const { return "trov_2d_grid_sampler"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_2d_grid_sampler& s) { s.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_2d_grid_sampler& s) { s.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_2d_grid_sampler* s) { vsl_b_write_polymorphic(bfs, s); }

void vsl_b_read(vsl_b_istream& bfs, trov_2d_grid_sampler*& s)
{
  // The loader reads the class name, clones the registered prototype with that name and reads the
  // record into the clone.
  vsl_binary_loader<trov_2d_grid_sampler>::instance().load_object(bfs, s);
}

void vsl_add_to_binary_loader(const trov_2d_grid_sampler& s)
{
  vsl_binary_loader<trov_2d_grid_sampler>::instance().add(s);
}

std::ostream& operator<<(std::ostream& os, const trov_2d_grid_sampler& s)
{
  os << s.is_a() << ": ";
  // The indentation is raised only around the summary, so nested lines printed by print_summary
  // are shifted while the name line is not.
  vsl_indent_inc(os);
  s.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_2d_grid_sampler* s)
{
  if (s != nullptr)
    return os << *s;
  return os << "No trov_2d_grid_sampler defined.";
}

void vsl_print_summary(std::ostream& os, const trov_2d_grid_sampler& s) { os << s; }

void vsl_print_summary(std::ostream& os, const trov_2d_grid_sampler* s) { os << s; }

// Instantiates the loader singleton for this base, which the read and registration functions above
// both use.
VSL_BINARY_LOADER_INSTANTIATE(trov_2d_grid_sampler);

//=======================================================================
// trov_2d_grid_sampler_of<T>
//=======================================================================

template <class T>
trov_2d_grid_sampler_of<T>::~trov_2d_grid_sampler_of() = default;

template <class T>
void trov_2d_grid_sampler_of<T>::sample(fenk_image_2d_of<double>& dest, const fenk_image& src,
                                        const vgl_point_2d<double>& p, const vgl_vector_2d<double>& u,
                                        const vgl_vector_2d<double>& v, int nu, int nv) const
{
  // Named once: the sampler is called per example and per level.
  static const std::string who = trov_2d_grid_sampler_of<T>::is_a() + "::sample() ";
  // Aborts with a message when src is not an image of T pixels.
  const fenk_image_2d_of<T>& im = trov_typed_image<T>(src, who);
  trov_check_n_points(nu, who);
  trov_check_n_points(nv, who);

  // For example, if w2i scales by 2 and p=(1,1), u=(0.5,0) and v=(0,0.5), then a=(2,2), d1=(1,0)
  // and d2=(0,1), so each grid step is one source pixel. A non-affine transform is only linearised
  // at p.
  const fenk_transform_2d& w2i = im.world_to_image();
  const vgl_point_2d<double> a = w2i(p);
  const vgl_vector_2d<double> d1 = w2i(p + u) - a;
  const vgl_vector_2d<double> d2 = w2i(p + v) - a;
  // Sizes dest to nu by nv with the source's planes, and gives 0 for samples outside the source.
  vil_resample_bilin(im.image(), dest.image(), a.x(), a.y(), d1.x(), d1.y(), d2.x(), d2.y(), nu, nv);

  fenk_transform_2d grid;
  // Maps grid coordinates (i, j) to p + i.u + j.v, so its inverse takes world points back to
  // pixels. This needs u and v not parallel.
  grid.set_affine(p, u, v);
  dest.world_to_image() = grid.inverse();
}

template <class T>
unsigned trov_2d_grid_sampler_of<T>::n_values_per_point(const fenk_image& image) const
{
  static const std::string who = trov_2d_grid_sampler_of<T>::is_a() + "::n_values_per_point() ";
  // For example, a 3-plane image with the default per-point count of 1 gives 3.
  return trov_typed_image<T>(image, who).image().nplanes() * unsigned(n_per_point_);
}

template <class T>
std::string trov_2d_grid_sampler_of<T>::is_a() const
{
  return std::string("trov_2d_grid_sampler_of<") + trov_pixel_type_name<T>() + ">";
}

template <class T>
trov_2d_grid_sampler* trov_2d_grid_sampler_of<T>::clone() const
{
  return new trov_2d_grid_sampler_of<T>(*this);
}

template <class T>
void trov_2d_grid_sampler_of<T>::print_summary(std::ostream& /*os*/) const
{
}

template <class T>
void trov_2d_grid_sampler_of<T>::b_write(vsl_b_ostream& bfs) const
{
  // n_per_point_ is not written, so a sampler that is read back has the default count.
  vsl_b_write(bfs, version_no());
}

template <class T>
void trov_2d_grid_sampler_of<T>::b_read(vsl_b_istream& bfs)
{
  trov_read_version(bfs, "trov_2d_grid_sampler_of<T>::b_read() ");
}

// These match the extern declarations in the header, so no other pixel type can be linked.
template class trov_2d_grid_sampler_of<vxl_byte>;
template class trov_2d_grid_sampler_of<float>;
