#ifndef vil_file_codec_h_
#define vil_file_codec_h_
// Helpers shared by the readers and writers of image files. Every reader works on the whole file
// held in memory and decodes straight into the memory of the view it returns.

#include <cstddef>
#include <cstdint>
#include <vector>
#include <vil/vil_image_view.h>

namespace vil_file_codec
{
//: Byte count of ni*nj*np samples of the given size, or false on overflow or when the count is
//  above limit.
inline bool sample_bytes(std::uint64_t ni, std::uint64_t nj, std::uint64_t np, std::uint64_t sample_size,
                         std::uint64_t limit, std::size_t& bytes)
{
  std::uint64_t n = 0;
  if (__builtin_mul_overflow(ni, nj, &n) || __builtin_mul_overflow(n, np, &n) ||
      __builtin_mul_overflow(n, sample_size, &n) || n > limit || n > std::uint64_t(PTRDIFF_MAX) / 2)
    return false;
  bytes = std::size_t(n);
  return true;
}

//: Decoded size that any compressed file may describe, however small it is: valid files compress
//  far better than any fixed ratio allows (a flat 4000 x 3000 colour JPEG takes about a hundred
//  bytes, a scanned fax page a few kilobytes).
const std::uint64_t any_ratio_bytes = std::uint64_t(256) << 20;

//: Largest decoded size accepted for a compressed stream of n bytes: any_ratio_bytes, or ratio
//  times n (saturating) when that is more. Above any_ratio_bytes the ratio guards against
//  decompression bombs.
inline std::uint64_t expansion_limit(std::size_t n, std::uint64_t ratio)
{
  std::uint64_t r = 0;
  if (__builtin_mul_overflow(std::uint64_t(n), ratio, &r)) return UINT64_MAX;
  return r > any_ratio_bytes ? r : any_ratio_bytes;
}

//: A new view of ni x nj pixels with np interleaved planes (istep np, planestep 1); one plane is
//  stored as usual.
template <class T>
inline vil_image_view<T> new_interleaved(unsigned ni, unsigned nj, unsigned np)
{
  return np > 1 ? vil_image_view<T>(ni, nj, 1, np) : vil_image_view<T>(ni, nj, 1);
}

//: The pixels of view as interleaved rows (plane fastest), in data; returns a pointer to the
//  first row, which is the view's own memory when it is already laid out that way.
template <class T>
inline const T* interleaved_rows(const vil_image_view<T>& view, std::vector<T>& data)
{
  const unsigned ni = view.ni(), nj = view.nj(), np = view.nplanes();
  const bool packed = view.istep() == std::ptrdiff_t(np) && view.jstep() == std::ptrdiff_t(ni) * np &&
                      (np == 1 || view.planestep() == 1);
  if (packed) return view.top_left_ptr();
  data.resize(std::size_t(ni) * nj * np);
  T* d = data.data();
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i)
      for (unsigned p = 0; p < np; ++p) *d++ = view(i, j, p);
  return data.data();
}
} // namespace vil_file_codec

#endif // vil_file_codec_h_
