#include "ozb_console_capture.h"

#include <iostream>
#include <new>
#include <streambuf>

namespace
{
//: The text the calling thread is holding its console text in; null: none.
thread_local ozb_console_text* held_text = nullptr;
} // namespace

void ozb_console_text::append(int stream, const char* s, std::streamsize n)
{
  if (pieces_.empty() || pieces_.back().first != stream)
    pieces_.emplace_back(stream, std::string());
  pieces_.back().second.append(s, static_cast<std::size_t>(n));
}

//: Put in place of the buffer of std::cout or std::cerr: what a thread holding a text writes is
// kept in it, what other threads write goes to the buffer replaced.
class ozb_console_router : public std::streambuf
{
 public:
  ozb_console_router(std::ostream& os, int stream, std::mutex& mutex)
    : os_(os), stream_(stream), mutex_(mutex), original_(os.rdbuf(this))
  {
  }
  ~ozb_console_router() override { os_.rdbuf(original_); }
  ozb_console_router(const ozb_console_router&) = delete;
  ozb_console_router& operator=(const ozb_console_router&) = delete;

  //: Writes text to the replaced buffer and flushes it.
  void write_through(const std::string& text)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    original_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    original_->pubsync();
  }

 protected:
  int_type overflow(int_type c) override
  {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override
  {
    if (held_text)
    {
      // A stream whose buffer fails stays bad for every later write: text that cannot be held is
      // dropped instead.
      try
      {
        held_text->append(stream_, s, n);
      }
      catch (const std::bad_alloc&)
      {
      }
      return n;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return original_->sputn(s, n);
  }
  int sync() override
  {
    if (held_text)
      return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return original_->pubsync();
  }

 private:
  std::ostream& os_;
  const int stream_;
  std::mutex& mutex_;
  std::streambuf* const original_;
};

ozb_console_capture::ozb_console_capture()
  : out_(new ozb_console_router(std::cout, 0, mutex_)), err_(new ozb_console_router(std::cerr, 1, mutex_))
{
}

ozb_console_capture::~ozb_console_capture() = default;

void ozb_console_capture::write(const ozb_console_text& text)
{
  for (const auto& piece : text.pieces())
    (piece.first == 0 ? out_ : err_)->write_through(piece.second);
}

ozb_console_hold::ozb_console_hold(ozb_console_text* text) : previous_(held_text) { held_text = text; }

ozb_console_hold::~ozb_console_hold() { held_text = previous_; }
