#ifndef vil_crop_h_
#define vil_crop_h_
// A window of an image, sharing its pixels.

#include <cstdlib>
#include <iostream>
#include <vil/vil_image_view.h>

//: The window of n_i x n_j pixels whose top-left pixel is (i0, j0) of im, sharing im's pixels.
//  A window with pixels must lie inside im (the process aborts otherwise); a window without pixels
//  gives an empty view of that size.
template <class T>
inline vil_image_view<T> vil_crop(const vil_image_view<T>& im, unsigned i0, unsigned n_i, unsigned j0, unsigned n_j)
{
  const bool has_pixels = n_i > 0 && n_j > 0 && im.nplanes() > 0;
  if (has_pixels && (std::size_t(i0) + n_i > im.ni() || std::size_t(j0) + n_j > im.nj())) {
    std::cerr << "vil_crop(): window of " << n_i << " x " << n_j << " at (" << i0 << ", " << j0
              << ") is outside an image of " << im.ni() << " x " << im.nj() << '\n';
    std::abort();
  }
  const T* tl = has_pixels ? im.top_left_ptr() + i0 * im.istep() + j0 * im.jstep() : im.top_left_ptr();
  return vil_image_view<T>(im.memory_chunk(), tl, n_i, n_j, im.nplanes(), im.istep(), im.jstep(), im.planestep());
}

#endif // vil_crop_h_
