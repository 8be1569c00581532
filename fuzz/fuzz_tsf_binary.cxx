// Fuzz target: the binary form of the training-set description (a vsl stream holding one
// record). A description that reads is written again and must read back as the same description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <trov_shape_model_data.h>
#include <vsl/vsl_binary_io.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  vsl_b_istream bfs(&in);
  trov_shape_model_data d;
  if (!d.b_read(bfs) || !bfs)
    return 0;
  std::ostringstream out(std::ios::binary);
  {
    vsl_b_ostream bos(&out);
    d.b_write(bos);
  }
  std::istringstream again(out.str(), std::ios::binary);
  vsl_b_istream bfs2(&again);
  trov_shape_model_data back;
  if (!back.b_read(bfs2) || !bfs2 || back != d)
  {
    std::cerr << "fuzz_tsf_binary: the record written does not read back as itself\n";
    std::abort();
  }
  return 0;
}
