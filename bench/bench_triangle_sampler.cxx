// Texture sampling speed: samples per second of the triangle sampler over a region of about
// 20,000 pixels on a 640 x 480 image, on the unchecked and the checked paths.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <fenk_image_2d_of.h>
#include <lirn_tri_vertices.h>
#include <trov_points_2d.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

namespace
{
const double pi = 3.14159265358979323846;

//: 67 points on a circle of radius 80 about the centre, then the centre: a fan of 67 triangles
//  covering about 20,000 pixels.
std::vector<vgl_point_2d<double>> disc_points(double s, double theta, double tx, double ty)
{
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

struct setup
{
  zelk_triangles_to_sample region;
  fenk_image_2d_of<vxl_byte> image;
  trov_points_2d points;

  setup(unsigned planes, int interp) : image(640, 480, planes)
  {
    std::vector<lirn_tri_vertices> tris;
    for (int i = 0; i < 67; ++i)
      tris.push_back(lirn_tri_vertices(67, i, (i + 1) % 67));
    zelk_triangle_sampler<vxl_byte> s;
    s.set_n_default_planes(planes);
    s.set_sample_interp(interp);
    region.set_sampler(s);
    region.set_triangles(tris);
    trov_points_2d ref;
    ref.set_vgl_points(disc_points(1.0, 0.0, 100.0, 100.0));
    region.setControlPts(ref);
    for (unsigned p = 0; p < planes; ++p)
      for (unsigned j = 0; j < 480; ++j)
        for (unsigned i = 0; i < 640; ++i)
          image.image()(i, j, p) = vxl_byte((i * 7 + j * 13 + p * 31) & 0xFF);
    points.set_vgl_points(disc_points(1.1, 0.3, 320.0, 240.0));
  }
  zelk_triangle_sampler<vxl_byte>& sampler() { return *static_cast<zelk_triangle_sampler<vxl_byte>*>(region.sampler()); }
};

// path: 0 through sample (which picks the unchecked path here), 1 the checked path.
void run(benchmark::State& state, unsigned planes, int interp, int path)
{
  setup s(planes, interp);
  vnl_vector<double> v(s.sampler().vector_size());
  for (auto _ : state)
  {
    if (path == 0)
      s.sampler().sample(v, s.image, s.points);
    else
      s.sampler().sample1_checks(v.data_block(), s.image, s.points);
    benchmark::DoNotOptimize(v.data_block());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = s.region.n_pixels();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.region.n_pixels()));
}

void BM_byte_bilinear(benchmark::State& st) { run(st, 1, 1, 0); }
void BM_byte_bilinear_checked(benchmark::State& st) { run(st, 1, 1, 1); }
void BM_byte_nearest(benchmark::State& st) { run(st, 1, 0, 0); }
void BM_byte_nearest_checked(benchmark::State& st) { run(st, 1, 0, 1); }
void BM_rgb_bilinear(benchmark::State& st) { run(st, 3, 1, 0); }

void BM_byte_reconstruct(benchmark::State& state)
{
  setup s(1, 1);
  vnl_vector<double> v;
  s.sampler().sample(v, s.image, s.points);
  fenk_image_2d_of<vxl_byte> out(640, 480, 1);
  for (auto _ : state)
  {
    s.sampler().reconstruct(out, v, s.points);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.region.n_pixels()));
}
} // namespace

BENCHMARK(BM_byte_bilinear);
BENCHMARK(BM_byte_bilinear_checked);
BENCHMARK(BM_byte_nearest);
BENCHMARK(BM_byte_nearest_checked);
BENCHMARK(BM_rgb_bilinear);
BENCHMARK(BM_byte_reconstruct);

BENCHMARK_MAIN();
