#ifndef ozb_stream_alloc_h_
#define ozb_stream_alloc_h_
//:
// \file
// \brief Reading from a standard input stream without taking a failed allocation for bad input.
//
// A file opened for reading through ozb_open_input gives std::bad_alloc when it cannot be opened
// for want of memory, instead of passing for a missing file.
//
// The stream's own reading functions (is >> x, std::getline, get, ignore) catch whatever is thrown
// while they read - std::bad_alloc when memory runs out part-way through a word or a number - and
// set badbit instead, so that a reader would see a damaged file and report it as one. The readers
// of files run such reads through ozb_reading: while it runs, badbit is in the stream's exception
// mask, which makes the stream throw again what it caught, and a std::bad_alloc comes out of the
// call. A stream that goes bad for another reason (a read error of its buffer) is left bad and the
// call returns, as without the mask: what that means stays the caller's business.
//
// Code run through ozb_reading must not set badbit on purpose (is.clear(std::ios::badbit)): with
// the mask that throws, and the code would end there.

#include <cerrno>
#include <fstream>
#include <istream>
#include <new>
#include <string>

//: Runs read(), which reads from is, so that a std::bad_alloc thrown inside one of is's reading
//  functions comes out of the call (the stream is then bad, as it would be without). A stream with
//  an exception mask of its own, or bad already, is left as it is and read() simply runs.
template <class F>
void ozb_reading(std::istream& is, F&& read)
{
  const std::ios::iostate mask = is.exceptions();
  if (mask != std::ios::goodbit || is.bad())
  {
    read();
    return;
  }
  is.exceptions(std::ios::badbit);
  try
  {
    read();
  }
  catch (const std::bad_alloc&)
  {
    is.exceptions(mask);
    throw;
  }
  catch (...)
  {
    is.exceptions(mask);
    // Not the stream's own failure: the caller's exception goes on.
    if (!is.bad())
      throw;
    return;
  }
  is.exceptions(mask);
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
