// The program on a freshly generated example set: every example is processed, the shape
// parameters it writes reconstruct shapes close to the given points, and the three files of an
// example agree with one another through the model; so also for a model that samples gradient
// profiles along the normals of the face's parts.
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

#include <trov_aligner.h>
#include <trov_points_2d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>
#include <zelk_app_model.h>
#include <zelk_app_model_instance.h>
#include <zelk_mr_app_model.h>
#include <zelk_profile_set_sampler.h>
#include <zelk_profiles_to_sample.h>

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

//: Checks the parameter files that the program wrote under dir/out for the first n examples of a
// generated set against the lowest level of its model; worst receives the largest point error.
void check_parameter_files(const std::string& dir, unsigned n, const zelk_app_model& level, double& worst)
{
  const trov_shape_model& shape_model = level.shapeModel();
  zelk_app_model_instance app(level);
  trov_points_io_2d points_io;
  for (unsigned k = 0; k < n; ++k)
  {
    const std::string base = dir + "/out/" + orvane_example_points_name(k).substr(0, 8);
    const vnl_vector<double> b_s = read_vector(base + ".b_shape");
    const vnl_vector<double> b_t = read_vector(base + ".b_tex");
    const vnl_vector<double> c = read_vector(base + ".b_app");
    ASSERT_EQ(int(b_s.size()), shape_model.n_params()) << k;
    ASSERT_EQ(int(b_t.size()), level.texture_model().n_params()) << k;
    ASSERT_EQ(int(c.size()), level.n_params()) << k;
    ASSERT_TRUE(points_io.loadPoints(dir + "/points/" + orvane_example_points_name(k)));
    const trov_points& target = points_io.points();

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
  }
}
} // namespace

TEST(orvane_reconstruction, parameters_of_a_generated_set_reconstruct_the_given_shapes)
{
  register_loaders();
  const std::string dir = scratch_dir("generated");
  orvane_example_set_options options;
  options.dir = dir;
  options.n_examples = 24;
  options.seed = 11;
  options.model.n_levels = 2;
  ASSERT_TRUE(orvane_write_example_set(options));
  std::filesystem::create_directories(dir + "/out");

  const run_result r = run_orvane(dir, {"-i", "set.tsf", "-d", "out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(dir + "/models/face.qmd"));
  const zelk_app_model& level = model.level(0);
  const trov_shape_model& shape_model = level.shapeModel();
  double worst = 0.0;
  check_parameter_files(dir, options.n_examples, level, worst);
  std::cout << "Largest root-mean-square point error: " << worst << " pixels\n";

  // The mean shape itself is far from the given points: the parameters carry the shape.
  trov_points_io_2d points_io;
  const double e0 = shape_error(shape_model, vnl_vector<double>(shape_model.n_params(), 0.0),
                                (points_io.loadPoints(dir + "/points/face_001.pts"), points_io.points()));
  EXPECT_GT(e0, 2.0 * worst);
}

TEST(orvane_reconstruction, a_model_of_profiles_regions_is_written_read_back_and_fitted)
{
  register_loaders();
  const std::string dir = scratch_dir("profiles");
  orvane_example_set_options options;
  options.dir = dir;
  options.n_examples = 16;
  options.seed = 5;
  options.model.n_levels = 2;
  options.build_model = false;
  ASSERT_TRUE(orvane_write_example_set(options));  // the examples and the parts of the face

  // Gradient profiles of 7 positions across the outlines, renormalised, split and spread.
  std::istringstream config("zelk_profile_set_sampler\n{\n"
                            "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"
                            "  prof_lo: -3\n  prof_hi: 3\n  use_gradient: true\n"
                            "  use_sigmoidal_renormalisation: true\n  split_by_sign: true\n"
                            "  use_exp_distance_filter: true\n"
                            "  parts_filepath: " +
                            dir + "/models/face.parts\n}\n");
  const std::unique_ptr<zelk_region_to_sample> region(zelk_region_to_sample::config_new_region(config, {}, nullptr));
  ASSERT_NE(region, nullptr);
  options.build_model = true;
  options.model.region = region.get();
  ASSERT_TRUE(orvane_write_example_set(options));
  std::filesystem::create_directories(dir + "/out");

  const run_result r = run_orvane(dir, {"-i", "set.tsf", "-d", "out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const std::string model_path = dir + "/models/face.qmd";
  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(model_path));
  ASSERT_EQ(model.max_level(), 1);
  for (int L = 0; L < 2; ++L)
  {
    const zelk_region_to_sample& rg = model.level(L).texture_model().region();
    ASSERT_EQ(rg.is_a(), "zelk_profiles_to_sample");
    EXPECT_EQ(rg.n_pixels(), 28u * 7u) << L;
    ASSERT_NE(rg.sampler(), nullptr);
    const zelk_profile_set_sampler* s = dynamic_cast<const zelk_profile_set_sampler*>(rg.sampler());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->split_by_sign() && s->use_exp_distance_filter() && s->use_sigmoidal_renormalisation());
    EXPECT_EQ(s->vector_size(), 2u * 28u * 7u);
  }
  // Written again, the model read back gives the same file.
  ASSERT_TRUE(model.write_to_file(dir + "/again.qmd"));
  EXPECT_EQ(read_file(dir + "/again.qmd"), read_file(model_path));

  double worst = 0.0;
  check_parameter_files(dir, options.n_examples, model.level(0), worst);
}
