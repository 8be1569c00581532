// Fuzz target: the text form of the training-set description (".tsf"). A description that loads
// is saved; the file saved must load and be written again as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <trov_shape_model_data.h>

#include "fuzz_support.h"

namespace
{
std::string text_of(const trov_shape_model_data& d)
{
  std::ostringstream out;
  d.write(out);
  return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  trov_shape_model_data d;
  if (!d.load(orvane_fuzz::input_file(data, size, ".tsf")))
    return 0;
  const std::string copy = orvane_fuzz::scratch_file("_copy.tsf");
  if (!d.save(copy))
    return 0;
  trov_shape_model_data back;
  if (!back.load(copy) || text_of(back) != text_of(d))
  {
    std::cerr << "fuzz_tsf_text: the description saved does not load back as itself\n";
    std::abort();
  }
  return 0;
}
