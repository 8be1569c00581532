// World-to-image transform of an image file.

#include "fenk_load_transform.h"

fenk_transform_2d fenk_load_transform(const vil_image_resource_sptr& im, float unit_scale)
{
  fenk_transform_2d t;
  if (!im) return t;
  float pixel_size[2] = {1.0f, 1.0f};
  float offset[2] = {0.0f, 0.0f};
  const bool has_pixel_size = im->get_property("pixel_size", pixel_size);
  const bool has_offset = im->get_property("offset", offset);

  // Scaled to the unit, each product rounded to single precision.
  const float px = pixel_size[0] * unit_scale, py = pixel_size[1] * unit_scale;
  const float ox = has_offset ? offset[0] * unit_scale : 0.0f;
  const float oy = has_offset ? offset[1] * unit_scale : 0.0f;

  if (has_pixel_size)
    t.set_zoom_only(1.0 / px, 1.0 / py, ox, oy);
  else if (has_offset)
    t.set_translation(ox, oy);
  return t;
}
