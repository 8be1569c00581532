#ifndef fenk_sample_profile_bilin_h_
#define fenk_sample_profile_bilin_h_
// Bilinear sampling of an image with transform along a line of world points.

#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vnl/vnl_vector.h>
#include "fenk_image_2d_of.h"

//: Samples every plane at the world points p0 + i.u, i = 0..n-1.
//  vec is resized to n.np; the value of plane k at point i is vec[i.np + k].
//  Points that map outside [0, ni-1] x [0, nj-1] (or to NaN) give 0. n must be >= 0.
template <class T>
void fenk_sample_profile_bilin(vnl_vector<double>& vec, const fenk_image_2d_of<T>& image,
                               const vgl_point_2d<double>& p0, const vgl_vector_2d<double>& u, int n);

#endif // fenk_sample_profile_bilin_h_
