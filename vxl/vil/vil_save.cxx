/*
 * Writes an image view to a file. A format tag, given or guessed from the name's extension, picks
 * an encoder that fills a byte vector in memory. Only after encoding succeeds is the file opened
 * and written with the POSIX calls. Failures return false with a message, except ENOMEM from the
 * system, which becomes std::bad_alloc.
 */
#include "vil_save.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>
#include <vil/file_formats/vil_bmp.h>
#include <vil/file_formats/vil_jpeg.h>
#include <vil/file_formats/vil_png.h>
#include <vil/file_formats/vil_pnm.h>
#include <vil/file_formats/vil_tiff.h>
#include <fcntl.h>
#include <unistd.h>

char const* vil_save_guess_file_format(char const* filename)
{
  // Only the text after the last '.' counts, compared case-sensitively, so "photo.JPG" matches
  // nothing and falls through to "pnm".
  char const* dot = std::strrchr(filename, '.');
  if (dot) {
    const std::string ext(dot + 1);
    if (ext == "tiff" || ext == "tif") return "tiff";
    if (ext == "png") return "png";
    if (ext == "bmp") return "bmp";
    if (ext == "pbm" || ext == "pgm" || ext == "ppm" || ext == "pnm") return "pnm";
    if (ext == "jpg" || ext == "jpeg") return "jpeg";
    if (ext == "iris" || ext == "rgb") return "iris";
    if (ext == "viff") return "viff";
    if (ext == "mit") return "mit";
  }
  std::cerr << __FILE__ ": assuming pnm format for '" << filename << "'\n";
  return "pnm";
}

bool vil_save(const vil_image_view_base& view, char const* filename)
{
  return vil_save(view, filename, vil_save_guess_file_format(filename));
}

bool vil_save(const vil_image_view_base& view, char const* filename, char const* file_format)
{
  const std::string tag(file_format ? file_format : "");
  bool (*encode)(const vil_image_view_base&, std::vector<unsigned char>&) = nullptr;
  if (tag == "png")
    encode = vil_png_encode;
  else if (tag == "jpeg")
    encode = [](const vil_image_view_base& v, std::vector<unsigned char>& out) { return vil_jpeg_encode(v, out); };
  else if (tag == "tiff")
    encode = vil_tiff_encode;
  else if (tag == "pnm" || tag == "pbm" || tag == "pgm" || tag == "ppm")
    encode = vil_pnm_encode;
  else if (tag == "bmp")
    encode = vil_bmp_encode;
  // Reached for a null or unknown tag, including "iris", "viff" and "mit", which
  // vil_save_guess_file_format can return.
  if (!encode) {
    std::cerr << __FILE__ ": (vil_save) Cannot save to type [" << tag << "]\n";
    return false;
  }
  // Encoding completes before the file is opened, so an encoder failure leaves any existing file
  // untouched.
  std::vector<unsigned char> bytes;
  if (!encode(view, bytes)) {
    std::cerr << __FILE__ ": (vil_save) Cannot save a " << view.is_a() << " of " << view.ni() << " x " << view.nj()
              << " pixels and " << view.nplanes() << " planes to type [" << tag << "]\n";
    return false;
  }
  // Written with the system's own calls: the bytes are all here, and nothing is gained by a buffer.
  // A call the system refuses for want of memory (ENOMEM; errno cleared just before it and read
  // only when it failed) is std::bad_alloc: no property of the file.
  errno = 0;
  // O_TRUNC replaces an existing file's contents; the 0666 mode is further reduced by the process
  // umask.
  const int fd = ::open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    std::cerr << __FILE__ ": Invalid stream for \"" << filename << "\"\n";
    return false;
  }
  const unsigned char* p = bytes.data();
  std::size_t left = bytes.size();
  bool written = true;
  bool no_memory = false;
  while (written && left > 0) {
    errno = 0;
    const ssize_t n = ::write(fd, p, left);
    // An interrupted write is retried with the same pointer and count.
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 also counts as failure, which ends the loop instead of repeating it.
    written = n > 0;
    if (written) {
      p += n;
      left -= std::size_t(n);
    }
    else
      no_memory = n < 0 && errno == ENOMEM;
  }
  // The descriptor is closed before any throw, so it is not left open. A failed close also fails
  // the save.
  const bool closed = ::close(fd) == 0;
  if (no_memory) throw std::bad_alloc();
  if (!written || !closed) {
    std::cerr << __FILE__ ": (vil_save) Failed to write \"" << filename << "\"\n";
    return false;
  }
  return true;
}
