#ifndef ozb_bytes_h_
#define ozb_bytes_h_
// Test helpers for binary records: bytes written out by hand, and streams over them.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

#include <vsl/vsl_binary_io.h>

//: The given byte values as a string.
inline std::string ozb_bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values)
    s += static_cast<char>(static_cast<unsigned char>(v));
  return s;
}

//: The eight little-endian IEEE bytes of x.
inline std::string ozb_le_double(double x)
{
  std::uint64_t u;
  std::memcpy(&u, &x, 8);
  std::string s;
  for (int i = 0; i < 8; ++i)
    s += static_cast<char>((u >> (8 * i)) & 0xFF);
  return s;
}

//: The header that starts every binary stream.
inline std::string ozb_stream_header()
{
  return ozb_bytes({0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47});
}

//: The record vsl_b_write gives for t, without the stream header.
template <class T>
std::string ozb_record_of(const T& t)
{
  std::ostringstream os(std::ios::out | std::ios::binary);
  {
    vsl_b_ostream bos(&os);
    vsl_b_write(bos, t);
  }
  return os.str().substr(ozb_stream_header().size());
}

//: A binary input stream over the given record (the header is added in front).
struct ozb_istream_of
{
  explicit ozb_istream_of(const std::string& record)
      : ss(ozb_stream_header() + record, std::ios::in | std::ios::binary), bis(&ss)
  {
  }
  //: True when everything has been read.
  bool at_end() { return ss.peek() == std::char_traits<char>::eof(); }

  std::istringstream ss;
  vsl_b_istream bis;
};

#endif // ozb_bytes_h_
