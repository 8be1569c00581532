#include "orvane_example_set.h"

#include <cstdio>
#include <iostream>
#include <vector>

#include <vil/vil_image_view.h>
#include <vil/vil_save.h>
#include <vul/vul_file.h>

#include <trov_points_2d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <zelk_mr_app_model.h>

#include "orvane_synthetic_face.h"

namespace
{
std::string numbered(unsigned k, const char* suffix)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "face_%03u%s", k, suffix);
  return buf;
}

bool make_dir(const std::string& path)
{
  if (vul_file::is_directory(path) || vul_file::make_directory(path))
    return true;
  std::cerr << "orvane_write_example_set: cannot create the directory " << path << '\n';
  return false;
}
} // namespace

std::string orvane_example_image_name(unsigned k)
{
  return numbered(k, k % 2 == 0 ? ".png" : ".jpg");
}

std::string orvane_example_points_name(unsigned k)
{
  return numbered(k, ".pts");
}

bool orvane_write_example_set(const orvane_example_set_options& options)
{
  const std::string dir = options.dir.empty() ? std::string(".") : options.dir;
  if (!make_dir(dir) || !make_dir(dir + "/images") || !make_dir(dir + "/points") || !make_dir(dir + "/models"))
    return false;

  std::vector<std::string> points_files;
  std::vector<std::string> image_files;
  trov_points_io_2d points_writer;
  for (unsigned k = 0; k < options.n_examples; ++k)
  {
    const unsigned long seed = options.seed * 1000003UL + k;
    const orvane_synthetic_face face = orvane_synthetic_face::random(seed, options.ni, options.nj);
    // Grey PNG, colour JPEG, colour PNG, grey JPEG in turn, or colour only.
    const unsigned nplanes = (options.colour || k % 4 == 1 || k % 4 == 2) ? 3 : 1;
    const vil_image_view<vxl_byte> image = face.render(options.ni, options.nj, nplanes, seed);
    const std::string image_name = orvane_example_image_name(k);
    const std::string points_name = orvane_example_points_name(k);
    if (!vil_save(image, dir + "/images/" + image_name))
    {
      std::cerr << "orvane_write_example_set: cannot write " << dir << "/images/" << image_name << '\n';
      return false;
    }
    trov_points_2d points;
    points.set_vgl_points(face.image_points());
    if (!points_writer.savePoints(points, dir + "/points/" + points_name))
      return false;
    points_files.push_back(points_name);
    image_files.push_back(image_name);
  }

  trov_shape_model_data data;
  data.set_model_name(options.model.name);
  data.set_model_dir("models/");
  data.set_image_dir("images/");
  data.set_points_dir("points/");
  data.set_tri_file(options.model.name + ".tri");
  data.set_colour(options.colour ? "RGB" : "Grey");
  data.set_n_pixels(options.model.n_pixels);
  data.set_shape_aligner("AlignSimilar2D");
  data.set_min_level(0);
  data.set_max_level(options.model.n_levels - 1);
  kesp_n_modes modes;
  modes.prop = options.model.shape_prop;
  data.set_shape_modes(modes);
  modes.prop = options.model.tex_prop;
  data.set_tex_modes(modes);
  modes.prop = options.model.combined_prop;
  data.set_combined_modes(modes);
  data.files(points_files, image_files);
  if (!data.save(dir + "/set.tsf"))
  {
    std::cerr << "orvane_write_example_set: cannot write " << dir << "/set.tsf\n";
    return false;
  }
  if (!options.build_model)
    return true;

  // The model is built from the files just written, read back through the training-set iterator.
  trov_shape_model_data build_data = data;
  build_data.set_image_dir(dir + "/images/");
  build_data.set_points_dir(dir + "/points/");
  trov_sm_data_wrapper_2d examples;
  examples.set(build_data, -1, 0);
  orvane_example_model_options model_options = options.model;
  model_options.tri_path = dir + "/models/" + options.model.name + ".tri";
  model_options.n_planes = options.colour ? 3 : 1;
  zelk_mr_app_model model;
  if (!orvane_build_example_model(model, examples, model_options))
    return false;
  const std::string model_path = dir + "/models/" + options.model.name + ".qmd";
  if (!model.write_to_file(model_path))
  {
    std::cerr << "orvane_write_example_set: cannot write " << model_path << '\n';
    return false;
  }
  return true;
}
