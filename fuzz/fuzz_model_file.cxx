// Fuzz target: the model file (".qmd") read from a file, as the orvane program reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include <vsl/vsl_binary_io.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vsl_b_ifstream bfs(orvane_fuzz::input_file(data, size, ".qmd"));
  orvane_fuzz::read_model(bfs);
  return 0;
}
