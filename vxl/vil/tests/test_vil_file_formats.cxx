// Image files: round trips through every format, plane layout, files written by hand, and
// truncated, corrupt and hostile files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>
#include <vector>
#include <vil/vil_convert.h>
#include <vil/vil_crop.h>
#include <vil/vil_image_resource.h>
#include <vil/vil_image_resource_plugin.h>
#include <vil/vil_image_view.h>
#include <vil/vil_load.h>
#include <vil/vil_memory_image.h>
#include <vil/vil_property.h>
#include <vil/vil_save.h>
#include <vil/vil_transpose.h>
#include <zlib.h>

#include "vil_test_png_chunks.h"

namespace
{
using vil_test::bytes;
using vil_test::png_chunk;
using vil_test::png_signature;
using vil_test::put_be32;

// Every scratch file lives under the directory named by the ORVANE_TEST_TMP_DIR macro, so tests
// that reuse a name overwrite each other's files rather than collecting them.
std::string tmp(const std::string& name) { return std::string(ORVANE_TEST_TMP_DIR) + "/" + name; }

void write_file(const std::string& path, const bytes& b)
{
  // The file is opened in binary mode so that hand-built image bytes reach the disk exactly as
  // given, with no newline translation on any platform.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

bytes read_file(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration, and a missing file simply yields an empty byte vector.
  return bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
  // Only whether stat succeeds matters; the save-failure tests use it to check that a refused save
  // leaves no file behind.
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A ni x nj image with np planes stored plane after plane, values varying in i, j and p.
vil_image_view<vxl_byte> pattern(unsigned ni, unsigned nj, unsigned np)
{
  // The i*j term keeps the values from being a plain linear ramp, so swapped axes or planes show
  // up. For example, (2, 3, 1) gives 74 + 273 + 53 + 6 = 406, which is 150 mod 256.
  vil_image_view<vxl_byte> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i) im(i, j, p) = vxl_byte((37 * i + 91 * j + 53 * p + i * j) % 256);
  return im;
}

// A smooth colour image, suitable for lossy compression.
vil_image_view<vxl_byte> smooth(unsigned ni, unsigned nj)
{
  vil_image_view<vxl_byte> im(ni, nj, 3);
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i) {
      // Plane 0 stays within 28..228 and plane 1 likewise, so nothing clips. Plane 2 reaches at
      // most (47 + 39) * 2 = 172 for the 48 x 40 image used below.
      im(i, j, 0) = vxl_byte(128 + 100 * std::sin(i * 0.1));
      im(i, j, 1) = vxl_byte(128 + 100 * std::cos(j * 0.13));
      im(i, j, 2) = vxl_byte((i + j) * 2);
    }
  return im;
}

template <class T>
vil_image_view<T> load_as(const std::string& path)
{
  vil_image_view_base_sptr v = vil_load(path.c_str());
  // A null load is reported but does not abort the test. An empty view is returned instead, so
  // later comparisons fail rather than crash.
  EXPECT_TRUE(v) << path;
  if (!v) return vil_image_view<T>();
  // The pixel format on disk must match T exactly. Otherwise constructing the typed view from the
  // base pointer would hide a change of type across the round trip.
  EXPECT_EQ(vil_pixel_format_of(T()), v->pixel_format()) << path;
  return vil_image_view<T>(v);
}

// Bytes of a file in the given format, written through vil_save.
bytes encoded(const vil_image_view_base& v, const char* format)
{
  // The file name carries the format, so each format gets its own file. A second call with the
  // same format overwrites the first.
  const std::string path = tmp(std::string("encoded.") + format);
  EXPECT_TRUE(vil_save(v, path.c_str(), format));
  return read_file(path);
}

// ---- PNG chunks written by hand ----
// A PNG file with the given header fields, optional palette, and raw (filtered) image rows.
bytes png_file(unsigned long w, unsigned long h, int depth, int colour, const bytes& raw, const bytes& palette = {})
{
  // PNG chunks, each written through png_chunk, follow the signature in the order IHDR, optional
  // PLTE, IDAT, IEND.
  bytes out = png_signature;
  bytes ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  // The five bytes after width and height are bit depth, colour type, and compression, filter and
  // interlace methods, all zero, giving the 13-byte IHDR body.
  ihdr.push_back(depth), ihdr.push_back(colour), ihdr.push_back(0), ihdr.push_back(0), ihdr.push_back(0);
  png_chunk(out, "IHDR", ihdr);
  if (!palette.empty()) png_chunk(out, "PLTE", palette);
  // compressBound gives a worst-case output size, and compress lowers zlen to the length it
  // actually wrote, which the resize then keeps. The raw rows must already begin with a filter
  // byte each.
  uLongf zlen = compressBound(uLong(raw.size()));
  bytes z(zlen);
  compress(z.data(), &zlen, raw.data(), uLong(raw.size()));
  z.resize(zlen);
  png_chunk(out, "IDAT", z);
  png_chunk(out, "IEND", {});
  return out;
}
} // namespace

TEST(vil_file_formats, lossless_formats_read_back_the_same_pixels)
{
  const vil_image_view<vxl_byte> grey = pattern(7, 5, 1);
  const vil_image_view<vxl_byte> colour = pattern(7, 5, 3);
  // Both .pgm and .pnm names are saved with colour as well as grey data, and each must read back
  // with the same plane count and values.
  const char* names[] = {"a.png", "a.pgm", "a.bmp", "a.tif", "a.tiff", "a.pnm"};
  for (const char* name : names)
    for (const vil_image_view<vxl_byte>* src : {&grey, &colour}) {
      SCOPED_TRACE(std::string(name) + " planes " + std::to_string(src->nplanes()));
      const std::string path = tmp(name);
      ASSERT_TRUE(vil_save(*src, path.c_str()));
      vil_image_view<vxl_byte> back = load_as<vxl_byte>(path);
      EXPECT_TRUE(vil_image_view_deep_equality(*src, back));
    }
}

TEST(vil_file_formats, colour_files_give_interleaved_planes_red_first)
{
  vil_image_view<vxl_byte> colour(4, 3, 3);
  colour.fill(0);
  colour(1, 2, 0) = 200; // red
  colour(2, 1, 2) = 90;  // blue
  for (const char* name : {"c.png", "c.ppm", "c.bmp", "c.tif", "c.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(vil_save(colour, tmp(name).c_str()));
    vil_image_resource_sptr r = vil_load_image_resource(tmp(name).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(4u, r->ni());
    EXPECT_EQ(3u, r->nj());
    EXPECT_EQ(3u, r->nplanes());
    EXPECT_EQ(VIL_PIXEL_FORMAT_BYTE, r->pixel_format());
    vil_image_view<vxl_byte> v = r->get_view();
    // Interleaved layout for 4 x 3 x 3: stepping one pixel right moves 3 bytes, one row down moves
    // 4 * 3 = 12 bytes, and one plane moves 1 byte.
    EXPECT_EQ(3, v.istep());
    EXPECT_EQ(12, v.jstep());
    EXPECT_EQ(1, v.planestep());
    // JPEG is lossy, so only its layout is checked; the two marked pixel values are compared for
    // the other formats alone.
    if (std::string(name) != "c.jpg") {
      EXPECT_EQ(200, v(1, 2, 0));
      EXPECT_EQ(90, v(2, 1, 2));
    }
  }
}

TEST(vil_file_formats, views_of_any_layout_are_written)
{
  const vil_image_view<vxl_byte> base = pattern(9, 8, 3);
  // Transposing the 9 x 8 image gives 8 x 9, and the crop takes 5 columns from 1 and 4 rows from
  // 2. The result has swapped, non-unit steps, which the writers must walk correctly.
  const vil_image_view<vxl_byte> window = vil_crop(vil_transpose(base), 1, 5, 2, 4);
  for (const char* name : {"w.png", "w.ppm", "w.bmp", "w.tif"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(vil_save(window, tmp(name).c_str()));
    EXPECT_TRUE(vil_image_view_deep_equality(window, load_as<vxl_byte>(tmp(name))));
  }
}

TEST(vil_file_formats, wide_pixels_keep_their_type)
{
  vil_image_view<vxl_uint_16> w16(5, 4, 1);
  vil_image_view<vxl_uint_16> c16(5, 4, 3);
  // With 20 pixels the largest value is 19 * 3000 + 1 = 57001, so no value wraps in 16 bits.
  for (unsigned k = 0; k < w16.size(); ++k) w16.top_left_ptr()[k] = vxl_uint_16(k * 3000 + 1);
  // The 60 samples run down to 65535 - 59 * 999 = 6594, so all stay positive and distinct.
  for (unsigned k = 0; k < c16.size(); ++k) c16.top_left_ptr()[k] = vxl_uint_16(65535 - k * 999);
  for (const char* name : {"g16.png", "g16.pgm", "g16.tif"}) {
    ASSERT_TRUE(vil_save(w16, tmp(name).c_str()));
    EXPECT_TRUE(vil_image_view_deep_equality(w16, load_as<vxl_uint_16>(tmp(name)))) << name;
  }
  for (const char* name : {"c16.png", "c16.ppm", "c16.tif"}) {
    ASSERT_TRUE(vil_save(c16, tmp(name).c_str()));
    EXPECT_TRUE(vil_image_view_deep_equality(c16, load_as<vxl_uint_16>(tmp(name)))) << name;
  }
  vil_image_view<vxl_uint_32> w32(3, 2);
  // For k up to 5 the unsigned subtraction bottoms out at 3382716055, which is still above 2^31,
  // so the top bit is exercised without wrapping.
  for (unsigned k = 0; k < w32.size(); ++k) w32.top_left_ptr()[k] = 4000000000u - k * 123456789u;
  ASSERT_TRUE(vil_save(w32, tmp("g32.tif").c_str()));
  EXPECT_TRUE(vil_image_view_deep_equality(w32, load_as<vxl_uint_32>(tmp("g32.tif"))));
  vil_image_view<float> f(3, 2, 2);
  // The values run from -1.5 to 9.5, so the float round trip keeps both negatives and fractions.
  for (unsigned k = 0; k < f.size(); ++k) f.top_left_ptr()[k] = -1.5f + k;
  ASSERT_TRUE(vil_save(f, tmp("f.tif").c_str()));
  EXPECT_TRUE(vil_image_view_deep_equality(f, load_as<float>(tmp("f.tif"))));
}

TEST(vil_file_formats, jpeg_is_close_to_the_lossless_copy)
{
  const vil_image_view<vxl_byte> src = smooth(48, 40);
  ASSERT_TRUE(vil_save(src, tmp("s.jpg").c_str()));
  ASSERT_TRUE(vil_save(src, tmp("s.png").c_str()));
  vil_image_view<vxl_byte> j = load_as<vxl_byte>(tmp("s.jpg"));
  vil_image_view<vxl_byte> p = load_as<vxl_byte>(tmp("s.png"));
  ASSERT_EQ(3u, j.nplanes());
  ASSERT_EQ(48u, j.ni());
  double sum = 0;
  int worst = 0;
  for (unsigned pl = 0; pl < 3; ++pl)
    for (unsigned y = 0; y < 40; ++y)
      for (unsigned x = 0; x < 48; ++x) {
        // Both copies are compared in the same loaded layout, and the casts to int keep the byte
        // difference from wrapping.
        const int d = std::abs(int(j(x, y, pl)) - int(p(x, y, pl)));
        sum += d;
        worst = std::max(worst, d);
      }
  // A mean absolute error under 3 over all 5760 samples, together with a worst case under 40,
  // separates normal JPEG loss from a misplaced or swapped plane.
  EXPECT_LT(sum / (3 * 40 * 48), 3.0);
  EXPECT_LT(worst, 40);

  vil_image_view<vxl_byte> grey;
  vil_convert_planes_to_grey(src, grey);
  ASSERT_TRUE(vil_save(grey, tmp("g.jpeg").c_str()));
  vil_image_view<vxl_byte> gj = load_as<vxl_byte>(tmp("g.jpeg"));
  EXPECT_EQ(1u, gj.nplanes());
  // After the grey conversion a single pixel must stay within 8 levels, which checks that
  // single-plane JPEG is written and read back as one plane.
  EXPECT_NEAR(grey(20, 20), gj(20, 20), 8);
}

TEST(vil_file_formats, format_is_guessed_from_the_extension)
{
  struct
  {
    const char* name;
    const char* format;
  } cases[] = {{"a.tiff", "tiff"}, {"a.tif", "tiff"}, {"a.png", "png"},   {"a.bmp", "bmp"},   {"a.pbm", "pnm"},
               {"a.pgm", "pnm"},   {"a.ppm", "pnm"},  {"a.pnm", "pnm"},   {"a.jpg", "jpeg"},  {"a.jpeg", "jpeg"},
               {"a.rgb", "iris"},  {"a.iris", "iris"}, {"a.viff", "viff"}, {"a.mit", "mit"}, {"x.y.png", "png"}};
  // The last dot decides, so "x.y.png" is png; both .rgb and .iris map to iris.
  for (const auto& c : cases) EXPECT_STREQ(c.format, vil_save_guess_file_format(c.name)) << c.name;

  // Upper-case JPG, a name with no dot and an unknown extension all fall back to pnm. Each also
  // writes a warning naming the file, which is captured and checked.
  for (const char* name : {"a.JPG", "noextension", "a.gif"}) {
    testing::internal::CaptureStderr();
    EXPECT_STREQ("pnm", vil_save_guess_file_format(name));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(std::string(": assuming pnm format for '") + name + "'\n")) << err;
  }
}

TEST(vil_file_formats, named_format_wins_over_the_extension)
{
  const vil_image_view<vxl_byte> src = pattern(6, 4, 3);
  // The explicit format argument overrides the meaningless ".dat" extension. Loading then finds
  // PNG by content, because file_format reports "png".
  ASSERT_TRUE(vil_save(src, tmp("named.dat").c_str(), "png"));
  vil_image_resource_sptr r = vil_load_image_resource(tmp("named.dat").c_str());
  ASSERT_TRUE(r);
  EXPECT_STREQ("png", r->file_format());
  EXPECT_TRUE(vil_image_view_deep_equality(src, vil_image_view<vxl_byte>(r->get_view())));
  ASSERT_TRUE(vil_save(src, tmp("named2.png").c_str(), "bmp"));
  // A .png name holding BMP data is reported as bmp, so the loader goes by the file's bytes, not
  // its name.
  EXPECT_STREQ("bmp", vil_load_image_resource(tmp("named2.png").c_str())->file_format());
}

TEST(vil_file_formats, saving_what_a_format_cannot_hold_fails_without_a_file)
{
  // Five planes is more than PNG or JPEG will write, whatever the name says.
  const vil_image_view<vxl_byte> four = pattern(3, 3, 5);
  const vil_image_view<float> f(3, 3);
  const vil_image_view<vxl_byte> empty;
  const vil_image_view<vxl_byte> ok = pattern(3, 3, 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vil_save(ok, tmp("never1.gif").c_str(), "gif"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find(": (vil_save) Cannot save to type [gif]\n")) << err;
  EXPECT_FALSE(exists(tmp("never1.gif")));

  for (const char* format : {"png", "jpeg", "pnm", "bmp", "tiff"}) {
    const std::string path = tmp(std::string("never_float.") + format);
    testing::internal::CaptureStderr();
    // TIFF is given the empty view instead of the float one, because the float TIFF round trip
    // above succeeds. Each other format is expected to refuse float pixels outright.
    EXPECT_FALSE(vil_save(format == std::string("tiff") ? static_cast<const vil_image_view_base&>(empty) : f,
                          path.c_str(), format))
      << format;
    // The captured output is discarded; capture here only keeps the expected error messages out of
    // the test log.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(path)) << format;
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vil_save(four, tmp("five.png").c_str()));
  EXPECT_FALSE(vil_save(four, tmp("five.jpg").c_str()));
  testing::internal::GetCapturedStderr();

  testing::internal::CaptureStderr();
  EXPECT_FALSE(vil_save(ok, tmp("no/such/dir/x.png").c_str()));
  err = testing::internal::GetCapturedStderr();
  // A path through a missing directory fails when the output stream is opened, and the message
  // quotes the full path.
  EXPECT_NE(std::string::npos, err.find(": Invalid stream for \"" + tmp("no/such/dir/x.png") + "\"\n")) << err;
}

TEST(vil_file_formats, unreadable_files_give_null_with_a_message)
{
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vil_load_image_resource(tmp("does_not_exist.png").c_str()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find(": Failed to load [" + tmp("does_not_exist.png") + "]\n")) << err;

  testing::internal::CaptureStderr();
  // A directory exists but holds no image, so loading it gives null as well.
  EXPECT_FALSE(vil_load(ORVANE_TEST_TMP_DIR));
  testing::internal::GetCapturedStderr();

  write_file(tmp("garbage.png"), bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  write_file(tmp("empty.png"), bytes{});
  for (const char* name : {"garbage.png", "empty.png"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vil_load_image_resource(tmp(name).c_str()));
    err = testing::internal::GetCapturedStderr();
    // Both garbage and empty files go through every reader, and the message lists them in the
    // order they were tried.
    EXPECT_NE(std::string::npos, err.find(": Unable to load image;\ntried 'jpeg' 'png' 'tiff' 'pnm' 'bmp'\n")) << err;
  }
  testing::internal::CaptureStderr();
  // Passing false for the second argument turns off the failure message, as the empty capture
  // shows, while the result is still null.
  EXPECT_FALSE(vil_load_image_resource(tmp("garbage.png").c_str(), false));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(vil_file_formats, resource_answers_size_format_and_no_pixel_size_or_offset)
{
  ASSERT_TRUE(vil_save(pattern(6, 4, 3), tmp("r.png").c_str()));
  vil_image_resource_sptr r = vil_load_image_resource(tmp("r.png").c_str());
  ASSERT_TRUE(r);
  // The arrays are preset, so the checks below also prove that a false get_property leaves the
  // caller's values untouched.
  float size[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
  EXPECT_FALSE(r->get_property(vil_property_pixel_size, size));
  EXPECT_FALSE(r->get_property(vil_property_offset, offset));
  EXPECT_EQ(1.0f, size[0]);
  EXPECT_EQ(1.0f, size[1]);
  EXPECT_EQ(0.0f, offset[0]);
  EXPECT_EQ(0.0f, offset[1]);

  // The arguments are i0, ni, j0, nj, so window(1, 2, 1) is source pixel (1 + 1, 1 + 2, 1) = (2,
  // 3, 1).
  vil_image_view<vxl_byte> window = r->get_view(1, 2, 1, 3);
  EXPECT_EQ(2u, window.ni());
  EXPECT_EQ(3u, window.nj());
  EXPECT_EQ(pattern(6, 4, 3)(2, 3, 1), window(1, 2, 1));
  // Columns 5 and 6 would run past the 6-wide image, so the view is refused as null.
  EXPECT_FALSE(r->get_view(5, 2, 0, 1));
  vil_image_view<vxl_byte> copy = r->get_copy_view();
  vil_image_view<vxl_byte> shared = r->get_view();
  // get_copy_view allocates its own memory even though the pixels equal those of the plain view.
  EXPECT_NE(copy.memory_chunk(), shared.memory_chunk());
  EXPECT_TRUE(vil_image_view_deep_equality(copy, shared));
}

TEST(vil_file_formats, memory_resources_share_and_accept_views)
{
  vil_image_view<vxl_byte> im = pattern(4, 4, 1);
  vil_image_resource_sptr r = vil_new_image_resource_of_view(im);
  vil_image_view<vxl_byte> v = r->get_view();
  // A resource made from a view shares that view's memory chunk rather than copying it.
  EXPECT_EQ(im.memory_chunk(), v.memory_chunk());
  vil_image_view<vxl_byte> patch(2, 2);
  patch.fill(1);
  // The 2 x 2 patch at (2, 2) covers (2..3, 2..3) and lands in im itself through the shared
  // memory.
  EXPECT_TRUE(r->put_view(patch, 2, 2));
  EXPECT_EQ(1, im(3, 3));
  // At (3, 3) the patch would reach column and row 4 of a 4 x 4 image, so it is refused. A float
  // patch into byte pixels is refused too.
  EXPECT_FALSE(r->put_view(patch, 3, 3));
  EXPECT_FALSE(r->put_view(vil_image_view<float>(2, 2), 0, 0));
  EXPECT_TRUE(r->get_property(vil_property_memory));
  vil_image_resource_sptr n = vil_new_image_resource(3, 2, 2, VIL_PIXEL_FORMAT_UINT_16);
  EXPECT_EQ(VIL_PIXEL_FORMAT_UINT_16, n->pixel_format());
  EXPECT_EQ(2u, n->nplanes());
}

namespace
{
// A plug-in that answers for one path with a fixed image.
class test_plugin : public vil_image_resource_plugin
{
 public:
  std::string is_a() const override { return "test_plugin"; }
  // Only the exact string "plugin:image" is claimed; load_the_image checks it again before
  // building the fixed 2 x 3 pattern.
  bool can_be_loaded(const std::string& path) override { return path == "plugin:image"; }
  bool load_the_image(vil_image_view_base_sptr& image, const std::string& path, const std::string&,
                      const std::string&) override
  {
    if (path != "plugin:image") return false;
    image = new vil_image_view<vxl_byte>(pattern(2, 3, 1));
    return true;
  }
};
} // namespace

TEST(vil_file_formats, plugins_are_asked_first)
{
  vil_image_resource_plugin base;
  EXPECT_FALSE(base.can_be_loaded("plugin:image"));
  // Registering a plain base plugin is refused, so the registry stays empty.
  vil_image_resource_plugin::register_plugin(new vil_image_resource_plugin); // refused
  EXPECT_EQ(0u, vil_image_resource_plugin::n_plugins());
  vil_image_resource_plugin::register_plugin(new test_plugin);
  // The same base object now answers true, so its can_be_loaded defers to the registered plugins.
  // Loading the path below goes through test_plugin before any file reader.
  EXPECT_TRUE(base.can_be_loaded("plugin:image"));
  vil_image_resource_sptr r = vil_load_image_resource("plugin:image");
  ASSERT_TRUE(r);
  EXPECT_EQ(2u, r->ni());
  EXPECT_EQ(3u, r->nj());
  // The plugin registry is global, so it is emptied here to keep later loads from reaching
  // test_plugin.
  vil_image_resource_plugin::delete_all_plugins();
  EXPECT_FALSE(base.can_be_loaded("plugin:image"));
}

// ---- Files written by hand ----

TEST(vil_file_formats, pnm_files_written_by_hand)
{
  // Comments are skipped both on their own line and after a number in the header.
  const std::string p2 = "P2\n# a comment\n3 2 # another\n255\n0 1 2\n250 251 255\n";
  vil_image_resource_sptr r = vil_load_image_resource_from_memory(reinterpret_cast<const unsigned char*>(p2.data()),
                                                                  p2.size());
  ASSERT_TRUE(r);
  vil_image_view<vxl_byte> v = r->get_view();
  ASSERT_EQ(3u, v.ni());
  EXPECT_EQ(2, v(2, 0));
  EXPECT_EQ(251, v(1, 1));

  // In P1, 1 means black and reads as 0, while 0 reads as 255. Digits may also run together
  // without spaces, as in "0101".
  const std::string p1 = "P1\n4 2\n0101\n1 1 0 0\n";
  r = vil_load_image_resource_from_memory(reinterpret_cast<const unsigned char*>(p1.data()), p1.size());
  ASSERT_TRUE(r);
  v = r->get_view();
  EXPECT_EQ(255, v(0, 0));
  EXPECT_EQ(0, v(1, 0));
  EXPECT_EQ(0, v(0, 1));
  EXPECT_EQ(255, v(3, 1));

  // The whole file sits on one line. A maximum of 15 does not rescale the samples, so 15 reads
  // back as 15.
  const std::string p3 = "P3 2 1 15  1 2 3  15 14 13";
  r = vil_load_image_resource_from_memory(reinterpret_cast<const unsigned char*>(p3.data()), p3.size());
  ASSERT_TRUE(r);
  v = r->get_view();
  ASSERT_EQ(3u, v.nplanes());
  EXPECT_EQ(3, v(0, 0, 2));
  EXPECT_EQ(15, v(1, 0, 0));

  // P4: 10 pixels per row, two bytes per row, 1 = black.
  bytes p4 = {'P', '4', '\n', '1', '0', ' ', '1', '\n', 0x80, 0x40};
  // 0x80 sets only the first bit, so pixel 0 is black (0) and pixel 1 white (255). In 0x40 the
  // second byte sets its second bit, covering pixels 8..15, so pixel 9 is black.
  r = vil_load_image_resource_from_memory(p4.data(), p4.size());
  ASSERT_TRUE(r);
  v = r->get_view();
  EXPECT_EQ(0, v(0, 0));
  EXPECT_EQ(255, v(1, 0));
  EXPECT_EQ(0, v(9, 0));

  // P5 with 16-bit big-endian samples.
  bytes p5 = {'P', '5', ' ', '2', ' ', '1', ' ', '1', '0', '0', '0', '\n', 0x01, 0x2C, 0x03, 0xE8};
  // A maximum of 1000 is above 255, so samples take two bytes: 0x012C = 300 and 0x03E8 = 1000.
  r = vil_load_image_resource_from_memory(p5.data(), p5.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(VIL_PIXEL_FORMAT_UINT_16, r->pixel_format());
  vil_image_view<vxl_uint_16> w = r->get_view();
  EXPECT_EQ(300, w(0, 0));
  EXPECT_EQ(1000, w(1, 0));

  // Values above the maximum of an ASCII map are refused.
  const std::string bad = "P2 2 1 10 3 11";
  // The sample 11 exceeds the declared maximum of 10, so the whole file is refused.
  EXPECT_FALSE(vil_load_image_resource_from_memory(reinterpret_cast<const unsigned char*>(bad.data()), bad.size()));
}

namespace
{
void put_le(bytes& b, unsigned long v, int n)
{
  // Writes the low n bytes of v, least significant first, as BMP headers store them.
  for (int k = 0; k < n; ++k) b.push_back((v >> (8 * k)) & 0xff);
}

// BMP file and info headers for a w x h image of the given bit count.
bytes bmp_header(long w, long h, int bits, unsigned long off_bits, unsigned long colours = 0)
{
  // 14 bytes of file header plus a 40-byte info header give the 54 passed as the data offset when
  // there is no palette.
  bytes b = {'B', 'M'};
  put_le(b, 0, 4); // file size, not checked
  put_le(b, 0, 4);
  put_le(b, off_bits, 4);
  put_le(b, 40, 4);
  put_le(b, (unsigned long)w, 4);
  put_le(b, (unsigned long)h, 4);
  put_le(b, 1, 2);
  // Little-endian layout puts the compression field at byte 30, which the run-length case below
  // overwrites.
  put_le(b, bits, 2);
  put_le(b, 0, 4);
  put_le(b, 0, 4);
  put_le(b, 2835, 4);
  put_le(b, 2835, 4);
  put_le(b, colours, 4);
  put_le(b, 0, 4);
  return b;
}
} // namespace

TEST(vil_file_formats, bmp_files_written_by_hand)
{
  // 24 bits, 2 x 2, bottom-up, rows padded to 8 bytes; pixels stored blue, green, red.
  bytes b = bmp_header(2, 2, 24, 54);
  // Each row of 2 pixels * 3 bytes = 6 is padded to 8, a multiple of 4. Rows run bottom first, so
  // "top" is the second row stored, and its first pixel 7, 8, 9 is blue, green, red.
  const unsigned char bottom[] = {1, 2, 3, 4, 5, 6, 0, 0}, top[] = {7, 8, 9, 10, 11, 12, 0, 0};
  b.insert(b.end(), bottom, bottom + 8);
  b.insert(b.end(), top, top + 8);
  vil_image_resource_sptr r = vil_load_image_resource_from_memory(b.data(), b.size());
  ASSERT_TRUE(r);
  vil_image_view<vxl_byte> v = r->get_view();
  ASSERT_EQ(3u, v.nplanes());
  EXPECT_EQ(9, v(0, 0, 0)); // top-left red
  EXPECT_EQ(7, v(0, 0, 2)); // top-left blue
  // The bottom-right pixel is 4, 5, 6 in blue, green, red order, so red is 6 and blue is 4.
  EXPECT_EQ(6, v(1, 1, 0)); // bottom-right red
  EXPECT_EQ(4, v(1, 1, 2));

  // The same image stored top-down (negative height).
  bytes td = bmp_header(2, -2, 24, 54);
  td.insert(td.end(), top, top + 8);
  td.insert(td.end(), bottom, bottom + 8);
  r = vil_load_image_resource_from_memory(td.data(), td.size());
  ASSERT_TRUE(r);
  EXPECT_TRUE(vil_image_view_deep_equality(v, vil_image_view<vxl_byte>(r->get_view())));

  // 8 bits with a grey palette of 3 entries: one plane of the palette values.
  bytes g = bmp_header(3, 1, 8, 54 + 12, 3);
  for (int k : {0, 100, 200}) g.push_back(k), g.push_back(k), g.push_back(k), g.push_back(0);
  // The indices are 2, 0 and 1 plus one padding byte to fill the 4-byte row, so the pixels read
  // 200, 0 and 100.
  g.push_back(2), g.push_back(0), g.push_back(1), g.push_back(0);
  r = vil_load_image_resource_from_memory(g.data(), g.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(1u, r->nplanes());
  v = r->get_view();
  EXPECT_EQ(200, v(0, 0));
  EXPECT_EQ(0, v(1, 0));
  EXPECT_EQ(100, v(2, 0));

  // 4 bits with a colour palette: three planes.
  bytes c = bmp_header(3, 1, 4, 54 + 8, 2);
  c.push_back(10), c.push_back(20), c.push_back(30), c.push_back(0); // blue 10, green 20, red 30
  c.push_back(0), c.push_back(0), c.push_back(255), c.push_back(0);  // red
  // Each byte holds two 4-bit indices, high nibble first. 0x10 gives indices 1 and 0 for pixels 0
  // and 1, and the next 0x10 gives 1 for pixel 2. The last two bytes pad the row to 4.
  c.push_back(0x10), c.push_back(0x10), c.push_back(0), c.push_back(0);
  r = vil_load_image_resource_from_memory(c.data(), c.size());
  ASSERT_TRUE(r);
  v = r->get_view();
  ASSERT_EQ(3u, v.nplanes());
  EXPECT_EQ(255, v(0, 0, 0));
  EXPECT_EQ(30, v(1, 0, 0));
  EXPECT_EQ(10, v(1, 0, 2));
  EXPECT_EQ(255, v(2, 0, 0));

  // Run-length compression is not read.
  bytes rle = bmp_header(2, 2, 8, 54 + 8, 2);
  // Byte 30 is the low byte of the compression field, and 1 selects 8-bit run-length coding.
  rle[30] = 1;
  // The 24 zero bytes stand for the 8 palette bytes plus enough data, so only the compression
  // field causes the refusal.
  rle.resize(rle.size() + 24, 0);
  EXPECT_FALSE(vil_load_image_resource_from_memory(rle.data(), rle.size()));
}

TEST(vil_file_formats, png_files_written_by_hand)
{
  // 16-bit grey, 2 x 1: values stored big-endian.
  bytes raw16 = {0, 0x01, 0x2C, 0xFF, 0xFE};
  vil_image_resource_sptr r = vil_load_image_resource_from_memory(png_file(2, 1, 16, 0, raw16).data(),
                                                                  png_file(2, 1, 16, 0, raw16).size());
  ASSERT_TRUE(r);
  vil_image_view<vxl_uint_16> w = r->get_view();
  EXPECT_EQ(300, w(0, 0));
  EXPECT_EQ(65534, w(1, 0));

  // Palette: expanded to RGB.
  const bytes palette = {10, 20, 30, 200, 100, 0};
  // Colour type 3 uses the palette. After the filter byte, the indices 1, 0, 1 select (200, 100,
  // 0), then (10, 20, 30), then (200, 100, 0) again.
  const bytes pal_file = png_file(3, 1, 8, 3, bytes{0, 1, 0, 1}, palette);
  r = vil_load_image_resource_from_memory(pal_file.data(), pal_file.size());
  ASSERT_TRUE(r);
  ASSERT_EQ(3u, r->nplanes());
  vil_image_view<vxl_byte> v = r->get_view();
  EXPECT_EQ(200, v(0, 0, 0));
  EXPECT_EQ(30, v(1, 0, 2));

  // 1-bit grey: expanded to 0 and 255.
  const bytes bit_file = png_file(3, 1, 1, 0, bytes{0, 0xA0});
  r = vil_load_image_resource_from_memory(bit_file.data(), bit_file.size());
  ASSERT_TRUE(r);
  v = r->get_view();
  EXPECT_EQ(255, v(0, 0));
  EXPECT_EQ(0, v(1, 0));
  EXPECT_EQ(255, v(2, 0));

  // Grey with alpha: two planes.
  const bytes ga_file = png_file(1, 1, 8, 4, bytes{0, 7, 9});
  r = vil_load_image_resource_from_memory(ga_file.data(), ga_file.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(2u, r->nplanes());
  v = r->get_view();
  EXPECT_EQ(9, v(0, 0, 1));

  // A damaged CRC is refused.
  bytes bad = png_file(2, 1, 16, 0, raw16);
  // The 8-byte signature, IHDR's 4-byte length and 4-byte type and 13 data bytes occupy bytes
  // 0..28, so byte 29 is the first byte of IHDR's CRC.
  bad[29] ^= 0x55;
  EXPECT_FALSE(vil_load_image_resource_from_memory(bad.data(), bad.size()));
}

namespace
{
// Writes a TIFF with libtiff, letting the caller set the tags and write the data.
template <class F>
bytes tiff_with(F fill)
{
  const std::string path = tmp("made.tif");
  // Passing a null handler silences libtiff warnings while the files are built. Every call writes
  // and then rereads the same "made.tif".
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_TRUE(t);
  fill(t);
  TIFFClose(t);
  return read_file(path);
}

void tiff_basic(TIFF* t, unsigned w, unsigned h, int bps, int spp, int photometric)
{
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  // Contiguous samples are the default here; the separate-plane case overrides the setting after
  // this call.
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

vil_image_view<vxl_byte> decode_bytes(const bytes& b)
{
  vil_image_resource_sptr r = vil_load_image_resource_from_memory(b.data(), b.size());
  // Failures are reported without aborting. A null resource gives an empty view, which then fails
  // the callers' comparisons.
  EXPECT_TRUE(r);
  if (!r) return vil_image_view<vxl_byte>();
  EXPECT_EQ(VIL_PIXEL_FORMAT_BYTE, r->pixel_format());
  return r->get_view();
}
} // namespace

TEST(vil_file_formats, tiff_layouts_and_colour_spaces)
{
  const vil_image_view<vxl_byte> rgb = pattern(20, 18, 3);
  // Tiled, contiguous RGB, with partial tiles at the right and bottom.
  bytes tiled = tiff_with([&](TIFF* t) {
    tiff_basic(t, 20, 18, 8, 3, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    // 20 x 18 with 16 x 16 tiles needs 2 x 2 tiles. The right tiles use only columns 16..19 and
    // the bottom ones only rows 16..17, and the rest of each tile stays zero.
    std::vector<unsigned char> tile(16 * 16 * 3);
    for (unsigned ty = 0; ty < 18; ty += 16)
      for (unsigned tx = 0; tx < 20; tx += 16) {
        std::fill(tile.begin(), tile.end(), 0);
        for (unsigned y = 0; y < 16 && ty + y < 18; ++y)
          for (unsigned x = 0; x < 16 && tx + x < 20; ++x)
            for (unsigned p = 0; p < 3; ++p) tile[(y * 16 + x) * 3 + p] = rgb(tx + x, ty + y, p);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  });
  EXPECT_TRUE(vil_image_view_deep_equality(rgb, decode_bytes(tiled)));

  // Separate planes, LZW compressed, several rows per strip.
  bytes planar = tiff_with([&](TIFF* t) {
    tiff_basic(t, 20, 18, 8, 3, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Five rows per strip splits each 18-row plane into four strips, the last holding 3 rows.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
    std::vector<unsigned char> row(20);
    for (unsigned p = 0; p < 3; ++p)
      for (unsigned y = 0; y < 18; ++y) {
        for (unsigned x = 0; x < 20; ++x) row[x] = rgb(x, y, p);
        TIFFWriteScanline(t, row.data(), y, p);
      }
  });
  EXPECT_TRUE(vil_image_view_deep_equality(rgb, decode_bytes(planar)));

  // Min-is-white grey: inverted.
  bytes white = tiff_with([&](TIFF* t) {
    tiff_basic(t, 2, 1, 8, 1, PHOTOMETRIC_MINISWHITE);
    // Min-is-white inverts the samples: 0 reads as 255 and 55 as 255 - 55 = 200.
    unsigned char row[2] = {0, 55};
    TIFFWriteScanline(t, row, 0, 0);
  });
  vil_image_view<vxl_byte> w = decode_bytes(white);
  EXPECT_EQ(255, w(0, 0));
  EXPECT_EQ(200, w(1, 0));

  // 1-bit bilevel: 0 and 255.
  bytes bilevel = tiff_with([&](TIFF* t) {
    tiff_basic(t, 3, 1, 1, 1, PHOTOMETRIC_MINISBLACK);
    unsigned char row[1] = {0xA0};
    TIFFWriteScanline(t, row, 0, 0);
  });
  vil_image_view<vxl_byte> bl = decode_bytes(bilevel);
  EXPECT_EQ(255, bl(0, 0));
  EXPECT_EQ(0, bl(1, 0));
  EXPECT_EQ(255, bl(2, 0));

  // Palette: three byte planes from the 16-bit colour map.
  bytes pal = tiff_with([&](TIFF* t) {
    tiff_basic(t, 2, 1, 8, 1, PHOTOMETRIC_PALETTE);
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    // Only the high byte of each 16-bit map entry is kept: 0xFF00 gives 255, 0x8000 gives 128 and
    // 0x0100 gives 1. Index 0 stays black.
    r[1] = 0xFF00, g[1] = 0x8000, b[1] = 0x0100;
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    unsigned char row[2] = {1, 0};
    TIFFWriteScanline(t, row, 0, 0);
  });
  vil_image_view<vxl_byte> pv = decode_bytes(pal);
  ASSERT_EQ(3u, pv.nplanes());
  EXPECT_EQ(255, pv(0, 0, 0));
  EXPECT_EQ(128, pv(0, 0, 1));
  EXPECT_EQ(1, pv(0, 0, 2));
  EXPECT_EQ(0, pv(1, 0, 0));

  // Signed samples are not read.
  bytes signed16 = tiff_with([&](TIFF* t) {
    tiff_basic(t, 1, 1, 16, 1, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    int16_t row[1] = {-5};
    TIFFWriteScanline(t, row, 0, 0);
  });
  EXPECT_FALSE(vil_load_image_resource_from_memory(signed16.data(), signed16.size()));
}

// ---- Damaged files ----

TEST(vil_file_formats, truncated_files_are_refused)
{
  const vil_image_view<vxl_byte> colour = pattern(9, 6, 3);
  const vil_image_view<vxl_byte> grey = pattern(9, 6, 1);
  for (const char* format : {"png", "jpeg", "tiff", "pnm", "bmp"})
    for (const vil_image_view<vxl_byte>* im : {&colour, &grey}) {
      const bytes full = encoded(*im, format);
      ASSERT_TRUE(vil_load_image_resource_from_memory(full.data(), full.size())) << format;
      // Every proper prefix, from zero bytes up to one short of the full file, must be refused for
      // each format and plane count.
      for (std::size_t len = 0; len < full.size(); ++len)
        EXPECT_FALSE(vil_load_image_resource_from_memory(full.data(), len)) << format << " cut at " << len;
    }
}

TEST(vil_file_formats, damaged_files_are_unreadable_without_an_exception)
{
  // A PNG file whose image data fails its CRC, one whose data does not inflate (with a good CRC),
  // and a JPEG file cut inside its scan: null, and no exception (running out of memory is the only
  // one the readers let out).
  const vil_image_view<vxl_byte> im = pattern(10, 8, 3);
  bytes bad_crc = encoded(im, "png");
  std::size_t idat = 8;
  // Starting after the 8-byte signature, each chunk spans 12 bytes plus its big-endian length, so
  // the walk stops at the chunk whose type is IDAT.
  while (idat + 8 < bad_crc.size() && std::memcmp(&bad_crc[idat + 4], "IDAT", 4) != 0)
    idat += 12 + ((std::size_t(bad_crc[idat]) << 24) | (std::size_t(bad_crc[idat + 1]) << 16) |
                  (std::size_t(bad_crc[idat + 2]) << 8) | bad_crc[idat + 3]);
  ASSERT_LT(idat + 8, bad_crc.size());
  const std::size_t idat_length = (std::size_t(bad_crc[idat + 2]) << 8) | bad_crc[idat + 3];
  // A chunk is a 4-byte length, a 4-byte type, the data, then a 4-byte CRC, so the CRC starts at
  // idat + 8 + length.
  bad_crc[idat + 8 + idat_length] ^= 0x55; // first byte of the CRC

  bytes bad_data = png_signature;
  bytes ihdr;
  put_be32(ihdr, 4);
  put_be32(ihdr, 4);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  png_chunk(bad_data, "IHDR", ihdr);
  // After the usual zlib header bytes 0x78 0x9c, the rest is not a valid deflate stream. The
  // chunk's own CRC is computed normally, so only inflation can fail.
  png_chunk(bad_data, "IDAT", {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff, 0x00, 0x13});
  png_chunk(bad_data, "IEND", {});

  const bytes jpeg = encoded(im, "jpeg");
  // Keeping three quarters of the JPEG cuts it inside the compressed scan data rather than in its
  // headers.
  const bytes cut_jpeg(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4);
  for (const bytes* b : std::vector<const bytes*>{&bad_crc, &bad_data, &cut_jpeg}) {
    vil_image_resource_sptr r;
    EXPECT_NO_THROW(r = vil_load_image_resource_from_memory(b->data(), b->size()));
    EXPECT_FALSE(r);
  }
}

TEST(vil_file_formats, corrupt_bytes_never_crash)
{
  const vil_image_view<vxl_byte> colour = pattern(12, 9, 3);
  for (const char* format : {"png", "jpeg", "tiff", "pnm", "bmp"}) {
    const bytes full = encoded(colour, format);
    for (std::size_t pos = 0; pos < full.size(); ++pos)
      for (unsigned char x : {0xFF, 0x80, 0x01}) {
        bytes b = full;
        // Each byte is flipped with three masks in turn, so every position is tried with every
        // bit, the top bit alone and the low bit alone.
        b[pos] ^= x;
        vil_image_resource_sptr r = vil_load_image_resource_from_memory(b.data(), b.size());
        if (r) {
          // Whatever was decoded is a whole, consistent image.
          vil_image_view_base_sptr v = r->get_view();
          ASSERT_TRUE(v);
          EXPECT_EQ(r->ni(), v->ni());
          // A decoded image may hold at most 64 Ki samples per input byte, which bounds how far a
          // small corrupt header can inflate the result.
          EXPECT_LE(std::size_t(v->size()), 64 * 1024 * std::size_t(b.size())) << format << " at " << pos;
        }
      }
  }
}

TEST(vil_file_formats, huge_declared_sizes_are_refused_without_allocating)
{
  // PNM binary and ASCII.
  const std::string p5 = "P5\n100000 100000\n255\n0123456789";
  const std::string p2 = "P2 60000 60000 255 1 2 3";
  EXPECT_FALSE(vil_load_image_resource_from_memory(reinterpret_cast<const unsigned char*>(p5.data()), p5.size()));
  EXPECT_FALSE(vil_load_image_resource_from_memory(reinterpret_cast<const unsigned char*>(p2.data()), p2.size()));

  // BMP of 100000 x 100000 pixels with a few bytes of data.
  bytes b = bmp_header(100000, 100000, 24, 54);
  // 64 bytes of data follow a header claiming 100000 x 100000 pixels of 3 bytes.
  b.resize(b.size() + 64, 7);
  EXPECT_FALSE(vil_load_image_resource_from_memory(b.data(), b.size()));

  // PNG claiming 60000 x 60000 RGB with a tiny compressed stream.
  const bytes png = png_file(60000, 60000, 8, 2, bytes(100, 0));
  EXPECT_FALSE(vil_load_image_resource_from_memory(png.data(), png.size()));

  // JPEG whose frame header is patched to 60000 x 60000.
  bytes jpg = encoded(pattern(8, 8, 1), "jpeg");
  bool patched = false;
  for (std::size_t k = 0; k + 9 < jpg.size(); ++k)
    if (jpg[k] == 0xFF && jpg[k + 1] == 0xC0) {
      // After the FF C0 marker come a 2-byte length and a precision byte, then height and width,
      // each 2 bytes big-endian. 0xEA60 is 60000.
      jpg[k + 5] = 0xEA, jpg[k + 6] = 0x60, jpg[k + 7] = 0xEA, jpg[k + 8] = 0x60;
      patched = true;
      break;
    }
  ASSERT_TRUE(patched);
  EXPECT_FALSE(vil_load_image_resource_from_memory(jpg.data(), jpg.size()));

  // TIFF directory claiming 100000 x 100000 uncompressed bytes in a file of 130 bytes.
  bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // The tags are width, length, bits per sample, compression, photometric, strip offsets, rows per
  // strip and strip byte counts, with type 3 SHORT and 4 LONG.
  const unsigned long entries[][3] = {{256, 4, 100000}, {257, 4, 100000}, {258, 3, 8},  {259, 3, 1},
                                      {262, 3, 1},      {273, 4, 122},    {278, 4, 100000}, {279, 4, 8}};
  put_le(t, 8, 2);
  for (const auto& e : entries) {
    put_le(t, e[0], 2);
    put_le(t, e[1], 2);
    // Each entry holds one value, written into its 4-byte value field. A little-endian SHORT sits
    // in the first two bytes.
    put_le(t, 1, 4);
    put_le(t, e[2], 4);
  }
  put_le(t, 0, 4);
  // The 8-byte header, a 2-byte count, 8 entries of 12 bytes and a 4-byte next-directory offset
  // end at byte 110. The declared strip at 122 with 8 bytes ends exactly at 130.
  t.resize(130, 1);
  EXPECT_FALSE(vil_load_image_resource_from_memory(t.data(), t.size()));
}
