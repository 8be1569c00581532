#include "orvane_count_allocations.h"

#include <cstdlib>
#include <new>

namespace
{
bool counting = false;
long n_allocs = 0;
} // namespace

void orvane_alloc::count(bool on)
{
  if (on)
    n_allocs = 0;
  counting = on;
}

long orvane_alloc::counted() { return n_allocs; }

void* operator new(std::size_t n)
{
  if (counting)
    ++n_allocs;
  void* p = std::malloc(n ? n : 1);
  if (p == nullptr)
    throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
