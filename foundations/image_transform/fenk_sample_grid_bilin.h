#ifndef fenk_sample_grid_bilin_h_
#define fenk_sample_grid_bilin_h_
// Bilinear sampling of an image with transform over a regular grid of world points.

#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vnl/vnl_vector.h>
#include "fenk_image_2d_of.h"

//: Samples every plane at the world points p0 + i.u + j.v, i = 0..m-1, j = 0..n-1.
//  vec is resized to m.n.np; the value of plane k at (i, j) is vec[(i.n + j).np + k].
//  Points that map outside [0, ni-1] x [0, nj-1] (or to NaN) give 0. m and n must be >= 0.
template <class T>
void fenk_sample_grid_bilin(vnl_vector<double>& vec, const fenk_image_2d_of<T>& image,
                            const vgl_point_2d<double>& p0, const vgl_vector_2d<double>& u,
                            const vgl_vector_2d<double>& v, int m, int n);

#endif // fenk_sample_grid_bilin_h_
