/*
 * Samples byte or float images along a profile, averaging parallel lines with Gaussian weights.
 * Width 1 goes straight to the bilinear profile sampler. Wider profiles sample every line into
 * work_ with the grid sampler, and weights_ then collapse each point's lines. set_width keeps
 * weights_ normalised and sized to width_, and b_read accepts a record only when the two agree.
 */
#include "trov_profile_sampler_2d.h"

#include <cmath>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vnl/io/vnl_io_vector.h>

#include <fenk_sample_grid_bilin.h>
#include <fenk_sample_profile_bilin.h>
#include <trov_read_version.h>

#include "trov_profile_sampler_util.h"

template <class T>
trov_profile_sampler_2d<T>::trov_profile_sampler_2d() : weights_(1, 1.0)
{
}

template <class T>
trov_profile_sampler_2d<T>::~trov_profile_sampler_2d() = default;

template <class T>
void trov_profile_sampler_2d<T>::sample_profile(vnl_vector<double>& profile, const fenk_image& image,
                                                const trov_point& start, const trov_point& step, int n)
{
  // The name is built once per instantiation, on the first call, and reused in every later
  // message.
  static const std::string who = trov_profile_sampler_2d<T>::is_a() + "::sample_profile() ";
  const fenk_image_2d_of<T>& im = trov_typed_image<T>(image, who);
  trov_check_n_points(n, who);
  if (width_ <= 1)
  {
    fenk_sample_profile_bilin(profile, im, vgl_point_2d<double>(start.x, start.y),
                              vgl_vector_2d<double>(step.x, step.y), n);
    return;
  }

  const trov_profile_lines lines(start, step, width_);
  // The loop below reads work_ point by point, w lines of np values each, so raw advances w * np
  // per point while out advances np.
  fenk_sample_grid_bilin(work_, im, lines.origin, lines.step, lines.across, n, width_);

  const unsigned np = im.image().nplanes();
  const unsigned w = unsigned(width_);
  profile.set_size(std::size_t(n) * np);
  const double* wt = weights_.data_block();
  const double* raw = work_.data_block();
  double* out = profile.data_block();
  for (int i = 0; i < n; ++i, raw += std::size_t(w) * np, out += np)
  {
    for (unsigned p = 0; p < np; ++p)
    {
      // For width 3 on a 2-plane image, plane p of a point is wt[0]*raw[p] + wt[1]*raw[2+p] +
      // wt[2]*raw[4+p].
      double sum = wt[0] * raw[p];
      for (unsigned k = 1; k < w; ++k)
        sum += wt[k] * raw[k * np + p];
      out[p] = sum;
    }
  }
}

template <class T>
void trov_profile_sampler_2d<T>::write_profile(fenk_image& image, const vnl_vector<double>& profile,
                                               const trov_point& start, const trov_point& step, int n)
{
  static const std::string who = trov_profile_sampler_2d<T>::is_a() + "::write_profile() ";
  fenk_image_2d_of<T>& im = trov_typed_image<T>(image, who);
  trov_check_n_points(n, who);
  // The profile need only be at least n * planes long; any values past that are ignored.
  trov_check_profile_size(profile, std::size_t(n) * im.image().nplanes(), who);
  trov_write_values(im, profile.data_block(), vgl_point_2d<double>(start.x, start.y),
                    vgl_vector_2d<double>(step.x, step.y), vgl_vector_2d<double>(0, 0), n, 1);
}

template <class T>
bool trov_profile_sampler_2d<T>::can_sample(const fenk_image& image) const
{
  return dynamic_cast<const fenk_image_2d_of<T>*>(&image) != nullptr;
}

template <class T>
unsigned trov_profile_sampler_2d<T>::n_values_per_point(const fenk_image& image) const
{
  static const std::string who = trov_profile_sampler_2d<T>::is_a() + "::n_values_per_point() ";
  return trov_typed_image<T>(image, who).image().nplanes();
}

template <class T>
void trov_profile_sampler_2d<T>::set_width(int w)
{
  // Widths of 1 or less take this path, which also keeps c = 0 out of the division below.
  if (w <= 1)
  {
    width_ = 1;
    weights_.set_size(1);
    weights_[0] = 1.0;
    return;
  }
  width_ = w;
  weights_.set_size(std::size_t(w));
  // c is the centre index. For w = 3, c = 1 and the raw weights are about 0.607, 1 and 0.607;
  // dividing by their sum of 2.213 gives about 0.274, 0.452 and 0.274.
  const double c = (w - 1) * 0.5;
  double sum = 0.0;
  for (int k = 0; k < w; ++k)
  {
    const double d = k - c;
    weights_[k] = std::exp(-d * d * 0.5 / (c * c));
    sum += weights_[k];
  }
  weights_ /= sum;
}

template <class T>
std::string trov_profile_sampler_2d<T>::is_a() const
{
  return std::string("trov_profile_sampler_2d<") + trov_pixel_type_name<T>() + ">";
}

template <class T>
trov_profile_sampler* trov_profile_sampler_2d<T>::clone() const
{
  return new trov_profile_sampler_2d<T>(*this);
}

template <class T>
void trov_profile_sampler_2d<T>::print_summary(std::ostream& /*os*/) const
{
}

template <class T>
void trov_profile_sampler_2d<T>::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, width_);
  vsl_b_write(bfs, weights_);
}

template <class T>
void trov_profile_sampler_2d<T>::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_profile_sampler_2d<T>::b_read() "))
    return;
  int w = 0;
  vnl_vector<double> weights;
  vsl_b_read(bfs, w);
  vsl_b_read(bfs, weights);
  // A short or corrupt stream leaves the sampler unchanged, because the values were read into
  // locals first.
  if (!bfs)
    return;
  if (w < 1 || weights.size() != std::size_t(w))
  {
    std::cerr << "I/O ERROR: trov_profile_sampler_2d<T>::b_read(vsl_b_istream&)\n"
              << "           Width " << w << " does not match " << weights.size() << " weights\n";
    vsl_detail::set_bad(bfs);
    return;
  }
  width_ = w;
  weights_.swap(weights);
}

template class trov_profile_sampler_2d<vxl_byte>;
template class trov_profile_sampler_2d<float>;
