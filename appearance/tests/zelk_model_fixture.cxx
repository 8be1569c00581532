/*
 * Builds a small appearance model from its parts for the model tests. It has a region whose sample
 * positions are its control points, a sampler that reads the nearest byte pixel to each point, and
 * a points-pyramid builder that copies points unchanged. The shape and texture builders make eigen
 * vector models from fixed mode tables and wrap them with aligners. zelk_test_level joins them
 * through an identity combined model, and zelk_test_mr_model copies one such level to every level
 * of a multi-resolution model before linking the levels. zelk_test_register_loaders must run
 * before reading records that name these classes.
 */
#include "zelk_model_fixture.h"

#include <cmath>
#include <iostream>

#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_pyramid_builder.h>
#include <kesp_add_all_loaders.h>
#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_ami_level_changer.h>
#include <trov_app_model_base.h>
#include <trov_app_model_instance_base.h>
#include <trov_aligner.h>
#include <trov_mr_app_model_base.h>
#include <trov_points_1d.h>
#include <trov_same_points_pyramid_builder.h>
#include <trov_shape_model_instance.h>
#include <trov_smi_level_changer.h>
#include <xulp_axis_gaussian.h>

#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_triangle_sampler.h"
#include "zelk_triangles_to_sample.h"

// ---- test region ------------------------------------------------------------------------------

unsigned zelk_test_points_region::n_pixels() const
{
  // One sample per control point, so the square gives 4; before any control points are set the
  // count is 0.
  return has_control_points() ? static_cast<unsigned>(controlPts().n_points()) : 0u;
}

void zelk_test_points_region::print_summary(std::ostream& os) const
{
  zelk_region_to_sample::print_summary(os);
}

void zelk_test_points_region::b_write(vsl_b_ostream& bfs) const
{
  // Version 1 goes ahead of the base record; b_read reads it back and ignores it.
  vsl_b_write(bfs, short(1));
  zelk_region_to_sample::b_write(bfs);
}

void zelk_test_points_region::b_read(vsl_b_istream& bfs)
{
  // A stream already in a failed state is left as it is, with nothing read.
  if (!bfs)
    return;
  short v = 0;
  vsl_b_read(bfs, v);
  zelk_region_to_sample::b_read(bfs);
}

// ---- test sampler -----------------------------------------------------------------------------

int zelk_test_nearest_sampler::n_samples_taken = 0;

namespace
{

bool nearest_pixel(const fenk_image_2d_of<vxl_byte>& im, double x, double y, unsigned& i, unsigned& j)
{
  // Rounds the image coordinates to the nearest pixel, e.g. 3.5 gives 4 and -0.5 gives 0, but -0.6
  // gives -1 and is rejected.
  const vgl_point_2d<double> p = im.world_to_image()(x, y);
  const double fi = std::floor(p.x() + 0.5);
  const double fj = std::floor(p.y() + 0.5);
  // Written as the negation of an inside test, so a NaN coordinate fails every comparison and is
  // rejected as well.
  if (!(fi >= 0.0 && fj >= 0.0 && fi < im.image().ni() && fj < im.image().nj()))
    return false;
  i = static_cast<unsigned>(fi);
  j = static_cast<unsigned>(fj);
  return true;
}

} // namespace

void zelk_test_nearest_sampler::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  // The count is static, so it is shared by every instance and clone of this class.
  ++n_samples_taken;
  const auto& im = dynamic_cast<const fenk_image_2d_of<vxl_byte>&>(image);
  const unsigned n = vector_size();
  // The points vector holds all x values first and then all y values, so point k is (p[k], p[np +
  // k]).
  const vnl_vector<double>& p = points.vector();
  const unsigned np = static_cast<unsigned>(points.n_points());
  for (unsigned k = 0; k < n; ++k)
  {
    unsigned i = 0, j = 0;
    // Elements past the point count, and elements whose point falls outside the image, are set to
    // 0.
    v[k] = (k < np && nearest_pixel(im, p[k], p[np + k], i, j)) ? double(im.image()(i, j)) : 0.0;
  }
}

void zelk_test_nearest_sampler::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  auto& im = dynamic_cast<fenk_image_2d_of<vxl_byte>&>(image);
  const unsigned n = vector_size();
  const vnl_vector<double>& p = points.vector();
  const unsigned np = static_cast<unsigned>(points.n_points());
  // Stops at whichever is smaller, the vector size or the point count; points outside the image
  // leave the image unchanged.
  for (unsigned k = 0; k < n && k < np; ++k)
  {
    unsigned i = 0, j = 0;
    // The value is clamped to 0..255 and rounded, e.g. 127.6 gives 128 and 300 gives 255.
    if (nearest_pixel(im, p[k], p[np + k], i, j))
      im.image()(i, j) = static_cast<vxl_byte>(v[k] < 0 ? 0 : (v[k] > 255 ? 255 : std::floor(v[k] + 0.5)));
  }
}

void zelk_test_nearest_sampler::print_summary(std::ostream& os) const
{
  os << "nearest pixel";
}

void zelk_test_nearest_sampler::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, short(1));
  zelk_region_sampler::b_write(bfs);
}

void zelk_test_nearest_sampler::b_read(vsl_b_istream& bfs)
{
  if (!bfs)
    return;
  short v = 0;
  vsl_b_read(bfs, v);
  zelk_region_sampler::b_read(bfs);
}

// ---- test points-pyramid builder --------------------------------------------------------------

void zelk_test_levels_points_builder::coarser_points(trov_points& out, const trov_points& in, int) const
{
  // The points are copied unchanged between levels, whatever the level.
  out.set(in.vector());
}

void zelk_test_levels_points_builder::finer_points(trov_points& out, const trov_points& in, int) const
{
  out.set(in.vector());
}

void zelk_test_levels_points_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, short(1));
}

void zelk_test_levels_points_builder::b_read(vsl_b_istream& bfs)
{
  short v = 0;
  vsl_b_read(bfs, v);
}

// ---- registration -----------------------------------------------------------------------------

void zelk_test_register_loaders()
{
  // A static flag makes every call after the first return at once.
  static bool done = false;
  if (done)
    return;
  done = true;
  kesp_add_all_loaders();
  vsl_add_to_binary_loader(xulp_axis_gaussian());
  vsl_add_to_binary_loader(trov_align_similar_2d());
  vsl_add_to_binary_loader(trov_align_linear_1d());
  vsl_add_to_binary_loader(trov_points_2d());
  vsl_add_to_binary_loader(trov_points_1d());
  vsl_add_to_binary_loader(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  vsl_add_to_binary_loader(trov_same_points_pyramid_builder());
  vsl_add_to_binary_loader(zelk_test_levels_points_builder());
  vsl_add_to_binary_loader(trov_smi_level_changer());
  vsl_add_to_binary_loader(zelk_app_model_level_changer());
  vsl_add_to_binary_loader(zelk_test_points_region());
  vsl_add_to_binary_loader(zelk_test_nearest_sampler());
  vsl_add_to_binary_loader(zelk_triangles_to_sample());
  vsl_add_to_binary_loader(zelk_triangle_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_app_model());
  vsl_add_to_binary_loader(zelk_app_model_instance());
  vsl_add_to_binary_loader(zelk_mr_app_model());
}

// ---- models -----------------------------------------------------------------------------------

namespace
{

// Corners at (plus or minus a, plus or minus a) lie at distance 1 from the origin, which gives the
// unit RMS radius.
const double a = 1.0 / std::sqrt(2.0);

vnl_vector<double> vec(std::initializer_list<double> values)
{
  return vnl_vector<double>(values);
}

} // namespace

trov_points_2d zelk_test_mean_shape()
{
  trov_points_2d p;
  // The corners are (-a, -a), (a, -a), (a, a) and (-a, a), x values first.
  p.set(vec({-a, a, a, -a, -a, -a, a, a}));
  return p;
}

trov_points_2d zelk_test_shape(double s, double tx, double ty)
{
  trov_points_2d p = zelk_test_mean_shape();
  vnl_vector<double>& v = p.vector();
  for (unsigned i = 0; i < 4; ++i)
  {
    // Each coordinate is scaled about the origin and then moved, e.g. s = 4 puts the corners at
    // plus or minus 2.83 about (tx, ty).
    v[i] = s * v[i] + tx;
    v[4 + i] = s * v[4 + i] + ty;
  }
  return p;
}

trov_shape_model zelk_test_shape_model(unsigned n_s)
{
  // With k = 1/sqrt(8), each of the eight entries of a mode contributes 1/8, so the mode has unit
  // length; the third mode has four entries of 0.25 and is also of unit length.
  const double k = 1.0 / std::sqrt(8.0);
  const double modes[3][8] = {
    {-k, k, k, -k, k, k, -k, -k},    // x out, y in
    {-k, -k, k, k, -k, k, k, -k},    // shear
    {0.5, -0.5, 0.5, -0.5, 0, 0, 0, 0},
  };
  const double vars[3] = {0.04, 0.01, 0.0025};
  vnl_matrix<double> P(8, n_s);
  vnl_vector<double> pv(n_s);
  // Column m takes mode m and its variance, so n_s picks the leading modes in order of falling
  // variance.
  for (unsigned m = 0; m < n_s; ++m)
  {
    for (unsigned r = 0; r < 8; ++r)
      P(r, m) = modes[m][r];
    pv[m] = vars[m];
  }
  const trov_points_2d mean = zelk_test_mean_shape();
  kesp_eigen_model vm;
  vm.set(P, mean.vector(), 0.1, 0.001, pv);
  vm.set_params_limiter(kesp_box_limits());
  trov_align_similar_2d aligner;
  aligner.setNormal(mean);
  return trov_shape_model(vm, aligner);
}

zelk_texture_model zelk_test_texture_model(unsigned n_t)
{
  // Both modes and the mean have unit length and are mutually orthogonal, e.g. mean · mode 1 =
  // -0.25 + 0.25 + 0.25 - 0.25 = 0.
  const double modes[2][4] = {{0.5, -0.5, 0.5, -0.5}, {0.5, -0.5, -0.5, 0.5}};
  const double vars[2] = {0.04, 0.01};
  vnl_matrix<double> P(4, n_t);
  vnl_vector<double> pv(n_t);
  for (unsigned m = 0; m < n_t; ++m)
  {
    for (unsigned r = 0; r < 4; ++r)
      P(r, m) = modes[m][r];
    pv[m] = vars[m];
  }
  trov_points_1d mean;
  mean.set(vec({-0.5, -0.5, 0.5, 0.5}));
  kesp_eigen_model vm;
  vm.set(P, mean.vector(), vec({0.1, 0.1, 0.1, 0.1}), vec({0.01, 0.02, 0.03, 0.04}), pv);
  vm.set_params_limiter(kesp_box_limits());
  trov_align_linear_1d aligner;
  aligner.setNormal(mean);
  trov_shape_model tsm(vm, aligner);

  zelk_test_points_region region;
  region.set_sampler(zelk_test_nearest_sampler());
  // The mean shape scaled by 4 gives four sample positions, which matches the four-element texture
  // vectors.
  region.setControlPts(zelk_test_shape(4.0, 0.0, 0.0));
  zelk_texture_model tm;
  tm.set(tsm, region);
  return tm;
}

zelk_texture_model zelk_test_triangle_texture_model()
{
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_triangle_sampler<vxl_byte>());
  region.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(0, 2, 3)});
  region.setControlPts(zelk_test_shape(4.0, 0.0, 0.0));
  // n is read only after the control points are set, because the mean and the mode must match the
  // region's sample count.
  const unsigned n = region.n_pixels();

  // Mean: a ramp with zero mean and unit sum of squares; one mode: an alternating pattern made
  // orthogonal to the constant vector and to the mean.
  vnl_vector<double> mean(n), mode(n);
  for (unsigned i = 0; i < n; ++i)
  {
    mean[i] = double(i);
    mode[i] = (i % 2) ? 1.0 : -1.0;
  }
  // For n = 4 the ramp 0, 1, 2, 3 becomes -1.5, -0.5, 0.5, 1.5 and is then divided by sqrt(5).
  mean -= mean.mean();
  mean /= mean.two_norm();
  mode -= mode.mean();
  // Removes the mode's component along the mean; this needs the mean to be of unit length already.
  mode -= dot_product(mode, mean) * mean;
  mode /= mode.two_norm();
  vnl_matrix<double> P(n, 1);
  P.set_column(0, mode);

  kesp_eigen_model vm;
  vm.set(P, mean, 1.0, 0.01, vnl_vector<double>(1, 0.04));
  vm.set_params_limiter(kesp_box_limits());
  trov_points_1d mean_pts;
  mean_pts.set(mean);
  trov_align_linear_1d aligner;
  aligner.setNormal(mean_pts);
  zelk_texture_model tm;
  tm.set(trov_shape_model(vm, aligner), region);
  return tm;
}

std::unique_ptr<kesp_vector_model> zelk_test_combined_model(const vnl_vector<double>& param_vars)
{
  const unsigned n = param_vars.size();
  vnl_matrix<double> P(n, n);
  // Identity modes make the combined parameters equal the concatenated shape and texture
  // parameters.
  P.set_identity();
  std::unique_ptr<kesp_eigen_model> m(new kesp_eigen_model);
  m->set(P, vnl_vector<double>(n, 0.0), 1.0, 0.01, param_vars);
  m->set_params_limiter(kesp_box_limits());
  // Ownership passes from the eigen model pointer to the returned base-class pointer.
  return std::unique_ptr<kesp_vector_model>(m.release());
}

zelk_test_level::zelk_test_level(unsigned n_s, unsigned n_t, double w)
  : shape_model(zelk_test_shape_model(n_s))
{
  // Unit variances for all n_s + n_t combined elements, and a weight vector of n_s entries, each
  // w.
  vnl_vector<double> pv(n_s + n_t, 1.0);
  std::unique_ptr<kesp_vector_model> c = zelk_test_combined_model(pv);
  level.set(shape_model, zelk_test_texture_model(n_t), *c, vnl_vector<double>(n_s, w));
}

zelk_mr_app_model zelk_test_mr_model(int n_levels, bool per_level_shapes, const std::string& name)
{
  // This single level, with 2 shape modes and 1 texture mode, is the one copied to every level.
  zelk_test_level one(2, 1);
  zelk_mr_app_model m;
  m.set_name(name);
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> ipb;
  if (per_level_shapes)
    m.shape_model().set(n_levels, ipb, zelk_test_levels_points_builder(), trov_smi_level_changer());
  else
    m.shape_model().set(n_levels, ipb, trov_same_points_pyramid_builder(), trov_smi_level_changer());
  // With per_level_shapes each level gets its own copy of the shape model; otherwise only level 0
  // is set.
  const int n_models = per_level_shapes ? n_levels : 1;
  for (int L = 0; L < n_models; ++L)
    m.shape_model().shapeModel(L) = one.shape_model;
  m.setImagePyrBuilder(ipb);
  m.setPointsPyrBuilder(trov_same_points_pyramid_builder());
  m.setLevelChanger(zelk_app_model_level_changer());
  // link_levels runs only after all the copies are in place.
  m.levels().assign(static_cast<std::size_t>(n_levels), one.level);
  m.link_levels();
  return m;
}

fenk_image_2d_of<vxl_byte> zelk_test_image()
{
  fenk_image_2d_of<vxl_byte> im(24, 24);
  for (unsigned j = 0; j < 24; ++j)
    for (unsigned i = 0; i < 24; ++i)
      im.image()(i, j) = static_cast<vxl_byte>(20 + 5 * i + 3 * j + (i * j) / 4);
  return im;
}
