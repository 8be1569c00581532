#ifndef trov_profile_sampler_util_h_
#define trov_profile_sampler_util_h_
// Helpers shared by the profile and grid samplers: the pixel-type names in their class names, the
// typed view of the image they are given, the geometry of parallel sampling lines and the
// write-back of values to the nearest pixels.

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>

#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vil/vil_pixel_cast.h>
#include <vnl/vnl_vector.h>
#include <vxl_config.h>

#include <fenk_image.h>
#include <fenk_image_2d_of.h>
#include <trov_point.h>

//: "vxl_byte" or "float": the pixel type as the class names of the samplers write it.
template <class T>
const char* trov_pixel_type_name();
template <>
inline const char* trov_pixel_type_name<vxl_byte>()
{
  return "vxl_byte";
}
template <>
inline const char* trov_pixel_type_name<float>()
{
  return "float";
}

//: The image as a fenk_image_2d_of<T>. Another class is misuse: who (e.g. "cls::method() "),
//  "Image must be a fenk_image_2d_of<T>, not a " and its class name, then abort.
template <class T>
const fenk_image_2d_of<T>& trov_typed_image(const fenk_image& image, const std::string& who)
{
  const fenk_image_2d_of<T>* im = dynamic_cast<const fenk_image_2d_of<T>*>(&image);
  if (im == nullptr)
  {
    std::cerr << who << "Image must be a fenk_image_2d_of<" << trov_pixel_type_name<T>() << ">, not a "
              << image.is_a() << std::endl;
    std::abort();
  }
  return *im;
}

template <class T>
fenk_image_2d_of<T>& trov_typed_image(fenk_image& image, const std::string& who)
{
  return const_cast<fenk_image_2d_of<T>&>(trov_typed_image<T>(static_cast<const fenk_image&>(image), who));
}

//: Aborts with who and "Negative number of points: " n when n < 0.
inline void trov_check_n_points(int n, const std::string& who)
{
  if (n < 0)
  {
    std::cerr << who << "Negative number of points: " << n << std::endl;
    std::abort();
  }
}

//: The lines of a profile of width w: line k (k = 0 .. w-1) starts at origin + k.across, where
//  across is the step turned a quarter turn counter-clockwise (as long as the step) and the lines
//  are centred on the profile line.
struct trov_profile_lines
{
  vgl_point_2d<double> origin;
  vgl_vector_2d<double> step;
  vgl_vector_2d<double> across;

  trov_profile_lines(const trov_point& start, const trov_point& u, int w)
    : origin(start.x, start.y), step(u.x, u.y), across(-u.y, u.x)
  {
    // A single line starts at the start itself (also when the step is not finite).
    if (w > 1)
    {
      const double g = (w - 1) * 0.5;
      origin.set(start.x - g * across.x(), start.y - g * across.y());
    }
  }
};

//: The pixel nearest the image point (x, y), halves rounded away from zero, when it lies in an
//  image of ni x nj pixels; false otherwise (also for positions that are not finite).
inline bool trov_nearest_pixel(double x, double y, unsigned ni, unsigned nj, unsigned& i, unsigned& j)
{
  const double rx = std::round(x), ry = std::round(y);
  if (!(rx >= 0.0 && ry >= 0.0 && rx < double(ni) && ry < double(nj)))
    return false;
  i = unsigned(rx);
  j = unsigned(ry);
  return true;
}

//: Writes values back at the world points origin + i.u + k.v (i = 0 .. n-1 outer, k = 0 .. m-1
//  inner), one value per plane for each point, consumed in that order from values. A point whose
//  nearest pixel lies outside the image is skipped, its values still consumed. Values are stored
//  as vil_pixel_cast converts them: truncated toward zero and clamped to 0..255 for bytes.
template <class T>
void trov_write_values(fenk_image_2d_of<T>& image, const double* values, const vgl_point_2d<double>& origin,
                       const vgl_vector_2d<double>& u, const vgl_vector_2d<double>& v, int n, int m)
{
  vil_image_view<T>& im = image.image();
  const fenk_transform_2d& w2i = image.world_to_image();
  const unsigned np = im.nplanes();
  for (int i = 0; i < n; ++i)
  {
    for (int k = 0; k < m; ++k, values += np)
    {
      const vgl_point_2d<double> q = w2i(origin.x() + i * u.x() + k * v.x(), origin.y() + i * u.y() + k * v.y());
      unsigned pi = 0, pj = 0;
      if (!trov_nearest_pixel(q.x(), q.y(), im.ni(), im.nj(), pi, pj))
        continue;
      for (unsigned p = 0; p < np; ++p)
        im(pi, pj, p) = vil_pixel_cast<T>(values[p]);
    }
  }
}

//: Aborts with who and a message unless the profile holds at least needed values.
inline void trov_check_profile_size(const vnl_vector<double>& profile, std::size_t needed, const std::string& who)
{
  if (profile.size() < needed)
  {
    std::cerr << who << "Profile has " << profile.size() << " values, " << needed << " are needed." << std::endl;
    std::abort();
  }
}

#endif // trov_profile_sampler_util_h_
