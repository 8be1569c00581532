#include "orvane_interrupt_writes.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_WRITE_OWNED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_WRITE_OWNED_BY_SANITIZER 1
#endif
#endif

namespace
{
std::atomic<long> n_writes(0);
std::atomic<long> countdown(0);
std::atomic<int> signal_to_raise(0);
std::atomic<long> fail_countdown(0);
std::atomic<int> error_to_give(0);

#ifndef ORVANE_WRITE_OWNED_BY_SANITIZER
// Counts a write to fd when fd is a regular file, raises the chosen signal at the chosen one, and
// gives the error the write is to fail with (0: none).
int before_write(int fd)
{
  const int saved = errno;
  int error = 0;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
  {
    n_writes.fetch_add(1);
    if (countdown.load() > 0 && countdown.fetch_sub(1) == 1)
      ::raise(signal_to_raise.load());
    if (fail_countdown.load() > 0 && fail_countdown.fetch_sub(1) == 1)
      error = error_to_give.load();
  }
  errno = saved;
  return error;
}
#endif
} // namespace

bool orvane_writes::available()
{
#ifdef ORVANE_WRITE_OWNED_BY_SANITIZER
  return false;
#else
  return true;
#endif
}

long orvane_writes::total() { return n_writes.load(); }

void orvane_writes::signal_at(long n, int sig)
{
  signal_to_raise = sig;
  countdown = n > 0 ? n : 0;
}

void orvane_writes::fail_at(long n, int error)
{
  error_to_give = error;
  fail_countdown = n > 0 ? n : 0;
}

#ifndef ORVANE_WRITE_OWNED_BY_SANITIZER
extern "C" ssize_t write(int fd, const void* buf, size_t n)
{
  if (const int error = before_write(fd))
  {
    errno = error;
    return -1;
  }
  return ::syscall(SYS_write, fd, buf, n);
}

extern "C" ssize_t writev(int fd, const struct iovec* iov, int iovcnt)
{
  if (const int error = before_write(fd))
  {
    errno = error;
    return -1;
  }
  return ::syscall(SYS_writev, fd, iov, iovcnt);
}
#endif
