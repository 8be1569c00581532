#ifndef orvane_failing_reads_h_
#define orvane_failing_reads_h_
// Reads of a file that fail, for the tests of the readers of files. A test program that lists
// test_support/orvane_failing_reads.cxx among its sources has a read() of its own in place of the
// C library's; std::filebuf reads through it (and so every std::ifstream). It counts the reads of
// one chosen file, on whatever descriptor the file is open, and makes the n-th of them fail once
// with a chosen errno: ENOMEM, as a memory-limited container or a FUSE or network file system
// gives when the system has no memory for the read, or EIO, a device error. Reads of the file can
// also be cut to a few bytes each, so that the failing read comes inside a word or a number. The
// other reads of the process are not touched.
//
// It works in the sanitizer builds too: the program's own read() comes before the one the
// sanitizer's runtime puts in front of the C library's.

#include <cerrno>
#include <cstddef>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

namespace orvane_reads
{
//: From now on the reads of the file at path are counted, and the n-th of them (1: the next;
//  0: none) fails once with errno err; each read of the file gives at most chunk bytes (0: as
//  many as asked). False, with nothing changed, when the file cannot be found.
bool fail_nth(const std::string& path, long n, int err = ENOMEM, std::size_t chunk = 0);
//: Reads are the C library's own again.
void stop();
//: Whether the read that fail_nth chose has been made (and failed).
bool nth_failed();
//: The reads of the file made since fail_nth.
long count();

//: How one run of the work went with one read made to fail.
struct attempt
{
  bool threw = false;   // std::bad_alloc came out
  bool failed = false;  // the chosen read was made (and failed)
  std::string out, err; // what went to the standard output and the error stream
};

//: Runs work with the n-th read of path from now failing with err (every read of path cut to
//  chunk bytes, 0: not cut), its standard output and error stream captured; only std::bad_alloc
//  is caught. Reads are the C library's own again afterwards.
inline attempt with_nth_failing(const std::string& path, long n, int err, std::size_t chunk,
                                const std::function<void()>& work)
{
  attempt a;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  if (!fail_nth(path, n, err, chunk))
    ADD_FAILURE() << path << " cannot be found";
  try
  {
    work();
  }
  catch (const std::bad_alloc&)
  {
    a.threw = true;
  }
  a.failed = nth_failed();
  stop();
  a.out = testing::internal::GetCapturedStdout();
  a.err = testing::internal::GetCapturedStderr();
  return a;
}

//: Calls one(n) for n = 1, 2, ... until a call in which the chosen read was not made (the work
//  makes fewer than n reads); returns how many calls made it fail.
inline long for_every_read(const std::function<attempt(long)>& one)
{
  long n_failed = 0;
  for (long n = 1; n < 100000; ++n)
  {
    const attempt a = one(n);
    if (!a.failed)
      return n_failed;
    ++n_failed;
  }
  ADD_FAILURE() << "the work never ended without the chosen read";
  return n_failed;
}
} // namespace orvane_reads

#endif // orvane_failing_reads_h_
