// The thread count read from ORVANE_THREADS, and the loop over tasks on several threads.

#include <gtest/gtest.h>

#include <orvane_scoped_env.h>

#include <algorithm>
#include <stdlib.h>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../ozb_threads.h"

TEST(ozb_thread_count, reads_a_whole_number_from_1_to_1024_and_else_takes_the_cores)
{
  // hardware_concurrency may return 0, so the fallback is at least 1.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const struct
  {
    const char* value;
    unsigned expected;
  } cases[] = {
      {nullptr, cores}, {"", cores},     {"1", 1},        {"3", 3},        {"0007", 7},
      {"1024", 1024},   {"0", cores},    {"1025", cores}, {"12345", cores}, {"-2", cores},
      {" 4", cores},    {"4 ", cores},   {"four", cores}, {"2.5", cores},
  };
  for (const auto& c : cases)
  {
    // A null value stands for an unset variable, as the failure message shows.
    const orvane_scoped_env set("ORVANE_THREADS", c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ozb_thread_count("building"), c.expected) << (c.value ? c.value : "(unset)");
    const std::string err = testing::internal::GetCapturedStderr();
    // Stderr is checked only where no warning is due; a rejected value may warn just once per
    // process, so earlier cases here could already have used up that warning.
    if (c.expected != cores || !c.value || !*c.value)
    {
      EXPECT_EQ(err, "") << (c.value ? c.value : "(unset)");
    }
  }
}

// Each case runs in a new process (the warning is given once per process).
TEST(ozb_thread_count, warns_of_a_value_that_is_no_number_of_threads_once_per_process)
{
  // The threadsafe style runs each EXPECT_EXIT in a freshly started process, so every case starts
  // with its warning not yet given.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  const struct
  {
    const char* value;
    const char* first_activity;
  } cases[] = {{"0", "building"}, {"1025", "building"}, {"12345", "fitting"}, {"-2", "building"},
               {" 4", "building"}, {"4 ", "building"}, {"four", "fitting"}, {"2.5", "building"}};
  for (const auto& c : cases)
  {
    // Three readings, as a build makes at its threaded steps: one warning, naming the first.
    const std::string expected = std::string("^WARNING: ORVANE_THREADS=\"") + c.value +
                                 "\" is not a number of threads from 1 to 1024; " + c.first_activity + " on " + cores +
                                 " threads\\.\n$";
    // The anchored pattern allows exactly one warning line for the three calls; std::_Exit ends
    // the child with code 0 without running static destructors.
    EXPECT_EXIT(
        {
          ::setenv("ORVANE_THREADS", c.value, 1);
          ozb_thread_count(c.first_activity);
          ozb_thread_count("building");
          ozb_thread_count();
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), expected)
        << c.value;
  }
  // The tool's wording is the default.
  EXPECT_EXIT(
      {
        ::setenv("ORVANE_THREADS", "x", 1);
        ozb_thread_count();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "; fitting on ");
}

TEST(ozb_parallel_for, runs_every_task_once_on_workers_below_the_thread_count)
{
  // Covers no tasks, fewer tasks than threads, and many tasks per thread.
  for (const unsigned threads : {1u, 2u, 5u, 64u})
    for (const std::size_t tasks : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(200)})
    {
      std::vector<std::atomic<int>> runs(tasks);
      std::atomic<unsigned> highest_worker(0);
      ozb_parallel_for(threads, tasks, [&](std::size_t k, unsigned w) {
        ++runs[k];
        unsigned seen = highest_worker;
        // Raises highest_worker to the largest worker index seen; on failure compare_exchange_weak
        // reloads seen, and the loop stops once w is not larger.
        while (w > seen && !highest_worker.compare_exchange_weak(seen, w))
        {
        }
      });
      for (std::size_t k = 0; k < tasks; ++k)
        EXPECT_EQ(runs[k], 1) << threads << " threads, task " << k;
      if (tasks > 0)
      {
        // Worker indices stay below both the thread count and the task count: for example, 64
        // threads with 3 tasks may use only workers 0 to 2.
        EXPECT_LT(highest_worker, std::min<std::size_t>(threads, tasks)) << threads << " threads";
      }
    }
}

TEST(ozb_parallel_for, raises_the_exception_of_the_lowest_task_that_throws_after_every_task_below_it_ran)
{
  for (const unsigned threads : {1u, 3u, 8u})
  {
    std::vector<std::atomic<int>> runs(100);
    try
    {
      ozb_parallel_for(threads, runs.size(), [&](std::size_t k, unsigned) {
        ++runs[k];
        // Tasks 37, 38 and 90 throw; only task 37's exception may come out, and every task up to
        // 37 must have run once.
        if (k == 37 || k == 38 || k == 90)
          throw std::runtime_error("task " + std::to_string(k));
      });
      ADD_FAILURE() << "no exception on " << threads << " threads";
    }
    catch (const std::runtime_error& e)
    {
      EXPECT_EQ(std::string(e.what()), "task 37") << threads << " threads";
    }
    for (std::size_t k = 0; k <= 37; ++k)
      EXPECT_EQ(runs[k], 1) << threads << " threads, task " << k;
  }
}
