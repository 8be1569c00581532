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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
TEST(image_allocation, a_tiff_file_asking_libtiff_for_too_much_is_damaged_not_out_of_memory)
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
  ASSERT_EQ(122u, t.size());
  t.resize(138, 0x55);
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
