/*
 * Passes the description's model directory, parts-file name and restriction flag to the
 * three-value loader, with verbose and keep_indices unchanged.
 */
#include "trov_read_tsf_parts.h"

#include <trov_parts.h>
#include <trov_parts_file.h>
#include "trov_shape_model_data.h"

bool trov_read_tsf_parts(trov_parts& parts, const trov_shape_model_data& data, bool verbose, bool keep_indices)
{
  return trov_read_tsf_parts(parts, data.model_dir(), data.parts_file(), data.restrict_points_to_parts(), verbose,
                             keep_indices);
}
