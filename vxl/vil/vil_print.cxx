/*
 * Formats single pixel values for vil_print_all. Integer values become fixed-width text through
 * snprintf into a local buffer, and floating values go straight to the stream.
 */
#include "vil_print.h"

#include <cstdio>
#include <ostream>

namespace
{
void put(std::ostream& os, const char* text) { os << text; }
} // namespace

void vil_print_value(std::ostream& os, const vxl_byte& value)
{
  char buf[8];
  // Width 3 right-aligns: 7 prints as two blanks then 7, and -5 as one blank then -5.
  std::snprintf(buf, sizeof buf, "%3d", int(value));
  put(os, buf);
}

void vil_print_value(std::ostream& os, const vxl_sbyte& value)
{
  char buf[8];
  std::snprintf(buf, sizeof buf, "%3d", int(value));
  put(os, buf);
}

void vil_print_value(std::ostream& os, const vxl_uint_16& value)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05u", unsigned(value));
  put(os, buf);
}

void vil_print_value(std::ostream& os, const vxl_int_16& value)
{
  char buf[16];
  const int v = value;
  // The sign goes first and the magnitude is zero-padded, so -42 prints as -00042 and 42 as a
  // blank then 00042.
  std::snprintf(buf, sizeof buf, "%c%05d", v < 0 ? '-' : ' ', v < 0 ? -v : v);
  put(os, buf);
}

void vil_print_value(std::ostream& os, const vxl_uint_32& value)
{
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08lu", static_cast<unsigned long>(value));
  put(os, buf);
}

void vil_print_value(std::ostream& os, const vxl_int_32& value)
{
  char buf[24];
  // Widening to long long lets -v hold the magnitude of the smallest 32-bit value, 2147483648.
  const long long v = value;
  std::snprintf(buf, sizeof buf, "%c%08lld", v < 0 ? '-' : ' ', v < 0 ? -v : v);
  put(os, buf);
}

void vil_print_value(std::ostream& os, const bool& value) { os << (value ? '1' : '0'); }

void vil_print_value(std::ostream& os, const float& value) { os << value; }

void vil_print_value(std::ostream& os, const double& value) { os << value; }
