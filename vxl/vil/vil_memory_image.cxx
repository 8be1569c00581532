/*
 * Holds an image as one typed view behind a base-class pointer. with_typed recovers the concrete
 * vil_image_view<T> from the pixel format and hands it to a generic lambda; construction,
 * cropping, copying and writing all reach typed code this way. new_view does the same for fresh
 * images. Each window request is first checked by window_inside. Any format outside the nine
 * scalar ones yields a null result.
 */
#include "vil_memory_image.h"

#include <cstring>
#include <vil/vil_copy.h>
#include <vil/vil_crop.h>
#include <vil/vil_image_view.h>
#include <vil/vil_property.h>

namespace
{
// Calls f with the typed view behind base, for the scalar pixel types; returns f's result or null.
template <class F>
vil_image_view_base_sptr with_typed(const vil_image_view_base& base, F f)
{
  // The static_cast relies on the pixel format reported by base matching its dynamic type; a
  // format with no case gives null to the caller.
  switch (base.pixel_format()) {
    case VIL_PIXEL_FORMAT_BYTE: return f(static_cast<const vil_image_view<vxl_byte>&>(base));
    case VIL_PIXEL_FORMAT_SBYTE: return f(static_cast<const vil_image_view<vxl_sbyte>&>(base));
    case VIL_PIXEL_FORMAT_UINT_16: return f(static_cast<const vil_image_view<vxl_uint_16>&>(base));
    case VIL_PIXEL_FORMAT_INT_16: return f(static_cast<const vil_image_view<vxl_int_16>&>(base));
    case VIL_PIXEL_FORMAT_UINT_32: return f(static_cast<const vil_image_view<vxl_uint_32>&>(base));
    case VIL_PIXEL_FORMAT_INT_32: return f(static_cast<const vil_image_view<vxl_int_32>&>(base));
    case VIL_PIXEL_FORMAT_FLOAT: return f(static_cast<const vil_image_view<float>&>(base));
    case VIL_PIXEL_FORMAT_DOUBLE: return f(static_cast<const vil_image_view<double>&>(base));
    case VIL_PIXEL_FORMAT_BOOL: return f(static_cast<const vil_image_view<bool>&>(base));
    default: return nullptr;
  }
}

vil_image_view_base_sptr new_view(unsigned ni, unsigned nj, unsigned np, vil_pixel_format format)
{
  switch (format) {
    case VIL_PIXEL_FORMAT_BYTE: return new vil_image_view<vxl_byte>(ni, nj, np);
    case VIL_PIXEL_FORMAT_SBYTE: return new vil_image_view<vxl_sbyte>(ni, nj, np);
    case VIL_PIXEL_FORMAT_UINT_16: return new vil_image_view<vxl_uint_16>(ni, nj, np);
    case VIL_PIXEL_FORMAT_INT_16: return new vil_image_view<vxl_int_16>(ni, nj, np);
    case VIL_PIXEL_FORMAT_UINT_32: return new vil_image_view<vxl_uint_32>(ni, nj, np);
    case VIL_PIXEL_FORMAT_INT_32: return new vil_image_view<vxl_int_32>(ni, nj, np);
    case VIL_PIXEL_FORMAT_FLOAT: return new vil_image_view<float>(ni, nj, np);
    case VIL_PIXEL_FORMAT_DOUBLE: return new vil_image_view<double>(ni, nj, np);
    case VIL_PIXEL_FORMAT_BOOL: return new vil_image_view<bool>(ni, nj, np);
    // Unsupported formats still produce a view, so view_ is never null and the inline accessors
    // such as ni() and nplanes() can dereference it.
    default: return new vil_image_view<vxl_byte>();
  }
}

bool window_inside(const vil_image_view_base& v, unsigned i0, unsigned n_i, unsigned j0, unsigned n_j)
{
  // The sums are taken in std::size_t. Where that type is wider than unsigned, a large i0 plus n_i
  // cannot wrap around to a small value and pass. A zero-width window at the edge, such as i0 = ni
  // with n_i = 0, passes.
  return std::size_t(i0) + n_i <= v.ni() && std::size_t(j0) + n_j <= v.nj();
}
} // namespace

vil_memory_image::vil_memory_image(unsigned ni, unsigned nj, unsigned nplanes, vil_pixel_format format)
  : view_(new_view(ni, nj, nplanes, format))
{
}

vil_memory_image::vil_memory_image(const vil_image_view_base& view, const std::string& file_format)
  : file_format_(file_format)
{
  view_ = with_typed(view, [](const auto& v) -> vil_image_view_base_sptr {
    using V = std::decay_t<decltype(v)>;
    return new V(v);
  });
  // A view of a format that with_typed does not handle leaves an empty byte image instead of a
  // null view_.
  if (!view_) view_ = new vil_image_view<vxl_byte>();
}

vil_image_view_base_sptr vil_memory_image::get_view(unsigned i0, unsigned n_i, unsigned j0, unsigned n_j) const
{
  // Windows reaching past the image give null rather than a clipped view.
  if (!window_inside(*view_, i0, n_i, j0, n_j)) return nullptr;
  return with_typed(*view_, [&](const auto& v) -> vil_image_view_base_sptr {
    using V = std::decay_t<decltype(v)>;
    return new V(vil_crop(v, i0, n_i, j0, n_j));
  });
}

vil_image_view_base_sptr vil_memory_image::get_copy_view(unsigned i0, unsigned n_i, unsigned j0, unsigned n_j) const
{
  if (!window_inside(*view_, i0, n_i, j0, n_j)) return nullptr;
  return with_typed(*view_, [&](const auto& v) -> vil_image_view_base_sptr {
    using V = std::decay_t<decltype(v)>;
    vil_image_view_base_sptr copy = new V; // owned at once: deep_copy may run out of memory
    static_cast<V&>(*copy).deep_copy(vil_crop(v, i0, n_i, j0, n_j));
    return copy;
  });
}

bool vil_memory_image::put_view(const vil_image_view_base& view, unsigned i0, unsigned j0)
{
  // Format and plane count must match exactly, because the lambda casts view_ to the source's own
  // view type.
  if (view.pixel_format() != view_->pixel_format() || view.nplanes() != view_->nplanes() ||
      !window_inside(*view_, i0, view.ni(), j0, view.nj()))
    return false;
  vil_image_view_base_sptr done = with_typed(view, [&](const auto& src) -> vil_image_view_base_sptr {
    using V = std::decay_t<decltype(src)>;
    V& dest = static_cast<V&>(*view_);
    vil_copy_to_window(src, dest, i0, j0);
    // Any non-null pointer signals success; view_ is returned only for that.
    return view_;
  });
  return bool(done);
}

bool vil_memory_image::get_property(char const* tag, void* /*property_value*/) const
{
  // A null tag is answered false. property_value is never written, since this property carries no
  // value.
  return tag && std::strcmp(tag, vil_property_memory) == 0;
}

vil_image_resource_sptr vil_new_image_resource_of_view(const vil_image_view_base& view)
{
  return new vil_memory_image(view);
}

vil_image_resource_sptr vil_new_image_resource(unsigned ni, unsigned nj, unsigned nplanes, vil_pixel_format format)
{
  return new vil_memory_image(ni, nj, nplanes, format);
}
