#ifndef vil_convert_h_
#define vil_convert_h_
// Conversions between pixel types: casts, stretching onto a range, and colour to grey.

#include <vil/vil_image_view.h>
#include <vil/vil_math.h>
#include <vil/vil_pixel_cast.h>
#include <vxl_config.h>

//: Converts one value by a plain cast (truncation; floating values going into integer types are
//  clamped to the type's range).
template <class In, class Out>
inline void vil_convert_round_pixel(In in, Out& out)
{
  out = vil_pixel_cast<Out>(in);
}

//: dest becomes a view of the same pixels when the types agree.
template <class T>
inline void vil_convert_cast(const vil_image_view<T>& src, vil_image_view<T>& dest)
{
  dest = src;
}

//: Element-wise cast of src into dest (resized to src's size).
template <class In, class Out>
inline void vil_convert_cast(const vil_image_view<In>& src, vil_image_view<Out>& dest)
{
  dest.set_size(src.ni(), src.nj(), src.nplanes());
  for (unsigned p = 0; p < src.nplanes(); ++p)
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i) dest(i, j, p) = vil_pixel_cast<Out>(src(i, j, p));
}

//: Maps the value range [m, M] of src onto bytes: dest = integer part of b*(v - m) with
//  b = 255/(M - m) (b = 0 when all values are equal, so every pixel becomes 0).
template <class T>
inline void vil_convert_stretch_range(const vil_image_view<T>& src, vil_image_view<vxl_byte>& dest)
{
  T min_b, max_b;
  vil_math_value_range(src, min_b, max_b);
  const double range = double(max_b) - double(min_b);
  const double b = range > 0 ? 255.0 / range : 0.0;
  const double neg_min = -double(min_b);
  dest.set_size(src.ni(), src.nj(), src.nplanes());
  for (unsigned p = 0; p < src.nplanes(); ++p)
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i) dest(i, j, p) = vil_pixel_cast<vxl_byte>(b * (double(src(i, j, p)) + neg_min));
}

//: Maps the value range [m, M] of src linearly onto [lo, hi] (all lo when the values are equal).
template <class T, class Out>
inline void vil_convert_stretch_range(const vil_image_view<T>& src, vil_image_view<Out>& dest, Out lo, Out hi)
{
  T min_b, max_b;
  vil_math_value_range(src, min_b, max_b);
  const double range = double(max_b) - double(min_b);
  const double b = range > 0 ? (double(hi) - double(lo)) / range : 0.0;
  const double a = -double(min_b) * b + double(lo);
  dest.set_size(src.ni(), src.nj(), src.nplanes());
  for (unsigned p = 0; p < src.nplanes(); ++p)
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i) dest(i, j, p) = vil_pixel_cast<Out>(b * double(src(i, j, p)) + a);
}

//: One grey plane from the first three planes (red, green, blue):
//  plane0*rw + plane1*gw + plane2*bw in double, converted by truncation. An image with fewer than
//  three planes gives a cast copy of its plane 0.
template <class In, class Out>
inline void vil_convert_planes_to_grey(const vil_image_view<In>& src, vil_image_view<Out>& dest,
                                       double rw = 0.2125, double gw = 0.7154, double bw = 0.0721)
{
  dest.set_size(src.ni(), src.nj(), 1);
  if (src.nplanes() >= 3) {
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i)
        dest(i, j) = vil_pixel_cast<Out>(double(src(i, j, 0)) * rw + double(src(i, j, 1)) * gw +
                                         double(src(i, j, 2)) * bw);
  }
  else if (src.nplanes() > 0) {
    for (unsigned j = 0; j < src.nj(); ++j)
      for (unsigned i = 0; i < src.ni(); ++i) dest(i, j) = vil_pixel_cast<Out>(src(i, j, 0));
  }
}

//: A new view of pixel type outP holding the cast values of src (null for a null or
//  unsupported src).
template <class outP>
vil_image_view_base_sptr vil_convert_cast(outP /*dummy*/, const vil_image_view_base_sptr& src);

//: Grey version of src with the given weights of planes 0, 1 and 2, in src's pixel type. A
//  one-plane src is returned as it is.
vil_image_view_base_sptr vil_convert_to_grey_using_rgb_weighting(double rw, double gw, double bw,
                                                                 const vil_image_view_base_sptr& src);
//: The same with the weights 0.2125, 0.7154, 0.0721.
vil_image_view_base_sptr vil_convert_to_grey_using_rgb_weighting(const vil_image_view_base_sptr& src);

//: Grey version of src: the mean over the planes, truncated to src's pixel type (a copy for a
//  one-plane src).
vil_image_view_base_sptr vil_convert_to_grey_using_average(const vil_image_view_base_sptr& src);

//: src stretched onto bytes (vil_convert_stretch_range), for any scalar pixel type; null for a
//  null src.
vil_image_view_base_sptr vil_convert_stretch_range(vxl_byte /*dummy*/, const vil_image_view_base_sptr& src);

#endif // vil_convert_h_
