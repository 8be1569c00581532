#ifndef orvane_count_allocations_h_
#define orvane_count_allocations_h_
// Counting the allocations of a piece of code, and making one of them fail. A test program that
// includes this header is declared COUNTS_ALLOCATIONS in orvane_add_gtest, which links
// test_support/orvane_count_allocations.cxx: it replaces the global operator new and delete, and
// also malloc, calloc and realloc (unless a sanitizer owns them), so that the allocations the C
// library makes for itself (a FILE that fopen or fdopen opens, a stream's buffer) and those of the
// image libraries that take their memory from malloc (libjpeg, libtiff) can fail as well, as when
// the system has no memory left at that moment and has some again afterwards.

#include <cstddef>

namespace orvane_alloc
{
//: Starts counting from zero, or stops.
void count(bool on);
//: Allocations made through operator new since counting last started.
long counted();
//: From now on, every allocation of at least bytes bytes through operator new (aligned or not)
//  fails with std::bad_alloc, as when the system has no memory left for it; 0 lets all through.
void fail_from(std::size_t bytes);
//: Allocations since the program started (on any thread): those through operator new (aligned or
//  not), and, where c_library_fails(), the C library's own calls of malloc, calloc and realloc.
long total();
//: From now on, the n-th allocation (1: the next one; on any thread; counted as total() counts)
//  fails once: operator new throws std::bad_alloc, malloc, calloc and realloc return null with
//  errno ENOMEM. Those after it succeed again. 0 disarms a failure still pending (what
//  nth_failed and nth_failed_in_c_library tell stays until the next failure is armed).
void fail_nth(long n);
//: Whether the failure fail_nth armed last has happened.
bool nth_failed();
//: Whether that failure was one of the C library's allocations (malloc, calloc or realloc, not
//  operator new). The C library absorbs some of those without a trace (a stream left without a
//  buffer reads and writes unbuffered), so that no std::bad_alloc need come of them.
bool nth_failed_in_c_library();
//: Whether malloc, calloc and realloc are counted and can fail here: false in a program built with
//  a sanitizer, whose runtime owns them.
bool c_library_fails();
//: From now on (true) or no longer (false), every allocation that succeeds leaves errno at ENOMEM
//  behind it: operator new (aligned or not), and, where c_library_fails(), malloc, calloc and
//  realloc, as glibc's malloc may do when it found no room at its first try and then some
//  elsewhere. Whatever reads errno after a call that did not fail reads that.
void leave_enomem_after_success(bool on);
//: Blocks that operator new gave out (aligned or not, on any thread) and operator delete has not
//  taken back yet.
long live();
} // namespace orvane_alloc

//: Every successful allocation leaves errno at ENOMEM while the object lives
//  (orvane_alloc::leave_enomem_after_success).
class orvane_enomem_left_behind
{
 public:
  orvane_enomem_left_behind() { orvane_alloc::leave_enomem_after_success(true); }
  ~orvane_enomem_left_behind() { orvane_alloc::leave_enomem_after_success(false); }
  orvane_enomem_left_behind(const orvane_enomem_left_behind&) = delete;
  orvane_enomem_left_behind& operator=(const orvane_enomem_left_behind&) = delete;
};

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
