#ifndef orvane_count_allocations_h_
#define orvane_count_allocations_h_
// Counting the allocations of a piece of code, for the tests that check that a loop allocates
// nothing. A test program that includes this header is declared COUNTS_ALLOCATIONS in
// orvane_add_gtest, which links cmake/orvane_count_allocations.cxx: it replaces the global
// operator new and delete (and can make large allocations fail, or one chosen allocation, as when
// memory runs out at that moment and is had again afterwards).

#include <cstddef>

namespace orvane_alloc
{
//: Starts counting from zero, or stops.
void count(bool on);
//: Allocations made through operator new since counting last started.
long counted();
//: From now on, every allocation of at least bytes bytes (through operator new, aligned or not)
//  fails with std::bad_alloc, as when the system has no memory left for it; 0 lets all through.
void fail_from(std::size_t bytes);
//: Allocations made through operator new (aligned or not, on any thread) since the program started.
long total();
//: From now on, the n-th allocation through operator new (1: the next one; on any thread) fails
//  with std::bad_alloc, once; those after it succeed again. 0 disarms a failure still pending.
void fail_nth(long n);
//: Whether the failure fail_nth armed last has happened.
bool nth_failed();
//: Blocks that operator new gave out (aligned or not, on any thread) and operator delete has not
//  taken back yet.
long live();
} // namespace orvane_alloc

//: Allocations made through operator new while f runs.
template <class F>
long allocations_in(F f)
{
  orvane_alloc::count(true);
  f();
  orvane_alloc::count(false);
  return orvane_alloc::counted();
}

#endif // orvane_count_allocations_h_
