#ifndef vil_copy_h_
#define vil_copy_h_
// Copying pixels between views.

#include <cstdlib>
#include <iostream>
#include <vil/vil_image_view.h>

//: A copy of src in new memory.
template <class T>
inline vil_image_view<T> vil_copy_deep(const vil_image_view<T>& src)
{
  vil_image_view<T> dest;
  dest.deep_copy(src);
  return dest;
}

//: Copies the pixel values of src into dest, which must have the same size (its layout is kept).
template <class T>
inline void vil_copy_reformat(const vil_image_view<T>& src, vil_image_view<T>& dest)
{
  if (src.ni() != dest.ni() || src.nj() != dest.nj() || src.nplanes() != dest.nplanes()) {
    std::cerr << "vil_copy_reformat(): sizes differ\n";
    std::abort();
  }
  for (unsigned p = 0; p < src.nplanes(); ++p)
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i) dest(i, j, p) = src(i, j, p);
}

//: Copies src into dest at (i0, j0); the block must fit.
template <class T>
inline void vil_copy_to_window(const vil_image_view<T>& src, vil_image_view<T>& dest, unsigned i0, unsigned j0)
{
  if (std::size_t(i0) + src.ni() > dest.ni() || std::size_t(j0) + src.nj() > dest.nj() ||
      src.nplanes() != dest.nplanes()) {
    std::cerr << "vil_copy_to_window(): block does not fit\n";
    std::abort();
  }
  for (unsigned p = 0; p < src.nplanes(); ++p)
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i) dest(i0 + i, j0 + j, p) = src(i, j, p);
}

#endif // vil_copy_h_
