// Fuzz target: points files, through the three points readers (all the points of a 2-d set, a
// subset of them, and a 1-d set).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <trov_points_io_1d.h>
#include <trov_points_io_2d.h>
#include <trov_points_subset_io_2d.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string path = orvane_fuzz::input_file(data, size, ".pts");
  trov_points_io_2d all;
  all.loadPoints(path);
  trov_points_subset_io_2d subset(std::vector<unsigned>{3, 0, 7, 1});
  subset.loadPoints(path);
  trov_points_io_1d one;
  one.loadPoints(path);
  return 0;
}
