#include "orvane_count_allocations.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
bool counting = false;
long n_allocs = 0;
std::atomic<std::size_t> failing_size(0);
std::atomic<long> n_total(0);
// Allocations left before the one that fails (0: none is to fail), and whether it has failed.
std::atomic<long> countdown(0);
std::atomic<bool> nth_has_failed(false);
std::atomic<long> n_live(0);

bool refused(std::size_t n)
{
  n_total.fetch_add(1, std::memory_order_relaxed);
  if (countdown.load(std::memory_order_relaxed) > 0 && countdown.fetch_sub(1) == 1)
  {
    nth_has_failed = true;
    return true;
  }
  const std::size_t limit = failing_size.load(std::memory_order_relaxed);
  return limit != 0 && n >= limit;
}

void* given(void* p)
{
  n_live.fetch_add(1, std::memory_order_relaxed);
  return p;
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
  nth_has_failed = false;
  countdown = n > 0 ? n : 0;
}

bool orvane_alloc::nth_failed() { return nth_has_failed.load(); }

long orvane_alloc::live() { return n_live.load(); }

void* operator new(std::size_t n)
{
  if (counting)
    ++n_allocs;
  if (refused(n))
    throw std::bad_alloc();
  void* p = std::malloc(n ? n : 1);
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
