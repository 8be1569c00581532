// Image files at the edges of what the readers accept: files that compress far better than any
// fixed ratio (fax pages, flat JPEGs), claims that would need more memory than the file can
// justify, PNG chunks that libpng would allocate for, and CMYK JPEGs, which load as RGB as CMYK
// TIFF files do.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <vil/file_formats/vil_file_codec.h>
#include <vil/vil_image_resource.h>
#include <vil/vil_image_view.h>
#include <vil/vil_load.h>

#include "vil_test_png_chunks.h"

namespace
{
using vil_test::bytes;
using vil_test::png_chunk;
using vil_test::png_signature;
using vil_test::put_be32;

std::string tmp(const std::string& name) { return std::string(ORVANE_TEST_TMP_DIR) + "/" + name; }

bytes read_file(const std::string& path)
{
  bytes b;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + got);
    std::fclose(f);
  }
  return b;
}

vil_image_resource_sptr decode(const bytes& b) { return vil_load_image_resource_from_memory(b.data(), b.size()); }

// Megabytes by which the peak resident memory of a child process grows while it runs f (capped
// at 255; 255 also when the child dies).
int peak_growth_mb(const std::function<void()>& f)
{
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    f();
    getrusage(RUSAGE_SELF, &after);
    const long mb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    _exit(mb > 254 ? 254 : int(mb));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

// ---- JPEG files made with libjpeg ----

struct jpeg_options
{
  J_COLOR_SPACE input = JCS_RGB; // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  J_COLOR_SPACE stored = JCS_UNKNOWN; // colour space of the file; JCS_UNKNOWN: libjpeg's default
  bool arithmetic = false;
  bool adobe_marker = true; // for CMYK
  int quality = 100;
};

// Rows of w x h pixels of the input's components, given by pixel(i, j, component).
bytes jpeg_file(unsigned w, unsigned h, const jpeg_options& o, const std::function<int(unsigned, unsigned, int)>& pixel)
{
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = o.input == JCS_GRAYSCALE ? 1 : o.input == JCS_CMYK ? 4 : 3;
  c.in_color_space = o.input;
  jpeg_set_defaults(&c);
  if (o.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, o.stored);
  if (o.input == JCS_CMYK) c.write_Adobe_marker = o.adobe_marker ? TRUE : FALSE;
  c.arith_code = o.arithmetic ? TRUE : FALSE;
  jpeg_set_quality(&c, o.quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(std::size_t(w) * c.input_components);
  for (unsigned j = 0; j < h; ++j) {
    for (unsigned i = 0; i < w; ++i)
      for (int k = 0; k < c.input_components; ++k) row[i * c.input_components + k] = JSAMPLE(pixel(i, j, k));
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Sets the frame size in the first start-of-frame marker of a JPEG stream.
void patch_jpeg_size(bytes& jpg, unsigned w, unsigned h)
{
  for (std::size_t k = 0; k + 9 < jpg.size(); ++k)
    if (jpg[k] == 0xFF && jpg[k + 1] >= 0xC0 && jpg[k + 1] <= 0xCF && jpg[k + 1] != 0xC4 && jpg[k + 1] != 0xC8 &&
        jpg[k + 1] != 0xCC) {
      jpg[k + 5] = (h >> 8) & 0xff, jpg[k + 6] = h & 0xff, jpg[k + 7] = (w >> 8) & 0xff, jpg[k + 8] = w & 0xff;
      return;
    }
  ADD_FAILURE() << "no frame header";
}

// ---- TIFF files made with libtiff ----

template <class F>
bytes tiff_with(const std::string& name, F fill)
{
  const std::string path = tmp(name);
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_TRUE(t);
  if (!t) return bytes();
  fill(t);
  TIFFClose(t);
  return read_file(path);
}

// A w x h bilevel page, Group 4 fax compressed: white (0 with min-is-white) but for the black
// rectangles {i0, j0, i1, j1} (i0 <= i < i1, j0 <= j < j1).
struct rect
{
  unsigned i0, j0, i1, j1;
  bool holds(unsigned i, unsigned j) const { return i >= i0 && i < i1 && j >= j0 && j < j1; }
};

bytes fax_page(unsigned w, unsigned h, const std::vector<rect>& black)
{
  return tiff_with("fax.tif", [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<unsigned char> row((w + 7) / 8);
    for (unsigned j = 0; j < h; ++j) {
      std::fill(row.begin(), row.end(), 0);
      for (const rect& r : black)
        if (j >= r.j0 && j < r.j1)
          for (unsigned i = r.i0; i < r.i1; ++i) row[i / 8] |= 0x80 >> (i % 8);
      TIFFWriteScanline(t, row.data(), j, 0);
    }
  });
}

// ---- PNG chunks ----

// Signature and header of a w x h 8-bit grey PNG.
bytes png_start(unsigned long w, unsigned long h)
{
  bytes out = png_signature;
  bytes ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  for (int v : {8, 0, 0, 0, 0}) ihdr.push_back(v);
  png_chunk(out, "IHDR", ihdr);
  return out;
}

// The IDAT chunk of a 4 x 4 grey image whose pixel (i, j) is 10 j + i.
bytes png_pixels_4x4()
{
  bytes raw;
  for (int j = 0; j < 4; ++j) {
    raw.push_back(0);
    for (int i = 0; i < 4; ++i) raw.push_back(10 * j + i);
  }
  uLongf zlen = compressBound(uLong(raw.size()));
  bytes z(zlen);
  compress(z.data(), &zlen, raw.data(), uLong(raw.size()));
  z.resize(zlen);
  bytes out;
  png_chunk(out, "IDAT", z);
  return out;
}
} // namespace

TEST(vil_file_limits, small_files_may_describe_the_allowance_whatever_their_ratio)
{
  const std::uint64_t allowance = vil_file_codec::any_ratio_bytes;
  EXPECT_GE(allowance, 256u * 1000 * 1000);
  struct
  {
    std::size_t n;
    std::uint64_t ratio, limit;
  } cases[] = {{0, 4096, allowance},
               {125, 4096, allowance},
               {allowance / 4096, 4096, allowance},
               {allowance / 4096 + 1, 4096, allowance + 4096},
               {std::size_t(1) << 30, 1100, std::uint64_t(1100) << 30},
               {SIZE_MAX, 4096, UINT64_MAX}};
  for (const auto& c : cases)
    EXPECT_EQ(c.limit, vil_file_codec::expansion_limit(c.n, c.ratio)) << c.n << " bytes, ratio " << c.ratio;
}

TEST(vil_file_limits, fax_page_of_a_few_kilobytes_loads)
{
  // An A4 page at 400 dots per inch holding a few ruled lines.
  const unsigned w = 3307, h = 4677;
  std::vector<rect> black;
  for (unsigned j = 400; j < 4600; j += 600) black.push_back({300, j, 3000, j + 12});
  const bytes page = fax_page(w, h, black);
  ASSERT_FALSE(page.empty());
  const std::uint64_t decoded = std::uint64_t(w) * h;
  EXPECT_GT(decoded, 4096 * page.size()) << "the page compresses less than the old fixed ratio";

  vil_image_resource_sptr r = decode(page);
  ASSERT_TRUE(r) << page.size() << " bytes";
  ASSERT_EQ(w, r->ni());
  ASSERT_EQ(h, r->nj());
  ASSERT_EQ(1u, r->nplanes());
  vil_image_view<vxl_byte> v = r->get_view();
  const unsigned probes[][2] = {{0, 0}, {300, 400}, {299, 405}, {2999, 1011}, {3000, 1011}, {1650, 4211}, {3306, 4676}};
  for (const auto& p : probes) {
    bool is_black = false;
    for (const rect& b : black) is_black = is_black || b.holds(p[0], p[1]);
    EXPECT_EQ(is_black ? 0 : 255, v(p[0], p[1])) << p[0] << ", " << p[1];
  }
}

TEST(vil_file_limits, flat_arithmetic_coded_jpegs_of_a_few_hundred_bytes_load)
{
  struct
  {
    J_COLOR_SPACE input;
    unsigned planes;
    int value[3];
  } cases[] = {{JCS_RGB, 3, {200, 60, 90}}, {JCS_GRAYSCALE, 1, {77, 0, 0}}};
  for (const auto& c : cases) {
    jpeg_options o;
    o.input = c.input;
    o.arithmetic = true;
    o.quality = 90;
    const bytes jpg = jpeg_file(4000, 3000, o, [&](unsigned, unsigned, int k) { return c.value[k]; });
    SCOPED_TRACE(std::to_string(c.planes) + " planes, " + std::to_string(jpg.size()) + " bytes");
    EXPECT_LT(jpg.size(), 1000u);
    vil_image_resource_sptr r = decode(jpg);
    ASSERT_TRUE(r);
    EXPECT_EQ(4000u, r->ni());
    EXPECT_EQ(3000u, r->nj());
    ASSERT_EQ(c.planes, r->nplanes());
    vil_image_view<vxl_byte> v = r->get_view();
    for (unsigned p = 0; p < c.planes; ++p) {
      EXPECT_NEAR(c.value[p], v(0, 0, p), 2);
      EXPECT_NEAR(c.value[p], v(3999, 2999, p), 2);
    }
  }
}

TEST(vil_file_limits, claims_beyond_the_allowance_keep_the_ratio_guard_and_allocate_nothing)
{
  // A flat JPEG whose frame claims 30000 x 30000 colour pixels (2.7 GB from a few hundred bytes).
  jpeg_options o;
  o.arithmetic = true;
  bytes jpg = jpeg_file(64, 64, o, [](unsigned, unsigned, int) { return 128; });
  patch_jpeg_size(jpg, 30000, 30000);

  // A blank fax page of 20000 x 20000 pixels: 400 MB of bytes from a few kilobytes.
  const bytes page = fax_page(20000, 20000, {});
  ASSERT_FALSE(page.empty());
  ASSERT_LT(page.size() * 4096, 20000ull * 20000);

  for (const bytes* b : {static_cast<const bytes*>(&jpg), &page}) {
    EXPECT_FALSE(decode(*b));
    EXPECT_LT(peak_growth_mb([&] { decode(*b); }), 16);
  }
}

TEST(vil_file_limits, png_chunks_allocate_no_more_than_a_few_megabytes)
{
  // 57 bytes: signature, header and the start of an ancillary chunk that claims 2 GB.
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "prVt"}) {
    bytes b = png_start(1, 1);
    put_be32(b, 0x7ffffff0);
    b.insert(b.end(), type, type + 4);
    const char data[] = "Comment\0abcdefgh";
    b.insert(b.end(), data, data + 16);
    ASSERT_EQ(57u, b.size());
    EXPECT_FALSE(decode(b)) << type;
    EXPECT_LT(peak_growth_mb([&] { decode(b); }), 8) << type;
  }

  // Valid files with large ancillary chunks before and after the pixels still load, and the
  // chunks are skipped without being kept.
  bytes text(std::size_t(6) << 20, 'x');
  std::memcpy(text.data(), "Comment\0", 8);
  bytes ztext = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  {
    const bytes plain(std::size_t(16) << 20, 'y');
    uLongf zlen = compressBound(uLong(plain.size()));
    bytes z(zlen);
    compress(z.data(), &zlen, plain.data(), uLong(plain.size()));
    ztext.insert(ztext.end(), z.begin(), z.begin() + std::ptrdiff_t(zlen));
  }
  for (const char* type : {"tEXt", "zTXt", "prVt"}) {
    const bytes& data = std::string(type) == "zTXt" ? ztext : text;
    bytes b = png_start(4, 4);
    png_chunk(b, type, data);
    const bytes idat = png_pixels_4x4();
    b.insert(b.end(), idat.begin(), idat.end());
    png_chunk(b, type, data);
    png_chunk(b, "IEND", {});
    vil_image_resource_sptr r = decode(b);
    ASSERT_TRUE(r) << type;
    vil_image_view<vxl_byte> v = r->get_view();
    EXPECT_EQ(23, v(3, 2)) << type;
    EXPECT_LT(peak_growth_mb([&] { decode(b); }), 8) << type;
  }
}

TEST(vil_file_limits, cmyk_and_ycck_jpegs_load_as_rgb_like_cmyk_tiffs)
{
  // Four flat 16 x 16 quadrants of ink values (cyan, magenta, yellow, black).
  const int inks[4][4] = {{0, 255, 255, 0}, {0, 0, 0, 128}, {200, 30, 0, 40}, {0, 0, 0, 0}};
  auto ink = [&](unsigned i, unsigned j, int k) { return inks[(j / 16) * 2 + i / 16][k]; };

  // The TIFF reader's conversion, from a CMYK TIFF: red = (255 - C)(255 - K) / 255, truncated.
  const bytes tiff = tiff_with("cmyk.tif", [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 32);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 32);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    unsigned char row[32 * 4];
    for (unsigned j = 0; j < 32; ++j) {
      for (unsigned i = 0; i < 32; ++i)
        for (int k = 0; k < 4; ++k) row[i * 4 + k] = (unsigned char)ink(i, j, k);
      TIFFWriteScanline(t, row, j, 0);
    }
  });
  vil_image_resource_sptr tr = decode(tiff);
  ASSERT_TRUE(tr);
  ASSERT_EQ(3u, tr->nplanes());
  const vil_image_view<vxl_byte> from_tiff = tr->get_view();
  const int expected[4][3] = {{255, 0, 0}, {127, 127, 127}, {46, 189, 215}, {255, 255, 255}};
  for (unsigned q = 0; q < 4; ++q)
    for (unsigned p = 0; p < 3; ++p) EXPECT_EQ(expected[q][p], from_tiff((q % 2) * 16 + 5, (q / 2) * 16 + 9, p));

  // Adobe files hold the inks inverted (255: no ink); YCCK files always carry the Adobe marker.
  struct
  {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe;
  } cases[] = {{"CMYK, Adobe marker", JCS_CMYK, true}, {"YCCK", JCS_YCCK, true}, {"CMYK, plain", JCS_CMYK, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jpeg_options o;
    o.input = JCS_CMYK;
    o.stored = c.stored;
    o.adobe_marker = c.adobe;
    const bytes jpg = jpeg_file(32, 32, o, [&](unsigned i, unsigned j, int k) {
      return c.adobe ? 255 - ink(i, j, k) : ink(i, j, k);
    });
    vil_image_resource_sptr r = decode(jpg);
    ASSERT_TRUE(r);
    EXPECT_EQ(VIL_PIXEL_FORMAT_BYTE, r->pixel_format());
    ASSERT_EQ(3u, r->nplanes());
    const vil_image_view<vxl_byte> v = r->get_view();
    EXPECT_EQ(3, v.istep());
    // Away from the edges of the quadrants, which the upsampling of subsampled colour blurs.
    int worst = 0;
    for (unsigned j = 0; j < 32; ++j)
      for (unsigned i = 0; i < 32; ++i)
        for (unsigned p = 0; p < 3; ++p)
          if (i % 16 > 1 && i % 16 < 14 && j % 16 > 1 && j % 16 < 14)
            worst = std::max(worst, std::abs(int(v(i, j, p)) - int(from_tiff(i, j, p))));
    EXPECT_LE(worst, 3);
  }
}
