#ifndef ozb_stream_alloc_h_
#define ozb_stream_alloc_h_
//:
// \file
// \brief Reading from a standard input stream without taking a failed allocation for bad input.
//
// A file opened for reading through ozb_open_input gives std::bad_alloc when it cannot be opened
// for want of memory, instead of passing for a missing file.
//
// The stream's own reading functions (is >> x, std::getline, get, peek, ignore, read) catch
// whatever is thrown while they read - std::bad_alloc when memory runs out part-way through a word
// or a number, or the error of a read of the file (std::filebuf throws a std::ios_base::failure
// carrying the system's error) - and set badbit instead, so that a reader would see a damaged file
// and report it as one. The readers of files run such reads through ozb_reading: while it runs,
// badbit is in the stream's exception mask, which makes the stream throw again what it caught,
// and a std::bad_alloc comes out of the call, also for a read of the file that the system refused
// for want of memory (ENOMEM: memory-limited containers, FUSE and network file systems). A stream
// that goes bad for another reason (a read error such as EIO) is left bad and the call returns, as
// without the mask: what that means stays the caller's business.
//
// Code run through ozb_reading must not set badbit on purpose (is.clear(std::ios::badbit)): with
// the mask that throws, and the code would end there.

#include <cerrno>
#include <exception>
#include <fstream>
#include <istream>
#include <new>
#include <string>

#include <vnl/vnl_stream_read.h>

//: Runs read(), which reads from is, so that a std::bad_alloc thrown inside one of is's reading
//  functions, or a read of its file refused for want of memory, comes out of the call as
//  std::bad_alloc (the stream is then bad, as it would be without). An exception of read()'s own
//  goes on as it is. A stream with an exception mask of its own, or bad already, is left as it is
//  and read() simply runs.
template <class F>
void ozb_reading(std::istream& is, F&& read)
{
  if (is.exceptions() != std::ios::goodbit || is.bad())
  {
    read();
    return;
  }
  // The stream's own failures are sorted by vnl's guard, which lets lack of memory out; an
  // exception of the caller's (thrown while the stream is not bad) is carried past it.
  std::exception_ptr callers;
  vnl_detail::read_passing_exceptions(is, [&] {
    try
    {
      read();
    }
    catch (...)
    {
      if (is.bad())
        throw;
      callers = std::current_exception();
    }
  });
  if (callers)
    std::rethrow_exception(callers);
}

//: is >> v, with a std::bad_alloc from inside it coming out (see ozb_reading).
template <class T>
std::istream& ozb_extract(std::istream& is, T& v)
{
  ozb_reading(is, [&] { is >> v; });
  return is;
}

//: std::getline(is, s), with a std::bad_alloc from inside it coming out (see ozb_reading).
inline std::istream& ozb_getline(std::istream& is, std::string& s)
{
  ozb_reading(is, [&] { std::getline(is, s); });
  return is;
}

//: file.open(path, mode), for reading. A file that cannot be opened for want of memory (the C
//  library could not have the FILE behind the stream, or the system could not have its own memory:
//  errno ENOMEM) is no missing or unreadable file: std::bad_alloc comes out. Otherwise the result
//  tells whether the file is open (false for a file that is absent, or that may not be read).
inline bool ozb_open_input(std::ifstream& file, const std::string& path, std::ios::openmode mode = std::ios::in)
{
  errno = 0;
  file.open(path.c_str(), mode);
  if (!file.is_open() && errno == ENOMEM)
    throw std::bad_alloc();
  return file.is_open();
}

#endif // ozb_stream_alloc_h_
