#ifndef vil_sobel_1x3_h_
#define vil_sobel_1x3_h_
// Central-difference gradients: gi = (s(i+1,j) - s(i-1,j))/2 and gj = (s(i,j+1) - s(i,j-1))/2,
// with 0 on the first and last column and row.

#include <cstddef>
#include <vil/vil_image_view.h>

//: Gradients of one plane of ni x nj pixels into grad_i and grad_j.
template <class srcT, class destT>
void vil_sobel_1x3(const srcT* src, std::ptrdiff_t s_istep, std::ptrdiff_t s_jstep, destT* gi,
                   std::ptrdiff_t gi_istep, std::ptrdiff_t gi_jstep, destT* gj, std::ptrdiff_t gj_istep,
                   std::ptrdiff_t gj_jstep, unsigned ni, unsigned nj);

//: grad_i and grad_j (resized to src's size) receive the i and j gradients of every plane.
//  Instantiated for (vxl_byte, float), (float, float) and (double, double).
template <class srcT, class destT>
void vil_sobel_1x3(const vil_image_view<srcT>& src, vil_image_view<destT>& grad_i, vil_image_view<destT>& grad_j);

//: grad_ij (resized to src's size with 2*nplanes planes) receives the i gradient of plane p in
//  plane 2p and the j gradient in plane 2p+1.
template <class srcT, class destT>
void vil_sobel_1x3(const vil_image_view<srcT>& src, vil_image_view<destT>& grad_ij);

#endif // vil_sobel_1x3_h_
