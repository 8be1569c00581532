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
  // The corners of every plane are read: a view whose pixels reach outside its memory shows there
  // (the pixels of a view lie between its corners, whatever its steps).
  const vil_image_view<vxl_byte>& view = reader.image().image();
  unsigned sum = 0;
  if (view.ni() > 0 && view.nj() > 0)
    for (unsigned p = 0; p < view.nplanes(); ++p)
      sum += view(0, 0, p) + view(view.ni() - 1, 0, p) + view(0, view.nj() - 1, p) +
             view(view.ni() - 1, view.nj() - 1, p);
  volatile unsigned keep = sum;
  (void)keep;
  return 0;
}
