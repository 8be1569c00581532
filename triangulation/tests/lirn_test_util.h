#ifndef lirn_test_util_h_
#define lirn_test_util_h_
// Small helpers shared by the tests of the triangulation library.

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vsl/vsl_binary_io.h>

//: A string of the given byte values.
inline std::string lirn_bytes(std::initializer_list<int> b)
{
  std::string s;
  for (int c : b)
    s.push_back(static_cast<char>(c));
  return s;
}

//: The 6-byte header of every binary stream.
inline std::string lirn_header() { return lirn_bytes({0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47}); }

//: The bytes of the record of x, after the stream header.
template <class T>
std::string lirn_record_of(const T& x)
{
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    vsl_b_write(bos, x);
  }
  return oss.str().substr(6);
}

//: A 4-byte little-endian float.
inline std::string lirn_float_bytes(float f)
{
  unsigned char b[4];
  static_assert(sizeof(float) == 4, "4-byte floats");
  std::memcpy(b, &f, 4);
  return std::string(reinterpret_cast<const char*>(b), 4);
}

inline std::vector<vgl_point_2d<double>> lirn_pts(std::initializer_list<std::pair<double, double>> p)
{
  std::vector<vgl_point_2d<double>> r;
  for (const auto& q : p)
    r.push_back(vgl_point_2d<double>(q.first, q.second));
  return r;
}

inline void lirn_write_file(const std::string& path, const std::string& text)
{
  std::ofstream ofs(path.c_str(), std::ios::binary | std::ios::trunc);
  ofs << text;
}

inline std::string lirn_read_file(const std::string& path)
{
  std::ifstream ifs(path.c_str(), std::ios::binary);
  std::ostringstream oss;
  oss << ifs.rdbuf();
  return oss.str();
}

#endif // lirn_test_util_h_
