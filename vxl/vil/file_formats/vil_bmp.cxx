/*
 * Reads and writes BMP files held in memory. Decoding parses the 14-byte file header and then
 * either a 12-byte core header or an info header of at least 40 bytes. It sets channel masks for
 * 16- and 32-bit pixels, or reads a palette for 1-, 4- and 8-bit pixels. It checks every size
 * through sample_bytes, then unpacks each padded row into interleaved bytes. Encoding writes a
 * 40-byte header, a grey ramp palette for one plane, and the rows bottom-up, each padded to four
 * bytes.
 */
#include "vil_bmp.h"

#include <cstdint>
#include <cstring>
#include <vil/file_formats/vil_file_codec.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

namespace
{
// Values are little-endian, low byte first: the bytes 0x34 0x12 read as 0x1234.
std::uint32_t u16(const unsigned char* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t u32(const unsigned char* p) { return u16(p) | (u16(p + 2) << 16); }
// Reinterpreting the value as signed lets a stored height of 0xFFFFFF9C read as -100, which marks
// a top-down image.
std::int32_t i32(const unsigned char* p) { return std::int32_t(u32(p)); }

void put16(std::vector<unsigned char>& out, std::uint32_t v)
{
  out.push_back(static_cast<unsigned char>(v & 0xff));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// A colour channel described by a bit mask, scaled to 0..255.
struct channel
{
  unsigned shift = 0;
  std::uint32_t max = 0;
  // The mask's trailing zero bits become shift and the remaining bits become max. For 0x03e0,
  // shift is 5 and max is 0x1f.
  explicit channel(std::uint32_t mask)
  {
    // A zero mask leaves max at 0, so operator() yields 0 for that channel.
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    max = mask;
  }
  vxl_byte operator()(std::uint32_t v) const
  {
    if (!max) return 0;
    const std::uint64_t c = (v >> shift) & max;
    // This rounds to the nearest level in 0..255. A 5-bit value of 16 gives (16*255 + 15)/31 =
    // 132. The 64-bit product cannot overflow even for 32-bit masks.
    return vxl_byte((c * 255 + max / 2) / max);
  }
};

const unsigned BI_RGB = 0, BI_BITFIELDS = 3;
} // namespace

bool vil_bmp_probe(const unsigned char* data, std::size_t n)
{
  // 26 bytes cover the file header plus the width, height and bit count of a core header.
  return n >= 26 && data[0] == 'B' && data[1] == 'M';
}

vil_image_view_base_sptr vil_bmp_decode(const unsigned char* data, std::size_t n)
{
  if (!vil_bmp_probe(data, n)) return nullptr;
  const std::uint32_t off_bits = u32(data + 10);
  const std::uint32_t header_size = u32(data + 14);
  // n - 14 cannot wrap, because the probe guarantees n >= 26. The whole header must lie inside the
  // file.
  if (header_size < 12 || header_size > n - 14) return nullptr;
  const unsigned char* h = data + 14;
  std::int64_t width, height;
  unsigned bit_count, compression = BI_RGB, palette_entry = 4;
  std::uint32_t colours_used = 0;
  // Core headers hold 16-bit sizes and 3-byte palette entries. Longer headers hold signed 32-bit
  // sizes and 4-byte entries.
  if (header_size == 12) {
    width = u16(h + 4);
    height = std::int16_t(u16(h + 6));
    bit_count = u16(h + 10);
    palette_entry = 3;
  }
  else {
    if (header_size < 40) return nullptr;
    width = i32(h + 4);
    height = i32(h + 8);
    bit_count = u16(h + 14);
    compression = u32(h + 16);
    colours_used = u32(h + 32);
  }
  // A negative height means the top row is stored first, and nj is its magnitude.
  if (width <= 0 || height == 0 || width > 0x7fffffff || height < -0x7fffffff) return nullptr;
  const bool top_down = height < 0;
  const std::uint64_t ni = std::uint64_t(width), nj = std::uint64_t(top_down ? -height : height);

  // Bit masks of 16- and 32-bit images.
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t after_header = 14 + std::size_t(header_size);
  if (compression == BI_BITFIELDS) {
    if (bit_count != 16 && bit_count != 32) return nullptr;
    // Headers of 52 bytes or more carry the masks at offsets 40, 44 and 48. A shorter header is
    // followed by them, so the palette starts 12 bytes later.
    if (header_size >= 52) {
      masks[0] = u32(h + 40), masks[1] = u32(h + 44), masks[2] = u32(h + 48);
    }
    else {
      if (after_header + 12 > n) return nullptr;
      masks[0] = u32(data + after_header), masks[1] = u32(data + after_header + 4), masks[2] = u32(data + after_header + 8);
      after_header += 12;
    }
  }
  else if (compression != BI_RGB)
    return nullptr; // run-length and embedded JPEG/PNG data are not read
  else if (bit_count == 16)
    masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
  else if (bit_count == 32)
    masks[0] = 0x00ff0000, masks[1] = 0x0000ff00, masks[2] = 0x000000ff;

  // Palette.
  std::vector<vxl_byte> pal_r, pal_g, pal_b;
  bool grey_palette = true;
  if (bit_count == 1 || bit_count == 4 || bit_count == 8) {
    const std::uint32_t max_colours = 1u << bit_count;
    // The palette lies between the header and the pixel data.
    if (off_bits < after_header || off_bits > n) return nullptr;
    const std::size_t available = (off_bits - after_header) / palette_entry;
    // A colours_used of 0, or one above 2^bit_count, means the full table. The count is then cut
    // to the entries that fit: 100 bytes of room with 4-byte entries keeps 25 colours.
    std::uint32_t count = (colours_used == 0 || colours_used > max_colours) ? max_colours : colours_used;
    if (count > available) count = std::uint32_t(available);
    if (count == 0) return nullptr;
    // All 2^bit_count entries exist and are zeroed beyond count, so any index taken from the pixel
    // bits stays in range.
    pal_r.assign(max_colours, 0), pal_g.assign(max_colours, 0), pal_b.assign(max_colours, 0);
    for (std::uint32_t k = 0; k < count; ++k) {
      const unsigned char* e = data + after_header + k * palette_entry;
      pal_b[k] = e[0], pal_g[k] = e[1], pal_r[k] = e[2];
      // A single entry with unequal channels makes the output three planes.
      if (e[0] != e[1] || e[1] != e[2]) grey_palette = false;
    }
  }
  else if (bit_count != 16 && bit_count != 24 && bit_count != 32)
    return nullptr;

  // Pixel rows, each padded to a multiple of four bytes.
  const std::uint64_t stride = ((ni * bit_count + 31) / 32) * 4;
  if (off_bits > n) return nullptr;
  std::size_t data_bytes = 0;
  // Every padded row must lie in the bytes after off_bits. For example, 3 pixels at 24 bits give a
  // stride of ((72+31)/32)*4 = 12.
  if (!vil_file_codec::sample_bytes(stride, nj, 1, 1, n - off_bits, data_bytes)) return nullptr;
  const unsigned np = (bit_count <= 8 && grey_palette) ? 1 : 3;
  std::size_t out_bytes = 0;
  // This rejects pixel counts whose product overflows.
  if (!vil_file_codec::sample_bytes(ni, nj, np, 1, UINT64_MAX, out_bytes)) return nullptr;

  vil_image_view<vxl_byte> view = vil_file_codec::new_interleaved<vxl_byte>(unsigned(ni), unsigned(nj), np);
  const channel red(masks[0]), green(masks[1]), blue(masks[2]);
  for (std::uint64_t r = 0; r < nj; ++r) {
    const unsigned char* s = data + off_bits + r * stride;
    // Unless top_down, row r of the file is image row nj-1-r.
    const std::uint64_t j = top_down ? r : nj - 1 - r;
    vxl_byte* d = view.top_left_ptr() + std::ptrdiff_t(j) * view.jstep();
    switch (bit_count) {
      case 1:
      case 4:
      case 8: {
        const unsigned per_byte = 8 / bit_count, mask = (1u << bit_count) - 1;
        for (std::uint64_t i = 0; i < ni; ++i) {
          // Pixels fill each byte from its high bits. At 4 bits, i = 0 uses shift 4 and i = 1 uses
          // shift 0 of the same byte.
          const unsigned shift = 8 - bit_count * (1 + unsigned(i % per_byte));
          const unsigned index = (s[i / per_byte] >> shift) & mask;
          if (np == 1)
            d[i] = pal_r[index];
          else
            d[3 * i] = pal_r[index], d[3 * i + 1] = pal_g[index], d[3 * i + 2] = pal_b[index];
        }
        break;
      }
      case 16:
        for (std::uint64_t i = 0; i < ni; ++i) {
          const std::uint32_t v = u16(s + 2 * i);
          d[3 * i] = red(v), d[3 * i + 1] = green(v), d[3 * i + 2] = blue(v);
        }
        break;
      case 24:
        // Files store blue, green, red; they are reordered into red, green, blue.
        for (std::uint64_t i = 0; i < ni; ++i) d[3 * i] = s[3 * i + 2], d[3 * i + 1] = s[3 * i + 1], d[3 * i + 2] = s[3 * i];
        break;
      // 32-bit pixels, read through the masks set earlier.
      default:
        for (std::uint64_t i = 0; i < ni; ++i) {
          const std::uint32_t v = u32(s + 4 * i);
          d[3 * i] = red(v), d[3 * i + 1] = green(v), d[3 * i + 2] = blue(v);
        }
    }
  }
  return new vil_image_view<vxl_byte>(view);
}

bool vil_bmp_encode(const vil_image_view_base& base, std::vector<unsigned char>& out)
{
  const unsigned ni = base.ni(), nj = base.nj(), np = base.nplanes();
  // Only byte views of one or three planes are written.
  if (base.pixel_format() != VIL_PIXEL_FORMAT_BYTE || ni == 0 || nj == 0 || (np != 1 && np != 3)) return false;
  if (ni > 0x7fffffffu || nj > 0x7fffffffu) return false;
  const vil_image_view<vxl_byte>& view = static_cast<const vil_image_view<vxl_byte>&>(base);
  const unsigned bit_count = np == 1 ? 8 : 24;
  const std::uint64_t stride = ((std::uint64_t(ni) * bit_count + 31) / 32) * 4;
  const std::uint64_t palette_bytes = np == 1 ? 256 * 4 : 0;
  const std::uint64_t off_bits = 14 + 40 + palette_bytes;
  const std::uint64_t file_size = off_bits + stride * nj;
  // The total must fit the 32-bit file size field.
  if (file_size > 0xffffffffu) return false;
  out.clear();
  out.reserve(std::size_t(file_size));
  out.push_back('B'), out.push_back('M');
  put32(out, std::uint32_t(file_size));
  put32(out, 0);
  put32(out, std::uint32_t(off_bits));
  put32(out, 40);
  put32(out, ni);
  put32(out, nj);
  put16(out, 1);
  put16(out, bit_count);
  put32(out, BI_RGB);
  put32(out, std::uint32_t(stride * nj));
  put32(out, 2835); // 72 dots per inch
  put32(out, 2835);
  // A grey image declares 256 colours used; 0 means none for 24-bit.
  put32(out, np == 1 ? 256 : 0);
  put32(out, 0);
  // The ramp palette maps index k to grey level k, so byte values are written unchanged.
  if (np == 1)
    for (unsigned k = 0; k < 256; ++k) out.push_back(vxl_byte(k)), out.push_back(vxl_byte(k)), out.push_back(vxl_byte(k)), out.push_back(0);
  for (unsigned r = 0; r < nj; ++r) {
    // Rows are written bottom-up, matching the positive height in the header.
    const unsigned j = nj - 1 - r;
    const std::size_t row_start = out.size();
    for (unsigned i = 0; i < ni; ++i) {
      // Colour pixels go out blue, green, red.
      if (np == 1)
        out.push_back(view(i, j));
      else
        out.push_back(view(i, j, 2)), out.push_back(view(i, j, 1)), out.push_back(view(i, j, 0));
    }
    // Zero padding extends the row to stride, a multiple of four bytes.
    out.resize(row_start + std::size_t(stride), 0);
  }
  return true;
}
