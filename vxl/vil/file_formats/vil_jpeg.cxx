#include "vil_jpeg.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <jerror.h>
#include <vil/file_formats/vil_file_codec.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

// libjpeg reports errors through error_exit, which must not return; it longjmps back to the
// setjmp of the plain C-style functions below, which own no C++ objects. libjpeg takes its memory
// from malloc through its own memory manager, which cannot be replaced; when that memory runs out it
// ends with JERR_OUT_OF_MEMORY, which error_exit notes, and the caller, back in plain C++ code,
// raises std::bad_alloc: running out of memory is not a damaged file.

namespace
{
struct jpeg_error_state
{
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  int damaged;       // set by warnings that mean the data is truncated or corrupt
  int out_of_memory; // set when libjpeg ended for want of memory
};

void jpeg_error_jump(j_common_ptr cinfo)
{
  jpeg_error_state* err = reinterpret_cast<jpeg_error_state*>(cinfo->err);
  if (err->pub.msg_code == JERR_OUT_OF_MEMORY) err->out_of_memory = 1;
  std::longjmp(err->jump, 1);
}

// After a libjpeg call: a failure for want of memory is std::bad_alloc.
void throw_if_out_of_memory(const jpeg_error_state& err)
{
  if (err.out_of_memory) throw std::bad_alloc();
}

// Warnings are not printed; those that report missing or corrupt data fail the decoding.
void jpeg_note_message(j_common_ptr cinfo, int level)
{
  if (level != -1) return;
  jpeg_error_state* err = reinterpret_cast<jpeg_error_state*>(cinfo->err);
  switch (err->pub.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: err->damaged = 1; break;
    default: break;
  }
}

void jpeg_silent_output(j_common_ptr) {}

void jpeg_setup_errors(jpeg_error_state* err)
{
  jpeg_std_error(&err->pub);
  err->pub.error_exit = jpeg_error_jump;
  err->pub.emit_message = jpeg_note_message;
  err->pub.output_message = jpeg_silent_output;
  err->damaged = 0;
  err->out_of_memory = 0;
}

// Creates the decompressor and reads the header; 0 on error.
int jpeg_open(jpeg_decompress_struct* cinfo, jpeg_error_state* err, const unsigned char* data, std::size_t n)
{
  if (setjmp(err->jump)) return 0;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(n));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return 0;
  if (cinfo->num_components == 1)
    cinfo->out_color_space = JCS_GRAYSCALE;
  else if (cinfo->num_components == 3)
    cinfo->out_color_space = JCS_RGB;
  else if (cinfo->num_components == 4)
    cinfo->out_color_space = JCS_CMYK;
  else
    return 0;
  return 1;
}

// Turns one row of n CMYK pixels into RGB as the TIFF reader does (red = (255 - C)(255 - K) / 255,
// truncated). Files with an Adobe marker (every YCCK file, and the CMYK files of most programs) hold
// the inks inverted, 255 meaning no ink.
void jpeg_cmyk_to_rgb(const JSAMPLE* cmyk, JSAMPLE* rgb, unsigned n, int inverted)
{
  for (unsigned i = 0; i < n; ++i, cmyk += 4, rgb += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    rgb[0] = JSAMPLE(c * k / 255);
    rgb[1] = JSAMPLE(m * k / 255);
    rgb[2] = JSAMPLE(y * k / 255);
  }
}

// Decodes every scanline into rows, stopping at the first sign of damage; 0 on error. CMYK
// scanlines pass through cmyk_row (room for one row of four samples) and are stored as RGB.
int jpeg_read_all(jpeg_decompress_struct* cinfo, jpeg_error_state* err, JSAMPROW* rows, JSAMPROW cmyk_row,
                  long max_memory)
{
  if (setjmp(err->jump)) return 0;
  cinfo->mem->max_memory_to_use = max_memory;
  jpeg_start_decompress(cinfo);
  const int inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION j = cinfo->output_scanline;
    if (cmyk_row) {
      if (jpeg_read_scanlines(cinfo, &cmyk_row, 1) != 1) return 0;
      jpeg_cmyk_to_rgb(cmyk_row, rows[j], cinfo->output_width, inverted);
    }
    else if (jpeg_read_scanlines(cinfo, rows + j, cinfo->output_height - j) == 0)
      return 0;
    if (err->damaged) return 0;
  }
  jpeg_finish_decompress(cinfo);
  return 1;
}

void jpeg_close(jpeg_decompress_struct* cinfo) { jpeg_destroy_decompress(cinfo); }

// Compresses rows into a buffer that libjpeg allocates (*out, *out_size); 0 on error.
int jpeg_write_all(jpeg_compress_struct* cinfo, jpeg_error_state* err, unsigned char** out, unsigned long* out_size,
                   unsigned width, unsigned height, int components, int quality, JSAMPROW* rows)
{
  if (setjmp(err->jump)) return 0;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, out, out_size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = components;
  cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height)
    jpeg_write_scanlines(cinfo, rows + cinfo->next_scanline, cinfo->image_height - cinfo->next_scanline);
  jpeg_finish_compress(cinfo);
  return 1;
}

struct jpeg_decompressor
{
  jpeg_decompress_struct cinfo;
  jpeg_error_state err;
  jpeg_decompressor()
  {
    jpeg_setup_errors(&err);
    cinfo.err = &err.pub;
  }
  ~jpeg_decompressor() { jpeg_close(&cinfo); }
};

struct jpeg_compressor
{
  jpeg_compress_struct cinfo;
  jpeg_error_state err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compressor()
  {
    jpeg_setup_errors(&err);
    cinfo.err = &err.pub;
  }
  ~jpeg_compressor()
  {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

// A JPEG stream can describe far more pixels than it holds bytes, but not without limit: a
// baseline stream needs at least a few bits per 8x8 block. Larger claims are refused before any
// pixel memory is allocated.
const std::uint64_t max_jpeg_ratio = 4096;
} // namespace

bool vil_jpeg_probe(const unsigned char* data, std::size_t n)
{
  return n >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

vil_image_view_base_sptr vil_jpeg_decode(const unsigned char* data, std::size_t n)
{
  if (!vil_jpeg_probe(data, n)) return nullptr;
  jpeg_decompressor d;
  // jpeg_create_decompress runs inside jpeg_open; the destructor's jpeg_destroy_decompress is
  // harmless on a structure that was zeroed first.
  std::memset(&d.cinfo, 0, sizeof d.cinfo);
  d.cinfo.err = &d.err.pub;
  const int opened = jpeg_open(&d.cinfo, &d.err, data, n);
  throw_if_out_of_memory(d.err);
  if (!opened) return nullptr;
  const unsigned ni = d.cinfo.image_width, nj = d.cinfo.image_height;
  const unsigned components = unsigned(d.cinfo.num_components);
  const bool cmyk = components == 4;
  const unsigned np = cmyk ? 3 : components;
  std::size_t bytes = 0;
  if (ni == 0 || nj == 0 ||
      !vil_file_codec::sample_bytes(ni, nj, components, 1, vil_file_codec::expansion_limit(n, max_jpeg_ratio), bytes))
    return nullptr;
  vil_image_view<vxl_byte> view = vil_file_codec::new_interleaved<vxl_byte>(ni, nj, np);
  std::vector<JSAMPROW> rows(nj);
  for (unsigned j = 0; j < nj; ++j) rows[j] = view.top_left_ptr() + std::ptrdiff_t(j) * view.jstep();
  std::vector<JSAMPLE> cmyk_row(cmyk ? std::size_t(ni) * 4 : 0);
  // Working memory of libjpeg (whole-image coefficient buffers of progressive streams) is bounded
  // by the size of the image.
  const long max_memory = long(std::min<std::uint64_t>(4 * std::uint64_t(bytes) + (16u << 20), LONG_MAX));
  const int read = jpeg_read_all(&d.cinfo, &d.err, rows.data(), cmyk ? cmyk_row.data() : nullptr, max_memory);
  throw_if_out_of_memory(d.err);
  if (!read || d.err.damaged) return nullptr;
  if (d.cinfo.output_components != int(components) || d.cinfo.output_width != ni || d.cinfo.output_height != nj)
    return nullptr;
  return new vil_image_view<vxl_byte>(view);
}

bool vil_jpeg_encode(const vil_image_view_base& base, std::vector<unsigned char>& out, int quality)
{
  const unsigned ni = base.ni(), nj = base.nj(), np = base.nplanes();
  if (base.pixel_format() != VIL_PIXEL_FORMAT_BYTE || ni == 0 || nj == 0 || (np != 1 && np != 3)) return false;
  if (ni > JPEG_MAX_DIMENSION || nj > JPEG_MAX_DIMENSION) return false;
  std::vector<vxl_byte> tmp;
  const vxl_byte* first = vil_file_codec::interleaved_rows(static_cast<const vil_image_view<vxl_byte>&>(base), tmp);
  std::vector<JSAMPROW> rows(nj);
  for (unsigned j = 0; j < nj; ++j) rows[j] = const_cast<JSAMPROW>(first + std::size_t(j) * ni * np);
  jpeg_compressor c;
  std::memset(&c.cinfo, 0, sizeof c.cinfo);
  c.cinfo.err = &c.err.pub;
  const int written = jpeg_write_all(&c.cinfo, &c.err, &c.buffer, &c.size, ni, nj, int(np), quality, rows.data());
  throw_if_out_of_memory(c.err);
  if (!written) return false;
  out.assign(c.buffer, c.buffer + c.size);
  return true;
}
