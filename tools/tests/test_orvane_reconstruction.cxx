// The program on a freshly generated example set and the model the appearance builder makes from
// it (one or two levels, grey or colour, over a triangles region or over profiles along the normals
// of the face's parts): every example is processed, the shape parameters it writes reconstruct
// shapes close to the given points, the three files of an example agree with one another through
// the model, and the model's level 0 was built from full-resolution textures.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>

#include <fenk_image_pyramid.h>
#include <fenk_image_pyramid_builder.h>
#include <trov_aligner.h>
#include <trov_points_2d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_data.h>
#include <trov_shape_model_instance.h>
#include <trov_sm_data_wrapper_2d.h>
#include <zelk_app_model.h>
#include <zelk_app_model_instance.h>
#include <fenk_image_2d_of.h>
#include <zelk_merged_sampler.h>
#include <zelk_mr_app_model.h>
#include <zelk_region_sampler.h>
#include <zelk_region_to_sample.h>
#include <zelk_texture_model.h>
#include <zelk_triangles_to_sample.h>

#include <orvane_example_set.h>
#include <orvane_tool.h>

#include "orvane_test_util.h"

using namespace orvane_test;

namespace
{
vnl_vector<double> read_vector(const std::string& path)
{
  std::ifstream ifs(path.c_str());
  std::vector<double> v;
  double x;
  while (ifs >> x)
    v.push_back(x);
  return vnl_vector<double>(v.data(), v.size());
}

//: Root-mean-square distance between the shape of the parameters b, aligned to target by the
// model's aligner, and target.
double shape_error(const trov_shape_model& model, const vnl_vector<double>& b, const trov_points& target)
{
  trov_shape_model_instance inst(model);
  inst.set_params(b);
  std::unique_ptr<trov_points> shape(inst.model_points().clone());
  vnl_vector<double> pose;
  model.aligner().calcAndApplyTrans(pose, *shape, target);
  const vnl_vector<double> d = shape->vector() - target.vector();
  return std::sqrt(d.squared_magnitude() / target.n_points());
}

//: The largest difference of elements relative to the largest element of b.
double max_relative_difference(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  if (a.size() != b.size())
    return 1e300;
  double m = 0.0;
  for (unsigned i = 0; i < a.size(); ++i)
    m = std::max(m, std::fabs(a[i] - b[i]));
  return m / std::max(1e-12, b.inf_norm());
}
} // namespace

//: A model built by the appearance builder from a generated set of one or two levels, grey or
// colour, written to its file and read back by the program; with profiles, its regions are
// profiles regions sampling gradient profiles across the outlines of the face's parts.
struct built_set
{
  int n_levels;
  bool colour;
  bool profiles;
};

//: A profiles region whose sampler samples gradient profiles of 7 positions, renormalised, split
// by sign and spread, along the normals of the parts in parts_path.
std::unique_ptr<zelk_region_to_sample> profiles_region(const std::string& parts_path, bool colour)
{
  std::istringstream config("zelk_profile_set_sampler\n{\n"
                            "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"
                            "  n_default_planes: " +
                            std::string(colour ? "3" : "1") +
                            "\n  prof_lo: -3\n  prof_hi: 3\n  use_gradient: true\n"
                            "  use_sigmoidal_renormalisation: true\n  split_by_sign: true\n"
                            "  use_exp_distance_filter: true\n  parts_filepath: " +
                            parts_path + "\n}\n");
  return std::unique_ptr<zelk_region_to_sample>(zelk_region_to_sample::config_new_region(config, {}, nullptr));
}

class orvane_reconstruction : public testing::TestWithParam<built_set>
{
};

TEST_P(orvane_reconstruction, parameters_of_a_generated_set_reconstruct_the_given_shapes)
{
  register_loaders();
  const built_set param = GetParam();
  const std::string dir = scratch_dir("generated_" + std::to_string(param.n_levels) +
                                     (param.colour ? "_colour" : "_grey") + (param.profiles ? "_profiles" : ""));
  orvane_example_set_options options;
  options.dir = dir;
  options.n_examples = 24;
  options.seed = 11;
  options.colour = param.colour;
  options.model.n_levels = param.n_levels;
  std::unique_ptr<zelk_region_to_sample> region;
  if (param.profiles)
  {
    // The set first, for the parts of the face that configure the region.
    options.build_model = false;
    ASSERT_TRUE(orvane_write_example_set(options));
    region = profiles_region(dir + "/models/face.parts", param.colour);
    ASSERT_NE(region, nullptr);
    options.build_model = true;
    options.model.region = region.get();
  }
  ASSERT_TRUE(orvane_write_example_set(options));
  std::filesystem::create_directories(dir + "/out");

  const run_result r = run_orvane(dir, {"-i", "set.tsf", "-d", "out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(dir + "/models/face.qmd"));
  ASSERT_EQ(model.max_level(), param.n_levels - 1);
  // Written again, the model read back gives the same file.
  ASSERT_TRUE(model.write_to_file(dir + "/again.qmd"));
  EXPECT_TRUE(read_file(dir + "/again.qmd") == read_file(dir + "/models/face.qmd"));
  if (param.profiles)
    for (int L = 0; L < param.n_levels; ++L)
    {
      const zelk_region_to_sample& rg = model.level(L).texture_model().region();
      ASSERT_EQ(rg.is_a(), "zelk_profiles_to_sample");
      EXPECT_EQ(rg.n_pixels(), 28u * 7u) << L;
      EXPECT_EQ(rg.sampler()->vector_size(), 2u * 28u * 7u * (param.colour ? 3u : 1u)) << L;
    }
  const zelk_app_model& level = model.level(0);
  EXPECT_EQ(level.texture_model().region().sampler()->n_default_planes(), param.colour ? 3u : 1u);
  const trov_shape_model& shape_model = level.shapeModel();
  zelk_app_model_instance app(level);

  // The examples as the program reads them.
  trov_shape_model_data data;
  ASSERT_TRUE(data.load(dir + "/set.tsf"));
  data.set_image_dir(dir + "/images/");
  data.set_points_dir(dir + "/points/");
  trov_sm_data_wrapper_2d examples;
  examples.set(data, -1, 0);
  std::unique_ptr<fenk_image_pyramid> pyramid(model.imagePyrBuilder().new_image_pyramid());

  double worst = 0.0;
  for (unsigned k = 0; k < options.n_examples; ++k, examples.next())
  {
    const std::string base = dir + "/out/" + orvane_example_points_name(k).substr(0, 8);
    const vnl_vector<double> b_s = read_vector(base + ".b_shape");
    const vnl_vector<double> b_t = read_vector(base + ".b_tex");
    const vnl_vector<double> c = read_vector(base + ".b_app");
    ASSERT_EQ(int(b_s.size()), shape_model.n_params()) << k;
    ASSERT_EQ(int(b_t.size()), level.texture_model().n_params()) << k;
    ASSERT_EQ(int(c.size()), level.n_params()) << k;
    const trov_points& target = examples.points();

    // The shapes are drawn from a smooth family, about 100 pixels high: the model, limited to
    // the plausible region and passed through the combined model, keeps within a pixel or two.
    const double e = shape_error(shape_model, b_s, target);
    EXPECT_LT(e, 2.0) << "example " << k;
    worst = std::max(worst, e);

    // The appearance parameters regenerate the written shape and texture parameters (to the six
    // digits the files hold).
    app.set_params(c);
    EXPECT_LT(max_relative_difference(app.shape_instance().params(), b_s), 1e-4) << k;
    EXPECT_LT(max_relative_difference(app.texture_instance().params(), b_t), 1e-4) << k;

    // The textures of level 0, which the program samples on the full image, were collected there.
    trov_shape_model_instance fitted(shape_model);
    fitted.fitToPoints(target, 5);
    model.imagePyrBuilder().build(*pyramid, examples.image());
    EXPECT_EQ(level.texture_model().image_level(fitted.points(), *pyramid), 0) << k;
  }
  std::cout << "Largest root-mean-square point error: " << worst << " pixels\n";

  // The mean shape itself is far from the given points: the parameters carry the shape.
  trov_points_io_2d points_io;
  const double e0 = shape_error(shape_model, vnl_vector<double>(shape_model.n_params(), 0.0),
                                (points_io.loadPoints(dir + "/points/face_001.pts"), points_io.points()));
  EXPECT_GT(e0, 2.0 * worst);
}

INSTANTIATE_TEST_SUITE_P(built, orvane_reconstruction,
                         testing::Values(built_set{1, false, false}, built_set{2, false, false},
                                         built_set{1, true, false}, built_set{2, true, false},
                                         built_set{2, false, true}, built_set{1, true, true}),
                         [](const testing::TestParamInfo<built_set>& i) {
                           return std::to_string(i.param.n_levels) + "_levels_" + (i.param.colour ? "colour" : "grey") +
                                  (i.param.profiles ? "_profiles" : "");
                         });

TEST(orvane_reconstruction, a_model_built_from_one_example_fits_it)
{
  register_loaders();
  const std::string dir = scratch_dir("generated_one");
  orvane_example_set_options options;
  options.dir = dir;
  options.n_examples = 1;
  options.seed = 11;
  ASSERT_TRUE(orvane_write_example_set(options));
  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(dir + "/models/face.qmd"));
  EXPECT_EQ(model.level(0).shapeModel().n_params(), 0);
  EXPECT_EQ(model.level(0).texture_res_var().min_value(), 1.0);
  EXPECT_EQ(model.level(0).texture_res_var().max_value(), 1.0);

  std::filesystem::create_directories(dir + "/out");
  const run_result r = run_orvane(dir, {"-i", "set.tsf", "-d", "out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A model without modes: every parameter file exists and holds no value.
  const std::string base = dir + "/out/" + orvane_example_points_name(0).substr(0, 8);
  for (const char* ext : {".b_shape", ".b_tex", ".b_app"})
  {
    ASSERT_TRUE(std::filesystem::exists(base + ext)) << ext;
    EXPECT_EQ(read_vector(base + ext).size(), 0u) << ext;
  }
}

TEST(orvane_reconstruction, a_colour_model_whose_merged_sampler_has_colour_members_fits_every_example)
{
  // The merged sampler of the model is configured from text: its members sample 3 planes, its own
  // count of planes is left at 1. The builder uses every colour image, the program accepts the
  // model and fits every example.
  register_loaders();
  const std::string dir = scratch_dir("generated_merged_colour");
  orvane_example_set_options options;
  options.dir = dir;
  options.n_examples = 8;
  options.ni = 200;
  options.nj = 150;
  options.seed = 5;
  options.colour = true;
  options.model.n_pixels = 400;
  // The set first, for the triangulation the members read.
  ASSERT_TRUE(orvane_write_example_set(options));
  zelk_triangles_to_sample region;
  zelk_merged_sampler merged;
  merged.set_region(&region);
  std::istringstream block("{\n"
                           "  sampler: zelk_triangle_sampler<vxl_byte> {\n"
                           "    tri_filepath: " + dir + "/models/face.tri\n"
                           "    n_default_planes: 3\n"
                           "  }\n"
                           "  sampler: zelk_tri_grad_sampler<vxl_byte> {\n"
                           "    n_default_planes: 3\n"
                           "  }\n"
                           "}\n");
  ASSERT_TRUE(merged.init_from_stream(block, {}));
  ASSERT_FALSE(region.triangles().empty());
  region.set_sampler(merged);
  options.model.region = &region;
  ASSERT_TRUE(orvane_write_example_set(options));

  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(dir + "/models/face.qmd"));
  const zelk_app_model& level = model.level(0);
  const zelk_region_sampler& sampler = *level.texture_model().region().sampler();
  ASSERT_EQ(sampler.is_a(), "zelk_merged_sampler");
  EXPECT_EQ(sampler.n_default_planes(), 1u);
  EXPECT_EQ(sampler.image_planes(), 3u);

  std::filesystem::create_directories(dir + "/out");
  const run_result r = run_orvane(dir, {"-i", "set.tsf", "-d", "out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string listing = "Loading Appearance Model from models/face.qmd\n";
  for (unsigned k = 0; k < options.n_examples; ++k)
  {
    const std::string name = orvane_example_points_name(k);
    listing += name + " : " + name.substr(0, 8) + "\n";
    const std::string base = dir + "/out/" + name.substr(0, 8);
    EXPECT_EQ(int(read_vector(base + ".b_shape").size()), level.shapeModel().n_params()) << k;
    EXPECT_EQ(int(read_vector(base + ".b_tex").size()), level.texture_model().n_params()) << k;
    EXPECT_EQ(int(read_vector(base + ".b_app").size()), level.n_params()) << k;
  }
  EXPECT_EQ(r.out, listing);
}
