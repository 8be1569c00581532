#ifndef trov_registration_table_h_
#define trov_registration_table_h_
// What trov_add_all_loaders registers, in its order. Shared by the tests of the shape library's
// registration and of the program's.

#include <utility>

//: Every class trov_add_all_loaders adds, in its order, with the base whose loader receives it.
const std::pair<const char*, const char*> trov_registered_prototypes[] = {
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
};

#endif // trov_registration_table_h_
