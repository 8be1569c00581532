// Image views: sizes and layouts, sharing, deep copies, the O(1) views, equality and printing.

#include <gtest/gtest.h>

#include <sstream>
#include <vil/vil_copy.h>
#include <vil/vil_crop.h>
#include <vil/vil_fill.h>
#include <vil/vil_image_view.h>
#include <vil/vil_plane.h>
#include <vil/vil_print.h>
#include <vil/vil_transpose.h>

namespace
{
// A 3 x 2 x 2 byte image with pixel (i, j, p) = 100 p + 10 j + i.
vil_image_view<vxl_byte> numbered(unsigned ni = 3, unsigned nj = 2, unsigned np = 2)
{
  // The constructor's default layout puts each plane after the previous one (istep 1, jstep ni),
  // so the loops fill memory in order. Values fit a byte only for small sizes: numbered(4, 3, 3)
  // peaks at 223.
  vil_image_view<vxl_byte> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i) im(i, j, p) = vxl_byte(100 * p + 10 * j + i);
  return im;
}
} // namespace

TEST(vil_image_view, default_view_is_empty_with_one_plane)
{
  vil_image_view<float> v;
  EXPECT_EQ(0u, v.ni());
  EXPECT_EQ(0u, v.nj());
  EXPECT_EQ(1u, v.nplanes());
  EXPECT_EQ(0, v.istep());
  EXPECT_FALSE(v.memory_chunk());
  EXPECT_FALSE(bool(v));
  // clear() leaves zero planes, so an empty view reports one plane or none depending on how it
  // became empty.
  v.clear();
  EXPECT_EQ(0u, v.nplanes());
}

TEST(vil_image_view, set_size_lays_planes_one_after_another)
{
  vil_image_view<vxl_byte> v;
  v.set_size(4, 3, 2);
  EXPECT_EQ(1, v.istep());
  // For 4 x 3 x 2 the steps are jstep = ni = 4 and planestep = ni * nj = 12, and the chunk holds 4
  // * 3 * 2 = 24 bytes.
  EXPECT_EQ(4, v.jstep());
  EXPECT_EQ(12, v.planestep());
  ASSERT_TRUE(v.memory_chunk());
  EXPECT_EQ(24u, v.memory_chunk()->size());
  EXPECT_EQ(VIL_PIXEL_FORMAT_BYTE, v.memory_chunk()->pixel_format());
  EXPECT_EQ(v.top_left_ptr(), v.memory_chunk()->data());
  EXPECT_TRUE(v.is_contiguous());
}

TEST(vil_image_view, set_size_keeps_memory_when_size_is_unchanged)
{
  vil_image_view<vxl_byte> a = numbered();
  vil_image_view<vxl_byte> b = a;
  const vxl_byte* before = a.top_left_ptr();
  // Same ni, nj and planes means the existing chunk and pixel values are reused rather than
  // reallocated.
  a.set_size(3, 2, 2);
  EXPECT_EQ(before, a.top_left_ptr());
  EXPECT_EQ(112, a(2, 1, 1));
  a.set_size(3, 2); // keeps the plane count, so also unchanged
  EXPECT_EQ(before, a.top_left_ptr());
  // A different size gets a fresh chunk; b still holds the old one, which is why its pixels
  // survive.
  a.set_size(4, 2);
  EXPECT_NE(before, a.top_left_ptr());
  EXPECT_EQ(2u, a.nplanes());
  EXPECT_EQ(112, b(2, 1, 1)); // the other view keeps the old pixels
}

TEST(vil_image_view, interleaved_views_stay_interleaved_on_resize)
{
  // The fourth argument 3 makes an interleaved layout: 3 planes with istep 3, jstep 5 * 3 = 15 and
  // planestep 1. After resizing to 7 wide, jstep becomes 7 * 3 = 21.
  vil_image_view<vxl_byte> v(5, 4, 1, 3);
  EXPECT_EQ(3u, v.nplanes());
  EXPECT_EQ(3, v.istep());
  EXPECT_EQ(15, v.jstep());
  EXPECT_EQ(1, v.planestep());
  v.set_size(7, 2, 3);
  EXPECT_EQ(3, v.istep());
  EXPECT_EQ(21, v.jstep());
  EXPECT_EQ(1, v.planestep());
  // One plane of an interleaved view has istep 3 but one plane: a new size gets a plain layout
  // that fits its memory.
  vil_image_view<vxl_byte> p = vil_plane(v, 1);
  p.set_size(10, 10, 1);
  EXPECT_EQ(1, p.istep());
  EXPECT_EQ(10, p.jstep());
  EXPECT_EQ(100u, p.memory_chunk()->size());
}

TEST(vil_image_view, copies_share_pixels_and_deep_copies_do_not)
{
  vil_image_view<vxl_byte> a = numbered();
  vil_image_view<vxl_byte> shallow = a;
  vil_image_view<vxl_byte> deep;
  // deep_copy gives deep its own memory, while shallow shares a's chunk, so the write through a
  // shows in shallow only.
  deep.deep_copy(a);
  a(1, 1, 1) = 7;
  EXPECT_EQ(7, shallow(1, 1, 1));
  EXPECT_EQ(111, deep(1, 1, 1));
  // == compares memory and steps, while vil_image_view_deep_equality compares pixel values. deep
  // now holds 111 where a holds 7, so both tests fail for it.
  EXPECT_TRUE(shallow == a);
  EXPECT_FALSE(deep == a);
  EXPECT_TRUE(vil_image_view_deep_equality(shallow, a));
  EXPECT_FALSE(vil_image_view_deep_equality(deep, a));
}

TEST(vil_image_view, deep_copy_into_a_view_that_shares_its_memory_leaves_the_other_view_alone)
{
  vil_image_view<vxl_byte> a = numbered();
  vil_image_view<vxl_byte> b = a;
  vil_image_view<vxl_byte> c = numbered();
  c.fill(9);
  // b shares a's chunk, so deep_copy must not write into that memory; otherwise a(0, 0, 0) would
  // become 9 as well.
  b.deep_copy(c); // same size as before
  EXPECT_EQ(9, b(0, 0, 0));
  EXPECT_EQ(0, a(0, 0, 0));
  EXPECT_FALSE(a == b);
}

TEST(vil_image_view, deep_copy_of_transposed_view_copies_values)
{
  vil_image_view<vxl_byte> a = numbered();
  vil_image_view<vxl_byte> t;
  // Transposing swaps the i and j steps; the deep copy is laid out afresh with istep 1, and t(1,
  // 2, 1) = a(2, 1, 1) = 112.
  t.deep_copy(vil_transpose(a));
  ASSERT_EQ(2u, t.ni());
  ASSERT_EQ(3u, t.nj());
  EXPECT_EQ(1, t.istep());
  EXPECT_EQ(a(2, 1, 1), t(1, 2, 1));
  // Interleaved sources give interleaved copies.
  vil_image_view<vxl_byte> il(3, 2, 1, 3);
  il.fill(4);
  vil_image_view<vxl_byte> ilc = vil_copy_deep(il);
  EXPECT_EQ(3, ilc.istep());
  EXPECT_EQ(1, ilc.planestep());
  EXPECT_TRUE(vil_image_view_deep_equality(il, ilc));
}

TEST(vil_image_view, fill_reaches_every_pixel_of_a_window_and_nothing_else)
{
  vil_image_view<vxl_byte> a(4, 4, 2);
  a.fill(0);
  // Arguments are i0, ni, j0, nj: columns 1-2 and rows 1-2 in both planes, so 2 * 2 * 2 = 8 pixels
  // become 5.
  vil_image_view<vxl_byte> w = vil_crop(a, 1, 2, 1, 2);
  vil_fill(w, vxl_byte(5));
  unsigned fives = 0;
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned j = 0; j < 4; ++j)
      for (unsigned i = 0; i < 4; ++i) fives += a(i, j, p) == 5;
  EXPECT_EQ(8u, fives);
  EXPECT_EQ(5, a(2, 2, 1));
  EXPECT_EQ(0, a(3, 2, 1));
  // Both fills reach all planes; the column fill runs second, so a(3, 0, 0) ends at 2 rather than
  // 1.
  vil_fill_row(a, 0, vxl_byte(1));
  vil_fill_col(a, 3, vxl_byte(2));
  EXPECT_EQ(1, a(0, 0, 1));
  EXPECT_EQ(2, a(3, 0, 0));
}

TEST(vil_image_view, plane_planes_crop_and_transpose_share_pixels)
{
  vil_image_view<vxl_byte> a = numbered(4, 3, 3);
  // p1(1, 2) = 100 * 1 + 10 * 2 + 1 = 121, read through a's memory with the plane offset applied.
  vil_image_view<vxl_byte> p1 = vil_plane(a, 1);
  EXPECT_EQ(1u, p1.nplanes());
  EXPECT_EQ(121, p1(1, 2));
  p1(0, 0) = 1;
  EXPECT_EQ(1, a(0, 0, 1));

  // Arguments are first plane, plane step and count, so a step of -1 walks backwards and negates
  // planestep.
  vil_image_view<vxl_byte> run = vil_planes(a, 2, -1, 2); // planes 2 and 1
  EXPECT_EQ(2u, run.nplanes());
  EXPECT_EQ(223, run(3, 2, 0));
  EXPECT_EQ(123, run(3, 2, 1));
  EXPECT_EQ(-a.planestep(), run.planestep());

  // c's origin is a(1, 1), so c(1, 1, 2) = a(2, 2, 2) = 222.
  vil_image_view<vxl_byte> c = vil_crop(a, 1, 2, 1, 2);
  EXPECT_EQ(2u, c.ni());
  EXPECT_EQ(3u, c.nplanes());
  EXPECT_EQ(222, c(1, 1, 2));
  EXPECT_EQ(a.memory_chunk(), c.memory_chunk());
  vil_image_view<vxl_byte> whole = vil_crop(a, 0, 4, 0, 3);
  EXPECT_TRUE(whole == a);

  // t(i, j) reads a(j, i); t's istep is a's jstep, so writes land in a.
  vil_image_view<vxl_byte> t = vil_transpose(a);
  EXPECT_EQ(3u, t.ni());
  EXPECT_EQ(4u, t.nj());
  EXPECT_EQ(a.jstep(), t.istep());
  EXPECT_EQ(a(3, 1, 2), t(1, 3, 2));
  t(2, 3, 0) = 77;
  EXPECT_EQ(77, a(3, 2, 0));
}

TEST(vil_image_view, crop_without_pixels_is_allowed_anywhere)
{
  vil_image_view<vxl_byte> a = numbered();
  // i0 = 3 is one past the last column, yet a width of 0 is accepted.
  vil_image_view<vxl_byte> c = vil_crop(a, 3, 0, 0, 2);
  EXPECT_EQ(0u, c.ni());
  EXPECT_EQ(0u, c.size());
}

TEST(vil_image_view_death, windows_and_planes_outside_the_image_abort)
{
  vil_image_view<vxl_byte> a = numbered();
  // Each call reaches past the image: columns 2-3 of 3, rows 1-2 of 2, plane 2 of 2, planes 1-2,
  // and planes 0 and -1. The last set_size overflows the pixel count. EXPECT_DEATH matches the
  // text against the aborting process's stderr.
  EXPECT_DEATH(vil_crop(a, 2, 2, 0, 1), "vil_crop");
  EXPECT_DEATH(vil_crop(a, 0, 1, 1, 2), "vil_crop");
  EXPECT_DEATH(vil_plane(a, 2), "vil_plane");
  EXPECT_DEATH(vil_planes(a, 1, 1, 2), "vil_planes");
  EXPECT_DEATH(vil_planes(a, 0, -1, 2), "vil_planes");
  EXPECT_DEATH(a.set_size(0xffffffffu, 0xffffffffu, 0xffffffffu), "too large");
}

TEST(vil_image_view, equality_compares_layout_not_values)
{
  // Equal values in other memory still compare unequal, and the two empty byte views are equal
  // despite different plane counts. The float view differs from e1 by pixel type alone, since both
  // are empty.
  vil_image_view<vxl_byte> a = numbered();
  vil_image_view<vxl_byte> same_values = vil_copy_deep(a);
  vil_image_view<float> f;
  vil_image_view<vxl_byte> e1, e2;
  e2.set_size(0, 0, 0);
  struct
  {
    const vil_image_view_base& x;
    const vil_image_view<vxl_byte>& y;
    bool equal;
  } cases[] = {
    {a, a, true},
    {vil_image_view<vxl_byte>(a), a, true},
    {same_values, a, false},
    {vil_crop(a, 0, 3, 0, 2), a, true},
    {vil_crop(a, 0, 2, 0, 2), a, false},
    {vil_plane(a, 0), a, false},
    {e1, e2, true},
    {f, e1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.equal, c.y == c.x);
  // Planestep does not matter for one-plane views.
  vil_image_view<vxl_byte> p0 = vil_plane(a, 0);
  // Same chunk, origin, ni, nj, istep 1 and jstep 3 as p0, but with an arbitrary planestep.
  vil_image_view<vxl_byte> p0b(p0.memory_chunk(), p0.top_left_ptr(), 3, 2, 1, 1, 3, 999);
  EXPECT_TRUE(p0 == p0b);
}

TEST(vil_image_view, views_convert_from_base_only_with_the_same_pixel_type)
{
  vil_image_view_base_sptr base = new vil_image_view<vxl_byte>(numbered());
  vil_image_view<vxl_byte> b = base;
  EXPECT_EQ(3u, b.ni());
  EXPECT_EQ(112, b(2, 1, 1));
  // The base holds bytes, so conversion to a float view yields an empty view instead of
  // reinterpreting the pixels.
  vil_image_view<float> f = base;
  EXPECT_EQ(0u, f.ni());
  EXPECT_FALSE(bool(f));
  EXPECT_EQ("vil_image_view<vxl_byte>", base->is_a());
  EXPECT_TRUE(base->is_class("vil_image_view_base"));
  EXPECT_EQ(VIL_PIXEL_FORMAT_BYTE, base->pixel_format());
  EXPECT_EQ("vil_image_view<vxl_uint_16>", vil_image_view<vxl_uint_16>().is_a());
  EXPECT_EQ("vil_image_view<float>", f.is_a());
}

TEST(vil_print, one_line_description)
{
  std::ostringstream s;
  s << numbered(3, 2, 1);
  EXPECT_EQ("1 planes, each 3 x 2", s.str());
}

TEST(vil_print, print_all_of_bytes)
{
  // With istep 1 and jstep 3 the six copied values form rows {1, 2, 255} and {7, 0, 40}; each byte
  // prints as a space plus a width-3 field.
  vil_image_view<vxl_byte> v(3, 2);
  const vxl_byte values[] = {1, 2, 255, 7, 0, 40};
  std::copy(values, values + 6, v.top_left_ptr());
  std::ostringstream s;
  vil_print_all(s, v);
  EXPECT_EQ("vil_image_view<vxl_byte> 1 planes, each 3 x 2 istep: 1  jstep: 3  planestep: 6\n"
            "   1   2 255\n"
            "   7   0  40\n",
            s.str());
}

TEST(vil_print, print_all_of_several_planes_and_types)
{
  // 16-bit values print as a space plus five zero-padded digits, and several planes each get a
  // "Plane k:" header. Floats print unpadded after a space.
  vil_image_view<vxl_uint_16> u(2, 1, 2);
  u(0, 0, 0) = 7, u(1, 0, 0) = 65535, u(0, 0, 1) = 123, u(1, 0, 1) = 0;
  std::ostringstream s;
  vil_print_all(s, u);
  EXPECT_EQ("vil_image_view<vxl_uint_16> 2 planes, each 2 x 1 istep: 1  jstep: 2  planestep: 2\n"
            "Plane 0:\n 00007 65535\nPlane 1:\n 00123 00000\n",
            s.str());

  vil_image_view<float> f(2, 1);
  f(0, 0) = 0.5f, f(1, 0) = -2.25f;
  std::ostringstream sf;
  vil_print_all(sf, f);
  EXPECT_EQ("vil_image_view<float> 1 planes, each 2 x 1 istep: 1  jstep: 2  planestep: 2\n 0.5 -2.25\n", sf.str());

  std::ostringstream sv;
  // Signed 16-bit values take a sign or space and five digits, 32-bit values eight digits
  // (unsigned with no leading space), and bool prints as 1.
  vil_print_value(sv, vxl_int_16(-12));
  sv << '|';
  vil_print_value(sv, vxl_int_16(3));
  sv << '|';
  vil_print_value(sv, vxl_uint_32(42));
  sv << '|';
  vil_print_value(sv, vxl_int_32(-42));
  sv << '|';
  vil_print_value(sv, true);
  EXPECT_EQ("-00012| 00003|00000042|-00000042|1", sv.str());
}
