// Tests of the world-to-image transform built from an image file's properties.

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <vil/vil_image_resource.h>
#include <vil/vil_memory_image.h>

#include "fenk_load_transform.h"

namespace
{
// An image resource that answers only the properties it is given.
class props_resource : public vil_image_resource
{
 public:
  // The flags choose which of the two properties get_property reports, and the arrays hold the two
  // floats it copies out.
  bool has_pixel_size = false, has_offset = false;
  float pixel_size[2] = {1, 1}, offset[2] = {0, 0};

  // A fixed 4 x 4 single-plane byte image; pixel access is stubbed to return null or false, since
  // only properties are read.
  unsigned nplanes() const override { return 1; }
  unsigned ni() const override { return 4; }
  unsigned nj() const override { return 4; }
  vil_pixel_format pixel_format() const override { return VIL_PIXEL_FORMAT_BYTE; }
  vil_image_view_base_sptr get_copy_view(unsigned, unsigned, unsigned, unsigned) const override { return nullptr; }
  bool put_view(const vil_image_view_base&, unsigned, unsigned) override { return false; }
  // Answers only "pixel_size" and "offset", each only when its flag is set. It copies two floats
  // into value, or with a null value just reports that the property exists.
  bool get_property(char const* tag, void* value) const override
  {
    const float* src = nullptr;
    if (has_pixel_size && std::strcmp(tag, "pixel_size") == 0) src = pixel_size;
    if (has_offset && std::strcmp(tag, "offset") == 0) src = offset;
    if (!src) return false;
    if (value) std::memcpy(value, src, 2 * sizeof(float));
    return true;
  }
};
} // namespace

TEST(fenk_load_transform, from_properties)
{
  struct Case
  {
    const char* what;
    bool has_size;
    float px, py;
    bool has_offset;
    float ox, oy;
    float unit;
    fenk_transform_2d::Form form;
    double xx, yy, xt, yt;
  };
  // The scale is 1 / (pixel size * unit), so 0.001 and 0.002 with 1000 give 1 and 0.5. Offset 3,
  // -4 with unit 2 gives translation 6, -8, and a zero offset alone stays Identity. A pixel size
  // of 1 still gives ZoomOnly.
  const Case cases[] = {
      {"no properties", false, 0, 0, false, 0, 0, 1000, fenk_transform_2d::Identity, 1, 1, 0, 0},
      {"pixel size only", true, 0.001f, 0.002f, false, 0, 0, 1000, fenk_transform_2d::ZoomOnly, 1, 0.5, 0, 0},
      {"zero offset only", false, 0, 0, true, 0, 0, 1000, fenk_transform_2d::Identity, 1, 1, 0, 0},
      {"offset only", false, 0, 0, true, 3, -4, 2, fenk_transform_2d::Translation, 1, 1, 6, -8},
      {"both", true, 0.5f, 0.25f, true, 3, 5, 2, fenk_transform_2d::ZoomOnly, 1, 2, 6, 10},
      {"unit pixel size", true, 1, 1, false, 0, 0, 1, fenk_transform_2d::ZoomOnly, 1, 1, 0, 0},
  };
  for (const Case& c : cases)
  {
    props_resource* r = new props_resource;
    r->has_pixel_size = c.has_size;
    r->pixel_size[0] = c.px;
    r->pixel_size[1] = c.py;
    r->has_offset = c.has_offset;
    r->offset[0] = c.ox;
    r->offset[1] = c.oy;
    // The ref-counted pointer takes the resource, so it is not deleted by hand.
    const vil_image_resource_sptr res(r);
    const fenk_transform_2d t = fenk_load_transform(res, c.unit);
    EXPECT_EQ(c.form, t.form()) << c.what;
    const vnl_matrix<double> M = t.matrix();
    // The scale is 1 over the pixel size times the unit, both rounded to single precision first.
    EXPECT_NEAR(c.xx, M(0, 0), 1e-6) << c.what;
    EXPECT_NEAR(c.yy, M(1, 1), 1e-6) << c.what;
    // Translations are compared exactly, unlike the scales above.
    EXPECT_EQ(c.xt, M(0, 2)) << c.what;
    EXPECT_EQ(c.yt, M(1, 2)) << c.what;
    EXPECT_EQ(0, M(0, 1)) << c.what;
  }
}

TEST(fenk_load_transform, products_are_rounded_to_single_precision)
{
  props_resource* r = new props_resource;
  r->has_pixel_size = true;
  r->pixel_size[0] = 0.001f;
  r->pixel_size[1] = 0.003f;
  const vil_image_resource_sptr res(r);
  const fenk_transform_2d t = fenk_load_transform(res, 1000);
  const vnl_matrix<double> M = t.matrix();
  // The expected values multiply in float and invert in double, so exact equality pins down where
  // the rounding happens.
  EXPECT_EQ(1.0 / double(0.001f * 1000.0f), M(0, 0));
  EXPECT_EQ(1.0 / double(0.003f * 1000.0f), M(1, 1));
}

TEST(fenk_load_transform, image_in_memory_has_no_properties)
{
  // An in-memory resource has neither property, so the result is Identity.
  const vil_image_resource_sptr res = vil_new_image_resource(3, 2, 1, VIL_PIXEL_FORMAT_BYTE);
  ASSERT_TRUE(bool(res));
  EXPECT_EQ(fenk_transform_2d::Identity, fenk_load_transform(res, 1.0f).form());
  // A null resource also gives Identity rather than failing.
  EXPECT_EQ(fenk_transform_2d::Identity, fenk_load_transform(vil_image_resource_sptr(), 1.0f).form());
}
