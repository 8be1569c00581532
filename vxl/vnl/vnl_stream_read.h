#ifndef vnl_stream_read_h_
#define vnl_stream_read_h_
// Reading numbers from a text stream without losing the reason it fails. The extraction operators of
// std::istream catch every exception thrown while they work (std::bad_alloc from the buffer that
// collects the digits of a number, above all) and only put the stream into its bad state, so that a
// reader could not tell running out of memory from text that is no number. Inside
// vnl_detail::read_passing_exceptions such an exception comes out of the call instead, and so does a
// read of the device that failed for want of memory (std::filebuf throws a std::ios_base::failure
// with the system's ENOMEM), as std::bad_alloc.

#include <ios>
#include <istream>
#include <new>
#include <system_error>

namespace vnl_detail
{
// Sets the exception mask back to mask without throwing (the stream's state stays as it is).
inline void restore_exceptions(std::istream& s, std::ios::iostate mask)
{
  try
  {
    s.exceptions(mask);
  }
  catch (const std::ios_base::failure&)
  {
  }
}

// Runs read(), which extracts from s, so that std::bad_alloc thrown underneath an extraction comes out
// of the call, and so does an error of the device that is ENOMEM (as std::bad_alloc); any other
// exception underneath still only sets the bad state, as the extraction itself would. A stream that
// is bad already, or whose exception mask has badbit, is left to its own behaviour. The exception
// mask is as it was afterwards.
template <class Read>
void read_passing_exceptions(std::istream& s, Read read)
{
  const std::ios::iostate mask = s.exceptions();
  if ((mask & std::ios::badbit) || s.bad())
  {
    read();
    return;
  }
  s.exceptions(mask | std::ios::badbit);
  try
  {
    read();
  }
  catch (const std::bad_alloc&)
  {
    restore_exceptions(s, mask);
    throw;
  }
  catch (const std::system_error& e)
  {
    restore_exceptions(s, mask);
    if (e.code() == std::errc::not_enough_memory)
      throw std::bad_alloc();
    if (s.rdstate() & mask)
      throw;
  }
  catch (...)
  {
    // An error underneath that is not for want of memory, or a failure the caller's own mask asks to
    // be thrown: the caller sees what it would have seen without this guard.
    restore_exceptions(s, mask);
    if (s.rdstate() & mask)
      throw;
  }
  restore_exceptions(s, mask);
}
} // namespace vnl_detail

#endif // vnl_stream_read_h_
