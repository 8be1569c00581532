// Fuzz target: the container records of the VXL layer. The first byte chooses the record (see
// fuzz_containers.h) and whether the stream can seek (a file) or not (a pipe); the rest is a vsl
// stream holding the record.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include "fuzz_containers.h"
#include "fuzz_support.h"

namespace
{
void read_record(unsigned kind, vsl_b_istream& is)
{
  orvane_fuzz::visit_container_kind(kind, [&](auto t) {
    typename decltype(t)::type value;
    vsl_b_read(is, value);
  });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const unsigned kind = data[0] >> 1;
  if (data[0] & 1)
  {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1), std::ios::binary);
    vsl_b_istream is(&in);
    read_record(kind, is);
  }
  else
  {
    orvane_fuzz::unseekable_buf buf(data + 1, size - 1);
    std::istream in(&buf);
    vsl_b_istream is(&in);
    read_record(kind, is);
  }
  return 0;
}
