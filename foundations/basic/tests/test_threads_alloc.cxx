// The loop over tasks when memory runs out while its threads start. This program replaces the
// global operator new (orvane_count_allocations.h) so that one chosen allocation fails.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include <orvane_count_allocations.h>

#include "../ozb_threads.h"

TEST(ozb_parallel_for, a_thread_whose_start_cannot_have_its_memory_is_done_without)
{
  const std::size_t n_tasks = 50;
  // How many allocations a loop on 4 threads makes (a few per thread started), counted on a loop
  // after the first: the C library keeps what the first thread starts allocated for itself (the
  // stacks and thread-local blocks it uses again).
  std::vector<std::atomic<int>> runs(n_tasks);
  ozb_parallel_for(4, n_tasks, [&](std::size_t k, unsigned) { ++runs[k]; });
  const long before = orvane_alloc::total();
  ozb_parallel_for(4, n_tasks, [&](std::size_t k, unsigned) { ++runs[k]; });
  const long per_loop = orvane_alloc::total() - before;
  ASSERT_GT(per_loop, 0);

  // Each of those allocations failing in turn: every task still runs once, on the threads that
  // started, and nothing else happens (no std::terminate).
  for (long nth = 1; nth <= per_loop + 1; ++nth)
  {
    for (std::atomic<int>& r : runs)
      r = 0;
    std::atomic<unsigned> highest_worker(0);
    orvane_alloc::fail_nth(nth);
    ozb_parallel_for(4, n_tasks, [&](std::size_t k, unsigned w) {
      ++runs[k];
      unsigned seen = highest_worker;
      while (w > seen && !highest_worker.compare_exchange_weak(seen, w))
      {
      }
    });
    const bool failed = orvane_alloc::nth_failed();
    orvane_alloc::fail_nth(0);
    for (std::size_t k = 0; k < n_tasks; ++k)
      EXPECT_EQ(runs[k], 1) << "allocation " << nth << " failing, task " << k;
    EXPECT_LT(highest_worker, 4u);
    EXPECT_EQ(failed, nth <= per_loop) << "allocation " << nth;
  }
}
