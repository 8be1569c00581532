#ifndef zelk_model_fixture_h_
#define zelk_model_fixture_h_
// A small appearance model assembled through the set operations, for the model tests.
//
// Shape: four points, the corners of a square of unit RMS radius, with up to three modes that are
// orthogonal to the similarity transformations; a 2-d similarity aligner. Texture: one value per
// point (the nearest pixel, sampled by a test sampler over a test region whose sample positions are
// its control points), modelled with up to two modes and a linear 1-d aligner. Combined model: the
// identity modes over n_s + n_t elements. Every vector model has box limits of 3 standard
// deviations.

#include <memory>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>
#include <trov_points_pyramid_builder.h>
#include <trov_shape_model.h>

#include "zelk_app_model.h"
#include "zelk_mr_app_model.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"
#include "zelk_texture_model.h"

//: A region whose sample positions are its control points.
class zelk_test_points_region : public zelk_region_to_sample
{
 public:
  unsigned n_pixels() const override;
  std::string is_a() const override { return "zelk_test_points_region"; }
  zelk_region_to_sample* clone() const override { return new zelk_test_points_region(*this); }
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;
};

//: Samples, for every point, the byte pixel nearest to it (0 outside the image); reconstruction
// writes the values back there. Counts its sample calls.
class zelk_test_nearest_sampler : public zelk_region_sampler
{
 public:
  unsigned values_per_pixel() const override { return 1; }
  void clearDefault(fenk_image&) override {}
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;
  void subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&) override {}
  void reconstructDefault1(fenk_image&, const double*) override {}
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;
  std::string is_a() const override { return "zelk_test_nearest_sampler"; }
  zelk_region_sampler* clone() const override { return new zelk_test_nearest_sampler(*this); }
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

  //: Number of sample1 calls made through any sampler of this class.
  static int n_samples_taken;
};

//: A points-pyramid builder that claims different points on every level (the points themselves
// are not moved), so that a multi-resolution shape model holds one shape model per level.
class zelk_test_levels_points_builder : public trov_points_pyramid_builder
{
 public:
  int n_levels() const override { return 3; }
  bool same_on_all_levels() const override { return false; }
  void build(trov_points_pyramid&, const trov_points&) const override {}
  void coarser_points(trov_points& out, const trov_points& in, int) const override;
  void finer_points(trov_points& out, const trov_points& in, int) const override;
  std::string is_a() const override { return "zelk_test_levels_points_builder"; }
  trov_points_pyramid_builder* clone() const override { return new zelk_test_levels_points_builder(*this); }
  void print_summary(std::ostream& os) const override { os << "test levels"; }
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;
};

//: Registers, once, every prototype the model records of the tests name.
void zelk_test_register_loaders();

//: Mean shape (unit RMS radius) as a 2-d point set.
trov_points_2d zelk_test_mean_shape();
//: The mean shape scaled by s and moved by (tx, ty).
trov_points_2d zelk_test_shape(double s, double tx, double ty);

//: Shape model with n_s modes (1 to 3).
trov_shape_model zelk_test_shape_model(unsigned n_s);
//: Texture model with n_t modes (1 or 2) over the test region and sampler (control points: the mean
// shape scaled by 4).
zelk_texture_model zelk_test_texture_model(unsigned n_t);
//: Texture model with one mode over a triangles region (the mean shape scaled by 4, two triangles)
// sampled by the byte triangle sampler.
zelk_texture_model zelk_test_triangle_texture_model();
//: Combined model over n elements: identity modes, zero mean, the given parameter variances and box
// limits of 3 standard deviations.
std::unique_ptr<kesp_vector_model> zelk_test_combined_model(const vnl_vector<double>& param_vars);

//: An appearance level: its shape model (held here, so that the level can refer to it) and the
// level, linked to it. Weights all w.
struct zelk_test_level
{
  trov_shape_model shape_model;
  zelk_app_model level;
  zelk_test_level(unsigned n_s, unsigned n_t, double w = 2.0);
  zelk_test_level(const zelk_test_level&) = delete;
  zelk_test_level& operator=(const zelk_test_level&) = delete;
};

//: A multi-resolution model of n_levels levels, each like zelk_test_level (2 shape modes, 1 texture
// mode); with per_level_shapes, one shape model per level and the level changers linked.
zelk_mr_app_model zelk_test_mr_model(int n_levels, bool per_level_shapes, const std::string& name = "test");

//: A 24 x 24 byte image whose pixel (i, j) is 20 + 5 i + 3 j + (i j) / 4 (integer division).
fenk_image_2d_of<vxl_byte> zelk_test_image();

#endif // zelk_model_fixture_h_
