// The byte image reader: the three colour modes on 8-bit grey and colour files, 16- and 32-bit
// files stretched onto bytes, refused pixel formats, the transform from "pixel_size" and
// "offset", saving, load plug-ins and the record.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <fenk_image_2d_of.h>
#include <trov_byte_image_2d_io.h>
#include <trov_byte_image_2d_io_plugin.h>
#include <vil/vil_image_view.h>
#include <vil/vil_load.h>
#include <vil/vil_memory_image.h>
#include <vil/vil_property.h>
#include <vil/vil_save.h>
#include <vsl/vsl_binary_io.h>
#include "training_test_util.h"

namespace
{
//: 3 x 2 grey bytes.
void make_grey_png(const char* path)
{
  // Pixel (i, j) is 10 i + 100 j, so row 0 reads 0, 10, 20.
  vil_image_view<vxl_byte> v(3, 2, 1);
  for (unsigned j = 0; j < 2; ++j)
    for (unsigned i = 0; i < 3; ++i)
      v(i, j) = static_cast<vxl_byte>(10 * i + 100 * j);
  ASSERT_TRUE(vil_save(v, path));
}

//: 2 x 1 colour bytes: (100, 150, 200) and (255, 0, 10).
void make_rgb(const char* path)
{
  vil_image_view<vxl_byte> v(2, 1, 3);
  const vxl_byte px[2][3] = {{100, 150, 200}, {255, 0, 10}};
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned p = 0; p < 3; ++p)
      v(i, 0, p) = px[i][p];
  ASSERT_TRUE(vil_save(v, path));
}

struct colour_case
{
  const char* file;
  const char* colour;
  // ok is false where the load must fail; planes is then 0 and first_row is empty.
  bool ok;
  unsigned planes;
  std::vector<int> first_row;  // plane 0, then plane 1 ... of row 0
};

// gtest calls PrintTo to name each parameter in its failure output.
void PrintTo(const colour_case& c, std::ostream* os) { *os << c.file << " as '" << c.colour << "'"; }

//: The files of the colour-mode cases.
void make_colour_files()
{
  {
    // Every case writes all the files again, so no case depends on the order in which cases run.
    make_grey_png("grey8.png");
    make_rgb("rgb8.png");
    make_rgb("rgb8.ppm");
    make_rgb("rgb8.bmp");
    // 16-bit grey 1000, 2000, 3000.
    vil_image_view<vxl_uint_16> g16(3, 1, 1);
    // Stretching by range gives (v - 1000) / 2000 * 255 = 0, 127.5 and 255, stored as 0, 127 and
    // 255.
    g16(0, 0) = 1000;
    g16(1, 0) = 2000;
    g16(2, 0) = 3000;
    ASSERT_TRUE(vil_save(g16, "grey16.png"));
    // 16-bit colour: one range over every plane (0 .. 51000).
    vil_image_view<vxl_uint_16> c16(1, 1, 3);
    // Over the shared range 0 to 51000, the value 20000 becomes 20000 / 51000 * 255 = 100.
    c16(0, 0, 0) = 0;
    c16(0, 0, 1) = 51000;
    c16(0, 0, 2) = 20000;
    ASSERT_TRUE(vil_save(c16, "rgb16.pnm"));
    // 32-bit grey from 100000 to 100000 + 255 * 4096.
    vil_image_view<vxl_uint_32> g32(3, 1, 1);
    // With a range of 255 * 4096, each step of 4096 is one byte level, which gives 0, 128 and 255.
    g32(0, 0) = 100000;
    g32(1, 0) = 100000 + 128 * 4096;
    g32(2, 0) = 100000 + 255 * 4096;
    ASSERT_TRUE(vil_save(g32, "grey32.tif"));
  }
}

class colour_modes : public testing::TestWithParam<colour_case>
{
};

TEST_P(colour_modes, load)
{
  const colour_case& c = GetParam();
  make_colour_files();
  trov_byte_image_2d_io io;
  // The string form of set_colour takes "", "Grey" or "RGB".
  ASSERT_TRUE(io.set_colour(std::string(c.colour)));
  testing::internal::CaptureStderr();
  // loadTheImage takes a path and a format string, here empty.
  EXPECT_EQ(c.ok, io.loadTheImage(c.file, ""));
  const std::string err = testing::internal::GetCapturedStderr();
  const vil_image_view<vxl_byte>& v = io.image().image();
  // Loading a grey file in RGB mode fails and leaves both the image and the missing image without
  // pixels.
  if (!c.ok) {
    EXPECT_EQ("require a colour image, image attempting to load is grey\n", err);
    EXPECT_EQ(0u, v.ni());
    EXPECT_EQ(0u, v.nj());
    EXPECT_EQ(0u, io.missing_image().image().ni());
    return;
  }
  EXPECT_EQ("", err);
  ASSERT_EQ(c.planes, v.nplanes());
  // first_row holds the row of plane 0, then that of plane 1, and so on, so its length divided by
  // the plane count is the width.
  const unsigned ni = static_cast<unsigned>(c.first_row.size() / c.planes);
  ASSERT_EQ(ni, v.ni());
  for (unsigned p = 0; p < c.planes; ++p)
    for (unsigned i = 0; i < ni; ++i)
      EXPECT_EQ(c.first_row[p * ni + i], int(v(i, 0, p))) << "pixel " << i << " plane " << p;
  // After a good load the missing image has no pixels but keeps the plane count of the loaded
  // image.
  EXPECT_EQ(0u, io.missing_image().image().ni());
  EXPECT_EQ(0u, io.missing_image().image().nj());
  EXPECT_EQ(c.planes, io.missing_image().image().nplanes());
  // These files carry no pixel size or offset, so the transform is the identity.
  EXPECT_EQ(fenk_transform_2d::Identity, io.image().world_to_image().form());
}

const colour_case colour_cases[] = {
  {"grey8.png", "", true, 1, {0, 10, 20}},
  {"grey8.png", "Grey", true, 1, {0, 10, 20}},
  {"grey8.png", "RGB", false, 0, {}},
  {"rgb8.png", "", true, 3, {100, 255, 150, 0, 200, 10}},
  {"rgb8.png", "RGB", true, 3, {100, 255, 150, 0, 200, 10}},
  {"rgb8.png", "Grey", true, 1, {142, 54}},  // 142.98 and 54.9085, integer parts
  {"rgb8.ppm", "Grey", true, 1, {142, 54}},
  {"rgb8.bmp", "Grey", true, 1, {142, 54}},
  {"rgb8.bmp", "RGB", true, 3, {100, 255, 150, 0, 200, 10}},
  {"grey16.png", "", true, 1, {0, 127, 255}},
  {"grey16.png", "Grey", true, 1, {0, 127, 255}},
  {"grey16.png", "RGB", false, 0, {}},
  {"rgb16.pnm", "", true, 3, {0, 255, 100}},
  {"rgb16.pnm", "Grey", true, 1, {189}},  // 0.7154 * 255 + 0.0721 * 100 = 189.64
  {"grey32.tif", "", true, 1, {0, 128, 255}},
};

// Each entry becomes one instance of colour_modes.load.
INSTANTIATE_TEST_SUITE_P(files, colour_modes, testing::ValuesIn(colour_cases));

TEST(byte_image_io, grey_with_alpha_under_grey_keeps_the_grey_plane)
{
  // Two planes: grey, then alpha.
  vil_image_view<vxl_byte> v(2, 1, 2);
  v(0, 0, 0) = 40;
  v(1, 0, 0) = 90;
  v(0, 0, 1) = 255;
  v(1, 0, 1) = 0;
  ASSERT_TRUE(vil_save(v, "grey_alpha.png"));
  trov_byte_image_2d_io io;
  // Grey mode keeps the grey plane as it is (40 and 90), without mixing in the alpha; mode 0 below
  // keeps both planes.
  io.set_colour(1);
  ASSERT_TRUE(io.loadTheImage("grey_alpha.png", ""));
  ASSERT_EQ(1u, io.image().image().nplanes());
  EXPECT_EQ(40, io.image().image()(0, 0));
  EXPECT_EQ(90, io.image().image()(1, 0));
  io.set_colour(0);
  ASSERT_TRUE(io.loadTheImage("grey_alpha.png", ""));
  EXPECT_EQ(2u, io.image().image().nplanes());
}

TEST(byte_image_io, kept_planes_share_the_decoded_pixels)
{
  make_rgb("share.png");
  trov_byte_image_2d_io io;
  ASSERT_TRUE(io.loadTheImage("share.png", ""));
  const vil_image_view<vxl_byte>& v = io.image().image();
  // The decoded layout (interleaved planes), not a copy made plane by plane.
  EXPECT_EQ(3, v.istep());
  EXPECT_EQ(1, v.planestep());
}

TEST(byte_image_io, refused_formats_and_missing_files)
{
  vil_image_view<float> f(2, 2, 1);
  f.fill(0.5f);
  ASSERT_TRUE(vil_save(f, "float.tif"));
  trov_byte_image_2d_io io;
  testing::internal::CaptureStderr();
  // A float image is refused, with a warning, and the image is left empty.
  EXPECT_FALSE(io.loadTheImage("float.tif", ""));
  EXPECT_EQ(" WARNING - Pixel Format of float.tif is not compatible with byte image\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(0u, io.image().image().size());

  make_grey_png("some.png");
  ASSERT_TRUE(io.loadTheImage("some.png", ""));
  testing::internal::CaptureStderr();
  // After a good load, a failed load of a missing file clears the image rather than keeping the
  // old one.
  EXPECT_FALSE(io.loadTheImage("absent.png", ""));
  // Captured only to keep the library's error text out of the test output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, io.image().image().ni());
  EXPECT_EQ(0u, io.image().image().nj());

  // A file that is not an image at all.
  {
    std::ofstream junk("junk.png");
    junk << "not an image";
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(io.loadTheImage("junk.png", ""));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, io.image().image().size());
}

TEST(byte_image_io, only_regular_files_are_read)
{
  trov_byte_image_2d_io io;
  make_grey_png("some.png");
  // special_files gives (label, path) pairs; a good load before each one shows that the failed
  // load clears the image.
  for (const auto& f : training_test::special_files("image")) {
    ASSERT_TRUE(io.loadTheImage("some.png", ""));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(io.loadTheImage(f.second, "")) << f.first;  // returns at once: a FIFO is not waited on
    const std::string err = testing::internal::GetCapturedStderr();
    // Only a substring is checked, since other text may come with it.
    EXPECT_NE(err.find("vil_load: [" + f.second + "] is not a regular file\n"), std::string::npos) << err;
    EXPECT_EQ(0u, io.image().image().size()) << f.first;
  }
}

TEST(byte_image_io, uniform_wide_image_gives_zero)
{
  vil_image_view<vxl_uint_16> u(2, 2, 1);
  // A uniform wide image has a range of zero, and every pixel becomes 0.
  u.fill(777);
  ASSERT_TRUE(vil_save(u, "uniform16.png"));
  trov_byte_image_2d_io io;
  ASSERT_TRUE(io.loadTheImage("uniform16.png", ""));
  for (unsigned j = 0; j < 2; ++j)
    for (unsigned i = 0; i < 2; ++i)
      EXPECT_EQ(0, io.image().image()(i, j));
}

//: A resource in memory that answers "pixel_size" and "offset" as asked.
class resource_with_properties : public vil_memory_image
{
 public:
  // size and offset choose which of the two properties get_property answers.
  resource_with_properties(const vil_image_view_base& v, bool size, bool offset)
    : vil_memory_image(v), size_(size), offset_(offset)
  {
  }
  bool get_property(char const* tag, void* value) const override
  {
    // Each answered property is written as two floats into the caller's buffer; any other tag
    // returns false.
    float* f = static_cast<float*>(value);
    if (size_ && std::string(tag) == vil_property_pixel_size) {
      f[0] = 0.002f;
      f[1] = 0.004f;
      return true;
    }
    if (offset_ && std::string(tag) == vil_property_offset) {
      f[0] = 0.01f;
      f[1] = 0.02f;
      return true;
    }
    return false;
  }

 private:
  bool size_, offset_;
};

TEST(byte_image_io, transform_from_pixel_size_and_offset)
{
  vil_image_view<vxl_byte> v(4, 4, 1);
  v.fill(9);
  trov_byte_image_2d_io io;
  // unit_scale 1000 multiplies the pixel size and the offset: 0.002 and 0.004 give 2 and 4 world
  // units per pixel, and 0.01 and 0.02 give an offset of 10 and 20.
  EXPECT_FLOAT_EQ(1000.0f, io.unit_scale());

  ASSERT_TRUE(io.set_from_resource(new resource_with_properties(v, true, true), "mem"));
  const fenk_transform_2d& t = io.image().world_to_image();
  EXPECT_EQ(fenk_transform_2d::ZoomOnly, t.form());
  // World (4, 8) maps to (4 / 2 + 10, 8 / 4 + 20) = (12, 22).
  const vgl_point_2d<double> p = t(4.0, 8.0);
  EXPECT_NEAR(4.0 / 2.0 + 10.0, p.x(), 1e-4);
  EXPECT_NEAR(8.0 / 4.0 + 20.0, p.y(), 1e-4);

  // The offset alone gives a pure translation: (1, 1) goes to (11, 21).
  ASSERT_TRUE(io.set_from_resource(new resource_with_properties(v, false, true), "mem"));
  EXPECT_EQ(fenk_transform_2d::Translation, io.image().world_to_image().form());
  const vgl_point_2d<double> q = io.image().world_to_image()(1.0, 1.0);
  EXPECT_NEAR(11.0, q.x(), 1e-4);
  EXPECT_NEAR(21.0, q.y(), 1e-4);

  // With neither property the transform stays the identity.
  ASSERT_TRUE(io.set_from_resource(new resource_with_properties(v, false, false), "mem"));
  EXPECT_EQ(fenk_transform_2d::Identity, io.image().world_to_image().form());
}

TEST(byte_image_io, pixel_size_of_a_thousandth_gives_unit_scales)
{
  vil_image_view<vxl_byte> v(2, 2, 1);
  class thousandth : public vil_memory_image
  {
   public:
    explicit thousandth(const vil_image_view_base& v) : vil_memory_image(v) {}
    bool get_property(char const* tag, void* value) const override
    {
      if (std::string(tag) != vil_property_pixel_size)
        return false;
      // 0.001 * 1000 = 1 world unit per pixel, so points map to themselves.
      static_cast<float*>(value)[0] = 0.001f;
      static_cast<float*>(value)[1] = 0.001f;
      return true;
    }
  };
  trov_byte_image_2d_io io;
  ASSERT_TRUE(io.set_from_resource(new thousandth(v), "mem"));
  const vgl_point_2d<double> p = io.image().world_to_image()(3.0, 5.0);
  EXPECT_NEAR(3.0, p.x(), 1e-4);
  EXPECT_NEAR(5.0, p.y(), 1e-4);
}

TEST(byte_image_io, saving)
{
  trov_byte_image_2d_io io;
  fenk_image_2d_of<vxl_byte> empty;
  // A 0 x 0 image with 3 planes is refused, and its sizes are printed to stdout.
  empty.image().set_size(0, 0, 3);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(io.saveTheImage(empty, "empty.png", ""));
  EXPECT_EQ("trov_byte_image_2d_io::saveTheImage - some aspect of image has no size: 0, 0, 3\n",
            testing::internal::GetCapturedStdout());

  make_rgb("to_save.png");
  ASSERT_TRUE(io.loadTheImage("to_save.png", ""));
  EXPECT_TRUE(io.saveTheImage(io.image(), "saved.png", ""));
  // The "pnm" format is used although the name ends in .img; both files load back with the saved
  // pixels.
  EXPECT_TRUE(io.saveTheImage(io.image(), "saved_pnm.img", "pnm"));
  for (const char* path : {"saved.png", "saved_pnm.img"}) {
    vil_image_view<vxl_byte> back = vil_load(path);
    ASSERT_EQ(3u, back.nplanes()) << path;
    // (0, 0, 2) is the third value of the first pixel (200), and (1, 0, 0) the first value of the
    // second (255).
    EXPECT_EQ(200, back(0, 0, 2)) << path;
    EXPECT_EQ(255, back(1, 0, 0)) << path;
  }
  testing::internal::CaptureStderr();
  // A path that cannot be written returns false.
  EXPECT_FALSE(io.saveTheImage(io.image(), "no/such/dir/x.png", ""));
  testing::internal::GetCapturedStderr();
}

TEST(byte_image_io, colour_codes_and_names)
{
  trov_byte_image_2d_io io;
  // The codes are 0 for "", 1 for "Grey" and 3 for "RGB"; code 2 and lowercase "rgb" are refused.
  EXPECT_EQ(0, io.colour());
  EXPECT_EQ("", io.colour_name());
  EXPECT_TRUE(io.set_colour(1));
  EXPECT_EQ("Grey", io.colour_name());
  EXPECT_TRUE(io.set_colour(3));
  EXPECT_EQ("RGB", io.colour_name());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(io.set_colour(2));
  EXPECT_FALSE(io.set_colour(std::string("rgb")));
  EXPECT_EQ(" trov_byte_image_2d_io::set_colour(int); colour depth code 2 not supported - NON FATAL ERROR\n"
            " trov_byte_image_2d_io::set_colour(int); colour depth string rgb not supported\n",
            testing::internal::GetCapturedStderr());
  // The refused settings leave the previous code, 3, in place.
  EXPECT_EQ(3, io.colour());
  EXPECT_TRUE(io.set_colour(std::string("Grey")));
  EXPECT_EQ(1, io.colour());
  EXPECT_TRUE(io.set_colour(std::string("")));
  EXPECT_EQ(0, io.colour());

  io.set_colour(3);
  // clone keeps the colour code; the test deletes the copy itself.
  trov_image_io* c = io.clone();
  EXPECT_EQ(3, static_cast<trov_byte_image_2d_io*>(c)->colour());
  EXPECT_EQ("trov_byte_image_2d_io", c->is_a());
  EXPECT_TRUE(c->is_class("trov_byte_image_2d_io"));
  EXPECT_TRUE(c->is_class("trov_image_io"));
  EXPECT_FALSE(c->is_class("trov_points_io"));
  delete c;
}

// ---------------------------------------------------------------------------------------------
// Plug-ins

class fake_plugin : public trov_byte_image_2d_io_plugin
{
 public:
  // This is static, so the test can read what the registered instance was passed.
  static std::string last_colour;
  std::string is_a() const override { return "fake_plugin"; }
  bool loadTheImage(fenk_image_2d_of<vxl_byte>& image, const std::string& path, const std::string& format,
                    const std::string& colour) override
  {
    // Only paths that start with "fake:" are loaded; any other path returns false.
    if (path.compare(0, 5, "fake:") != 0)
      return false;
    // Records the colour and the format as "colour/format".
    last_colour = colour + "/" + format;
    image.image().set_size(5, 4, 2);
    image.image().fill(7);
    return true;
  }
  bool can_be_loaded(const std::string& path) override { return path.compare(0, 5, "fake:") == 0; }
};
std::string fake_plugin::last_colour;

TEST(byte_image_io_plugins, asked_before_the_image_library)
{
  // Neither the null pointer nor the plain base-class plug-in is counted, so n_plugins is 1; the
  // test deletes base itself after it is refused.
  trov_byte_image_2d_io_plugin::register_plugin(nullptr);
  trov_byte_image_2d_io_plugin::register_plugin(new fake_plugin);
  trov_byte_image_2d_io_plugin* base = new trov_byte_image_2d_io_plugin;
  trov_byte_image_2d_io_plugin::register_plugin(base);  // refused
  delete base;
  EXPECT_EQ(1u, trov_byte_image_2d_io_plugin::n_plugins());

  trov_byte_image_2d_io io;
  io.set_colour(1);
  // The "Grey" setting and the format string reach the plug-in, and its 5 x 4 x 2 image is kept.
  ASSERT_TRUE(io.loadTheImage("fake:x", "special"));
  EXPECT_EQ("Grey/special", fake_plugin::last_colour);
  EXPECT_EQ(5u, io.image().image().ni());
  // The missing image again gets the loaded plane count and no pixels.
  EXPECT_EQ(2u, io.missing_image().image().nplanes());
  EXPECT_EQ(0u, io.missing_image().image().ni());

  trov_byte_image_2d_io_plugin asker;
  // The base-class can_be_loaded asks the registered plug-ins, so "fake:y" is accepted through
  // fake_plugin.
  EXPECT_TRUE(asker.can_be_loaded("fake:y"));
  EXPECT_FALSE(asker.can_be_loaded("real.png"));
  fake_plugin derived;
  // Called explicitly on the derived object, the base version returns false.
  EXPECT_FALSE(derived.trov_byte_image_2d_io_plugin::can_be_loaded("fake:y"));

  // delete_all_plugins empties the registry, after which the base query finds nothing.
  trov_byte_image_2d_io_plugin::delete_all_plugins();
  EXPECT_EQ(0u, trov_byte_image_2d_io_plugin::n_plugins());
  EXPECT_FALSE(asker.can_be_loaded("fake:y"));
}

// ---------------------------------------------------------------------------------------------
// Record

TEST(byte_image_io_record, bytes_versions_and_loader)
{
  trov_byte_image_2d_io io;
  std::ostringstream os;
  {
    vsl_b_ostream bfs(&os);
    // Three records are written: the plain one from b_write, a short 2, and one written through a
    // base pointer.
    io.b_write(bfs);
    vsl_b_write(bfs, short(2));
    vsl_b_write(bfs, static_cast<const trov_image_io*>(&io));
  }
  // The bytes after the stream header are compared as one fixed 25-byte string.
  EXPECT_EQ(std::string("\x81\x82\x95trov_byte_image_2d_io\x81", 25), os.str().substr(vsl_b_ostream::header_length));

  std::istringstream is(os.str());
  vsl_b_istream bfs(&is);
  // The first b_read takes the plain record; the second reads the short 2 as a version, reports it
  // and fails the stream.
  io.b_read(bfs);
  EXPECT_FALSE(!bfs);
  testing::internal::CaptureStderr();
  io.b_read(bfs);
  EXPECT_EQ("I/O ERROR: trov_byte_image_2d_io::b_read(vsl_b_istream&) \n           Unknown version number 2\n",
            testing::internal::GetCapturedStderr());
  EXPECT_TRUE(!bfs);

  // No prototype is registered with the loader of trov_image_io.
  std::istringstream is2(os.str());
  vsl_b_istream bfs2(&is2);
  short skip;
  // Two short reads pass over the plain record and the 2, which leaves the pointer record.
  vsl_b_read(bfs2, skip);
  vsl_b_read(bfs2, skip);
  trov_image_io* p = nullptr;
  testing::internal::CaptureStderr();
  // With no registered prototype the read gives a null pointer, names the class in its error and
  // fails the stream.
  vsl_b_read(bfs2, p);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(nullptr, p);
  EXPECT_NE(std::string::npos, err.find("trov_byte_image_2d_io"));
  EXPECT_TRUE(!bfs2);

  std::ostringstream printed;
  // A null base pointer prints a fixed line in place of a class name.
  printed << static_cast<const trov_image_io*>(&io) << '|' << static_cast<const trov_image_io*>(nullptr);
  EXPECT_EQ("trov_byte_image_2d_io: |No trov_image_io defined.", printed.str());
}
} // namespace
