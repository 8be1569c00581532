// Fuzz target: the model file read through a stream that cannot seek (a pipe), where the readers
// cannot ask how many bytes are left.
#include <cstddef>
#include <cstdint>
#include <istream>

#include <vsl/vsl_binary_io.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  orvane_fuzz::unseekable_buf buf(data, size);
  std::istream in(&buf);
  vsl_b_istream bfs(&in);
  orvane_fuzz::read_model(bfs);
  return 0;
}
