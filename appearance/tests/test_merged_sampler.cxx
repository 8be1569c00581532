// The merged sampler: members created by name from its block, the concatenated texture, the
// binding of its members, delegation to the first member, its record and the guards on what it
// reads.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <lirn_tri_vertices.h>
#include <trov_points_2d.h>

#include "../zelk_merged_sampler.h"
#include "../zelk_random_sampler.h"
#include "../zelk_tri_grad_sampler.h"
#include "../zelk_triangle_sampler.h"
#include "../zelk_triangles_to_sample.h"
#include "zelk_named_test_util.h"
#include "zelk_test_util.h"

namespace
{
//: A 12 x 10 rectangle of two triangles.
const std::vector<vgl_point_2d<double>> corners = {{0, 0}, {12, 0}, {12, 10}, {0, 10}};

// Covers the 12 x 10 rectangle with triangles (0, 1, 2) and (0, 2, 3) over the four corners, with
// the corners as control points.
struct rectangle_region
{
  zelk_triangles_to_sample region;
  rectangle_region()
  {
    region.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(0, 2, 3)});
    region.setControlPts(zelk_pts(corners));
  }
};

// Pixel (i, j) holds i + 3j. The largest value is 39 + 87 = 126, so the byte does not wrap.
fenk_image_2d_of<vxl_byte> ramp_image()
{
  fenk_image_2d_of<vxl_byte> im(40, 30);
  for (unsigned j = 0; j < 30; ++j)
    for (unsigned i = 0; i < 40; ++i)
      im.image()(i, j) = vxl_byte(i + 3 * j);
  return im;
}

//: A merged sampler configured from block and bound to region.
std::unique_ptr<zelk_merged_sampler> merged_from(const std::string& block, zelk_region_to_sample& region,
                                                 bool& ok, std::string& err)
{
  std::unique_ptr<zelk_merged_sampler> m(new zelk_merged_sampler);
  // The region is set before the block is read, because members made from the block are bound to
  // it. The death test below shows that reading a block with no region aborts.
  m->set_region(&region);
  std::istringstream is(block);
  // Messages on std::cerr are captured so tests can compare them as text.
  testing::internal::CaptureStderr();
  ok = m->init_from_stream(is, {});
  err = testing::internal::GetCapturedStderr();
  return m;
}

std::vector<std::string> member_names(const zelk_merged_sampler& m)
{
  std::vector<std::string> names;
  // is_a gives the class name of each member in order, which tests compare with the names in the
  // block.
  for (const auto& s : m.samplers())
    names.push_back(s->is_a());
  return names;
}

zelk_random_sampler random_of(unsigned n)
{
  zelk_random_sampler s;
  s.set_n_samples(n);
  return s;
}

std::string bytes_of(const zelk_region_sampler& s)
{
  // Collects what b_write writes, so a record can be compared byte for byte.
  return zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); });
}

//: Reads bytes into m; returns whether the stream is still good; err receives std::cerr.
bool read_into(zelk_region_sampler& m, const std::string& bytes, std::string& err)
{
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  m.b_read(is);
  err = testing::internal::GetCapturedStderr();
  // Reports the stream state after b_read, which is false once a read has failed.
  return !!is;
}

// Hand-written pieces of records (every value below 64 takes one byte).
const std::string merged_head = zelk_bytes({0x81, 0x82, 0x81, 0x81, 0x81});  // version 1, base record 1, 1, 1
// 0x80 | n puts n in one byte, as the comment above allows, so n must stay below 64.
std::string random_member(int n)
{
  return zelk_string_bytes("zelk_random_sampler") + zelk_bytes({0x81, 0x82, 0x81, 0x81, 0x81, 0x80 | n});
}

//: The record of depth merged samplers nested in one another, the innermost without members.
std::string nested_record(unsigned depth)
{
  // The innermost record is the one an empty merged sampler writes, as the record test below
  // checks. Each further level wraps the record so far as the one member of a list, with its form
  // flag and class name. Depth 1 gives only the innermost; depth 3 adds two wraps.
  std::string rec = merged_head + zelk_bytes({0x82, 0x80});
  for (unsigned d = 1; d < depth; ++d)
    rec = merged_head + zelk_bytes({0x82, 0x81, 0x00}) + zelk_string_bytes("zelk_merged_sampler") + rec;
  return rec;
}
} // namespace

TEST(zelk_merged_sampler, an_empty_block_gives_no_members_and_samples_nothing)
{
  zelk_register_once();
  rectangle_region r;
  // The three blocks are empty braces, braces around a comment and blank lines, and braces with
  // extra spaces.
  for (const char* block : {"{}", "{\n  // nothing here\n\n}\n", "  {   }"})
  {
    bool ok = false;
    std::string err;
    const std::unique_ptr<zelk_merged_sampler> m = merged_from(block, r.region, ok, err);
    EXPECT_TRUE(ok) << block;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(m->samplers().empty());
    EXPECT_EQ(m->vector_size(), 0u);
    EXPECT_EQ(m->values_per_pixel(), 0u);
    // With no members the vector size is 0, so sample1 must leave the guard at -7.
    double guard = -7.0;
    m->sample1(&guard, ramp_image(), zelk_pts(corners));
    EXPECT_EQ(guard, -7.0);
  }
}

TEST(zelk_merged_sampler, a_random_and_a_triangle_member_give_the_sum_of_their_sizes_random_first)
{
  zelk_register_once();
  rectangle_region r;
  bool ok = false;
  std::string err;
  const std::unique_ptr<zelk_merged_sampler> m =
      merged_from("{\n  sampler: zelk_random_sampler {\n    n_samples: 3\n  }\n"
                  "  // a comment between members\n"
                  "  sampler: zelk_triangle_sampler<vxl_byte> {\n    sample_interp: 0\n  }\n}\n",
                  r.region, ok, err);
  ASSERT_TRUE(ok) << err;
  EXPECT_EQ(member_names(*m), (std::vector<std::string>{"zelk_random_sampler", "zelk_triangle_sampler<vxl_byte>"}));
  for (const auto& s : m->samplers())
    EXPECT_EQ(s->region_ptr(), &r.region);
  EXPECT_EQ(m->samplers()[1]->sample_interp(), 0) << "each member read its own block";
  EXPECT_EQ(m->sample_interp(), 1) << "the merged sampler's own settings are not set by its block";
  // More than 100 pixels makes sure the triangle member contributes most of the vector.
  const unsigned n = r.region.n_pixels();
  ASSERT_GT(n, 100u);
  EXPECT_EQ(m->vector_size(), 3u + n);
  EXPECT_EQ(m->values_per_pixel(), 2u);

  const fenk_image_2d_of<vxl_byte> im = ramp_image();
  std::vector<vgl_point_2d<double>> at = corners;
  for (vgl_point_2d<double>& p : at)
    p.set(p.x() * 1.5 + 7.0, p.y() * 1.5 + 4.0);
  const trov_points_2d pts = zelk_pts(at);
  vnl_vector<double> v;
  m->sample(v, im, pts);
  ASSERT_EQ(v.size(), 3u + n);
  std::vector<double> head(v.begin(), v.begin() + 3);
  // The random member's three values are 0, 1/3 and 2/3 in some order, so they are sorted before
  // comparing.
  std::sort(head.begin(), head.end());
  EXPECT_EQ(head, (std::vector<double>{0.0, 1.0 / 3.0, 2.0 / 3.0}));

  // A triangle sampler set up alone with the same interpolation and region gives what the merged
  // vector should hold after the three random values.
  zelk_triangle_sampler<vxl_byte> alone;
  alone.set_sample_interp(0);
  alone.set_region(&r.region);
  vnl_vector<double> t;
  alone.sample(t, im, pts);
  EXPECT_EQ(std::vector<double>(v.begin() + 3, v.end()), std::vector<double>(t.begin(), t.end()));
}

TEST(zelk_merged_sampler, samples_the_planes_its_members_sample_and_no_image_when_they_differ)
{
  zelk_register_once();
  const std::string tri1 = "  sampler: zelk_triangle_sampler<vxl_byte> { }\n";
  const std::string tri3 = "  sampler: zelk_triangle_sampler<vxl_byte> {\n    n_default_planes: 3\n  }\n";
  const std::string grad3 = "  sampler: zelk_tri_grad_sampler<vxl_byte> {\n    n_default_planes: 3\n  }\n";
  const std::string differ =
      "has members that sample images of different numbers of planes: member 0 a zelk_triangle_sampler<vxl_byte>, "
      "which samples 1-plane images, and member 1 a zelk_tri_grad_sampler<vxl_byte>, which samples 3-plane images";
  const std::string random = "  sampler: zelk_random_sampler {\n    n_samples: 3\n  }\n";
  const unsigned none = zelk_region_sampler::no_image_planes;
  const unsigned any = zelk_region_sampler::any_image_planes;
  // Each case gives the merged sampler's own plane count, the count image_planes reports, and the
  // messages sampling_problem gives for a grey and a colour image. An empty message means the
  // image is accepted.
  const struct
  {
    const char* what;
    std::string block;   // the members, configured from text
    unsigned own_planes; // the merged sampler's own n_default_planes
    unsigned planes;     // image_planes()
    std::string grey, colour; // sampling_problem of a 1-plane and of a 3-plane byte image
  } cases[] = {
      {"no members: its own count", "{ }", 3, 3, "", ""},
      {"members of 3 planes, its own count left at 1", "{\n" + tri3 + grad3 + "}\n", 1, 3,
       "has as member 0 a zelk_triangle_sampler<vxl_byte>, which samples 3-plane images, not 1-plane images", ""},
      {"members of 1 plane, its own count set to 3", "{\n" + tri1 + tri1 + "}\n", 3, 1, "",
       "has as member 0 a zelk_triangle_sampler<vxl_byte>, which samples 1-plane images, not 3-plane images"},
      {"members that differ", "{\n" + tri1 + grad3 + "}\n", 1, none, differ, differ},
      {"a member whose members differ", "{\n  sampler: zelk_merged_sampler {\n" + tri1 + grad3 + "}\n}\n", 1, none,
       "has as member 0 a zelk_merged_sampler, which " + differ,
       "has as member 0 a zelk_merged_sampler, which " + differ},
      // A random member's values do not depend on the image: it leaves the count to the others.
      {"a random member and members of 3 planes", "{\n" + random + tri3 + grad3 + "}\n", 1, 3,
       "has as member 1 a zelk_triangle_sampler<vxl_byte>, which samples 3-plane images, not 1-plane images", ""},
      {"random members alone", "{\n" + random + random + "}\n", 3, any, "", ""},
      {"a random member between members that differ", "{\n" + tri1 + random + grad3 + "}\n", 1, none,
       "has members that sample images of different numbers of planes: member 0 a zelk_triangle_sampler<vxl_byte>, "
       "which samples 1-plane images, and member 2 a zelk_tri_grad_sampler<vxl_byte>, which samples 3-plane images",
       "has members that sample images of different numbers of planes: member 0 a zelk_triangle_sampler<vxl_byte>, "
       "which samples 1-plane images, and member 2 a zelk_tri_grad_sampler<vxl_byte>, which samples 3-plane images"},
  };
  const fenk_image_2d_of<vxl_byte> grey(40, 30, 1), colour(40, 30, 3);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    rectangle_region r;
    bool ok = false;
    std::string err;
    const std::unique_ptr<zelk_merged_sampler> m = merged_from(c.block, r.region, ok, err);
    ASSERT_TRUE(ok) << err;
    // The block does not set the merged sampler's own count, so it is set here after reading.
    m->set_n_default_planes(c.own_planes);
    EXPECT_EQ(m->image_planes(), c.planes);
    EXPECT_EQ(m->sampling_problem(grey), c.grey);
    EXPECT_EQ(m->sampling_problem(colour), c.colour);
    // A copy, as a model holds it, judges alike.
    const std::unique_ptr<zelk_region_sampler> copy(m->clone());
    EXPECT_EQ(copy->image_planes(), c.planes);
    EXPECT_EQ(copy->sampling_problem(colour), c.colour);
  }
  // The members' count is what the merged sampler samples: sampled with 3-plane images, members of
  // 3 planes fill the whole vector.
  rectangle_region r;
  bool ok = false;
  std::string err;
  const std::unique_ptr<zelk_merged_sampler> m = merged_from("{\n" + tri3 + tri3 + "}\n", r.region, ok, err);
  ASSERT_TRUE(ok) << err;
  // Each member of 3 planes gives 3 values per pixel, so two of them give 6n.
  EXPECT_EQ(m->vector_size(), 6 * r.region.n_pixels());
  vnl_vector<double> v;
  m->sample(v, colour, zelk_pts(corners));
  EXPECT_EQ(v.size(), 6 * r.region.n_pixels());
}

TEST(zelk_merged_sampler, configuration_failures)
{
  zelk_register_once();
  rectangle_region r;
  const struct
  {
    const char* block;
    const char* message;
    std::size_t members;
  } cases[] = {
      {"{\n  sample_interp: 0\n}\n",
       "ERROR: zelk_merged_sampler::init_from_stream :\nUnexpected label \"sample_interp:\" in control file\n", 0},
      {"{\n  sampler: zelk_random_sampler {\n    n_samples: 2\n  }\n  samplers: zelk_random_sampler { }\n}\n",
       "ERROR: zelk_merged_sampler::init_from_stream :\nUnexpected label \"samplers:\" in control file\n", 1},
      {"{ sampler: zelk_random_sampler { }\n  sampler: zelk_no_such_sampler { } }",
       "WARNING: zelk_region_to_sample::config_new_region()\n", 1},
      {"{\n  sampler: zelk_random_sampler {\n    n_samples: 2\n    colour: red\n  }\n}\n",
       "ERROR: zelk_random_sampler::init_from_stream :\n", 0},
      // A member that needs a region of another class refuses to be bound to this one.
      {"{ sampler: zelk_points_sampler_byte { } }",
       "ERROR: zelk_points_sampler_byte::init_from_stream :\n"
       "The region must be a zelk_points_to_sample, not a zelk_triangles_to_sample\n",
       0},
  };
  for (const auto& c : cases)
  {
    // ok starts true, which shows that the failure clears it.
    bool ok = true;
    std::string err;
    const std::unique_ptr<zelk_merged_sampler> m = merged_from(c.block, r.region, ok, err);
    EXPECT_FALSE(ok) << c.block;
    // Only the start of each message is compared, so text that follows it does not matter.
    EXPECT_EQ(err.substr(0, std::string(c.message).size()), c.message) << err;
    // The count is of members read before the failing one. In the first case that is 0, because
    // the bad label comes before any member.
    EXPECT_EQ(m->samplers().size(), c.members) << "members read before the failure stay";
  }
}

TEST(zelk_merged_sampler, members_are_appended_to_those_held)
{
  zelk_register_once();
  rectangle_region r;
  bool ok = false;
  std::string err;
  std::unique_ptr<zelk_merged_sampler> m = merged_from("{\n  sampler: zelk_random_sampler {\n    n_samples: 2\n  }\n}\n", r.region, ok, err);
  std::istringstream more("{\n  sampler: zelk_random_sampler {\n    n_samples: 5\n  }\n}\n");
  // A second block appends to the members already held, giving 2 + 5 = 7 values.
  ASSERT_TRUE(m->init_from_stream(more, {}));
  EXPECT_EQ(m->samplers().size(), 2u);
  EXPECT_EQ(m->vector_size(), 7u);
}

TEST(zelk_merged_sampler, a_clone_keeps_working_members_of_its_own)
{
  zelk_register_once();
  rectangle_region r;
  bool ok = false;
  std::string err;
  std::unique_ptr<zelk_merged_sampler> m = merged_from(
      "{\n  sampler: zelk_random_sampler {\n    n_samples: 4\n  }\n  sampler: zelk_triangle_sampler<float> { }\n}\n",
      r.region, ok, err);
  ASSERT_TRUE(ok) << err;
  // A merged sampler's own setting, checked below to be copied into the clone.
  m->set_warp_interp(0);
  std::unique_ptr<zelk_region_sampler> c(m->clone());
  const zelk_region_sampler* first = m->samplers()[0].get();
  // The original and its members are destroyed here. The clone still samples below, which shows
  // that it owns members of its own.
  m.reset();
  zelk_merged_sampler& clone = static_cast<zelk_merged_sampler&>(*c);
  EXPECT_EQ(clone.warp_interp(), 0);
  ASSERT_EQ(clone.samplers().size(), 2u);
  EXPECT_NE(clone.samplers()[0].get(), first);
  fenk_image_2d_of<float> im(30, 30);
  // Every pixel is 2, so the triangle member's last value must be 2.0.
  im.image().fill(2.0f);
  vnl_vector<double> v;
  clone.sample(v, im, zelk_pts(corners));
  EXPECT_EQ(v.size(), 4u + r.region.n_pixels());
  EXPECT_EQ(v[v.size() - 1], 2.0);
}

TEST(zelk_merged_sampler, binding_reaches_every_member)
{
  rectangle_region r1, r2;
  zelk_merged_sampler m;
  m.add_sampler(random_of(2));
  // A member added before any region is set has no region.
  EXPECT_EQ(m.samplers()[0]->region_ptr(), nullptr);
  // Setting the region rebinds members already held.
  m.set_region(&r1.region);
  m.add_sampler(zelk_triangle_sampler<float>());
  EXPECT_EQ(m.samplers()[0]->region_ptr(), &r1.region);
  EXPECT_EQ(m.samplers()[1]->region_ptr(), &r1.region) << "an added member samples the merged sampler's region";
  // A region that takes the merged sampler binds the copy and all its members to itself.
  r2.region.set_sampler(m);
  const zelk_merged_sampler& held = static_cast<const zelk_merged_sampler&>(*r2.region.sampler());
  EXPECT_EQ(held.region_ptr(), &r2.region);
  for (const auto& s : held.samplers())
    EXPECT_EQ(s->region_ptr(), &r2.region);
}

TEST(zelk_merged_sampler, reconstruction_and_the_default_image_are_the_first_members)
{
  zelk_merged_sampler m;
  m.add_sampler(random_of(2));
  m.add_sampler(random_of(3));
  fenk_image_2d_of<vxl_byte> im;
  // Five values, one for each of the 2 + 3 random values.
  const double v[5] = {0, 0, 0, 0, 0};
  testing::internal::CaptureStderr();
  m.clearDefault(im);
  m.reconstructDefault1(im, v);
  m.reconstruct1(im, v, trov_points_2d());
  // Unlike the three calls above, subSample1 is not passed on to the first member, and reports
  // itself as not implemented.
  m.subSample1(nullptr, {0}, im, trov_points_2d());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelk_random_sampler::clearDefault() Not implemented. Sorry.\n"
            "zelk_random_sampler::reconstructDefault1() Not implemented. Sorry.\n"
            "zelk_random_sampler::reconstruct1() Not implemented. Sorry.\n"
            "zelk_merged_sampler::subSample1() Not implemented. Sorry.\n");
}

TEST(zelk_merged_sampler_death, misuse_aborts_with_a_message)
{
  zelk_merged_sampler empty;
  fenk_image_2d_of<vxl_byte> im;
  const double v[1] = {0};
  // With no members there is no first member to pass these calls to, so each aborts with a
  // message.
  EXPECT_DEATH(empty.clearDefault(im), "ERROR: zelk_merged_sampler::clearDefault\nNo samplers to use.");
  EXPECT_DEATH(empty.reconstructDefault1(im, v), "ERROR: zelk_merged_sampler::reconstructDefault1\nNo samplers to use.");
  EXPECT_DEATH(empty.reconstruct1(im, v, trov_points_2d()),
               "ERROR: zelk_merged_sampler::reconstruct1\nNo samplers to use.");
  // No region was set on this sampler, so binding the member made from the block aborts.
  EXPECT_DEATH(
      {
        std::istringstream is("{ sampler: zelk_random_sampler { } }");
        empty.init_from_stream(is, {});
      },
      "zelk_region_sampler::region\\(\\) No object defined.");
  // Members whose sizes add up beyond what a texture vector can hold.
  zelk_merged_sampler huge;
  // Three hundred members of the largest size add up past what the size check in vector_size
  // allows.
  for (int i = 0; i < 300; ++i)
    huge.add_sampler(random_of(zelk_random_sampler::max_n_samples));
  EXPECT_DEATH(huge.vector_size(), "zelk_merged_sampler::vector_size\\(\\) The members' vector sizes add up to");
}

TEST(zelk_merged_sampler, record_written_by_hand_and_read_through_the_loader)
{
  zelk_register_once();
  zelk_merged_sampler m;
  m.set_sample_interp(0);
  m.set_n_default_planes(3);
  m.add_sampler(random_of(5));
  // This is the hand-written record of m: its base settings with sample_interp 0 and 3 default
  // planes, then a list of one member and the random member.
  const std::string rec = zelk_bytes({0x81, 0x82, 0x80, 0x81, 0x83, 0x82, 0x81, 0x00}) + random_member(5);
  EXPECT_EQ(bytes_of(m), rec);
  // An empty list is written without the form flag that follows the count when there are members.
  EXPECT_EQ(bytes_of(zelk_merged_sampler()), merged_head + zelk_bytes({0x82, 0x80})) << "no flag without members";

  // The class name before the record lets vsl_b_read pick the class through the loader.
  std::istringstream iss(zelk_stream_with(zelk_string_bytes("zelk_merged_sampler") + rec));
  vsl_b_istream is(&iss);
  zelk_region_sampler* p = nullptr;
  vsl_b_read(is, p);
  ASSERT_TRUE(!!is);
  ASSERT_NE(p, nullptr);
  const zelk_merged_sampler& read = dynamic_cast<const zelk_merged_sampler&>(*p);
  EXPECT_EQ(read.sample_interp(), 0);
  EXPECT_EQ(read.n_default_planes(), 3u);
  EXPECT_EQ(member_names(read), std::vector<std::string>{"zelk_random_sampler"});
  EXPECT_EQ(read.vector_size(), 5u);
  // Writing the sampler read back gives the same bytes again.
  EXPECT_EQ(bytes_of(read), rec);
  delete p;
}

TEST(zelk_merged_sampler, a_stored_list_replaces_the_members_held)
{
  zelk_register_once();
  zelk_merged_sampler stored;
  for (unsigned n : {1u, 2u, 3u})
    stored.add_sampler(random_of(n));
  zelk_merged_sampler m;
  for (int i = 0; i < 5; ++i)
    m.add_sampler(random_of(9));
  std::string err;
  // Reading replaces the five members held with the three stored, giving 1 + 2 + 3 = 6 values.
  ASSERT_TRUE(read_into(m, bytes_of(stored), err)) << err;
  EXPECT_EQ(m.samplers().size(), 3u);
  EXPECT_EQ(m.vector_size(), 6u);

  // A list of version 1: the count, then the members with no form flag.
  const std::string old_list = merged_head + zelk_bytes({0x81, 0x82}) + random_member(2) + random_member(4);
  // A version 1 list has no form flag and gives members of 2 and 4 values, again 6 in all.
  ASSERT_TRUE(read_into(m, old_list, err)) << err;
  // Reading a version 1 list may print a deprecation notice from vsl, which is allowed here.
  EXPECT_TRUE(err.empty() || err == "Function vsl_b_read_block_old() is deprecated.\n") << err;
  EXPECT_EQ(m.vector_size(), 6u);
  EXPECT_EQ(m.samplers().size(), 2u);
}

TEST(zelk_merged_sampler, bad_records_leave_the_sampler_unchanged)
{
  zelk_register_once();
  const struct
  {
    std::string bytes;
    const char* message;
  } cases[] = {
      {zelk_bytes({0x82}) + merged_head.substr(1) + zelk_bytes({0x82, 0x80}),
       "I/O ERROR: vsl_b_read(vsl_b_istream&, zelk_merged_sampler&) \n           Unknown version number 2\n"},
      {merged_head + zelk_bytes({0x83, 0x81, 0x00}) + random_member(1),
       "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n           Unknown version number 3\n"},
      {merged_head + zelk_bytes({0x82, 0x81, 0x01}) + random_member(1),
       "I/O ERROR: vsl_block_binary_read()\n"
       "           Data was saved using specialised fast form and is being loaded\n"
       "           using unspecialised slow form.\n\n"},
      {merged_head + zelk_bytes({0x82, 0x82, 0x00}) + random_member(1) + zelk_string_bytes("zelk_no_such_sampler"),
       "\n I/O ERROR: vsl_binary_loader<zelk_region_sampler>::load_object: class name <zelk_no_such_sampler>"},
      {merged_head + zelk_bytes({0x82, 0x81, 0x00}) + zelk_string_bytes("VSL_NULL_PTR"),
       "I/O ERROR: vsl_b_read(vsl_b_istream&, zelk_merged_sampler&) \n           Member 0 is a null sampler\n"},
      // More members than the stream could hold.
      {merged_head + zelk_bytes({0x82, 0x7F, 0x7F, 0x7F, 0x81, 0x00}) + random_member(1),
       "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n           Stored length"},
      // Ends within the second member.
      {merged_head + zelk_bytes({0x82, 0x82, 0x00}) + random_member(1) + random_member(1).substr(0, 22), ""},
  };
  // A fresh sampler for each case holds 7 + 8 = 15 values and sample_interp 1. After the failed
  // read all three must be unchanged.
  for (const auto& c : cases)
  {
    zelk_merged_sampler m;
    m.add_sampler(random_of(7));
    m.add_sampler(random_of(8));
    std::string err;
    EXPECT_FALSE(read_into(m, c.bytes, err)) << c.message;
    // The last case has an empty message, so for it only the failure and the unchanged state are
    // checked.
    EXPECT_EQ(err.substr(0, std::string(c.message).size()), c.message) << err;
    EXPECT_EQ(m.samplers().size(), 2u) << c.message;
    EXPECT_EQ(m.vector_size(), 15u) << c.message;
    EXPECT_EQ(m.sample_interp(), 1) << c.message;
  }
}

TEST(zelk_merged_sampler, nesting_is_bounded_in_records_and_in_blocks)
{
  zelk_register_once();
  zelk_merged_sampler m;
  std::string err;
  // Exactly max_nesting levels read, and the outer sampler holds its one nested member.
  EXPECT_TRUE(read_into(m, nested_record(zelk_merged_sampler::max_nesting), err)) << err;
  EXPECT_EQ(m.samplers().size(), 1u);

  zelk_merged_sampler deep;
  // One level more fails, and the sampler is left with no members.
  EXPECT_FALSE(read_into(deep, nested_record(zelk_merged_sampler::max_nesting + 1), err));
  EXPECT_NE(err.find("Merged samplers nested more than 32 deep"), std::string::npos) << err;
  EXPECT_TRUE(deep.samplers().empty());

  // The same bound for blocks that name merged samplers inside merged samplers.
  rectangle_region r;
  std::string block = "{ }";
  for (unsigned d = 1; d <= zelk_merged_sampler::max_nesting; ++d)
    block = "{ sampler: zelk_merged_sampler " + block + " }";
  bool ok = false;
  std::unique_ptr<zelk_merged_sampler> outer = merged_from(block, r.region, ok, err);
  EXPECT_FALSE(ok);
  EXPECT_NE(err.find("Merged samplers nested more than 32 deep"), std::string::npos) << err;
  // Dropping the outermost wrapper leaves the inner block followed by " }", which is max_nesting
  // levels deep and is accepted.
  outer = merged_from(block.substr(std::string("{ sampler: zelk_merged_sampler ").size()), r.region, ok, err);
  EXPECT_TRUE(ok) << err;
}

TEST(zelk_merged_sampler, summary_lists_the_first_five_members)
{
  zelk_merged_sampler m;
  for (unsigned n = 1; n <= 6; ++n)
    m.add_sampler(random_of(n));
  std::ostringstream os;
  m.print_summary(os);
  EXPECT_EQ(os.str(),
            "\nSample  Interp: 1\nWarp    Interp: 1\nDefault Planes: 1\n"
            "Vector length: 6\n"
            " 0: zelk_random_sampler: n_samples: 1\n"
            " 1: zelk_random_sampler: n_samples: 2\n"
            " 2: zelk_random_sampler: n_samples: 3\n"
            " 3: zelk_random_sampler: n_samples: 4\n"
            " 4: zelk_random_sampler: n_samples: 5\n"
            " ...\n");
}
