// Fuzz target: parts files (".parts"), read as a training set restricted to its parts reads them
// (the parts renumbered densely), then turned into the subset of points they use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <trov_parts.h>
#include <trov_parts_file.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::string path = orvane_fuzz::input_file(data, size, ".parts");
  path.resize(path.size() - 6);
  trov_parts parts;
  if (!trov_read_tsf_parts(parts, "", path, true, false, false))
    return 0;
  std::vector<unsigned> subset;
  parts.point_subset(subset);
  return 0;
}
