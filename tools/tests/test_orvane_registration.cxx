// The prototypes the program registers before it reads a model, and a stream that names a
// sampler by its older class name.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include <fenk_image_pyramid_builder.h>
#include <gasq_vector_compressor.h>
#include <kesp_params_limiter.h>
#include <kesp_vector_model.h>
#include <trov_aligner.h>
#include <trov_ami_level_changer.h>
#include <trov_app_model_base.h>
#include <trov_app_model_instance_base.h>
#include <trov_mr_app_model_base.h>
#include <trov_points.h>
#include <trov_points_io.h>
#include <trov_points_pyramid_builder.h>
#include <xulp_pdf_base.h>
#include <zelk_region_sampler.h>
#include <zelk_region_to_sample.h>
#include <zelk_triangle_sampler.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <lirn_tri_vertices.h>
#include <ozb_data_collector_base.h>
#include <ozb_memory_data_collector.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_mram_builder_base.h>
#include <trov_points_2d.h>
#include <trov_shape_model_builder.h>
#include <zelk_app_model_builder.h>
#include <zelk_calc_shape_weights.h>
#include <zelk_calc_shape_weights2.h>
#include <zelk_mr_app_model_builder.h>
#include <zelk_texture_model_builder.h>
#include <zelk_triangles_to_sample.h>

#include <orvane_tool.h>

namespace
{
// Lists the class name of each prototype that the binary loader for Base holds, in the order it
// holds them, so duplicate registrations show up as repeated names.
template <class Base>
std::vector<std::string> prototype_names()
{
  std::vector<std::string> names;
  // The loader keeps one prototype per registration call, so a class registered by both a library
  // and the program appears twice.
  for (const Base* p : vsl_binary_loader<Base>::instance().object())
    names.push_back(p->is_a());
  return names;
}

typedef std::vector<std::string> names;
} // namespace

TEST(orvane_registration, prototypes_in_the_order_of_registration)
{
  // Every expectation below depends on the prototypes register_loaders adds to the loaders of the
  // libraries.
  register_loaders();

  // The program's own seven come after the libraries' registrations, so the first four repeat
  // classes already there.
  EXPECT_EQ(prototype_names<zelk_region_sampler>(),
            (names{"zelk_triangle_sampler<vxl_byte>", "zelk_triangle_sampler<float>",
                   "zelk_tri_grad_sampler<vxl_byte>", "zelk_tri_grad_sampler<float>",
                   "zelk_tri_cart_diff_invar_sampler<vxl_byte>", "zelk_tri_cart_diff_invar_sampler<float>",
                   "zelk_tri_feature_sampler<vxl_byte>", "zelk_tri_feature_sampler<float>", "zelk_merged_sampler",
                   "zelk_random_sampler", "zelk_triangle_sampler_byte", "zelk_triangle_sampler_float",
                   "zelk_tri_grad_sampler_byte", "zelk_tri_grad_sampler_float", "zelk_triangle_sampler<vxl_byte>"}));
  // Here too the second entry repeats a class the library registered. In the points list, the
  // program's 1d and 2d points follow the library's own pair.
  EXPECT_EQ(prototype_names<zelk_region_to_sample>(), (names{"zelk_triangles_to_sample", "zelk_triangles_to_sample"}));
  EXPECT_EQ(prototype_names<trov_points>(), (names{"trov_points_1d", "trov_points_2d", "trov_points_1d", "trov_points_2d"}));
  // Each of these base classes has exactly one prototype, so a stream naming any other class of
  // theirs could not be read.
  EXPECT_EQ(prototype_names<fenk_image_pyramid_builder>(), (names{"fenk_gaussian_pyramid_builder_2d<vxl_byte>"}));
  EXPECT_EQ(prototype_names<xulp_pdf_base>(), (names{"xulp_axis_gaussian"}));
  EXPECT_EQ(prototype_names<gasq_vector_compressor>(), (names{"gasq_haar_1d_compressor"}));

  // The shape library's classes come first, then the vector models', then the appearance
  // library's.
  EXPECT_EQ(prototype_names<trov_aligner>(),
            (names{"trov_align_abs_sum_1d", "trov_align_affine_2d", "trov_align_cog_2d", "trov_align_cog_rgb",
                   "trov_align_identity_1d", "trov_align_identity_2d", "trov_align_linear_1d", "trov_align_linear_rgb",
                   "trov_align_similar_2d", "trov_align_zoom_2d", "trov_align_subset"}));
  // In each of these pairs the shape class comes first and the appearance class second.
  EXPECT_EQ(prototype_names<trov_mr_app_model_base>(), (names{"trov_mr_shape_model", "zelk_mr_app_model"}));
  EXPECT_EQ(prototype_names<trov_app_model_base>(), (names{"trov_shape_model", "zelk_app_model"}));
  EXPECT_EQ(prototype_names<trov_app_model_instance_base>(),
            (names{"trov_shape_model_instance", "zelk_app_model_instance"}));
  EXPECT_EQ(prototype_names<trov_ami_level_changer>(), (names{"trov_smi_level_changer", "zelk_app_model_level_changer"}));
  EXPECT_EQ(prototype_names<trov_points_io>(),
            (names{"trov_points_io_1d", "trov_points_io_2d", "trov_points_subset_io_2d"}));
  EXPECT_EQ(prototype_names<trov_points_pyramid_builder>(), (names{"trov_same_points_pyramid_builder"}));
  // The order is the order of registration, not the alphabet.
  EXPECT_EQ(prototype_names<kesp_params_limiter>(),
            (names{"kesp_box_limits", "kesp_prob_limits", "kesp_ellipsoid_limits", "kesp_no_limits"}));
  EXPECT_EQ(prototype_names<kesp_vector_model>(), (names{"kesp_eigen_model", "kesp_compressed_vector_model"}));
  EXPECT_EQ(prototype_names<trov_mram_builder_base>(),
            (names{"trov_mr_shape_model_builder", "zelk_mr_app_model_builder"}));
  EXPECT_EQ(prototype_names<zelk_calc_shape_weights>(), (names{"zelk_calc_shape_weights1", "zelk_calc_shape_weights2"}));
  EXPECT_EQ(prototype_names<ozb_data_collector_base>(), (names{"ozb_memory_data_collector"}));
}

// Builds a two-level appearance builder whose parts are all configured, writes it through its base
// pointer, reads it back, and writes the result again. Matching bytes show that every part was
// registered and that its state survived the round trip.
TEST(orvane_registration, a_configured_appearance_builder_reads_back_through_the_registration)
{
  register_loaders();
  const ozb_memory_data_collector collector;
  zelk_texture_model_builder texture_builder;
  zelk_triangles_to_sample region;
  // The region samples one triangle over three control points at (0,0), (10,0) and (0,10), so the
  // texture builder gets a complete region to serialise.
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

  // Each binary stream lives in its own scope, so it is finished with before the text of its
  // string stream is taken.
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    // Writing through the base pointer stores the class name first, and the reader uses that name
    // to choose the prototype.
    vsl_b_write(bos, static_cast<const trov_mram_builder_base*>(&builder));
  }
  std::istringstream iss(oss.str());
  vsl_b_istream bis(&iss);
  trov_mram_builder_base* back = nullptr;
  // Reading into a null base pointer makes a new object from the prototype whose name matches. The
  // caller owns that object, so owned takes it at once, even if a later assertion fails.
  vsl_b_read(bis, back);
  std::unique_ptr<trov_mram_builder_base> owned(back);
  ASSERT_TRUE(!!bis);
  ASSERT_NE(back, nullptr);
  std::ostringstream again;
  {
    vsl_b_ostream bos(&again);
    vsl_b_write(bos, static_cast<const trov_mram_builder_base*>(back));
  }
  // If a part were missing from the registration, or lost its state, the second write would differ
  // from the first.
  EXPECT_TRUE(again.str() == oss.str());
}

// Writes by hand what a base-pointer write would write: the class name as a string, then the
// object's body. The name given is the older one the program registers.
TEST(orvane_registration, a_sampler_stored_under_its_older_name_reads_as_that_class)
{
  register_loaders();
  std::ostringstream buf;
  {
    vsl_b_ostream os(&buf);
    zelk_triangle_sampler<vxl_byte> s;
    // This value is checked after the read, to show that the body was read as well as the class
    // name.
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
  // The object keeps the older name, so it is the program's registered class and not the current
  // template.
  EXPECT_EQ(p->is_a(), "zelk_triangle_sampler_byte");
  EXPECT_EQ(p->sample_interp(), 0);
  // The object that vsl_b_read made belongs to the test.
  delete p;
}
