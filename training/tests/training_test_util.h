#ifndef training_test_util_h_
#define training_test_util_h_
// Small helpers shared by the tests of the training library.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fenk_image_2d_of.h>
#include <orvane_scoped_env.h>
#include <vsl/vsl_binary_io.h>

namespace training_test
{
inline void write_file(const std::string& path, const std::string& text)
{
  std::ofstream f(path.c_str(), std::ios::binary);
  f << text;
}

//: Files that are not regular files, made in the working directory under the given stem: a FIFO
//  without a writer (opening it for reading would wait for ever), a link to /dev/zero (a file that
//  never ends and holds no white space) and a directory. Each entry: what it is, its path.
inline std::vector<std::pair<std::string, std::string>> special_files(const std::string& stem)
{
  const std::string fifo = stem + "_fifo", zero = stem + "_zero", dir = stem + "_dir";
  std::remove(fifo.c_str());
  std::remove(zero.c_str());
  ::mkfifo(fifo.c_str(), 0644);
  if (::symlink("/dev/zero", zero.c_str()) != 0)
    std::remove(zero.c_str());
  ::mkdir(dir.c_str(), 0755);
  return {{"FIFO", fifo}, {"/dev/zero", zero}, {"directory", dir}};
}

inline std::string read_file(const std::string& path)
{
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

//: Encoders of the binary stream's basic forms, written from the format's rules, for records
//  written out by hand.
struct bytes
{
  std::string b;
  bytes& raw(unsigned char c)
  {
    b += static_cast<char>(c);
    return *this;
  }
  //: Signed arbitrary-length integer (short, int, long).
  bytes& sint(long long v)
  {
    while (v > 63 || v < -64) {
      raw(static_cast<unsigned char>(v & 0x7f));
      v >>= 7;
    }
    return raw(static_cast<unsigned char>((v & 0x7f) | 0x80));
  }
  //: Unsigned arbitrary-length integer (unsigned, sizes).
  bytes& uint(unsigned long long v)
  {
    while (v > 127) {
      raw(static_cast<unsigned char>(v & 0x7f));
      v >>= 7;
    }
    return raw(static_cast<unsigned char>(v | 0x80));
  }
  bytes& str(const std::string& s)
  {
    sint(static_cast<short>(s.size()));
    b += s;
    return *this;
  }
  bytes& dbl(double d)
  {
    unsigned char c[8];
    std::memcpy(c, &d, 8);  // little-endian host
    for (unsigned char x : c)
      raw(x);
    return *this;
  }
  bytes& flag(bool v) { return raw(v ? 0xff : 0x00); }
  //: A list of strings: short 2, the count, and when not empty flag false and the strings.
  bytes& list(const std::vector<std::string>& l)
  {
    sint(2).uint(l.size());
    if (!l.empty()) {
      raw(0x00);
      for (const std::string& s : l)
        str(s);
    }
    return *this;
  }
  //: A std::vector<int> record: short 2, the count, and when not empty flag true, the byte count
  //  of the encoded values and the values.
  bytes& ints(const std::vector<int>& v)
  {
    sint(2).uint(v.size());
    if (!v.empty()) {
      bytes values;
      for (int x : v)
        values.sint(x);
      flag(true).uint(values.b.size());
      b += values.b;
    }
    return *this;
  }
  //: A vnl_vector<double> record: short 2, the size, and when not empty flag true and the values.
  bytes& dvec(const std::vector<double>& v)
  {
    sint(2).uint(v.size());
    if (!v.empty()) {
      flag(true);
      for (double d : v)
        dbl(d);
    }
    return *this;
  }
  //: A vnl_matrix<double> record of r rows and c columns, values row by row.
  bytes& dmat(unsigned r, unsigned c, const std::vector<double>& v)
  {
    sint(2).uint(r).uint(c);
    if (r * c != 0) {
      flag(true);
      for (double d : v)
        dbl(d);
    }
    return *this;
  }
  bytes& modes(int mn, int mx, double prop) { return sint(1).sint(mn).sint(mx).dbl(prop); }
};

//: A whole binary stream (with its 6-byte header) holding the given record bytes.
inline std::string stream_with(const std::string& record)
{
  return std::string("\x01\x00\x4E\x2C\x2B\x47", 6) + record;
}

//: The record an object writes with b_write, without the stream header.
template <class T>
std::string record_of(const T& x)
{
  std::ostringstream os;
  {
    vsl_b_ostream bfs(&os);
    x.b_write(bfs);
  }
  return os.str().substr(6);
}

//: Reads a record (the stream header is added) into x with b_read. Returns whether the stream is
//  still good; what went to the error stream is kept in err when given.
template <class T>
bool read_record_into(T& x, const std::string& record, std::string* err = nullptr)
{
  std::istringstream is(stream_with(record));
  vsl_b_istream bfs(&is);
  testing::internal::CaptureStderr();
  x.b_read(bfs);
  const std::string e = testing::internal::GetCapturedStderr();
  if (err)
    *err = e;
  return !!bfs;
}

//: Writes p as a pointer record and reads it back through the loader of Base; null when the
//  stream went bad.
template <class Base>
std::unique_ptr<Base> pointer_round_trip(const Base* p)
{
  std::ostringstream os;
  {
    vsl_b_ostream bfs(&os);
    vsl_b_write(bfs, p);
  }
  std::istringstream is(os.str());
  vsl_b_istream bfs(&is);
  Base* r = nullptr;
  vsl_b_read(bfs, r);
  std::unique_ptr<Base> owned(r);
  if (!bfs)
    owned.reset();
  return owned;
}

//: The value 100 p + 10 x + y of ramp_image at (x, y) in plane p.
inline double ramp(double x, double y, unsigned p) { return 100.0 * p + 10.0 * x + y; }

//: An image whose plane p holds 100 p + 10 i + j at pixel (i, j): bilinear interpolation
//  reproduces ramp() at any position inside it.
template <class T>
fenk_image_2d_of<T> ramp_image(unsigned ni, unsigned nj, unsigned np)
{
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = T(ramp(i, j, p));
  return im;
}

//: Sets (or, with a null value, removes) an environment variable for the life of the object.
using scoped_env = orvane_scoped_env;
} // namespace training_test

#endif // training_test_util_h_
