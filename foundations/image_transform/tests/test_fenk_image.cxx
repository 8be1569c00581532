// Tests of images with transforms: class names, sharing of pixels, crops, valid regions,
// world bounds, equality, printing and the binary record.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vil/io/vil_io_image_view.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include "fenk_crop.h"
#include "fenk_image_2d_of.h"
#include "fenk_sample_grid_bilin.h"
#include "fenk_test_io.h"

namespace
{
typedef fenk_image_2d_of<vxl_byte> byte_image;
typedef fenk_image_2d_of<float> float_image;

// ni x nj byte image with pixel (i, j, p) = 10 j + i + 50 p.
byte_image numbered(unsigned ni, unsigned nj, unsigned np = 1)
{
  // Pixel values are distinct for small sizes: pixel (2, 1, 1) is 10 + 2 + 50 = 62. Tests keep 10
  // j + i + 50 p under 256, so no value wraps; a 12 x 10 x 3 image peaks at 201.
  byte_image im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i) im.image()(i, j, p) = vxl_byte(10 * j + i + 50 * p);
  return im;
}
} // namespace

TEST(fenk_image_2d_of, class_names)
{
  const byte_image b;
  const float_image f;
  struct Case
  {
    const fenk_image* im;
    const char* name;
    bool expected;
  };
  // Each case pairs an image with a name and whether is_class accepts it. The image's own class
  // and the two names above it are accepted. The other pixel type, the plain view type and the
  // empty name are not.
  const Case cases[] = {
      {&b, "fenk_image_2d_of<vxl_byte>", true}, {&b, "fenk_image_2d", true},       {&b, "fenk_image", true},
      {&b, "fenk_image_2d_of<float>", false},   {&b, "vil_image_view<vxl_byte>", false}, {&b, "", false},
      {&f, "fenk_image_2d_of<float>", true},    {&f, "fenk_image_2d", true},       {&f, "fenk_image", true},
      {&f, "fenk_image_2d_of<vxl_byte>", false},
  };
  // is_a() is streamed so a failing case shows which image it came from.
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.im->is_class(c.name)) << c.im->is_a() << " " << c.name;
  EXPECT_EQ("fenk_image_2d_of<vxl_byte>", b.is_a());
  EXPECT_EQ("fenk_image_2d_of<float>", f.is_a());
}

TEST(fenk_image_2d_of, images_of_doubles)
{
  fenk_image_2d_of<double> d(2, 1, 2);
  EXPECT_EQ("fenk_image_2d_of<double>", d.is_a());
  EXPECT_TRUE(d.is_class("fenk_image_2d"));
  EXPECT_FALSE(d.is_class("fenk_image_2d_of<float>"));
  d.image()(0, 0, 0) = 0.1;
  // An extreme value checks that the record keeps full double precision, since the EXPECT_EQ calls
  // below compare exactly.
  d.image()(1, 0, 1) = -1e300;
  d.world_to_image().set_translation(4, 5);
  const std::string bytes = fenk_record_bytes([&](vsl_b_ostream& bfs) { d.b_write(bfs); });
  fenk_record_reader rd(bytes);
  fenk_image_2d_of<double> back;
  back.b_read(rd.bfs());
  // Stream state is turned into a bool. A failed read stops the test before the pixel checks.
  ASSERT_TRUE(!!rd.bfs());
  // The read must consume the whole record, leaving no trailing bytes.
  EXPECT_TRUE(rd.at_end());
  EXPECT_EQ(0.1, back.image()(0, 0, 0));
  EXPECT_EQ(-1e300, back.image()(1, 0, 1));
  EXPECT_TRUE(back.world_to_image() == d.world_to_image());
}

TEST(fenk_image_2d_of, construction)
{
  const byte_image def;
  EXPECT_EQ(0u, def.image().ni());
  EXPECT_EQ(fenk_transform_2d::Identity, def.world_to_image().form());

  const float_image im(4, 3, 2);
  EXPECT_EQ(2u, im.n_dims());
  EXPECT_EQ((std::vector<unsigned>{4, 3}), im.image_size());
  EXPECT_EQ(2u, im.image().nplanes());
  // The steps show planes stored one after another: istep 1, jstep = ni = 4, planestep = ni nj =
  // 12.
  EXPECT_EQ(1, im.image().istep());
  EXPECT_EQ(4, im.image().jstep());
  EXPECT_EQ(12, im.image().planestep()); // plane after plane

  fenk_transform_2d w;
  w.set_translation(1, 2);
  // Building from an existing view and a transform shares the view's pixels (same top-left
  // pointer) and copies the transform.
  const float_image shared(im.image(), w);
  EXPECT_EQ(im.image().top_left_ptr(), shared.image().top_left_ptr());
  EXPECT_TRUE(shared.world_to_image() == w);
}

TEST(fenk_image_2d_of, clone_shares_pixels_deep_copy_does_not)
{
  byte_image im = numbered(5, 4);
  // The three-argument overload sets a uniform scale of 2 and a shift of (1, 1).
  im.world_to_image().set_zoom_only(2, 1, 1);

  // clone returns a new heap object that the caller deletes. Writing through it below shows it
  // shares the original's pixels.
  fenk_image* c = im.clone();
  EXPECT_TRUE(*c == im);
  byte_image& cb = static_cast<byte_image&>(*c);
  cb.image()(1, 1) = 200;
  EXPECT_EQ(200, im.image()(1, 1));
  delete c;

  byte_image copy = im; // copies share too
  EXPECT_EQ(im.image().top_left_ptr(), copy.image().top_left_ptr());

  byte_image deep;
  // deep_copy gives the copy its own pixel memory, with the same values and transform.
  deep.deep_copy(im);
  EXPECT_TRUE(deep.world_to_image() == im.world_to_image());
  EXPECT_NE(im.image().top_left_ptr(), deep.image().top_left_ptr());
  EXPECT_EQ(200, deep.image()(1, 1));
  deep.image()(1, 1) = 7;
  EXPECT_EQ(200, im.image()(1, 1));
  EXPECT_FALSE(deep == im); // other pixel memory
}

TEST(fenk_image_2d_of, equality)
{
  const byte_image b = numbered(3, 2);
  const float_image f(3, 2);
  // Images of different pixel types are unequal in either order.
  EXPECT_FALSE(b == f);
  EXPECT_FALSE(f == b);
  EXPECT_FALSE(b.equals(f)); // equals of another class is false, not undefined

  byte_image same = b;
  EXPECT_TRUE(same == b);
  same.world_to_image().set_translation(1, 0);
  EXPECT_FALSE(same == b);
  // Equal matrices count, whatever the form code.
  same.world_to_image().set_zoom_only(1, 1, 0, 0);
  EXPECT_TRUE(same == b);
}

TEST(fenk_image_2d_of, set_valid_region)
{
  byte_image im(3, 3, 2);
  // The expectations show the arguments as (i0, ni, j0, nj). The image becomes 10 x 20 with its
  // planes kept, and world point (-3, 5) now maps to pixel (0, 0).
  im.set_valid_region(-3, 10, 5, 20);
  EXPECT_EQ(10u, im.image().ni());
  EXPECT_EQ(20u, im.image().nj());
  EXPECT_EQ(2u, im.image().nplanes());
  EXPECT_EQ(vgl_point_2d<double>(0, 0), im.world_to_image()(-3, 5));

  im.set_valid_region(0, 4, 0, 4);
  // A zero offset leaves the world-to-image transform as Identity, not a zero Translation.
  EXPECT_EQ(fenk_transform_2d::Identity, im.world_to_image().form());

  // A size below zero is an empty region, not a huge one.
  im.set_valid_region(2, -5, 1, 3);
  EXPECT_EQ(0u, im.image().ni());
}

TEST(fenk_image_2d_of, world_bounds)
{
  std::vector<double> lo, hi;
  const byte_image plain(100, 50);
  // With an Identity transform the box is just the pixel range, 0..ni-1 by 0..nj-1.
  plain.world_bounds(lo, hi);
  EXPECT_EQ((std::vector<double>{0, 0}), lo);
  EXPECT_EQ((std::vector<double>{99, 49}), hi);

  // World-to-image halves x, quarters y and shifts: image (i, j) is world (2 (i - 1), 4 j + 8).
  byte_image zoomed(11, 6);
  // Inverting i = 0.5 x + 1 and j = 0.25 y - 2: i from 0 to 10 gives x from -2 to 18, and j from 0
  // to 5 gives y from 8 to 28.
  zoomed.world_to_image().set_zoom_only(0.5, 0.25, 1, -2);
  zoomed.world_bounds(lo, hi);
  EXPECT_NEAR(-2, lo[0], 1e-12);
  EXPECT_NEAR(8, lo[1], 1e-12);
  EXPECT_NEAR(18, hi[0], 1e-12);
  EXPECT_NEAR(28, hi[1], 1e-12);

  // Rotated by 90 degrees: (x, y) -> (-y, x), so image (i, j) is world (j, -i).
  byte_image turned(5, 3);
  // pi/2 to double precision; the tolerance absorbs the tiny cosine. i from 0 to 4 gives y from -4
  // to 0, and j from 0 to 2 gives x from 0 to 2.
  turned.world_to_image().set_rigid_body(1.5707963267948966, 0, 0);
  turned.world_bounds(lo, hi);
  EXPECT_NEAR(0, lo[0], 1e-12);
  EXPECT_NEAR(-4, lo[1], 1e-12);
  EXPECT_NEAR(2, hi[0], 1e-12);
  EXPECT_NEAR(0, hi[1], 1e-12);

  // No pixels: the box is the world point of pixel (0, 0).
  byte_image empty;
  // World-to-image subtracts (3, 4), so the only reference point, pixel (0, 0), is world (3, 4).
  empty.world_to_image().set_translation(-3, -4);
  empty.world_bounds(lo, hi);
  EXPECT_EQ((std::vector<double>{3, 4}), lo);
  EXPECT_EQ((std::vector<double>{3, 4}), hi);
}

// ---------------------------------------------------------------------------
// Crops

TEST(fenk_crop, whole_image_keeps_transform_and_shares_pixels)
{
  byte_image im = numbered(6, 4);
  im.world_to_image().set_similarity(2, 0.3, 1, 1);
  // The expectations show the arguments as (image, i0, ni, j0, nj). A whole-image window at offset
  // 0 keeps the transform, form included, and shares the pixels.
  byte_image c = fenk_crop(im, 0, 6, 0, 4);
  EXPECT_TRUE(c.world_to_image() == im.world_to_image());
  EXPECT_EQ(fenk_transform_2d::Similarity, c.world_to_image().form());
  c.image()(2, 3) = 99;
  EXPECT_EQ(99, im.image()(2, 3));
}

TEST(fenk_crop, window_origin_is_the_shifted_world_point)
{
  byte_image im(40, 20);
  im.world_to_image().set_zoom_only(0.5, 0.5, 0, 0);
  // The window starts at pixel (10, 4) and is 5 x 6. With scale 0.5, world (20, 8) maps to image
  // (10, 4), which must be crop pixel (0, 0).
  const byte_image c = fenk_crop(im, 10, 5, 4, 6);
  const vgl_point_2d<double> q = c.world_to_image()(20, 8);
  EXPECT_NEAR(0, q.x(), 1e-12);
  EXPECT_NEAR(0, q.y(), 1e-12);
  EXPECT_EQ(5u, c.image().ni());
  EXPECT_EQ(6u, c.image().nj());
}

TEST(fenk_crop, world_points_stay_on_the_same_content)
{
  // Every transform form that an image may carry, with a three-plane image.
  std::vector<fenk_transform_2d> transforms(4);
  // transforms[0] keeps the default Identity, so four forms are checked.
  transforms[1].set_translation(-2.5, 1);
  transforms[2].set_affine(vgl_point_2d<double>(1, 2), vgl_vector_2d<double>(0.9, 0.2),
                           vgl_vector_2d<double>(-0.3, 1.1));
  vnl_matrix<double> M(3, 3, 0.0);
  // The bottom row (0.01, 0, 1) makes this a true projective map, so the crop must keep full
  // homogeneous entries.
  M(0, 0) = 1; M(1, 1) = 1; M(2, 2) = 1; M(2, 0) = 0.01; M(0, 2) = 1;
  transforms[3].projective(M);
  for (const fenk_transform_2d& w : transforms)
  {
    byte_image im = numbered(12, 10, 3);
    im.world_to_image() = w;
    const byte_image c = fenk_crop(im, 3, 5, 2, 4);
    // Each crop pixel's world point lands on the same pixel of the image.
    const fenk_transform_2d c2w = c.world_to_image().inverse();
    for (unsigned j = 0; j < 4; ++j)
      for (unsigned i = 0; i < 5; ++i)
      {
        const vgl_point_2d<double> world = c2w(i, j);
        const vgl_point_2d<double> q = w(world.x(), world.y());
        // Through the original transform, each crop pixel (i, j) must land on image pixel (i + 3,
        // j + 2), the window origin offset.
        EXPECT_NEAR(i + 3.0, q.x(), 1e-9);
        EXPECT_NEAR(j + 2.0, q.y(), 1e-9);
        for (unsigned p = 0; p < 3; ++p) EXPECT_EQ(im.image()(i + 3, j + 2, p), c.image()(i, j, p));
      }
    // Sampling at world points inside the window gives the same values through either image.
    vnl_vector<double> a, b;
    // Sample points are built from crop positions near the window's top-left, so both images can
    // interpolate the same pixels.
    const vgl_point_2d<double> p0 = c2w(0.5, 0.25);
    const vgl_point_2d<double> p1 = c2w(1.5, 0.25), p2 = c2w(0.5, 1.25);
    fenk_sample_grid_bilin(a, im, p0, p1 - p0, p2 - p0, 3, 2);
    fenk_sample_grid_bilin(b, c, p0, p1 - p0, p2 - p0, 3, 2);
    ASSERT_EQ(a.size(), b.size());
    for (unsigned k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-9);
  }
}

TEST(fenk_crop, empty_windows)
{
  const float_image im(6, 4, 2);
  // i0 = 6 equals ni and is accepted because the width is 0. The result keeps nj = 3.
  const float_image c = fenk_crop(im, 6, 0, 1, 3);
  EXPECT_EQ(0u, c.image().ni());
  EXPECT_EQ(3u, c.image().nj());
  const float_image d = fenk_crop(im, 0, 6, 4, 0);
  EXPECT_EQ(0u, d.image().nj());
}

TEST(fenk_crop_death, window_outside_the_image)
{
  const byte_image im(6, 4);
  // i0 4 plus width 3 reaches 7, past ni = 6. The pattern escapes parentheses because EXPECT_DEATH
  // takes a regular expression.
  EXPECT_DEATH(fenk_crop(im, 4, 3, 0, 4), "fenk_crop\\(\\) Window \\(4, 3, 0, 4\\) does not lie inside the image of 6 x 4");
  EXPECT_DEATH(fenk_crop(im, 0, 6, 1, 4), "fenk_crop\\(\\) Window");
  // 4294967295 + 2 wraps to 1 in 32-bit unsigned arithmetic, so a check on the sum alone would
  // pass; the crop must still abort.
  EXPECT_DEATH(fenk_crop(im, 4294967295u, 2, 0, 1), "fenk_crop\\(\\) Window"); // no wrap-around
}

// ---------------------------------------------------------------------------
// Printing

TEST(fenk_image_2d_of, print_summary_and_stream_operator)
{
  const byte_image im(3, 2);
  std::ostringstream os;
  im.print_summary(os);
  // The summary prints "Transform: ", the transform through its stream operator with its
  // indentation, then the plane count and size, with no newline between them.
  EXPECT_EQ("Transform: fenk_transform_2d:\n  Form: Identity1 planes, each 3 x 2\n", os.str());

  std::ostringstream os2;
  os2 << im;
  EXPECT_EQ("fenk_image_2d_of<vxl_byte>:   Transform: fenk_transform_2d:\n    Form: Identity  1 planes, each 3 x 2\n",
            os2.str());

  std::ostringstream os3;
  // A null base pointer prints a placeholder instead of being dereferenced.
  os3 << static_cast<const fenk_image*>(nullptr);
  EXPECT_EQ("No fenk_image defined.", os3.str());
}

TEST(fenk_image_2d_of, print_all)
{
  byte_image im = numbered(3, 2);
  im.world_to_image().set_translation(1, 2);
  std::ostringstream os;
  im.print_all(os);
  // For a 3 x 2 packed view the row step jstep is 3, and the pixel rows come before the transform.
  EXPECT_EQ("vil_image_view<vxl_byte> 1 planes, each 3 x 2 istep: 1  jstep: 3  planestep: 6\n"
            "   0   1   2\n"
            "  10  11  12\n"
            "\n"
            "Transform: fenk_transform_2d:\n"
            "  Form: Translation (1,2)\n",
            os.str());
}

// ---------------------------------------------------------------------------
// Binary record

TEST(fenk_image_2d_of, record_bytes_by_hand)
{
  byte_image im(2, 1);
  im.image()(0, 0) = 10;
  im.image()(1, 0) = 20;
  // The transform's record as fenk_transform_2d::b_write lays it out: version, form code, then the
  // nine entries of the identity matrix as 8-byte doubles in row order.
  const std::string identity = fenk_bytes({0x81, 0x80}) + fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) +
                               std::string(24, '\0') + fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) +
                               std::string(24, '\0') + fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  const std::string expected = fenk_bytes({0x81,                         // image record version
                                           0x81,                         // view version
                                           0x82, 0x81, 0x81,             // ni nj nplanes
                                           0x81, 0x82, 0x82,             // istep jstep planestep
                                           0x82, 0xFF, 0x81,             // chunk pointer v2, first, id 1
                                           0xFF,                         // not null
                                           0x82, 0x87, 0x82,             // chunk v2, byte, 2 elements
                                           0x00, 0x0A, 0x14,             // block
                                           0x80}) +                      // offset of pixel (0,0)
                               identity;
  const std::string written = fenk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, im); });
  // Comparing hex strings makes a failure show the differing bytes.
  EXPECT_EQ(fenk_hex(expected), fenk_hex(written));

  fenk_record_reader rd(expected);
  byte_image back;
  // The preset shift must be replaced by the record's transform, checked as Identity below.
  back.world_to_image().set_translation(4, 4);
  vsl_b_read(rd.bfs(), back);
  ASSERT_TRUE(!!rd.bfs());
  EXPECT_TRUE(rd.at_end());
  EXPECT_EQ(2u, back.image().ni());
  EXPECT_EQ(10, back.image()(0, 0));
  EXPECT_EQ(20, back.image()(1, 0));
  EXPECT_EQ(fenk_transform_2d::Identity, back.world_to_image().form());
}

TEST(fenk_image_2d_of, float_record_bytes_by_hand)
{
  // A 1 x 1 float image holding 1.0, translated by (2, 3).
  const std::string expected =
      fenk_bytes({0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x89, 0x81, 0xFF, 0x00,
                  0x00, 0x80, 0x3F, 0x80}) +
      fenk_bytes({0x81, 0x81}) + fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) + std::string(8, '\0') +
      fenk_bytes({0, 0, 0, 0, 0, 0, 0x00, 0x40}) + std::string(8, '\0') + fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) +
      fenk_bytes({0, 0, 0, 0, 0, 0, 0x08, 0x40}) + std::string(16, '\0') + fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  float_image im(1, 1);
  im.image()(0, 0) = 1.0f;
  im.world_to_image().set_translation(2, 3);
  EXPECT_EQ(fenk_hex(expected), fenk_hex(fenk_record_bytes([&](vsl_b_ostream& bfs) { im.b_write(bfs); })));

  fenk_record_reader rd(expected);
  float_image back;
  back.b_read(rd.bfs());
  ASSERT_TRUE(!!rd.bfs());
  EXPECT_EQ(1.0f, back.image()(0, 0));
  // Pixel (0, 0) mapping to (2, 3) shows the translation survived the round trip.
  EXPECT_EQ(vgl_point_2d<double>(2, 3), back.world_to_image()(0, 0));
}

TEST(fenk_image_2d_of, record_round_trip)
{
  float_image im(4, 3, 3);
  for (unsigned p = 0; p < 3; ++p)
    for (unsigned j = 0; j < 3; ++j)
      for (unsigned i = 0; i < 4; ++i) im.image()(i, j, p) = 0.5f * i - 1.25f * j + 100.0f * p;
  im.world_to_image().set_similarity(1.5, 0.25, -3, 7);
  // A 2 x 2 window at (1, 1) of the 4 x 3 image. Its record must hold only the window's pixels and
  // its shifted transform.
  const float_image window = fenk_crop(im, 1, 2, 1, 2); // a view into a larger chunk

  // Both the full image and the window must round-trip.
  for (const float_image* src : {static_cast<const float_image*>(&im), &window})
  {
    const std::string bytes = fenk_record_bytes([&](vsl_b_ostream& bfs) { src->b_write(bfs); });
    fenk_record_reader rd(bytes);
    float_image back;
    back.b_read(rd.bfs());
    ASSERT_TRUE(!!rd.bfs());
    EXPECT_TRUE(rd.at_end());
    EXPECT_TRUE(back.world_to_image() == src->world_to_image());
    ASSERT_EQ(src->image().ni(), back.image().ni());
    ASSERT_EQ(src->image().nj(), back.image().nj());
    ASSERT_EQ(3u, back.image().nplanes());
    for (unsigned p = 0; p < 3; ++p)
      for (unsigned j = 0; j < src->image().nj(); ++j)
        for (unsigned i = 0; i < src->image().ni(); ++i) EXPECT_EQ(src->image()(i, j, p), back.image()(i, j, p));
  }
}

TEST(fenk_image_2d_of, bad_records_leave_the_image_unchanged)
{
  byte_image im(2, 1);
  im.image()(0, 0) = 10;
  im.image()(1, 0) = 20;
  const std::string good = fenk_record_bytes([&](vsl_b_ostream& bfs) { im.b_write(bfs); });
  struct Case
  {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Three damaged records: an unknown version first byte; the last five bytes cut from inside the
  // transform's doubles; and the transform's form code, at offset 20 after the 19 image bytes and
  // the transform version, replaced by a value outside 0..7.
  const Case cases[] = {
      {"version 2", fenk_bytes({0x82}) + good.substr(1), "I/O ERROR: fenk_image_2d_of<T>::b_read(vsl_b_istream&)\n"
                                                          "           Unknown version number 2\n"},
      {"truncated transform", good.substr(0, good.size() - 5), ""},
      {"bad transform form", good.substr(0, 20) + fenk_bytes({0x8B}) + good.substr(21), "Unknown form code 11"},
  };
  for (const Case& c : cases)
  {
    byte_image target = numbered(3, 3);
    target.world_to_image().set_translation(5, 5);
    // before shares target's pixels and transform, so == detects any replacement of either by a
    // failed read.
    const byte_image before = target;
    fenk_record_reader rd(c.bytes);
    // stderr is captured so the expected message can be searched for. The truncated case has no
    // message, so only the stream failure and the unchanged image are checked.
    testing::internal::CaptureStderr();
    target.b_read(rd.bfs());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!rd.bfs()) << c.what;
    EXPECT_TRUE(target == before) << c.what;
    EXPECT_EQ(3u, target.image().ni()) << c.what;
    if (*c.message)
    {
      EXPECT_NE(std::string::npos, err.find(c.message)) << c.what << ": " << err;
    }
  }
}

TEST(fenk_image, pointer_records_through_the_loader)
{
  const byte_image im = numbered(2, 2);
  const fenk_image* p = &im;
  // Written through a base pointer, so the record carries the class name ahead of the object.
  const std::string bytes = fenk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, p); });
  // The class name first, as a string.
  const std::string name = "fenk_image_2d_of<vxl_byte>";
  // The expected prefix is built from the name's length followed by its characters.
  EXPECT_EQ(fenk_hex(fenk_bytes({0x80 + int(name.size())}) + name),
            fenk_hex(bytes.substr(0, name.size() + 1)));
  // After the name comes exactly the record that b_write gives for the object.
  EXPECT_EQ(fenk_record_bytes([&](vsl_b_ostream& bfs) { im.b_write(bfs); }), bytes.substr(name.size() + 1));

  // No image class is registered, so the name is not recognised.
  fenk_record_reader rd(bytes);
  fenk_image* q = nullptr;
  testing::internal::CaptureStderr();
  // With no loader registered the read fails, q stays null, and the error names the loader class
  // and its zero loaders.
  vsl_b_read(rd.bfs(), q);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(!rd.bfs());
  EXPECT_EQ(nullptr, q);
  EXPECT_NE(std::string::npos, err.find("vsl_binary_loader<fenk_image>")) << err;
  EXPECT_NE(std::string::npos, err.find("0 valid loaders:")) << err;

  // A null pointer round-trips as "VSL_NULL_PTR".
  const fenk_image* none = nullptr;
  const std::string null_bytes = fenk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, none); });
  // A null pointer is written as the name "VSL_NULL_PTR", in the same string form as a class name.
  EXPECT_EQ(fenk_bytes({0x8C}) + "VSL_NULL_PTR", null_bytes);
  fenk_record_reader rd2(null_bytes);
  // r starts non-null, so the test shows that reading a null record sets it to nullptr.
  fenk_image* r = new byte_image;
  vsl_b_read(rd2.bfs(), r);
  EXPECT_TRUE(!!rd2.bfs());
  EXPECT_EQ(nullptr, r);
}
