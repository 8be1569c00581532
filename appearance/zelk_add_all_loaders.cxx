/*
 * Registers a default-constructed prototype of each listed appearance-library class with the
 * binary loader of its base through vsl_add_to_binary_loader, then fills the list of regions that
 * are created by sampler name. Each region entry comes from the local template, which pairs a
 * default region with a default sampler. The loaders and the region list hold their entries in the
 * order of these calls. A name that occurs twice is found at its first position, so moving a call
 * can change which prototype or region is used.
 */
#include "zelk_add_all_loaders.h"

#include <vxl_config.h>

#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_calc_shape_weights1.h"
#include "zelk_calc_shape_weights2.h"
#include "zelk_crop_vector_range.h"
#include "zelk_merged_sampler.h"
#include "zelk_mr_app_model.h"
#include "zelk_mr_app_model_builder.h"
#include "zelk_points_sampler_byte.h"
#include "zelk_points_to_sample.h"
#include "zelk_random_sampler.h"
#include "zelk_rkernel_zero_high.h"
#include "zelk_stretch_vector_range.h"
#include "zelk_tri_cart_diff_invar_sampler.h"
#include "zelk_tri_feature_sampler.h"
#include "zelk_tri_grad_sampler.h"
#include "zelk_triangle_sampler.h"
#include "zelk_triangles_to_sample.h"

namespace
{
//: Appends a default Region holding a default Sampler to the regions created by sampler name.
template <class Region, class Sampler>
void add_region_prototype()
{
  // The sampler is set before the region is added, because the entry is matched by its sampler's
  // class.
  Region region;
  region.set_sampler(Sampler());
  zelk_region_to_sample::add_region_prototype(region);
}
} // namespace

void zelk_add_all_loaders()
{
  // The loader keeps a clone of each temporary, and a record is read by cloning the prototype
  // whose is_a() matches the class name in the file.
  vsl_add_to_binary_loader(zelk_app_model());
  vsl_add_to_binary_loader(zelk_app_model_instance());
  vsl_add_to_binary_loader(zelk_app_model_level_changer());
  vsl_add_to_binary_loader(zelk_calc_shape_weights1());
  vsl_add_to_binary_loader(zelk_calc_shape_weights2());
  vsl_add_to_binary_loader(zelk_crop_vector_range());
  vsl_add_to_binary_loader(zelk_mr_app_model());
  vsl_add_to_binary_loader(zelk_mr_app_model_builder());
  vsl_add_to_binary_loader(zelk_stretch_vector_range());
  // Each pixel type of a templated sampler is a distinct class to the loader, so a file written
  // with the float sampler can be read only if the float instantiation is registered as well.
  vsl_add_to_binary_loader(zelk_triangle_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_triangle_sampler<float>());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler<float>());
  vsl_add_to_binary_loader(zelk_tri_cart_diff_invar_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_tri_cart_diff_invar_sampler<float>());
  vsl_add_to_binary_loader(zelk_tri_feature_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_tri_feature_sampler<float>());
  vsl_add_to_binary_loader(zelk_merged_sampler());
  vsl_add_to_binary_loader(zelk_random_sampler());
  vsl_add_to_binary_loader(zelk_triangles_to_sample());
  vsl_add_to_binary_loader(zelk_rkernel_zero_high());
  // These four are registered as their own classes, with their own names, so that files naming
  // these classes can be read.
  vsl_add_to_binary_loader(zelk_triangle_sampler_byte());
  vsl_add_to_binary_loader(zelk_triangle_sampler_float());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler_byte());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler_float());

  // Regions created by sampler name, in lookup order.
  // (profiles region with the profile-set sampler)
  add_region_prototype<zelk_points_to_sample, zelk_points_sampler_byte>();
  // Triangles regions appear once for each sampler class, so the sampler name alone picks the
  // entry.
  add_region_prototype<zelk_triangles_to_sample, zelk_triangle_sampler<vxl_byte>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_triangle_sampler<float>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_tri_grad_sampler<vxl_byte>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_tri_grad_sampler<float>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_tri_feature_sampler<vxl_byte>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_tri_feature_sampler<float>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_tri_cart_diff_invar_sampler<vxl_byte>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_tri_cart_diff_invar_sampler<float>>();
  add_region_prototype<zelk_triangles_to_sample, zelk_merged_sampler>();
  add_region_prototype<zelk_triangles_to_sample, zelk_random_sampler>();
}
