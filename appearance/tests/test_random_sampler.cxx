// The random sampler: evenly spaced values shuffled by a seeded generator, its property block,
// its record and the operations it does not provide.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>

#include "../zelk_random_sampler.h"
#include "zelk_test_util.h"

namespace
{
// Hands the sampler an empty image and an empty point set, because these tests expect its output
// not to depend on either. The result is copied into a std::vector so that EXPECT_EQ can compare
// it with values() and with literal lists.
std::vector<double> draw(zelk_random_sampler& s)
{
  const fenk_image_2d_of<vxl_byte> image;
  const trov_points_2d points;
  vnl_vector<double> v;
  s.sample(v, image, points);
  return std::vector<double>(v.begin(), v.end());
}

//: The values times n, as whole numbers: the permutation of 0 .. n-1 a sample is.
std::vector<int> permutation(const std::vector<double>& v)
{
  std::vector<int> p;
  // Adding 0.5 rounds to the nearest whole number, so a value such as 0.6 times 5, which can come
  // out just under 3, still gives 3. The scale is v.size(), so the input must hold all n values:
  // with n = 4, the value 0.75 gives 3.0 + 0.5, which truncates to 3.
  for (double d : v)
    p.push_back(int(d * double(v.size()) + 0.5));
  return p;
}

// Returned by value, so the tests rely on the sampler being copyable or movable with its values
// and generator state.
zelk_random_sampler sampler_of(unsigned n)
{
  zelk_random_sampler s;
  s.set_n_samples(n);
  return s;
}

// Captures stderr around init_from_stream so that each test can check the exact message, or that
// there is none. No extra properties are passed.
bool configure(zelk_region_sampler& s, const std::string& block, std::string& err)
{
  std::istringstream is(block);
  testing::internal::CaptureStderr();
  const bool ok = s.init_from_stream(is, {});
  err = testing::internal::GetCapturedStderr();
  return ok;
}

//: The record bytes of a random sampler: short 1; base record (short 2, sample and warp
//  interpolation, planes); n_samples. Every value here is below 64, one byte each.
std::string record(int sample_interp, int warp_interp, int planes, int n)
{
  return zelk_bytes({0x81, 0x82, 0x80 | sample_interp, 0x80 | warp_interp, 0x80 | planes, 0x80 | n});
}

// good takes the state of the binary stream after b_read, so a short or refused record shows up as
// false. err holds whatever b_read printed.
void read_record(zelk_random_sampler& s, const std::string& bytes, bool& good, std::string& err)
{
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  s.b_read(is);
  err = testing::internal::GetCapturedStderr();
  good = !!is;
}
} // namespace

TEST(zelk_random_sampler, values_are_evenly_spaced_and_every_sample_is_a_permutation_of_them)
{
  zelk_random_sampler s = sampler_of(4);
  // The vector size is n_samples itself, with no factor for planes or points.
  EXPECT_EQ(s.vector_size(), 4u);
  // Before any draw the values are i/n for i = 0 .. n-1, in ascending order.
  EXPECT_EQ(s.values(), (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
  std::vector<std::vector<int>> seen;
  for (int k = 0; k < 6; ++k)
  {
    std::vector<double> v = draw(s);
    // values() gives the order of the last draw, not the ascending order.
    EXPECT_EQ(s.values(), v) << "the sampler keeps the order it returned";
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    // With n = 4, each recorded order is a permutation of 0 .. 3.
    seen.push_back(permutation(s.values()));
  }
  std::sort(seen.begin(), seen.end());
  // Six draws out of 24 possible orders may repeat, so the test only asks for at least two
  // distinct orders.
  EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1) << "successive samples differ";
}

TEST(zelk_random_sampler, the_first_shuffles_of_the_seeded_generator)
{
  // Each shuffle continues from the previous order; the generator starts from the seed 9667566.
  zelk_random_sampler s = sampler_of(4);
  EXPECT_EQ(permutation(draw(s)), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(permutation(draw(s)), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(permutation(draw(s)), (std::vector<int>{2, 0, 1, 3}));
  // A fresh sampler starts its own sequence from the seed, whatever other samplers have drawn, so
  // its first draw is fixed for a given n.
  zelk_random_sampler t = sampler_of(8);
  EXPECT_EQ(permutation(draw(t)), (std::vector<int>{0, 6, 3, 7, 4, 5, 1, 2}));
}

TEST(zelk_random_sampler, samplers_made_alike_and_clones_draw_the_same_permutations)
{
  // Two samplers built alike follow the same sequence of shuffles.
  zelk_random_sampler a = sampler_of(10), b = sampler_of(10);
  draw(a);
  draw(b);
  // The clone is taken after one draw, so it must copy both the shuffled order and the generator
  // state to keep matching a in the loop below.
  zelk_region_sampler* c = a.clone();
  EXPECT_EQ(static_cast<zelk_random_sampler*>(c)->values(), a.values()) << "a clone keeps the shuffled order";
  for (int k = 0; k < 5; ++k)
  {
    const std::vector<double> va = draw(a);
    EXPECT_EQ(draw(b), va);
    vnl_vector<double> vc;
    c->sample(vc, fenk_image_2d_of<vxl_byte>(), trov_points_2d());
    EXPECT_EQ(std::vector<double>(vc.begin(), vc.end()), va);
  }
  // clone hands back an owning raw pointer, so the test deletes it.
  delete c;
}

TEST(zelk_random_sampler, no_samples_gives_an_empty_texture_and_writes_nothing)
{
  zelk_random_sampler s;
  // A default sampler has no samples.
  EXPECT_EQ(s.n_samples(), 0u);
  EXPECT_EQ(s.vector_size(), 0u);
  double guard = -7.0;
  // With zero samples, sample1 must not write through the pointer. The guard value shows that
  // nothing was written.
  s.sample1(&guard, fenk_image_2d_of<vxl_byte>(), trov_points_2d());
  EXPECT_EQ(guard, -7.0);
  s = sampler_of(1);
  // With one sample the only value is 0/1 = 0, and every shuffle of it is the same.
  EXPECT_EQ(draw(s), (std::vector<double>{0.0}));
}

TEST(zelk_random_sampler, the_region_plays_no_part)
{
  // Bound to nothing, the size and the samples are there all the same.
  zelk_random_sampler s = sampler_of(3);
  // No region is bound, yet vector_size works. In the base class, vector_size on an unbound
  // sampler aborts.
  EXPECT_EQ(s.region_ptr(), nullptr);
  EXPECT_EQ(s.vector_size(), 3u);
  EXPECT_EQ(draw(s).size(), 3u);
}

// The n_samples cases show how the value is parsed. "-3" and "abc" give 0, and "12abc" stops at
// the first non-digit to give 12. The largest count accepted is 16777216, which is 2^24. Any
// larger count is refused, and the previous value is kept.
TEST(zelk_random_sampler, property_block)
{
  const struct
  {
    const char* block;
    bool ok;
    unsigned n;
  } cases[] = {
      {"{\n  n_samples: 4\n}\n", true, 4},
      {"{\n  n_samples: -3\n}\n", true, 0},
      {"{\n  n_samples: 12abc\n}\n", true, 12},
      {"{\n  n_samples: abc\n}\n", true, 0},
      {"{\n  n_samples: 16777216\n}\n", true, 16777216},
      {"{\n}\n", true, 5},  // absent: unchanged
      // Counts that no texture could hold are refused, never taken as a huge allocation.
      {"{\n  n_samples: 16777217\n}\n", false, 5},
      {"{\n  n_samples: 99999999999\n}\n", false, 5},
  };
  for (const auto& c : cases)
  {
    // Every case starts from 5, so a missing key and a refused count both show up as 5.
    zelk_random_sampler s = sampler_of(5);
    std::string err;
    EXPECT_EQ(configure(s, c.block, err), c.ok) << c.block;
    EXPECT_EQ(s.n_samples(), c.n) << c.block;
    EXPECT_EQ(s.vector_size(), c.n) << c.block;
    if (c.ok)
    {
      EXPECT_EQ(err, "") << c.block;
    }
    else
    {
      // A refused count is reported under the random sampler's own error heading, followed by the
      // n_samples key.
      EXPECT_NE(err.find("ERROR: zelk_random_sampler::init_from_stream :\nn_samples: "), std::string::npos) << err;
    }
  }
}

TEST(zelk_random_sampler, property_block_common_keys_and_unknown_labels)
{
  zelk_random_sampler s;
  std::string err;
  // The base keys, sample_interp and n_default_planes, are handled alongside n_samples in the same
  // block.
  EXPECT_TRUE(configure(s, "{\n  sample_interp: 0\n  n_default_planes: 2\n  n_samples: 3\n}\n", err));
  EXPECT_EQ(s.sample_interp(), 0);
  EXPECT_EQ(s.n_default_planes(), 2u);
  EXPECT_EQ(s.vector_size(), 3u) << "the planes do not multiply the values";

  // An unknown label makes the call return false.
  EXPECT_FALSE(configure(s, "{\n  n_samples: 6\n  shuffle: yes\n}\n", err));
  // rfind with position 0 checks that err starts with this text. The double space before
  // "description" is part of the exact message.
  EXPECT_EQ(err.rfind("ERROR: zelk_random_sampler::init_from_stream :\n"
                      "Some unknown property labels in  description \n"
                      "List of unknown properties is : \n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("shuffle: yes"), std::string::npos) << err;
  // Keys are applied as they are read, so n_samples 6 stays set even though the block was refused
  // afterwards.
  EXPECT_EQ(s.n_samples(), 6u) << "what was read before the check stays";

  // The caller's extra properties win and are never unknown.
  std::istringstream is("{\n  n_samples: 2\n}\n");
  // The caller's n_samples of 7 overrides the block's 2, and the extra key "other" is not counted
  // as unknown.
  EXPECT_TRUE(s.init_from_stream(is, ozb_read_props_type{{"n_samples", "7"}, {"other", "1"}}));
  EXPECT_EQ(s.n_samples(), 7u);
}

TEST(zelk_random_sampler, record_written_by_hand)
{
  zelk_random_sampler s = sampler_of(4);
  s.set_warp_interp(0);
  s.set_n_default_planes(3);
  // sample_interp keeps its default of 1 and warp_interp was set to 0, so the record reads (1, 0,
  // 3, 4).
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); }), record(1, 0, 3, 4));

  zelk_random_sampler t;
  bool good = false;
  std::string err;
  read_record(t, record(0, 1, 2, 5), good, err);
  EXPECT_TRUE(good);
  EXPECT_EQ(err, "");
  EXPECT_EQ(t.sample_interp(), 0);
  EXPECT_EQ(t.n_default_planes(), 2u);
  // Reading n_samples 5 rebuilds the values as k/5, in ascending order.
  EXPECT_EQ(t.values(), (std::vector<double>{0.0, 0.2, 0.4, 0.6, 0.8}));

  // n_samples 200 takes two bytes of the variable-length encoding.
  const std::string two_bytes = zelk_bytes({0x81, 0x82, 0x81, 0x81, 0x81, 0x48, 0x81});
  // The same helper reads a record whose count needs more than one byte.
  read_record(t, two_bytes, good, err);
  EXPECT_TRUE(good) << err;
  EXPECT_EQ(t.n_samples(), 200u);
}

TEST(zelk_random_sampler, read_back_the_values_are_ascending_and_the_generator_goes_on)
{
  zelk_random_sampler a = sampler_of(6), b = sampler_of(6);
  // Both samplers draw twice, so their generators are at the same point in the sequence.
  draw(a);
  draw(a);
  draw(b);
  draw(b);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& os) { a.b_write(os); });
  bool good = false;
  std::string err;
  read_record(a, bytes, good, err);
  ASSERT_TRUE(good);
  // After the read, a's values are ascending again, like those of a freshly made sampler.
  EXPECT_EQ(a.values(), sampler_of(6).values());
  // set_n_samples rebuilds b's values in ascending order without touching its generator. Matching
  // draws afterwards therefore show that b_read also left a's generator where it was.
  b.set_n_samples(6);
  EXPECT_EQ(draw(a), draw(b)) << "reading leaves the generator's state";
}

TEST(zelk_random_sampler, bad_records_leave_the_sampler_unchanged)
{
  const struct
  {
    std::string bytes;
    const char* message;
  } cases[] = {
      {zelk_bytes({0x82}) + record(0, 0, 1, 3).substr(1),
       "I/O ERROR: vsl_b_read(vsl_b_istream&, zelk_random_sampler&) \n           Unknown version number 2\n"},
      // 2^24 + 1 samples: 0x01 0x00 0x00 0x88 in the variable-length encoding.
      {zelk_bytes({0x81, 0x82, 0x80, 0x80, 0x81, 0x01, 0x00, 0x00, 0x88}),
       "I/O ERROR: vsl_b_read(vsl_b_istream&, zelk_random_sampler&) \n           n_samples 16777217 is more"},
      {record(0, 0, 2, 3).substr(0, 5), ""},  // ends before n_samples
  };
  // Each case starts from a sampler that has drawn once, so its order differs from the ascending
  // order a successful read would set.
  for (const auto& c : cases)
  {
    zelk_random_sampler s = sampler_of(4);
    draw(s);
    const std::vector<double> before = s.values();
    bool good = true;
    std::string err;
    read_record(s, c.bytes, good, err);
    EXPECT_FALSE(good);
    // The truncated case expects an empty message, so any text it prints passes this check.
    EXPECT_EQ(err.substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(s.values(), before);
    // Each record carries base settings different from the defaults, and the truncated one ends
    // only after its base part. The defaults surviving shows that nothing is applied unless the
    // whole record is accepted.
    EXPECT_EQ(s.sample_interp(), 1);
    EXPECT_EQ(s.warp_interp(), 1);
    EXPECT_EQ(s.n_default_planes(), 1u);
  }
}

TEST(zelk_random_sampler, operations_it_does_not_provide_only_say_so)
{
  // Each unsupported operation prints a notice and must leave its image and its vector untouched.
  zelk_random_sampler s = sampler_of(2);
  fenk_image_2d_of<vxl_byte> image(3, 3);
  image.image().fill(9);
  const trov_points_2d points;
  double v[2] = {1.0, 2.0};
  testing::internal::CaptureStderr();
  s.clearDefault(image);
  s.subSample1(v, {0}, image, points);
  s.reconstructDefault1(image, v);
  s.reconstruct1(image, v, points);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelk_random_sampler::clearDefault() Not implemented. Sorry.\n"
            "zelk_random_sampler::subSample1() Not implemented. Sorry.\n"
            "zelk_random_sampler::reconstructDefault1() Not implemented. Sorry.\n"
            "zelk_random_sampler::reconstruct1() Not implemented. Sorry.\n");
  EXPECT_EQ(image.image()(1, 1), 9);
  EXPECT_EQ(v[0], 1.0);
}

TEST(zelk_random_sampler, summary)
{
  const zelk_random_sampler s = sampler_of(12);
  std::ostringstream os;
  // Streaming a base-class pointer prints the class name followed by the sampler's own summary.
  os << static_cast<const zelk_region_sampler*>(&s);
  EXPECT_EQ(os.str(), "zelk_random_sampler: n_samples: 12");
}
