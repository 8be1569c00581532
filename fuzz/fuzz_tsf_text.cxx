// Fuzz target: the text form of the training-set description (".tsf"). A description that loads
// is written out again and must read back as the same description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include <trov_shape_model_data.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  trov_shape_model_data d;
  if (!d.load(orvane_fuzz::input_file(data, size, ".tsf")))
    return 0;
  const std::string copy = orvane_fuzz::scratch_file("_copy.tsf");
  if (!d.save(copy))
    return 0;
  trov_shape_model_data back;
  if (!back.load(copy) || back != d)
  {
    std::cerr << "fuzz_tsf_text: the description written does not read back as itself\n";
    std::abort();
  }
  return 0;
}
