/*
 * Provides the shared fixtures for the appearance-model builder tests. It generates random
 * training examples, writes them to disk, and supplies a fixed object region plus builders
 * configured around it. zelk_test_examples serves its examples one at a time and logs every image
 * and points access, so a test can check what a consumer actually read. Two helper classes are
 * also defined here: a points-pyramid builder that repeats the given points on three levels, and a
 * sampler that throws on marked images. zelk_test_register_builder_loaders adds the library and
 * test loaders once per process, which any test must do before reading polymorphic records.
 */
#include "zelk_builder_fixture.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <vgl/vgl_point_2d.h>
#include <vil/vil_save.h>
#include <vnl/vnl_random.h>
#include <vsl/vsl_binary_io.h>
#include <vul/vul_file.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_add_all_loaders.h>
#include <kesp_eigen_model_builder.h>
#include <lirn_tri_vertices.h>
#include <ozb_memory_data_collector.h>
#include <trov_add_all_loaders.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_points_io_2d.h>
#include <trov_points_pyramid.h>
#include <trov_shape_model_builder.h>
#include <xulp_axis_gaussian.h>

#include "trov_exception.h"
#include "zelk_add_all_loaders.h"
#include "zelk_calc_shape_weights1.h"
#include "zelk_texture_model_builder.h"
#include "zelk_triangle_sampler.h"

// Logs the access together with the current index before returning, so images_read can later tell
// whether any image was fetched; at() throws if the index is past the examples.
const fenk_image_2d_of<vxl_byte>& zelk_test_examples::image()
{
  log.push_back("image " + std::to_string(i_));
  return examples.at(std::size_t(i_)).image;
}

const trov_points& zelk_test_examples::points()
{
  log.push_back("points " + std::to_string(i_));
  return examples.at(std::size_t(i_)).points;
}

// Stays on the last example rather than moving past it, so image() and points() remain valid after
// next() has returned false.
bool zelk_test_examples::next()
{
  if (i_ + 1 >= size())
    return false;
  ++i_;
  return true;
}

bool zelk_test_examples::images_read() const
{
  // rfind with position 0 can only match at the start, so this is a prefix test; a "points" entry
  // never counts as an image being read.
  return std::any_of(log.begin(), log.end(), [](const std::string& s) { return s.rfind("image", 0) == 0; });
}

namespace
{
//: The object's points in its own frame: the square's corners from the top left clockwise, then
// the centre; bend moves the top corners in and the bottom ones out.
std::vector<vgl_point_2d<double>> object_points(double bend, double lean)
{
  // With bend 0 and lean 0 this is the square with corners (±1, ±1) and centre (0, 0); bend shifts
  // x and lean shifts y, each within the ranges drawn below.
  return {vgl_point_2d<double>(-1 + bend, -1), vgl_point_2d<double>(1 - bend, -1 + lean),
          vgl_point_2d<double>(1 + bend, 1), vgl_point_2d<double>(-1 - bend, 1 - lean),
          vgl_point_2d<double>(lean, 0)};
}
} // namespace

// Each example's shape, pose and texture are drawn from r, so the same seed always reproduces the
// same set.
zelk_test_examples zelk_test_training_set(unsigned n, unsigned n_planes, unsigned long seed)
{
  vnl_random r(seed);
  zelk_test_examples set;
  const unsigned size = 64;
  for (unsigned k = 0; k < n; ++k)
  {
    const double scale = r.drand64(15.0, 19.0);
    const double angle = r.drand64(-0.15, 0.15);
    const double cx = r.drand64(29.0, 35.0);
    const double cy = r.drand64(29.0, 35.0);
    const double bend = r.drand64(-0.15, 0.15);
    const double lean = r.drand64(-0.1, 0.1);
    const double brightness = r.drand64(90.0, 150.0);
    const double slope = r.drand64(10.0, 40.0);
    // Every value is drawn in the same order for each example, so changing one range shifts the
    // draws used by all later examples of the set.
    const double ripple = r.drand64(0.0, 25.0);
    const double c = std::cos(angle), s = std::sin(angle);

    zelk_test_examples::example e;
    e.points_name = "e" + std::to_string(k) + ".pts";
    std::vector<vgl_point_2d<double>> pts;
    for (vgl_point_2d<double> p : object_points(bend, lean))
    {
      // A little of every kind of change of shape.
      p.set(p.x() + r.drand64(-0.04, 0.04), p.y() + r.drand64(-0.04, 0.04));
      pts.emplace_back(cx + scale * (c * p.x() - s * p.y()), cy + scale * (s * p.x() + c * p.y()));
    }
    e.points.set_vgl_points(pts);

    vil_image_view<vxl_byte>& im = e.image.image();
    im.set_size(size, size, n_planes);
    for (unsigned j = 0; j < size; ++j)
      for (unsigned i = 0; i < size; ++i)
      {
        // Object-frame position of the pixel.
        const double dx = (i - cx) / scale, dy = (j - cy) / scale;
        // Inverse rotation of the pixel offset, matching the forward rotation applied to the
        // points, so u and v are in the same frame as object_points.
        const double u = c * dx + s * dy, v = -s * dx + c * dy;
        const bool inside = std::fabs(u) <= 1.2 && std::fabs(v) <= 1.2;
        const double value =
            inside ? brightness + slope * u + ripple * std::cos(3.0 * u) * std::sin(3.0 * v) : 40.0 + 0.5 * i;
        for (unsigned p = 0; p < n_planes; ++p)
          im(i, j, p) = vxl_byte(std::min(255.0, std::max(0.0, std::floor(value * (1.0 - 0.15 * p) + 0.5))));
      }
    set.examples.push_back(e);
  }
  return set;
}

// Writes each example's points to pts/eN.pts and its image to img/eN.png, but skips the image of
// index without_image. The returned data still lists every image name, so a reader meets one
// missing file.
trov_shape_model_data zelk_test_write_examples(const zelk_test_examples& set, std::size_t without_image)
{
  vul_file::make_directory("pts");
  vul_file::make_directory("img");
  trov_points_io_2d writer;
  std::vector<std::string> points_files, image_files;
  for (std::size_t j = 0; j < set.examples.size(); ++j)
  {
    const std::string name = "e" + std::to_string(j);
    EXPECT_TRUE(writer.savePoints(set.examples[j].points, "pts/" + name + ".pts"));
    points_files.push_back(name + ".pts");
    image_files.push_back(name + ".png");
    if (j != without_image)
    {
      EXPECT_TRUE(vil_save(set.examples[j].image.image(), ("img/" + name + ".png").c_str()));
    }
  }
  trov_shape_model_data data;
  data.set_points_dir("pts/");
  data.set_image_dir("img/");
  data.files(points_files, image_files);
  return data;
}

// Control points form the 20-pixel square from (10,10) to (30,30) with its centre at (20,20). The
// four triangles fan around the centre point, index 4, so they cover the square without overlap.
zelk_triangles_to_sample zelk_test_object_region(unsigned n_planes)
{
  zelk_triangle_sampler<vxl_byte> sampler;
  sampler.set_n_default_planes(n_planes);
  zelk_triangles_to_sample region;
  region.set_triangles({lirn_tri_vertices(0, 1, 4), lirn_tri_vertices(1, 2, 4), lirn_tri_vertices(2, 3, 4),
                        lirn_tri_vertices(3, 0, 4)});
  region.set_sampler(sampler);
  std::vector<vgl_point_2d<double>> pts;
  for (const vgl_point_2d<double>& p : object_points(0.0, 0.0))
    pts.emplace_back(20.0 + 10.0 * p.x(), 20.0 + 10.0 * p.y());
  trov_points_2d control;
  control.set_vgl_points(pts);
  region.setControlPts(control);
  return region;
}

namespace
{
// Mode choice from 0 to 100 modes, stopping once prop of the variance is kept.
kesp_eigen_model_builder modes(double prop)
{
  kesp_eigen_model_builder b;
  b.set_mode_choice(0, 100, prop);
  return b;
}
} // namespace

// Pairs a texture builder on the object region, with a 1-D linear aligner, with an appearance
// builder. The same 0.98 variance proportion is used for the texture, appearance and mode choices.
zelk_app_model_builder zelk_test_level_builder(unsigned n_planes)
{
  const ozb_memory_data_collector collector;
  zelk_texture_model_builder texture_builder;
  texture_builder.set(modes(0.98), trov_align_linear_1d(), zelk_test_object_region(n_planes), collector);
  texture_builder.set_var_prop(0.98);
  zelk_app_model_builder b;
  b.set(texture_builder, collector, kesp_eigen_model_builder(), zelk_calc_shape_weights1());
  b.set_var_prop(0.98);
  return b;
}

// Builds a multi-resolution builder that uses a 2-D similarity aligner for shapes and the level
// builder above for each of n_levels levels.
zelk_mr_app_model_builder zelk_test_mr_builder(int n_levels, int n_pixels, unsigned n_planes)
{
  zelk_mr_app_model_builder b;
  b.set_with_n_levels(trov_shape_model_builder(modes(0.98), trov_align_similar_2d()), zelk_test_level_builder(n_planes),
                      n_levels, 0.5, n_pixels, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);
  return b;
}

void zelk_test_three_levels_builder::build(trov_points_pyramid& pyramid, const trov_points& points) const
{
  // Every level gets its own clone of the same points, so the pyramid always has three levels with
  // identical shapes.
  pyramid.set_levels({points.clone(), points.clone(), points.clone()});
}

void zelk_test_three_levels_builder::coarser_points(trov_points& out, const trov_points& in, int) const
{
  // Copies the coordinates unchanged, so moving between levels never changes scale; this matches
  // the identical levels built above.
  out.vector() = in.vector();
}

void zelk_test_three_levels_builder::finer_points(trov_points& out, const trov_points& in, int) const
{
  out.vector() = in.vector();
}

void zelk_test_three_levels_builder::b_write(vsl_b_ostream& bfs) const
{
  // The record holds only a version short, since the builder has no state to save.
  vsl_b_write(bfs, short(1));
}

void zelk_test_three_levels_builder::b_read(vsl_b_istream& bfs)
{
  // Reads the version and ignores its value, which keeps the stream position in step with b_write.
  short v = 0;
  vsl_b_read(bfs, v);
}

void zelk_test_throwing_sampler::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  // Assumes a byte image; the mark is plane 0 of pixel (0,0) holding 255, and any other value
  // samples as the plain triangle sampler does.
  const auto& im = static_cast<const fenk_image_2d_of<vxl_byte>&>(image).image();
  if (im(0, 0) == 255)
    throw trov_exception_instance_outside_image("zelk_test_throwing_sampler: marked image");
  zelk_triangle_sampler<vxl_byte>::sample1(v, image, points);
}

void zelk_test_register_builder_loaders()
{
  // The static flag makes repeat calls return at once, so each loader is added only once even
  // though many tests call this.
  static bool done = false;
  if (done)
    return;
  done = true;
  trov_add_all_loaders();
  kesp_add_all_loaders();
  zelk_add_all_loaders();
  // What the program itself adds to the libraries' registrations.
  vsl_add_to_binary_loader(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  vsl_add_to_binary_loader(xulp_axis_gaussian());
  vsl_add_to_binary_loader(zelk_test_three_levels_builder());
}
