#include "kesp_add_all_loaders.h"

#include <kesp_box_limits.h>
#include <kesp_ellipsoid_limits.h>
#include <kesp_no_limits.h>
#include <kesp_prob_limits.h>
#include <ozb_memory_data_collector.h>
#include <xulp_axis_gaussian_builder.h>

#include "kesp_compressed_vector_model.h"
#include "kesp_compressed_vector_model_builder.h"
#include "kesp_compressed_vector_model_cache.h"
#include "kesp_eigen_model.h"
#include "kesp_eigen_model_builder.h"
#include "kesp_eigen_model_cache.h"

void kesp_add_all_loaders()
{
  vsl_add_to_binary_loader(kesp_box_limits());
  vsl_add_to_binary_loader(kesp_prob_limits());
  vsl_add_to_binary_loader(kesp_ellipsoid_limits());
  vsl_add_to_binary_loader(kesp_no_limits());

  vsl_add_to_binary_loader(kesp_eigen_model());
  vsl_add_to_binary_loader(kesp_eigen_model_builder());
  vsl_add_to_binary_loader(kesp_eigen_model_cache());

  vsl_add_to_binary_loader(kesp_compressed_vector_model());
  vsl_add_to_binary_loader(kesp_compressed_vector_model_builder());
  vsl_add_to_binary_loader(kesp_compressed_vector_model_cache());

  // The density builder the eigen builder holds by default, so that builder records read back.
  vsl_add_to_binary_loader(xulp_axis_gaussian_builder());
  // The data collector the appearance builders hold, so that their records read back.
  vsl_add_to_binary_loader(ozb_memory_data_collector());
}
