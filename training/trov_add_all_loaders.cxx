/*
 * Registers one default-constructed prototype of each concrete class with the binary loader of its
 * base. A polymorphic read of a stream finds the class by the name the stream holds, so this must
 * run before any stream naming these classes is read. Each call passes a temporary that the loader
 * adds as a clone. Templated samplers are registered once per pixel type, because each
 * instantiation reports its own class name.
 */
#include "trov_add_all_loaders.h"

#include <trov_align_abs_sum_1d.h>
#include <trov_align_affine_2d.h>
#include <trov_align_cog_2d.h>
#include <trov_align_cog_rgb.h>
#include <trov_align_identity.h>
#include <trov_align_linear_1d.h>
#include <trov_align_linear_rgb.h>
#include <trov_align_similar_2d.h>
#include <trov_align_subset.h>
#include <trov_align_zoom_2d.h>
#include <trov_compute_wt_mat.h>
#include <trov_mr_shape_model.h>
#include <trov_points_1d.h>
#include <trov_points_2d.h>
#include <trov_same_points_pyramid_builder.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>
#include <trov_shape_updater.h>
#include <trov_shape_wt_fit.h>
#include <trov_smi_level_changer.h>

#include "trov_2d_grid_sampler.h"
#include "trov_factor_est.h"
#include "trov_mr_shape_model_builder.h"
#include "trov_normals_from_parts_2d.h"
#include "trov_points_io_1d.h"
#include "trov_points_io_2d.h"
#include "trov_points_subset_io_2d.h"
#include "trov_profile_sampler_2d.h"
#include "trov_wide_profile_sampler_2d.h"

void trov_add_all_loaders()
{
  // The loader keeps its prototypes in the order they are added, so this order only matters when a
  // class is registered twice.
  vsl_add_to_binary_loader(trov_align_abs_sum_1d());
  vsl_add_to_binary_loader(trov_align_affine_2d());
  vsl_add_to_binary_loader(trov_align_cog_2d());
  vsl_add_to_binary_loader(trov_align_cog_rgb());
  // The identity aligner is registered separately for 1D and 2D, because each has its own class
  // name in a stream.
  vsl_add_to_binary_loader(trov_align_identity_1d());
  vsl_add_to_binary_loader(trov_align_identity_2d());
  vsl_add_to_binary_loader(trov_align_linear_1d());
  vsl_add_to_binary_loader(trov_align_linear_rgb());
  vsl_add_to_binary_loader(trov_align_similar_2d());
  vsl_add_to_binary_loader(trov_align_zoom_2d());
  vsl_add_to_binary_loader(trov_align_subset());
  vsl_add_to_binary_loader(trov_compute_wt_mat_1d());
  vsl_add_to_binary_loader(trov_compute_wt_mat_2d());
  vsl_add_to_binary_loader(trov_mr_shape_model());
  vsl_add_to_binary_loader(trov_mr_shape_model_builder());
  vsl_add_to_binary_loader(trov_points_1d());
  vsl_add_to_binary_loader(trov_points_2d());
  vsl_add_to_binary_loader(trov_points_io_1d());
  vsl_add_to_binary_loader(trov_points_io_2d());
  vsl_add_to_binary_loader(trov_points_subset_io_2d());
  vsl_add_to_binary_loader(trov_same_points_pyramid_builder());
  vsl_add_to_binary_loader(trov_shape_model());
  vsl_add_to_binary_loader(trov_shape_model_instance());
  vsl_add_to_binary_loader(trov_shape_wt_fit_2d());
  vsl_add_to_binary_loader(trov_smi_level_changer());
  vsl_add_to_binary_loader(trov_linear_shape_updater());
  vsl_add_to_binary_loader(trov_compose_shape_updater_2d());
  vsl_add_to_binary_loader(trov_normals_from_parts_2d());
  // A stream naming trov_2d_grid_sampler_of<float> cannot be loaded by the vxl_byte prototype,
  // since the names differ. Both types are therefore needed.
  vsl_add_to_binary_loader(trov_2d_grid_sampler_of<float>());
  vsl_add_to_binary_loader(trov_2d_grid_sampler_of<vxl_byte>());
  vsl_add_to_binary_loader(trov_profile_sampler_2d<float>());
  vsl_add_to_binary_loader(trov_profile_sampler_2d<vxl_byte>());
  vsl_add_to_binary_loader(trov_wide_profile_sampler_2d<float>());
  vsl_add_to_binary_loader(trov_wide_profile_sampler_2d<vxl_byte>());
  vsl_add_to_binary_loader(trov_factor_est());
}
