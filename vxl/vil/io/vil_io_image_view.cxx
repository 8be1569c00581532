#include "vil_io_image_view.h"

bool vil_io_view_fits_chunk(unsigned ni, unsigned nj, unsigned np, std::ptrdiff_t istep, std::ptrdiff_t jstep,
                            std::ptrdiff_t planestep, long offset, std::size_t n_elements)
{
  if (ni == 0 || nj == 0 || np == 0) return true;
  // Lowest and highest element reached, in 128-bit arithmetic so that no step can overflow.
  __int128 lo = offset, hi = offset;
  const __int128 spans[3] = {__int128(istep) * (ni - 1), __int128(jstep) * (nj - 1), __int128(planestep) * (np - 1)};
  for (__int128 s : spans) {
    if (s < 0)
      lo += s;
    else
      hi += s;
  }
  return lo >= 0 && hi < __int128(n_elements);
}
