#ifndef vil_pixel_cast_h_
#define vil_pixel_cast_h_
// Conversions of computed values to pixel types. Floating values going into an integer pixel type
// are clamped to its range (NaN gives 0), so a value out of range saturates instead of wrapping.

#include <cmath>
#include <limits>
#include <type_traits>

//: Truncating conversion (toward zero), clamped for floating values into integer types.
template <class D, class S>
inline D vil_pixel_cast(S v)
{
  if constexpr (std::is_floating_point_v<S> && std::is_integral_v<D> && !std::is_same_v<D, bool>) {
    if (!(v == v)) return D(0);
    if (v <= S(std::numeric_limits<D>::lowest())) return std::numeric_limits<D>::lowest();
    if (v >= S(std::numeric_limits<D>::max())) return std::numeric_limits<D>::max();
    return static_cast<D>(v);
  }
  else {
    return static_cast<D>(v);
  }
}

//: Conversion that rounds halves away from zero for integer types (then clamps as above);
//  floating types take the value as it is.
template <class D>
inline D vil_pixel_round(double v)
{
  if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool>)
    return vil_pixel_cast<D>(v < 0 ? v - 0.5 : v + 0.5);
  else
    return static_cast<D>(v);
}

#endif // vil_pixel_cast_h_
