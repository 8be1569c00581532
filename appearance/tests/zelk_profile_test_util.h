#ifndef zelk_profile_test_util_h_
#define zelk_profile_test_util_h_
// Shared by the tests of the profiles region and the profile-set sampler: the registration they
// need, a parts file, and the record bytes of a profiles region written by hand.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <trov_add_all_loaders.h>

#include "zelk_named_test_util.h"
#include "zelk_test_util.h"

//: The shape library's and the appearance library's prototypes, once per process.
inline void zelk_register_profiles_once()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  trov_add_all_loaders();
  zelk_register_once();
}

//: Writes a parts file of one open boundary through the points first..last.
inline void zelk_write_line_parts(const std::string& path, int first, int last)
{
  std::ofstream f(path);
  f << "part \"line\" {\n  indices(" << first << ".." << last
    << ")\n  form open_boundary\n  point_density 1\n  smooth\n}\n";
}

//: A string record shorter than 64 characters and a polymorphic null pointer.
inline std::string zelk_null_ptr_bytes()
{
  return zelk_string_bytes("VSL_NULL_PTR");
}

//: The record of a std::vector<int> of small values (between -64 and 63), fewer than 64 of them.
inline std::string zelk_int_vector_bytes(std::initializer_list<int> v)
{
  std::string s = zelk_bytes({0x82, static_cast<int>(0x80 | v.size())});
  if (v.size() == 0)
    return s;
  // The fast form: a true flag, the number of bytes of the encoded values, then the values.
  s += zelk_bytes({0xFF, static_cast<int>(0x80 | v.size())});
  for (int i : v)
    s += zelk_bytes({0x80 | (i & 0x7F)});
  return s;
}

//: The record an object writes (its b_write), without the stream's header.
template <class T>
std::string zelk_record_of(const T& obj)
{
  return zelk_record_bytes([&](vsl_b_ostream& os) { obj.b_write(os); });
}

//: Reads a record into obj (its b_read); err receives what went to std::cerr. True when the
//  stream is good afterwards.
template <class T>
bool zelk_read_record(const std::string& record, T& obj, std::string& err)
{
  std::istringstream in(zelk_stream_with(record));
  vsl_b_istream is(&in);
  testing::internal::CaptureStderr();
  obj.b_read(is);
  err = testing::internal::GetCapturedStderr();
  return !!is;
}

#endif // zelk_profile_test_util_h_
