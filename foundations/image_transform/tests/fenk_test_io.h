#ifndef fenk_test_io_h_
#define fenk_test_io_h_
// Helpers for the record tests: the bytes a record writes, and a binary input stream over
// given record bytes.

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include <vsl/vsl_binary_io.h>

//: Bytes that f writes to a fresh binary stream, less the 6-byte stream header.
template <class F>
std::string fenk_record_bytes(F f)
{
  std::ostringstream buf(std::ios::out | std::ios::binary);
  {
    vsl_b_ostream bfs(&buf);
    f(bfs);
  }
  return buf.str().substr(6);
}

//: Bytes from a list of values 0..255.
inline std::string fenk_bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

//: A binary input stream over the stream header and the given record bytes.
class fenk_record_reader
{
  std::istringstream buf_;
  std::unique_ptr<vsl_b_istream> bfs_;

 public:
  explicit fenk_record_reader(const std::string& record)
    : buf_(fenk_bytes({0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47}) + record, std::ios::in | std::ios::binary)
  {
    bfs_.reset(new vsl_b_istream(&buf_));
  }
  vsl_b_istream& bfs() { return *bfs_; }
  //: True when every byte has been read.
  bool at_end() { return buf_.peek() == std::char_traits<char>::eof(); }
};

//: Hex form of bytes, for readable failure messages.
inline std::string fenk_hex(const std::string& s)
{
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s)
  {
    if (!h.empty()) h.push_back(' ');
    h.push_back(d[c >> 4]);
    h.push_back(d[c & 15]);
  }
  return h;
}

#endif // fenk_test_io_h_
