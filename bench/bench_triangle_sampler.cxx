// Texture sampling speed: samples per second of the triangle sampler over a region of about
// 20,000 pixels on a 640 x 480 image, on the unchecked and the checked paths.

#include <benchmark/benchmark.h>

#include <zelk_triangle_sampler.h>

#include "bench_disc.h"

namespace
{
struct setup : bench_disc
{
  setup(unsigned planes, int interp) : bench_disc(prototype(interp), planes) {}
  static zelk_triangle_sampler<vxl_byte> prototype(int interp)
  {
    zelk_triangle_sampler<vxl_byte> s;
    s.set_sample_interp(interp);
    return s;
  }
  zelk_triangle_sampler<vxl_byte>& sampler()
  {
    return *static_cast<zelk_triangle_sampler<vxl_byte>*>(region.sampler());
  }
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
