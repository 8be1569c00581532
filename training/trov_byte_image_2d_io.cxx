#include "trov_byte_image_2d_io.h"

#include <cstddef>
#include <iostream>
#include <limits>

#include <fenk_load_transform.h>
#include <ozb_file_replacement.h>
#include <vil/vil_load.h>
#include <vil/vil_save.h>
#include <vsl/vsl_binary_io.h>
#include "trov_byte_image_2d_io_plugin.h"

namespace
{
//: Clamps a value computed in double precision onto a byte (the integer part, as a cast gives it).
inline vxl_byte to_byte(double v)
{
  if (!(v > 0.0))
    return 0;
  if (v >= 255.0)
    return 255;
  return static_cast<vxl_byte>(v);
}

//: Stretches src onto bytes over its own range: v -> integer part of v*s + o, s = 255/(max-min),
//  o = -(min*s). An image of one value gives 0 everywhere.
template <class T>
vil_image_view<vxl_byte> stretch_to_bytes(const vil_image_view<T>& src)
{
  const unsigned ni = src.ni(), nj = src.nj(), np = src.nplanes();
  vil_image_view<vxl_byte> dest(ni, nj, np);
  if (ni == 0 || nj == 0 || np == 0)
    return dest;
  T lo = src(0, 0, 0), hi = lo;
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j) {
      const T* row = src.top_left_ptr() + p * src.planestep() + j * src.jstep();
      for (unsigned i = 0; i < ni; ++i, row += src.istep()) {
        if (*row < lo)
          lo = *row;
        if (*row > hi)
          hi = *row;
      }
    }
  const double s = hi > lo ? 255.0 / (double(hi) - double(lo)) : 0.0;
  const double o = -(double(lo) * s);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j) {
      const T* in = src.top_left_ptr() + p * src.planestep() + j * src.jstep();
      vxl_byte* out = dest.top_left_ptr() + p * dest.planestep() + j * dest.jstep();
      for (unsigned i = 0; i < ni; ++i, in += src.istep(), out += dest.istep())
        *out = to_byte(double(*in) * s + o);
    }
  return dest;
}

//: One grey plane: integer part of 0.2125 r + 0.7154 g + 0.0721 b (planes 0, 1, 2).
vil_image_view<vxl_byte> to_grey(const vil_image_view<vxl_byte>& src)
{
  const unsigned ni = src.ni(), nj = src.nj();
  vil_image_view<vxl_byte> dest(ni, nj, 1);
  const std::ptrdiff_t is = src.istep(), ps = src.planestep();
  for (unsigned j = 0; j < nj; ++j) {
    const vxl_byte* in = src.top_left_ptr() + j * src.jstep();
    vxl_byte* out = dest.top_left_ptr() + j * dest.jstep();
    for (unsigned i = 0; i < ni; ++i, in += is, ++out)
      *out = to_byte(0.2125 * in[0] + 0.7154 * in[ps] + 0.0721 * in[2 * ps]);
  }
  return dest;
}

//: Makes the view 0 x 0, keeping its number of planes.
void make_empty(fenk_image_2d_of<vxl_byte>& im, unsigned nplanes)
{
  im.image() = vil_image_view<vxl_byte>();
  im.image().set_size(0, 0, nplanes);
}
} // namespace

trov_byte_image_2d_io::trov_byte_image_2d_io() = default;

trov_byte_image_2d_io::~trov_byte_image_2d_io() = default;

std::string trov_byte_image_2d_io::is_a() const { return "trov_byte_image_2d_io"; }

bool trov_byte_image_2d_io::is_class(const std::string& name) const
{
  return name == "trov_byte_image_2d_io" || trov_image_io::is_class(name);
}

trov_image_io* trov_byte_image_2d_io::clone() const { return new trov_byte_image_2d_io(*this); }

void trov_byte_image_2d_io::print_summary(std::ostream&) const {}

void trov_byte_image_2d_io::b_write(vsl_b_ostream& bfs) const { vsl_b_write(bfs, version_no()); }

void trov_byte_image_2d_io::b_read(vsl_b_istream& bfs)
{
  if (!bfs)
    return;
  short version = 0;
  vsl_b_read(bfs, version);
  if (!bfs)
    return;
  if (version != 1) {
    std::cerr << "I/O ERROR: trov_byte_image_2d_io::b_read(vsl_b_istream&) \n"
              << "           Unknown version number " << version << '\n';
    bfs.is().clear(std::ios::badbit);
  }
}

bool trov_byte_image_2d_io::set_colour(int code)
{
  if (code == 0 || code == 1 || code == 3) {
    colour_ = code;
    return true;
  }
  std::cerr << " trov_byte_image_2d_io::set_colour(int); colour depth code " << code
            << " not supported - NON FATAL ERROR" << std::endl;
  return false;
}

bool trov_byte_image_2d_io::set_colour(const std::string& name)
{
  if (name.empty())
    colour_ = 0;
  else if (name == "Grey")
    colour_ = 1;
  else if (name == "RGB")
    colour_ = 3;
  else {
    std::cerr << " trov_byte_image_2d_io::set_colour(int); colour depth string " << name << " not supported"
              << std::endl;
    return false;
  }
  return true;
}

std::string trov_byte_image_2d_io::colour_name() const
{
  switch (colour_) {
    case 1:
      return "Grey";
    case 3:
      return "RGB";
    default:
      return "";
  }
}

bool trov_byte_image_2d_io::loadTheImage(const std::string& path, const std::string& format_name)
{
  // The image is made aside and held only when complete: memory that runs out while a file is
  // decoded or converted comes out as std::bad_alloc and leaves the image held before.
  trov_byte_image_2d_io_plugin plugins;
  fenk_image_2d_of<vxl_byte> loaded;
  if (plugins.loadTheImage(loaded, path, format_name, colour_name())) {
    image_ = loaded;
    make_empty(missing_image_, image_.image().nplanes());
    return true;
  }

  // (The empty image handed out for skipped examples takes the planes of the image held.)
  make_empty(missing_image_, image_.image().nplanes());
  const vil_image_resource_sptr resource = vil_load_image_resource(path.c_str());
  if (!resource) {
    make_empty(image_, image_.image().nplanes());
    return false;
  }
  return set_from_resource(resource, path);
}

bool trov_byte_image_2d_io::set_from_resource(const vil_image_resource_sptr& resource, const std::string& path)
{
  vil_image_view<vxl_byte> view;
  bool compatible = false;
  if (resource) {
    switch (vil_pixel_format_component_format(resource->pixel_format())) {
      case VIL_PIXEL_FORMAT_UINT_32: {
        const vil_image_view<vxl_uint_32> wide(resource->get_view());
        if (wide.size() > 0 || resource->ni() * resource->nj() == 0) {
          view = stretch_to_bytes(wide);
          compatible = true;
        }
        break;
      }
      case VIL_PIXEL_FORMAT_UINT_16: {
        const vil_image_view<vxl_uint_16> wide(resource->get_view());
        if (wide.size() > 0 || resource->ni() * resource->nj() == 0) {
          view = stretch_to_bytes(wide);
          compatible = true;
        }
        break;
      }
      case VIL_PIXEL_FORMAT_BYTE: {
        view = resource->get_view();
        compatible = view.size() > 0 || resource->ni() * resource->nj() == 0;
        break;
      }
      default:
        break;
    }
    // Packed colour formats with four components are not taken.
    const vil_pixel_format f = resource->pixel_format();
    if (f >= VIL_PIXEL_FORMAT_RGBA_UINT_64 && f <= VIL_PIXEL_FORMAT_RGBA_DOUBLE)
      compatible = false;
  }
  if (!compatible) {
    std::cerr << " WARNING - Pixel Format of " << path << " is not compatible with byte image" << std::endl;
    image_.image() = vil_image_view<vxl_byte>();
    return false;
  }

  const unsigned np = view.nplanes();
  vil_image_view<vxl_byte> kept;
  if (colour_ == 1 && np >= 3)
    kept = to_grey(view);
  else if (colour_ == 1 && np == 2)
    kept = vil_image_view<vxl_byte>(view.memory_chunk(), view.top_left_ptr(), view.ni(), view.nj(), 1,
                                    view.istep(), view.jstep(), view.planestep());
  else if (colour_ == 3 && np == 1) {
    std::cerr << "require a colour image, image attempting to load is grey" << std::endl;
    make_empty(image_, image_.image().nplanes());
    make_empty(missing_image_, missing_image_.image().nplanes());
    return false;
  }
  else
    kept = view;
  const fenk_transform_2d world_to_image = fenk_load_transform(resource, unit_scale_);

  // Nothing below allocates: views share their pixels, and the transform is plain numbers.
  image_.image() = kept;
  image_.world_to_image() = world_to_image;
  make_empty(missing_image_, image_.image().nplanes());
  return true;
}

bool trov_byte_image_2d_io::saveTheImage(const fenk_image_2d_of<vxl_byte>& image, const std::string& path,
                                         const std::string& format_name)
{
  const vil_image_view<vxl_byte>& view = image.image();
  if (view.ni() == 0 || view.nj() == 0 || view.nplanes() == 0) {
    std::cout << "trov_byte_image_2d_io::saveTheImage - some aspect of image has no size: " << view.ni() << ", "
              << view.nj() << ", " << view.nplanes() << std::endl;
    return false;
  }
  // The format is the one the file's own name gives when none is named, not the temporary's: the
  // image is written under a temporary name beside the file, which takes its place once whole.
  const char* format = format_name.empty() ? vil_save_guess_file_format(path.c_str()) : format_name.c_str();
  return ozb_write_file_whole(path, [&](const std::string& file) { return vil_save(view, file.c_str(), format); });
}
