/*
 * vpl_sleep calls whatever function pointer is held atomically; vpl_set_sleep_function swaps it,
 * mapping null to the real ::sleep. vpl_unlink forwards to ::unlink.
 */
#include <vpl/vpl.h>

#include <atomic>

#include <unistd.h>

namespace
{
unsigned real_sleep(unsigned seconds) { return ::sleep(seconds); }

std::atomic<vpl_sleep_function> sleep_function(&real_sleep);
} // namespace

unsigned vpl_sleep(unsigned seconds) { return sleep_function.load()(seconds); }

vpl_sleep_function vpl_set_sleep_function(vpl_sleep_function f)
{
  return sleep_function.exchange(f ? f : &real_sleep);
}

int vpl_unlink(const char* path) { return ::unlink(path); }
