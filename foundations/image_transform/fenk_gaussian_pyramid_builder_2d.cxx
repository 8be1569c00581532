// Gaussian pyramid builder for 2-d images.

#include "fenk_gaussian_pyramid_builder_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vil/algo/vil_gauss_reduce.h>
#include <vsl/vsl_binary_io.h>
#include "fenk_crop.h"
#include "fenk_image_pyramid.h"

namespace
{
// Declared for any T but defined only for vxl_byte, which matches the single instantiation at the
// end of the file.
template <class T>
const char* builder_class_name();
template <>
const char* builder_class_name<vxl_byte>()
{
  return "fenk_gaussian_pyramid_builder_2d<vxl_byte>";
}

// n / 2^k in integer arithmetic, for any k >= 0.
inline unsigned halve(unsigned n, int k) { return k >= 32 ? 0u : (n >> k); }
} // namespace

template <class T>
fenk_gaussian_pyramid_builder_2d<T>::~fenk_gaussian_pyramid_builder_2d() = default;

template <class T>
fenk_image_pyramid* fenk_gaussian_pyramid_builder_2d<T>::new_image_pyramid() const
{
  // The caller owns the returned pyramid.
  return new fenk_image_pyramid;
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::setMaxLevels(int max_l)
{
  if (max_l < 1)
  {
    std::cerr << "fenk_gaussian_pyramid_builder_2d<T>::setMaxLevels() "
              << "Must be >=1\n";
    std::abort();
  }
  max_levels_ = max_l;
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::set_min_size(int min_x_size, int min_y_size)
{
  // No checks are made here; n_levels_for compares in long long, so a negative minimum never ends
  // the loop there.
  min_x_size_ = min_x_size;
  min_y_size_ = min_y_size;
}

template <class T>
int fenk_gaussian_pyramid_builder_2d<T>::n_levels_for(unsigned ni, unsigned nj) const
{
  // Counts levels while the size halved n times still meets both minimums; e.g. 100 x 100 with
  // minimums of 5 and max_levels_ 10 gives sizes 100, 50, 25, 12, 6 and stops at n = 5 because 3 <
  // 5.
  int n = 1;
  // The cast to long long keeps an int minimum from being converted to unsigned, where a negative
  // value would become huge.
  while (n < max_levels_ && (long long)halve(ni, n) >= min_x_size_ && (long long)halve(nj, n) >= min_y_size_)
    ++n;
  return n;
}

template <class T>
int fenk_gaussian_pyramid_builder_2d<T>::n_levels_for_extend(unsigned ni, unsigned nj) const
{
  int n = 1;
  double s = scale_step();
  // Here ni / s is computed in double, with s the product of n scale_step() factors, rather than
  // by integer halving as in n_levels_for.
  while (n < max_levels_ && ni / s >= min_x_size_ && nj / s >= min_y_size_)
  {
    ++n;
    s *= scale_step();
  }
  return n;
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::gauss_reduce(const fenk_image_2d_of<T>& src,
                                                       fenk_image_2d_of<T>& dest) const
{
  // Width 3 uses the 1-2-1 reduction and width 5 uses vil_gauss_reduce with work_im_ as scratch;
  // any other width aborts.
  switch (filter_width_)
  {
    case 3:
      vil_gauss_reduce_121(src.image(), dest.image());
      break;
    case 5:
      vil_gauss_reduce(src.image(), dest.image(), work_im_.image());
      break;
    default:
      std::cerr << "fenk_gaussian_pyramid_builder_2d<T>::gauss_reduce() "
                << "cannot cope with filter width of " << filter_width_ << '\n';
      std::abort();
  }
  fenk_transform_2d halving;
  // The zoom of 0.5 follows the source transform, so a world point at source pixel (10, 6) lands
  // at (5, 3) in dest.
  halving.set_zoom_only(0.5, 0, 0);
  dest.world_to_image() = halving * src.world_to_image();
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::check_pyr(fenk_image_pyramid& im_pyr, int n_levels) const
{
  std::vector<fenk_image*>& levels = im_pyr.data();
  // Existing levels are reused only when there are at least n_levels of them and the first
  // n_levels are all of class T; extra levels are deleted.
  bool keep = n_levels > 0 && int(levels.size()) >= n_levels;
  for (int L = 0; keep && L < n_levels; ++L)
    keep = dynamic_cast<fenk_image_2d_of<T>*>(levels[L]) != nullptr;
  if (keep)
  {
    for (std::size_t L = n_levels; L < levels.size(); ++L) delete levels[L];
    levels.resize(n_levels);
    return;
  }
  const fenk_image_2d_of<T> prototype;
  // Emptying first and then resizing makes every level a fresh copy of the prototype, of the right
  // class.
  im_pyr.resize(0, prototype);
  im_pyr.resize(n_levels, prototype);
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::build(fenk_image_pyramid& image_pyr, const fenk_image& image) const
{
  const fenk_image_2d_of<T>* im = dynamic_cast<const fenk_image_2d_of<T>*>(&image);
  if (!im)
  {
    std::cerr << "fenk_gaussian_pyramid_builder_2d<T>::build() Expected a " << work_im_.is_a() << ", got "
              << image.is_a() << '\n';
    std::abort();
  }
  // A handle on the pixels, valid even when the image is a level of the pyramid itself.
  const fenk_image_2d_of<T> base = *im;
  const unsigned ni = base.image().ni(), nj = base.image().nj();

  const int n = n_levels_for(ni, nj);
  check_pyr(image_pyr, n);

  std::vector<fenk_image*>& levels = image_pyr.data();
  // Level 0 is a full-size crop: it shares the pixels, and its transform is the base's shifted by
  // zero.
  static_cast<fenk_image_2d_of<T>&>(*levels[0]) = fenk_crop(base, 0, ni, 0, nj);
  // Each level is reduced from the one before it, so the levels must be filled in this order.
  for (int L = 1; L < n; ++L)
    gauss_reduce(static_cast<const fenk_image_2d_of<T>&>(*levels[L - 1]),
                 static_cast<fenk_image_2d_of<T>&>(*levels[L]));

  // World width of a level-0 pixel, measured at the image centre.
  const fenk_transform_2d i2w = base.world_to_image().inverse();
  // One pixel step along the diagonal from the centre spans sqrt 2 pixel widths, hence the
  // division: with 0.5 world units per pixel the diagonal is 0.707 and the width is 0.5.
  const double cx = (double(ni) - 1) * 0.5, cy = (double(nj) - 1) * 0.5;
  const vgl_point_2d<double> p = i2w(cx, cy), q = i2w(cx + 1, cy + 1);
  const double dx = q.x() - p.x(), dy = q.y() - p.y();
  image_pyr.set_widths(std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0), 2.0);
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::wrong_level_class(const fenk_image* level) const
{
  std::cerr << "fenk_gaussian_pyramid_builder_2d<T>::extend() Expected levels of class " << work_im_.is_a()
            << ", got " << (level ? level->is_a() : std::string("none")) << '\n';
  std::abort();
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::extend(fenk_image_pyramid& image_pyr) const
{
  std::vector<fenk_image*>& levels = image_pyr.data();
  if (levels.empty())
  {
    std::cerr << "fenk_gaussian_pyramid_builder_2d<T>::extend() The pyramid has no level 0\n";
    std::abort();
  }
  const fenk_image_2d_of<T>* base = dynamic_cast<const fenk_image_2d_of<T>*>(levels[0]);
  // wrong_level_class aborts, so base is non-null from here on.
  if (!base) wrong_level_class(levels[0]);

  const int n = n_levels_for_extend(base->image().ni(), base->image().nj());
  const int old_n = int(levels.size());
  // Nothing is done when the pyramid already has enough levels; existing levels are never removed
  // here.
  if (old_n >= n) return;
  // The last existing level is checked because the first new level is reduced from it.
  if (!dynamic_cast<const fenk_image_2d_of<T>*>(levels.back())) wrong_level_class(levels.back());

  levels.reserve(n);
  // The pyramid's level list takes these new images, as check_pyr deletes surplus levels with
  // delete.
  for (int L = old_n; L < n; ++L) levels.push_back(new fenk_image_2d_of<T>);
  for (int L = old_n; L < n; ++L)
    gauss_reduce(static_cast<const fenk_image_2d_of<T>&>(*levels[L - 1]),
                 static_cast<fenk_image_2d_of<T>&>(*levels[L]));
}

template <class T>
std::string fenk_gaussian_pyramid_builder_2d<T>::is_a() const
{
  return std::string(builder_class_name<T>());
}

template <class T>
bool fenk_gaussian_pyramid_builder_2d<T>::is_class(const std::string& name) const
{
  // Matches this class's own name or any name the base class accepts.
  return name == builder_class_name<T>() || fenk_image_pyramid_builder::is_class(name);
}

template <class T>
fenk_image_pyramid_builder* fenk_gaussian_pyramid_builder_2d<T>::clone() const
{
  // The caller owns the copy.
  return new fenk_gaussian_pyramid_builder_2d(*this);
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::print_summary(std::ostream&) const
{
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::b_write(vsl_b_ostream& bfs) const
{
  // Only the version, max_levels_ and filter_width_ are written; the minimum sizes are not part of
  // the record.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, max_levels_);
  vsl_b_write(bfs, filter_width_);
}

template <class T>
void fenk_gaussian_pyramid_builder_2d<T>::b_read(vsl_b_istream& bfs)
{
  // A stream that has already failed leaves the builder untouched.
  if (!bfs) return;
  short version = 0;
  vsl_b_read(bfs, version);
  if (!bfs) return;
  // Only version 2 is read; any other version is reported on std::cerr and sets badbit.
  if (version != 2)
  {
    std::cerr << "I/O ERROR: fenk_gaussian_pyramid_builder_2d<T>::b_read(vsl_b_istream&)\n"
              << "           Unknown version number " << version << '\n';
    bfs.is().clear(std::ios::badbit);
    return;
  }
  int max_l = 0;
  unsigned width = 0;
  vsl_b_read(bfs, max_l);
  vsl_b_read(bfs, width);
  // Fields are assigned only after everything is read and checked, so a bad record leaves the
  // builder as it was.
  if (!bfs) return;
  if (max_l < 1)
  {
    std::cerr << "I/O ERROR: fenk_gaussian_pyramid_builder_2d<T>::b_read(vsl_b_istream&)\n"
              << "           Invalid maximum number of levels " << max_l << '\n';
    bfs.is().clear(std::ios::badbit);
    return;
  }
  // Only the widths that gauss_reduce can handle are accepted.
  if (width != 3 && width != 5)
  {
    std::cerr << "I/O ERROR: fenk_gaussian_pyramid_builder_2d<T>::b_read(vsl_b_istream&)\n"
              << "           Invalid filter width " << width << '\n';
    bfs.is().clear(std::ios::badbit);
    return;
  }
  max_levels_ = max_l;
  filter_width_ = width;
}

// Only vxl_byte is instantiated, the one type builder_class_name is defined for.
template class fenk_gaussian_pyramid_builder_2d<vxl_byte>;
