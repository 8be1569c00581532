#ifndef vil_gauss_reduce_h_
#define vil_gauss_reduce_h_
// Smoothing and sub-sampling by two in i and j, as used to build image pyramids.

#include <cstddef>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

//: Smooths each line of src (n values, step s_step) with the 5-tap kernel
//  (0.05, 0.25, 0.4, 0.25, 0.05) and keeps every second value: dest receives (n+1)/2 values at
//  step d_step. The first output is src[0] and the last is src[2*((n+1)/2 - 1)], both copied.
//  Instantiated for vxl_byte, vxl_int_16, vxl_uint_16, vxl_int_32, float and double.
template <class T>
void vil_gauss_reduce_1d(const T* src, unsigned n, std::ptrdiff_t s_step, T* dest, std::ptrdiff_t d_step);

//: 5-tap reduction of one plane: every row of src into work ((ni+1)/2 x nj), then every column
//  of work into dest ((ni+1)/2 x (nj+1)/2).
template <class T>
void vil_gauss_reduce(const T* src_im, unsigned src_ni, unsigned src_nj, std::ptrdiff_t s_x_step,
                      std::ptrdiff_t s_y_step, T* dest_im, std::ptrdiff_t d_x_step, std::ptrdiff_t d_y_step,
                      T* work_im, std::ptrdiff_t w_x_step, std::ptrdiff_t w_y_step);

//: dest becomes src smoothed with the 5-tap kernel and sub-sampled by two in i and j:
//  (ni+1)/2 x (nj+1)/2 pixels with src's planes. work_im is scratch space, enlarged to
//  (ni+1)/2 x nj when smaller.
template <class T>
void vil_gauss_reduce(const vil_image_view<T>& src_im, vil_image_view<T>& dest_im, vil_image_view<T>& work_im);

//: dest becomes src smoothed with the 3x3 kernel [1 2 1]^T [1 2 1] / 16 and sub-sampled by two:
//  (ni+1)/2 x (nj+1)/2 pixels with src's planes. Row 0, column 0 and (for odd sizes) the last row
//  and column are copied from the source without smoothing. Bytes are rounded by adding 0.5 and
//  truncating. Instantiated for vxl_byte and float.
template <class T>
void vil_gauss_reduce_121(const vil_image_view<T>& src_im, vil_image_view<T>& dest_im);

#endif // vil_gauss_reduce_h_
