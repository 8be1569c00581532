#ifndef bench_disc_h_
#define bench_disc_h_
// The sampling set-up the sampler benchmarks share: a fan of 67 triangles covering a disc of
// radius 80 (about 20,000 sample pixels), sampled on a 640 x 480 image at 1.1 times its size.

#include <cmath>
#include <vector>

#include <fenk_image_2d_of.h>
#include <lirn_tri_vertices.h>
#include <trov_points_2d.h>
#include <zelk_region_sampler.h>
#include <zelk_triangles_to_sample.h>

//: 67 points on a circle of radius 80 about the centre, then the centre, under the similarity
//  x -> s R(theta) x + t.
inline std::vector<vgl_point_2d<double>> bench_disc_points(double s, double theta, double tx, double ty)
{
  const double pi = 3.14159265358979323846;
  std::vector<vgl_point_2d<double>> p;
  const int n = 67;
  for (int i = 0; i <= n; ++i)
  {
    const double x = i < n ? 80.0 * std::cos(2 * pi * i / n) : 0.0;
    const double y = i < n ? 80.0 * std::sin(2 * pi * i / n) : 0.0;
    const double c = s * std::cos(theta), sn = s * std::sin(theta);
    p.push_back(vgl_point_2d<double>(c * x - sn * y + tx, sn * x + c * y + ty));
  }
  return p;
}

//: The disc region with a sampler like prototype, the image and the points to sample.
struct bench_disc
{
  zelk_triangles_to_sample region;
  fenk_image_2d_of<vxl_byte> image;
  trov_points_2d points;

  bench_disc(const zelk_region_sampler& prototype, unsigned planes) : image(640, 480, planes)
  {
    std::vector<lirn_tri_vertices> tris;
    for (int i = 0; i < 67; ++i)
      tris.push_back(lirn_tri_vertices(67, i, (i + 1) % 67));
    region.set_sampler(prototype);
    region.sampler()->set_n_default_planes(planes);
    region.set_triangles(tris);
    trov_points_2d ref;
    ref.set_vgl_points(bench_disc_points(1.0, 0.0, 100.0, 100.0));
    region.setControlPts(ref);
    for (unsigned p = 0; p < planes; ++p)
      for (unsigned j = 0; j < 480; ++j)
        for (unsigned i = 0; i < 640; ++i)
          image.image()(i, j, p) = vxl_byte((i * 7 + j * 13 + p * 31) & 0xFF);
    points.set_vgl_points(bench_disc_points(1.1, 0.3, 320.0, 240.0));
  }
  zelk_region_sampler& sampler() { return *region.sampler(); }
};

#endif // bench_disc_h_
