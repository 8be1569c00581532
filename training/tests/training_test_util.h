#ifndef training_test_util_h_
#define training_test_util_h_
// Small helpers shared by the tests of the training library.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace training_test
{
inline void write_file(const std::string& path, const std::string& text)
{
  std::ofstream f(path.c_str(), std::ios::binary);
  f << text;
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

//: Sets (or, with a null value, removes) an environment variable for the life of the object and
//  restores the previous state afterwards.
class scoped_env
{
 public:
  scoped_env(const char* name, const char* value) : name_(name)
  {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~scoped_env()
  {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};
} // namespace training_test

#endif // training_test_util_h_
