// The prototypes the program registers before it reads a model, and a stream that names a
// sampler by its older class name.
#include <cstddef>
#include <map>
#include <memory>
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

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <lirn_tri_vertices.h>
#include <ozb_data_collector_base.h>
#include <ozb_memory_data_collector.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_points_2d.h>
#include <trov_shape_model_builder.h>
#include <zelk_app_model_builder.h>
#include <zelk_calc_shape_weights.h>
#include <zelk_calc_shape_weights2.h>
#include <zelk_mr_app_model_builder.h>
#include <zelk_texture_model_builder.h>
#include <zelk_triangles_to_sample.h>

#include <orvane_tool.h>

#include "../../appearance/tests/zelk_registration_table.h"
#include "../../training/tests/trov_registration_table.h"

namespace
{
//: What the vector-model library's registration adds, in its order.
const std::pair<const char*, const char*> kesp_registered_prototypes[] = {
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
    {"ozb_data_collector_base", "ozb_memory_data_collector"},
};

//: The program's own seven, after the libraries' registrations.
const std::pair<const char*, const char*> program_prototypes[] = {
    {"zelk_region_to_sample", "zelk_triangles_to_sample"},
    {"zelk_region_sampler", "zelk_triangle_sampler<vxl_byte>"},
    {"trov_points", "trov_points_1d"},
    {"trov_points", "trov_points_2d"},
    {"fenk_image_pyramid_builder", "fenk_gaussian_pyramid_builder_2d<vxl_byte>"},
    {"xulp_pdf_base", "xulp_axis_gaussian"},
    {"gasq_vector_compressor", "gasq_haar_1d_compressor"},
};

//: Every loader that the program's registration fills.
std::map<std::string, zelk_loader_probe> program_loaders()
{
  return {{"trov_aligner", zelk_probe<trov_aligner>()},
          {"trov_compute_wt_mat", zelk_probe<trov_compute_wt_mat>()},
          {"trov_mr_app_model_base", zelk_probe<trov_mr_app_model_base>()},
          {"trov_mram_builder_base", zelk_probe<trov_mram_builder_base>()},
          {"trov_points", zelk_probe<trov_points>()},
          {"trov_points_io", zelk_probe<trov_points_io>()},
          {"trov_points_pyramid_builder", zelk_probe<trov_points_pyramid_builder>()},
          {"trov_app_model_base", zelk_probe<trov_app_model_base>()},
          {"trov_app_model_instance_base", zelk_probe<trov_app_model_instance_base>()},
          {"trov_shape_wt_fit", zelk_probe<trov_shape_wt_fit>()},
          {"trov_ami_level_changer", zelk_probe<trov_ami_level_changer>()},
          {"trov_shape_updater", zelk_probe<trov_shape_updater>()},
          {"trov_compute_dir", zelk_probe<trov_compute_dir>()},
          {"trov_2d_grid_sampler", zelk_probe<trov_2d_grid_sampler>()},
          {"trov_profile_sampler", zelk_probe<trov_profile_sampler>()},
          {"trov_factor_est_base", zelk_probe<trov_factor_est_base>()},
          {"kesp_params_limiter", zelk_probe<kesp_params_limiter>()},
          {"kesp_vector_model", zelk_probe<kesp_vector_model>()},
          {"kesp_vector_model_builder", zelk_probe<kesp_vector_model_builder>()},
          {"kesp_vector_model_cache", zelk_probe<kesp_vector_model_cache>()},
          {"xulp_builder_base", zelk_probe<xulp_builder_base>()},
          {"ozb_data_collector_base", zelk_probe<ozb_data_collector_base>()},
          {"zelk_calc_shape_weights", zelk_probe<zelk_calc_shape_weights>()},
          {"zelk_vector_normaliser", zelk_probe<zelk_vector_normaliser>()},
          {"zelk_region_sampler", zelk_probe<zelk_region_sampler>()},
          {"zelk_region_to_sample", zelk_probe<zelk_region_to_sample>()},
          {"zelk_robust_kernel", zelk_probe<zelk_robust_kernel>()},
          {"fenk_image_pyramid_builder", zelk_probe<fenk_image_pyramid_builder>()},
          {"xulp_pdf_base", zelk_probe<xulp_pdf_base>()},
          {"gasq_vector_compressor", zelk_probe<gasq_vector_compressor>()}};
}
} // namespace

TEST(orvane_registration, every_loader_receives_its_prototypes_in_the_order_of_registration)
{
  const std::map<std::string, zelk_loader_probe> loaders = program_loaders();
  const std::size_t regions_before = zelk_region_to_sample::region_prototypes().size();

  // The shape library's classes come first, then the vector models', then the appearance
  // library's, then the program's own (the first two of which repeat classes already there).
  const zelk_names_by_loader added = zelk_names_added(loaders, [] { register_loaders(); });
  zelk_names_by_loader expected = zelk_no_names(loaders);
  zelk_add_rows(expected, trov_registered_prototypes);
  zelk_add_rows(expected, kesp_registered_prototypes);
  zelk_add_rows(expected, zelk_registered_prototypes);
  zelk_add_rows(expected, program_prototypes);
  EXPECT_EQ(added, expected);

  // The regions created by sampler name come from the appearance library's registration alone.
  std::vector<std::string> samplers;
  const auto& list = zelk_region_to_sample::region_prototypes();
  for (std::size_t i = regions_before; i < list.size(); ++i)
    samplers.push_back(list[i]->sampler()->is_a());
  EXPECT_EQ(samplers, zelk_region_entry_samplers());
}

TEST(orvane_registration, a_configured_appearance_builder_reads_back_through_the_registration)
{
  register_loaders();
  const ozb_memory_data_collector collector;
  zelk_texture_model_builder texture_builder;
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_triangle_sampler<vxl_byte>());
  trov_points_2d points;
  points.set_vgl_points({vgl_point_2d<double>(0, 0), vgl_point_2d<double>(10, 0), vgl_point_2d<double>(0, 10)});
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(points);
  texture_builder.set(kesp_eigen_model_builder(), trov_align_linear_1d(), region, collector);
  zelk_app_model_builder level_builder;
  level_builder.set(texture_builder, collector, kesp_eigen_model_builder(), zelk_calc_shape_weights2());
  zelk_mr_app_model_builder builder;
  builder.set_with_n_levels(trov_shape_model_builder(kesp_eigen_model_builder(), trov_align_similar_2d()),
                            level_builder, 2, 0.5, 1000, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);

  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    vsl_b_write(bos, static_cast<const trov_mram_builder_base*>(&builder));
  }
  std::istringstream iss(oss.str());
  vsl_b_istream bis(&iss);
  trov_mram_builder_base* back = nullptr;
  vsl_b_read(bis, back);
  std::unique_ptr<trov_mram_builder_base> owned(back);
  ASSERT_TRUE(!!bis);
  ASSERT_NE(back, nullptr);
  std::ostringstream again;
  {
    vsl_b_ostream bos(&again);
    vsl_b_write(bos, static_cast<const trov_mram_builder_base*>(back));
  }
  EXPECT_TRUE(again.str() == oss.str());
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
