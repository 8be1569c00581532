/*
 * Gives the conversions of vil_convert.h for views known only through vil_image_view_base_sptr.
 * dispatch turns the base view into the typed view of its pixel format and passes it to a generic
 * lambda, which runs the template conversion and wraps the result in a new view. A null source, or
 * a format outside the eight scalar ones in dispatch, gives a null pointer. vil_convert_cast is
 * instantiated only for the five output types below, so any other output type fails to link.
 */
#include "vil_convert.h"

namespace
{
// Calls f with the typed view held by base (all scalar pixel types); returns f's result, or a
// null pointer for unsupported formats.
template <class F>
vil_image_view_base_sptr dispatch(const vil_image_view_base_sptr& base, F f)
{
  // A null input returns before pixel_format() is called on it.
  if (!base) return nullptr;
  switch (base->pixel_format()) {
    // Each case builds a typed view on base's pixels; the lambda is compiled for all eight types,
    // so its body must be valid for each of them.
    case VIL_PIXEL_FORMAT_BYTE: return f(vil_image_view<vxl_byte>(base));
    case VIL_PIXEL_FORMAT_SBYTE: return f(vil_image_view<vxl_sbyte>(base));
    case VIL_PIXEL_FORMAT_UINT_16: return f(vil_image_view<vxl_uint_16>(base));
    case VIL_PIXEL_FORMAT_INT_16: return f(vil_image_view<vxl_int_16>(base));
    case VIL_PIXEL_FORMAT_UINT_32: return f(vil_image_view<vxl_uint_32>(base));
    case VIL_PIXEL_FORMAT_INT_32: return f(vil_image_view<vxl_int_32>(base));
    case VIL_PIXEL_FORMAT_FLOAT: return f(vil_image_view<float>(base));
    case VIL_PIXEL_FORMAT_DOUBLE: return f(vil_image_view<double>(base));
    // Any other format gives null, which the caller cannot tell apart from a null src.
    default: return nullptr;
  }
}
} // namespace

template <class outP>
vil_image_view_base_sptr vil_convert_cast(outP, const vil_image_view_base_sptr& src)
{
  return dispatch(src, [](const auto& view) -> vil_image_view_base_sptr {
    vil_image_view<outP> dest;
    vil_convert_cast(view, dest);
    // The heap copy holds dest's chunk, so the pixels outlive the lambda.
    return new vil_image_view<outP>(dest);
  });
}

template vil_image_view_base_sptr vil_convert_cast(vxl_byte, const vil_image_view_base_sptr&);
template vil_image_view_base_sptr vil_convert_cast(vxl_uint_16, const vil_image_view_base_sptr&);
template vil_image_view_base_sptr vil_convert_cast(vxl_uint_32, const vil_image_view_base_sptr&);
template vil_image_view_base_sptr vil_convert_cast(float, const vil_image_view_base_sptr&);
template vil_image_view_base_sptr vil_convert_cast(double, const vil_image_view_base_sptr&);

vil_image_view_base_sptr vil_convert_to_grey_using_rgb_weighting(double rw, double gw, double bw,
                                                                 const vil_image_view_base_sptr& src)
{
  // A null or one-plane input comes back as the same pointer, not as a copy, so writes through the
  // result reach src.
  if (!src || src->nplanes() == 1) return src;
  return dispatch(src, [&](const auto& view) -> vil_image_view_base_sptr {
    using T = typename std::decay_t<decltype(view)>::pixel_type;
    // The weighted sum is formed in double and then cast back: bytes 100, 200 and 50 give 21.25 +
    // 143.08 + 3.605 = 167.935, stored as 167.
    vil_image_view<double> grey;
    vil_convert_planes_to_grey(view, grey, rw, gw, bw);
    vil_image_view<T> dest;
    vil_convert_cast(grey, dest);
    return new vil_image_view<T>(dest);
  });
}

vil_image_view_base_sptr vil_convert_to_grey_using_rgb_weighting(const vil_image_view_base_sptr& src)
{
  return vil_convert_to_grey_using_rgb_weighting(0.2125, 0.7154, 0.0721, src);
}

vil_image_view_base_sptr vil_convert_to_grey_using_average(const vil_image_view_base_sptr& src)
{
  return dispatch(src, [](const auto& view) -> vil_image_view_base_sptr {
    using T = typename std::decay_t<decltype(view)>::pixel_type;
    vil_image_view<T> dest(view.ni(), view.nj(), 1);
    // np is 0 for a view with no planes, in which case each pixel gets 0 instead of a division by
    // zero.
    const unsigned np = view.nplanes();
    for (unsigned j = 0; j < view.nj(); ++j)
      for (unsigned i = 0; i < view.ni(); ++i) {
        double sum = 0.0;
        for (unsigned p = 0; p < np; ++p) sum += double(view(i, j, p));
        // For byte planes 10, 20 and 31 the mean 61/3 = 20.33 truncates to 20.
        dest(i, j) = vil_pixel_cast<T>(np ? sum / np : 0.0);
      }
    return new vil_image_view<T>(dest);
  });
}

vil_image_view_base_sptr vil_convert_stretch_range(vxl_byte, const vil_image_view_base_sptr& src)
{
  // Whatever src's type, the result is always a byte view.
  return dispatch(src, [](const auto& view) -> vil_image_view_base_sptr {
    vil_image_view<vxl_byte> dest;
    vil_convert_stretch_range(view, dest);
    return new vil_image_view<vxl_byte>(dest);
  });
}
