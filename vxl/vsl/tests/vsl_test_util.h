#ifndef vsl_test_util_h_
#define vsl_test_util_h_
// Helpers for the vsl tests: hand-written byte strings and streams holding them.

#include <initializer_list>
#include <sstream>
#include <streambuf>
#include <string>

#include <vsl/vsl_binary_io.h>

// The 6-byte stream header.
inline std::string vsl_header() { return std::string("\x01\x00\x4e\x2c\x2b\x47", 6); }

// A byte string from a list of byte values.
inline std::string bytes(std::initializer_list<int> b)
{
  std::string s;
  for (int v : b)
    s += static_cast<char>(v);
  return s;
}

// Writes records through f to a fresh stream and returns the bytes after the header.
template <class F>
std::string record_bytes(F f)
{
  std::ostringstream ss;
  vsl_b_ostream os(&ss);
  f(os);
  return ss.str().substr(6);
}

// An input stream holding the header followed by the given bytes.
struct vsl_test_input
{
  std::istringstream ss;
  vsl_b_istream is;
  explicit vsl_test_input(const std::string& body) : ss(vsl_header() + body), is(&ss) {}
};

// A stream buffer that reads from a string but cannot seek (like a pipe).
class unseekable_buf : public std::streambuf
{
 public:
  explicit unseekable_buf(const std::string& data) : data_(data)
  {
    char* p = &data_[0];
    setg(p, p, p + data_.size());
  }

 protected:
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }

 private:
  std::string data_;
};

struct vsl_unseekable_input
{
  unseekable_buf buf;
  std::istream in;
  vsl_b_istream is;
  explicit vsl_unseekable_input(const std::string& body) : buf(vsl_header() + body), in(&buf), is(&in) {}
};

// Hex text of a byte string, for readable failure messages.
inline std::string hex(const std::string& s)
{
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s)
  {
    if (!out.empty())
      out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

#endif // vsl_test_util_h_
