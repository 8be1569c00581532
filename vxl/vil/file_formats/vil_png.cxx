#include "vil_png.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <png.h>
#include <vil/file_formats/vil_file_codec.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

// libpng reports errors by longjmp. The functions that call setjmp below are plain C-style
// functions: they own no C++ objects, so no destructor is ever skipped, and every C++ object lives
// in their callers. Every libpng call that can fail runs inside one of them.
//
// libpng (and zlib under it) allocates through png_allocate below, which takes its memory from
// operator new (the nothrow form: nothing may be thrown through libpng's C frames) and remembers a
// failure. libpng then ends the work with an error, and the caller, back in plain C++ code, raises
// std::bad_alloc: running out of memory is not a damaged file.

namespace
{
// Allocation state of one libpng read or write structure (its mem_ptr).
struct png_memory_state
{
  bool failed = false;
};

png_voidp png_allocate(png_structp png, png_alloc_size_t n)
{
  void* p = ::operator new(std::size_t(n), std::nothrow);
  if (!p) static_cast<png_memory_state*>(png_get_mem_ptr(png))->failed = true;
  return p;
}

void png_deallocate(png_structp, png_voidp p) { ::operator delete(p); }

// After a libpng call: an allocation that failed meanwhile is std::bad_alloc.
void throw_if_out_of_memory(const png_memory_state& mem)
{
  if (mem.failed) throw std::bad_alloc();
}

struct png_memory_source
{
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;
};

void png_read_from_memory(png_structp png, png_bytep out, png_size_t n)
{
  png_memory_source* src = static_cast<png_memory_source*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "unexpected end of file");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// Growable output buffer, allocated as libpng's own memory is (nothing is thrown inside libpng's
// callbacks; a failed allocation is remembered in mem).
struct png_memory_sink
{
  unsigned char* data;
  std::size_t size;
  std::size_t capacity;
  png_memory_state* mem;
};

void png_write_to_memory(png_structp png, png_bytep in, png_size_t n)
{
  png_memory_sink* dst = static_cast<png_memory_sink*>(png_get_io_ptr(png));
  if (n > dst->capacity - dst->size) {
    std::size_t cap = dst->capacity ? dst->capacity : 4096;
    while (n > cap - dst->size) {
      if (cap > SIZE_MAX / 2) {
        dst->mem->failed = true;
        png_error(png, "out of memory");
      }
      cap *= 2;
    }
    unsigned char* bigger = static_cast<unsigned char*>(::operator new(cap, std::nothrow));
    if (!bigger) {
      dst->mem->failed = true;
      png_error(png, "out of memory");
    }
    if (dst->size) std::memcpy(bigger, dst->data, dst->size);
    ::operator delete(dst->data);
    dst->data = bigger;
    dst->capacity = cap;
  }
  std::memcpy(dst->data + dst->size, in, n);
  dst->size += n;
}

void png_flush_memory(png_structp) {}

// Errors end the decoding silently (the caller reports failure); warnings are ignored.
void png_silent_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_silent_warning(png_structp, png_const_charp) {}

// Deflate cannot expand data by much more than a factor of 1032.
const std::uint64_t max_deflate_ratio = 1100;
// Largest allocation libpng may make for one chunk, and largest number of ancillary chunks it may
// keep.
const png_alloc_size_t max_chunk_bytes = 4u << 20;
const png_uint_32 max_cached_chunks = 128;

// Sets up reading from src; 0 on error.
int png_setup_read(png_structp png, png_memory_source* src)
{
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_read_fn(png, src, png_read_from_memory);
  // Only the pixels are wanted: every ancillary chunk but the transparency is passed over without
  // being kept (libpng would otherwise allocate and clear the length a text chunk claims before
  // finding the file short), and no single chunk may make libpng allocate more than a few megabytes.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, max_chunk_bytes);
  png_set_chunk_cache_max(png, max_cached_chunks);
  return 1;
}

struct png_header
{
  png_uint_32 width, height;
  int stored_bits_per_row_pixel; // channels * bit depth as stored in the file
  int channels, bit_depth;       // after expansion
};

// Reads the header and sets up the expansions; 0 on error.
int png_read_header(png_structp png, png_infop info, png_header* h)
{
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_info(png, info);
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  h->stored_bits_per_row_pixel = png_get_channels(png, info) * depth;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  h->width = png_get_image_width(png, info);
  h->height = png_get_image_height(png, info);
  h->channels = png_get_channels(png, info);
  h->bit_depth = png_get_bit_depth(png, info);
  return 1;
}

// Reads all rows into the row pointers and checks the rest of the file; 0 on error.
int png_read_rows(png_structp png, png_bytepp rows)
{
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return 1;
}

int png_write_all(png_structp png, png_infop info, png_memory_sink* sink, png_uint_32 width, png_uint_32 height,
                  int depth, int colour, png_bytepp rows)
{
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_write_fn(png, sink, png_write_to_memory, png_flush_memory);
  png_set_IHDR(png, info, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (depth == 16) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return 1;
}

struct png_read_handles
{
  png_memory_state mem;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_read_handles()
  {
    png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_silent_error, png_silent_warning, &mem,
                                   png_allocate, png_deallocate);
    if (png) info = png_create_info_struct(png);
    if (png && (!info || mem.failed)) {
      // The destructor does not run for a constructor that throws.
      png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
      info = nullptr;
    }
    throw_if_out_of_memory(mem);
  }
  ~png_read_handles()
  {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  png_read_handles(const png_read_handles&) = delete;
  png_read_handles& operator=(const png_read_handles&) = delete;
};

struct png_write_handles
{
  png_memory_state mem;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_memory_sink sink{nullptr, 0, 0, &mem};
  png_write_handles()
  {
    png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_silent_error, png_silent_warning, &mem,
                                    png_allocate, png_deallocate);
    if (png) info = png_create_info_struct(png);
    if (png && (!info || mem.failed)) {
      // The destructor does not run for a constructor that throws.
      png_destroy_write_struct(&png, info ? &info : nullptr);
      info = nullptr;
    }
    throw_if_out_of_memory(mem);
  }
  ~png_write_handles()
  {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    ::operator delete(sink.data);
  }
  png_write_handles(const png_write_handles&) = delete;
  png_write_handles& operator=(const png_write_handles&) = delete;
};

template <class T>
vil_image_view_base_sptr decode_pixels(png_read_handles& hd, const png_header& h)
{
  vil_image_view<T> view = vil_file_codec::new_interleaved<T>(h.width, h.height, unsigned(h.channels));
  std::vector<png_bytep> rows(h.height);
  for (png_uint_32 j = 0; j < h.height; ++j)
    rows[j] = reinterpret_cast<png_bytep>(view.top_left_ptr() + std::ptrdiff_t(j) * view.jstep());
  const int read = png_read_rows(hd.png, rows.data());
  throw_if_out_of_memory(hd.mem);
  if (!read) return nullptr;
  return new vil_image_view<T>(view);
}
} // namespace

bool vil_png_probe(const unsigned char* data, std::size_t n)
{
  return n >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

vil_image_view_base_sptr vil_png_decode(const unsigned char* data, std::size_t n)
{
  if (!vil_png_probe(data, n)) return nullptr;
  png_read_handles hd;
  if (!hd.info) return nullptr;
  png_memory_source src{data, n, 0};
  const int set_up = png_setup_read(hd.png, &src);
  throw_if_out_of_memory(hd.mem);
  if (!set_up) return nullptr;
  png_header h{};
  const int header = png_read_header(hd.png, hd.info, &h);
  throw_if_out_of_memory(hd.mem);
  if (!header) return nullptr;
  if (h.width == 0 || h.height == 0 || h.channels < 1 || h.channels > 4) return nullptr;
  // The stored rows (one filter byte each) must be producible from the file.
  std::size_t stored = 0;
  const std::uint64_t row_bytes = (std::uint64_t(h.width) * h.stored_bits_per_row_pixel + 7) / 8 + 1;
  if (!vil_file_codec::sample_bytes(row_bytes, h.height, 1, 1, vil_file_codec::expansion_limit(n, max_deflate_ratio),
                                    stored))
    return nullptr;
  std::size_t decoded = 0;
  if (!vil_file_codec::sample_bytes(h.width, h.height, h.channels, h.bit_depth / 8, UINT64_MAX, decoded))
    return nullptr;
  if (h.bit_depth == 8) return decode_pixels<vxl_byte>(hd, h);
  if (h.bit_depth == 16) return decode_pixels<vxl_uint_16>(hd, h);
  return nullptr;
}

bool vil_png_encode(const vil_image_view_base& base, std::vector<unsigned char>& out)
{
  const unsigned ni = base.ni(), nj = base.nj(), np = base.nplanes();
  if (ni == 0 || nj == 0 || np < 1 || np > 4) return false;
  const vil_pixel_format format = base.pixel_format();
  if (format != VIL_PIXEL_FORMAT_BYTE && format != VIL_PIXEL_FORMAT_UINT_16) return false;
  const int depth = format == VIL_PIXEL_FORMAT_BYTE ? 8 : 16;
  const int colour = np == 1 ? PNG_COLOR_TYPE_GRAY
                   : np == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                   : np == 3 ? PNG_COLOR_TYPE_RGB
                             : PNG_COLOR_TYPE_RGB_ALPHA;
  std::vector<vxl_byte> tmp8;
  std::vector<vxl_uint_16> tmp16;
  const unsigned char* first;
  if (depth == 8)
    first = vil_file_codec::interleaved_rows(static_cast<const vil_image_view<vxl_byte>&>(base), tmp8);
  else
    first = reinterpret_cast<const unsigned char*>(
      vil_file_codec::interleaved_rows(static_cast<const vil_image_view<vxl_uint_16>&>(base), tmp16));
  const std::size_t row_bytes = std::size_t(ni) * np * (depth / 8);
  std::vector<png_bytep> rows(nj);
  for (unsigned j = 0; j < nj; ++j) rows[j] = const_cast<png_bytep>(first + j * row_bytes);

  png_write_handles hd;
  if (!hd.info) return false;
  const int written = png_write_all(hd.png, hd.info, &hd.sink, ni, nj, depth, colour, rows.data());
  throw_if_out_of_memory(hd.mem);
  if (!written) return false;
  out.assign(hd.sink.data, hd.sink.data + hd.sink.size);
  return true;
}
