/*
 * Samples, over a triangles region, squared differential invariants of the image rather than its
 * intensity, and reconstructs an image from such samples. Each sample1 call first crops a window
 * about the points from the caller's image and builds invariants_ from it with build_invariants.
 * It then chooses the checked or unchecked path, and both fill v through sample_invariants, which
 * reads the invariant image. Between build_invariants and sample_invariants the state shared is
 * window_, invariants_, the positions_ buffer and tri_, so a sampling must build before it reads.
 * Settings come from a property stream (init_from_stream) or a binary record (b_read), and b_read
 * changes them only when the whole record is accepted.
 */
#include "zelk_tri_cart_diff_invar_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <vil/vil_bilin_interp.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_crop.h>
#include <lirn_tri_coord.h>
#include <trov_points.h>

#include "zelk_triangles_to_sample.h"

namespace
{
// cls names the class to the region lookup; name is passed to the exception and scale helpers.
const char* const cls = "zelk_tri_cart_diff_invar_sampler<T>";
const char* const name = "zelk_tri_cart_diff_invar_sampler";
} // namespace

// ---- construction ----

template <class T>
zelk_tri_cart_diff_invar_sampler<T>::zelk_tri_cart_diff_invar_sampler() = default;

// invar_work_ is not copied, so the copy starts with a fresh invariant workspace.
template <class T>
zelk_tri_cart_diff_invar_sampler<T>::zelk_tri_cart_diff_invar_sampler(const zelk_tri_cart_diff_invar_sampler& s)
  : zelk_region_sampler(s), tri_(s.tri_), smoothing_width_(s.smoothing_width_), norm_method_(s.norm_method_),
    norm_work_(s.norm_work_), positions_(s.positions_)
{
  // deep_copy gives the copy pixel memory of its own rather than a view shared with s.
  invariants_.deep_copy(s.invariants_);
  window_.deep_copy(s.window_);
}

template <class T>
zelk_tri_cart_diff_invar_sampler<T>&
zelk_tri_cart_diff_invar_sampler<T>::operator=(const zelk_tri_cart_diff_invar_sampler& s)
{
  // Self-assignment returns at once and changes nothing.
  if (this == &s)
    return *this;
  zelk_region_sampler::operator=(s);
  tri_ = s.tri_;
  invariants_.deep_copy(s.invariants_);
  window_.deep_copy(s.window_);
  smoothing_width_ = s.smoothing_width_;
  norm_method_ = s.norm_method_;
  norm_work_ = s.norm_work_;
  positions_ = s.positions_;
  return *this;
}

template <class T>
zelk_tri_cart_diff_invar_sampler<T>::~zelk_tri_cart_diff_invar_sampler() = default;

template <class T>
std::string zelk_tri_cart_diff_invar_sampler<T>::is_a() const
{
  return std::string("zelk_tri_cart_diff_invar_sampler<") + vil_pixel_type_name(static_cast<const T*>(nullptr)) +
         ">";
}

template <class T>
zelk_region_sampler* zelk_tri_cart_diff_invar_sampler<T>::clone() const
{
  // The caller owns the returned sampler.
  return new zelk_tri_cart_diff_invar_sampler<T>(*this);
}

// ---- sampling ----

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::build_invariants(const fenk_image_2d_of<T>& image, const zelk_tri_box& box,
                                                           double margin, double sigma)
{
  zelk_tri_window w;
  // The window is box grown by margin and cut to the image; a window holding none of the image
  // throws the outside-image exception.
  if (!zelk_tri_image_window(box, margin, image.image().ni(), image.image().nj(), w))
    zelk_tri_throw_outside_image(name);
  window_ = fenk_crop(image, w.x0, w.ni, w.y0, w.nj);
  // The kernels stay within the window: at most the largest odd number of taps not above its
  // smaller side.
  const unsigned side = std::min(w.ni, w.nj);
  // For example, a 10 x 8 window has side 8 and allows 7 taps, while a 9 x 9 window allows 9.
  const unsigned max_width = side % 2 == 1 ? side : side - 1;
  vil_image_view<float>& inv = invariants_.image();
  diff_invar_image(window_.image(), inv, sigma, max_width, invar_work_);
  // Every invariant is squared in place, using the view's own plane, row and column steps, so any
  // memory layout of inv works.
  for (unsigned p = 0; p < inv.nplanes(); ++p)
    for (unsigned j = 0; j < inv.nj(); ++j)
    {
      float* row = inv.top_left_ptr() + p * inv.planestep() + j * inv.jstep();
      for (unsigned i = 0; i < inv.ni(); ++i)
        row[i * inv.istep()] *= row[i * inv.istep()];
    }
  // Giving the invariant image the window's transform lets world points map straight into
  // invariant pixels.
  invariants_.world_to_image() = window_.world_to_image();
}

template <class T>
std::string zelk_tri_cart_diff_invar_sampler<T>::sampling_problem(const fenk_image& image) const
{
  return zelk_tri_sampling_problem<T>(*this, image);
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, "zelk_tri_cart_diff_invar_sampler<T>::sample() ");
  const fenk_transform_2d& w2i = im.world_to_image();
  double s = 0, k = 0;
  // k converts the smoothing width from reference-frame pixels into image pixels; s is not used
  // further here.
  zelk_tri_scales(points, r, w2i, name, s, k);
  if (im.image().size() == 0)
    zelk_tri_throw_outside_image(name);
  // A width that is not positive (or not a number) means no smoothing.
  const double sigma = smoothing_width_ > 0 ? k * smoothing_width_ : 0.0;
  // For example, sigma 1.5 gives trunc(3.5) = 3 pixels of margin, and no smoothing gives 2.
  const double margin = std::trunc(sigma + 2.0);
  const unsigned ni = im.image().ni(), nj = im.image().nj();

  // When some samples lie outside their triangles, the invariants cover the whole image and only
  // the checked path is taken.
  if (!r.all_inside())
  {
    zelk_tri_box whole;
    whole.hi_x = ni;
    whole.hi_y = nj;
    build_invariants(im, whole, margin, sigma);
    checked_on_image(v, points);
    return;
  }
  build_invariants(im, zelk_tri_map_box(zelk_tri_world_box(points), w2i), margin, sigma);

  // The margins are measured on the caller's image; every read must also lie inside the
  // invariant image.
  const vil_image_view<float>& inv = invariants_.image();
  zelk_tri_box box, in_window;
  // The tests run in order: the points map to a box, that box keeps its margins from the caller's
  // image, the points map into the window, and every read falls inside the invariant image, which
  // may be smaller because the window is cut to the image.
  if (zelk_tri_mapped_box(points, w2i, box) && zelk_tri_margins_allow(box, ni, nj, 0.0) &&
      zelk_tri_mapped_box(points, invariants_.world_to_image(), in_window) &&
      zelk_tri_reads_inside(in_window, 0.0, 0.0, inv.ni(), inv.nj()))
    sample1_nochecks(v, invariants_, points);
  else
    checked_on_image(v, points);
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::checked_on_image(double* v, const trov_points& points)
{
  // The count is cleared first, so require_samples_on_image sees only this call's samples and
  // throws when none of them read the image.
  tri_.forget_samples_on_image();
  sample1_checks(v, invariants_, points);
  tri_.require_samples_on_image(vector_size(), name);
}

template <class T>
template <bool Checked>
void zelk_tri_cart_diff_invar_sampler<T>::sample_invariants(double* v, const fenk_image& image,
                                                            const trov_points& points)
{
  const char* who = "zelk_tri_cart_diff_invar_sampler<T>::sample() ";
  // The image read here is the float invariant image, not the caller's T image.
  const fenk_image_2d_of<float>& im = zelk_tri_image_of<float>(image, who);
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  tri_.map_points(r, points, im.world_to_image(), who);
  const vil_image_view<float>& view = im.image();
  // There are eight invariant planes for each image plane, and the view must hold exactly that
  // many.
  const unsigned n_planes = 8 * n_default_planes();
  zelk_tri_check_planes(n_planes, view.nplanes(), who);

  const std::vector<lirn_tri_coord>& table = r.tri_coords();
  const std::size_t n = table.size();
  const int ni = int(view.ni()), nj = int(view.nj());
  positions_.resize(n);
  std::size_t n_on_image = 0;
  for (std::size_t e = 0; e < n; ++e)
  {
    double x, y;
    // Positions are computed once and reused by all n_planes passes below.
    zelk_tri_place(table[e], tri_.image_points(), x, y);
    positions_[e] = vgl_point_2d<double>(x, y);
    if (Checked)
      n_on_image += x >= 0 && y >= 0 && x <= ni - 1 && y <= nj - 1;
  }
  if (Checked)
    tri_.set_samples_on_image(n_on_image);

  // Plane after plane; each image plane's values are normalised in three groups (invariant 0,
  // invariants 1 to 3, invariants 4 to 7) against the sum of the group's values.
  const std::ptrdiff_t is = view.istep(), js = view.jstep();
  // sum gathers values across planes until a group closes, and is then reset so each group is
  // normalised only against its own values.
  double sum = 0.0;
  for (unsigned q = 0; q < n_planes; ++q)
  {
    const float* data = view.top_left_ptr() + q * view.planestep();
    double* out = v + q * n;
    for (std::size_t e = 0; e < n; ++e)
    {
      const double x = positions_[e].x(), y = positions_[e].y();
      const double value = Checked ? vil_bilin_interp_safe(x, y, data, ni, nj, is, js)
                                   : vil_bilin_interp_raw(x, y, data, is, js);
      out[e] = value;
      sum += value;
    }
    const unsigned rem = q % 8;
    if (rem != 0 && rem != 3 && rem != 7)
      continue;
    // Example: q = 11 is image plane 1, rem 3, so block = v + 8n, group = v + 9n and count = 3n,
    // which covers planes 9 to 11.
    double* block = v + (q - rem) * n;
    double* group = rem == 0 ? block : rem == 3 ? block + n : block + 4 * n;
    const unsigned count = unsigned((rem == 0 ? 1 : rem == 3 ? 3 : 4) * n);
    // Code 2 uses the cdf with its workspace; every other code uses the sigmoid with the group's
    // sum.
    if (norm_method_ == 2)
      zelk_value_cdf(group, count, norm_work_.index);
    else
      zelk_value_sigmoid(sum, group, count);
    sum = 0.0;
  }
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::sample1_checks(double* v, const fenk_image& image,
                                                         const trov_points& points)
{
  sample_invariants<true>(v, image, points);
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::sample1_nochecks(double* v, const fenk_image& image,
                                                           const trov_points& points)
{
  sample_invariants<false>(v, image, points);
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::subSample1(double*, const std::vector<int>&, const fenk_image&,
                                                     const trov_points&)
{
  not_implemented("zelk_tri_cart_diff_invar_sampler<T>", "subSample1");
}

// ---- reconstruction ----

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::clearDefault(fenk_image& image)
{
  // The region lookup throws before clearing when the region is not a triangles region.
  tri_.clear_default(zelk_tri_image_of<T>(image, "zelk_tri_cart_diff_invar_sampler<T>::clearDefault() "),
                     zelk_tri_region(*this, cls), n_default_planes());
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::reconstructDefault1(fenk_image& image, const double* v)
{
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  const std::size_t n = r.n_pixels();
  // A step of 8n between image-plane blocks writes only each block's first n values, which hold
  // invariant 0.
  tri_.reconstruct_default(
      zelk_tri_image_of<T>(image, "zelk_tri_cart_diff_invar_sampler<T>::reconstructDefault1() "), r,
      n_default_planes(), v, 8 * n, 0, 1);
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::reconstruct1(fenk_image& image, const double* v,
                                                       const trov_points& points)
{
  const char* who = "zelk_tri_cart_diff_invar_sampler<T>::reconstruct() ";
  fenk_image_2d_of<T>& dest = zelk_tri_image_of<T>(image, who);
  zelk_tri_points_2d(points, who);
  // The default image must be filled before warp_default reads it onto dest.
  reconstructDefault1(tri_.default_image(), v);
  tri_.warp_default(dest, points, zelk_tri_region(*this, cls), warp_interp() != 0, who);
}

// ---- summary, configuration and record ----

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::print_summary(std::ostream& os) const
{
  os << "Normalise with: ";
  if (norm_method_ == 1)
    os << "sigmoid";
  else if (norm_method_ == 2)
    os << "cdf";
  else
    std::cerr << "WARNING zelk_tri_cart_diff_invar_sampler<T>::print_summary()\n"
              << "Unknown norm_type." << std::endl;
  os << ", smoothing width: " << smoothing_width_;
}

template <class T>
bool zelk_tri_cart_diff_invar_sampler<T>::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;

  if (!zelk_tri_read_code(props, "norm_method", {"sigmoid", "cdf"}, "norm_type",
                          "ERROR zelk_tri_cart_diff_invar_sampler<T>::init_from_stream", norm_method_))
    return false;
  const ozb_read_props_type::iterator it = props.find("smoothing_width");
  if (it != props.end())
  {
    // An empty value keeps the current width; a negative one becomes 0, and so does text atof
    // cannot read. The key is erased so it is not reported as unknown.
    if (!it->second.empty())
      smoothing_width_ = std::max(0.0, std::atof(it->second.c_str()));
    props.erase(it);
  }
  if (!zelk_tri_read_triangles(props, *this, cls))
    return false;
  // Labels belonging to extra are removed before the unknown-label check, so they are not
  // reported.
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_tri_cart_diff_invar_sampler<T>::init_from_stream",
                                "Some unknown property labels in  description \n");
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
  vsl_b_write(bfs, norm_method_);
  vsl_b_write(bfs, smoothing_width_);
}

template <class T>
void zelk_tri_cart_diff_invar_sampler<T>::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // On a version the reader rejects, it returns with the stream failed and the sampler untouched.
  if (!vsl_detail::read_class_version(bfs, version, 3, "zelk_tri_cart_diff_invar_sampler<T>::b_read() "))
    return;
  // The new values are held in locals and committed only after accept, so a rejected record leaves
  // the sampler as it was.
  const zelk_tri_base_settings before(*this);
  int method = 1;
  double width = 1.0;
  zelk_region_sampler::b_read(bfs);
  vsl_b_read(bfs, method);
  // Version 2 stores an unsigned value between method and width, which is read and dropped;
  // version 1 stores no width, so width stays 1.
  if (version == 2)
  {
    unsigned dropped = 0;
    vsl_b_read(bfs, dropped);
  }
  if (version >= 2)
    vsl_b_read(bfs, width);
  // A method code other than 1 and 2 is read as stored: such a sampler normalises with the
  // sigmoid (and print_summary warns).
  std::ostringstream problem;
  // A NaN or infinite width is passed to accept as the problem, which rejects the record.
  if (!std::isfinite(width))
    problem << "smoothing width " << width << " is not finite";
  if (!before.accept(bfs, *this, "zelk_tri_cart_diff_invar_sampler<T>::b_read()", problem.str()))
    return;
  norm_method_ = method;
  smoothing_width_ = width;
}

template class zelk_tri_cart_diff_invar_sampler<vxl_byte>;
template class zelk_tri_cart_diff_invar_sampler<float>;
