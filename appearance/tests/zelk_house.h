#ifndef zelk_house_h_
#define zelk_house_h_
// A small triangles region (a house of three triangles) and images whose values are a known
// function of position, shared by the tests of the triangle-family samplers.

#include <cmath>
#include <vector>

#include <vgl/vgl_point_2d.h>

#include <fenk_image_2d_of.h>
#include <lirn_tri_vertices.h>
#include <trov_points_2d.h>

#include "../zelk_triangles_to_sample.h"
#include "zelk_test_util.h"

//: value(i, j, p) = 1 + i + 2 j + 30 p: linear, so bilinear interpolation reproduces it exactly,
//  and within the byte range on the images used here.
inline double zelk_linear_value(double x, double y, unsigned p = 0)
{
  return 1.0 + x + 2.0 * y + 30.0 * p;
}

template <class T>
fenk_image_2d_of<T> zelk_linear_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = T(zelk_linear_value(i, j, p));
  return im;
}

//: A 20 x 25 house: a rectangle of two triangles and a roof.
inline const std::vector<vgl_point_2d<double>>& zelk_house()
{
  static const std::vector<vgl_point_2d<double>> house = {{0, 0}, {20, 0}, {20, 15}, {0, 15}, {10, 25}};
  return house;
}
inline const std::vector<lirn_tri_vertices>& zelk_house_triangles()
{
  static const std::vector<lirn_tri_vertices> triangles = {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}};
  return triangles;
}

//: The point (x, y) under the similarity x -> s R(theta) x + t.
inline vgl_point_2d<double> zelk_pose_point(double s, double theta, double tx, double ty, double x, double y)
{
  const double c = s * std::cos(theta), sn = s * std::sin(theta);
  return vgl_point_2d<double>(c * x - sn * y + tx, sn * x + c * y + ty);
}

//: The points of the house under that similarity.
inline trov_points_2d zelk_posed_house(double s, double theta, double tx, double ty)
{
  std::vector<vgl_point_2d<double>> p;
  for (const vgl_point_2d<double>& q : zelk_house())
    p.push_back(zelk_pose_point(s, theta, tx, ty, q.x(), q.y()));
  return zelk_pts(p);
}

//: A triangles region over the house with a sampler of class S bound to it.
template <class S>
struct zelk_house_region
{
  zelk_triangles_to_sample region;
  explicit zelk_house_region(unsigned planes = 1, int interp = 1, const S& prototype = S())
  {
    S s(prototype);
    s.set_n_default_planes(planes);
    s.set_sample_interp(interp);
    region.set_sampler(s);
    region.set_triangles(zelk_house_triangles());
    region.setControlPts(zelk_pts(zelk_house()));
  }
  S& sampler() { return *static_cast<S*>(region.sampler()); }
};

#endif // zelk_house_h_
