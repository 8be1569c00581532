#ifndef gasq_test_io_h_
#define gasq_test_io_h_
// Helpers for the record tests: bytes written through a binary stream, and a binary stream over
// given bytes.

#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include <vsl/vsl_binary_io.h>

//: Bytes of a record: what f writes to a fresh binary stream, less the stream header.
template <class F>
std::string gasq_record_bytes(F f)
{
  std::ostringstream buf(std::ios::out | std::ios::binary);
  {
    vsl_b_ostream bfs(&buf);
    f(bfs);
  }
  return buf.str().substr(vsl_b_ostream::header_length);
}

//: Bytes from a list of values 0..255.
inline std::string gasq_bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

//: The 8 little-endian bytes of a double.
inline std::string gasq_double_bytes(double x)
{
  unsigned char b[8];
  std::memcpy(b, &x, 8);
  return std::string(reinterpret_cast<const char*>(b), 8);
}

//: A binary input stream over a header and the given record bytes.
class gasq_record_reader
{
  std::istringstream buf_;
  std::unique_ptr<vsl_b_istream> bfs_;

 public:
  explicit gasq_record_reader(const std::string& record)
    : buf_(gasq_bytes({0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47}) + record, std::ios::in | std::ios::binary)
  {
    bfs_.reset(new vsl_b_istream(&buf_));
  }
  vsl_b_istream& bfs() { return *bfs_; }
  //: True when every byte has been read.
  bool at_end() { return buf_.peek() == std::char_traits<char>::eof(); }
};

#endif // gasq_test_io_h_
