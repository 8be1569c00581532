#ifndef vil_fill_h_
#define vil_fill_h_
// Filling whole views, rows and columns with one value.

#include <vil/vil_image_view.h>

//: Sets every pixel of every plane to value.
template <class T>
inline void vil_fill(vil_image_view<T>& view, T value)
{
  view.fill(value);
}

//: Sets row j of every plane to value.
template <class T>
inline void vil_fill_row(vil_image_view<T>& view, unsigned j, T value)
{
  for (unsigned p = 0; p < view.nplanes(); ++p)
    for (unsigned i = 0; i < view.ni(); ++i) view(i, j, p) = value;
}

//: Sets column i of every plane to value.
template <class T>
inline void vil_fill_col(vil_image_view<T>& view, unsigned i, T value)
{
  for (unsigned p = 0; p < view.nplanes(); ++p)
    for (unsigned j = 0; j < view.nj(); ++j) view(i, j, p) = value;
}

#endif // vil_fill_h_
