// The settings, property keys, length checks, record and loader shared by every sampler.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>

#include "zelk_test_stubs.h"
#include "zelk_test_util.h"

namespace
{
// One property-block case: whether init_from_stream should accept it, and the three base settings
// expected afterwards.
struct props_case
{
  const char* block;
  bool ok;
  int sample_interp;
  int warp_interp;
  unsigned n_planes;
};

// Does not capture stderr itself, so that each test can decide whether to check what was printed.
bool configure(zelk_region_sampler& s, const std::string& block, const ozb_read_props_type& extra = {})
{
  std::istringstream is(block);
  return s.init_from_stream(is, extra);
}
} // namespace

TEST(zelk_region_sampler, defaults)
{
  zelk_stub_sampler s;
  EXPECT_EQ(s.sample_interp(), 1);
  EXPECT_EQ(s.warp_interp(), 1);
  EXPECT_EQ(s.n_default_planes(), 1u);
  // A new sampler is bound to no region.
  EXPECT_EQ(s.region_ptr(), nullptr);
}

TEST(zelk_region_sampler, common_keys_of_a_property_block)
{
  // "abc" gives 0 planes and "2x" gives 2. The largest plane count accepted is 1024, while -1,
  // 1025 and 99999999999 are refused. In the last case, sample_interp 7 stays applied because it
  // was read before the refused key.
  const props_case cases[] = {
      {"{\n  sample_interp: 0\n  n_default_planes: 3\n}\n", true, 0, 1, 3},
      {"{\n  warp_interp: 0\n}\n", true, 1, 0, 1},
      {"{\n  n_default_planes: abc\n}\n", true, 1, 1, 0},
      {"{\n  n_default_planes: 1024\n}\n", true, 1, 1, 1024},
      {"{\n  sample_interp: 2x\n  warp_interp: -3\n}\n", true, 2, -3, 1},
      {"{\n}\n", true, 1, 1, 1},
      // A plane count that would wrap round or size every vector beyond reason is refused; the
      // keys read before it stay applied.
      {"{\n  n_default_planes: -1\n}\n", false, 1, 1, 1},
      {"{\n  n_default_planes: 1025\n}\n", false, 1, 1, 1},
      {"{\n  sample_interp: 7\n  n_default_planes: 99999999999\n}\n", false, 7, 1, 1},
  };
  for (const props_case& c : cases)
  {
    // Each case uses a new stub, so every case starts from the defaults 1, 1 and 1.
    zelk_stub_sampler s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(configure(s, c.block), c.ok) << c.block;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.sample_interp(), c.sample_interp) << c.block;
    EXPECT_EQ(s.warp_interp(), c.warp_interp) << c.block;
    EXPECT_EQ(s.n_default_planes(), c.n_planes) << c.block;
    if (c.ok)
    {
      EXPECT_EQ(err, "") << c.block;
    }
    else
    {
      EXPECT_NE(err.find("n_default_planes"), std::string::npos) << err;
    }
  }
}

TEST(zelk_region_sampler, unknown_label_is_listed_and_refused)
{
  zelk_stub_sampler s;
  testing::internal::CaptureStderr();
  // foo is unknown, so the block is refused.
  EXPECT_FALSE(configure(s, "{\n  sample_interp: 0\n  foo: 1\n}\n"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ERROR: zelk_region_sampler::init_from_stream :\n"
                      "Some unknown property labels in description \n"
                      "List of unknown properties is : \n",
                      0),
            0u)
      << err;
  std::ostringstream listed;
  ozb_read_props_print(listed, ozb_read_props_type{{"foo", "1"}});
  // The message ends with the unknown properties, printed in the same form as ozb_read_props_print
  // gives.
  EXPECT_EQ(err.substr(err.size() - listed.str().size()), listed.str());
  EXPECT_NE(listed.str().find("foo: 1"), std::string::npos);
  // What was read before the check stays applied.
  EXPECT_EQ(s.sample_interp(), 0);
}

TEST(zelk_region_sampler, extra_properties_win_and_are_never_unknown)
{
  zelk_stub_sampler s;
  // The extra value for sample_interp overrides the block's. The empty value for warp_interp wins
  // as well but counts as not given, so the default of 1 stays even though the block says 4. bar
  // is accepted without complaint.
  const ozb_read_props_type extra{{"sample_interp", "5"}, {"bar", "2"}, {"warp_interp", ""}};
  testing::internal::CaptureStderr();
  EXPECT_TRUE(configure(s, "{\n  sample_interp: 0\n  warp_interp: 4\n}\n", extra));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.sample_interp(), 5);
  // The caller's empty value wins and counts as not given.
  EXPECT_EQ(s.warp_interp(), 1);
}

TEST(zelk_region_sampler, entry_points_size_the_vectors)
{
  zelk_stub_region r;
  r.n = 4;
  zelk_stub_sampler s;
  s.set_n_default_planes(3);
  s.set_region(&r);
  // The expected size is written as 4 × 2 × 3, where 4 is the value set into r.n and 3 is the
  // plane count.
  EXPECT_EQ(s.vector_size(), 4u * 2u * 3u);

  fenk_image_2d_of<vxl_byte> im;
  trov_points_2d pts;
  vnl_vector<double> v(5, -1.0);
  // sample resizes v from 5 to the vector size and fills it through sample1.
  s.sample(v, im, pts);
  ASSERT_EQ(v.size(), 24u);
  EXPECT_EQ(v[23], 23.0);

  vnl_vector<double> sub;
  testing::internal::CaptureStderr();
  // With two indices, sub is sized to 2 × 2 × 3. subSample forwards to subSample1, which the stub
  // reports it does not implement.
  s.subSample(sub, std::vector<int>{0, 2}, im, pts);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_stub_sampler::subSample1() Not implemented. Sorry.\n");
  EXPECT_EQ(sub.size(), 2u * 2u * 3u);

  s.reconstructDefault(im, vnl_vector<double>(24, 0.0));
  s.reconstruct(im, vnl_vector<double>(24, 0.0), pts);
  // Each public entry point forwards to its "1" counterpart once, in the order the calls were
  // made.
  const std::vector<std::string> expected{"sample1", "subSample1", "reconstructDefault1", "reconstruct1"};
  EXPECT_EQ(s.calls, expected);
}

TEST(zelk_region_sampler_death, wrong_lengths_and_missing_region_abort)
{
  zelk_stub_region r;
  zelk_stub_sampler s;
  s.set_region(&r);
  fenk_image_2d_of<vxl_byte> im;
  trov_points_2d pts;
  // The reconstruct entry points check the vector length against vector_size and abort with both
  // lengths in the message.
  EXPECT_DEATH(s.reconstruct(im, vnl_vector<double>(7, 0.0), pts),
               "zelk_region_sampler::reconstruct : Vector wrong length\nExpected 8 got 7");
  EXPECT_DEATH(s.reconstructDefault(im, vnl_vector<double>(9, 0.0)),
               "zelk_region_sampler::reconstructDefault : Vector wrong length\nExpected 8 got 9");
  zelk_stub_sampler unbound;
  // The pattern is a regular expression, so the brackets are escaped. vector_size on an unbound
  // sampler aborts.
  EXPECT_DEATH(unbound.vector_size(), "zelk_region_sampler::region\\(\\) No object defined.");
}

TEST(zelk_region_sampler, base_record_bytes)
{
  zelk_stub_sampler s;
  s.set_sample_interp(0);
  s.set_warp_interp(-1);
  s.set_n_default_planes(3);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); });
  // short 2, int 0, int -1, unsigned 3.
  EXPECT_EQ(bytes, zelk_bytes({0x82, 0x80, 0xFF, 0x83}));

  zelk_stub_sampler t;
  // A round trip through b_read restores all three written settings, including a negative
  // warp_interp.
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream is(&iss);
  t.b_read(is);
  EXPECT_TRUE(!!is);
  EXPECT_EQ(t.sample_interp(), 0);
  EXPECT_EQ(t.warp_interp(), -1);
  EXPECT_EQ(t.n_default_planes(), 3u);
}

TEST(zelk_region_sampler, version_1_base_record_has_one_plane)
{
  zelk_stub_sampler s;
  s.set_n_default_planes(4);
  // A version 1 record has no plane count, so reading it sets the planes to 1 even though 4 was
  // set beforehand.
  std::istringstream iss(zelk_stream_with(zelk_bytes({0x81, 0x82, 0x80})));
  vsl_b_istream is(&iss);
  s.b_read(is);
  EXPECT_TRUE(!!is);
  EXPECT_EQ(s.sample_interp(), 2);
  EXPECT_EQ(s.warp_interp(), 0);
  EXPECT_EQ(s.n_default_planes(), 1u);
}

TEST(zelk_region_sampler, damaged_base_records_leave_the_sampler_as_it_was)
{
  const std::string records[] = {
      zelk_bytes({0x82, 0x80, 0x80, 0x08, 0xA7}),  // 5000 planes
      zelk_bytes({0x82, 0x80, 0x80}),              // truncated
  };
  // The plane count of 5000 is over the 1024 limit, and the truncated record lacks its plane
  // count. In both cases the stream must fail and neither setting may change.
  for (const std::string& r : records)
  {
    zelk_stub_sampler s;
    s.set_sample_interp(3);
    testing::internal::CaptureStderr();
    std::istringstream iss(zelk_stream_with(r));
    vsl_b_istream is(&iss);
    s.b_read(is);
    // The message is captured only to keep it off the test output. Its text is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(!!is);
    EXPECT_EQ(s.sample_interp(), 3);
    EXPECT_EQ(s.n_default_planes(), 1u);
  }
}

TEST(zelk_region_sampler, unknown_base_version_is_reported_and_leaves_the_sampler)
{
  zelk_stub_sampler s;
  s.set_n_default_planes(3);
  std::istringstream iss(zelk_stream_with(zelk_bytes({0x83, 0x80, 0x80, 0x81})));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  s.b_read(is);
  // An unknown version prints this message, sets badbit, and leaves the plane count at 3.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk_region_sampler::b_read() Unexpected version number 3\n");
  EXPECT_TRUE(is.is().bad());
  EXPECT_EQ(s.n_default_planes(), 3u);
}

TEST(zelk_region_sampler, summary_and_stream_output)
{
  zelk_stub_sampler s;
  s.set_n_default_planes(3);
  std::ostringstream os;
  s.print_summary(os);
  // The summary begins with a newline and prints one setting per line.
  EXPECT_EQ(os.str(), "\nSample  Interp: 1\nWarp    Interp: 1\nDefault Planes: 3\n");
  std::ostringstream none;
  // A null pointer prints a fixed message instead of being dereferenced.
  none << static_cast<const zelk_region_sampler*>(nullptr);
  EXPECT_EQ(none.str(), "No zelk_region_sampler defined.");
  std::ostringstream named;
  named << static_cast<const zelk_region_sampler*>(&s);
  EXPECT_EQ(named.str().rfind("zelk_stub_sampler: \n", 0), 0u);
}

TEST(zelk_region_sampler, pointer_records_through_the_loader)
{
  // Registers the stub with the binary loader, so that a pointer record naming zelk_stub_sampler
  // can be turned back into an object.
  vsl_add_to_binary_loader(zelk_stub_sampler());
  zelk_stub_sampler s;
  s.set_warp_interp(0);
  std::ostringstream oss;
  {
    vsl_b_ostream os(&oss);
    vsl_b_write(os, static_cast<const zelk_region_sampler*>(&s));
    // A null pointer is written as well, to check that it reads back as null.
    vsl_b_write(os, static_cast<const zelk_region_sampler*>(nullptr));
  }
  std::istringstream iss(oss.str());
  vsl_b_istream is(&iss);
  zelk_region_sampler* p = nullptr;
  // q starts non-null, so the test can see that reading the null record sets it to null.
  zelk_region_sampler* q = new zelk_stub_sampler;
  vsl_b_read(is, p);
  vsl_b_read(is, q);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->is_a(), "zelk_stub_sampler");
  EXPECT_EQ(p->warp_interp(), 0);
  // The record carries the settings but not the region binding.
  EXPECT_EQ(p->region_ptr(), nullptr);
  EXPECT_EQ(q, nullptr);
  delete p;

  // An unknown class name: the loader's message, a bad stream and a null pointer.
  std::istringstream bad(zelk_stream_with(zelk_string_bytes("no_such_sampler")));
  vsl_b_istream bis(&bad);
  zelk_region_sampler* r = new zelk_stub_sampler;
  testing::internal::CaptureStderr();
  vsl_b_read(bis, r);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, nullptr);
  EXPECT_FALSE(!!bis);
  EXPECT_NE(err.find("vsl_binary_loader<zelk_region_sampler>::load_object: class name <no_such_sampler> not in "
                     "list of loaders"),
            std::string::npos)
      << err;
}
