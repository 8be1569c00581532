#ifndef ozb_stream_alloc_h_
#define ozb_stream_alloc_h_
//:
// \file
// \brief Reading from a standard input stream without taking a failed allocation for bad input,
// and writing to a standard output stream without taking one for a failed write.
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
//
// Writing has the same trap: the stream's formatting functions (os << x, put, write) catch a
// std::bad_alloc thrown while they work (a std::ostringstream whose text grows, above all) and only
// set badbit, so that the text made so far would pass for the whole of it, or a writer would report
// a failed write. The writers of files run their formatting through ozb_writing, which lets the
// std::bad_alloc out; a file that cannot be opened for writing for want of memory gives
// std::bad_alloc through ozb_open_output.

#include <cerrno>
#include <exception>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <system_error>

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

//: Runs write(), which writes to os, so that a std::bad_alloc thrown inside one of os's formatting
//  functions comes out of the call as std::bad_alloc (the stream is then bad, as it would be
//  without), instead of only leaving the stream bad. A stream that goes bad for another reason (a
//  write of its file that failed: a full disk, EIO) ends write() there, is left bad and the call
//  returns, as without; what that means stays the caller's business (the text written so far is
//  not whole). An exception of write()'s own goes on as it is. A stream with an exception mask of
//  its own, one that is bad already, or one flushed after every output (unitbuf, as std::cerr:
//  its flush would throw from a destructor) is left as it is and write() simply runs.
//
//  Code run through ozb_writing must not set badbit on purpose (os.setstate(std::ios::badbit)):
//  with the mask that throws, and the code would end there.
template <class F>
void ozb_writing(std::ostream& os, F&& write)
{
  if (os.exceptions() != std::ios::goodbit || os.bad() || (os.flags() & std::ios::unitbuf))
  {
    write();
    return;
  }
  // With badbit in the mask, a formatting function that catches an exception sets badbit and throws
  // the exception it caught again; a failed write of the file sets badbit and throws a
  // std::ios_base::failure.
  os.exceptions(std::ios::badbit);
  try
  {
    write();
  }
  catch (...)
  {
    const bool stream_failed = os.bad();
    os.exceptions(std::ios::goodbit); // cannot throw: nothing is in the mask
    if (!stream_failed)
      throw; // the caller's own
    try
    {
      throw;
    }
    catch (const std::bad_alloc&)
    {
      throw;
    }
    catch (const std::system_error& e)
    {
      if (e.code() == std::errc::not_enough_memory)
        throw std::bad_alloc();
    }
    catch (const std::exception&)
    {
    }
    // Any other failure of the stream: it is left bad, as it would be without the mask. (What is
    // no std::exception, such as the unwinding of a cancelled thread, goes on.)
    return;
  }
  os.exceptions(std::ios::goodbit);
}

//: file.open(path, mode), for writing. A file that cannot be opened for want of memory (the C
//  library could not have the FILE behind the stream, or the system could not have its own memory:
//  errno ENOMEM) is no file that cannot be written: std::bad_alloc comes out (as it does when the
//  stream cannot have its buffer). Otherwise the result tells whether the file is open (false for a
//  folder that is missing, or a file that may not be written).
inline bool ozb_open_output(std::ofstream& file, const std::string& path, std::ios::openmode mode = std::ios::out)
{
  errno = 0;
  file.open(path.c_str(), mode);
  if (!file.is_open() && errno == ENOMEM)
    throw std::bad_alloc();
  return file.is_open();
}

#endif // ozb_stream_alloc_h_
