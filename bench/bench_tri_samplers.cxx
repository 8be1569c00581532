// Texture sampling speed of the gradient, feature and differential-invariant samplers against the
// triangle sampler: samples (sample pixels) per second over the same region of about 20,000
// pixels on the same 640 x 480 byte image, through sample() (the path each sampler chooses,
// here the unchecked one). The argument is the smoothing width (gradient and differential-
// invariant samplers); the feature sampler's smoothing follows the shape's size alone.

#include <benchmark/benchmark.h>

#include <zelk_tri_cart_diff_invar_sampler.h>
#include <zelk_tri_feature_sampler.h>
#include <zelk_tri_grad_sampler.h>
#include <zelk_triangle_sampler.h>

#include "bench_disc.h"

namespace
{
void run(benchmark::State& state, const zelk_region_sampler& prototype)
{
  bench_disc s(prototype, 1);
  vnl_vector<double> v(s.sampler().vector_size());
  for (auto _ : state)
  {
    s.sampler().sample(v, s.image, s.points);
    benchmark::DoNotOptimize(v.data_block());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = s.region.n_pixels();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.region.n_pixels()));
}

void BM_triangle(benchmark::State& state)
{
  run(state, zelk_triangle_sampler<vxl_byte>());
}

void BM_gradient(benchmark::State& state)
{
  zelk_tri_grad_sampler<vxl_byte> s;
  s.set_smoothing_width(double(state.range(0)));
  run(state, s);
}

void BM_gradient_cdf(benchmark::State& state)
{
  zelk_tri_grad_sampler<vxl_byte> s;
  s.set_smoothing_width(double(state.range(0)));
  s.set_norm_method(2);
  run(state, s);
}

void BM_feature(benchmark::State& state)
{
  run(state, zelk_tri_feature_sampler<vxl_byte>());
}

void BM_diff_invar(benchmark::State& state)
{
  zelk_tri_cart_diff_invar_sampler<vxl_byte> s;
  s.set_smoothing_width(double(state.range(0)));
  run(state, s);
}
} // namespace

BENCHMARK(BM_triangle);
BENCHMARK(BM_gradient)->Arg(0)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_gradient_cdf)->Arg(0)->Arg(2);
BENCHMARK(BM_feature);
BENCHMARK(BM_diff_invar)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

BENCHMARK_MAIN();
