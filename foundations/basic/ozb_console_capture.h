#ifndef ozb_console_capture_h_
#define ozb_console_capture_h_
//:
// \file
// \brief Console text of work done on several threads, held per piece of work and written out
// later in the order a loop on one thread would have written it.

#include <ios>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

//: Text written to std::cout (stream 0) and std::cerr (stream 1), in the order written.
class ozb_console_text
{
 public:
  void append(int stream, const char* s, std::streamsize n);
  bool empty() const { return pieces_.empty(); }
  void clear() { pieces_.clear(); }
  const std::vector<std::pair<int, std::string>>& pieces() const { return pieces_; }

 private:
  std::vector<std::pair<int, std::string>> pieces_;
};

class ozb_console_router;

//: While it lives, the buffers of std::cout and std::cerr are replaced: what a thread writes while
// it holds an ozb_console_text (ozb_console_hold) goes into that text; what other threads write
// goes to the console, one write at a time. The replacement is unbuffered, so that threads share
// no buffer. Text that cannot be held for lack of memory is dropped; the streams stay good. Made
// and destroyed on the thread that writes the held texts out, while no other thread writes.
class ozb_console_capture
{
 public:
  ozb_console_capture();
  ~ozb_console_capture();
  ozb_console_capture(const ozb_console_capture&) = delete;
  ozb_console_capture& operator=(const ozb_console_capture&) = delete;

  //: Writes text to the console (the buffers replaced), piece by piece in its order, each flushed.
  void write(const ozb_console_text& text);

 private:
  std::mutex mutex_;
  std::unique_ptr<ozb_console_router> out_;
  std::unique_ptr<ozb_console_router> err_;
};

//: While it lives, what the calling thread writes to std::cout and std::cerr under an
// ozb_console_capture goes into text (null: to the console).
class ozb_console_hold
{
 public:
  explicit ozb_console_hold(ozb_console_text* text);
  ~ozb_console_hold();
  ozb_console_hold(const ozb_console_hold&) = delete;
  ozb_console_hold& operator=(const ozb_console_hold&) = delete;

 private:
  ozb_console_text* previous_;
};

#endif // ozb_console_capture_h_
