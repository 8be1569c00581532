/*
 * Builds a multi-resolution appearance model in two passes over the examples. The first pass makes
 * a one-level shape model, only to get the mean shape, which is triangulated into the sampling
 * region. The texture, combined-level and multi-resolution builders are then wired together, each
 * holding the next one's parts, and the last builder does the real build. The first build must
 * come first, because the region's triangles and control points depend on the mean it gives.
 */
#include "orvane_example_model.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vxl_config.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <lirn_auto_triangulator.h>
#include <lirn_tri_vertices.h>
#include <ozb_memory_data_collector.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_marked_images.h>
#include <trov_mr_shape_model.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_points_2d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_model_instance.h>
#include <zelk_app_model_builder.h>
#include <zelk_calc_shape_weights1.h>
#include <zelk_mr_app_model.h>
#include <zelk_mr_app_model_builder.h>
#include <zelk_texture_model_builder.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

namespace
{
//: A principal-mode builder keeping the proportion prop of the variance in at most max_modes modes.
kesp_eigen_model_builder modes_builder(double prop, int max_modes)
{
  kesp_eigen_model_builder modes;
  modes.set_mode_choice(0, max_modes, prop);
  return modes;
}
} // namespace

bool orvane_build_example_model(zelk_mr_app_model& model, trov_marked_images& examples,
                                const orvane_example_model_options& options)
{
  // The shape model is capped at n-1 modes and the texture model at n. For example, 40 examples
  // allow at most 39 shape modes and 40 texture modes.
  const int n = examples.size();
  if (n < 1)
  {
    std::cerr << "orvane_build_example_model: at least one example is needed, the set has none.\n";
    return false;
  }
  // A zero or negative level count becomes one level.
  const int n_levels = std::max(1, options.n_levels);
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;
  const trov_shape_model_builder shape_builder(modes_builder(options.shape_prop, n - 1), trov_align_similar_2d());

  // The sampling region's triangles: those of the mean shape, which a first shape model gives.
  trov_mr_shape_model_builder first_shapes;
  // This is a single level with the same shape builder; only its mean shape is used below.
  first_shapes.set_with_n_levels(shape_builder, 1, pyr_builder, false);
  trov_mr_shape_model shapes;
  if (!first_shapes.build(shapes, examples))
    return false;
  trov_shape_model_instance mean(shapes.shapeModel(0));
  mean.reset();
  std::vector<vgl_point_2d<double>> mean_points;
  static_cast<const trov_points_2d&>(mean.points()).get_vgl_points(mean_points);
  std::vector<lirn_tri_vertices> triangles;
  lirn_auto_triangulator().triangulate(triangles, mean_points);
  // Failing to write the triangulation stops the build before any texture is sampled.
  if (!options.tri_path.empty() && !lirn_tri_vertices_io::save_the_tri(options.tri_path, triangles))
  {
    std::cerr << "orvane_build_example_model: cannot write " << options.tri_path << '\n';
    return false;
  }

  zelk_triangle_sampler<vxl_byte> sampler;
  sampler.set_n_default_planes(options.n_planes);
  zelk_triangles_to_sample region;
  region.set_triangles(triangles);
  region.set_sampler(sampler);
  // The region's control points are set to the mean shape, which is the shape its triangles were
  // cut from.
  region.setControlPts(mean.points());

  // A given region, like the triangles region, starts on the mean shape.
  std::unique_ptr<zelk_region_to_sample> given(options.region ? options.region->clone() : nullptr);
  if (given)
    given->setControlPts(mean.points());

  const ozb_memory_data_collector collector;
  zelk_texture_model_builder texture_builder;
  // A given region replaces the triangles region. The triangles are still computed, and written
  // when tri_path is set.
  texture_builder.set(modes_builder(options.tex_prop, n), trov_align_linear_1d(), given ? *given : region, collector);
  texture_builder.set_var_prop(options.tex_prop);
  zelk_app_model_builder level_builder;
  level_builder.set(texture_builder, collector, kesp_eigen_model_builder(), zelk_calc_shape_weights1());
  level_builder.set_var_prop(options.combined_prop);

  zelk_mr_app_model_builder builder;
  // Each level's region is the one below it shrunk as the pyramid's images shrink.
  builder.set_with_n_levels(shape_builder, level_builder, n_levels, 1.0 / pyr_builder.scale_step(), options.n_pixels,
                            pyr_builder, false);
  // When the build fails, the model keeps no name and nothing is printed.
  if (!builder.build(model, examples))
    return false;
  model.set_name(options.name);
  if (options.verbose)
    for (int L = 0; L <= model.max_level(); ++L)
      std::cout << "Level " << L << ": " << model.level(L).texture_model().region().n_pixels() << " sample pixels, "
                << model.level(L).texture_model().n_params() << " texture modes, " << model.level(L).n_params()
                << " combined modes." << std::endl;
  return true;
}
