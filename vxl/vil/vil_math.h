#ifndef vil_math_h_
#define vil_math_h_
// Value range, scaling and offset of pixel values.

#include <type_traits>
#include <vil/vil_image_view.h>
#include <vil/vil_pixel_cast.h>

//: Smallest and largest value over all pixels and planes (0 and 0 for a view without pixels).
//  The scan starts from the top-left pixel and goes plane by plane, row by row.
template <class T>
inline void vil_math_value_range(const vil_image_view<T>& view, T& min_value, T& max_value)
{
  if (view.size() == 0) {
    min_value = T(0);
    max_value = T(0);
    return;
  }
  min_value = *view.top_left_ptr();
  max_value = min_value;
  for (unsigned p = 0; p < view.nplanes(); ++p)
    for (unsigned j = 0; j < view.nj(); ++j) {
      const T* row = view.top_left_ptr() + p * view.planestep() + j * view.jstep();
      for (unsigned i = 0; i < view.ni(); ++i, row += view.istep()) {
        const T v = *row;
        if (v < min_value)
          min_value = v;
        else if (v > max_value)
          max_value = v;
      }
    }
}

//: Multiplies every value by scale: unsigned types round by adding 0.5 and truncating, signed
//  integer types round halves away from zero, floating types keep the product. Integer results
//  saturate at the limits of the type.
template <class T>
inline void vil_math_scale_values(vil_image_view<T>& view, double scale)
{
  for (unsigned p = 0; p < view.nplanes(); ++p)
    for (unsigned j = 0; j < view.nj(); ++j) {
      T* row = view.top_left_ptr() + p * view.planestep() + j * view.jstep();
      for (unsigned i = 0; i < view.ni(); ++i, row += view.istep()) {
        if constexpr (std::is_floating_point_v<T>)
          *row = static_cast<T>(scale * *row);
        else if constexpr (std::is_unsigned_v<T>)
          *row = vil_pixel_cast<T>(0.5 + scale * *row);
        else
          *row = vil_pixel_round<T>(scale * *row);
      }
    }
}

//: Replaces every value v by scale*v + offset, converted to T by truncation (integer results
//  saturate at the limits of the type).
template <class T, class offsetT>
inline void vil_math_scale_and_offset_values(vil_image_view<T>& view, double scale, offsetT offset)
{
  for (unsigned p = 0; p < view.nplanes(); ++p)
    for (unsigned j = 0; j < view.nj(); ++j) {
      T* row = view.top_left_ptr() + p * view.planestep() + j * view.jstep();
      for (unsigned i = 0; i < view.ni(); ++i, row += view.istep())
        *row = vil_pixel_cast<T>(scale * *row + offset);
    }
}

#endif // vil_math_h_
