#ifndef trov_test_util_h_
#define trov_test_util_h_
// Small helpers shared by the tests of the shape library.

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "../trov_points_1d.h"
#include "../trov_points_2d.h"

inline vnl_vector<double> trov_vec(std::initializer_list<double> v)
{
  vnl_vector<double> r(v.size());
  unsigned i = 0;
  for (double d : v)
    r[i++] = d;
  return r;
}

//: A 2-d set from a list of (x, y) points.
inline trov_points_2d trov_pts2(std::initializer_list<std::pair<double, double>> pts)
{
  vnl_vector<double> v(2 * pts.size());
  const std::size_t n = pts.size();
  std::size_t i = 0;
  for (const auto& p : pts) {
    v[i] = p.first;
    v[n + i] = p.second;
    ++i;
  }
  trov_points_2d r;
  r.set(v);
  return r;
}

inline trov_points_1d trov_pts1(std::initializer_list<double> v)
{
  trov_points_1d r;
  r.set(trov_vec(v));
  return r;
}

//: Bytes of a binary stream after its 6-byte header.
template <class F>
std::string trov_record_bytes(F write)
{
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    write(bos);
  }
  return oss.str().substr(6);
}

//: A whole binary stream (with its header) holding the given record bytes.
inline std::string trov_stream_with(const std::string& record)
{
  return std::string("\x01\x00\x4E\x2C\x2B\x47", 6) + record;
}

//: Bytes from a list of values 0..255.
inline std::string trov_bytes(std::initializer_list<int> b)
{
  std::string s;
  for (int c : b)
    s.push_back(static_cast<char>(c));
  return s;
}

//: The 8 little-endian bytes of a double.
inline std::string trov_double_bytes(double d)
{
  unsigned char b[8];
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&d);
  for (int i = 0; i < 8; ++i)
    b[i] = p[i];  // the build hosts are little-endian
  return std::string(reinterpret_cast<const char*>(b), 8);
}

//: The record of a string (its length below 64 as one byte).
inline std::string trov_string_bytes(const std::string& s)
{
  return std::string(1, static_cast<char>(0x80 | s.size())) + s;
}

//: The record of a vnl_vector<double> of fewer than 64 values.
inline std::string trov_vector_bytes(const vnl_vector<double>& v)
{
  std::string s = trov_bytes({0x82, static_cast<int>(0x80 | v.size())});
  if (v.size() == 0)
    return s;
  s += trov_bytes({0xFF});
  for (unsigned i = 0; i < v.size(); ++i)
    s += trov_double_bytes(v[i]);
  return s;
}

//: What the read of record (after a stream header) by read(is) writes to the error stream; bad is
//  set to whether the stream ends in its bad state.
template <class F>
std::string trov_read_reporting(const std::string& record, F read, bool& bad)
{
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  read(is);
  const std::string err = testing::internal::GetCapturedStderr();
  bad = is.is().bad();
  return err;
}

//: The record written by x.b_write.
template <class T>
std::string trov_record_of(const T& x)
{
  return trov_record_bytes([&](vsl_b_ostream& os) { x.b_write(os); });
}

#endif // trov_test_util_h_
