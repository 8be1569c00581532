/*
 * Implements the wide profile sampler for byte and float 2-d images. Sampling and writing both
 * fetch the typed image, check n and build trov_profile_lines from start, step and the width.
 * Sampling then hands these to the bilinear grid sampler, and writing hands them to
 * trov_write_values. The width is the sampler's only state: it is printed, written after a version
 * number and read back only when it is at least 1.
 */
#include "trov_wide_profile_sampler_2d.h"

#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>

#include <fenk_sample_grid_bilin.h>
#include <trov_read_version.h>

#include "trov_profile_sampler_util.h"

template <class T>
trov_wide_profile_sampler_2d<T>::~trov_wide_profile_sampler_2d() = default;

template <class T>
void trov_wide_profile_sampler_2d<T>::sample_profile(vnl_vector<double>& profile, const fenk_image& image,
                                                     const trov_point& start, const trov_point& step, int n)
{
  // The name is built once, on the first call, and is then used as the prefix of the check
  // messages.
  static const std::string who = trov_wide_profile_sampler_2d<T>::is_a() + "::sample_profile() ";
  const fenk_image_2d_of<T>& im = trov_typed_image<T>(image, who);
  trov_check_n_points(n, who);
  const trov_profile_lines lines(start, step, width_);
  fenk_sample_grid_bilin(profile, im, lines.origin, lines.step, lines.across, n, width_);
}

template <class T>
void trov_wide_profile_sampler_2d<T>::write_profile(fenk_image& image, const vnl_vector<double>& profile,
                                                    const trov_point& start, const trov_point& step, int n)
{
  static const std::string who = trov_wide_profile_sampler_2d<T>::is_a() + "::write_profile() ";
  fenk_image_2d_of<T>& im = trov_typed_image<T>(image, who);
  trov_check_n_points(n, who);
  // The profile must hold one value per point, line and plane; for example, n = 10 with width 3 on
  // a three-plane image needs at least 90 values.
  trov_check_profile_size(profile, std::size_t(n) * std::size_t(width_) * im.image().nplanes(), who);
  const trov_profile_lines lines(start, step, width_);
  trov_write_values(im, profile.data_block(), lines.origin, lines.step, lines.across, n, width_);
}

template <class T>
bool trov_wide_profile_sampler_2d<T>::can_sample(const fenk_image& image) const
{
  return dynamic_cast<const fenk_image_2d_of<T>*>(&image) != nullptr;
}

template <class T>
unsigned trov_wide_profile_sampler_2d<T>::n_values_per_point(const fenk_image& image) const
{
  static const std::string who = trov_wide_profile_sampler_2d<T>::is_a() + "::n_values_per_point() ";
  return trov_typed_image<T>(image, who).image().nplanes() * unsigned(width_);
}

template <class T>
std::string trov_wide_profile_sampler_2d<T>::is_a() const
{
  return std::string("trov_wide_profile_sampler_2d<") + trov_pixel_type_name<T>() + ">";
}

template <class T>
trov_profile_sampler* trov_wide_profile_sampler_2d<T>::clone() const
{
  return new trov_wide_profile_sampler_2d<T>(*this);
}

template <class T>
void trov_wide_profile_sampler_2d<T>::print_summary(std::ostream& os) const
{
  os << "Width: " << width_ << '\n';
}

template <class T>
void trov_wide_profile_sampler_2d<T>::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, width_);
}

template <class T>
void trov_wide_profile_sampler_2d<T>::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_wide_profile_sampler_2d<T>::b_read() "))
    return;
  // The width is read into a local so that a failed or rejected read leaves width_ as it was.
  int w = 0;
  vsl_b_read(bfs, w);
  if (!bfs)
    return;
  if (w < 1)
  {
    std::cerr << "I/O ERROR: trov_wide_profile_sampler_2d<T>::b_read(vsl_b_istream&)\n"
              << "           Width " << w << " is below 1\n";
    // Marks the stream bad so that the caller sees a width below 1 as a failed read.
    vsl_detail::set_bad(bfs);
    return;
  }
  width_ = w;
}

// Explicit instantiations for the two pixel types that the header declares extern.
template class trov_wide_profile_sampler_2d<vxl_byte>;
template class trov_wide_profile_sampler_2d<float>;
