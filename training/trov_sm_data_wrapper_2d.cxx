/*
 * Sets up a trov_sm_data_wrapper for 2-d shapes by choosing its readers before the base class
 * starts iterating. set installs a points reader, either one over the subset of points that the
 * description's parts use or one over all points, together with a byte image reader, and then
 * calls the base set. set_shape_model_data passes the description's colour mode on to the image
 * reader when the installed reader is a byte image reader.
 */
#include "trov_sm_data_wrapper_2d.h"

#include <iostream>
#include <vector>

#include <trov_parts.h>
#include "trov_byte_image_2d_io.h"
#include "trov_points_io_2d.h"
#include "trov_points_subset_io_2d.h"
#include "trov_read_tsf_parts.h"
#include "trov_shape_model_data.h"

trov_sm_data_wrapper_2d::trov_sm_data_wrapper_2d() { set_io(trov_points_io_2d(), trov_byte_image_2d_io()); }

trov_sm_data_wrapper_2d::trov_sm_data_wrapper_2d(const trov_shape_model_data& data, int n, int policy)
  : trov_sm_data_wrapper_2d()
{
  set(data, n, policy);
}

trov_sm_data_wrapper_2d::~trov_sm_data_wrapper_2d() = default;

void trov_sm_data_wrapper_2d::set_shape_model_data(const trov_shape_model_data& data)
{
  trov_sm_data_wrapper::set_shape_model_data(data);
  // If the installed image reader is of another type, the cast fails and the colour mode is simply
  // not passed on.
  if (auto* reader = dynamic_cast<trov_byte_image_2d_io*>(&imageIO()))
    reader->set_colour(data.colour());
}

void trov_sm_data_wrapper_2d::set(const trov_shape_model_data& data, int n, int policy)
{
  if (data.restrict_points_to_parts()) {
    trov_parts parts;
    trov_read_tsf_parts(parts, data, true, true);
    std::vector<unsigned> subset;
    parts.point_subset(subset);
    std::cout << "Restricting points to subset only - subset size =" << subset.size() << std::endl;
    // The readers are replaced before the base set runs, so iteration starts with the reader that
    // matches this description.
    set_io(trov_points_subset_io_2d(subset), trov_byte_image_2d_io());
  }
  else
    set_io(trov_points_io_2d(), trov_byte_image_2d_io());
  trov_sm_data_wrapper::set(data, n, policy);
}
