#ifndef zelk_diff_invar_image_h_
#define zelk_diff_invar_image_h_
//:
// \file
// \brief Images of Cartesian differential invariants: for every plane of an image, eight
// combinations of its first, second and third Gaussian derivatives at scale sigma that do not
// change when the image is rotated.
//
// With w = (Lx, Ly) the gradient and v = (Ly, -Lx) the vector across it (both unnormalised), the
// eight planes of source plane p (destination planes 8p .. 8p+7) are:
//   0  Lx^2 + Ly^2                                             w.w
//   1  Lx^2 Lxx + 2 Lx Ly Lxy + Ly^2 Lyy                        second derivatives at (w, w)
//   2  Ly^2 Lxx - 2 Lx Ly Lxy + Lx^2 Lyy                        at (v, v)
//   3  Lx Ly (Lxx - Lyy) - (Lx^2 - Ly^2) Lxy                     at (v, w)
//   4  Ly^3 Lxxx - 3 Lx Ly^2 Lxxy + 3 Lx^2 Ly Lxyy - Lx^3 Lyyy    third derivatives at (v, v, v)
//   5  Lx Ly^2 Lxxx + (Ly^3 - 2 Lx^2 Ly) Lxxy + (Lx^3 - 2 Lx Ly^2) Lxyy + Lx^2 Ly Lyyy   (v, v, w)
//   6  Lx^2 Ly Lxxx + (2 Lx Ly^2 - Lx^3) Lxxy + (Ly^3 - 2 Lx^2 Ly) Lxyy - Lx Ly^2 Lyyy   (v, w, w)
//   7  Lx^3 Lxxx + 3 Lx^2 Ly Lxxy + 3 Lx Ly^2 Lxyy + Ly^3 Lyyy    (w, w, w)
//
// The derivatives are separable: the plane is convolved along x with Gaussian kernels of orders
// 0 to 3 (VXL's n-tap derivative generator), then each of the nine derivative images along y;
// beyond the edges the edge pixel's value is repeated. The kernels have
// n = 2 trunc(3 sigma + 0.5) + 1 taps (one tap for a sigma that is not positive), limited to the
// maximum width when that is not 0 (an even limit m gives m + 1 taps).

#include <vector>

#include <vil/vil_image_view.h>

//: The kernels and intermediate images of one computation, kept by a caller that computes
//  invariants repeatedly so that images of an unchanged size allocate nothing.
struct diff_invar_workspace
{
  diff_invar_workspace() = default;
  //: A copy shares no pixels with the original: it starts with empty images.
  diff_invar_workspace(const diff_invar_workspace&) {}
  diff_invar_workspace& operator=(const diff_invar_workspace&) { return *this; }

  std::vector<double> kernel[4];
  //: The source convolved along x with the kernels of orders 0 to 3.
  vil_image_view<float> along_x[4];
  //: Lx, Ly, Lxx, Lxy, Lyy, Lxxx, Lxxy, Lxyy, Lyyy.
  vil_image_view<float> deriv[9];
};

//: Number of taps of the kernels for sigma and the maximum width (0: no limit).
unsigned diff_invar_kernel_size(double sigma, unsigned max_width);

//: dest (resized to src's ni x nj with 8 planes per source plane) receives the eight invariants
//  of every source plane. T is vxl_byte or float.
template <class T>
void diff_invar_image(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width);
template <class T>
void diff_invar_image(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width,
                      diff_invar_workspace& work);

//: The eight invariants of the single plane src into the 8 planes of dest (resized to src's
//  size when its size differs; a view of 8 planes of a larger image of that size is written in
//  place).
template <class T>
void diff_invar_plane(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width);
template <class T>
void diff_invar_plane(const vil_image_view<T>& src, vil_image_view<float>& dest, double sigma, unsigned max_width,
                      diff_invar_workspace& work);

#endif // zelk_diff_invar_image_h_
