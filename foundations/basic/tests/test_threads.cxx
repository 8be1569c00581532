// The thread count read from ORVANE_THREADS, and the loop over tasks on several threads.

#include <gtest/gtest.h>

#include <orvane_scoped_env.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../ozb_threads.h"

TEST(ozb_thread_count, reads_a_whole_number_from_1_to_1024_and_else_warns_and_takes_the_cores)
{
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const struct
  {
    const char* value;
    unsigned expected;
    bool warns;
  } cases[] = {
      {nullptr, cores, false}, {"", cores, false},     {"1", 1, false},        {"3", 3, false},
      {"0007", 7, false},      {"1024", 1024, false},  {"0", cores, true},     {"1025", cores, true},
      {"12345", cores, true},  {"-2", cores, true},    {" 4", cores, true},    {"4 ", cores, true},
      {"four", cores, true},   {"2.5", cores, true},
  };
  for (const auto& c : cases)
  {
    const orvane_scoped_env set("ORVANE_THREADS", c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ozb_thread_count("building"), c.expected) << (c.value ? c.value : "(unset)");
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.warns)
      EXPECT_EQ(err, std::string("WARNING: ORVANE_THREADS=\"") + c.value +
                         "\" is not a number of threads from 1 to 1024; building on " + std::to_string(cores) +
                         " threads.\n");
    else
      EXPECT_EQ(err, "") << c.value;
  }
  // The tool's wording is the default.
  const orvane_scoped_env set("ORVANE_THREADS", "x");
  testing::internal::CaptureStderr();
  ozb_thread_count();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("; fitting on "), std::string::npos);
}

TEST(ozb_parallel_for, runs_every_task_once_on_workers_below_the_thread_count)
{
  for (const unsigned threads : {1u, 2u, 5u, 64u})
    for (const std::size_t tasks : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(200)})
    {
      std::vector<std::atomic<int>> runs(tasks);
      std::atomic<unsigned> highest_worker(0);
      ozb_parallel_for(threads, tasks, [&](std::size_t k, unsigned w) {
        ++runs[k];
        unsigned seen = highest_worker;
        while (w > seen && !highest_worker.compare_exchange_weak(seen, w))
        {
        }
      });
      for (std::size_t k = 0; k < tasks; ++k)
        EXPECT_EQ(runs[k], 1) << threads << " threads, task " << k;
      if (tasks > 0)
      {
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
