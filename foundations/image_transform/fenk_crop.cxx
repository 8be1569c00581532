// Window of an image with transform.

#include "fenk_crop.h"

#include <cstdlib>
#include <iostream>
#include <vil/vil_crop.h>

template <class T>
fenk_image_2d_of<T> fenk_crop(const fenk_image_2d_of<T>& image, unsigned i0, unsigned ni, unsigned j0,
                              unsigned nj)
{
  const vil_image_view<T>& src = image.image();
  // Sums are formed in unsigned long long so that i0 + ni cannot wrap around in unsigned and slip
  // past the bound check.
  const unsigned long long i_end = (unsigned long long)i0 + ni, j_end = (unsigned long long)j0 + nj;
  if (i_end > src.ni() || j_end > src.nj())
  {
    std::cerr << "fenk_crop() Window (" << i0 << ", " << ni << ", " << j0 << ", " << nj
              << ") does not lie inside the image of " << src.ni() << " x " << src.nj() << " pixels\n";
    std::abort();
  }

  fenk_transform_2d shift;
  shift.set_translation(-double(i0), -double(j0));
  // The shift is applied after the image's transform, so a world point at pixel (12, 7) of the
  // image lands at (2, 2) of a window with i0 = 10, j0 = 5.
  const fenk_transform_2d w2i = shift * image.world_to_image();

  return fenk_image_2d_of<T>(vil_crop(src, i0, ni, j0, nj), w2i);
}

// Only vxl_byte and float are instantiated; other pixel types will not link.
template fenk_image_2d_of<vxl_byte> fenk_crop(const fenk_image_2d_of<vxl_byte>&, unsigned, unsigned, unsigned,
                                              unsigned);
template fenk_image_2d_of<float> fenk_crop(const fenk_image_2d_of<float>&, unsigned, unsigned, unsigned,
                                           unsigned);
