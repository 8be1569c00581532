// The cache's projections allocate nothing once its scratch vectors have the model's sizes.
// This program counts every call of malloc (operator new and Eigen both end there) while the
// counter is switched on.

#include <atomic>
#include <cstddef>
#include <memory>

#include <gtest/gtest.h>

#include <kesp_eigen_model.h>
#include <kesp_eigen_model_cache.h>
#include <vnl/vnl_vector.h>

#include "kesp_model_test_util.h"

extern "C" void* __libc_malloc(std::size_t n);

namespace
{
std::atomic<bool> counting{false};
std::atomic<long> n_allocations{0};
} // namespace

extern "C" void* malloc(std::size_t n) noexcept
{
  if (counting.load(std::memory_order_relaxed))
    n_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}

namespace
{
//: Number of allocations made by f.
template <class F>
long allocations_in(F f)
{
  n_allocations = 0;
  counting = true;
  f();
  counting = false;
  return n_allocations.load();
}
} // namespace

TEST(kesp_eigen_model_cache, the_counter_sees_allocations)
{
  // The vector escapes through a volatile pointer, so that no compiler may leave its allocation out.
  static vnl_vector<double>* volatile seen = nullptr;
  EXPECT_GE(allocations_in([] {
              std::unique_ptr<vnl_vector<double>> v(new vnl_vector<double>(1000));
              seen = v.get();
            }),
            1);
  EXPECT_NE(seen, nullptr);
}

TEST(kesp_eigen_model_cache, projections_allocate_nothing_after_the_first_call)
{
  const unsigned d = 3000;
  const unsigned m = 40;
  const kesp_eigen_model model = kesp_make_eigen_model(kesp_orthonormal_modes(d, m));
  std::unique_ptr<kesp_vector_model_cache> cache(model.cache().clone());
  cache->setMean(kesp_random_vector(d, 2));
  const vnl_vector<double> x = kesp_random_vector(d, 3);
  vnl_vector<double> b(m);
  vnl_vector<double> b_few(m / 2);
  vnl_vector<double> out(d);
  double r = 0.0;
  // First calls size the scratch vectors.
  cache->params(b, x);
  cache->log_p(x);

  EXPECT_EQ(allocations_in([&] {
              for (int it = 0; it < 3; ++it)
              {
                cache->params(b, x);
                cache->params(b_few, x);
                cache->instance(out, b);
                cache->instance(out, b_few);
                cache->params_with_residual(r, b, x);
                cache->dparams(b, b, x);
                cache->log_p(x);
              }
            }),
            0);
}
