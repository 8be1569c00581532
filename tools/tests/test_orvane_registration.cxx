// The prototypes the program registers before it reads a model, and a stream that names a
// sampler by its older class name.
#include <cstddef>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include <fenk_image_pyramid_builder.h>
#include <gasq_vector_compressor.h>
#include <kesp_params_limiter.h>
#include <kesp_vector_model.h>
#include <kesp_vector_model_builder.h>
#include <kesp_vector_model_cache.h>
#include <trov_2d_grid_sampler.h>
#include <trov_aligner.h>
#include <trov_ami_level_changer.h>
#include <trov_app_model_base.h>
#include <trov_app_model_instance_base.h>
#include <trov_compute_dir.h>
#include <trov_compute_wt_mat.h>
#include <trov_factor_est_base.h>
#include <trov_mr_app_model_base.h>
#include <trov_mram_builder_base.h>
#include <trov_points.h>
#include <trov_points_io.h>
#include <trov_points_pyramid_builder.h>
#include <trov_profile_sampler.h>
#include <trov_shape_updater.h>
#include <trov_shape_wt_fit.h>
#include <xulp_builder_base.h>
#include <xulp_pdf_base.h>
#include <zelk_region_sampler.h>
#include <zelk_region_to_sample.h>
#include <zelk_robust_kernel.h>
#include <zelk_triangle_sampler.h>
#include <zelk_vector_normaliser.h>

#include <orvane_tool.h>

namespace
{
//: Every prototype the program registers, in its order, with the base whose loader receives it:
// the shape library's classes, the vector models', the appearance library's, then the program's
// own seven.
const std::pair<const char*, const char*> registered[] = {
    {"trov_aligner", "trov_align_abs_sum_1d"},
    {"trov_aligner", "trov_align_affine_2d"},
    {"trov_aligner", "trov_align_cog_2d"},
    {"trov_aligner", "trov_align_cog_rgb"},
    {"trov_aligner", "trov_align_identity_1d"},
    {"trov_aligner", "trov_align_identity_2d"},
    {"trov_aligner", "trov_align_linear_1d"},
    {"trov_aligner", "trov_align_linear_rgb"},
    {"trov_aligner", "trov_align_similar_2d"},
    {"trov_aligner", "trov_align_zoom_2d"},
    {"trov_aligner", "trov_align_subset"},
    {"trov_compute_wt_mat", "trov_compute_wt_mat_1d"},
    {"trov_compute_wt_mat", "trov_compute_wt_mat_2d"},
    {"trov_mr_app_model_base", "trov_mr_shape_model"},
    {"trov_mram_builder_base", "trov_mr_shape_model_builder"},
    {"trov_points", "trov_points_1d"},
    {"trov_points", "trov_points_2d"},
    {"trov_points_io", "trov_points_io_1d"},
    {"trov_points_io", "trov_points_io_2d"},
    {"trov_points_io", "trov_points_subset_io_2d"},
    {"trov_points_pyramid_builder", "trov_same_points_pyramid_builder"},
    {"trov_app_model_base", "trov_shape_model"},
    {"trov_app_model_instance_base", "trov_shape_model_instance"},
    {"trov_shape_wt_fit", "trov_shape_wt_fit_2d"},
    {"trov_ami_level_changer", "trov_smi_level_changer"},
    {"trov_shape_updater", "trov_linear_shape_updater"},
    {"trov_shape_updater", "trov_compose_shape_updater_2d"},
    {"trov_compute_dir", "trov_normals_from_parts_2d"},
    {"trov_2d_grid_sampler", "trov_2d_grid_sampler_of<float>"},
    {"trov_2d_grid_sampler", "trov_2d_grid_sampler_of<vxl_byte>"},
    {"trov_profile_sampler", "trov_profile_sampler_2d<float>"},
    {"trov_profile_sampler", "trov_profile_sampler_2d<vxl_byte>"},
    {"trov_profile_sampler", "trov_wide_profile_sampler_2d<float>"},
    {"trov_profile_sampler", "trov_wide_profile_sampler_2d<vxl_byte>"},
    {"trov_factor_est_base", "trov_factor_est"},

    {"kesp_params_limiter", "kesp_box_limits"},
    {"kesp_params_limiter", "kesp_prob_limits"},
    {"kesp_params_limiter", "kesp_ellipsoid_limits"},
    {"kesp_params_limiter", "kesp_no_limits"},
    {"kesp_vector_model", "kesp_eigen_model"},
    {"kesp_vector_model_builder", "kesp_eigen_model_builder"},
    {"kesp_vector_model_cache", "kesp_eigen_model_cache"},
    {"kesp_vector_model", "kesp_compressed_vector_model"},
    {"kesp_vector_model_builder", "kesp_compressed_vector_model_builder"},
    {"kesp_vector_model_cache", "kesp_compressed_vector_model_cache"},
    {"xulp_builder_base", "xulp_axis_gaussian_builder"},

    {"trov_app_model_base", "zelk_app_model"},
    {"trov_app_model_instance_base", "zelk_app_model_instance"},
    {"trov_ami_level_changer", "zelk_app_model_level_changer"},
    // first shape-weight calculator: added with its class
    // second shape-weight calculator: added with its class
    {"zelk_vector_normaliser", "zelk_crop_vector_range"},
    {"trov_mr_app_model_base", "zelk_mr_app_model"},
    // multi-resolution appearance model builder: added with its class
    {"zelk_vector_normaliser", "zelk_stretch_vector_range"},
    {"zelk_region_sampler", "zelk_triangle_sampler<vxl_byte>"},
    {"zelk_region_sampler", "zelk_triangle_sampler<float>"},
    // gradient sampler for bytes: added with its class
    // gradient sampler for floats: added with its class
    // differential-invariant sampler for bytes: added with its class
    // differential-invariant sampler for floats: added with its class
    // feature sampler for bytes: added with its class
    // feature sampler for floats: added with its class
    {"zelk_region_sampler", "zelk_merged_sampler"},
    {"zelk_region_sampler", "zelk_random_sampler"},
    {"zelk_region_to_sample", "zelk_triangles_to_sample"},
    {"zelk_region_sampler", "zelk_profile_set_sampler"},
    {"zelk_region_to_sample", "zelk_profiles_to_sample"},
    {"zelk_robust_kernel", "zelk_rkernel_zero_high"},
    {"zelk_region_sampler", "zelk_triangle_sampler_byte"},
    {"zelk_region_sampler", "zelk_triangle_sampler_float"},
    // gradient sampler for bytes under its older name: added with its class
    // gradient sampler for floats under its older name: added with its class

    {"zelk_region_to_sample", "zelk_triangles_to_sample"},
    {"zelk_region_sampler", "zelk_triangle_sampler<vxl_byte>"},
    {"trov_points", "trov_points_1d"},
    {"trov_points", "trov_points_2d"},
    {"fenk_image_pyramid_builder", "fenk_gaussian_pyramid_builder_2d<vxl_byte>"},
    {"xulp_pdf_base", "xulp_axis_gaussian"},
    {"gasq_vector_compressor", "gasq_haar_1d_compressor"},
};

//: The sampler names of the regions created by name, in lookup order.
const std::vector<std::string> region_samplers = {
    "zelk_profile_set_sampler",
    "zelk_points_sampler_byte",
    "zelk_triangle_sampler<vxl_byte>",
    "zelk_triangle_sampler<float>",
    // gradient sampler for bytes: added with its class
    // gradient sampler for floats: added with its class
    // feature sampler for bytes: added with its class
    // feature sampler for floats: added with its class
    // differential-invariant sampler for bytes: added with its class
    // differential-invariant sampler for floats: added with its class
    "zelk_merged_sampler",
    "zelk_random_sampler",
};

//: The loader of one base: its prototype count, and the class names from a position on.
struct loader_probe
{
  std::function<std::size_t()> count;
  std::function<std::vector<std::string>(std::size_t)> names;
};

template <class Base>
loader_probe probe()
{
  return {[] { return vsl_binary_loader<Base>::instance().object().size(); },
          [](std::size_t first) {
            std::vector<std::string> names;
            const std::vector<Base*>& all = vsl_binary_loader<Base>::instance().object();
            for (std::size_t i = first; i < all.size(); ++i)
              names.push_back(all[i]->is_a());
            return names;
          }};
}

//: Every loader that the program's registration fills.
std::map<std::string, loader_probe> program_loaders()
{
  return {{"trov_aligner", probe<trov_aligner>()},
          {"trov_compute_wt_mat", probe<trov_compute_wt_mat>()},
          {"trov_mr_app_model_base", probe<trov_mr_app_model_base>()},
          {"trov_mram_builder_base", probe<trov_mram_builder_base>()},
          {"trov_points", probe<trov_points>()},
          {"trov_points_io", probe<trov_points_io>()},
          {"trov_points_pyramid_builder", probe<trov_points_pyramid_builder>()},
          {"trov_app_model_base", probe<trov_app_model_base>()},
          {"trov_app_model_instance_base", probe<trov_app_model_instance_base>()},
          {"trov_shape_wt_fit", probe<trov_shape_wt_fit>()},
          {"trov_ami_level_changer", probe<trov_ami_level_changer>()},
          {"trov_shape_updater", probe<trov_shape_updater>()},
          {"trov_compute_dir", probe<trov_compute_dir>()},
          {"trov_2d_grid_sampler", probe<trov_2d_grid_sampler>()},
          {"trov_profile_sampler", probe<trov_profile_sampler>()},
          {"trov_factor_est_base", probe<trov_factor_est_base>()},
          {"kesp_params_limiter", probe<kesp_params_limiter>()},
          {"kesp_vector_model", probe<kesp_vector_model>()},
          {"kesp_vector_model_builder", probe<kesp_vector_model_builder>()},
          {"kesp_vector_model_cache", probe<kesp_vector_model_cache>()},
          {"xulp_builder_base", probe<xulp_builder_base>()},
          // shape-weight calculators: added with their class
          {"zelk_vector_normaliser", probe<zelk_vector_normaliser>()},
          {"zelk_region_sampler", probe<zelk_region_sampler>()},
          {"zelk_region_to_sample", probe<zelk_region_to_sample>()},
          {"zelk_robust_kernel", probe<zelk_robust_kernel>()},
          {"fenk_image_pyramid_builder", probe<fenk_image_pyramid_builder>()},
          {"xulp_pdf_base", probe<xulp_pdf_base>()},
          {"gasq_vector_compressor", probe<gasq_vector_compressor>()}};
}
} // namespace

TEST(orvane_registration, every_loader_receives_its_prototypes_in_the_order_of_registration)
{
  const std::map<std::string, loader_probe> loaders = program_loaders();
  std::map<std::string, std::size_t> before;
  for (const auto& l : loaders)
    before[l.first] = l.second.count();
  const std::size_t regions_before = zelk_region_to_sample::region_prototypes().size();

  register_loaders();

  std::map<std::string, std::vector<std::string>> added, expected;
  for (const auto& l : loaders)
  {
    added[l.first] = l.second.names(before[l.first]);
    expected[l.first];
  }
  for (const auto& r : registered)
    expected[r.first].push_back(r.second);
  EXPECT_EQ(added, expected);

  // The regions created by sampler name come from the appearance library's registration alone.
  std::vector<std::string> samplers;
  const auto& list = zelk_region_to_sample::region_prototypes();
  for (std::size_t i = regions_before; i < list.size(); ++i)
    samplers.push_back(list[i]->sampler()->is_a());
  EXPECT_EQ(samplers, region_samplers);
}

TEST(orvane_registration, a_sampler_stored_under_its_older_name_reads_as_that_class)
{
  register_loaders();
  std::ostringstream buf;
  {
    vsl_b_ostream os(&buf);
    zelk_triangle_sampler<vxl_byte> s;
    s.set_sample_interp(0);
    vsl_b_write(os, std::string("zelk_triangle_sampler_byte"));
    s.b_write(os);
  }
  std::istringstream in(buf.str());
  vsl_b_istream is(&in);
  zelk_region_sampler* p = nullptr;
  vsl_b_read(is, p);
  ASSERT_FALSE(!is) << "stream failed";
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->is_a(), "zelk_triangle_sampler_byte");
  EXPECT_EQ(p->sample_interp(), 0);
  delete p;
}
