#include "ozb_threads.h"
#include "ozb_file_replacement.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

unsigned ozb_thread_count(const char* activity)
{
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const char* value = std::getenv("ORVANE_THREADS");
  if (!value || !*value)
    return cores;
  const std::string text(value);
  unsigned n = 0;
  bool whole = !text.empty() && text.size() <= 4;
  for (char c : text)
  {
    whole = whole && c >= '0' && c <= '9';
    n = whole ? 10 * n + unsigned(c - '0') : 0;
  }
  if (whole && n >= 1 && n <= 1024)
    return n;
  // Said once per process: a build asks at each of its threaded steps.
  static std::once_flag warned;
  std::call_once(warned, [&] {
    std::cerr << "WARNING: ORVANE_THREADS=\"" << text << "\" is not a number of threads from 1 to 1024; " << activity
              << " on " << cores << " threads." << std::endl;
  });
  return cores;
}

void ozb_parallel_for(unsigned n_threads, std::size_t n_tasks,
                      const std::function<void(std::size_t task, unsigned worker)>& task)
{
  if (n_tasks == 0)
    return;
  const std::size_t wanted = std::min<std::size_t>(std::max(1u, n_threads), n_tasks);
  std::atomic<std::size_t> next(0);
  // The lowest task that threw so far (n_tasks: none); tasks above it do not start, tasks below it
  // always run, so that the exception raised is the one of the lowest task that throws.
  std::atomic<std::size_t> first_error(n_tasks);
  std::mutex error_mutex;
  std::exception_ptr error;

  auto work = [&](unsigned worker) {
    for (std::size_t k = next++; k < n_tasks && k < first_error; k = next++)
    {
      try
      {
        task(k, worker);
      }
      catch (...)
      {
        std::lock_guard<std::mutex> lock(error_mutex);
        if (k < first_error)
        {
          first_error = k;
          error = std::current_exception();
        }
      }
    }
  };

  // A thread that cannot be started (the system refuses it, or the memory to start it cannot be
  // had) is done without; the threads started are joined whatever happens. They start with SIGINT
  // and SIGTERM blocked, which leaves those signals to the calling thread, the one that writes
  // files (see ozb_file_replacement.h).
  std::vector<std::thread> threads;
  if (wanted > 1)
  {
    const ozb_stop_signals_blocked blocked_while_starting;
    for (unsigned w = 1; w < wanted; ++w)
    {
      try
      {
        threads.emplace_back(work, w);
      }
      catch (...)
      {
        break;
      }
    }
  }
  work(0);
  for (std::thread& t : threads)
    t.join();
  if (error)
    std::rethrow_exception(error);
}
