#ifndef vul_sprintf_h_
#define vul_sprintf_h_
//:
// \file
// \brief A std::string built with a printf format: vul_sprintf("%f", 0.05) == "0.050000".

#include <ostream>
#include <string>

class vul_sprintf : public std::string
{
 public:
  //: Formats the arguments as the C library's printf does (output of any length).
  explicit vul_sprintf(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

  operator const char*() const { return c_str(); }
};

inline std::ostream& operator<<(std::ostream& os, const vul_sprintf& s)
{
  return os << static_cast<const std::string&>(s);
}

#endif // vul_sprintf_h_
