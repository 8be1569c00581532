#include "zelk_add_all_loaders.h"

#include <vxl_config.h>

#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_calc_shape_weights1.h"
#include "zelk_calc_shape_weights2.h"
#include "zelk_crop_vector_range.h"
#include "zelk_mr_app_model.h"
#include "zelk_mr_app_model_builder.h"
#include "zelk_rkernel_zero_high.h"
#include "zelk_stretch_vector_range.h"
#include "zelk_triangle_sampler.h"
#include "zelk_triangles_to_sample.h"

void zelk_add_all_loaders()
{
  vsl_add_to_binary_loader(zelk_app_model());
  vsl_add_to_binary_loader(zelk_app_model_instance());
  vsl_add_to_binary_loader(zelk_app_model_level_changer());
  vsl_add_to_binary_loader(zelk_calc_shape_weights1());
  vsl_add_to_binary_loader(zelk_calc_shape_weights2());
  vsl_add_to_binary_loader(zelk_crop_vector_range());
  vsl_add_to_binary_loader(zelk_mr_app_model());
  vsl_add_to_binary_loader(zelk_mr_app_model_builder());
  vsl_add_to_binary_loader(zelk_stretch_vector_range());
  vsl_add_to_binary_loader(zelk_triangle_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_triangle_sampler<float>());
  vsl_add_to_binary_loader(zelk_triangles_to_sample());
  vsl_add_to_binary_loader(zelk_rkernel_zero_high());
  vsl_add_to_binary_loader(zelk_triangle_sampler_byte());
  vsl_add_to_binary_loader(zelk_triangle_sampler_float());
}
