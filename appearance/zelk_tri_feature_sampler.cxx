/*
 * Samples structure-tensor responses over a triangles region. sample1 checks the scale k and crops
 * a window around the points. compute_features turns that window into Sobel gradients scaled by k,
 * smooths their products with a five-tap Gaussian, and stores per-plane corner and edge responses
 * in response_. feature_ views the response planes that calc_what_ selects, and sample_features
 * reads it at the table's positions by checked or unchecked bilinear interpolation, then
 * normalises by norm_method_. The work images are members reused across calls, so copies deep-copy
 * them; reconstruction and the default image go through tri_.
 */
#include "zelk_tri_feature_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <sstream>

#include <vil/algo/vil_gauss_filter.h>
#include <vil/algo/vil_sobel_1x3.h>
#include <vil/vil_bilin_interp.h>
#include <vil/vil_math.h>
#include <vil/vil_plane.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vul/vul_sprintf.h>

#include <fenk_crop.h>
#include <lirn_tri_coord.h>
#include <trov_points.h>

#include "trov_exception.h"
#include "zelk_triangles_to_sample.h"

namespace
{
// cls is the label given to zelk_tri_region and zelk_tri_read_triangles; name is the one given to
// the scale, window and on-image checks and their exceptions.
const char* const cls = "zelk_tri_feature_sampler<T>";
const char* const name = "zelk_tri_feature_sampler";

//: The smallest and largest size of the shape in the image, relative to the reference frame.
const double min_scale = 0.0825;
// Both bounds are inclusive in sample1: k = 0.08 or k = 12.5 throws the bad-scale exception, while
// k = 12.0 is sampled.
const double max_scale = 12.0;

//: out (resized to the size of a and b) becomes a * b, pixel by pixel and plane by plane.
void multiply(const vil_image_view<float>& a, const vil_image_view<float>& b, vil_image_view<float>& out)
{
  // Only a's size is used, so b must be at least as large as a in every dimension;
  // compute_features always passes equal-size gradient images.
  out.set_size(a.ni(), a.nj(), a.nplanes());
  for (unsigned p = 0; p < a.nplanes(); ++p)
    for (unsigned j = 0; j < a.nj(); ++j)
    {
      // Each view's own plane, row and pixel steps are used, so a, b and out may have different
      // memory layouts.
      const float* ra = a.top_left_ptr() + p * a.planestep() + j * a.jstep();
      const float* rb = b.top_left_ptr() + p * b.planestep() + j * b.jstep();
      float* ro = out.top_left_ptr() + p * out.planestep() + j * out.jstep();
      for (unsigned i = 0; i < a.ni(); ++i)
        ro[i * out.istep()] = ra[i * a.istep()] * rb[i * b.istep()];
    }
}
} // namespace

// ---- construction ----

template <class T>
zelk_tri_feature_sampler<T>::zelk_tri_feature_sampler() = default;

// Settings are copied as members; copy_work_images then deep-copies the images, so the copy does
// not share pixel memory with s.
template <class T>
zelk_tri_feature_sampler<T>::zelk_tri_feature_sampler(const zelk_tri_feature_sampler& s)
  : zelk_region_sampler(s), tri_(s.tri_), calc_what_(s.calc_what_), norm_method_(s.norm_method_),
    norm_work_(s.norm_work_)
{
  copy_work_images(s);
}

template <class T>
zelk_tri_feature_sampler<T>& zelk_tri_feature_sampler<T>::operator=(const zelk_tri_feature_sampler& s)
{
  // The self-check keeps copy_work_images from deep-copying each image onto itself.
  if (this == &s)
    return *this;
  zelk_region_sampler::operator=(s);
  tri_ = s.tri_;
  copy_work_images(s);
  calc_what_ = s.calc_what_;
  norm_method_ = s.norm_method_;
  norm_work_ = s.norm_work_;
  return *this;
}

template <class T>
void zelk_tri_feature_sampler<T>::copy_work_images(const zelk_tri_feature_sampler& s)
{
  // Pointers to members let one loop deep-copy all ten float work images. feature_ and window_
  // have other types and are copied separately, so feature_ holds its own pixels rather than a
  // view of this response_ until the next compute_features re-views it.
  vil_image_view<float> zelk_tri_feature_sampler::*const images[] = {
      &zelk_tri_feature_sampler::ix_,  &zelk_tri_feature_sampler::iy_,  &zelk_tri_feature_sampler::ixx_,
      &zelk_tri_feature_sampler::iyy_, &zelk_tri_feature_sampler::ixy_, &zelk_tri_feature_sampler::sxx_,
      &zelk_tri_feature_sampler::syy_, &zelk_tri_feature_sampler::sxy_, &zelk_tri_feature_sampler::response_,
      &zelk_tri_feature_sampler::filter_work_};
  for (vil_image_view<float> zelk_tri_feature_sampler::*image : images)
    (this->*image).deep_copy(s.*image);
  feature_.deep_copy(s.feature_);
  window_.deep_copy(s.window_);
}

template <class T>
zelk_tri_feature_sampler<T>::~zelk_tri_feature_sampler() = default;

template <class T>
std::string zelk_tri_feature_sampler<T>::is_a() const
{
  // vil_pixel_type_name picks its result from the pointer's static type, so a null pointer is
  // enough.
  return std::string("zelk_tri_feature_sampler<") + vil_pixel_type_name(static_cast<const T*>(nullptr)) + ">";
}

template <class T>
zelk_region_sampler* zelk_tri_feature_sampler<T>::clone() const
{
  return new zelk_tri_feature_sampler<T>(*this);
}

template <class T>
unsigned zelk_tri_feature_sampler<T>::values_per_pixel() const
{
  // Feature planes per image plane: edge (1) and corner (2) each give one response, and 3 gives
  // both. Any other code gives 0, which makes n_features in sample_features zero and the vector
  // empty.
  switch (calc_what_)
  {
    case 1:
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 0;
  }
}

// ---- sampling ----

template <class T>
void zelk_tri_feature_sampler<T>::compute_features(const fenk_image_2d_of<T>& image, const zelk_tri_window& w,
                                                   double k)
{
  // The window's world_to_image is handed to feature_ below, so world points map to window pixels
  // rather than pixels of the whole image.
  window_ = fenk_crop(image, w.x0, w.ni, w.y0, w.nj);
  const vil_image_view<T>& src = window_.image();
  const unsigned ni = src.ni(), nj = src.nj(), np = src.nplanes();
  // The product is taken in size_t; a window with no columns, rows or planes throws the
  // outside-image exception before any filter runs.
  if (std::size_t(ni) * nj * np == 0)
    zelk_tri_throw_outside_image(name);

  // Both gradients are multiplied by k, so Sxx, Syy and Sxy scale by k^2 and both responses by
  // k^4; for example, k = 2 makes the responses 16 times larger.
  vil_sobel_1x3(src, ix_, iy_);
  vil_math_scale_values(ix_, k);
  vil_math_scale_values(iy_, k);
  multiply(ix_, ix_, ixx_);
  multiply(iy_, iy_, iyy_);
  multiply(ix_, iy_, ixy_);
  // Sigma is k/2, e.g. 1.0 for k = 2, so the smoothing follows the shape's size in the image;
  // filter_work_ is scratch shared by the three filter calls.
  const vil_gauss_filter_5tap_params params(0.5 * k);
  vil_gauss_filter_5tap(ixx_, sxx_, params, filter_work_);
  vil_gauss_filter_5tap(iyy_, syy_, params, filter_work_);
  vil_gauss_filter_5tap(ixy_, sxy_, params, filter_work_);

  // response_ holds 2 np planes: corner responses in planes 0..np-1 and edge responses in planes
  // np..2np-1.
  response_.set_size(ni, nj, 2 * np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        // Example: a = 4, b = 1, c = 1 gives corner 2 (4 - 1) = 6 and edge sqrt(9 + 4) * 5 ≈
        // 18.03; a negative corner value is stored as 0.
        const double a = sxx_(i, j, p), b = syy_(i, j, p), c = sxy_(i, j, p);
        response_(i, j, p) = float(std::max(0.0, 2.0 * (a * b - c * c)));
        response_(i, j, np + p) = float(std::sqrt((a - b) * (a - b) + 4.0 * c * c) * (a + b));
      }

  // Another calc_what has no feature planes (and an empty texture vector).
  feature_.world_to_image() = window_.world_to_image();
  // vil_planes(response_, first, 1, np) views np consecutive planes of response_ without copying
  // pixels: first = np selects the edges and 0 the corners; calc_what 3 views all 2 np planes,
  // corners first.
  if (calc_what_ == 1)
    feature_.image() = vil_planes(response_, np, 1, np);
  else if (calc_what_ == 2)
    feature_.image() = vil_planes(response_, 0, 1, np);
  else if (calc_what_ == 3)
    feature_.image() = response_;
  else
    feature_.image() = vil_image_view<float>();
}

template <class T>
std::string zelk_tri_feature_sampler<T>::sampling_problem(const fenk_image& image) const
{
  return zelk_tri_sampling_problem<T>(*this, image);
}

template <class T>
void zelk_tri_feature_sampler<T>::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, "zelk_tri_feature_sampler<T>::sample() ");
  const fenk_transform_2d& w2i = im.world_to_image();
  double s = 0, k = 0;
  zelk_tri_scales(points, r, w2i, name, s, k);
  if (k < min_scale || k > max_scale)
    throw trov_exception_instance_has_bad_scale(
        vul_sprintf("zelk_tri_feature_sampler<>: relative scale = %f. Is too far from 1.0", k));

  const unsigned ni = im.image().ni(), nj = im.image().nj();
  zelk_tri_box around;
  // With every sample inside its triangles, the box is the points' world box grown by 5% and
  // mapped to pixels. Otherwise its upper corner becomes the image size and its lower corner keeps
  // the zelk_tri_box defaults.
  if (r.all_inside())
    around = zelk_tri_map_box(zelk_tri_grow(zelk_tri_world_box(points), 1.05), w2i);
  else
  {
    around.hi_x = ni;
    around.hi_y = nj;
  }
  zelk_tri_window w;
  // The 4-pixel margin covers the reach of the Sobel kernel (1 pixel) plus the 5-tap Gaussian (2
  // pixels); a false return throws the outside-image exception.
  if (!zelk_tri_image_window(around, 4.0, ni, nj, w))
    zelk_tri_throw_outside_image(name);
  compute_features(im, w, k);

  // Samples outside their triangles always take the checked path, which counts the reads that land
  // on the feature image.
  if (!r.all_inside())
  {
    checked_on_image(v, points);
    return;
  }
  const vil_image_view<float>& fv = feature_.image();
  zelk_tri_box box;
  // The unchecked path needs a mapped box, margins of 1.0 against the feature image's size, and
  // reads inside with zero reach, since each sample is a single bilinear read at its own position.
  if (zelk_tri_mapped_box(points, feature_.world_to_image(), box) &&
      zelk_tri_margins_allow(box, fv.ni(), fv.nj(), 1.0) && zelk_tri_reads_inside(box, 0.0, 0.0, fv.ni(), fv.nj()))
    sample1_nochecks(v, feature_, points);
  else
    checked_on_image(v, points);
}

template <class T>
void zelk_tri_feature_sampler<T>::checked_on_image(double* v, const trov_points& points)
{
  // The old count is forgotten first, so require_samples_on_image judges only the count that
  // sample_features<true> sets in this call.
  tri_.forget_samples_on_image();
  sample1_checks(v, feature_, points);
  tri_.require_samples_on_image(vector_size(), name);
}

template <class T>
template <bool Checked>
void zelk_tri_feature_sampler<T>::sample_features(double* v, const fenk_image& image, const trov_points& points)
{
  const char* who = "zelk_tri_feature_sampler<T>::sample() ";
  // The image read here is the float feature image, not a fenk_image_2d_of<T>.
  const fenk_image_2d_of<float>& im = zelk_tri_image_of<float>(image, who);
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  tri_.map_points(r, points, im.world_to_image(), who);
  const vil_image_view<float>& view = im.image();
  const std::vector<lirn_tri_coord>& table = r.tri_coords();
  const std::size_t n = table.size();
  // With calc_what 3 and three image planes, n_features = 3 * 2 = 6, so v receives 6 n values.
  const unsigned n_features = n_default_planes() * values_per_pixel();
  // An image without pixels fills the whole vector with zeros, records no samples on the image and
  // skips normalisation.
  if (view.size() == 0)
  {
    std::fill(v, v + n_features * n, 0.0);
    tri_.set_samples_on_image(0);
    return;
  }
  zelk_tri_check_planes(n_features, view.nplanes(), who);

  const int ni = int(view.ni()), nj = int(view.nj());
  const std::ptrdiff_t is = view.istep(), js = view.jstep(), ps = view.planestep();
  const vgl_point_2d<double>* P = tri_.image_points();
  double total = 0.0;
  std::size_t n_on_image = 0;
  for (std::size_t e = 0; e < n; ++e)
  {
    double x, y;
    zelk_tri_place(table[e], P, x, y);
    // Only the checked path counts on-image positions, using the inclusive bounds [0, ni-1] x [0,
    // nj-1]; x = ni - 1 still counts.
    if (Checked)
      n_on_image += x >= 0 && y >= 0 && x <= ni - 1 && y <= nj - 1;
    for (unsigned f = 0; f < n_features; ++f)
    {
      const float* data = view.top_left_ptr() + f * ps;
      // vil_bilin_interp_safe returns 0 off the image; the raw form makes no bounds test, so
      // sample1 reaches it only after its box checks pass.
      const double value = Checked ? vil_bilin_interp_safe(x, y, data, ni, nj, is, js)
                                   : vil_bilin_interp_raw(x, y, data, is, js);
      // The layout is feature-plane-major: with n = 100 entries, plane 2 of entry 7 lands at
      // v[207].
      v[f * n + e] = value;
      total += value;
    }
  }
  if (Checked)
    tri_.set_samples_on_image(n_on_image);

  const unsigned N = unsigned(n_features * n);
  // Method 1 passes the raw sum of all values to the sigmoid; method 2 uses norm_work_.index as
  // workspace for the cdf; any other code leaves v unnormalised.
  if (norm_method_ == 1)
    zelk_value_sigmoid(total, v, N);
  else if (norm_method_ == 2)
    zelk_value_cdf(v, N, norm_work_.index);
}

template <class T>
void zelk_tri_feature_sampler<T>::sample1_checks(double* v, const fenk_image& image, const trov_points& points)
{
  sample_features<true>(v, image, points);
}

template <class T>
void zelk_tri_feature_sampler<T>::sample1_nochecks(double* v, const fenk_image& image, const trov_points& points)
{
  sample_features<false>(v, image, points);
}

template <class T>
void zelk_tri_feature_sampler<T>::subSample1(double*, const std::vector<int>&, const fenk_image&,
                                             const trov_points&)
{
  not_implemented("zelk_tri_feature_sampler<T>", "subSample1");
}

// ---- reconstruction ----

template <class T>
void zelk_tri_feature_sampler<T>::clearDefault(fenk_image& image)
{
  tri_.clear_default(zelk_tri_image_of<T>(image, "zelk_tri_feature_sampler<T>::clearDefault() "),
                     zelk_tri_region(*this, cls), n_default_planes());
}

template <class T>
void zelk_tri_feature_sampler<T>::reconstructDefault1(fenk_image& image, const double* v)
{
  fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, "zelk_tri_feature_sampler<T>::reconstructDefault1() ");
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  // n is the plane stride in v. With both responses, the offset n_default_planes() * n skips the
  // corner block so the edge block is drawn; zero values per pixel clear the image instead.
  const std::size_t n = r.n_pixels();
  // Edge and corner: every plane shows the edge responses of its image plane, which follow the
  // corner responses of all planes.
  if (values_per_pixel() == 1)
    tri_.reconstruct_default(im, r, n_default_planes(), v, n, 0, 1);
  else if (values_per_pixel() == 2)
    tri_.reconstruct_default(im, r, n_default_planes(), v, n, n_default_planes() * n, 1);
  else
    tri_.clear_default(im, r, n_default_planes());
}

template <class T>
void zelk_tri_feature_sampler<T>::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  const char* who = "zelk_tri_feature_sampler<T>::reconstruct() ";
  fenk_image_2d_of<T>& dest = zelk_tri_image_of<T>(image, who);
  zelk_tri_points_2d(points, who);
  // The vector is drawn into tri_'s reference-frame default image first; warp_default then maps it
  // onto dest at points, interpolating when warp_interp() is nonzero.
  reconstructDefault1(tri_.default_image(), v);
  tri_.warp_default(dest, points, zelk_tri_region(*this, cls), warp_interp() != 0, who);
}

// ---- summary, configuration and record ----

template <class T>
void zelk_tri_feature_sampler<T>::print_summary(std::ostream& os) const
{
  // An unknown code writes nothing to os for its part and warns on std::cerr instead, so os still
  // receives both labels.
  os << "Calculate: ";
  if (calc_what_ == 1)
    os << "edge";
  else if (calc_what_ == 2)
    os << "corner";
  else if (calc_what_ == 3)
    os << "edge_and_corner";
  else
    std::cerr << "WARNING zelk_tri_feature_sampler<T>::print_summary()\n"
              << "Unknown calc_type." << std::endl;
  os << ", Normalise with: ";
  if (norm_method_ == 1)
    os << "sigmoid";
  else if (norm_method_ == 2)
    os << "cdf";
  else
    std::cerr << "WARNING zelk_tri_feature_sampler<T>::print_summary()\n"
              << "Unknown norm_type." << std::endl;
}

template <class T>
bool zelk_tri_feature_sampler<T>::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  // The readers run in order and the first failure returns false; remove_props then drops the
  // caller's extra keys, and check_no_unknown_props judges whatever remains.
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;

  if (!zelk_tri_read_code(props, "calc_what", {"edge", "corner", "edge_and_corner"}, "calc_type",
                          "ERROR: zelk_tri_feature_sampler<T>::init_from_stream", calc_what_))
    return false;
  if (!zelk_tri_read_code(props, "norm_method", {"sigmoid", "cdf"}, "norm_type",
                          "ERROR zelk_tri_feature_sampler<T>::init_from_stream", norm_method_))
    return false;
  if (!zelk_tri_read_triangles(props, *this, cls))
    return false;
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_tri_feature_sampler<T>::init_from_stream",
                                "Some unknown property labels in  description \n");
}

template <class T>
void zelk_tri_feature_sampler<T>::b_write(vsl_b_ostream& bfs) const
{
  // The field order must match b_read: version, base record, calc_what_, norm_method_.
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
  vsl_b_write(bfs, calc_what_);
  vsl_b_write(bfs, norm_method_);
}

template <class T>
void zelk_tri_feature_sampler<T>::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // 3 is the highest version accepted; a failing version read returns with the sampler unchanged.
  if (!vsl_detail::read_class_version(bfs, version, 3, "zelk_tri_feature_sampler<T>::b_read() "))
    return;
  const zelk_tri_base_settings before(*this);
  // The codes are read into locals and reach the members only after accept succeeds. Version 1
  // records carry neither code, so they get 3 (edge and corner) and 1 (sigmoid); version 2 records
  // get the stored calc_what and sigmoid.
  int calc = 3, method = 1;
  zelk_region_sampler::b_read(bfs);
  if (version >= 2)
    vsl_b_read(bfs, calc);
  if (version >= 3)
    vsl_b_read(bfs, method);
  // Codes other than the listed ones are read as stored: another calc_what gives no feature
  // planes (an empty vector), another norm_method leaves the vector unnormalised, and
  // print_summary warns of either.
  if (!before.accept(bfs, *this, "zelk_tri_feature_sampler<T>::b_read()", std::string()))
    return;
  calc_what_ = calc;
  norm_method_ = method;
}

// Only byte and float pixel types are instantiated, matching the header's extern declarations.
template class zelk_tri_feature_sampler<vxl_byte>;
template class zelk_tri_feature_sampler<float>;
