// Fuzz target: image files, through the byte image reader that the training sets use. The colour
// mode (as loaded, grey, colour) follows from the input's length, so every mode is exercised.
#include <cstddef>
#include <cstdint>

#include <trov_byte_image_2d_io.h>
#include <vil/vil_image_view.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  trov_byte_image_2d_io reader;
  const int modes[] = {0, 1, 3};
  reader.set_colour(modes[size % 3]);
  if (!reader.loadTheImage(orvane_fuzz::input_file(data, size, ".img"), ""))
    return 0;
  // Every pixel of the view is read once, so that a view reaching outside its memory shows.
  const vil_image_view<vxl_byte>& view = reader.image().image();
  unsigned sum = 0;
  for (unsigned p = 0; p < view.nplanes(); ++p)
    for (unsigned j = 0; j < view.nj(); ++j)
      for (unsigned i = 0; i < view.ni(); ++i)
        sum += view(i, j, p);
  volatile unsigned keep = sum;
  (void)keep;
  return 0;
}
