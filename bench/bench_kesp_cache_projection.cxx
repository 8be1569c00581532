// Projection of a vector onto a model's modes and reconstruction from parameters, through a clone
// of the eigen model's cache, as a shape or texture fit does it for every example and iteration.
// Reported as the rate at which the mode matrix is read (GB/s, 1e9 bytes), to compare with the
// machine's memory bandwidth.

#include <memory>
#include <vector>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <kesp_eigen_model.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>

namespace
{
//: An eigen model of d elements and m modes. The projections do not depend on the modes being
// orthonormal, so random ones serve.
std::unique_ptr<kesp_eigen_model> make_model(unsigned d, unsigned m)
{
  vnl_random rng(1234);
  vnl_matrix<double> P(d, m);
  for (unsigned i = 0; i < d; ++i)
    for (unsigned k = 0; k < m; ++k)
      P(i, k) = rng.drand64(-1.0, 1.0);
  vnl_vector<double> mean(d);
  for (unsigned i = 0; i < d; ++i)
    mean[i] = rng.drand64(0.0, 255.0);
  std::unique_ptr<kesp_eigen_model> model(new kesp_eigen_model);
  model->set(P, mean, 1.0, 1.0, vnl_vector<double>(m, 1.0));
  return model;
}

void report_mode_matrix_rate(benchmark::State& state, unsigned d, unsigned m)
{
  const double bytes = double(d) * double(m) * sizeof(double);
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
  state.counters["GB/s"] = benchmark::Counter(bytes * double(state.iterations()) / 1e9,
                                              benchmark::Counter::kIsRate);
}

void BM_params(benchmark::State& state)
{
  const unsigned d = unsigned(state.range(0));
  const unsigned m = unsigned(state.range(1));
  const std::unique_ptr<kesp_eigen_model> model = make_model(d, m);
  std::unique_ptr<kesp_vector_model_cache> cache(model->cache().clone());
  vnl_vector<double> x = model->mean();
  x[0] += 1.0;
  vnl_vector<double> b(m);
  for (auto _ : state)
  {
    cache->params(b, x);
    benchmark::DoNotOptimize(b.data_block());
    benchmark::ClobberMemory();
  }
  report_mode_matrix_rate(state, d, m);
}

void BM_instance(benchmark::State& state)
{
  const unsigned d = unsigned(state.range(0));
  const unsigned m = unsigned(state.range(1));
  const std::unique_ptr<kesp_eigen_model> model = make_model(d, m);
  std::unique_ptr<kesp_vector_model_cache> cache(model->cache().clone());
  const vnl_vector<double> b(m, 0.5);
  vnl_vector<double> x(d);
  for (auto _ : state)
  {
    cache->instance(x, b);
    benchmark::DoNotOptimize(x.data_block());
    benchmark::ClobberMemory();
  }
  report_mode_matrix_rate(state, d, m);
}
//: Reference: one thread summing an array of the mode matrix's size (vectorised), the rate a
// projection can at best approach.
void BM_read_reference(benchmark::State& state)
{
  const unsigned d = unsigned(state.range(0));
  const unsigned m = unsigned(state.range(1));
  const std::vector<double> a(std::size_t(d) * m, 1.0);
  const Eigen::Map<const Eigen::VectorXd> v(a.data(), Eigen::Index(a.size()));
  for (auto _ : state)
  {
    double s = v.sum();
    benchmark::DoNotOptimize(s);
  }
  report_mode_matrix_rate(state, d, m);
}
} // namespace

BENCHMARK(BM_read_reference)->ArgsProduct({{10000, 50000}, {50, 100}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_params)->ArgsProduct({{10000, 50000}, {50, 100}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_instance)->ArgsProduct({{10000, 50000}, {50, 100}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
