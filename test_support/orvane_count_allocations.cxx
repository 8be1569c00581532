#include "orvane_count_allocations.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// A sanitizer's runtime owns malloc and its kin: there only operator new is replaced.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_MALLOC_OWNED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_MALLOC_OWNED_BY_SANITIZER 1
#endif
#endif

#ifndef ORVANE_MALLOC_OWNED_BY_SANITIZER
// The C library's own allocator, which the malloc, calloc and realloc below hand on to.
extern "C" void* __libc_malloc(std::size_t n);
extern "C" void* __libc_calloc(std::size_t n, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t n);
#endif

namespace
{
bool counting = false;
long n_allocs = 0;
std::atomic<std::size_t> failing_size(0);
std::atomic<long> n_total(0);
// Allocations left before the one that fails (0: none is to fail), whether it has failed, and
// whether it was one of the C library's.
std::atomic<long> countdown(0);
std::atomic<bool> nth_has_failed(false);
std::atomic<bool> nth_in_c_library(false);
std::atomic<long> n_live(0);
std::atomic<bool> enomem_after_success(false);

// Counts one allocation; true when it is the one fail_nth chose.
bool chosen(bool c_library)
{
  n_total.fetch_add(1, std::memory_order_relaxed);
  if (countdown.load(std::memory_order_relaxed) > 0 && countdown.fetch_sub(1) == 1)
  {
    nth_in_c_library = c_library;
    nth_has_failed = true;
    return true;
  }
  return false;
}

bool refused(std::size_t n)
{
  if (chosen(false))
    return true;
  const std::size_t limit = failing_size.load(std::memory_order_relaxed);
  return limit != 0 && n >= limit;
}

// Memory for operator new, from the C library's allocator itself, so that it is not counted again
// as one of the C library's allocations.
void* raw_malloc(std::size_t n)
{
#ifdef ORVANE_MALLOC_OWNED_BY_SANITIZER
  return std::malloc(n);
#else
  return __libc_malloc(n);
#endif
}

// A block that the C library's allocator gave: errno is left at ENOMEM when asked to.
void* succeeded(void* p)
{
  if (p != nullptr && enomem_after_success.load(std::memory_order_relaxed))
    errno = ENOMEM;
  return p;
}

void* given(void* p)
{
  n_live.fetch_add(1, std::memory_order_relaxed);
  return succeeded(p);
}

void taken_back(void* p)
{
  if (p != nullptr)
    n_live.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
} // namespace

void orvane_alloc::count(bool on)
{
  if (on)
    n_allocs = 0;
  counting = on;
}

long orvane_alloc::counted() { return n_allocs; }

void orvane_alloc::fail_from(std::size_t bytes) { failing_size = bytes; }

long orvane_alloc::total() { return n_total.load(); }

void orvane_alloc::fail_nth(long n)
{
  if (n <= 0)
  {
    countdown = 0;
    return;
  }
  nth_has_failed = false;
  nth_in_c_library = false;
  countdown = n;
}

bool orvane_alloc::nth_failed() { return nth_has_failed.load(); }

bool orvane_alloc::nth_failed_in_c_library() { return nth_has_failed.load() && nth_in_c_library.load(); }

bool orvane_alloc::c_library_fails()
{
#ifdef ORVANE_MALLOC_OWNED_BY_SANITIZER
  return false;
#else
  return true;
#endif
}

long orvane_alloc::live() { return n_live.load(); }

void orvane_alloc::leave_enomem_after_success(bool on) { enomem_after_success = on; }

void* operator new(std::size_t n)
{
  if (counting)
    ++n_allocs;
  if (refused(n))
    throw std::bad_alloc();
  void* p = raw_malloc(n ? n : 1);
  if (p == nullptr)
    throw std::bad_alloc();
  return given(p);
}
void operator delete(void* p) noexcept { taken_back(p); }
void operator delete(void* p, std::size_t) noexcept { taken_back(p); }

// Aligned allocations are not counted by count() (the loops counted make none), but are in total()
// and refused as above.
void* operator new(std::size_t n, std::align_val_t a)
{
  if (refused(n))
    throw std::bad_alloc();
  const std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
  void* p = nullptr;
  if (::posix_memalign(&p, align, n ? n : 1) != 0)
    throw std::bad_alloc();
  return given(p);
}
void operator delete(void* p, std::align_val_t) noexcept { taken_back(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { taken_back(p); }

// The forms that return null instead of throwing go through the ones above, as the standard
// library's own do (a sanitizer's runtime would otherwise allocate them with its own).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
  try
  {
    return ::operator new(n);
  }
  catch (...)
  {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
  try
  {
    return ::operator new(n, a);
  }
  catch (...)
  {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { taken_back(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { taken_back(p); }

// The array forms go through the counted operator new, as the standard library's own do; a
// sanitizer's runtime would otherwise replace them with forms of its own that bypass the counter.
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept
{
  return ::operator new(n, a, t);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::align_val_t a) noexcept { ::operator delete(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { ::operator delete(p, a); }

#ifndef ORVANE_MALLOC_OWNED_BY_SANITIZER
// The C library's allocations: those it makes for itself (the FILE of fopen and fdopen, a stream's
// buffer) and those of the libraries that call it (libjpeg, libtiff). The chosen one returns null
// with errno ENOMEM, as the C library's own does when the system has no memory for it; free stays
// the C library's, which takes back what these give.
extern "C" void* malloc(std::size_t n) noexcept
{
  if (chosen(true))
  {
    errno = ENOMEM;
    return nullptr;
  }
  return succeeded(__libc_malloc(n));
}

extern "C" void* calloc(std::size_t n, std::size_t size) noexcept
{
  if (chosen(true))
  {
    errno = ENOMEM;
    return nullptr;
  }
  return succeeded(__libc_calloc(n, size));
}

extern "C" void* realloc(void* p, std::size_t n) noexcept
{
  // realloc(p, 0) gives the block back: it allocates nothing.
  if ((p == nullptr || n != 0) && chosen(true))
  {
    errno = ENOMEM;
    return nullptr;
  }
  void* q = __libc_realloc(p, n);
  return p == nullptr || n != 0 ? succeeded(q) : q;
}
#endif
