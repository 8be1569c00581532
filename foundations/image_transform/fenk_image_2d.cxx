// 2-d image with a world-to-image transform.

#include "fenk_image_2d.h"

#include <vil/vil_image_view_base.h>

fenk_image_2d::~fenk_image_2d() = default;

std::vector<unsigned> fenk_image_2d::image_size() const
{
  const vil_image_view_base& v = image_base();
  return std::vector<unsigned>{v.ni(), v.nj()};
}

void fenk_image_2d::world_bounds(std::vector<double>& b_lo, std::vector<double>& b_hi) const
{
  b_lo.resize(2);
  b_hi.resize(2);
  // The inverse maps pixel positions back to world points, which are the corners measured here.
  const fenk_transform_2d i2w = world2im_.inverse();
  const vil_image_view_base& v = image_base();
  // The far corner is pixel (ni-1, nj-1); an image with no columns (rows) spans only column (row) 0.
  const double i1 = v.ni() > 0 ? double(v.ni() - 1) : 0.0;
  const double j1 = v.nj() > 0 ? double(v.nj() - 1) : 0.0;

  // Seeding both ends of the box from a real point keeps lo <= hi, which is why one else-if per
  // axis is enough below.
  const vgl_point_2d<double> p0 = i2w(0, 0);
  b_lo[0] = b_hi[0] = p0.x();
  b_lo[1] = b_hi[1] = p0.y();
  // For an identity transform and a 10 x 5 image the corners are (0,0), (9,0), (0,4) and (9,4),
  // giving lo (0,0) and hi (9,4).
  const double corners[4][2] = {{0, 0}, {i1, 0}, {0, j1}, {i1, j1}};
  for (const auto& c : corners)
  {
    const vgl_point_2d<double> p = i2w(c[0], c[1]);
    const double q[2] = {p.x(), p.y()};
    for (int k = 0; k < 2; ++k)
    {
      if (q[k] < b_lo[k])
        b_lo[k] = q[k];
      else if (q[k] > b_hi[k])
        b_hi[k] = q[k];
    }
  }
}

std::string fenk_image_2d::is_a() const
{
  static const std::string class_name_ = "fenk_image_2d";
  return class_name_;
}

bool fenk_image_2d::is_class(const std::string& name) const
{
  // Also true for every name the base accepts.
  return name == "fenk_image_2d" || fenk_image::is_class(name);
}
