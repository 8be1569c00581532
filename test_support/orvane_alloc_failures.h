#ifndef orvane_alloc_failures_h_
#define orvane_alloc_failures_h_
// Checks for code that runs out of memory, for the test programs that link the allocation counter
// (orvane_count_allocations.h): for N = 1, 2, ... the code runs with its N-th allocation failing,
// until a run in which no allocation failed. The allocations counted are those of operator new and,
// outside the sanitizers, the C library's own (malloc, calloc, realloc: a FILE that fopen opens, the
// memory of libjpeg and libtiff). A failed operator new must give std::bad_alloc; a failed C library
// allocation may also be absorbed by the C library (a stream then works without a buffer), and the
// code must then work as usual.
//   orvane_expect_no_leak(what, f): f builds what it tests and lets it go; whatever comes out of
//     it, every run must end with as many blocks live as it began with.
//   orvane_expect_unchanged_on_failure(what, make, op, state): an operation on an object either
//     succeeds or lets std::bad_alloc out and leaves state(object) as it was.
//   orvane_alloc::for_every_allocation(one), with orvane_alloc::with_nth_failing(n, work): the
//     loop for checks of one's own, with what each run wrote to the standard streams.

#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "orvane_count_allocations.h"

//: Runs op with its n-th allocation failing; true when an allocation failed. *threw tells whether
//  std::bad_alloc came out of op (any other exception goes on).
template <class Op>
bool orvane_run_failing_nth(long n, Op op, bool* threw)
{
  *threw = false;
  orvane_alloc::fail_nth(n);
  try
  {
    op();
  }
  catch (const std::bad_alloc&)
  {
    *threw = true;
  }
  const bool failed = orvane_alloc::nth_failed();
  orvane_alloc::fail_nth(0);
  return failed;
}

//: f runs once with all the memory it needs first, so that what it reaches for the first time
//  (tables made on first use) is there before the blocks are counted.
template <class F>
void orvane_expect_no_leak(const char* what, F f)
{
  f();
  for (long n = 1; n < 1000000; ++n)
  {
    const long before = orvane_alloc::live();
    bool threw = false;
    const bool failed = orvane_run_failing_nth(n, f, &threw);
    const long left = orvane_alloc::live() - before;
    if (left != 0)
    {
      ADD_FAILURE() << what << ": allocation " << n << " failing leaves " << left << " block(s) behind";
      return;
    }
    if (!failed)
    {
      EXPECT_GT(n, 1) << what << " allocates nothing";
      return;
    }
    if (!threw && !orvane_alloc::nth_failed_in_c_library())
      ADD_FAILURE() << what << ": allocation " << n << " failed and no std::bad_alloc came out";
  }
  ADD_FAILURE() << what << ": no end to the allocations";
}

template <class Make, class Op, class State>
void orvane_expect_unchanged_on_failure(const char* what, Make make, Op op, State state)
{
  for (long n = 1; n < 1000000; ++n)
  {
    auto object = make();
    const auto before = state(object);
    bool threw = false;
    const bool failed = orvane_run_failing_nth(n, [&]() { op(object); }, &threw);
    if (!failed)
    {
      EXPECT_GT(n, 1) << what << " allocates nothing";
      return;
    }
    if (!threw)
    {
      // The C library went on without the memory: the operation did its work.
      if (orvane_alloc::nth_failed_in_c_library())
        continue;
      ADD_FAILURE() << what << ": allocation " << n << " failed and no std::bad_alloc came out";
      return;
    }
    if (!(state(object) == before))
    {
      ADD_FAILURE() << what << ": allocation " << n << " failing changes the object";
      return;
    }
  }
  ADD_FAILURE() << what << ": no end to the allocations";
}

namespace orvane_alloc
{
//: How one run of the work went with one allocation made to fail.
struct attempt
{
  bool threw = false;        // std::bad_alloc came out
  bool failed = false;       // the chosen allocation was reached (and failed)
  bool in_c_library = false; // it was one of the C library's allocations
  std::string out, err;      // what went to the standard output and the error stream
};

//: Runs work with the n-th allocation from now failing, its standard output and error stream
//  captured; only std::bad_alloc is caught.
inline attempt with_nth_failing(long n, const std::function<void()>& work)
{
  attempt a;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  a.failed = orvane_run_failing_nth(n, work, &a.threw);
  a.in_c_library = a.failed && orvane_alloc::nth_failed_in_c_library();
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

#endif // orvane_alloc_failures_h_
