#ifndef vil_transpose_h_
#define vil_transpose_h_
// The transposed view of an image (columns become rows), sharing its pixels.

#include <vil/vil_image_view.h>

//: View in which pixel (i, j) is pixel (j, i) of im.
template <class T>
inline vil_image_view<T> vil_transpose(const vil_image_view<T>& im)
{
  return vil_image_view<T>(im.memory_chunk(), im.top_left_ptr(), im.nj(), im.ni(), im.nplanes(), im.jstep(),
                           im.istep(), im.planestep());
}

#endif // vil_transpose_h_
