#ifndef vxl_tests_allocation_failures_h_
#define vxl_tests_allocation_failures_h_
// The loop of the tests that make one allocation fail: for N = 1, 2, ... an operation runs with its
// N-th allocation through operator new failing (std::bad_alloc, once; those after it succeed), until
// a run makes fewer than N allocations. After each run the test checks the object it worked on: the
// normal result when nothing came out of the operation, the object as it was (or empty, where that
// was chosen) when std::bad_alloc came out, and that a later operation works.

#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

namespace allocation_failures
{
enum class outcome
{
  no_failure, //!< the operation made fewer than N allocations
  threw,      //!< the N-th failed and std::bad_alloc came out of the operation
  absorbed    //!< the N-th failed and the operation returned normally
};

inline const char* name(outcome o)
{
  return o == outcome::no_failure ? "no failure" : o == outcome::threw ? "std::bad_alloc" : "returned";
}

//: Runs op with its n-th allocation failing. Any exception but std::bad_alloc fails the test, and so
// does a std::bad_alloc that no failure armed here explains.
template <class Op>
outcome run_failing_nth(long n, Op op)
{
  bool threw = false;
  const bool failed = orvane_run_failing_nth(n, op, &threw);
  if (threw && !failed)
    ADD_FAILURE() << "std::bad_alloc with no failure armed (allocation " << n << ")";
  if (!failed)
    return outcome::no_failure;
  return threw ? outcome::threw : outcome::absorbed;
}

//: For n = 1, 2, ...: object = make(); op(object) with the n-th allocation failing; check(object, outcome,
// n). Stops after the first run in which no allocation failed, and returns the number of allocations
// that were made to fail (at least one is expected: an operation that allocates nothing tests nothing).
template <class Make, class Op, class Check>
long for_each_failing_allocation(Make make, Op op, Check check, long limit = 200000)
{
  for (long n = 1; n < limit; ++n)
  {
    auto object = make();
    const outcome o = run_failing_nth(n, [&]() { op(object); });
    check(object, o, n);
    if (o == outcome::no_failure)
    {
      EXPECT_GT(n, 1) << "the operation allocates nothing";
      return n - 1;
    }
    if (testing::Test::HasFatalFailure())
      return n;
  }
  ADD_FAILURE() << "no end to the allocations after " << limit;
  return limit;
}
//: Number of file descriptors the process has open (-1 when the system cannot tell): the same before
// and after a run that opened a file shows that the file was closed however the run ended.
inline long open_descriptors()
{
  std::error_code ec;
  long n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return ec ? -1 : n;
}
} // namespace allocation_failures

#endif // vxl_tests_allocation_failures_h_
