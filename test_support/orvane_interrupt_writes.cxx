/*
 * Wraps the system's open, open64, fopen, fopen64, write and writev so that tests can count them
 * and interrupt or fail one chosen call. Each write or writev first goes through before_write,
 * which counts it only for a regular file, raises the armed signal, picks the armed error, and
 * then makes the system call itself. open and open64 read their mode and go through open_file;
 * fopen and fopen64 go through fopen_file. Both count only openings for writing, and either fail
 * or hand on to the system or to the next fopen. The orvane_writes functions arm countdowns that
 * these wrappers share; under a sanitizer they only store them.
 */
#include "orvane_interrupt_writes.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>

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
std::atomic<long> n_opens(0);
std::atomic<long> fail_open_countdown(0);
std::atomic<int> open_error_to_give(0);

#ifndef ORVANE_WRITE_OWNED_BY_SANITIZER
// Counts a write to fd when fd is a regular file, raises the chosen signal at the chosen one, and
// gives the error the write is to fail with (0: none).
int before_write(int fd)
{
  // fstat can change errno, so it is saved here and restored below; a write that goes on then
  // shows only the system call's errno.
  const int saved = errno;
  int error = 0;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
  {
    n_writes.fetch_add(1);
    // The load stops a disarmed countdown from going below zero. Only the call whose fetch_sub
    // returns 1 acts, so one thread at most raises the signal: with signal_at(3, sig), the third
    // regular-file write raises it.
    if (countdown.load() > 0 && countdown.fetch_sub(1) == 1)
      ::raise(signal_to_raise.load());
    // When both countdowns end at the same write, the signal comes first, and the failure follows
    // only if the process survives it.
    if (fail_countdown.load() > 0 && fail_countdown.fetch_sub(1) == 1)
      error = error_to_give.load();
  }
  errno = saved;
  return error;
}

// Counts an opening for writing and gives the error it is to fail with (0: none).
int before_open_for_writing()
{
  n_opens.fetch_add(1);
  if (fail_open_countdown.load() > 0 && fail_open_countdown.fetch_sub(1) == 1)
    return open_error_to_give.load();
  return 0;
}

int open_file(const char* path, int flags, mode_t mode)
{
  // O_RDONLY is zero within O_ACCMODE, so only O_WRONLY and O_RDWR openings are counted and can
  // fail.
  if ((flags & O_ACCMODE) != O_RDONLY)
    if (const int error = before_open_for_writing())
    {
      errno = error;
      return -1;
    }
  // The system call is made directly, because open here is this file's own; openat with AT_FDCWD
  // resolves paths as open does.
  return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

mode_t mode_argument(int flags, va_list args)
{
  // The variadic mode exists only with O_CREAT or O_TMPFILE. O_TMPFILE is compared whole because
  // its value includes O_DIRECTORY's bit.
  return ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? mode_t(va_arg(args, unsigned)) : 0;
}

typedef FILE* (*fopen_function)(const char*, const char*);

// The C library's own fopen, found before main (where finding it can allocate without being one of
// the allocations a test counts).
fopen_function c_library_fopen = nullptr;
__attribute__((constructor)) void find_c_library_fopen()
{
  c_library_fopen = reinterpret_cast<fopen_function>(::dlsym(RTLD_NEXT, "fopen"));
}

FILE* fopen_file(const char* path, const char* mode)
{
  // A '+' anywhere in the mode, as in "r+", counts as opening for writing.
  if (std::strpbrk(mode, "wa+") != nullptr)
    if (const int error = before_open_for_writing())
    {
      errno = error;
      return nullptr;
    }
  if (c_library_fopen == nullptr) // an fopen of another constructor's, before the one above
    find_c_library_fopen();
  return c_library_fopen(path, mode);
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
  // A negative n disarms, as 0 does.
  countdown = n > 0 ? n : 0;
}

void orvane_writes::fail_at(long n, int error)
{
  error_to_give = error;
  fail_countdown = n > 0 ? n : 0;
}

long orvane_writes::opens() { return n_opens.load(); }

void orvane_writes::fail_open_at(long n, int error)
{
  open_error_to_give = error;
  fail_open_countdown = n > 0 ? n : 0;
}

#ifndef ORVANE_WRITE_OWNED_BY_SANITIZER
extern "C" int open(const char* path, int flags, ...)
{
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_file(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_file(path, flags, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode) { return fopen_file(path, mode); }

extern "C" FILE* fopen64(const char* path, const char* mode) { return fopen_file(path, mode); }

extern "C" ssize_t write(int fd, const void* buf, size_t n)
{
  if (const int error = before_write(fd))
  {
    errno = error;
    return -1;
  }
  // Going to the system call directly, not through the C library's write, keeps the counted write
  // from being counted again.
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
