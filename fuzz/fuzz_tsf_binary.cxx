// Fuzz target: the binary form of the training-set description (a vsl stream holding one
// record). A description that reads is written again; what is written must read back and be
// written again as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <trov_shape_model_data.h>
#include <vsl/vsl_binary_io.h>

namespace
{
// The stream (header included) that the description's writer makes.
std::string record_of(const trov_shape_model_data& d)
{
  std::ostringstream out(std::ios::binary);
  {
    vsl_b_ostream bos(&out);
    d.b_write(bos);
  }
  return out.str();
}

// Reads one description from the stream bytes; false when the record or the stream fails.
bool read_from(const std::string& bytes, trov_shape_model_data& d)
{
  std::istringstream in(bytes, std::ios::binary);
  vsl_b_istream bfs(&in);
  const bool read = d.b_read(bfs);
  return read && !(!bfs);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  trov_shape_model_data d;
  if (!read_from(std::string(reinterpret_cast<const char*>(data), size), d))
    return 0;
  const std::string written = record_of(d);
  trov_shape_model_data back;
  if (!read_from(written, back) || record_of(back) != written)
  {
    std::cerr << "fuzz_tsf_binary: the record written does not read back as itself\n";
    std::abort();
  }
  return 0;
}
