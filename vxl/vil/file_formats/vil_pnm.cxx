/*
 * Decodes and encodes PNM images held in memory. vil_pnm_decode checks the magic with
 * vil_pnm_probe and reads the width, the height and, except for bitmaps, the maximum value through
 * one pnm_parser. It then passes that same parser, now placed after the header, to the reader for
 * the form: ASCII bitmap, ASCII grey or colour, binary bitmap, or binary grey or colour. Each
 * reader gets its sample count from vil_file_codec::sample_bytes, bounded by the bytes left, and
 * gives up on false before it reads any pixel. vil_pnm_encode writes only P5 and P6.
 */
#include "vil_pnm.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vil/file_formats/vil_file_codec.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

namespace
{
// Reads the header fields and pixel values of a PNM file held in memory.
class pnm_parser
{
 public:
  pnm_parser(const unsigned char* data, std::size_t n) : data_(data), n_(n) {}

  // Skips white space and comments ('#' to the end of the line).
  void skip_space()
  {
    while (pos_ < n_) {
      const unsigned char c = data_[pos_];
      if (c == '#') {
        while (pos_ < n_ && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      }
      else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        ++pos_;
      else
        return;
    }
  }

  // A decimal number no larger than max_value.
  bool number(unsigned long max_value, unsigned long& v)
  {
    skip_space();
    if (pos_ >= n_ || data_[pos_] < '0' || data_[pos_] > '9') return false;
    v = 0;
    while (pos_ < n_ && data_[pos_] >= '0' && data_[pos_] <= '9') {
      v = v * 10 + (data_[pos_] - '0');
      // The value is checked after each digit, so a number fails as soon as it passes max_value.
      // With max_value 65535, "65536" fails at its last digit and leaves pos_ on that digit.
      if (v > max_value) return false;
      ++pos_;
    }
    return true;
  }

  // One bitmap digit of P1 ('0' or '1', white space between digits optional).
  bool bit(unsigned& v)
  {
    skip_space();
    if (pos_ >= n_ || (data_[pos_] != '0' && data_[pos_] != '1')) return false;
    v = data_[pos_++] - '0';
    return true;
  }

  // The single white-space character that ends the header of the binary forms.
  bool end_of_header()
  {
    // number() stops at the first non-digit without consuming it. That leaves pos_ on this
    // character, which must be the single white-space byte before the pixel data. Only that one
    // byte is consumed, so a first pixel byte that happens to equal a space is not skipped.
    if (pos_ >= n_) return false;
    const unsigned char c = data_[pos_];
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) return false;
    ++pos_;
    return true;
  }

  std::size_t remaining() const { return n_ - pos_; }
  const unsigned char* here() const { return data_ + pos_; }

 private:
  const unsigned char* data_;
  std::size_t n_;
  // Starts after the two-byte magic. A parser is only built once vil_pnm_probe has accepted the
  // data.
  std::size_t pos_ = 2;
};

template <class T>
vil_image_view_base_sptr read_ascii(pnm_parser& in, unsigned ni, unsigned nj, unsigned np, unsigned long maxval)
{
  std::size_t bytes = 0;
  // Every value takes at least one character of the file.
  if (!vil_file_codec::sample_bytes(ni, nj, np, 1, in.remaining(), bytes)) return nullptr;
  vil_image_view<T> view = vil_file_codec::new_interleaved<T>(ni, nj, np);
  T* p = view.top_left_ptr();
  for (std::size_t k = 0; k < bytes; ++k) {
    unsigned long v;
    // A missing value, a non-digit or a value above maxval makes the whole decode null.
    if (!in.number(maxval, v)) return nullptr;
    p[k] = T(v);
  }
  return new vil_image_view<T>(view);
}

vil_image_view_base_sptr read_ascii_bitmap(pnm_parser& in, unsigned ni, unsigned nj)
{
  std::size_t bytes = 0;
  if (!vil_file_codec::sample_bytes(ni, nj, 1, 1, in.remaining(), bytes)) return nullptr;
  vil_image_view<vxl_byte> view(ni, nj, 1);
  vxl_byte* p = view.top_left_ptr();
  for (std::size_t k = 0; k < bytes; ++k) {
    unsigned v;
    if (!in.bit(v)) return nullptr;
    // In PBM a 1 is black, so it becomes 0, and a 0 (white) becomes 255.
    p[k] = v ? 0 : 255;
  }
  return new vil_image_view<vxl_byte>(view);
}

vil_image_view_base_sptr read_binary_bitmap(pnm_parser& in, unsigned ni, unsigned nj)
{
  // Each row is padded to whole bytes, most significant bit first. For ni = 10 a row takes 2
  // bytes, and pixel 9 is byte 1 under mask 0x80 >> 1 = 0x40.
  const std::size_t row_bytes = (std::size_t(ni) + 7) / 8;
  std::size_t bytes = 0;
  if (!vil_file_codec::sample_bytes(row_bytes, nj, 1, 1, in.remaining(), bytes)) return nullptr;
  vil_image_view<vxl_byte> view(ni, nj, 1);
  const unsigned char* s = in.here();
  for (unsigned j = 0; j < nj; ++j, s += row_bytes) {
    vxl_byte* d = view.top_left_ptr() + std::ptrdiff_t(j) * view.jstep();
    for (unsigned i = 0; i < ni; ++i) d[i] = (s[i >> 3] & (0x80 >> (i & 7))) ? 0 : 255;
  }
  return new vil_image_view<vxl_byte>(view);
}

vil_image_view_base_sptr read_binary(pnm_parser& in, unsigned ni, unsigned nj, unsigned np, unsigned long maxval)
{
  // A maxval of 256 or more means two bytes per sample.
  const unsigned sample = maxval < 256 ? 1 : 2;
  std::size_t bytes = 0;
  if (!vil_file_codec::sample_bytes(ni, nj, np, sample, in.remaining(), bytes)) return nullptr;
  const unsigned char* s = in.here();
  if (sample == 1) {
    vil_image_view<vxl_byte> view = vil_file_codec::new_interleaved<vxl_byte>(ni, nj, np);
    std::memcpy(view.top_left_ptr(), s, bytes);
    return new vil_image_view<vxl_byte>(view);
  }
  vil_image_view<vxl_uint_16> view = vil_file_codec::new_interleaved<vxl_uint_16>(ni, nj, np);
  vxl_uint_16* d = view.top_left_ptr();
  // Samples are stored big-endian: the bytes 0x01 0x02 give 258.
  for (std::size_t k = 0; k < bytes / 2; ++k) d[k] = vxl_uint_16((s[2 * k] << 8) | s[2 * k + 1]);
  return new vil_image_view<vxl_uint_16>(view);
}
} // namespace

bool vil_pnm_probe(const unsigned char* data, std::size_t n)
{
  return n >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6';
}

vil_image_view_base_sptr vil_pnm_decode(const unsigned char* data, std::size_t n)
{
  if (!vil_pnm_probe(data, n)) return nullptr;
  const int kind = data[1] - '0';
  pnm_parser in(data, n);
  unsigned long ni = 0, nj = 0, maxval = 1;
  // Sides are capped at 0x7fffffff so that the casts to unsigned below keep their values.
  const unsigned long max_side = 0x7fffffffUL;
  if (!in.number(max_side, ni) || !in.number(max_side, nj) || ni == 0 || nj == 0) return nullptr;
  // The bitmaps P1 and P4 carry no maximum value, so maxval stays 1 for them. For the other forms
  // a maxval of 0 is rejected.
  if (kind != 1 && kind != 4 && (!in.number(65535, maxval) || maxval == 0)) return nullptr;
  const unsigned np = (kind == 3 || kind == 6) ? 3 : 1;
  switch (kind) {
    case 1: return read_ascii_bitmap(in, unsigned(ni), unsigned(nj));
    case 2:
    case 3:
      // The choice follows maxval, not the size of the text: an ASCII file with maxval 1000 gives
      // vxl_uint_16 pixels.
      if (maxval < 256) return read_ascii<vxl_byte>(in, unsigned(ni), unsigned(nj), np, maxval);
      return read_ascii<vxl_uint_16>(in, unsigned(ni), unsigned(nj), np, maxval);
    case 4:
      if (!in.end_of_header()) return nullptr;
      return read_binary_bitmap(in, unsigned(ni), unsigned(nj));
    default:
      if (!in.end_of_header()) return nullptr;
      return read_binary(in, unsigned(ni), unsigned(nj), np, maxval);
  }
}

bool vil_pnm_encode(const vil_image_view_base& base, std::vector<unsigned char>& out)
{
  const unsigned ni = base.ni(), nj = base.nj(), np = base.nplanes();
  if (ni == 0 || nj == 0 || (np != 1 && np != 3)) return false;
  // The written maximum is 255 for bytes and 65535 otherwise. For a 640 by 480 grey byte image the
  // header is "P5\n640 480\n255\n", and 65535 makes vil_pnm_decode choose two-byte samples on
  // reading.
  const bool bytes = base.pixel_format() == VIL_PIXEL_FORMAT_BYTE;
  if (!bytes && base.pixel_format() != VIL_PIXEL_FORMAT_UINT_16) return false;
  char header[64];
  const int len = std::snprintf(header, sizeof header, "P%c\n%u %u\n%u\n", np == 1 ? '5' : '6', ni, nj,
                                bytes ? 255u : 65535u);
  out.assign(header, header + len);
  if (bytes) {
    std::vector<vxl_byte> tmp;
    const vxl_byte* rows =
      vil_file_codec::interleaved_rows(static_cast<const vil_image_view<vxl_byte>&>(base), tmp);
    out.insert(out.end(), rows, rows + std::size_t(ni) * nj * np);
  }
  else {
    std::vector<vxl_uint_16> tmp;
    const vxl_uint_16* rows =
      vil_file_codec::interleaved_rows(static_cast<const vil_image_view<vxl_uint_16>&>(base), tmp);
    // rows is read as ni*nj*np samples in row order, with the planes of each pixel interleaved.
    const std::size_t count = std::size_t(ni) * nj * np;
    out.reserve(out.size() + 2 * count);
    for (std::size_t k = 0; k < count; ++k) {
      // High byte first, the order read_binary expects.
      out.push_back(static_cast<unsigned char>(rows[k] >> 8));
      out.push_back(static_cast<unsigned char>(rows[k] & 0xff));
    }
  }
  return true;
}
