#ifndef fenk_load_transform_h_
#define fenk_load_transform_h_
// World-to-image transform of an image file, from its "pixel_size" and "offset" properties.

#include <vil/vil_image_resource.h>
#include "fenk_transform_2d.h"

//: ZoomOnly with scales 1/(pixel size x unit_scale) and translation offset x unit_scale
//  when the resource has "pixel_size"; else the translation by offset x unit_scale when it
//  has "offset"; else the identity.
fenk_transform_2d fenk_load_transform(const vil_image_resource_sptr& im, float unit_scale);

#endif // fenk_load_transform_h_
