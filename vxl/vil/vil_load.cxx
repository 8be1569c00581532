#include "vil_load.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vil/file_formats/vil_bmp.h>
#include <vil/file_formats/vil_jpeg.h>
#include <vil/file_formats/vil_png.h>
#include <vil/file_formats/vil_pnm.h>
#include <vil/file_formats/vil_tiff.h>
#include <vil/vil_image_resource_plugin.h>
#include <vil/vil_memory_image.h>

namespace
{
struct file_format
{
  const char* tag;
  bool (*probe)(const unsigned char*, std::size_t);
  vil_image_view_base_sptr (*decode)(const unsigned char*, std::size_t);
};

// Formats in the order they are tried.
const file_format formats[] = {
  {"jpeg", vil_jpeg_probe, vil_jpeg_decode}, {"png", vil_png_probe, vil_png_decode},
  {"tiff", vil_tiff_probe, vil_tiff_decode}, {"pnm", vil_pnm_probe, vil_pnm_decode},
  {"bmp", vil_bmp_probe, vil_bmp_decode}};

// Reads the whole file; false when it cannot be opened or read, or is not a regular file. The file
// is opened without waiting, so that a FIFO does not keep the reader waiting for a writer; it and
// every other kind of file (a directory, a device such as /dev/zero that never ends) is refused
// (with a message when verbose). Running out of memory is no property of the file: opening or
// reading it that fails with ENOMEM (the kernel's, or the C library's for the FILE and its buffer)
// is std::bad_alloc, with nothing left open. errno is cleared before each of those calls and read
// only when that call failed: an allocation that succeeds may leave ENOMEM in it.
bool read_file(const char* filename, std::vector<unsigned char>& bytes, bool verbose)
{
  errno = 0;
  const int fd = ::open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }
  struct stat st;
  errno = 0;
  const bool stat_failed = fstat(fd, &st) != 0;
  if (stat_failed || !S_ISREG(st.st_mode)) {
    const bool no_memory = stat_failed && errno == ENOMEM;
    ::close(fd);
    if (no_memory) throw std::bad_alloc();
    if (verbose) std::cerr << "vil_load: [" << filename << "] is not a regular file\n";
    return false;
  }
  errno = 0;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const bool no_memory = errno == ENOMEM;
    ::close(fd);
    if (no_memory) throw std::bad_alloc();
    return false;
  }
  // Closed however the reading ends (running out of memory for the bytes included).
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
  bytes.clear();
  if (st.st_size > 0) bytes.reserve(std::size_t(st.st_size));
  unsigned char buf[65536];
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(buf, 1, sizeof buf, f);
    // A read that failed: errno is its own (a stream that found no memory for its buffer reads
    // without one, and is no failure).
    if (std::ferror(f)) {
      if (errno == ENOMEM) throw std::bad_alloc();
      return false;
    }
    if (got == 0) return true;
    bytes.insert(bytes.end(), buf, buf + got);
  }
}

vil_image_resource_sptr decode(const unsigned char* data, std::size_t n)
{
  for (const file_format& ff : formats)
    if (ff.probe(data, n)) {
      vil_image_view_base_sptr view = ff.decode(data, n);
      if (view) return new vil_memory_image(*view, ff.tag);
      return nullptr;
    }
  return nullptr;
}
} // namespace

vil_image_resource_sptr vil_load_image_resource_from_memory(const unsigned char* data, std::size_t n)
{
  return decode(data, n);
}

vil_image_resource_sptr vil_load_image_resource(char const* filename, bool verbose)
{
  if (!filename) return nullptr;
  if (vil_image_resource_plugin::n_plugins() > 0) {
    vil_image_resource_plugin plugins;
    vil_image_view_base_sptr view;
    if (plugins.can_be_loaded(filename) && plugins.load_the_image(view, filename) && view)
      return new vil_memory_image(*view);
  }
  std::vector<unsigned char> bytes;
  if (!read_file(filename, bytes, verbose)) {
    if (verbose) std::cerr << __FILE__ ": Failed to load [" << filename << "]\n";
    return nullptr;
  }
  vil_image_resource_sptr r = decode(bytes.data(), bytes.size());
  if (!r && verbose) {
    std::cerr << __FILE__ ": Unable to load image;\ntried";
    for (const file_format& ff : formats) std::cerr << " '" << ff.tag << '\'';
    std::cerr << '\n';
  }
  return r;
}

vil_image_view_base_sptr vil_load(char const* filename, bool verbose)
{
  vil_image_resource_sptr r = vil_load_image_resource(filename, verbose);
  if (!r) return nullptr;
  return r->get_view();
}
