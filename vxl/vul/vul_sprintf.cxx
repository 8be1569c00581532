/*
 * Formats into a 256-byte stack buffer; when vsnprintf reports a longer result, a second pass
 * through the va_copy writes into a heap buffer of exactly that size. On a formatting error the
 * string stays empty.
 */
#include <vul/vul_sprintf.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

vul_sprintf::vul_sprintf(const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0)
  {
    va_end(ap2);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small)
    assign(small, static_cast<std::size_t>(n));
  else
  {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
    assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(ap2);
}
