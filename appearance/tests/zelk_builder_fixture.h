#ifndef zelk_builder_fixture_h_
#define zelk_builder_fixture_h_
// Small training sets held in memory and configured builders, for the tests of the appearance
// builders.
//
// The object: five points, the corners of a square (clockwise from the top left) and its centre,
// drawn on a 64 x 64 image; from example to example the square moves, turns, grows and bends, and
// each point moves a little on its own, and its shading (brightness, slope, a ripple) changes. The region: the four triangles that join each
// side to the centre, sampled by the byte triangle sampler.

#include <cstddef>
#include <string>
#include <vector>

#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <trov_marked_images.h>
#include <trov_points_2d.h>
#include <trov_points_pyramid_builder.h>
#include <trov_shape_model_data.h>

#include "zelk_app_model_builder.h"
#include "zelk_mr_app_model_builder.h"
#include "zelk_triangle_sampler.h"
#include "zelk_triangles_to_sample.h"

//: Examples held in memory; records "points j" and "image j" for every request.
class zelk_test_examples : public trov_marked_images
{
 public:
  struct example
  {
    std::string points_name;
    trov_points_2d points;
    fenk_image_2d_of<vxl_byte> image;
  };
  std::vector<example> examples;
  std::vector<std::string> log;

  int size() const override { return int(examples.size()); }
  const fenk_image_2d_of<vxl_byte>& image() override;
  const trov_points& points() override;
  const std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() override { return examples.at(std::size_t(i_)).points.n_points() > 0; }
  void reset() override { i_ = 0; }
  bool next() override;
  int index() const override { return i_; }
  void set_index(int i) override { i_ = i; }
  std::string image_file_name() const override { return "image"; }
  std::string points_file_name() const override { return examples.at(std::size_t(i_)).points_name; }
  std::string is_a() const override { return "zelk_test_examples"; }
  trov_marked_images* clone() const override { return new zelk_test_examples(*this); }
  void print_summary(std::ostream&) const override {}

  //: True when an image of any example was asked for.
  bool images_read() const;

 private:
  int i_ = 0;
  std::vector<bool> flags_;
};

//: n examples ("e0.pts", "e1.pts", ...) of the object on n_planes-plane images.
zelk_test_examples zelk_test_training_set(unsigned n, unsigned n_planes = 1, unsigned long seed = 1);

//: Writes the examples of set as files in the working folder, points in pts/e<j>.pts and images in
// img/e<j>.png, except the image of example without_image, and returns the description of them.
trov_shape_model_data zelk_test_write_examples(const zelk_test_examples& set, std::size_t without_image);

//: The region of the object: its four triangles, a byte triangle sampler of n_planes planes, and
// control points the object's square of half-width 10 about (20, 20).
zelk_triangles_to_sample zelk_test_object_region(unsigned n_planes = 1);

//: A level builder: texture builder over the region (eigen builder, linear 1-d aligner, memory
// collector), memory shape collector, eigen combined builder, zelk_calc_shape_weights1; var props
// 0.98.
zelk_app_model_builder zelk_test_level_builder(unsigned n_planes = 1);

//: A builder of n_levels levels (one shape model, similarity aligner, eigen builder keeping 0.98),
// scale step 0.5, n_pixels samples at level 0, gaussian byte pyramids.
zelk_mr_app_model_builder zelk_test_mr_builder(int n_levels, int n_pixels, unsigned n_planes = 1);

//: A points-pyramid builder of three levels that claims different points per level but gives the
// same points on each.
class zelk_test_three_levels_builder : public trov_points_pyramid_builder
{
 public:
  int n_levels() const override { return 3; }
  bool same_on_all_levels() const override { return false; }
  void build(trov_points_pyramid& pyramid, const trov_points& points) const override;
  void coarser_points(trov_points& out, const trov_points& in, int) const override;
  void finer_points(trov_points& out, const trov_points& in, int) const override;
  std::string is_a() const override { return "zelk_test_three_levels_builder"; }
  trov_points_pyramid_builder* clone() const override { return new zelk_test_three_levels_builder(*this); }
  void print_summary(std::ostream& os) const override { os << "three levels"; }
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;
};

//: The byte triangle sampler, except that it throws the outside-image exception for images whose
// first pixel is 255.
class zelk_test_throwing_sampler : public zelk_triangle_sampler<vxl_byte>
{
 public:
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;
  std::string is_a() const override { return "zelk_test_throwing_sampler"; }
  zelk_region_sampler* clone() const override { return new zelk_test_throwing_sampler(*this); }
};

//: Registers, once, the shape, vector-model and appearance libraries and the test classes.
void zelk_test_register_builder_loaders();

#endif // zelk_builder_fixture_h_
