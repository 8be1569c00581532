#ifndef orvane_tiff_private_tags_h_
#define orvane_tiff_private_tags_h_
// TIFF files that carry private tags, as files from scanners and cameras often do: libtiff knows
// nothing of tags 65000-65002 and warns about each of them while it reads the directory, then reads
// the image as without them.

#include <cstddef>
#include <cstdint>
#include <vector>

//: The classic TIFF file tiff (either byte order) with three more entries in its first directory:
//  tag 65000 (SHORT, 1 value: 7), tag 65001 (LONG, 1 value: 123456) and tag 65002 (SHORT, 2 values:
//  1 and 2), all held in the entries themselves. The enlarged directory is written at the end of the
//  file and the header points to it; the rest of the file is left where it is. Empty when tiff is no
//  classic TIFF file or its first directory does not lie inside it.
inline std::vector<unsigned char> orvane_tiff_with_private_tags(const std::vector<unsigned char>& tiff)
{
  const std::size_t n = tiff.size();
  if (n < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
    return {};
  const bool le = tiff[0] == 'I';
  auto get = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
      v |= std::uint32_t(tiff[at + std::size_t(le ? k : bytes - 1 - k)]) << (8 * k);
    return v;
  };
  std::vector<unsigned char> out(tiff);
  auto put_at = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
      out[at + std::size_t(le ? k : bytes - 1 - k)] = static_cast<unsigned char>(v >> (8 * k));
  };
  auto append = [&](std::uint32_t v, int bytes) {
    out.resize(out.size() + std::size_t(bytes));
    put_at(out.size() - std::size_t(bytes), v, bytes);
  };
  if (get(2, 2) != 42)
    return {};
  const std::size_t ifd = get(4, 4);
  if (ifd + 2 > n)
    return {};
  const std::size_t count = get(ifd, 2);
  if (ifd + 2 + 12 * count + 4 > n)
    return {};

  if (out.size() % 2)
    out.push_back(0);
  const std::size_t new_ifd = out.size();
  append(std::uint32_t(count + 3), 2);
  // The entries as they are (their tags ascend; the new ones come after all of them).
  out.insert(out.end(), tiff.begin() + std::ptrdiff_t(ifd + 2), tiff.begin() + std::ptrdiff_t(ifd + 2 + 12 * count));
  // tag, type (3 SHORT, 4 LONG), count, then the values left-justified in the entry's 4 bytes.
  append(65000, 2), append(3, 2), append(1, 4), append(7, 2), append(0, 2);
  append(65001, 2), append(4, 2), append(1, 4), append(123456, 4);
  append(65002, 2), append(3, 2), append(2, 4), append(1, 2), append(2, 2);
  append(get(ifd + 2 + 12 * count, 4), 4); // the next directory, as it was
  put_at(4, std::uint32_t(new_ifd), 4);
  return out;
}

#endif // orvane_tiff_private_tags_h_
