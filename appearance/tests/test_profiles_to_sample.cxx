// The profiles region: per-point ranges and the step relative to the control points, equality,
// the summary, and its records (current and older versions, written by hand, and the records it
// refuses).

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>

#include <trov_normals_from_parts_2d.h>
#include <trov_parts.h>
#include <trov_points_2d.h>
#include <trov_profile_sampler_2d.h>

#include "../zelk_profile_set_sampler.h"
#include "../zelk_profiles_to_sample.h"
#include "zelk_profile_test_util.h"

namespace
{
//: n points on a circle of radius r about (50, 50): their scale is r.
trov_points_2d circle(int n, double r)
{
  std::vector<vgl_point_2d<double>> p;
  for (int i = 0; i < n; ++i)
    p.push_back({50 + r * std::cos(2 * M_PI * i / n), 50 + r * std::sin(2 * M_PI * i / n)});
  return zelk_pts(p);
}

// Catches print_summary's output in a string, so that tests can compare the exact text.
std::string summary(const zelk_profiles_to_sample& r)
{
  std::ostringstream os;
  r.print_summary(os);
  return os.str();
}

//: The record of a region of two control points (0, 0) and (2, 0), no sampler, scale 1, the
//  given direction computer, lists and number of positions, range -2..2 and relative step 0.5;
//  tail holds what follows the number of positions.
std::string region_record(int version, const std::string& dir, const std::string& first, const std::string& last,
                          unsigned n_pixels, const std::string& tail)
{
  // The leading byte is the compact form of the region's version, in the same way as the 0x81 that
  // stands for the base record's version 1 just after it. The lists and the direction computer are
  // spliced in as given, so each case can corrupt exactly one field.
  return zelk_bytes({0x80 | version}) +
         // base record: version 1, no sampler, two control points, scale 1, interpolations 1 and 0
         zelk_bytes({0x81}) + zelk_null_ptr_bytes() + zelk_string_bytes("trov_points_2d") + zelk_bytes({0x81, 0x81}) +
         zelk_vector_bytes({0.0, 2.0, 0.0, 0.0}) + zelk_double_bytes(1.0) + zelk_bytes({0x81, 0x80}) + dir + first +
         last + zelk_bytes({0xFE, 0x82}) + zelk_double_bytes(0.5) +
         zelk_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, n_pixels); }) + tail;
}

std::string int_list_bytes(const std::vector<int>& v)
{
  // The list is written with vsl's own vector writer. Values as large as the ±5000 used below
  // therefore get vsl's encoding.
  return zelk_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, v); });
}
} // namespace

TEST(zelk_profiles_to_sample, a_new_region_and_its_summary)
{
  // A default region has no control points and so no profiles. As the summary shows, its default
  // range is -2..2 and its step and relative step are both 1.
  const zelk_profiles_to_sample r;
  EXPECT_EQ(r.n_pixels(), 0u);
  EXPECT_FALSE(r.n_pixels_follow_scale());
  EXPECT_EQ(r.direction_computer(), nullptr);
  // The text is compared whole, including the missing line break between the step size and
  // rel_step().
  EXPECT_EQ(summary(r), "\nSampler     : No zelk_region_sampler defined.\n"
                        "Number of control points : 0\n"
                        "Control Point Scale: 0\n"
                        "Sample Interp: 1\n"
                        "Warp   Interp: 1\n"
                        "Number of points: 0\n"
                        "Default size: [-2,2]\n"
                        "default step size: 1rel_step(): 1\n");
  zelk_profiles_to_sample g;
  g.set_use_gradient(true);
  // Turning gradient on adds a "Sampling gradient" line between the default size and the step.
  EXPECT_NE(summary(g).find("Default size: [-2,2]\nSampling gradient\ndefault step size: 1"), std::string::npos);
}

TEST(zelk_profiles_to_sample, ranges_follow_the_control_points_and_the_default_range)
{
  zelk_profiles_to_sample r;
  // Ten points on a circle of radius 4 have scale 4, so rel_step is 1 / 4 = 0.25. Each point takes
  // the default range -2..2, which is 5 positions, so there are 10 × 5 = 50 in all.
  r.setControlPts(circle(10, 4.0));
  EXPECT_NEAR(r.rel_step(), 0.25, 1e-12);
  EXPECT_EQ(r.n_pixels(), 50u);
  EXPECT_EQ(r.first_positions(), std::vector<int>(10, -2));

  // A new default range is applied to every existing profile: -3..5 is 9 positions each, which
  // makes 90.
  r.set_default_range(-3, 5);
  EXPECT_EQ(r.n_pixels(), 90u);
  EXPECT_EQ(r.first_positions(), std::vector<int>(10, -3));
  EXPECT_EQ(r.last_positions(), std::vector<int>(10, 5));
  EXPECT_NEAR(r.rel_step(), 0.25, 1e-12) << "the range leaves the step alone";

  // Points with no point change nothing of the region's own.
  r.setControlPts(trov_points_2d());
  EXPECT_EQ(r.n_pixels(), 90u);
  EXPECT_EQ(r.first_positions().size(), 10u);
  EXPECT_NEAR(r.rel_step(), 0.25, 1e-12);

  // Before any control points the range is kept for them.
  zelk_profiles_to_sample q;
  // With no control points there are no profiles to count, so n_pixels stays 0. The range is still
  // kept for later.
  q.set_default_range(-3, 5);
  EXPECT_EQ(q.n_pixels(), 0u);
  q.set_step_size(2.0);
  // Step 2 over scale 4 gives a relative step of 0.5. The stored range -3..5 gives each of the 10
  // profiles 9 positions, 90 in all.
  q.setControlPts(circle(10, 4.0));
  EXPECT_EQ(q.n_pixels(), 90u);
  EXPECT_NEAR(q.rel_step(), 0.5, 1e-12);

  // Each point its own range.
  q.set_limits(std::vector<int>(10, 0), std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Profile k runs from 0 to k, which is k + 1 positions, so the total is 1 + 2 + … + 10 = 55.
  EXPECT_EQ(q.n_pixels(), 55u);
}

TEST(zelk_profiles_to_sample, misuse_of_the_range_setters_aborts)
{
  zelk_profiles_to_sample r;
  r.setControlPts(circle(10, 4.0));
  // Each misuse aborts the process with a message that names the setter, and the death test
  // matches that message.
  EXPECT_DEATH(r.set_default_range(2, 1), "zelk_profiles_to_sample::set_default_range\\(\\) The last sample position 1 "
                                          "lies before the first 2");
  // The range 0..4096 holds 4097 positions, one more than the limit in the message.
  EXPECT_DEATH(r.set_default_range(0, 4096), "longer than the 4096 allowed");
  EXPECT_DEATH(r.set_limits({0, 0}, {1}), "zelk_profiles_to_sample::set_limits\\(\\) The lists of first and last");
  zelk_profiles_to_sample big;
  // Each profile of -2000..2000 holds 4001 positions, which is under the 4096 limit, so setting
  // the range passes. Setting 5000 such profiles is still refused by setControlPts.
  big.set_default_range(-2000, 2000);
  EXPECT_DEATH(big.setControlPts(circle(5000, 4.0)), "zelk_profiles_to_sample::setControlPts\\(\\) 5000 profiles");
}

TEST(zelk_profiles_to_sample, equality_compares_counts_and_steps)
{
  zelk_profiles_to_sample a;
  a.setControlPts(circle(10, 4.0));
  zelk_profiles_to_sample b(a);
  EXPECT_TRUE(a == b);
  // A change of 1e-7 in the step still compares equal, while a change of 1e-5 does not. The
  // comparison therefore allows a tolerance somewhere between the two.
  b.set_step_size(1.0 + 1e-7);
  EXPECT_TRUE(a == b);
  b.set_step_size(1.0 + 1e-5);
  EXPECT_FALSE(a == b);
  zelk_profiles_to_sample c(a);
  c.set_use_gradient(true);
  EXPECT_FALSE(a == c);
  zelk_profiles_to_sample d(a);
  // The range -3..1 gives each profile 5 positions, as -2..2 does. With equal counts, equality
  // holds even though the ranges differ.
  d.set_limits(std::vector<int>(10, -3), std::vector<int>(10, 1));  // the same 50 positions
  EXPECT_TRUE(a == d) << "the lists' contents are not compared";
}

TEST(zelk_profiles_to_sample, record_written_by_hand)
{
  zelk_register_profiles_once();
  zelk_profiles_to_sample r;
  // Points (0, 0) and (2, 0) have scale 1, so the relative step taken with them is 1.
  r.setControlPts(zelk_pts({{0, 0}, {2, 0}}));  // scale 1
  r.set_warp_interp(0);
  r.set_limits({-2, -1}, {2, 3});
  r.set_use_gradient(true);
  r.set_step_size(1.5);
  // The relative step written is the one taken with the points (1 / 1), not the new step size's.
  const std::string expected =
      zelk_bytes({0x83, 0x81}) + zelk_null_ptr_bytes() + zelk_string_bytes("trov_points_2d") +
      zelk_bytes({0x81, 0x81}) +
      zelk_vector_bytes({0.0, 2.0, 0.0, 0.0}) + zelk_double_bytes(1.0) + zelk_bytes({0x81, 0x80}) +
      zelk_null_ptr_bytes() + zelk_int_vector_bytes({-2, -1}) + zelk_int_vector_bytes({2, 3}) +
      zelk_bytes({0xFE, 0x82}) + zelk_double_bytes(1.0) + zelk_bytes({0x8A, 0xFF}) + zelk_double_bytes(1.5);
  // The bytes are compared exactly. A change in the order or form of the fields the writer emits
  // must also be made here and in region_record.
  EXPECT_EQ(zelk_record_of(r), expected);

  zelk_profiles_to_sample back;
  std::string err;
  ASSERT_TRUE(zelk_read_record(expected, back, err)) << err;
  EXPECT_EQ(err, "");
  // Reading gives back the lists, the warp interpolation and the step size that the setters chose,
  // and no warning text.
  EXPECT_TRUE(back == r);
  EXPECT_EQ(back.first_positions(), (std::vector<int>{-2, -1}));
  EXPECT_EQ(back.last_positions(), (std::vector<int>{2, 3}));
  EXPECT_EQ(back.warp_interp(), 0);
  EXPECT_DOUBLE_EQ(back.step_size(), 1.5);
  // Writing the region that was read reproduces the same bytes, so no field is lost or changed on
  // the way through.
  EXPECT_EQ(zelk_record_of(back), expected);
}

TEST(zelk_profiles_to_sample, round_trip_through_the_loader_with_sampler_and_directions)
{
  zelk_register_profiles_once();
  zelk_profiles_to_sample r;
  zelk_profile_set_sampler s;
  s.set_profile_sampler(trov_profile_sampler_2d<float>());
  s.set_split_by_sign(true);
  // The sampler is set before the control points, so it is present when the profiles are laid out.
  r.set_sampler(s);
  r.setControlPts(circle(4, 2.0));
  trov_parts parts;
  ASSERT_TRUE(parts.set_single_part(4));
  trov_normals_from_parts_2d normals;
  // Normals from one part of 4 points match the 4 control points. Their 4 search types are checked
  // after the round trip.
  normals.set(parts, 4);
  r.set_direction_computer(normals);

  std::ostringstream buf;
  {
    vsl_b_ostream os(&buf);
    // The region is written through a base-class pointer and then read into a null base pointer.
    // The object that comes back is built from the class name in the record, and is_a checks which
    // class that was.
    vsl_b_write(os, static_cast<const zelk_region_to_sample*>(&r));
  }
  std::istringstream in(buf.str());
  vsl_b_istream is(&in);
  zelk_region_to_sample* p = nullptr;
  vsl_b_read(is, p);
  // The unique_ptr takes ownership before any ASSERT can leave the test, so the object read is
  // always freed.
  const std::unique_ptr<zelk_region_to_sample> back(p);
  ASSERT_TRUE(!!is);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->is_a(), "zelk_profiles_to_sample");
  const zelk_profiles_to_sample& b = static_cast<const zelk_profiles_to_sample&>(*back);
  EXPECT_TRUE(b == r);
  ASSERT_NE(b.direction_computer(), nullptr);
  EXPECT_EQ(b.direction_computer()->is_a(), "trov_normals_from_parts_2d");
  EXPECT_EQ(static_cast<const trov_normals_from_parts_2d*>(b.direction_computer())->search_types().size(), 4u);
  ASSERT_NE(b.sampler(), nullptr);
  // The loaded sampler points at the new region, not at r.
  EXPECT_EQ(b.sampler()->region_ptr(), back.get());
  // Four points on a circle of radius 2 have scale 2, and each has 5 positions in -2..2, which
  // gives 20.
  EXPECT_EQ(b.sampler()->vector_size(), 2u * 20u) << "split by sign doubles the 20 positions";
  EXPECT_EQ(zelk_record_of(b), zelk_record_of(r));
}

TEST(zelk_profiles_to_sample, older_records)
{
  zelk_register_profiles_once();
  const std::string lists = zelk_int_vector_bytes({-2, -2}) + zelk_int_vector_bytes({2, 2});

  // Version 2: no step size, which becomes 1.0.
  {
    zelk_profiles_to_sample r;
    r.set_step_size(3.0);
    std::string err;
    // A version 2 record ends after the gradient flag, with no step size. The step of 3.0 set
    // beforehand is replaced by 1.0.
    ASSERT_TRUE(zelk_read_record(region_record(2, zelk_null_ptr_bytes(), zelk_int_vector_bytes({-2, -2}),
                                          zelk_int_vector_bytes({2, 2}), 10, zelk_bytes({0x00})),
                            r, err))
        << err;
    EXPECT_EQ(err, "");
    EXPECT_DOUBLE_EQ(r.step_size(), 1.0);
    // The record's two profiles of -2..2 give 10 positions, and the relative step is the 0.5
    // stored in it.
    EXPECT_EQ(r.n_pixels(), 10u);
    EXPECT_DOUBLE_EQ(r.rel_step(), 0.5);
  }

  // Version 1: a profile sampler after the direction computer, read and dropped, and a marker
  // before the number of positions; the step size stays.
  const std::string profile_sampler =
      zelk_string_bytes("trov_profile_sampler_2d<vxl_byte>") + zelk_bytes({0x81, 0x81}) + zelk_vector_bytes({1.0});
  // The byte before the count of positions decides the warning. With 1 there is no warning; with 0
  // the reader adds the rebuild warning to err.
  for (const int marker : {1, 0})
  {
    SCOPED_TRACE(marker);
    // Here the profile sampler's record sits between the null direction computer and the lists.
    // The record ends with the count and the gradient flag and has no step size.
    const std::string record = zelk_bytes({0x81, 0x81}) + zelk_null_ptr_bytes() + zelk_string_bytes("trov_points_2d") +
                               zelk_bytes({0x81, 0x81}) + zelk_vector_bytes({0.0, 2.0, 0.0, 0.0}) +
                               zelk_double_bytes(1.0) + zelk_bytes({0x81, 0x81}) + zelk_null_ptr_bytes() +
                               profile_sampler + lists + zelk_bytes({0xFE, 0x82}) + zelk_double_bytes(0.5) +
                               zelk_bytes({0x80 | marker, 0x8A, 0xFF});
    zelk_profiles_to_sample r;
    r.set_step_size(3.0);
    std::string err;
    ASSERT_TRUE(zelk_read_record(record, r, err)) << err;
    EXPECT_EQ(err, marker == 1 ? ""
                               : "WARNING: zelk_profiles_to_sample::b_read\n"
                                 "This loaded model may not be correct due to a code change on 12June2002.\n"
                                 "You are advised to rebuild your model from scratch.\n\n");
    // Unlike version 2, a version 1 record leaves the region's earlier step size as it was.
    EXPECT_DOUBLE_EQ(r.step_size(), 3.0);
    EXPECT_EQ(r.n_pixels(), 10u);
    EXPECT_TRUE(r.use_gradient());
  }
}

TEST(zelk_profiles_to_sample, refused_records_leave_the_region_as_it_was)
{
  zelk_register_profiles_once();
  // A direction computer whose tables cover three points.
  trov_parts parts;
  ASSERT_TRUE(parts.set_single_part(3));
  trov_normals_from_parts_2d three;
  three.set(parts, 3);
  const std::string three_points =
      zelk_string_bytes("trov_normals_from_parts_2d") + zelk_record_of(three);

  const std::string ok_first = zelk_int_vector_bytes({-2, -2});
  const std::string ok_last = zelk_int_vector_bytes({2, 2});
  // A version 3 record ends with the gradient flag and then the step size.
  const std::string gradient_and_step = zelk_bytes({0x00}) + zelk_double_bytes(1.0);
  // Each case gives its description, the record to read, and a piece of text that err must
  // contain. A null message means the text is not checked.
  const struct
  {
    const char* what;
    std::string record;
    const char* message;
  } cases[] = {
      {"the base record as it should be",
       region_record(3, zelk_null_ptr_bytes(), ok_first, ok_last, 10, gradient_and_step),
       nullptr},
      {"unknown version", zelk_bytes({0x84}) + region_record(3, zelk_null_ptr_bytes(), ok_first, ok_last, 10,
                                                             gradient_and_step).substr(1),
       "zelk_profiles_to_sample::b_read() Unexpected version number 4"},
      {"lists of different lengths",
       region_record(3, zelk_null_ptr_bytes(), ok_first, zelk_int_vector_bytes({2}), 5, gradient_and_step),
       "The lists of first and last positions differ in length."},
      {"lists not one entry per control point",
       region_record(3, zelk_null_ptr_bytes(), zelk_int_vector_bytes({-2}), zelk_int_vector_bytes({2}), 5,
                     gradient_and_step),
       "The region has 2 control points and 1 profiles."},
      {"last before first",
       region_record(3, zelk_null_ptr_bytes(), zelk_int_vector_bytes({-2, 3}), zelk_int_vector_bytes({2, 2}), 5,
                     gradient_and_step),
       "The last sample position 2 lies before the first 3."},
      {"a count that is not the sum",
       region_record(3, zelk_null_ptr_bytes(), ok_first, ok_last, 11, gradient_and_step),
       "The number of sample positions 11 is not the 10 of the profiles."},
      {"directions for more points than the region has",
       region_record(3, three_points, ok_first, ok_last, 10, gradient_and_step),
       "The direction computer covers 3 points, the region 2."},
      {"truncated", region_record(3, zelk_null_ptr_bytes(), ok_first, ok_last, 10, zelk_bytes({0x00})), nullptr},
  };
  // Each case starts from five control points and step 2. These differ from the record's two
  // points, so an unchanged region is easy to detect by writing it out again.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    zelk_profiles_to_sample r;
    r.setControlPts(circle(5, 3.0));
    r.set_step_size(2.0);
    const std::string before = zelk_record_of(r);
    std::string err;
    const bool good = zelk_read_record(c.record, r, err);
    // Only the first case is a good record. Reading it replaces the region, which then has two
    // profiles of 5 positions each.
    if (c.record == cases[0].record)
    {
      EXPECT_TRUE(good) << err;
      EXPECT_EQ(r.n_pixels(), 10u);
      continue;
    }
    EXPECT_FALSE(good);
    if (c.message)
    {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // A refused read, including the truncated record that has no step size, must leave the bytes
    // written for the region exactly as they were before.
    EXPECT_EQ(zelk_record_of(r), before);
  }
}

TEST(zelk_profiles_to_sample, long_profiles_in_a_record_are_refused)
{
  zelk_register_profiles_once();
  zelk_profiles_to_sample r;
  std::string err;
  const std::string step = zelk_bytes({0x00}) + zelk_double_bytes(1.0);
  // The range ±5000 gives 10001 positions per profile. The count 20002 is 2 × 10001 and so matches
  // the sum, which leaves the length limit as the only check that fails.
  EXPECT_FALSE(zelk_read_record(region_record(3, zelk_null_ptr_bytes(), int_list_bytes({-5000, -5000}),
                                              int_list_bytes({5000, 5000}), 20002, step),
                                r, err));
  EXPECT_NE(err.find("A profile of 10001 sample positions is longer than the 4096 allowed."), std::string::npos)
      << err;
  // The default region stays empty after the refused read.
  EXPECT_EQ(r.n_pixels(), 0u);
}
