#ifndef ozb_capture_h_
#define ozb_capture_h_
// Test helper: collects what is written to a standard stream while it lives.

#include <iostream>
#include <sstream>
#include <string>

class ozb_capture
{
 public:
  explicit ozb_capture(std::ostream& os) : os_(os), old_(os.rdbuf(text_.rdbuf())) {}
  ~ozb_capture() { os_.rdbuf(old_); }
  ozb_capture(const ozb_capture&) = delete;
  ozb_capture& operator=(const ozb_capture&) = delete;

  std::string str() const { return text_.str(); }

 private:
  std::ostream& os_;
  std::ostringstream text_;
  std::streambuf* old_;
};

#endif // ozb_capture_h_
