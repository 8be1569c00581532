#include "orvane_example_model.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vnl/vnl_vector.h>
#include <vxl_config.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_2d_of.h>
#include <fenk_image_pyramid.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_vector_model.h>
#include <lirn_auto_triangulator.h>
#include <lirn_tri_vertices.h>
#include <ozb_data_array_wrapper.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_marked_images.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_points_1d.h>
#include <trov_points_2d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_model_instance.h>
#include <zelk_app_model.h>
#include <zelk_app_model_level_changer.h>
#include <zelk_mr_app_model.h>
#include <zelk_region_sampler.h>
#include <zelk_texture_model.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

namespace
{
typedef std::vector<vnl_vector<double>> vector_list;

//: A builder of principal-mode models of aligned shapes (or textures) with aligner, keeping the
// proportion prop of the variance in at most max_modes modes.
trov_shape_model_builder shape_style_builder(const trov_aligner& aligner, double prop, int max_modes)
{
  kesp_eigen_model_builder modes;
  modes.set_mode_choice(0, max_modes, prop);
  return trov_shape_model_builder(modes, aligner);
}
} // namespace

bool orvane_build_example_model(zelk_mr_app_model& model, trov_marked_images& examples,
                                const orvane_example_model_options& options)
{
  const int n = examples.size();
  if (n < 2)
  {
    std::cerr << "orvane_build_example_model: at least two examples are needed, the set has " << n << ".\n";
    return false;
  }
  const int n_levels = std::max(1, options.n_levels);

  // 1. Shapes. Every example's points are used again below, so all must be there.
  examples.reset();
  int first_n_points = 0;
  for (int j = 0; j < n; ++j)
  {
    const int n_points = examples.points().n_points();
    if (j == 0)
      first_n_points = n_points;
    if (n_points == 0 || n_points != first_n_points)
    {
      std::cerr << "orvane_build_example_model: example " << examples.points_file_name()
                << " has no points or another number of points than the first.\n";
      return false;
    }
    examples.next();
  }
  // One shape model for all levels of a gaussian pyramid.
  fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;
  trov_mr_shape_model_builder shape_builder;
  shape_builder.set_with_n_levels(shape_style_builder(trov_align_similar_2d(), options.shape_prop, n - 1), n_levels,
                                  pyr_builder, false);
  if (!shape_builder.build(model.shape_model(), examples))
    return false;
  if (options.verbose)
    std::cout << "Shape model: " << model.shape_model().shapeModel(0).n_params() << " modes from " << n
              << " examples." << std::endl;

  // The framework objects of the appearance model.
  model.setImagePyrBuilder(pyr_builder);
  model.setPointsPyrBuilder(model.shape_model().pointsPyrBuilder());
  model.setLevelChanger(zelk_app_model_level_changer());
  const trov_shape_model& level_shape_model = model.shape_model().shapeModel(0);

  // 2. Regions: the mean shape under the default pose, triangulated, scaled to the pixel count.
  trov_shape_model_instance shape_inst(level_shape_model);
  shape_inst.reset();
  std::unique_ptr<trov_points> mean_points(shape_inst.points().clone());
  std::vector<vgl_point_2d<double>> mean_vgl;
  static_cast<const trov_points_2d&>(*mean_points).get_vgl_points(mean_vgl);
  std::vector<lirn_tri_vertices> triangles;
  lirn_auto_triangulator().triangulate(triangles, mean_vgl);
  if (!options.tri_path.empty())
    lirn_tri_vertices_io::save_the_tri(options.tri_path, triangles);

  zelk_triangle_sampler<vxl_byte> sampler;
  sampler.set_n_default_planes(1);
  std::vector<zelk_triangles_to_sample> regions(n_levels);
  {
    zelk_triangles_to_sample sizing;
    sizing.set_triangles(triangles);
    sizing.setControlPts(*mean_points);
    const double f = std::sqrt(double(options.n_pixels) / double(std::max(1u, sizing.n_pixels())));
    std::unique_ptr<trov_points> q(sizing.controlPts().clone());
    q->scale_by(f);
    for (int L = 0; L < n_levels; ++L)
    {
      regions[L].set_triangles(triangles);
      regions[L].set_sampler(sampler);
      regions[L].setControlPts(*q);
      q->scale_by(0.5);
    }
  }

  // 3. Shape parameters and textures of every example on every level.
  vector_list shape_params(n);
  std::vector<vector_list> textures(n_levels, vector_list(n));
  std::vector<std::unique_ptr<zelk_region_sampler>> samplers;
  for (int L = 0; L < n_levels; ++L)
    samplers.emplace_back(regions[L].new_sampler());
  std::unique_ptr<fenk_image_pyramid> pyramid(pyr_builder.new_image_pyramid());
  examples.reset();
  for (int j = 0; j < n; ++j)
  {
    shape_inst.reset();
    shape_inst.fitToPoints(examples.points(), 5);
    shape_params[j] = shape_inst.params();
    const fenk_image_2d_of<vxl_byte>& image = examples.image();
    if (n_levels > 1)
      pyr_builder.build(*pyramid, image);
    for (int L = 0; L < n_levels; ++L)
    {
      const fenk_image& level_image = L == 0 ? static_cast<const fenk_image&>(image)
                                             : (*pyramid)(std::min(L, pyramid->hi()));
      samplers[L]->sample(textures[L][j], level_image, shape_inst.points());
    }
    examples.next();
  }

  // 4. One appearance model per level.
  model.levels().assign(n_levels, zelk_app_model());
  for (int L = 0; L < n_levels; ++L)
  {
    trov_shape_model tex_shape_model;
    if (!shape_style_builder(trov_align_linear_1d(), options.tex_prop, n)
             .build_from_vectors(tex_shape_model, textures[L].data(), unsigned(n)))
      return false;
    zelk_texture_model tex_model;
    tex_model.set(tex_shape_model, regions[L]);

    // The region's control-point scale: the scale of the pose that fits the shape model to them.
    trov_shape_model_instance fit_inst(level_shape_model);
    fit_inst.fitToPoints(tex_model.region().controlPts(), 5);
    tex_model.region().set_scale(fit_inst.aligner().scale(fit_inst.pose()));

    // Shape weights giving shape and texture parameters equal total variance.
    const double sv = level_shape_model.mode_variances().sum();
    const double tv = tex_model.param_variances().sum();
    const double k = (sv > 0.0 && tv > 0.0) ? std::sqrt(tv / sv) : 1.0;
    vnl_vector<double> weights(level_shape_model.n_params(), k);

    const int n_samples = int(regions[L].n_pixels());
    const int max_modes = std::min(n - 1, n_samples / 2);
    kesp_eigen_model_builder combined_builder;
    combined_builder.set_mode_choice(0, max_modes, options.combined_prop);
    std::unique_ptr<kesp_vector_model> empty(combined_builder.new_model());
    zelk_app_model& level = model.levels()[L];
    level.set(level_shape_model, tex_model, *empty, weights);

    vector_list combined(n);
    trov_shape_model_instance tex_inst(level.texture_model().shape_model());
    trov_points_1d texture;
    for (int j = 0; j < n; ++j)
    {
      texture.set(textures[L][j]);
      tex_inst.reset();
      tex_inst.fitToPoints(texture, 3);
      level.combined_vector(combined[j], shape_params[j], tex_inst.params());
    }
    ozb_data_array_wrapper<vnl_vector<double>> wrapper(combined);
    combined_builder.build(level.model(), wrapper);
    if (options.verbose)
      std::cout << "Level " << L << ": " << n_samples << " sample pixels, " << tex_model.n_params()
                << " texture modes, " << level.n_params() << " combined modes." << std::endl;
  }

  model.set_name(options.name);
  model.link_levels();
  return true;
}
