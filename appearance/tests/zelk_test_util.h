#ifndef zelk_test_util_h_
#define zelk_test_util_h_
// Small helpers shared by the tests of the sampling classes.

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <ozb_chord.h>
#include <trov_points_2d.h>

//: A 2-d set from a list of (x, y) points.
inline trov_points_2d zelk_pts(std::initializer_list<std::pair<double, double>> pts)
{
  std::vector<vgl_point_2d<double>> p;
  for (const auto& q : pts)
    p.push_back(vgl_point_2d<double>(q.first, q.second));
  trov_points_2d r;
  r.set_vgl_points(p);
  return r;
}

inline trov_points_2d zelk_pts(const std::vector<vgl_point_2d<double>>& p)
{
  trov_points_2d r;
  r.set_vgl_points(p);
  return r;
}

//: A stream of the given record bytes behind the 6-byte header of a binary stream.
inline std::string zelk_stream_with(const std::string& record)
{
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
  }
  return oss.str() + record;
}

//: Bytes of a binary stream after its header.
template <class F>
std::string zelk_record_bytes(F write)
{
  std::ostringstream oss;
  std::size_t header = 0;
  {
    vsl_b_ostream bos(&oss);
    header = oss.str().size();
    write(bos);
  }
  return oss.str().substr(header);
}

//: Bytes from a list of values 0..255.
inline std::string zelk_bytes(std::initializer_list<int> b)
{
  std::string s;
  for (int c : b)
    s.push_back(static_cast<char>(c));
  return s;
}

//: The little-endian bytes of a double or a float (the build hosts are little-endian).
inline std::string zelk_double_bytes(double d)
{
  char b[8];
  std::memcpy(b, &d, 8);
  return std::string(b, 8);
}

inline std::string zelk_float_bytes(float f)
{
  char b[4];
  std::memcpy(b, &f, 4);
  return std::string(b, 4);
}

//: The record of a string shorter than 64 characters.
inline std::string zelk_string_bytes(const std::string& s)
{
  return std::string(1, static_cast<char>(0x80 | s.size())) + s;
}

//: The record of a vnl_vector<double> of fewer than 64 values.
inline std::string zelk_vector_bytes(std::initializer_list<double> v)
{
  std::string s = zelk_bytes({0x82, static_cast<int>(0x80 | v.size())});
  if (v.size() == 0)
    return s;
  s += zelk_bytes({0xFF});
  for (double d : v)
    s += zelk_double_bytes(d);
  return s;
}

//: The pixels of the chords in sample order: from the last chord to the first, each left to right.
inline std::vector<std::pair<int, int>> zelk_pixels_in_sample_order(const std::vector<ozb_chord>& chords)
{
  std::vector<std::pair<int, int>> p;
  for (std::size_t c = chords.size(); c-- > 0;)
    for (int x = chords[c].start_x(); x <= chords[c].end_x(); ++x)
      p.push_back({x, chords[c].y()});
  return p;
}

#endif // zelk_test_util_h_
