#ifndef fenk_crop_h_
#define fenk_crop_h_
// Window of an image with transform, sharing its pixels.

#include "fenk_image_2d_of.h"

//: The window of ni x nj pixels starting at column i0, row j0, sharing the image's
//  pixels; its transform is the image's followed by the shift (-i0, -j0), so world
//  points stay on the same content. The window must lie inside the image (aborts otherwise);
//  an empty window (ni or nj 0) may start anywhere up to the image's edge.
template <class T>
fenk_image_2d_of<T> fenk_crop(const fenk_image_2d_of<T>& image, unsigned i0, unsigned ni, unsigned j0,
                              unsigned nj);

#endif // fenk_crop_h_
