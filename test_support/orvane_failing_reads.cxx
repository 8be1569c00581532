#include "orvane_failing_reads.h"

#include <atomic>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// The file whose reads are counted (by device and inode), which of its reads fails and how.
std::atomic<bool> armed(false);
std::atomic<dev_t> watched_device(0);
std::atomic<ino_t> watched_inode(0);
std::atomic<long> n_reads(0);
std::atomic<long> failing_read(0);
std::atomic<int> failing_errno(0);
std::atomic<std::size_t> read_chunk(0);
std::atomic<bool> has_failed(false);

bool is_watched(int fd)
{
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_dev == watched_device.load() && st.st_ino == watched_inode.load();
}
} // namespace

// The reads of the whole program come here; the system call itself does the work.
extern "C" ssize_t read(int fd, void* buffer, size_t n)
{
  if (armed.load() && is_watched(fd))
  {
    const long k = n_reads.fetch_add(1) + 1;
    if (k == failing_read.load())
    {
      has_failed = true;
      errno = failing_errno.load();
      return -1;
    }
    const std::size_t chunk = read_chunk.load();
    if (chunk != 0 && n > chunk)
      n = chunk;
  }
  return static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, n));
}

namespace orvane_reads
{
bool fail_nth(const std::string& path, long n, int err, std::size_t chunk)
{
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return false;
  armed = false;
  watched_device = st.st_dev;
  watched_inode = st.st_ino;
  n_reads = 0;
  failing_read = n;
  failing_errno = err;
  read_chunk = chunk;
  has_failed = false;
  armed = true;
  return true;
}

void stop() { armed = false; }

bool nth_failed() { return has_failed.load(); }

long count() { return n_reads.load(); }
} // namespace orvane_reads
