// Images, image files and image records when an allocation fails: an image is either the normal
// result, or std::bad_alloc comes out and the view is as it was; a file read while memory runs out is
// never taken for a damaged or missing one (null), and a damaged or missing file is still null with
// no exception.
//
// libpng and zlib allocate through operator new, so the loops below fail their allocations too.
// libjpeg and libtiff take their memory from malloc, and the C library its own (the FILE that
// fdopen makes), which the allocation counter also replaces (unless a sanitizer owns it), so that
// those allocations fail one by one as well.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <vil/file_formats/vil_bmp.h>
#include <vil/file_formats/vil_jpeg.h>
#include <vil/file_formats/vil_png.h>
#include <vil/file_formats/vil_pnm.h>
#include <vil/file_formats/vil_tiff.h>
#include <vil/io/vil_io_image_view.h>
#include <vil/io/vil_io_memory_chunk.h>
#include <vil/vil_copy.h>
#include <vil/vil_image_view.h>
#include <vil/vil_load.h>
#include <vil/vil_memory_chunk.h>
#include <vil/vil_memory_image.h>
#include <vil/vil_save.h>

#include "../vsl/tests/vsl_test_util.h"
#include "allocation_failures.h"
#include <orvane_tiff_private_tags.h>

using allocation_failures::for_each_failing_allocation;
using allocation_failures::outcome;

namespace
{
typedef std::vector<unsigned char> image_bytes;

vil_image_view<vxl_byte> pattern(unsigned ni, unsigned nj, unsigned np)
{
  vil_image_view<vxl_byte> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im(i, j, p) = vxl_byte((37 * i + 91 * j + 53 * p + i * j) % 256);
  return im;
}

bool same_pixels(const vil_image_view_base_sptr& a, const vil_image_view_base_sptr& b)
{
  if (!a || !b || a->pixel_format() != VIL_PIXEL_FORMAT_BYTE || b->pixel_format() != VIL_PIXEL_FORMAT_BYTE)
    return false;
  return vil_image_view_deep_equality(vil_image_view<vxl_byte>(a), vil_image_view<vxl_byte>(b));
}

// The whole view of an image file decoded from memory (null when unreadable).
vil_image_view_base_sptr decoded(const image_bytes& file)
{
  vil_image_resource_sptr r = vil_load_image_resource_from_memory(file.data(), file.size());
  return r ? r->get_view() : nullptr;
}

typedef bool (*encoder)(const vil_image_view_base&, std::vector<unsigned char>&);
struct format
{
  const char* name;
  encoder encode;
};
bool jpeg_encode(const vil_image_view_base& v, std::vector<unsigned char>& out) { return vil_jpeg_encode(v, out); }
const format formats[] = {{"png", vil_png_encode},
                          {"jpeg", jpeg_encode},
                          {"tiff", vil_tiff_encode},
                          {"pnm", vil_pnm_encode},
                          {"bmp", vil_bmp_encode}};

image_bytes file_of(const format& f, const vil_image_view<vxl_byte>& im)
{
  image_bytes out;
  EXPECT_TRUE(f.encode(im, out)) << f.name;
  return out;
}
} // namespace

TEST(image_allocation, views_and_chunks_are_left_as_they_were)
{
  const vil_image_view<vxl_byte> start = pattern(5, 4, 2);
  const vil_image_view<vxl_byte> other = pattern(9, 7, 3);
  struct view_case
  {
    const char* name;
    std::function<void(vil_image_view<vxl_byte>&)> op;
    bool pixels_set; // false: the result's pixels are new memory, not set by the operation
  };
  auto same_layout = [](const vil_image_view<vxl_byte>& a, const vil_image_view<vxl_byte>& b) {
    return a.ni() == b.ni() && a.nj() == b.nj() && a.nplanes() == b.nplanes() && a.istep() == b.istep() &&
           a.jstep() == b.jstep() && a.planestep() == b.planestep();
  };
  const view_case cases[] = {
      {"set_size", [](vil_image_view<vxl_byte>& v) { v.set_size(8, 6, 3); }, false},
      {"deep_copy", [&](vil_image_view<vxl_byte>& v) { v.deep_copy(other); }, true},
      {"deep copy of itself", [](vil_image_view<vxl_byte>& v) { v.deep_copy(v); }, true},
      {"vil_copy_deep", [&](vil_image_view<vxl_byte>& v) { v = vil_copy_deep(other); }, true},
      {"new view", [](vil_image_view<vxl_byte>& v) { v = vil_image_view<vxl_byte>(6, 6, 1, 3); }, false},
  };
  for (const view_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    vil_image_view<vxl_byte> normal;
    normal.deep_copy(start);
    c.op(normal);
    for_each_failing_allocation(
        [&]() {
          vil_image_view<vxl_byte> v;
          v.deep_copy(start);
          return v;
        },
        c.op,
        [&](vil_image_view<vxl_byte>& v, outcome o, long n) {
          if (o == outcome::threw)
          {
            EXPECT_TRUE(vil_image_view_deep_equality(start, v) && same_layout(start, v)) << "allocation " << n;
            EXPECT_TRUE(v.top_left_ptr() != nullptr && v.memory_chunk() && v.memory_chunk()->size() >= v.size_bytes());
            c.op(v);
          }
          EXPECT_TRUE(same_layout(normal, v)) << "allocation " << n;
          EXPECT_TRUE(v.memory_chunk() && v.memory_chunk()->size() >= v.size_bytes()) << "allocation " << n;
          if (c.pixels_set)
          {
            EXPECT_TRUE(vil_image_view_deep_equality(normal, v)) << "allocation " << n;
          }
        });
  }

  // Memory chunks: assignment and resizing.
  vil_memory_chunk bigger(1000, VIL_PIXEL_FORMAT_BYTE);
  for (std::size_t k = 0; k < bigger.size(); ++k)
    static_cast<unsigned char*>(bigger.data())[k] = static_cast<unsigned char>(k * 7);
  auto chunk_bytes = [](const vil_memory_chunk& c) {
    return std::string(static_cast<const char*>(c.const_data()), c.size());
  };
  for (auto op : std::vector<std::function<void(vil_memory_chunk&)>>{
           [&](vil_memory_chunk& c) { c = bigger; },
           [](vil_memory_chunk& c) { c.set_size(5000, VIL_PIXEL_FORMAT_FLOAT); }})
  {
    for_each_failing_allocation(
        []() {
          auto c = std::make_shared<vil_memory_chunk>(16, VIL_PIXEL_FORMAT_BYTE);
          std::fill_n(static_cast<unsigned char*>(c->data()), 16, 42);
          return c;
        },
        [&](std::shared_ptr<vil_memory_chunk>& c) { op(*c); },
        [&](std::shared_ptr<vil_memory_chunk>& c, outcome o, long) {
          if (o == outcome::threw)
          {
            EXPECT_EQ(std::string(16, char(42)), chunk_bytes(*c));
            EXPECT_EQ(VIL_PIXEL_FORMAT_BYTE, c->pixel_format());
            op(*c);
          }
          EXPECT_TRUE(c->size() == 1000 || c->size() == 5000);
        });
  }

  // A copy of part of an image held in memory.
  vil_image_resource_sptr r = vil_new_image_resource_of_view(other);
  for_each_failing_allocation([]() { return vil_image_view_base_sptr(); },
                              [&](vil_image_view_base_sptr& v) { v = r->get_copy_view(1, 5, 2, 4); },
                              [&](vil_image_view_base_sptr& v, outcome o, long) {
                                if (o == outcome::threw)
                                {
                                  EXPECT_FALSE(v);
                                }
                                else
                                {
                                  ASSERT_TRUE(v && v->ni() == 5 && v->nj() == 4);
                                }
                              });
}

TEST(image_allocation, files_read_while_memory_runs_out_are_never_unreadable)
{
  for (const vil_image_view<vxl_byte>& im : {pattern(13, 11, 3), pattern(16, 9, 1)})
    for (const format& f : formats)
    {
      SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(im.nplanes()) + " planes");
      const image_bytes file = file_of(f, im);
      const vil_image_view_base_sptr normal = decoded(file);
      ASSERT_TRUE(normal);
      for_each_failing_allocation([]() { return vil_image_view_base_sptr(); },
                                  [&](vil_image_view_base_sptr& v) { v = decoded(file); },
                                  [&](vil_image_view_base_sptr& v, outcome o, long n) {
                                    if (o != outcome::threw)
                                    {
                                      EXPECT_TRUE(same_pixels(normal, v)) << "allocation " << n << ": unreadable";
                                    }
                                  });
    }

  // Through the file system too.
  const std::string path = std::string(ORVANE_TEST_TMP_DIR) + "/image_allocation.png";
  ASSERT_TRUE(vil_save(pattern(12, 10, 3), path.c_str()));
  const vil_image_view_base_sptr normal = vil_load(path.c_str());
  ASSERT_TRUE(normal);
  for_each_failing_allocation([]() { return vil_image_view_base_sptr(); },
                              [&](vil_image_view_base_sptr& v) { v = vil_load(path.c_str(), false); },
                              [&](vil_image_view_base_sptr& v, outcome o, long n) {
                                if (o != outcome::threw)
                                {
                                  EXPECT_TRUE(same_pixels(normal, v)) << "allocation " << n << ": unreadable";
                                }
                              });
}

TEST(image_allocation, files_written_while_memory_runs_out_are_whole_or_bad_alloc)
{
  const vil_image_view<vxl_byte> im = pattern(14, 12, 3);
  for (const format& f : formats)
  {
    SCOPED_TRACE(f.name);
    const image_bytes normal = file_of(f, im);
    for_each_failing_allocation([]() { return std::make_shared<image_bytes>(); },
                                [&](std::shared_ptr<image_bytes>& out) { EXPECT_TRUE(f.encode(im, *out)); },
                                [&](std::shared_ptr<image_bytes>& out, outcome o, long n) {
                                  if (o != outcome::threw)
                                  {
                                    EXPECT_TRUE(normal == *out) << "allocation " << n;
                                  }
                                });
  }
}

// Every allocation of a read and of a write failing in turn, the C library's included: libjpeg's and
// libtiff's own allocations (malloc), and libpng's and zlib's (operator new). A read either gives the
// image or std::bad_alloc, never null; a write either succeeds or gives std::bad_alloc, never false.
TEST(image_allocation, libraries_running_out_of_memory_is_bad_alloc)
{
  if (!orvane_alloc::c_library_fails())
    GTEST_SKIP() << "malloc belongs to the sanitizer";
  const vil_image_view<vxl_byte> im = pattern(40, 24, 3);
  for (const format& f : {formats[0], formats[1], formats[2]})
  {
    SCOPED_TRACE(f.name);
    const image_bytes file = file_of(f, im);
    const vil_image_view_base_sptr normal = decoded(file);
    ASSERT_TRUE(normal);
    long failures = 0, in_c_library = 0;
    for (long n = 1; n < 100000; ++n)
    {
      vil_image_view_base_sptr v;
      image_bytes out;
      bool read_threw = false, write_threw = false, wrote = false;
      const bool read_failed = orvane_run_failing_nth(n, [&] { v = decoded(file); }, &read_threw);
      in_c_library += read_failed && orvane_alloc::nth_failed_in_c_library() ? 1 : 0;
      const bool write_failed = orvane_run_failing_nth(n, [&] { wrote = f.encode(im, out); }, &write_threw);
      in_c_library += write_failed && orvane_alloc::nth_failed_in_c_library() ? 1 : 0;
      if (!read_threw)
      {
        EXPECT_TRUE(same_pixels(normal, v)) << "reading, allocation " << n << (read_failed ? " failed" : "");
      }
      if (!write_threw)
      {
        EXPECT_TRUE(wrote) << "writing, allocation " << n << ": a failure taken for an unwritable image";
      }
      if (!read_failed && !write_failed)
        break;
      ++failures;
    }
    EXPECT_GT(failures, 5);
    if (std::string(f.name) != "png")
    {
      EXPECT_GT(in_c_library, 5); // libjpeg's or libtiff's own allocations were among them
    }
  }
}

// An image file loaded from disk with every allocation failing in turn, those of opening the file
// (the FILE of fdopen, its buffer) and of the libraries included: the image or std::bad_alloc, never
// null, and the file closed either way. A file that cannot be opened is null, with no exception.
TEST(image_allocation, image_files_loaded_while_memory_runs_out_are_the_image_or_bad_alloc)
{
  const vil_image_view<vxl_byte> im = pattern(12, 10, 3);
  const std::string dir = ORVANE_TEST_TMP_DIR;
  long in_c_library = 0;
  for (const format& f : formats)
  {
    SCOPED_TRACE(f.name);
    const image_bytes file = file_of(f, im);
    const std::string path = dir + "/loaded." + f.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const vil_image_view_base_sptr normal = decoded(file);
    ASSERT_TRUE(normal);
    const long fds = allocation_failures::open_descriptors();
    for_each_failing_allocation([]() { return vil_image_resource_sptr(); },
                                [&](vil_image_resource_sptr& r) { r = vil_load_image_resource(path.c_str(), false); },
                                [&](vil_image_resource_sptr& r, outcome o, long n) {
                                  if (o != outcome::no_failure && orvane_alloc::nth_failed_in_c_library())
                                    ++in_c_library;
                                  EXPECT_EQ(fds, allocation_failures::open_descriptors())
                                      << "allocation " << n << ": the file is left open";
                                  if (o != outcome::threw)
                                  {
                                    ASSERT_TRUE(r) << "allocation " << n << ": taken for an unreadable file";
                                    EXPECT_TRUE(same_pixels(normal, r->get_view())) << "allocation " << n;
                                  }
                                });
  }

  // Files that cannot be opened (missing, a folder), with errno holding ENOMEM from before: no lack
  // of memory.
  for (const std::string& path : {dir + "/no_such_file.png", dir})
  {
    vil_image_resource_sptr r;
    errno = ENOMEM;
    EXPECT_NO_THROW(r = vil_load_image_resource(path.c_str(), false)) << path;
    EXPECT_FALSE(r) << path;
  }

  if (!orvane_alloc::c_library_fails())
    GTEST_SKIP() << "malloc belongs to the sanitizer: only operator new failed";
  EXPECT_GT(in_c_library, 0); // fdopen's FILE and libjpeg's and libtiff's memory were among them
}

// A damaged TIFF file whose decoder (PixarLog) would need a buffer of 2 x 11700 x 11700 bytes, more
// than any file of 138 bytes may make libtiff allocate: libtiff refuses the allocation, and that is
// damage, not a lack of memory (even with ENOMEM left in errno from before). Hand-written: the
// directory of a grey 8-bit image whose one strip holds 16 bytes.
namespace
{
image_bytes tiff_asking_libtiff_for_too_much()
{
  image_bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
  auto put = [&t](unsigned long v, int n) {
    for (int k = 0; k < n; ++k)
      t.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  // tag, type (3 short, 4 long), value
  const unsigned long entries[][3] = {{256, 4, 11700}, {257, 4, 11700}, {258, 3, 8},   {259, 3, 32909},
                                      {262, 3, 1},     {273, 4, 122},   {277, 3, 1},   {278, 4, 11700},
                                      {279, 4, 16}};
  for (const auto& e : entries)
  {
    put(e[0], 2);
    put(e[1], 2);
    put(1, 4);
    put(e[2], 4);
  }
  put(0, 4);
  t.resize(138, 0x55);
  return t;
}
} // namespace

TEST(image_allocation, a_tiff_file_asking_libtiff_for_too_much_is_damaged_not_out_of_memory)
{
  const image_bytes t = tiff_asking_libtiff_for_too_much();
  ASSERT_EQ(138u, t.size());
  errno = ENOMEM;
  vil_image_view_base_sptr v;
  EXPECT_NO_THROW(v = vil_tiff_decode(t.data(), t.size()));
  EXPECT_FALSE(v);
  errno = ENOMEM;
  EXPECT_NO_THROW(EXPECT_FALSE(vil_load_image_resource_from_memory(t.data(), t.size())));
}

TEST(image_allocation, image_records_read_while_memory_runs_out_leave_the_view_as_it_was)
{
  const vil_image_view<vxl_byte> stored = pattern(7, 5, 2);
  const vil_image_view<vxl_byte> before = pattern(3, 3, 1);
  const std::string body = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, stored); });
  for (bool seekable : {true, false})
  {
    struct state
    {
      std::shared_ptr<vsl_test_input> a;
      std::shared_ptr<vsl_unseekable_input> b;
      vil_image_view<vxl_byte> view;
      vsl_b_istream& is() { return a ? a->is : b->is; }
    };
    for_each_failing_allocation(
        [&]() {
          state s;
          if (seekable)
            s.a = std::make_shared<vsl_test_input>(body);
          else
            s.b = std::make_shared<vsl_unseekable_input>(body);
          s.view = before;
          return s;
        },
        [](state& s) { vsl_b_read(s.is(), s.view); },
        [&](state& s, outcome o, long n) {
          if (o == outcome::threw)
          {
            EXPECT_TRUE(s.view == before) << "allocation " << n;
            EXPECT_FALSE(s.is().is().bad());
          }
          else
          {
            EXPECT_TRUE(!!s.is()) << "allocation " << n << ": a failure taken for bad content";
            EXPECT_TRUE(vil_image_view_deep_equality(stored, s.view)) << "allocation " << n;
          }
        });
  }
}

// ---------------------------------------------------------------------------------------------------
// errno left at ENOMEM by allocations that succeeded (as glibc's malloc may leave it) is no lack of
// memory: every image reads as it does without it, and a damaged or missing file is still damaged
// or missing, not std::bad_alloc.

namespace
{
// The offset of the entry of tag in the first directory of the classic little-endian TIFF file t
// (0 when there is none).
std::size_t tiff_entry(const image_bytes& t, unsigned tag)
{
  auto u16 = [&t](std::size_t at) { return unsigned(t[at]) | (unsigned(t[at + 1]) << 8); };
  const std::size_t ifd = u16(4) | (std::size_t(u16(6)) << 16);
  for (std::size_t k = 0, n = u16(ifd); k < n; ++k)
    if (u16(ifd + 2 + 12 * k) == tag)
      return ifd + 2 + 12 * k;
  return 0;
}

// t with the one value of the entry of tag (SHORT or LONG, held in the entry) set to value.
image_bytes with_tiff_value(image_bytes t, unsigned tag, unsigned long value)
{
  const std::size_t e = tiff_entry(t, tag);
  EXPECT_NE(e, 0u) << "tag " << tag;
  if (e == 0)
    return t;
  const int bytes = t[e + 2] == 3 ? 2 : 4;
  for (int k = 0; k < bytes; ++k)
    t[e + 8 + std::size_t(k)] = static_cast<unsigned char>(value >> (8 * k));
  return t;
}

image_bytes cut(const image_bytes& file, std::size_t n)
{
  return image_bytes(file.begin(), file.begin() + std::ptrdiff_t(n));
}

void write_bytes(const std::string& path, const image_bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct named_file
{
  std::string name;
  image_bytes bytes;
};

// Readable files of every format, 3 planes and 1: PNG, JPEG, TIFF, PNM, BMP, and TIFF with the
// private tags that libtiff warns about.
std::vector<named_file> readable_files()
{
  std::vector<named_file> files;
  for (const vil_image_view<vxl_byte>& im : {pattern(13, 11, 3), pattern(16, 9, 1)})
  {
    const std::string planes = std::to_string(im.nplanes()) + " planes";
    for (const format& f : formats)
      files.push_back({std::string(f.name) + ", " + planes, file_of(f, im)});
    files.push_back({"tiff with private tags, " + planes, orvane_tiff_with_private_tags(file_of(formats[2], im))});
  }
  return files;
}

// Damaged files: cut short, a directory that cannot be read, a strip that does not decode, and so
// on, TIFF files with the private tags among them (libtiff warns, then fails).
std::vector<named_file> damaged_files()
{
  const vil_image_view<vxl_byte> im = pattern(13, 11, 3);
  const image_bytes tiff = file_of(formats[2], im);
  const image_bytes tagged = orvane_tiff_with_private_tags(tiff);
  std::vector<named_file> files;
  for (const format& f : formats)
  {
    const image_bytes whole = file_of(f, im);
    files.push_back({std::string(f.name) + " cut to half", cut(whole, whole.size() / 2)});
    files.push_back({std::string(f.name) + " cut to its first 12 bytes", cut(whole, 12)});
  }
  for (const auto& t : {named_file{"tiff", tiff}, named_file{"tiff with private tags", tagged}})
  {
    // The header says where the directory is.
    for (std::size_t at : {t.bytes.size() - 2, std::size_t(0x7f7f7f)})
    {
      image_bytes moved = t.bytes;
      for (int b = 0; b < 4; ++b)
        moved[4 + std::size_t(b)] = static_cast<unsigned char>(at >> (8 * b));
      files.push_back({t.name + ", its directory at " + std::to_string(at) + " of " + std::to_string(moved.size()),
                       moved});
    }
    image_bytes no_length = t.bytes;
    no_length[tiff_entry(no_length, 257)] = 0x2d; // the entry of ImageLength (257) becomes one of tag 301
    files.push_back({t.name + ", no image length", no_length});
    files.push_back({t.name + ", its strip past the end", with_tiff_value(t.bytes, 273, t.bytes.size() + 4096)});
    files.push_back({t.name + ", its strip LZW that does not decode", with_tiff_value(t.bytes, 259, 5)});
    files.push_back({t.name + ", its strip deflate that does not decode", with_tiff_value(t.bytes, 259, 8)});
  }
  files.push_back({"tiff asking libtiff for too much", tiff_asking_libtiff_for_too_much()});
  return files;
}
} // namespace

// The private tags are unknown to libtiff, which warns about them: the files above test a decode
// during which libtiff warns.
TEST(image_allocation, libtiff_warns_about_the_private_tags)
{
  const std::string path = std::string(ORVANE_TEST_TMP_DIR) + "/private_tags.tif";
  const image_bytes file = orvane_tiff_with_private_tags(file_of(formats[2], pattern(13, 11, 3)));
  write_bytes(path, file);
  static std::vector<std::string> warnings;
  warnings.clear();
  const TIFFErrorHandler old = TIFFSetWarningHandler([](const char*, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    warnings.push_back(text);
  });
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  TIFFSetWarningHandler(old);
  ASSERT_TRUE(tif);
  // libtiff keeps an unknown tag's values as an array with its count.
  std::uint32_t count = 0;
  const std::uint16_t* values = nullptr;
  EXPECT_TRUE(TIFFGetField(tif, 65002, &count, &values));
  ASSERT_EQ(2u, count);
  EXPECT_EQ(1u, values[0]);
  EXPECT_EQ(2u, values[1]);
  TIFFClose(tif);
  std::string all;
  for (const std::string& w : warnings)
    all += w + "\n";
  for (const char* tag : {"65000", "65001", "65002"})
    EXPECT_NE(all.find(tag), std::string::npos) << tag << " not in:\n" << all;
  EXPECT_TRUE(same_pixels(decoded(file_of(formats[2], pattern(13, 11, 3))), decoded(file)));
}

// A TIFF file over which libtiff warns, decoded with errno at ENOMEM before the call: the image.
TEST(image_allocation, a_tiff_file_that_libtiff_warns_about_decodes_whatever_errno_held_before)
{
  const vil_image_view<vxl_byte> im = pattern(13, 11, 3);
  const image_bytes file = orvane_tiff_with_private_tags(file_of(formats[2], im));
  vil_image_view_base_sptr v;
  errno = ENOMEM;
  ASSERT_NO_THROW(v = vil_tiff_decode(file.data(), file.size()));
  ASSERT_TRUE(v);
  EXPECT_TRUE(vil_image_view_deep_equality(im, vil_image_view<vxl_byte>(v)));
}

TEST(image_allocation, images_read_as_usual_when_allocations_leave_enomem_behind)
{
  const std::string dir = ORVANE_TEST_TMP_DIR;
  int k = 0;
  for (const named_file& f : readable_files())
  {
    SCOPED_TRACE(f.name);
    const vil_image_view_base_sptr normal = decoded(f.bytes);
    ASSERT_TRUE(normal);
    const std::string path = dir + "/left_enomem_" + std::to_string(k++);
    write_bytes(path, f.bytes);
    vil_image_view_base_sptr from_memory, from_file;
    {
      const orvane_enomem_left_behind enomem;
      errno = ENOMEM;
      EXPECT_NO_THROW(from_memory = decoded(f.bytes));
      errno = ENOMEM;
      EXPECT_NO_THROW(from_file = vil_load(path.c_str(), false));
    }
    EXPECT_TRUE(same_pixels(normal, from_memory));
    EXPECT_TRUE(same_pixels(normal, from_file));
  }
}

TEST(image_allocation, damaged_and_missing_files_stay_so_when_allocations_leave_enomem_behind)
{
  const std::string dir = ORVANE_TEST_TMP_DIR;
  int k = 0;
  for (const named_file& f : damaged_files())
  {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(decoded(f.bytes)) << "not damaged";
    const std::string path = dir + "/damaged_" + std::to_string(k++);
    write_bytes(path, f.bytes);
    const orvane_enomem_left_behind enomem;
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_FALSE(decoded(f.bytes)));
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_FALSE(vil_load(path.c_str(), false)));
  }

  // Files that cannot be opened: missing, and a folder.
  for (const std::string& path : {dir + "/no_such_file.tif", dir + "/no_such_folder/x.png", dir})
  {
    const orvane_enomem_left_behind enomem;
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_FALSE(vil_load(path.c_str(), false))) << path;
  }
}
