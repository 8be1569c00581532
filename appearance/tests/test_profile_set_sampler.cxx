// The profile-set sampler: its property block, plain and gradient profiles along the normals of
// the parts, renormalisation, splitting by sign and the decaying maximum filter, sampling listed
// points, writing profiles back, the blank canvas, the misuse it refuses, and its records.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <trov_normals_from_parts_2d.h>
#include <trov_points_2d.h>
#include <trov_profile_sampler_2d.h>
#include <trov_wide_profile_sampler_2d.h>

#include "../trov_exception.h"
#include "../zelk_profile_set_sampler.h"
#include "../zelk_profiles_to_sample.h"
#include "../zelk_triangles_to_sample.h"
#include "zelk_profile_test_util.h"

namespace
{
//: Three points along the line y = 10.5; the parts file "line.parts" joins them as an open
//  boundary, whose normals point along +y. Their profiles step 1 pixel when the step size is 1.
const trov_points_2d line_points = zelk_pts({{10, 10.5}, {12, 10.5}, {14, 10.5}});

// Four keys: a byte profile sampler, positions -2 to 2 (five per profile) and the line's parts
// file.
const std::string basic_block = "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"
                                "  prof_lo: -2\n"
                                "  prof_hi: 2\n"
                                "  parts_filepath: line.parts\n";

//: A profiles region with its sampler created by name from the lines of a block (the sampler
//  bound to r when given); err receives what went to std::cerr.
std::unique_ptr<zelk_region_to_sample> configure(const std::string& lines, std::string& err,
                                                 zelk_region_to_sample* r = nullptr,
                                                 const ozb_read_props_type& extra = {})
{
  // The loaders are registered and line.parts, joining points 0 to 2, is written on each call, so
  // a test can build a region without any other setup. err and the optional region r are passed on
  // to zelk_region_named.
  zelk_register_profiles_once();
  zelk_write_line_parts("line.parts", 0, 2);
  return zelk_region_named("zelk_profile_set_sampler\n{\n" + lines + "}\n", err, r, extra);
}

//: As configure, with the line's points as control points; the configuration must succeed.
std::unique_ptr<zelk_region_to_sample> line_region(const std::string& lines)
{
  std::string err;
  std::unique_ptr<zelk_region_to_sample> r = configure(lines, err);
  // On failure, EXPECT_NE records it but the null pointer is still returned; every caller checks
  // it with ASSERT_NE before use.
  EXPECT_NE(r, nullptr) << err;
  if (r)
    r->setControlPts(line_points);
  return r;
}

zelk_profile_set_sampler& sampler_of(zelk_region_to_sample& r)
{
  // Valid only for regions whose sampler was created as a zelk_profile_set_sampler, as every
  // region built here is.
  return static_cast<zelk_profile_set_sampler&>(*r.sampler());
}

const zelk_profiles_to_sample& profiles_of(const zelk_region_to_sample& r)
{
  // The caller must hand in a region created as a zelk_profiles_to_sample.
  return static_cast<const zelk_profiles_to_sample&>(r);
}

//: An image of ni x nj pixels whose plane p holds f(i, j, p).
template <class T>
fenk_image_2d_of<T> image_of(unsigned ni, unsigned nj, const std::function<double(int, int, int)>& f,
                             unsigned np = 1)
{
  // f is called with each pixel's integer coordinates and its result converted to T pixel by
  // pixel.
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = T(f(i, j, p));
  return im;
}

//: A byte image stepping along y from low (rows up to 10) to high (rows from 11 on).
fenk_image_2d_of<vxl_byte> edge_image(int low, int high)
{
  // The step lies between rows 10 and 11, so the line's profiles at y = 10.5 straddle it.
  return image_of<vxl_byte>(30, 30, [=](int, int j, int) { return j <= 10 ? low : high; });
}

vnl_vector<double> sample(zelk_region_to_sample& r, const fenk_image& im, const trov_points& pts = line_points)
{
  // v starts empty; sample must size it, which the tests check through expect_values.
  vnl_vector<double> v;
  sampler_of(r).sample(v, im, pts);
  return v;
}

void expect_values(const vnl_vector<double>& v, const std::vector<double>& expected, double tol = 1e-9)
{
  // An ASSERT here returns from this helper only, so the test goes on after a size mismatch.
  ASSERT_EQ(v.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(v[k], expected[k], tol) << "element " << k;
}

//: The block repeated once for each of the three points.
std::vector<double> three_times(const std::vector<double>& block)
{
  std::vector<double> v;
  for (int i = 0; i < 3; ++i)
    v.insert(v.end(), block.begin(), block.end());
  return v;
}

// The prefix every hard error of the sampler's configuration starts with.
const char* const init_error = "ERROR: zelk_profile_set_sampler::init_from_stream :\n";
} // namespace

// ---- property block ----

TEST(zelk_profile_set_sampler, the_required_keys_alone_configure_with_the_parts_warnings)
{
  // Only the three required keys: the missing parts_filepath warns but does not fail, and the
  // direction computer is built from empty parts.
  std::string err;
  const std::unique_ptr<zelk_region_to_sample> r =
      configure("  profile_sampler: trov_profile_sampler_2d<float>\n  prof_lo: -2\n  prof_hi: 2\n", err);
  ASSERT_NE(r, nullptr) << err;
  EXPECT_EQ(err, "\nWARNING: zelk_profile_set_sampler::init_from_stream :\n"
                 "  No parts_filepath property specified.\n"
                 "WARNING: trov_normals_from_parts_2d: Empty parts supplied!!!\n");
  const zelk_profile_set_sampler& s = sampler_of(*r);
  ASSERT_NE(s.profile_sampler(), nullptr);
  EXPECT_EQ(s.profile_sampler()->is_a(), "trov_profile_sampler_2d<float>");
  // Left unset, width is 1, the three flags are false, step size is 1, and the range is prof_lo to
  // prof_hi.
  EXPECT_EQ(s.profile_sampler()->width(), 1);
  EXPECT_FALSE(s.use_sigmoidal_renormalisation());
  EXPECT_FALSE(s.split_by_sign());
  EXPECT_FALSE(s.use_exp_distance_filter());
  const zelk_profiles_to_sample& p = profiles_of(*r);
  EXPECT_FALSE(p.use_gradient());
  EXPECT_EQ(p.step_size(), 1.0);
  EXPECT_EQ(p.default_first(), -2);
  EXPECT_EQ(p.default_last(), 2);
  ASSERT_NE(p.direction_computer(), nullptr);
  EXPECT_EQ(p.direction_computer()->is_a(), "trov_normals_from_parts_2d");
  EXPECT_EQ(s.values_per_pixel(), 1u);
  std::ostringstream os;
  s.print_summary(os);
  EXPECT_EQ(os.str(), "Profiles: trov_profile_sampler_2d<float>: ");
}

TEST(zelk_profile_set_sampler, property_keys)
{
  typedef std::function<void(const zelk_profiles_to_sample&, const zelk_profile_set_sampler*)> check;
  const std::string required = "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n  parts_filepath: line.parts\n";
  const std::string range = "  prof_lo: -2\n  prof_hi: 2\n";
  const struct
  {
    const char* what;
    std::string lines;
    bool ok;
    std::string message;  // must appear on std::cerr ("" : nothing at all)
    check expect;
    // extra is handed to the configuration as the caller's own properties, which take precedence
    // over the block.
    ozb_read_props_type extra = {};  // the caller's properties (a value there may be empty)
  } cases[] = {
      {"a positive prof_lo warns", required + "  prof_lo: 3\n  prof_hi: 5\n", true,
       "\nWARNING: zelk_profile_set_sampler::init_from_stream :\n"
       "  \"prof_lo\" value is 3. Are you sure it should not be negative?\n",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler*) { EXPECT_EQ(r.default_first(), 3); }},
      {"prof_lo 0 does not", required + "  prof_lo: 0\n  prof_hi: 2\n", true, "",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler*) { EXPECT_EQ(r.default_first(), 0); }},
      {"booleans", basic_block + "  use_gradient:  TRUE \n  use_sigmoidal_renormalisation: yes\n  split_by_sign: 1\n"
                                 "  use_exp_distance_filter: On\n",
       true, "",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler* s) {
         EXPECT_TRUE(r.use_gradient());
         EXPECT_TRUE(s->use_sigmoidal_renormalisation());
         EXPECT_TRUE(s->split_by_sign());
         EXPECT_TRUE(s->use_exp_distance_filter());
         // split_by_sign doubles the values per position from 1 to 2.
         EXPECT_EQ(s->values_per_pixel(), 2u);
         std::ostringstream os;
         s->print_summary(os);
         EXPECT_EQ(os.str(),
                   "Profiles: trov_profile_sampler_2d<vxl_byte>:  Sigmoidal Normalise.  Split by sign and smooth. ");
       }},
      {"empty values", basic_block + "  use_sigmoidal_renormalisation: yes\n", true, "",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler* s) {
         // In this case the region starts with use_gradient true, and the empty caller value must
         // leave it true.
         EXPECT_TRUE(r.use_gradient()) << "an empty use_gradient leaves the region's flag";
         EXPECT_FALSE(s->use_sigmoidal_renormalisation()) << "an empty value is false";
       },
       {{"use_gradient", ""}, {"use_sigmoidal_renormalisation", ""}}},
      {"width and step size", basic_block + "  width: 3\n  step_size: 0.5\n", true, "",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler* s) {
         EXPECT_EQ(s->profile_sampler()->width(), 3);
         EXPECT_EQ(r.step_size(), 0.5);
       }},
      {"width 0 means 1", basic_block + "  width: 0\n", true, "",
       [](const zelk_profiles_to_sample&, const zelk_profile_set_sampler* s) {
         EXPECT_EQ(s->profile_sampler()->width(), 1);
       }},
      {"parts renumbered",
       "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n" + range + "  parts_filepath: far.parts\n"
       "  parts_reindex_bool: true\n",
       true, "",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler*) {
         // far.parts joins points 5 to 7; with parts_reindex_bool they are renumbered to 0, 1, 2.
         const trov_normals_from_parts_2d& d = static_cast<const trov_normals_from_parts_2d&>(*r.direction_computer());
         ASSERT_EQ(d.parts().n_parts(), 1u);
         EXPECT_EQ(d.parts().part(0).indices(), (std::vector<int>{0, 1, 2}));
       }},
      {"a parts file that cannot be read",
       "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n" + range + "  parts_filepath: missing.parts\n", true,
       "\nWARNING: zelk_profile_set_sampler::init_from_stream :\n  Unable to load parts from \"missing.parts\"\n"
       "WARNING: trov_normals_from_parts_2d: Empty parts supplied!!!\n",
       nullptr},
      {"no profile sampler", "  prof_lo: -2\n  prof_hi: 2\n", false,
       std::string(init_error) + "Missing required profile_sampler property\n\n", nullptr},
      {"an unknown profile sampler", "  profile_sampler: trov_profile_sampler_2d<int>\n" + range, false,
       std::string(init_error) +
           "Unknown profile_sampler in control file\"trov_profile_sampler_2d<int>\"\n"
           "Valid choices are\n  trov_profile_sampler_2d<vxl_byte>\n  trov_profile_sampler_2d<float>\n"
           "  trov_wide_profile_sampler_2d<vxl_byte>\n  trov_wide_profile_sampler_2d<float>\n",
       nullptr},
      {"no prof_lo", "  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n  use_gradient: yes\n  prof_hi: 2\n",
       false, "\nERROR: zelk_profile_set_sampler::init_from_stream :\n  Missing required \"prof_lo\" property\n",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler*) {
         // Keys are applied in order, so use_gradient, read before the missing prof_lo is found,
         // keeps its effect.
         EXPECT_TRUE(r.use_gradient()) << "the keys before the missing one keep their effect";
       }},
      {"an empty prof_hi", basic_block, false,
       "\nERROR: zelk_profile_set_sampler::init_from_stream :\n  Missing required \"prof_hi\" property\n", nullptr,
       {{"prof_hi", ""}}},
      {"prof_hi below prof_lo", required + "  prof_lo: 2\n  prof_hi: 1\n", false,
       std::string(init_error) +
           "prof_lo: 2, prof_hi: 1 : The last sample position 1 lies before the first 2.\n",
       [](const zelk_profiles_to_sample& r, const zelk_profile_set_sampler*) { EXPECT_EQ(r.default_first(), -2); }},
      {"profiles too long", required + "  prof_lo: -3000\n  prof_hi: 3000\n", false,
       "A profile of 6001 sample positions is longer than the 4096 allowed.", nullptr},
      {"a position beyond int", required + "  prof_lo: -99999999999\n  prof_hi: 2\n", false,
       std::string(init_error) + "prof_lo: -99999999999 is not a sample position\n", nullptr},
      {"a width beyond the limit", basic_block + "  width: 2000\n", false,
       std::string(init_error) + "width: 2000 is more than the 1024 lines a profile may have\n", nullptr},
      {"a step that is not finite", basic_block + "  step_size: nan\n", false,
       std::string(init_error) + "step_size: nan is not a finite length\n", nullptr},
      {"an unknown label", basic_block + "  colour: red\n", false,
       std::string(init_error) +
           "Some unknown property labels in description \nList of unknown properties is : \n{\n  colour: red\n}\n",
       nullptr},
  };
  zelk_register_profiles_once();
  zelk_write_line_parts("far.parts", 5, 7);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Every case starts with gradients on; all but "empty values" turn them off, so that case
    // alone can tell an unchanged flag from one set to false.
    zelk_profiles_to_sample r;
    r.set_use_gradient(true);
    if (std::string(c.what) != "empty values")
      r.set_use_gradient(false);
    std::string err;
    const std::unique_ptr<zelk_region_to_sample> region = configure(c.lines, err, &r, c.extra);
    EXPECT_EQ(region != nullptr, c.ok) << err;
    if (c.message.empty())
    {
      EXPECT_EQ(err, "");
    }
    else
    {
      // The message need only appear somewhere in what was printed, since other lines may surround
      // it.
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    if (c.expect)
      c.expect(r, region ? &sampler_of(*region) : nullptr);
  }
}

TEST(zelk_profile_set_sampler, extra_properties_win_and_are_not_unknown)
{
  zelk_profiles_to_sample r;
  std::string err;
  const std::unique_ptr<zelk_region_to_sample> region =
      configure(basic_block, err, &r, {{"prof_hi", "4"}, {"image_name", "a.png"}});
  ASSERT_NE(region, nullptr) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(r.default_first(), -2);
  EXPECT_EQ(r.default_last(), 4);
}

TEST(zelk_profile_set_sampler, a_region_of_another_class_is_refused_before_anything_is_set)
{
  zelk_triangles_to_sample tri;
  std::string err;
  // The region's class is checked first, so nothing in the triangles region is changed.
  EXPECT_EQ(configure(basic_block, err, &tri), nullptr);
  EXPECT_EQ(err, std::string(init_error) + "The region must be a zelk_profiles_to_sample, not a "
                                           "zelk_triangles_to_sample\n");

  // A merged sampler's members sample its triangles region.
  const std::unique_ptr<zelk_region_to_sample> merged =
      zelk_region_named("zelk_merged_sampler {\n  sampler: zelk_profile_set_sampler {\n" + basic_block + "  }\n}\n",
                        err);
  EXPECT_EQ(merged, nullptr);
  EXPECT_NE(err.find("The region must be a zelk_profiles_to_sample, not a zelk_triangles_to_sample"),
            std::string::npos)
      << err;
}

// ---- sampling ----

TEST(zelk_profile_set_sampler, plain_profiles_run_along_the_normals)
{
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block);
  ASSERT_NE(r, nullptr);
  // 3 points times 5 positions gives 15 samples.
  EXPECT_EQ(r->n_pixels(), 15u);
  EXPECT_EQ(sampler_of(*r).vector_size(), 15u);
  // 10 + 3 y at y = 8.5 .. 12.5 below each point
  const fenk_image_2d_of<vxl_byte> ramp = image_of<vxl_byte>(30, 30, [](int, int j, int) { return 10 + 3 * j; });
  expect_values(sample(*r, ramp), three_times({35.5, 38.5, 41.5, 44.5, 47.5}));

  // Without parts every point has no direction: profiles run along x.
  const std::unique_ptr<zelk_region_to_sample> q =
      line_region("  profile_sampler: trov_profile_sampler_2d<float>\n  prof_lo: -2\n  prof_hi: 2\n");
  ASSERT_NE(q, nullptr);
  const fenk_image_2d_of<float> xramp = image_of<float>(30, 30, [](int i, int, int) { return 5 + 2 * i; });
  // Along x from x - 2 to x + 2, the ramp 5 + 2i gives 21..29 for x = 10, 25..33 for x = 12 and
  // 29..37 for x = 14.
  expect_values(sample(*q, xramp), {21, 23, 25, 27, 29, 25, 27, 29, 31, 33, 29, 31, 33, 35, 37});
}

TEST(zelk_profile_set_sampler, gradients_of_a_ramp_are_slope_times_step)
{
  const fenk_image_2d_of<vxl_byte> ramp = image_of<vxl_byte>(40, 40, [](int, int j, int) { return 10 + 3 * j; });
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block + "  use_gradient: true\n  step_size: 2\n");
  ASSERT_NE(r, nullptr);
  // A gradient is the change over one step: slope 3 times step 2 gives 6 at every position.
  expect_values(sample(*r, ramp), std::vector<double>(15, 6.0));

  // The step keeps its size relative to the shape: points twice as far apart, steps twice as long.
  const std::unique_ptr<zelk_region_to_sample> q = line_region(basic_block + "  use_gradient: true\n");
  ASSERT_NE(q, nullptr);
  // With step 1 and points 2 apart the gradient is 3; spreading the points to 4 apart doubles the
  // step in pixels, and the same configuration gives 6.
  expect_values(sample(*q, ramp), std::vector<double>(15, 3.0));
  expect_values(sample(*q, ramp, zelk_pts({{20, 21}, {24, 21}, {28, 21}})), std::vector<double>(15, 6.0));
}

TEST(zelk_profile_set_sampler, gradients_are_centred_on_their_positions)
{
  // y^2 across one step centred on y is 2 y: m + 1 samples from half a step before the first.
  const fenk_image_2d_of<float> square = image_of<float>(30, 30, [](int, int j, int) { return double(j) * j; });
  const std::unique_ptr<zelk_region_to_sample> r = line_region(
      "  profile_sampler: trov_profile_sampler_2d<float>\n  prof_lo: -2\n  prof_hi: 2\n  parts_filepath: line.parts\n"
      "  use_gradient: true\n");
  ASSERT_NE(r, nullptr);
  // For m = 5 positions the six samples lie at y = 8 .. 13, whose squares 64, 81, 100, ... give
  // differences 17, 19, 21, 23 and 25, that is 2y at 8.5 .. 12.5.
  expect_values(sample(*r, square), three_times({17, 19, 21, 23, 25}));
}

TEST(zelk_profile_set_sampler, renormalisation_split_and_filter_of_gradients)
{
  const fenk_image_2d_of<vxl_byte> rising = edge_image(0, 8), falling = edge_image(8, 0);
  const std::vector<double> zeros(15, 0.0);
  const struct
  {
    const char* flags;
    const fenk_image_2d_of<vxl_byte>* image;
    std::vector<double> expected;
  } cases[] = {
      {"", &rising, three_times({0, 0, 8, 0, 0})},
      {"  use_exp_distance_filter: yes\n", &rising, three_times({0, 0, 8, 0, 0})},  // only after a split
      {"  use_sigmoidal_renormalisation: yes\n", &rising, three_times({0, 0, 8 / 9.6, 0, 0})},  // mean |v| 1.6
      {"  split_by_sign: yes\n", &rising, [] {
         std::vector<double> v = three_times({0, 0, 8, 0, 0});
         v.resize(30, 0.0);
         return v;
       }()},
      {"  split_by_sign: yes\n  use_exp_distance_filter: yes\n", &rising, [] {
         std::vector<double> v = three_times({2, 4, 8, 4, 2});
         v.resize(30, 0.0);
         return v;
       }()},
      {"  split_by_sign: yes\n  use_exp_distance_filter: yes\n", &falling, [&] {
         std::vector<double> v = zeros;
         const std::vector<double> b = three_times({2, 4, 8, 4, 2});
         v.insert(v.end(), b.begin(), b.end());
         return v;
       }()},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.flags);
    SCOPED_TRACE(c.image == &rising ? "rising edge" : "falling edge");
    const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block + "  use_gradient: true\n" + c.flags);
    ASSERT_NE(r, nullptr);
    // vector_size must follow the flags: 15 unsplit, 30 split.
    EXPECT_EQ(sampler_of(*r).vector_size(), c.expected.size());
    expect_values(sample(*r, *c.image), c.expected);
  }
}

TEST(zelk_profile_set_sampler, a_uniform_image_gives_zeros_whatever_the_flags)
{
  const std::unique_ptr<zelk_region_to_sample> r =
      line_region(basic_block + "  use_gradient: true\n  use_sigmoidal_renormalisation: yes\n  split_by_sign: yes\n"
                                "  use_exp_distance_filter: yes\n");
  ASSERT_NE(r, nullptr);
  // The tolerance is 0: all gradients are 0, so the mean |v| is 0 too, and renormalisation must
  // still yield exact zeros rather than NaN.
  expect_values(sample(*r, edge_image(77, 77)), std::vector<double>(30, 0.0), 0.0);
}

TEST(zelk_profile_set_sampler, the_flags_leave_plain_profiles_as_they_are)
{
  const fenk_image_2d_of<vxl_byte> rising = edge_image(0, 8);
  const std::unique_ptr<zelk_region_to_sample> plain = line_region(basic_block);
  const std::unique_ptr<zelk_region_to_sample> flagged =
      line_region(basic_block + "  use_sigmoidal_renormalisation: yes\n  split_by_sign: yes\n"
                                "  use_exp_distance_filter: yes\n");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(flagged, nullptr);
  const vnl_vector<double> p = sample(*plain, rising);
  // Plain samples at y = 8.5 .. 12.5 read 0, 0, then 4 halfway across the step at 10.5, then 8, 8.
  expect_values(p, three_times({0, 0, 4, 8, 8}));
  // Split doubles the values per position; plain profiles leave nothing to split, and every
  // element is written, whatever the vector held before.
  EXPECT_EQ(sampler_of(*flagged).values_per_pixel(), 2u);
  // v starts at 99 and the wrong size, so every one of the 30 elements must be written for the
  // check to pass.
  vnl_vector<double> v(30, 99.0);
  sampler_of(*flagged).sample(v, rising, line_points);
  std::vector<double> expected = three_times({0, 0, 4, 8, 8});
  expected.resize(30, 0.0);
  expect_values(v, expected);
}

TEST(zelk_profile_set_sampler, wide_profiles_of_a_colour_image)
{
  const std::unique_ptr<zelk_region_to_sample> r =
      line_region("  profile_sampler: trov_wide_profile_sampler_2d<vxl_byte>\n  width: 3\n  n_default_planes: 3\n"
                  "  prof_lo: -2\n  prof_hi: 2\n  parts_filepath: line.parts\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(sampler_of(*r).values_per_pixel(), 3u);
  // 15 positions times 3 lines times 3 planes gives 135 values, 45 per point.
  EXPECT_EQ(sampler_of(*r).vector_size(), 15u * 3u * 3u);
  const fenk_image_2d_of<vxl_byte> ramp =
      image_of<vxl_byte>(30, 30, [](int, int j, int p) { return 10 + 3 * j + 50 * p; }, 3);
  const vnl_vector<double> v = sample(*r, ramp);
  ASSERT_EQ(v.size(), 135u);
  // Point, then position, then line, then plane; the lines lie across the ramp.
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < 3; ++p)
    {
      // A point's block of 45 holds 9 values per position, (position * 3 + line) * 3 + plane; the
      // lines lie along x while the ramp varies only in y, so all three lines read the same value,
      // 35.5 + 50p at the first position and 47.5 + 50p at the last.
      EXPECT_NEAR(v[(0 * 3 + k) * 3 + p], 35.5 + 50 * p, 1e-9);
      EXPECT_NEAR(v[45 + (4 * 3 + k) * 3 + p], 47.5 + 50 * p, 1e-9);
    }
}

TEST(zelk_profile_set_sampler, degenerate_points_throw)
{
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block);
  ASSERT_NE(r, nullptr);
  const fenk_image_2d_of<vxl_byte> im = edge_image(0, 8);
  trov_points_2d nan_points = line_points;
  // One coordinate of the third point becomes NaN, which sample refuses with a degeneracy
  // exception instead of sampling.
  nan_points.vector()[4] = std::numeric_limits<double>::quiet_NaN();
  try
  {
    sample(*r, im, nan_points);
    FAIL() << "no exception";
  }
  catch (const trov_exception_instance_degeneracy& e)
  {
    EXPECT_STREQ(e.what(), "zelk_profile_set_sampler: Points are not finite.");
  }

  // Control points all at one place: the relative step is not finite.
  const std::unique_ptr<zelk_region_to_sample> q = line_region(basic_block);
  ASSERT_NE(q, nullptr);
  q->setControlPts(zelk_pts({{5, 5}, {5, 5}, {5, 5}}));
  EXPECT_THROW(sample(*q, im), trov_exception_instance_degeneracy);
}

TEST(zelk_profile_set_sampler, profiles_wholly_off_the_image_throw)
{
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block + "  width: 3\n");
  ASSERT_NE(r, nullptr);
  const fenk_image_2d_of<vxl_byte> im = edge_image(0, 8);  // 30 x 30
  zelk_profile_set_sampler& s = sampler_of(*r);
  const struct
  {
    const char* what;
    trov_points_2d points;
    bool on_image;
  } cases[] = {
      {"far to the right", zelk_pts({{100, 10.5}, {102, 10.5}, {104, 10.5}}), false},
      {"below, the last position one step short", zelk_pts({{10, 32.5}, {12, 32.5}, {14, 32.5}}), false},
      {"below, the last position on the last row", zelk_pts({{10, 31}, {12, 31}, {14, 31}}), true},
      // The lines lie one pixel either side of each profile.
      {"left, the outer lines half a pixel short", zelk_pts({{-5.5, 10.5}, {-3.5, 10.5}, {-1.5, 10.5}}), false},
      {"left, one outer line half a pixel in", zelk_pts({{-4.5, 10.5}, {-2.5, 10.5}, {-0.5, 10.5}}), true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    vnl_vector<double> v;
    if (c.on_image)
    {
      EXPECT_NO_THROW(s.sample(v, im, c.points));
      continue;
    }
    try
    {
      s.sample(v, im, c.points);
      ADD_FAILURE() << "no exception";
    }
    catch (const trov_exception_instance_outside_image& e)
    {
      EXPECT_STREQ(e.what(), "zelk_profile_set_sampler: Sampling completely outside image.");
    }
    // The listed-point entry points throw the same exception for profiles wholly off the image.
    EXPECT_THROW(s.sample1(v.data_block(), im, c.points, {1}), trov_exception_instance_outside_image);
    EXPECT_THROW(s.sample_some_points(v, im, c.points, {0, 2}), trov_exception_instance_outside_image);
  }
}

TEST(zelk_profile_set_sampler, listed_points_fill_their_own_blocks)
{
  const fenk_image_2d_of<vxl_byte> ramp = image_of<vxl_byte>(30, 30, [](int, int j, int) { return 10 + 3 * j; });
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block);
  ASSERT_NE(r, nullptr);
  zelk_profile_set_sampler& s = sampler_of(*r);
  vnl_vector<double> v(15, -1.0);
  // Only the blocks of the listed points are written, at their own offsets: point 2's and point
  // 0's, the repeat writing point 2's again; point 1's block keeps its -1s.
  s.sample1(v.data_block(), ramp, line_points, {2, 0, 2});
  const std::vector<double> block = {35.5, 38.5, 41.5, 44.5, 47.5};
  std::vector<double> expected = block;
  expected.insert(expected.end(), 5, -1.0);
  expected.insert(expected.end(), block.begin(), block.end());
  expect_values(v, expected);

  // Listed points in their own order, repeats sampled again.
  const fenk_image_2d_of<vxl_byte> slope = image_of<vxl_byte>(30, 30, [](int i, int j, int) { return i + 3 * j; });
  vnl_vector<double> some;
  s.sample_some_points(some, slope, line_points, {2, 0, 2});
  // The output follows the list, repeats included: on i + 3j, point 2 at x = 14 gives 14 + 25.5 =
  // 39.5 first, then point 0 at x = 10 gives 35.5.
  expect_values(some, {39.5, 42.5, 45.5, 48.5, 51.5, 35.5, 38.5, 41.5, 44.5, 47.5, 39.5, 42.5, 45.5, 48.5, 51.5});

  // Blocks copied out of a full vector.
  vnl_vector<double> full(15), out;
  for (int k = 0; k < 15; ++k)
    full[k] = k;
  testing::internal::CaptureStderr();
  // sample_vector copies the listed points' blocks from full in list order, 5..9 for point 1, then
  // 0..4 for point 0, and prints nothing.
  s.sample_vector(out, full, {1, 0}, ramp);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expect_values(out, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4});
}

TEST(zelk_profile_set_sampler, listed_gradient_points_keep_the_other_blocks_whole)
{
  const std::unique_ptr<zelk_region_to_sample> r =
      line_region(basic_block + "  use_gradient: true\n  split_by_sign: yes\n");
  ASSERT_NE(r, nullptr);
  zelk_profile_set_sampler& s = sampler_of(*r);
  // The falling edge leaves each point's positive half at zero and its negative half at 0, 0, 8,
  // 0, 0.
  vnl_vector<double> v = sample(*r, edge_image(8, 0));  // every point's negative half 0 0 8 0 0

  // Resampling point 0 on the rising edge rewrites both of its halves, the negative one to zero,
  // and leaves points 1 and 2 as they were.
  s.sample1(v.data_block(), edge_image(0, 8), line_points, {0});
  std::vector<double> expected = {0, 0, 8, 0, 0};  // point 0, positive half
  expected.insert(expected.end(), 10, 0.0);
  expected.insert(expected.end(), 5, 0.0);  // point 0, negative half
  for (int i = 0; i < 2; ++i)
    expected.insert(expected.end(), {0, 0, 8, 0, 0});  // the other points' negative halves stay
  expect_values(v, expected);

  // Renormalisation over the whole vector warns; the filter is not applied to listed points.
  const std::unique_ptr<zelk_region_to_sample> q = line_region(
      basic_block + "  use_gradient: true\n  use_sigmoidal_renormalisation: yes\n  use_exp_distance_filter: yes\n");
  ASSERT_NE(q, nullptr);
  vnl_vector<double> w(15, 0.0);
  testing::internal::CaptureStderr();
  sampler_of(*q).sample1(w.data_block(), edge_image(0, 8), line_points, {1});
  const std::string rule(93, '=');
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            rule + "\n        !!! WARNING - from zelk_profile_set_sampler::sample1\n"
                   "        sigmoidal_renormalisation used with subset of (indexed) vector.\n"
                   "        This may be invalid if other gradient points are  not already set to valid unnormalised "
                   "values\n" +
                rule + "\nzelk_profile_set_sampler::sample1 exp_distance_filter not yet implemented.\n");
  // Only point 1's middle element, index 7, holds 8; the mean |v| is taken over all 15 elements, 8
  // / 15, so it becomes 8 / (8 + 8 / 15).
  expect_values(w, {0, 0, 0, 0, 0, 0, 0, 8 / (8 + 8 / 15.0), 0, 0, 0, 0, 0, 0, 0});  // mean |v| 8 / 15

  // A short vector of listed points is neither split nor filtered.
  vnl_vector<double> some;
  testing::internal::CaptureStderr();
  s.sample_some_points(some, edge_image(8, 0), line_points, {1});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelk_profile_set_sampler::sample_some_points() can't split subsets yet\n");
  // Without renormalisation or split, the falling edge's gradient keeps its sign: -8.
  expect_values(some, {0, 0, -8, 0, 0});
}

TEST(zelk_profile_set_sampler, profiles_written_back_and_the_blank_canvas)
{
  const fenk_image_2d_of<vxl_byte> ramp = image_of<vxl_byte>(30, 30, [](int, int j, int) { return 10 + 3 * j; });
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block);
  ASSERT_NE(r, nullptr);
  zelk_profile_set_sampler& s = sampler_of(*r);
  const vnl_vector<double> v = sample(*r, ramp);

  // Each value lands on the pixel nearest its position (8.5 rounds to 9), truncated to a byte.
  fenk_image_2d_of<vxl_byte> canvas(30, 30, 1);
  canvas.image().fill(0);
  // Positions y = 8.5 .. 12.5 round to rows 9 .. 13, and 35.5 + 3k is truncated to 35 + 3k; column
  // 11, between two points, stays 0.
  s.reconstruct(canvas, v, line_points);
  for (int x : {10, 12, 14})
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(canvas.image()(x, 9 + k), vxl_byte(35 + 3 * k)) << x << ", " << 9 + k;
  EXPECT_EQ(canvas.image()(11, 10), 0);

  // The canvas covers the control points' box (10..14 x 10.5..10.5) widened by 2.
  for (const unsigned planes : {1u, 3u})
  {
    s.set_n_default_planes(planes);
    fenk_image_2d_of<vxl_byte> blank(4, 4, 1);
    blank.image().fill(7);
    // The old 4 x 4 image filled with 7 is replaced: x 10..14 widened by 2 gives 8..16, 9 columns,
    // there are 5 rows, world (8, 9) maps to pixel (0, 0), and every pixel of each plane is 0.
    s.clearDefault(blank);
    EXPECT_EQ(blank.image().ni(), 9u);
    EXPECT_EQ(blank.image().nj(), 5u);
    EXPECT_EQ(blank.image().nplanes(), planes);
    const vgl_point_2d<double> origin = blank.world_to_image()(8.0, 9.0);
    EXPECT_EQ(origin.x(), 0.0);
    EXPECT_EQ(origin.y(), 0.0);
    for (unsigned p = 0; p < planes; ++p)
      for (unsigned j = 0; j < 5; ++j)
        for (unsigned i = 0; i < 9; ++i)
          EXPECT_EQ(blank.image()(i, j, p), 0);
  }
  s.set_n_default_planes(1);
  fenk_image_2d_of<float> fblank;
  // A float canvas takes the same default size.
  s.clearDefault(fblank);
  EXPECT_EQ(fblank.image().ni(), 9u);

  // Write back in the canvas's own frame: the control points are the points.
  fenk_image_2d_of<vxl_byte> frame;
  s.clearDefault(frame);
  // reconstructDefault writes into the canvas that clearDefault made, using the control points as
  // the points.
  s.reconstructDefault(frame, v);
  // World (10, 8.5), the first position, rounds to the row before the canvas; (10, 9.5) to row 1.
  EXPECT_EQ(frame.image()(2, 0), 0);
  // x = 10 lies at column 2, and 38 is the second position's 38.5 truncated.
  EXPECT_EQ(frame.image()(2, 1), vxl_byte(38));
}

TEST(zelk_profile_set_sampler, misuse_aborts)
{
  const std::unique_ptr<zelk_region_to_sample> r = line_region(basic_block);
  ASSERT_NE(r, nullptr);
  zelk_profile_set_sampler& s = sampler_of(*r);
  const fenk_image_2d_of<vxl_byte> grey = edge_image(0, 8);
  const fenk_image_2d_of<vxl_byte> colour(30, 30, 3);
  vnl_vector<double> v;
  EXPECT_DEATH(s.subSample(v, {0}, grey, line_points),
               "zelk_profile_set_sampler::subSample1\\(\\) Not implemented.\nThis shouldn't really be called");
  EXPECT_DEATH(s.sample(v, colour, line_points), "Expected 1-plane image got a 3-plane image.");
  // A float image is refused, since the sampler was configured with a byte profile sampler.
  EXPECT_DEATH(s.sample(v, fenk_image_2d_of<float>(30, 30, 1), line_points),
               "Image must be a fenk_image_2d_of<vxl_byte>");
  EXPECT_DEATH(s.sample(v, grey, zelk_pts({{1, 1}, {2, 2}})), "Expected 3 points. Got 2");
  // Point indices must lie below the point count, 3 here.
  EXPECT_DEATH(s.sample_some_points(v, grey, line_points, {3}), "Point index 3 is not below the 3 points.");
  // The vector to copy from must have 15 values, one per sample.
  EXPECT_DEATH(s.sample_vector(v, vnl_vector<double>(14), {0}, grey), "The sample vector has 14 values");
  fenk_image_2d_of<double> doubles;
  EXPECT_DEATH(s.clearDefault(doubles), "zelk_profile_set_sampler::clearDefault\\(\\) Unknown image type: "
                                        "fenk_image_2d_of<double>");

  zelk_profiles_to_sample bare;
  bare.set_sampler(zelk_profile_set_sampler());
  bare.setControlPts(line_points);
  // A sampler with no profile sampler configured aborts when it samples.
  EXPECT_DEATH(bare.sampler()->sample(v, grey, line_points), "No profile sampler defined.");

  zelk_triangles_to_sample tri;
  // Set on a triangles region, the sampler is refused when it samples.
  tri.set_sampler(s);
  EXPECT_DEATH(tri.sampler()->sample(v, grey, line_points),
               "The region must be a zelk_profiles_to_sample, not a zelk_triangles_to_sample");
}

// ---- records ----

TEST(zelk_profile_set_sampler, record_written_by_hand)
{
  zelk_register_profiles_once();
  zelk_profile_set_sampler s;
  s.set_sample_interp(0);
  s.set_n_default_planes(3);
  s.set_profile_sampler(trov_profile_sampler_2d<vxl_byte>());
  s.set_use_sigmoidal_renormalisation(true);
  s.set_use_exp_distance_filter(true);
  const std::string expected = zelk_bytes({0x84, 0x82, 0x80, 0x81, 0x83}) +
                               zelk_string_bytes("trov_profile_sampler_2d<vxl_byte>") + zelk_bytes({0x81, 0x81}) +
                               zelk_vector_bytes({1.0}) + zelk_bytes({0xFF, 0x00, 0xFF});
  EXPECT_EQ(zelk_record_of(s), expected);

  zelk_profile_set_sampler back;
  std::string err;
  // The hand-made record reads back with no message and restores each field set above;
  // split_by_sign stays false.
  ASSERT_TRUE(zelk_read_record(expected, back, err)) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(back.sample_interp(), 0);
  EXPECT_EQ(back.n_default_planes(), 3u);
  ASSERT_NE(back.profile_sampler(), nullptr);
  EXPECT_EQ(back.profile_sampler()->is_a(), "trov_profile_sampler_2d<vxl_byte>");
  EXPECT_TRUE(back.use_sigmoidal_renormalisation());
  EXPECT_FALSE(back.split_by_sign());
  EXPECT_TRUE(back.use_exp_distance_filter());
  // Writing the record read back reproduces it exactly.
  EXPECT_EQ(zelk_record_of(back), expected);

  // A clone is a deep copy.
  const std::unique_ptr<zelk_region_sampler> c(back.clone());
  // Replacing back's profile sampler after cloning must leave the clone's record unchanged.
  back.set_profile_sampler(trov_wide_profile_sampler_2d<float>());
  EXPECT_EQ(zelk_record_of(static_cast<const zelk_profile_set_sampler&>(*c)), expected);
}

TEST(zelk_profile_set_sampler, older_records)
{
  zelk_register_profiles_once();
  const std::string base = zelk_bytes({0x82, 0x80, 0x81, 0x82});  // nearest pixel, two planes
  const std::string wide = zelk_string_bytes("trov_wide_profile_sampler_2d<float>") + zelk_bytes({0x81, 0x83});
  const struct
  {
    std::string record;
    bool sigmoid;
    const char* message;
  } cases[] = {
      {zelk_bytes({0x81}), false,
       "WARNING: zelk_profile_set_sampler::b_read\n"
       "This loaded model may not be correct due to a code change on 12June2002.\n"
       "You are advised to rebuild your model from scratch.\n\n"},
      {zelk_bytes({0x82}) + base + wide, false, ""},
      {zelk_bytes({0x83}) + base + wide + zelk_bytes({0xFF}), true, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.record.substr(0, 1) == zelk_bytes({0x81}) ? "version 1" : "version 2 or 3");
    zelk_profile_set_sampler s;
    s.set_profile_sampler(trov_profile_sampler_2d<float>());
    s.set_use_sigmoidal_renormalisation(true);
    s.set_split_by_sign(true);
    s.set_use_exp_distance_filter(true);
    std::string err;
    ASSERT_TRUE(zelk_read_record(c.record, s, err)) << err;
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(s.use_sigmoidal_renormalisation(), c.sigmoid);
    EXPECT_FALSE(s.split_by_sign());
    EXPECT_FALSE(s.use_exp_distance_filter());
    // Only the version 1 record is a single byte long.
    const bool v1 = c.record.size() == 1;
    EXPECT_EQ(s.profile_sampler()->is_a(),
              v1 ? "trov_profile_sampler_2d<float>" : "trov_wide_profile_sampler_2d<float>");
    EXPECT_EQ(s.n_default_planes(), v1 ? 1u : 2u);
    if (!v1)
    {
      EXPECT_EQ(s.profile_sampler()->width(), 3);
    }
  }
}

TEST(zelk_profile_set_sampler, refused_records_leave_the_sampler_as_it_was)
{
  zelk_register_profiles_once();
  const std::string base = zelk_bytes({0x82, 0x80, 0x81, 0x82});
  const struct
  {
    const char* what;
    std::string record;
    const char* message;
  } cases[] = {
      {"unknown version", zelk_bytes({0x85}) + base, "zelk_profile_set_sampler::b_read() Unexpected version number 5"},
      {"a profile sampler wider than allowed",
       zelk_bytes({0x84}) + base + zelk_string_bytes("trov_wide_profile_sampler_2d<float>") + zelk_bytes({0x81}) +
           zelk_record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 5000); }) + zelk_bytes({0, 0, 0}),
       "The profile sampler's width 5000 is more than the 1024 allowed"},
      {"an unknown profile sampler", zelk_bytes({0x84}) + base + zelk_string_bytes("trov_profile_sampler") +
                                         zelk_bytes({0x81, 0, 0, 0}),
       "class name <trov_profile_sampler> not in list of loaders"},
      {"truncated", zelk_bytes({0x84}) + base + zelk_null_ptr_bytes() + zelk_bytes({0xFF, 0xFF}), nullptr},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    zelk_profile_set_sampler s;
    s.set_profile_sampler(trov_profile_sampler_2d<float>());
    s.set_split_by_sign(true);
    const std::string before = zelk_record_of(s);
    std::string err;
    EXPECT_FALSE(zelk_read_record(c.record, s, err));
    if (c.message)
    {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Each refused record must leave the sampler's own record exactly as it was before the read.
    EXPECT_EQ(zelk_record_of(s), before);
  }
}
