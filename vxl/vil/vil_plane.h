#ifndef vil_plane_h_
#define vil_plane_h_
// Views of one plane, or of a run of planes, of an image; they share the image's pixels.

#include <cstdlib>
#include <iostream>
#include <vil/vil_image_view.h>

//: Plane p of im (p must be below im.nplanes(); the process aborts otherwise).
template <class T>
inline vil_image_view<T> vil_plane(const vil_image_view<T>& im, unsigned p)
{
  if (p >= im.nplanes()) {
    std::cerr << "vil_plane(): plane " << p << " of an image of " << im.nplanes() << " planes\n";
    std::abort();
  }
  return vil_image_view<T>(im.memory_chunk(), im.top_left_ptr() + p * im.planestep(), im.ni(), im.nj(), 1,
                           im.istep(), im.jstep(), im.planestep());
}

//: n planes of im, starting at plane first and taking every skip-th plane
//  (plane k of the result is plane first + k*skip of im). Planes outside im abort the process.
template <class T>
inline vil_image_view<T> vil_planes(const vil_image_view<T>& im, unsigned first, int skip, unsigned n)
{
  const long last = long(first) + (n > 0 ? long(n - 1) * skip : 0);
  if (n > 0 && (first >= im.nplanes() || last < 0 || last >= long(im.nplanes()))) {
    std::cerr << "vil_planes(): planes " << first << " to " << last << " of an image of " << im.nplanes()
              << " planes\n";
    std::abort();
  }
  return vil_image_view<T>(im.memory_chunk(), n > 0 ? im.top_left_ptr() + first * im.planestep() : im.top_left_ptr(),
                           im.ni(), im.nj(), n, im.istep(), im.jstep(), skip * im.planestep());
}

#endif // vil_plane_h_
