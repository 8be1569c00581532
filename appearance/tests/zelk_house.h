#ifndef zelk_house_h_
#define zelk_house_h_
// A small triangles region (a house of three triangles) and images whose values are a known
// function of position, shared by the tests of the triangle-family samplers.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

//: r becomes a house region with a sampler like prototype. Unless all_inside, a flat triangle
//  added to the house (which cannot be used) clears the region's all-inside flag, so that its
//  sampler always takes the checked path.
inline void zelk_make_house_region(zelk_triangles_to_sample& r, const zelk_region_sampler& prototype,
                                   bool all_inside = true)
{
  r.set_sampler(prototype);
  std::vector<vgl_point_2d<double>> ref = zelk_house();
  std::vector<lirn_tri_vertices> tris = zelk_house_triangles();
  if (!all_inside)
  {
    ref.push_back(vgl_point_2d<double>(10, 0));
    tris.push_back(lirn_tri_vertices(0, 5, 1));
  }
  r.set_triangles(tris);
  testing::internal::CaptureStdout();  // the region's notice of the pixel outside its triangles
  r.setControlPts(zelk_pts(ref));
  testing::internal::GetCapturedStdout();
}

//: The texture of im at pts through sample (path 0), sample1_checks (1) or sample1_nochecks (2)
//  of a triangle-family sampler s; elements a path leaves alone stay -7.
template <class S, class I>
vnl_vector<double> zelk_sample_by_path(S& s, const I& im, const trov_points_2d& pts, int path = 0)
{
  vnl_vector<double> v(s.vector_size(), -7.0);
  if (path == 0)
    s.sample(v, im, pts);
  else if (path == 1)
    s.sample1_checks(v.data_block(), im, pts);
  else
    s.sample1_nochecks(v.data_block(), im, pts);
  return v;
}

//: A sampler of class S that notes which path sample1 took.
template <class S>
class zelk_recording_sampler : public S
{
 public:
  std::string path;
  void sample1_checks(double* v, const fenk_image& im, const trov_points& p) override
  {
    path = "checks";
    S::sample1_checks(v, im, p);
  }
  void sample1_nochecks(double* v, const fenk_image& im, const trov_points& p) override
  {
    path = "nochecks";
    S::sample1_nochecks(v, im, p);
  }
  zelk_region_sampler* clone() const override { return new zelk_recording_sampler(*this); }
};

#endif // zelk_house_h_
