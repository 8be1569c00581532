#ifndef orvane_interrupt_writes_h_
#define orvane_interrupt_writes_h_
// Stopping a program at any of its writes, or making one fail. A test program declared
// INTERRUPTS_WRITES in orvane_add_gtest links test_support/orvane_interrupt_writes.cxx, which
// replaces the system's write and writev (through which std::ofstream, the binary streams and the
// image writer write their files; the C library's own stdio does not go through them), so that the
// n-th write to a regular file can raise a signal just before it writes anything: the process is
// then stopped as a user's Ctrl-C or a kill would stop it at that moment. The n-th write can also
// fail with a chosen error, as the system makes it fail when the disk is full (ENOSPC) or it has no
// memory for it (ENOMEM). It also replaces open and fopen (through which the image writer, and
// std::ofstream and the binary streams, open their files), so that the n-th opening of a file for
// writing can fail with a chosen error, as when the system or the C library has no memory for it.
// Under a sanitizer, whose runtime owns write, nothing is replaced and available() is false.

namespace orvane_writes
{
//: Whether writes are counted and can be interrupted in this program.
bool available();
//: Writes to regular files (calls of write and writev, on any thread) since the program started.
long total();
//: From now on, the n-th write to a regular file (1: the next one) raises sig on the thread that
//  makes it, before anything is written; if the process survives the signal, the write goes on.
//  0 disarms.
void signal_at(long n, int sig);
//: From now on, the n-th write to a regular file (1: the next one) writes nothing and fails with
//  the error error (errno); the writes after it go on as usual. 0 disarms.
void fail_at(long n, int error);
//: Openings of files for writing (open with O_WRONLY or O_RDWR; fopen with a mode that writes) since
//  the program started.
long opens();
//: From now on, the n-th opening of a file for writing (1: the next one) opens nothing and fails
//  with the error error (errno); the openings after it go on as usual. 0 disarms.
void fail_open_at(long n, int error);
} // namespace orvane_writes

#endif // orvane_interrupt_writes_h_
