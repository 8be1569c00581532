#ifndef orvane_alloc_sweep_h_
#define orvane_alloc_sweep_h_
// The loop of the tests that make one allocation of a piece of work fail, for every allocation the
// work makes in turn (orvane_count_allocations.h: the program links orvane_count_allocations.cxx).

#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "orvane_count_allocations.h"

namespace orvane_alloc
{
//: How one run of the work went with one allocation made to fail.
struct attempt
{
  bool threw = false;   // std::bad_alloc came out
  bool failed = false;  // the chosen allocation was reached (and failed)
  std::string out, err; // what went to the standard output and the error stream
};

//: Runs work with the n-th allocation from now failing, its standard output and error stream
//  captured; only std::bad_alloc is caught.
inline attempt with_nth_failing(long n, const std::function<void()>& work)
{
  attempt a;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  fail_nth(n);
  try
  {
    work();
  }
  catch (const std::bad_alloc&)
  {
    a.threw = true;
  }
  a.failed = nth_failed();
  fail_nth(0);
  a.out = testing::internal::GetCapturedStdout();
  a.err = testing::internal::GetCapturedStderr();
  return a;
}

//: Calls one(n) for n = 1, 2, ... until a call in which no allocation failed (the work needs fewer
//  than n); returns how many calls ended in std::bad_alloc. A std::bad_alloc that no failed
//  allocation explains fails the test.
inline long for_every_allocation(const std::function<attempt(long)>& one)
{
  long threw = 0;
  for (long n = 1; n < 100000; ++n)
  {
    const attempt a = one(n);
    if (a.threw)
    {
      EXPECT_TRUE(a.failed) << "std::bad_alloc with no allocation failed, at " << n;
      ++threw;
    }
    if (!a.failed)
      return threw;
  }
  ADD_FAILURE() << "the work never ended without a failed allocation";
  return threw;
}
} // namespace orvane_alloc

#endif // orvane_alloc_sweep_h_
