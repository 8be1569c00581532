#include "vil_tiff.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <tiffio.h>
#include <vil/file_formats/vil_file_codec.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

namespace
{
// ---------------------------------------------------------------------------------------------
// libtiff client procedures over memory (libtiff reports errors by return values, never by jumps).

struct tiff_memory_file
{
  unsigned char* data;
  std::size_t size;
  std::size_t capacity;
  std::size_t pos;
  bool writable;
  bool out_of_memory; // set when the written file could not grow for want of memory
};

tmsize_t tiff_read(thandle_t h, void* buf, tmsize_t n)
{
  tiff_memory_file* f = static_cast<tiff_memory_file*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const std::size_t count = std::min<std::size_t>(std::size_t(n), f->size - f->pos);
  std::memcpy(buf, f->data + f->pos, count);
  f->pos += count;
  return tmsize_t(count);
}

tmsize_t tiff_write(thandle_t h, void* buf, tmsize_t n)
{
  tiff_memory_file* f = static_cast<tiff_memory_file*>(h);
  if (!f->writable || n < 0) return 0;
  const std::size_t count = std::size_t(n);
  if (count > SIZE_MAX - f->pos) return 0;
  const std::size_t end = f->pos + count;
  if (end > f->capacity) {
    std::size_t cap = f->capacity ? f->capacity : 65536;
    while (cap < end) {
      if (cap > SIZE_MAX / 2) {
        f->out_of_memory = true;
        return 0;
      }
      cap *= 2;
    }
    // Nothing may be thrown through libtiff: the failure is remembered, and the caller raises it.
    unsigned char* bigger = static_cast<unsigned char*>(::operator new(cap, std::nothrow));
    if (!bigger) {
      f->out_of_memory = true;
      return 0;
    }
    if (f->size) std::memcpy(bigger, f->data, f->size);
    ::operator delete(f->data);
    f->data = bigger;
    f->capacity = cap;
  }
  if (f->pos > f->size) std::memset(f->data + f->size, 0, f->pos - f->size);
  std::memcpy(f->data + f->pos, buf, count);
  f->pos = end;
  if (end > f->size) f->size = end;
  return n;
}

toff_t tiff_seek(thandle_t h, toff_t off, int whence)
{
  tiff_memory_file* f = static_cast<tiff_memory_file*>(h);
  std::int64_t base = 0;
  if (whence == SEEK_CUR)
    base = std::int64_t(f->pos);
  else if (whence == SEEK_END)
    base = std::int64_t(f->size);
  const std::int64_t target = base + std::int64_t(off);
  if (target < 0) return toff_t(-1);
  f->pos = std::size_t(target);
  return toff_t(target);
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<tiff_memory_file*>(h)->size; }

int tiff_map(thandle_t h, void** base, toff_t* size)
{
  tiff_memory_file* f = static_cast<tiff_memory_file*>(h);
  if (f->writable) return 0;
  *base = f->data;
  *size = f->size;
  return 1;
}
void tiff_unmap(thandle_t, void*, toff_t) {}

// ---------------------------------------------------------------------------------------------
// Telling a lack of memory from a damaged file. libtiff's messages carry no code. A decode or an
// encode that failed, failed for want of memory when libtiff reported, on the way, an error (a
// warning never counts: libtiff goes on after it) saying that it could not allocate, while errno
// held the ENOMEM that the failed malloc left behind. libtiff goes on after some of those errors
// too, and fails later for what it could not allocate: the evidence counts for the whole decode or
// encode, and only when it failed. errno is no evidence on its own: glibc's malloc may succeed and
// still leave ENOMEM in it, so errno is cleared before each call of libtiff and after each message,
// and is read only as a message arrives. libtiff also refuses, with a message of its own, any
// single allocation above the limit set when the file is opened: only a damaged file asks for that
// much, and what libtiff's callers inside the same call say after such a refusal is no evidence.

struct tiff_session
{
  bool out_of_memory = false; // libtiff reported an allocation that failed
  bool over_limit = false;    // the call under way met an allocation above the limit of the file

#if TIFFLIB_VERSION < 20221213
  ~tiff_session();
#endif

  //: Before each call of libtiff that may fail.
  void start()
  {
    over_limit = false;
    errno = 0;
  }
  //: After a decode or an encode that failed: std::bad_alloc when it failed for want of memory.
  void failed() const
  {
    if (out_of_memory) throw std::bad_alloc();
  }
};

// The texts of libtiff's errors (and of the libraries it calls: libjpeg, zlib) that tell of an
// allocation that failed, in lower case.
const char* const allocation_failure_texts[] = {
  "out of memory",     "not enough memory", "insufficient memory", "no space for",
  "no space to",       "failed to allocate", "cannot allocate",    "unable to allocate",
  "malloc(",           "insertion in tif_map_dir",
};

// True when the error fmt (its arguments ap) of module says that an allocation failed. "Failed to
// allocate memory for %s (%ld elements of %ld bytes each)" also comes of a count that is not
// positive or whose product overflows, for which nothing was allocated: that is no lack of memory.
// zlib's inflateInit, which fails for want of memory only, leaves no message: libtiff reports an
// empty one from ZIPSetupDecode.
bool tells_of_failed_allocation(const char* module, const char* fmt, va_list ap)
{
  if (module && std::strcmp(module, "ZIPSetupDecode") == 0) return true;
  static const char checked[] = "Failed to allocate memory for %s (%"; // then the counts, as tmsize_t
  if (std::strncmp(fmt, checked, sizeof checked - 1) == 0 && std::strstr(fmt, " elements of %")) {
    va_list args;
    va_copy(args, ap);
    (void)va_arg(args, const char*);
    const tmsize_t count = va_arg(args, tmsize_t);
    const tmsize_t size = va_arg(args, tmsize_t);
    va_end(args);
    if (count <= 0 || size <= 0 || count > std::numeric_limits<tmsize_t>::max() / size) return false;
  }
  char text[512];
  va_list args;
  va_copy(args, ap);
  const int n = std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (n < 0) {
    std::strncpy(text, fmt, sizeof text - 1);
    text[sizeof text - 1] = '\0';
  }
  for (char* c = text; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
  for (const char* t : allocation_failure_texts)
    if (std::strstr(text, t)) return true;
  return false;
}

// An error of libtiff from module; no_memory: errno held ENOMEM as it arrived.
void note_error(tiff_session* s, bool no_memory, const char* module, const char* fmt, va_list ap)
{
  if (!s || !fmt) return;
  if (std::strstr(fmt, "byte limit defined in open options"))
    s->over_limit = true;
  else if (no_memory && !s->over_limit && tells_of_failed_allocation(module, fmt, ap))
    s->out_of_memory = true;
}

#if TIFFLIB_VERSION >= 20221213
int tiff_error(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap)
{
  const bool no_memory = errno == ENOMEM; // read first: nothing below may change it
  note_error(static_cast<tiff_session*>(user_data), no_memory, module, fmt, ap);
  errno = 0;
  return 1; // nothing more is done with the message (libtiff would print it)
}

int tiff_warning(TIFF*, void*, const char*, const char*, va_list)
{
  errno = 0;
  return 1;
}
#else
// The handlers are the process's: the messages go to the session of the decode or encode under way
// on the thread (none: a file that libtiff reads for someone else).
thread_local tiff_session* current_session = nullptr;

void tiff_error(thandle_t, const char* module, const char* fmt, va_list ap)
{
  const bool no_memory = errno == ENOMEM;
  note_error(current_session, no_memory, module, fmt, ap);
  errno = 0;
}

void tiff_warning(thandle_t, const char*, const char*, va_list) { errno = 0; }

tiff_session::~tiff_session()
{
  if (current_session == this) current_session = nullptr;
}
#endif

TIFF* tiff_open(tiff_memory_file* f, const char* mode, std::uint64_t max_alloc, tiff_session* session)
{
#if TIFFLIB_VERSION >= 20221213
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) throw std::bad_alloc(); // it fails for nothing else
  TIFFOpenOptionsSetErrorHandlerExtR(opts, tiff_error, session);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, tiff_warning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(std::min<std::uint64_t>(max_alloc, INT64_MAX)));
  session->start();
  TIFF* tif = TIFFClientOpenExt("vil_tiff", mode, f, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                tiff_map, tiff_unmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
#else
  // No limit; the messages go to the handlers above only.
  (void)max_alloc;
  current_session = session;
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandlerExt(tiff_error);
  TIFFSetWarningHandlerExt(tiff_warning);
  session->start();
  return TIFFClientOpen("vil_tiff", mode, f, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map,
                        tiff_unmap);
#endif
}

struct tiff_handle
{
  TIFF* tif = nullptr;
  ~tiff_handle()
  {
    if (tif) TIFFClose(tif);
  }
};

// Compressed strips cannot expand without limit (LZW about 2700 times at most, deflate about
// 1032); uncompressed ones must lie in the file.
const std::uint64_t max_tiff_ratio = 4096;

// ---------------------------------------------------------------------------------------------
// Reading

// How the samples of the file become pixels of the view.
enum class tiff_plan
{
  direct,  // samples of 8 bits or more, copied as they are
  packed,  // grey samples of 1, 2 or 4 bits, scaled onto 0..255
  palette, // colour-map indices, expanded to three byte planes
  rgba     // converted to RGB(A) bytes by libtiff
};

struct tiff_layout
{
  std::uint32_t width = 0, height = 0;
  std::uint16_t bps = 1, spp = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0;
  tiff_plan plan = tiff_plan::direct;
  unsigned nplanes = 1;
  const std::uint16_t* map_r = nullptr;
  const std::uint16_t* map_g = nullptr;
  const std::uint16_t* map_b = nullptr;
};

// Copies one decoded row of ncols pixels starting at column x0 into row j of view. For planar
// files the row holds one sample (plane `sample`); otherwise all samples of each pixel.
template <class T>
void unpack_row(const unsigned char* row, unsigned x0, unsigned ncols, unsigned j, int sample, const tiff_layout& L,
                vil_image_view<T>& view)
{
  T* d = view.top_left_ptr() + std::ptrdiff_t(j) * view.jstep() + std::ptrdiff_t(x0) * view.istep();
  const unsigned np = view.nplanes();
  switch (L.plan) {
    case tiff_plan::direct: {
      const T* s = reinterpret_cast<const T*>(row);
      if (sample < 0)
        std::memcpy(d, s, sizeof(T) * std::size_t(ncols) * np);
      else
        for (unsigned i = 0; i < ncols; ++i) d[std::size_t(i) * np + unsigned(sample)] = s[i];
      break;
    }
    case tiff_plan::packed: {
      const unsigned bps = L.bps, per_byte = 8 / bps, mask = (1u << bps) - 1;
      for (unsigned i = 0; i < ncols; ++i) {
        const unsigned shift = 8 - bps * (1 + i % per_byte);
        d[i] = T(((row[i / per_byte] >> shift) & mask) * 255 / mask);
      }
      break;
    }
    case tiff_plan::palette: {
      const unsigned bps = L.bps;
      for (unsigned i = 0; i < ncols; ++i) {
        unsigned index;
        if (bps == 16)
          index = reinterpret_cast<const std::uint16_t*>(row)[i];
        else if (bps == 8)
          index = row[i];
        else {
          const unsigned per_byte = 8 / bps, mask = (1u << bps) - 1;
          index = (row[i / per_byte] >> (8 - bps * (1 + i % per_byte))) & mask;
        }
        d[3 * i] = T(L.map_r[index] >> 8);
        d[3 * i + 1] = T(L.map_g[index] >> 8);
        d[3 * i + 2] = T(L.map_b[index] >> 8);
      }
      break;
    }
    case tiff_plan::rgba: break;
  }
}

template <class T>
bool read_strips_and_tiles(TIFF* tif, const tiff_layout& L, std::uint64_t limit, tiff_session& session,
                           vil_image_view<T>& view)
{
  const bool separate = L.planar == PLANARCONFIG_SEPARATE && L.spp > 1 && L.plan == tiff_plan::direct;
  const unsigned samples_per_chunk = separate ? 1 : L.spp;
  const std::uint64_t chunk_row_bits = std::uint64_t(L.bps) * samples_per_chunk;
  std::vector<unsigned char> buffer;
  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0)
      return false;
    const std::uint64_t tile_row_bytes = (tw * chunk_row_bits + 7) / 8;
    const std::uint64_t tile_bytes = tile_row_bytes * th;
    if (tile_bytes > limit || tile_bytes != std::uint64_t(TIFFTileSize64(tif))) return false;
    buffer.resize(std::size_t(tile_bytes));
    const unsigned n_samples = separate ? L.spp : 1;
    for (unsigned s = 0; s < n_samples; ++s)
      for (std::uint32_t y = 0; y < L.height; y += th)
        for (std::uint32_t x = 0; x < L.width; x += tw) {
          const ttile_t t = TIFFComputeTile(tif, x, y, 0, std::uint16_t(s));
          session.start();
          if (TIFFReadEncodedTile(tif, t, buffer.data(), tmsize_t(tile_bytes)) < 0) return false;
          const unsigned ncols = std::min<std::uint32_t>(tw, L.width - x);
          const unsigned nrows = std::min<std::uint32_t>(th, L.height - y);
          for (unsigned r = 0; r < nrows; ++r)
            unpack_row(buffer.data() + r * tile_row_bytes, x, ncols, y + r, separate ? int(s) : -1, L, view);
        }
    return true;
  }
  std::uint32_t rows_per_strip = L.height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  if (rows_per_strip == 0 || rows_per_strip > L.height) rows_per_strip = L.height;
  const std::uint64_t row_bytes = (std::uint64_t(L.width) * chunk_row_bits + 7) / 8;
  const std::uint32_t strips_per_plane = (L.height + rows_per_strip - 1) / rows_per_strip;
  const unsigned n_samples = separate ? L.spp : 1;
  if (std::uint64_t(strips_per_plane) * n_samples > TIFFNumberOfStrips(tif)) return false;
  // Contiguous samples of 8 bits or more have the layout of the view's rows: read in place.
  const bool in_place = L.plan == tiff_plan::direct && !separate && view.jstep() * sizeof(T) == row_bytes;
  if (!in_place) {
    const std::uint64_t strip_bytes = row_bytes * rows_per_strip;
    if (strip_bytes > limit) return false;
    buffer.resize(std::size_t(strip_bytes));
  }
  for (unsigned s = 0; s < n_samples; ++s)
    for (std::uint32_t k = 0; k < strips_per_plane; ++k) {
      const std::uint32_t y = k * rows_per_strip;
      const std::uint32_t nrows = std::min(rows_per_strip, L.height - y);
      const tstrip_t strip = tstrip_t(s * strips_per_plane + k);
      const tmsize_t want = tmsize_t(row_bytes * nrows);
      unsigned char* d = in_place
                             ? reinterpret_cast<unsigned char*>(view.top_left_ptr() + std::ptrdiff_t(y) * view.jstep())
                             : buffer.data();
      session.start();
      if (TIFFReadEncodedStrip(tif, strip, d, want) != want) return false;
      if (!in_place) {
        for (std::uint32_t r = 0; r < nrows; ++r)
          unpack_row(buffer.data() + r * row_bytes, 0, L.width, y + r, separate ? int(s) : -1, L, view);
      }
    }
  return true;
}

template <class T>
vil_image_view_base_sptr read_pixels(TIFF* tif, const tiff_layout& L, std::uint64_t limit, tiff_session& session)
{
  vil_image_view<T> view = vil_file_codec::new_interleaved<T>(L.width, L.height, L.nplanes);
  if (!read_strips_and_tiles(tif, L, limit, session, view)) return nullptr;
  if (L.photometric == PHOTOMETRIC_MINISWHITE && std::numeric_limits<T>::is_integer) {
    const T max = L.plan == tiff_plan::packed ? T(255) : std::numeric_limits<T>::max();
    T* p = view.top_left_ptr();
    for (std::size_t k = 0, n = view.size(); k < n; ++k) p[k] = T(max - p[k]);
  }
  return new vil_image_view<T>(view);
}

vil_image_view_base_sptr read_rgba(TIFF* tif, const tiff_layout& L, tiff_session& session)
{
  std::uint16_t n_extra = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &n_extra, &extra);
  const unsigned np = n_extra > 0 ? 4 : 3;
  std::vector<std::uint32_t> raster(std::size_t(L.width) * L.height);
  session.start();
  if (!TIFFReadRGBAImageOriented(tif, L.width, L.height, raster.data(), ORIENTATION_TOPLEFT, 0)) return nullptr;
  vil_image_view<vxl_byte> view = vil_file_codec::new_interleaved<vxl_byte>(L.width, L.height, np);
  vxl_byte* d = view.top_left_ptr();
  for (std::uint32_t v : raster) {
    *d++ = vxl_byte(TIFFGetR(v));
    *d++ = vxl_byte(TIFFGetG(v));
    *d++ = vxl_byte(TIFFGetB(v));
    if (np == 4) *d++ = vxl_byte(TIFFGetA(v));
  }
  return new vil_image_view<vxl_byte>(view);
}

// ---------------------------------------------------------------------------------------------
// Writing

struct tiff_output
{
  tiff_memory_file file{nullptr, 0, 0, 0, true, false};
  ~tiff_output() { ::operator delete(file.data); }
};

template <class T>
bool write_rows(TIFF* tif, const vil_image_view<T>& view, tiff_session& session)
{
  const unsigned ni = view.ni(), nj = view.nj(), np = view.nplanes();
  std::vector<T> row(std::size_t(ni) * np);
  for (unsigned j = 0; j < nj; ++j) {
    T* d = row.data();
    for (unsigned i = 0; i < ni; ++i)
      for (unsigned p = 0; p < np; ++p) *d++ = view(i, j, p);
    session.start();
    if (TIFFWriteScanline(tif, row.data(), j, 0) < 0) return false;
  }
  return true;
}
} // namespace

namespace
{
// The first directory of a classic TIFF file (entry count, entries and the offset of the next
// directory) must lie wholly inside the file; libtiff would accept a file cut inside it.
bool first_directory_complete(const unsigned char* data, std::size_t n)
{
  const bool le = data[0] == 'I';
  if ((le ? data[2] : data[3]) != 42) return true; // BigTIFF: left to libtiff
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return le ? std::uint32_t(data[at]) | (std::uint32_t(data[at + 1]) << 8)
              : (std::uint32_t(data[at]) << 8) | std::uint32_t(data[at + 1]);
  };
  const std::uint64_t offset = le ? (u16(4) | (std::uint64_t(u16(6)) << 16)) : ((std::uint64_t(u16(4)) << 16) | u16(6));
  if (offset + 2 > n) return false;
  const std::uint64_t count = u16(std::size_t(offset));
  return offset + 2 + 12 * count + 4 <= n;
}
} // namespace

bool vil_tiff_probe(const unsigned char* data, std::size_t n)
{
  if (n < 8) return false;
  const bool le = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
  const bool be = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
  return le || be;
}

namespace
{
// The first image of the file open in tif (n bytes long), or null.
vil_image_view_base_sptr decode_first_image(TIFF* tif, std::size_t n, std::uint64_t limit, tiff_session& session)
{
  tiff_layout L;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &L.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &L.height) ||
      L.width == 0 || L.height == 0)
    return nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &L.bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &L.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &L.format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &L.planar);
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &L.photometric))
    L.photometric = L.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  if (L.spp == 0 || L.bps == 0) return nullptr;

  // The stored samples must be producible from the file.
  std::size_t stored = 0;
  const std::uint64_t row_bytes = (std::uint64_t(L.width) * L.spp * L.bps + 7) / 8;
  const std::uint64_t stored_limit = compression == COMPRESSION_NONE ? n : limit;
  if (!vil_file_codec::sample_bytes(row_bytes, L.height, 1, 1, stored_limit, stored)) return nullptr;

  const bool grey = L.photometric == PHOTOMETRIC_MINISBLACK || L.photometric == PHOTOMETRIC_MINISWHITE;
  const bool rgb = L.photometric == PHOTOMETRIC_RGB && L.spp >= 3;
  const bool uint_whole = L.format == SAMPLEFORMAT_UINT && (L.bps == 8 || L.bps == 16 || L.bps == 32);
  const bool floating = L.format == SAMPLEFORMAT_IEEEFP && (L.bps == 32 || L.bps == 64);
  const bool low_bits = L.format == SAMPLEFORMAT_UINT && (L.bps == 1 || L.bps == 2 || L.bps == 4);
  if ((grey || rgb) && (uint_whole || floating)) {
    L.plan = tiff_plan::direct;
    L.nplanes = L.spp;
  }
  else if (grey && low_bits && L.spp == 1) {
    L.plan = tiff_plan::packed;
    L.nplanes = 1;
  }
  else if (L.photometric == PHOTOMETRIC_PALETTE && L.spp == 1 && L.format == SAMPLEFORMAT_UINT &&
           (low_bits || L.bps == 8 || L.bps == 16)) {
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &L.map_r, &L.map_g, &L.map_b)) return nullptr;
    L.plan = tiff_plan::palette;
    L.nplanes = 3;
  }
  else if (L.format != SAMPLEFORMAT_INT && L.format != SAMPLEFORMAT_IEEEFP) {
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message)) return nullptr;
    std::size_t raster = 0;
    if (!vil_file_codec::sample_bytes(L.width, L.height, 4, 1, limit, raster)) return nullptr;
    return read_rgba(tif, L, session);
  }
  else
    return nullptr;

  std::size_t decoded = 0;
  const unsigned sample = L.plan == tiff_plan::direct ? L.bps / 8 : 1;
  if (!vil_file_codec::sample_bytes(L.width, L.height, L.nplanes, sample, limit, decoded)) return nullptr;
  if (L.plan != tiff_plan::direct) return read_pixels<vxl_byte>(tif, L, limit, session);
  if (L.format == SAMPLEFORMAT_IEEEFP) {
    if (L.bps == 32) return read_pixels<float>(tif, L, limit, session);
    return read_pixels<double>(tif, L, limit, session);
  }
  if (L.bps == 8) return read_pixels<vxl_byte>(tif, L, limit, session);
  if (L.bps == 16) return read_pixels<vxl_uint_16>(tif, L, limit, session);
  return read_pixels<vxl_uint_32>(tif, L, limit, session);
}
} // namespace

vil_image_view_base_sptr vil_tiff_decode(const unsigned char* data, std::size_t n)
{
  if (!vil_tiff_probe(data, n)) return nullptr;
  if (!first_directory_complete(data, n)) return nullptr;
  tiff_memory_file file{const_cast<unsigned char*>(data), n, n, 0, false, false};
  const std::uint64_t limit = vil_file_codec::expansion_limit(n, max_tiff_ratio);
  tiff_session session;
  tiff_handle h;
  h.tif = tiff_open(&file, "r", limit + (1u << 20), &session);
  // An image that decodes is the image, whatever libtiff warned about on the way.
  vil_image_view_base_sptr view = h.tif ? decode_first_image(h.tif, n, limit, session) : nullptr;
  if (!view) session.failed();
  return view;
}

bool vil_tiff_encode(const vil_image_view_base& base, std::vector<unsigned char>& out)
{
  const unsigned ni = base.ni(), nj = base.nj(), np = base.nplanes();
  if (ni == 0 || nj == 0 || np == 0 || np > 0xffff) return false;
  std::uint16_t bps, format = SAMPLEFORMAT_UINT;
  switch (base.pixel_format()) {
    case VIL_PIXEL_FORMAT_BYTE: bps = 8; break;
    case VIL_PIXEL_FORMAT_UINT_16: bps = 16; break;
    case VIL_PIXEL_FORMAT_UINT_32: bps = 32; break;
    case VIL_PIXEL_FORMAT_FLOAT: bps = 32, format = SAMPLEFORMAT_IEEEFP; break;
    case VIL_PIXEL_FORMAT_DOUBLE: bps = 64, format = SAMPLEFORMAT_IEEEFP; break;
    default: return false;
  }
  tiff_output o;
  tiff_session session;
  tiff_handle h;
  // A step that failed: for want of memory (the file's bytes could not grow, or libtiff could not
  // allocate) std::bad_alloc, for anything else false.
  auto failed = [&]() -> bool {
    if (o.file.out_of_memory) throw std::bad_alloc();
    session.failed();
    return false;
  };
  h.tif = tiff_open(&o.file, "w", UINT64_MAX, &session); // writes the file's header
  if (!h.tif) return failed();
  TIFF* tif = h.tif;
  const std::uint16_t photometric = np >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  const unsigned colour_samples = np >= 3 ? 3 : 1;
  // Setting a field may allocate; a field that is not set would give another file.
  auto set = [&](ttag_t tag, auto... values) {
    session.start();
    return TIFFSetField(tif, tag, values...) != 0;
  };
  bool fields_set = set(TIFFTAG_IMAGEWIDTH, std::uint32_t(ni)) && set(TIFFTAG_IMAGELENGTH, std::uint32_t(nj)) &&
                    set(TIFFTAG_BITSPERSAMPLE, bps) && set(TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(np)) &&
                    set(TIFFTAG_SAMPLEFORMAT, format) && set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                    set(TIFFTAG_PHOTOMETRIC, photometric) && set(TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
                    set(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (fields_set && np > colour_samples) {
    std::vector<std::uint16_t> extra(np - colour_samples, EXTRASAMPLE_UNSPECIFIED);
    if (np == 2 || np == 4) extra[0] = EXTRASAMPLE_UNASSALPHA;
    fields_set = set(TIFFTAG_EXTRASAMPLES, std::uint16_t(extra.size()), extra.data());
  }
  fields_set = fields_set && set(TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (!fields_set) return failed();
  bool ok = false;
  switch (base.pixel_format()) {
    case VIL_PIXEL_FORMAT_BYTE:
      ok = write_rows(tif, static_cast<const vil_image_view<vxl_byte>&>(base), session);
      break;
    case VIL_PIXEL_FORMAT_UINT_16:
      ok = write_rows(tif, static_cast<const vil_image_view<vxl_uint_16>&>(base), session);
      break;
    case VIL_PIXEL_FORMAT_UINT_32:
      ok = write_rows(tif, static_cast<const vil_image_view<vxl_uint_32>&>(base), session);
      break;
    case VIL_PIXEL_FORMAT_FLOAT:
      ok = write_rows(tif, static_cast<const vil_image_view<float>&>(base), session);
      break;
    default: ok = write_rows(tif, static_cast<const vil_image_view<double>&>(base), session); break;
  }
  if (!ok) return failed();
  // The last strip and the directory are written here, where a failure shows; TIFFClose would
  // write them too, but says nothing when it cannot.
  session.start();
  if (!TIFFFlush(tif)) return failed();
  h.tif = nullptr;
  TIFFClose(tif);
  if (o.file.out_of_memory) throw std::bad_alloc();
  if (o.file.size == 0) return false;
  out.assign(o.file.data, o.file.data + o.file.size);
  return true;
}
