// Tests of image pyramids and the gaussian pyramid builder: level counts and sizes,
// transforms across levels, reuse of levels, extension, printing and the builder record.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include "fenk_gaussian_pyramid_builder_2d.h"
#include "fenk_image_pyramid.h"
#include "fenk_sample_grid_bilin.h"
#include "fenk_test_io.h"

namespace
{
// Checks with gtest that the gaussian pyramid builder turns a byte image into levels that halve in
// size, stop at a level count or a size bound, and carry world-to-image transforms scaled by one
// half per level. It also checks that the builder reuses level objects already in a pyramid, or
// replaces them. Further tests cover extending a partial pyramid, builder settings and cloning,
// aborts on misuse, and the builder's vsl binary record. The last tests cover the pyramid
// container's copying, resizing, printing and range checks. The helpers give a typed view of a
// level and a ramp image whose value is linear in i and j.
typedef fenk_image_2d_of<vxl_byte> byte_image;
typedef fenk_gaussian_pyramid_builder_2d<vxl_byte> builder_t;

// Downcasts without a check, so it is valid only where the level really is a byte image, as the
// builder's levels are in these tests.
const byte_image& level(const fenk_image_pyramid& pyr, int L) { return static_cast<const byte_image&>(pyr(L)); }

// ni x nj image holding the ramp i + 2 j (fits in a byte for the sizes used here).
byte_image ramp_image(unsigned ni, unsigned nj)
{
  byte_image im(ni, nj);
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i) im.image()(i, j) = vxl_byte(i + 2 * j);
  return im;
}
} // namespace

TEST(fenk_gaussian_pyramid_builder_2d, level_sizes)
{
  struct Case
  {
    unsigned ni, nj;
    int max_levels, min_x, min_y;
    std::vector<unsigned> sizes; // ni, nj of each level
  };
  // Each level halves the one below, rounding up (101 to 51, 25 to 13). A further level is made
  // only while the current one is at least twice the minimum in both directions: 13 x 10 gives 7 x
  // 5, then 7 < 10 stops, and 9 x 100 stops at once. With min_x 20, 50 x 40 still gives 25 x 20,
  // but 25 < 40 ends it.
  const Case cases[] = {
      {100, 80, 99, 5, 5, {100, 80, 50, 40, 25, 20, 13, 10, 7, 5}},
      {101, 80, 99, 5, 5, {101, 80, 51, 40, 26, 20, 13, 10, 7, 5}},
      {9, 100, 99, 5, 5, {9, 100}},
      {100, 9, 99, 5, 5, {100, 9}},
      {10, 10, 99, 5, 5, {10, 10, 5, 5}},
      {1000, 1000, 3, 5, 5, {1000, 1000, 500, 500, 250, 250}},
      {100, 80, 99, 20, 5, {100, 80, 50, 40, 25, 20}},
      {7, 3, 4, 0, 0, {7, 3, 4, 2, 2, 1, 1, 1}}, // no size bound: max_levels decides
      {0, 0, 99, 5, 5, {0, 0}},
  };
  for (const Case& c : cases)
  {
    builder_t b;
    b.setMaxLevels(c.max_levels);
    b.set_min_size(c.min_x, c.min_y);
    fenk_image_pyramid pyr;
    // A blank image of the right size is enough, since only level sizes are checked.
    const byte_image im(c.ni, c.nj);
    b.build(pyr, im);
    // ASSERT rather than EXPECT, so a wrong count never indexes past the end of sizes in the loop
    // below.
    ASSERT_EQ(int(c.sizes.size() / 2), pyr.n_levels()) << c.ni << " x " << c.nj;
    EXPECT_EQ(pyr.n_levels() - 1, pyr.hi());
    EXPECT_EQ(0, pyr.lo());
    for (int L = 0; L < pyr.n_levels(); ++L)
    {
      EXPECT_EQ(c.sizes[2 * L], level(pyr, L).image().ni()) << c.ni << " x " << c.nj << " level " << L;
      EXPECT_EQ(c.sizes[2 * L + 1], level(pyr, L).image().nj()) << c.ni << " x " << c.nj << " level " << L;
    }
  }
}

TEST(fenk_gaussian_pyramid_builder_2d, level_zero_is_the_image_itself)
{
  // Width 9 is under twice the minimum width of 5, so only level 0 is built.
  byte_image im = ramp_image(9, 100);
  im.world_to_image().set_similarity(0.5, 0.2, 3, 4);
  builder_t b;
  fenk_image_pyramid pyr;
  b.build(pyr, im);
  ASSERT_EQ(1, pyr.n_levels());
  EXPECT_TRUE(level(pyr, 0) == im); // same pixels, same transform
  // Writing to the source after the build shows up in level 0, so level 0 uses the source's pixel
  // memory rather than a separate copy.
  im.image()(0, 0) = 77;
  EXPECT_EQ(77, level(pyr, 0).image()(0, 0));
}

TEST(fenk_gaussian_pyramid_builder_2d, world_points_keep_their_place_across_levels)
{
  // Runs once for each filter width the reduction accepts.
  for (unsigned width : {3u, 5u})
  {
    byte_image im = ramp_image(64, 48);
    im.world_to_image().set_similarity(0.8, 0.3, 10, 4);
    builder_t b;
    b.set_filter_width(width);
    fenk_image_pyramid pyr;
    b.build(pyr, im);
    // 64 x 48, 32 x 24, 16 x 12, 8 x 6; then 8 < 10 ends the build.
    ASSERT_EQ(4, pyr.n_levels());
    const fenk_transform_2d& w0 = level(pyr, 0).world_to_image();
    for (int L = 1; L < pyr.n_levels(); ++L)
    {
      const fenk_transform_2d& w = level(pyr, L).world_to_image();
      // Each level's transform should be level 0's scaled by 0.5 per level, e.g. 0.125 at level 3.
      const double f = std::pow(0.5, L);
      for (const vgl_point_2d<double>& p : {vgl_point_2d<double>(3, -7), vgl_point_2d<double>(-20, 15)})
      {
        EXPECT_NEAR(f * w0(p).x(), w(p).x(), 1e-12) << L;
        EXPECT_NEAR(f * w0(p).y(), w(p).y(), 1e-12) << L;
      }
      // A smoothed and halved ramp is still the ramp: each level samples to the same values.
      const fenk_transform_2d to_world = w0.inverse();
      // The grid starts at image point (8.5, 6.25) of level 0 and steps 2.5 in i and 3.25 in j
      // over 6 x 5 points, so it spans i 8.5..21 and j 6.25..19.25. Divided by 8, that still lies
      // inside the 8 x 6 level 3.
      const vgl_point_2d<double> p0 = to_world(8.5, 6.25);
      const vgl_vector_2d<double> u = to_world(11, 6.25) - p0, v = to_world(8.5, 9.5) - p0;
      vnl_vector<double> base, here;
      fenk_sample_grid_bilin(base, level(pyr, 0), p0, u, v, 6, 5);
      fenk_sample_grid_bilin(here, level(pyr, L), p0, u, v, 6, 5);
      for (unsigned k = 0; k < base.size(); ++k)
        EXPECT_NEAR(base[k], here[k], 1e-9) << "width " << width << " level " << L << " sample " << k;
    }
    // Each pixel of level L is the pixel (2i, 2j) of level L-1, since the ramp is preserved.
    EXPECT_EQ(level(pyr, 0).image()(6, 4), level(pyr, 1).image()(3, 2));
    EXPECT_EQ(level(pyr, 0).image()(62, 46), level(pyr, 1).image()(31, 23));
  }
}

TEST(fenk_gaussian_pyramid_builder_2d, base_pixel_width_and_scale_step)
{
  struct Case
  {
    fenk_transform_2d w;
    double width;
  };
  // Case 0 keeps the default identity transform, so the width is 1. The expected width is the
  // reciprocal of the level-0 zoom: 1/2.5 gives 2.5, and 0.25 gives 4.
  std::vector<Case> cases(3);
  cases[0].width = 1;
  cases[1].w.set_zoom_only(1.0 / 2.5, 1.0 / 2.5, 7, -3);
  cases[1].width = 2.5;
  cases[2].w.set_similarity(0.25, 1.1, 3, 3);
  cases[2].width = 4;
  for (const Case& c : cases)
  {
    byte_image im(30, 20);
    im.world_to_image() = c.w;
    builder_t b;
    fenk_image_pyramid pyr;
    b.build(pyr, im);
    EXPECT_NEAR(c.width, pyr.base_pixel_width(), 1e-12);
    // A step of 2 matches the halving of each level.
    EXPECT_EQ(2.0, pyr.scale_step());
    EXPECT_EQ(2.0, b.scale_step());
  }
}

TEST(fenk_gaussian_pyramid_builder_2d, rebuilding_reuses_or_replaces_levels)
{
  builder_t b;
  fenk_image_pyramid pyr;
  b.build(pyr, byte_image(100, 80));
  // 100 x 80, 50 x 40, 25 x 20, 13 x 10, 7 x 5.
  ASSERT_EQ(5, pyr.n_levels());
  const fenk_image* kept = &pyr(1);
  // 20 x 20 gives 20, 10 and 5, so levels 3 and 4 are dropped.
  b.build(pyr, byte_image(20, 20)); // needs 3 levels: the extra ones go
  ASSERT_EQ(3, pyr.n_levels());
  // The same level-1 object is refilled at the new size, 10 x 10, rather than reallocated.
  EXPECT_EQ(kept, &pyr(1));
  EXPECT_EQ(10u, level(pyr, 1).image().ni());

  // Levels of another class are all replaced by byte images.
  fenk_image_pyramid mixed;
  mixed.resize(4, fenk_image_2d_of<float>());
  b.build(mixed, byte_image(20, 20));
  ASSERT_EQ(3, mixed.n_levels());
  for (int L = 0; L < 3; ++L) EXPECT_EQ("fenk_image_2d_of<vxl_byte>", mixed(L).is_a());

  // So is a byte level 0 with a float level above it.
  fenk_image_pyramid odd;
  // Filling data() directly gives a mix of classes that a single resize cannot make.
  odd.data().push_back(new byte_image);
  odd.data().push_back(new fenk_image_2d_of<float>);
  odd.data().push_back(new byte_image);
  b.build(odd, byte_image(20, 20));
  for (int L = 0; L < 3; ++L) EXPECT_EQ("fenk_image_2d_of<vxl_byte>", odd(L).is_a());
}

TEST(fenk_gaussian_pyramid_builder_2d, building_from_a_level_of_the_same_pyramid)
{
  builder_t b;
  fenk_image_pyramid pyr;
  // Six float levels; level 0 is then swapped for a byte ramp that serves as both the source and
  // part of the target.
  pyr.resize(6, fenk_image_2d_of<float>());
  // Level 0 is a byte image among float ones, so every level is replaced while it is read.
  delete pyr.data()[0];
  pyr.data()[0] = new byte_image(ramp_image(40, 40));
  // The source is a level of the target itself. The checks below show its pixels survive even
  // though every level is replaced: (39, 38) still holds 39 + 2*38 = 115.
  b.build(pyr, pyr(0));
  // 40, 20, 10, 5.
  ASSERT_EQ(4, pyr.n_levels());
  EXPECT_EQ(40u, level(pyr, 0).image().ni());
  EXPECT_EQ(39 + 2 * 38, level(pyr, 0).image()(39, 38));
  EXPECT_EQ(5u, level(pyr, 3).image().ni());
}

TEST(fenk_gaussian_pyramid_builder_2d, extend_adds_the_missing_levels)
{
  builder_t b;
  byte_image im = ramp_image(64, 48);
  im.world_to_image().set_zoom_only(2, 3, 1);
  fenk_image_pyramid full, grown;
  b.build(full, im);
  grown.data().push_back(new byte_image(im));
  // Arbitrary widths, so the checks after extend can show it leaves them as set.
  grown.set_widths(7, 3);
  b.extend(grown);
  // Extending from level 0 alone must match a full build level by level, in size, pixels and
  // transform.
  ASSERT_EQ(full.n_levels(), grown.n_levels());
  for (int L = 0; L < full.n_levels(); ++L)
  {
    const vil_image_view<vxl_byte>& a = level(full, L).image();
    const vil_image_view<vxl_byte>& g = level(grown, L).image();
    ASSERT_EQ(a.ni(), g.ni());
    ASSERT_EQ(a.nj(), g.nj());
    for (unsigned j = 0; j < a.nj(); ++j)
      for (unsigned i = 0; i < a.ni(); ++i) EXPECT_EQ(a(i, j), g(i, j));
    EXPECT_TRUE(level(full, L).world_to_image() == level(grown, L).world_to_image());
  }
  EXPECT_EQ(7, grown.base_pixel_width()); // widths untouched
  EXPECT_EQ(3, grown.scale_step());

  // Nothing to add: nothing changes.
  const fenk_image* top = &grown(grown.hi());
  b.extend(grown);
  EXPECT_EQ(full.n_levels(), grown.n_levels());
  EXPECT_EQ(top, &grown(grown.hi()));
}

TEST(fenk_gaussian_pyramid_builder_2d, settings)
{
  builder_t b;
  // Defaults: 99 levels, filter width 5, minimum 5 x 5.
  EXPECT_EQ(99, b.max_levels());
  EXPECT_EQ(5u, b.filter_width());
  EXPECT_EQ(5, b.min_x_size());
  EXPECT_EQ(5, b.min_y_size());
  b.setMaxLevels(4);
  b.set_min_size(8, 6);
  b.set_filter_width(3);
  // The clone carries every setting and belongs to the caller, which deletes it at the end.
  fenk_image_pyramid_builder* c = b.clone();
  const builder_t& cb = static_cast<const builder_t&>(*c);
  EXPECT_EQ(4, cb.max_levels());
  EXPECT_EQ(3u, cb.filter_width());
  EXPECT_EQ(8, cb.min_x_size());
  EXPECT_EQ(6, cb.min_y_size());
  EXPECT_EQ("fenk_gaussian_pyramid_builder_2d<vxl_byte>", c->is_a());
  EXPECT_TRUE(c->is_class("fenk_gaussian_pyramid_builder_2d<vxl_byte>"));
  EXPECT_TRUE(c->is_class("fenk_image_pyramid_builder"));
  EXPECT_FALSE(c->is_class("fenk_image_pyramid"));
  // A fresh pyramid from the builder has no levels, which hi() reports as -1.
  fenk_image_pyramid* p = c->new_image_pyramid();
  EXPECT_EQ(0, p->n_levels());
  EXPECT_EQ(-1, p->hi());
  delete p;
  delete c;
}

TEST(fenk_gaussian_pyramid_builder_2d_death, misuse)
{
  builder_t b;
  // Parentheses are escaped because EXPECT_DEATH treats the message as a regular expression.
  EXPECT_DEATH(b.setMaxLevels(0), "fenk_gaussian_pyramid_builder_2d<T>::setMaxLevels\\(\\) Must be >=1");
  // The setter accepts 4, but gauss_reduce aborts on it; these tests build only with widths 3 and
  // 5.
  b.set_filter_width(4);
  byte_image src(10, 10), dest;
  EXPECT_DEATH(b.gauss_reduce(src, dest),
               "fenk_gaussian_pyramid_builder_2d<T>::gauss_reduce\\(\\) cannot cope with filter width of 4");
  builder_t ok;
  fenk_image_pyramid pyr;
  EXPECT_DEATH(ok.build(pyr, fenk_image_2d_of<float>(10, 10)),
               "fenk_gaussian_pyramid_builder_2d<T>::build\\(\\) Expected a fenk_image_2d_of<vxl_byte>, got "
               "fenk_image_2d_of<float>");
  // First with no levels at all, then with one level of the wrong class.
  EXPECT_DEATH(ok.extend(pyr), "fenk_gaussian_pyramid_builder_2d<T>::extend\\(\\) The pyramid has no level 0");
  pyr.resize(1, fenk_image_2d_of<float>());
  EXPECT_DEATH(ok.extend(pyr), "extend\\(\\) Expected levels of class fenk_image_2d_of<vxl_byte>");
}

// ---------------------------------------------------------------------------
// Builder record

TEST(fenk_gaussian_pyramid_builder_2d, record_bytes_by_hand)
{
  builder_t b;
  b.setMaxLevels(3);
  b.set_filter_width(3);
  // Because the minimum sizes are not in the record, reading leaves in place whatever was set
  // before, as r's 6 and 7 show below.
  b.set_min_size(9, 9); // not stored
  const std::string expected = fenk_bytes({0x82, 0x83, 0x83}); // version 2, max_levels 3, filter width 3
  EXPECT_EQ(fenk_hex(expected), fenk_hex(fenk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, b); })));
  const builder_t def;
  EXPECT_EQ(fenk_hex(fenk_bytes({0x82, 0x63, 0x80, 0x85})), // 99 as a signed number needs two bytes
            fenk_hex(fenk_record_bytes([&](vsl_b_ostream& bfs) { def.b_write(bfs); })));

  fenk_record_reader rd(expected);
  builder_t r;
  r.set_min_size(6, 7);
  vsl_b_read(rd.bfs(), r);
  // The double negation turns the stream's state into a bool that is true when no read has failed.
  ASSERT_TRUE(!!rd.bfs());
  EXPECT_TRUE(rd.at_end());
  EXPECT_EQ(3, r.max_levels());
  EXPECT_EQ(3u, r.filter_width());
  EXPECT_EQ(6, r.min_x_size()); // kept
  EXPECT_EQ(7, r.min_y_size());

  // The builder read limits the levels it builds.
  fenk_image_pyramid pyr;
  r.set_min_size(5, 5);
  // The max_levels of 3 read from the record caps the build, though 1000 x 1000 could halve much
  // further.
  r.build(pyr, byte_image(1000, 1000));
  EXPECT_EQ(3, pyr.n_levels());
}

TEST(fenk_gaussian_pyramid_builder_2d, bad_records_leave_the_builder_unchanged)
{
  struct Case
  {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Each record is wrong in one field or is cut short. Every read must fail the stream and keep
  // the builder at 4 levels and width 5. The truncated case checks no message.
  const Case cases[] = {
      {"version 1", fenk_bytes({0x81, 0x83, 0x83}),
       "I/O ERROR: fenk_gaussian_pyramid_builder_2d<T>::b_read(vsl_b_istream&)\n"
       "           Unknown version number 1\n"},
      {"no levels", fenk_bytes({0x82, 0x80, 0x83}), "Invalid maximum number of levels 0"},
      {"negative levels", fenk_bytes({0x82, 0xFF, 0x83}), "Invalid maximum number of levels -1"},
      {"filter width 7", fenk_bytes({0x82, 0x83, 0x87}), "Invalid filter width 7"},
      {"truncated", fenk_bytes({0x82, 0x83}), ""},
  };
  for (const Case& c : cases)
  {
    builder_t b;
    b.setMaxLevels(4);
    fenk_record_reader rd(c.bytes);
    // stderr is captured so the error text b_read prints can be searched.
    testing::internal::CaptureStderr();
    b.b_read(rd.bfs());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!rd.bfs()) << c.what;
    EXPECT_EQ(4, b.max_levels()) << c.what;
    EXPECT_EQ(5u, b.filter_width()) << c.what;
    if (*c.message)
    {
      EXPECT_NE(std::string::npos, err.find(c.message)) << c.what << ": " << err;
    }
  }
}

TEST(fenk_gaussian_pyramid_builder_2d, pointer_records_through_the_loader)
{
  // Registers a prototype so that reading through a base-class pointer can make a builder from its
  // class name.
  vsl_add_to_binary_loader(builder_t());
  builder_t b;
  b.setMaxLevels(6);
  const fenk_image_pyramid_builder* p = &b;
  const std::string bytes = fenk_record_bytes([&](vsl_b_ostream& bfs) {
    vsl_b_write(bfs, p);
    vsl_b_write(bfs, static_cast<const fenk_image_pyramid_builder*>(nullptr));
  });
  const std::string name = "fenk_gaussian_pyramid_builder_2d<vxl_byte>";
  // The expected record holds the class name led by its length byte, then the builder's own
  // record, then the null-pointer marker.
  EXPECT_EQ(fenk_bytes({0x80 + int(name.size())}) + name + fenk_bytes({0x82, 0x86, 0x85, 0x8C}) + "VSL_NULL_PTR",
            bytes);

  fenk_record_reader rd(bytes);
  fenk_image_pyramid_builder* q = nullptr;
  // r starts non-null, so the check below shows that reading the null record sets it to nullptr.
  fenk_image_pyramid_builder* r = new builder_t;
  vsl_b_read(rd.bfs(), q);
  vsl_b_read(rd.bfs(), r);
  ASSERT_TRUE(!!rd.bfs());
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(name, q->is_a());
  EXPECT_EQ(6, q->max_levels());
  EXPECT_EQ(nullptr, r);
  delete q;

  // A name that no registered class has. The read fails, leaves s null, and the error names the
  // loader and the classes it knows.
  fenk_record_reader bad(fenk_bytes({0x83}) + "xyz");
  fenk_image_pyramid_builder* s = nullptr;
  testing::internal::CaptureStderr();
  vsl_b_read(bad.bfs(), s);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(!bad.bfs());
  EXPECT_EQ(nullptr, s);
  EXPECT_NE(std::string::npos, err.find("vsl_binary_loader<fenk_image_pyramid_builder>")) << err;
  EXPECT_NE(std::string::npos, err.find(name)) << err;
}

TEST(fenk_gaussian_pyramid_builder_2d, printing)
{
  const builder_t b;
  std::ostringstream os;
  // print_summary writes nothing for this builder, so streaming it shows only the class name and
  // ": ".
  b.print_summary(os);
  EXPECT_EQ("", os.str());
  os << b;
  EXPECT_EQ("fenk_gaussian_pyramid_builder_2d<vxl_byte>: ", os.str());
  std::ostringstream os2;
  os2 << static_cast<const fenk_image_pyramid_builder*>(nullptr);
  EXPECT_EQ("No fenk_image_pyramid_builder defined.", os2.str());
}

// ---------------------------------------------------------------------------
// The pyramid container

TEST(fenk_image_pyramid, copies_clone_levels_that_share_pixels)
{
  builder_t b;
  fenk_image_pyramid pyr;
  b.build(pyr, ramp_image(40, 30));
  pyr.set_widths(1.5, 2);
  // The copy holds distinct level objects that compare equal to the originals, and it keeps the
  // widths.
  fenk_image_pyramid copy(pyr);
  ASSERT_EQ(pyr.n_levels(), copy.n_levels());
  EXPECT_EQ(1.5, copy.base_pixel_width());
  for (int L = 0; L < pyr.n_levels(); ++L)
  {
    EXPECT_NE(&pyr(L), &copy(L));
    EXPECT_TRUE(pyr(L) == copy(L));
  }
  fenk_image_pyramid assigned;
  // The target starts with 7 float levels and ends with the source's count and contents.
  assigned.resize(7, fenk_image_2d_of<float>());
  assigned = pyr;
  EXPECT_EQ(pyr.n_levels(), assigned.n_levels());
  EXPECT_TRUE(assigned(2) == pyr(2));
  const auto& same_assigned = assigned;
  assigned = same_assigned; // self-assignment changes nothing
  EXPECT_TRUE(assigned(2) == pyr(2));
}

TEST(fenk_image_pyramid, resize_keeps_matching_levels)
{
  fenk_image_pyramid pyr;
  EXPECT_EQ(-1, pyr.hi());
  pyr.resize(3, byte_image());
  const fenk_image* first = &pyr(0);
  pyr.resize(3, byte_image(5, 5)); // same count and class: kept
  EXPECT_EQ(first, &pyr(0));
  // The kept level also keeps its old size; the 5 x 5 prototype was not copied in.
  EXPECT_EQ(0u, level(pyr, 0).image().ni());
  // A different class makes resize replace the levels.
  pyr.resize(3, fenk_image_2d_of<float>(2, 2));
  EXPECT_EQ("fenk_image_2d_of<float>", pyr(1).is_a());
  pyr.resize(0, byte_image());
  EXPECT_EQ(0, pyr.n_levels());
}

TEST(fenk_image_pyramid, print_summary)
{
  fenk_image_pyramid pyr;
  pyr.resize(1, byte_image(2, 2));
  std::ostringstream os;
  os << pyr;
  EXPECT_EQ("Levels: 1\nImage at level 0 : fenk_image_2d_of<vxl_byte>:   Transform: fenk_transform_2d:\n"
            "    Form: Identity  1 planes, each 2 x 2\n\n",
            os.str());
  std::ostringstream os2;
  os2 << static_cast<const fenk_image_pyramid*>(nullptr);
  EXPECT_EQ("NULL", os2.str());
}

TEST(fenk_image_pyramid_death, level_out_of_range)
{
  fenk_image_pyramid pyr;
  pyr.resize(2, byte_image());
  // Valid levels run from 0 to n_levels() - 1; both ends are checked.
  EXPECT_DEATH(pyr(2), "fenk_image_pyramid::operator\\(\\) Level 2 not in range 0..1");
  EXPECT_DEATH(pyr(-1), "Level -1 not in range");
}
