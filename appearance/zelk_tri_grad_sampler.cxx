/*
 * Samples intensity differences over a triangles region. At each table position, grad_loop reads
 * the four corners of a square spanned by the image steps of one scaled world unit along x and y,
 * and stores the differences of opposite corner sums as a pair per entry and plane. sample1
 * samples either the caller's image or, with a positive smoothing_width_, a Gaussian-smoothed
 * window held in smoothed_ and wrapped by sampled_, then picks the checked or unchecked loop;
 * normalise applies cdf or sigmoid. The two older-name classes override only is_a and clone.
 */
#include "zelk_tri_grad_sampler.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <vil/algo/vil_gauss_filter.h>
#include <vil/vil_bilin_interp.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vul/vul_string.h>

#include <fenk_crop.h>
#include <lirn_tri_coord.h>
#include <trov_points.h>

#include "zelk_triangles_to_sample.h"

namespace
{
// cls is the label given to zelk_tri_region and zelk_tri_read_triangles; name is the one given to
// the scale, window and on-image checks.
const char* const cls = "zelk_tri_grad_sampler<T>";
const char* const name = "zelk_tri_grad_sampler";

inline bool on_image(double x, double y, int ni, int nj)
{
  // The bounds are inclusive, so a corner at x = ni - 1 counts as on the image.
  return x >= 0 && y >= 0 && x <= ni - 1 && y <= nj - 1;
}

// Every table entry: the corners of its square are a = P - h - g, b = P + h - g, c = P - h + g
// and d = P + h + g (h = dx/2, g = dy/2); plane p of entry k receives (b + d) - (a + c) at
// v[2n p + 2k] and (c + d) - (a + b) at v[2n p + 2k + 1]. total gathers |first| + |second|.
// Checked: corners off the image read 0; returns the number of entries with a corner on the
// image (all of them unchecked).
template <class T, bool Checked>
std::size_t grad_loop(double* v, const lirn_tri_coord* table, std::size_t n, const vgl_point_2d<double>* P,
                      const vil_image_view<T>& im, const double dx[2], const double dy[2], double& total)
{
  const int ni = int(im.ni()), nj = int(im.nj());
  const unsigned np = im.nplanes();
  const std::ptrdiff_t is = im.istep(), js = im.jstep(), ps = im.planestep();
  // Half steps: with dx = (2, 0) and dy = (0, 2), an entry at (10, 5) has corners a (9, 4), b (11,
  // 4), c (9, 6) and d (11, 6).
  const double hx = 0.5 * dx[0], hy = 0.5 * dx[1], gx = 0.5 * dy[0], gy = 0.5 * dy[1];
  std::size_t n_on_image = 0;
  for (std::size_t k = 0; k < n; ++k)
  {
    double x, y;
    zelk_tri_place(table[k], P, x, y);
    const double ax = x - hx - gx, ay = y - hy - gy;
    const double bx = x + hx - gx, by = y + hy - gy;
    const double cx = x - hx + gx, cy = y - hy + gy;
    const double ex = x + hx + gx, ey = y + hy + gy;
    // An entry counts once if any of its four corners lies on the image.
    if (Checked)
      n_on_image += on_image(ax, ay, ni, nj) || on_image(bx, by, ni, nj) || on_image(cx, cy, ni, nj) ||
                    on_image(ex, ey, ni, nj);
    for (unsigned p = 0; p < np; ++p)
    {
      const T* data = im.top_left_ptr() + p * ps;
      double a, b, c, d;
      if (Checked)
      {
        a = vil_bilin_interp_safe(ax, ay, data, ni, nj, is, js);
        b = vil_bilin_interp_safe(bx, by, data, ni, nj, is, js);
        c = vil_bilin_interp_safe(cx, cy, data, ni, nj, is, js);
        d = vil_bilin_interp_safe(ex, ey, data, ni, nj, is, js);
      }
      else
      {
        a = vil_bilin_interp_raw(ax, ay, data, is, js);
        b = vil_bilin_interp_raw(bx, by, data, is, js);
        c = vil_bilin_interp_raw(cx, cy, data, is, js);
        d = vil_bilin_interp_raw(ex, ey, data, is, js);
      }
      // first weighs the +dx side (b, d) against the -dx side (a, c), and second the +dy side (c,
      // d) against the -dy side (a, b). For a, b, c, d = 1, 3, 2, 6, first = 9 - 3 = 6 and second
      // = 8 - 4 = 4.
      const double first = (b + d) - (a + c);
      const double second = (c + d) - (a + b);
      // Pairs are plane-major: with n = 50 entries, plane 1 of entry 3 writes v[106] and v[107].
      double* out = v + 2 * n * p + 2 * k;
      out[0] = first;
      out[1] = second;
      total += std::fabs(first) + std::fabs(second);
    }
  }
  // The unchecked loop makes no bounds tests, so it reports every entry as on the image.
  return Checked ? n_on_image : n;
}
} // namespace

// ---- construction ----

template <class T>
zelk_tri_grad_sampler<T>::zelk_tri_grad_sampler() = default;

template <class T>
zelk_tri_grad_sampler<T>::zelk_tri_grad_sampler(const zelk_tri_grad_sampler& s)
  : zelk_region_sampler(s), tri_(s.tri_), mod_pi_(s.mod_pi_), smoothing_width_(s.smoothing_width_),
    norm_method_(s.norm_method_), norm_work_(s.norm_work_)
{
  // Deep copies give the copy pixel memory of its own, even when sampled_ wraps the caller's image
  // or smoothed_.
  sampled_.deep_copy(s.sampled_);
  window_.deep_copy(s.window_);
  smoothed_.deep_copy(s.smoothed_);
  filter_work_.deep_copy(s.filter_work_);
}

template <class T>
zelk_tri_grad_sampler<T>& zelk_tri_grad_sampler<T>::operator=(const zelk_tri_grad_sampler& s)
{
  // The self-check keeps each deep_copy from copying an image onto itself.
  if (this == &s)
    return *this;
  zelk_region_sampler::operator=(s);
  tri_ = s.tri_;
  mod_pi_ = s.mod_pi_;
  smoothing_width_ = s.smoothing_width_;
  sampled_.deep_copy(s.sampled_);
  window_.deep_copy(s.window_);
  smoothed_.deep_copy(s.smoothed_);
  filter_work_.deep_copy(s.filter_work_);
  norm_method_ = s.norm_method_;
  norm_work_ = s.norm_work_;
  return *this;
}

template <class T>
zelk_tri_grad_sampler<T>::~zelk_tri_grad_sampler() = default;

template <class T>
std::string zelk_tri_grad_sampler<T>::is_a() const
{
  return std::string("zelk_tri_grad_sampler<") + vil_pixel_type_name(static_cast<const T*>(nullptr)) + ">";
}

template <class T>
zelk_region_sampler* zelk_tri_grad_sampler<T>::clone() const
{
  return new zelk_tri_grad_sampler<T>(*this);
}

// ---- sampling ----

template <class T>
void zelk_tri_grad_sampler<T>::smooth_window(const fenk_image_2d_of<T>& image, const zelk_tri_window& w,
                                             double sigma)
{
  window_ = fenk_crop(image, w.x0, w.ni, w.y0, w.nj);
  // Sigma is k * smoothing_width_; for example, a width of 0.5 at k = 4 gives sigma 2.
  vil_gauss_filter_5tap(window_.image(), smoothed_, vil_gauss_filter_5tap_params(sigma), filter_work_);
  // sampled_ carries the window's transform, so world points map into window pixels.
  sampled_ = fenk_image_2d_of<T>(smoothed_, window_.world_to_image());
}

template <class T>
std::string zelk_tri_grad_sampler<T>::sampling_problem(const fenk_image& image) const
{
  return zelk_tri_sampling_problem<T>(*this, image);
}

template <class T>
void zelk_tri_grad_sampler<T>::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, "zelk_tri_grad_sampler<T>::sample1() ");
  const fenk_transform_2d& w2i = im.world_to_image();
  double s = 0, k = 0;
  zelk_tri_scales(points, r, w2i, name, s, k);
  // An image without pixels throws the outside-image exception before any window is built.
  if (im.image().size() == 0)
    zelk_tri_throw_outside_image(name);
  // ni and nj serve only the window in the smoothing branch; a zero or negative smoothing_width_
  // skips that branch and samples the caller's image as given.
  const unsigned ni = im.image().ni(), nj = im.image().nj();

  // The sampled image: the caller's, or a smoothed window of it, 4 pixels beyond the points' box
  // grown by 5% (the whole image when some samples lie outside their triangles).
  if (smoothing_width_ > 0)
  {
    zelk_tri_box around;
    if (r.all_inside())
      around = zelk_tri_map_box(zelk_tri_grow(zelk_tri_world_box(points), 1.05), w2i);
    else
    {
      around.hi_x = ni;
      around.hi_y = nj;
    }
    zelk_tri_window w;
    // The 4-pixel margin exceeds the 2-pixel reach of the 5-tap filter; a false return throws the
    // outside-image exception.
    if (!zelk_tri_image_window(around, 4.0, ni, nj, w))
      zelk_tri_throw_outside_image(name);
    smooth_window(im, w, k * smoothing_width_);
  }
  else
    sampled_ = im;

  // Samples outside their triangles always take the checked path, which counts entries with a
  // corner on the image.
  if (!r.all_inside())
  {
    checked_on_image(v, points);
    return;
  }
  // Every corner of every square must lie inside the sampled image: the squares reach half of
  // each step beyond the sample positions.
  const vgl_vector_2d<double> dx = w2i.delta(vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(s, 0));
  const vgl_vector_2d<double> dy = w2i.delta(vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(0, s));
  // The reach is half of each step's summed components: dx = (3, 1) and dy = (-1, 2) give reach_x
  // = 2 and reach_y = 1.5, the farthest a corner lies from its position.
  const double reach_x = 0.5 * (std::fabs(dx.x()) + std::fabs(dy.x()));
  const double reach_y = 0.5 * (std::fabs(dx.y()) + std::fabs(dy.y()));
  const vil_image_view<T>& sv = sampled_.image();
  zelk_tri_box box;
  // The unchecked path needs a mapped box, margins of 1.0, and reads inside the sampled image once
  // the corner reach is added on each side.
  if (zelk_tri_mapped_box(points, sampled_.world_to_image(), box) &&
      zelk_tri_margins_allow(box, sv.ni(), sv.nj(), 1.0) &&
      zelk_tri_reads_inside(box, reach_x, reach_y, sv.ni(), sv.nj()))
    sample1_nochecks(v, sampled_, points);
  else
    checked_on_image(v, points);
}

template <class T>
void zelk_tri_grad_sampler<T>::checked_on_image(double* v, const trov_points& points)
{
  // The old count is forgotten first, so require_samples_on_image judges only the count that
  // sample_squares<true> sets in this call.
  tri_.forget_samples_on_image();
  sample1_checks(v, sampled_, points);
  tri_.require_samples_on_image(vector_size(), name);
}

template <class T>
template <bool Checked>
void zelk_tri_grad_sampler<T>::sample_squares(double* v, const fenk_image& image, const trov_points& points,
                                              const char* who)
{
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, who);
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  tri_.map_points(r, points, im.world_to_image(), who);
  zelk_tri_check_planes(n_default_planes(), im.image().nplanes(), who);

  // The world steps (s, 0) and (0, s) in the image.
  const double s = points.scale() / r.scale();
  const fenk_transform_2d& w2i = im.world_to_image();
  const vgl_vector_2d<double> u = w2i.delta(vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(s, 0));
  const vgl_vector_2d<double> w = w2i.delta(vgl_point_2d<double>(0, 0), vgl_vector_2d<double>(0, s));
  const double dx[2] = {u.x(), u.y()}, dy[2] = {w.x(), w.y()};

  const std::size_t n = r.tri_coords().size();
  // An empty table passes a null pointer, and grad_loop then runs no iterations.
  const lirn_tri_coord* table = n > 0 ? &r.tri_coords()[0] : nullptr;
  double total = 0.0;
  const std::size_t on_image = grad_loop<T, Checked>(v, table, n, tri_.image_points(), im.image(), dx, dy, total);
  if (Checked)
    tri_.set_samples_on_image(on_image);
  // n * n_default_planes() is the number of pairs; the vector holds twice that many values.
  normalise(v, n * n_default_planes(), total);
}

template <class T>
void zelk_tri_grad_sampler<T>::sample1_checks(double* v, const fenk_image& image, const trov_points& points)
{
  sample_squares<true>(v, image, points, "zelk_tri_grad_sampler<T>::sample1_checks() ");
}

template <class T>
void zelk_tri_grad_sampler<T>::sample1_nochecks(double* v, const fenk_image& image, const trov_points& points)
{
  sample_squares<false>(v, image, points, "zelk_tri_grad_sampler<T>::sample1_nochecks() ");
}

template <class T>
void zelk_tri_grad_sampler<T>::normalise(double* v, std::size_t n_pairs, double total)
{
  // The cdf is applied whatever mod_pi_ is, the sigmoid only when mod_pi_ is false, and any other
  // code leaves v as sampled.
  if (norm_method_ == 2)
    zelk_pair_cdf(int(n_pairs), v, norm_work_.index, norm_work_.length);
  else if (norm_method_ == 1 && !mod_pi_)
    zelk_pair_sigmoid(v, int(n_pairs), total);
}

template <class T>
void zelk_tri_grad_sampler<T>::subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&)
{
  not_implemented("zelk_tri_grad_sampler<T>", "subSample1");
}

// ---- reconstruction ----

template <class T>
void zelk_tri_grad_sampler<T>::clearDefault(fenk_image& image)
{
  tri_.clear_default(zelk_tri_image_of<T>(image, "zelk_tri_grad_sampler<T>::clearDefault() "),
                     zelk_tri_region(*this, cls), n_default_planes());
}

template <class T>
void zelk_tri_grad_sampler<T>::reconstructDefault1(fenk_image& image, const double* v)
{
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  const std::size_t n = r.n_pixels();
  // 2n is the plane stride of the pair layout; with offset 1 and step 2 the drawn values are v[2n
  // p + 2k + 1], the second difference of each pair.
  tri_.reconstruct_default(zelk_tri_image_of<T>(image, "zelk_tri_grad_sampler<T>::reconstructDefault1() "), r,
                           n_default_planes(), v, 2 * n, 1, 2);
}

template <class T>
void zelk_tri_grad_sampler<T>::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  const char* who = "zelk_tri_grad_sampler<T>::reconstruct() ";
  fenk_image_2d_of<T>& dest = zelk_tri_image_of<T>(image, who);
  zelk_tri_points_2d(points, who);
  // The vector is drawn into tri_'s reference-frame image first; warp_default then maps it onto
  // dest at points, interpolating when warp_interp() is nonzero.
  reconstructDefault1(tri_.default_image(), v);
  tri_.warp_default(dest, points, zelk_tri_region(*this, cls), warp_interp() != 0, who);
}

// ---- summary, configuration and record ----

template <class T>
void zelk_tri_grad_sampler<T>::print_summary(std::ostream& os) const
{
  // The width follows "Smoothing width." with no space, e.g. ", Smoothing width.1.5"; an unknown
  // norm code writes nothing to os and warns on std::cerr.
  os << "Mod Pi: " << (mod_pi_ ? 1 : 0);
  if (smoothing_width_ == 0)
    os << ", No smoothing.";
  else
    os << ", Smoothing width." << smoothing_width_;
  if (norm_method_ == 1)
    os << ", Normalise with: sigmoid";
  else if (norm_method_ == 2)
    os << ", Normalise with: cdf";
  else
    std::cerr << "WARNING zelk_tri_grad_sampler<T>::print_summary()\n"
              << "Unknown norm_type." << std::endl;
}

template <class T>
bool zelk_tri_grad_sampler<T>::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;
  if (!zelk_tri_read_triangles(props, *this, cls))
    return false;

  ozb_read_props_type::iterator it = props.find("mod_pi");
  if (it != props.end())
  {
    // An empty value keeps the current setting, but the key is still erased so it is not reported
    // as unknown.
    if (!it->second.empty())
      mod_pi_ = vul_string_to_bool(it->second);
    props.erase(it);
  }
  it = props.find("smoothing_width");
  if (it != props.end())
  {
    if (!it->second.empty())
      smoothing_width_ = std::atof(it->second.c_str());
    props.erase(it);
  }
  if (!zelk_tri_read_code(props, "norm_method", {"sigmoid", "cdf"}, "norm_type",
                          "ERROR: zelk_tri_grad_sampler<T>::init_from_stream", norm_method_))
    return false;
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_tri_grad_sampler<T>::init_from_stream",
                                "Some unknown property labels in  description \n");
}

template <class T>
void zelk_tri_grad_sampler<T>::b_write(vsl_b_ostream& bfs) const
{
  // The field order must match b_read: version, base record, mod_pi_, smoothing_width_,
  // norm_method_.
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
  vsl_b_write(bfs, mod_pi_);
  vsl_b_write(bfs, smoothing_width_);
  vsl_b_write(bfs, norm_method_);
}

template <class T>
void zelk_tri_grad_sampler<T>::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // 4 is the highest version accepted; a failing version read returns with the sampler unchanged.
  if (!vsl_detail::read_class_version(bfs, version, 4, "zelk_tri_grad_sampler<T>::b_read() "))
    return;
  const zelk_tri_base_settings before(*this);
  bool mod_pi = false;
  double width = 0.0;
  int method = 1;
  // Version 1 records hold no base record. Versions below 3 read no mod_pi or width and get false
  // and 0 (no smoothing); versions below 4 get sigmoid.
  if (version >= 2)
    zelk_region_sampler::b_read(bfs);
  if (version >= 3)
  {
    vsl_b_read(bfs, mod_pi);
    vsl_b_read(bfs, width);
  }
  if (version >= 4)
    vsl_b_read(bfs, method);
  // A method code other than 1 and 2 is read as stored: such a sampler leaves its vectors
  // unnormalised (and print_summary warns).
  std::ostringstream problem;
  // A NaN or infinite width becomes the problem text handed to accept; the members change only
  // when accept returns true.
  if (!std::isfinite(width))
    problem << "smoothing width " << width << " is not finite";
  if (!before.accept(bfs, *this, "zelk_tri_grad_sampler<T>::b_read()", problem.str()))
    return;
  mod_pi_ = mod_pi;
  smoothing_width_ = width;
  norm_method_ = method;
}

// ---- older names ----

zelk_tri_grad_sampler_byte::~zelk_tri_grad_sampler_byte() = default;

// The older-name classes report fixed names instead of the template's is_a.
std::string zelk_tri_grad_sampler_byte::is_a() const
{
  return "zelk_tri_grad_sampler_byte";
}

zelk_region_sampler* zelk_tri_grad_sampler_byte::clone() const
{
  // clone keeps the derived type, so the copy's is_a still reports the older name.
  return new zelk_tri_grad_sampler_byte(*this);
}

zelk_tri_grad_sampler_float::~zelk_tri_grad_sampler_float() = default;

std::string zelk_tri_grad_sampler_float::is_a() const
{
  return "zelk_tri_grad_sampler_float";
}

zelk_region_sampler* zelk_tri_grad_sampler_float::clone() const
{
  return new zelk_tri_grad_sampler_float(*this);
}

// Only byte and float pixel types are instantiated.
template class zelk_tri_grad_sampler<vxl_byte>;
template class zelk_tri_grad_sampler<float>;
