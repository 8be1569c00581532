// 2-d image of byte, float or double pixels with a world-to-image transform.

#include "fenk_image_2d_of.h"

#include <iostream>
#include <vil/io/vil_io_image_view.h>
#include <vil/vil_print.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

namespace
{
// Names per pixel type, used by is_a and is_class; only these three are defined, so any other T
// fails to link.
template <class T>
const char* fenk_image_class_name();
template <>
const char* fenk_image_class_name<vxl_byte>()
{
  return "fenk_image_2d_of<vxl_byte>";
}
template <>
const char* fenk_image_class_name<float>()
{
  return "fenk_image_2d_of<float>";
}
template <>
const char* fenk_image_class_name<double>()
{
  return "fenk_image_2d_of<double>";
}
} // namespace

// Allocates fresh pixel memory; the transform stays the identity.
template <class T>
fenk_image_2d_of<T>::fenk_image_2d_of(unsigned ni, unsigned nj, unsigned nplanes)
  : image_(ni, nj, nplanes)
{
}

template <class T>
fenk_image_2d_of<T>::fenk_image_2d_of(const vil_image_view<T>& view, const fenk_transform_2d& w2i)
  : fenk_image_2d(w2i), image_(view)
{
}

template <class T>
fenk_image_2d_of<T>::~fenk_image_2d_of() = default;

template <class T>
void fenk_image_2d_of<T>::set_valid_region(int i0, int ni, int j0, int nj)
{
  // Example: set_valid_region(10, 20, 5, -3) gives a 20 x 0 view and translation (-10, -5), so
  // world (10, 5) lands on pixel (0, 0).
  image_.set_size(ni > 0 ? unsigned(ni) : 0u, nj > 0 ? unsigned(nj) : 0u);
  world2im_.set_translation(-i0, -j0);
}

template <class T>
void fenk_image_2d_of<T>::deep_copy(const fenk_image_2d_of& src)
{
  // After this the pixels are no longer shared with src.
  world2im_ = src.world2im_;
  image_.deep_copy(src.image_);
}

template <class T>
bool fenk_image_2d_of<T>::equals(const fenk_image& other) const
{
  const fenk_image_2d_of* o = dynamic_cast<const fenk_image_2d_of*>(&other);
  if (!o) return false;
  // vil_image_view's equality compares the views, not pixel values, so two deep copies with
  // identical pixels compare unequal.
  return image_ == o->image_ && world2im_ == o->world2im_;
}

template <class T>
std::string fenk_image_2d_of<T>::is_a() const
{
  return std::string(fenk_image_class_name<T>());
}

template <class T>
bool fenk_image_2d_of<T>::is_class(const std::string& name) const
{
  return name == fenk_image_class_name<T>() || fenk_image_2d::is_class(name);
}

template <class T>
fenk_image* fenk_image_2d_of<T>::clone() const
{
  // The copy constructor shares the pixel memory, so changing pixels through the clone changes
  // this image too.
  return new fenk_image_2d_of(*this);
}

template <class T>
void fenk_image_2d_of<T>::print_summary(std::ostream& os) const
{
  os << vsl_indent() << "Transform: " << world2im_ << vsl_indent() << image_.nplanes() << " planes, each "
     << image_.ni() << " x " << image_.nj() << '\n';
}

template <class T>
void fenk_image_2d_of<T>::print_all(std::ostream& os) const
{
  os << vsl_indent();
  vil_print_all(os, image_);
  os << '\n' << vsl_indent() << "Transform: " << world2im_ << '\n';
}

template <class T>
void fenk_image_2d_of<T>::b_write(vsl_b_ostream& bfs) const
{
  // b_read expects exactly this order: version, view, transform.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, image_);
  vsl_b_write(bfs, world2im_);
}

template <class T>
void fenk_image_2d_of<T>::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // On a version that read_version rejects, the image is left as it was.
  if (!vsl_detail::read_version(bfs, version, 1, "fenk_image_2d_of<T>::b_read(vsl_b_istream&)"))
    return;
  // Reading into temporaries and assigning only once the stream is still good means a failed read
  // leaves the image unchanged.
  vil_image_view<T> im;
  fenk_transform_2d w2i;
  vsl_b_read(bfs, im);
  vsl_b_read(bfs, w2i);
  if (!bfs) return;
  image_ = im;
  world2im_ = w2i;
}

template class fenk_image_2d_of<vxl_byte>;
template class fenk_image_2d_of<float>;
template class fenk_image_2d_of<double>;
