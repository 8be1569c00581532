#ifndef zelk_model_test_io_h_
#define zelk_model_test_io_h_
// Helpers for the record tests of the model classes: the bytes a writer produces, byte strings
// written out by hand, and a binary input stream over given record bytes.

#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <vsl/vsl_binary_io.h>

//: Bytes of a record: what f writes to a fresh binary stream, less the stream header.
template <class F>
std::string zelk_record_bytes(F f)
{
  std::ostringstream buf(std::ios::out | std::ios::binary);
  {
    vsl_b_ostream bfs(&buf);
    f(bfs);
  }
  return buf.str().substr(vsl_b_ostream::header_length);
}

//: Bytes from a list of values 0..255.
inline std::string zelk_bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

//: The eight little-endian bytes of a double.
inline std::string zelk_double_bytes(double x)
{
  unsigned char b[8];
  std::memcpy(b, &x, 8);
  std::string s;
  // Stored little-endian whatever the host; the test machines are little-endian.
  for (int i = 0; i < 8; ++i)
    s.push_back(static_cast<char>(b[i]));
  return s;
}

//: A string record: its length (single byte, lengths below 64) and its characters.
inline std::string zelk_string_bytes(const std::string& text)
{
  std::string s;
  s.push_back(static_cast<char>(0x80 | text.size()));
  return s + text;
}

//: The stream header of every binary stream.
inline std::string zelk_stream_header()
{
  return zelk_bytes({0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47});
}

//: A binary input stream over a header and the given record bytes.
class zelk_record_reader
{
  std::istringstream buf_;
  std::unique_ptr<vsl_b_istream> bfs_;

 public:
  explicit zelk_record_reader(const std::string& record)
    : buf_(zelk_stream_header() + record, std::ios::in | std::ios::binary)
  {
    bfs_.reset(new vsl_b_istream(&buf_));
  }
  vsl_b_istream& bfs() { return *bfs_; }
  //: True when every byte has been read.
  bool at_end() { return buf_.peek() == std::char_traits<char>::eof(); }
};

//: What reading record with read(bfs) writes to the error stream; bad is set to whether the stream
//  ends in its bad state.
template <class F>
std::string zelk_read_reporting(const std::string& record, F read, bool& bad)
{
  zelk_record_reader r(record);
  testing::internal::CaptureStderr();
  read(r.bfs());
  const std::string err = testing::internal::GetCapturedStderr();
  bad = r.bfs().is().bad();
  return err;
}

#endif // zelk_model_test_io_h_
