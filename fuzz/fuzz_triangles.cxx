// Fuzz target: triangulation files (".tri"), checked against a shape of 28 points as a triangles
// region checks them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <lirn_tri_vertices.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::vector<lirn_tri_vertices> triangles;
  if (!lirn_tri_vertices_io::load_the_tri(orvane_fuzz::input_file(data, size, ".tri"), triangles))
    return 0;
  lirn_tri_vertices_in_range(triangles, 28);
  lirn_min_point_index(triangles);
  lirn_max_point_index(triangles);
  return 0;
}
