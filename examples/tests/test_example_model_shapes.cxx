// The shape part of the example model: the multi-resolution shape model that the example assembly
// puts into its appearance model is, byte for byte, the one the shape-model builders make from the
// same examples with the same choices (principal modes of similarity-aligned shapes, one model for
// every level of a gaussian pyramid).
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <trov_align_similar_2d.h>
#include <trov_mr_shape_model.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_shape_model.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <vsl/vsl_binary_io.h>
#include <vxl_config.h>
#include <zelk_mr_app_model.h>

#include "orvane_example_model.h"
#include "orvane_example_set.h"

namespace
{
template <class T>
std::string record_of(const T& obj)
{
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    obj.b_write(bos);
  }
  return oss.str();
}
} // namespace

TEST(orvane_example_model, its_shape_models_are_the_ones_the_shape_builders_make)
{
  orvane_example_set_options options;
  options.dir = "set";
  options.n_examples = 10;
  options.ni = 200;
  options.nj = 150;
  options.seed = 11;
  options.build_model = false;
  options.model.n_levels = 3;
  options.model.n_pixels = 300;
  options.model.shape_prop = 0.95;
  ASSERT_TRUE(orvane_write_example_set(options));

  trov_shape_model_data data;
  ASSERT_TRUE(data.load("set/set.tsf"));
  data.set_image_dir("set/images/");
  data.set_points_dir("set/points/");
  trov_sm_data_wrapper_2d examples;
  examples.set(data, -1, 0);

  zelk_mr_app_model assembled;
  ASSERT_TRUE(orvane_build_example_model(assembled, examples, options.model));

  // The same choices through the builders.
  kesp_eigen_model_builder modes;
  modes.set_mode_choice(0, int(options.n_examples) - 1, options.model.shape_prop);
  const trov_shape_model_builder level_builder(modes, trov_align_similar_2d());

  trov_shape_model single;
  trov_shape_model_builder single_builder(level_builder);
  ASSERT_TRUE(single_builder.build_from_examples(single, examples));
  EXPECT_GT(single.n_params(), 0);
  EXPECT_EQ(record_of(single), record_of(assembled.shape_model().shapeModel(0)));

  trov_mr_shape_model_builder mr_builder;
  mr_builder.set_with_n_levels(level_builder, options.model.n_levels, fenk_gaussian_pyramid_builder_2d<vxl_byte>(),
                               false);
  trov_mr_shape_model mr;
  ASSERT_TRUE(mr_builder.build(mr, examples));
  EXPECT_EQ(mr.max_level(), options.model.n_levels - 1);
  EXPECT_EQ(record_of(mr), record_of(assembled.shape_model()));
}
