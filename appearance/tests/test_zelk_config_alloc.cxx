// Sampler configurations read while memory runs out at one allocation after another: a sampler's
// class name, or a label, too long for a string's own room allocates as it is read. Each run gives
// what a run with memory enough gives (the region, or the report of a name or label that is not
// known) or std::bad_alloc - never an empty name reported as unknown, never a merged sampler whose
// block seems to end early.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include "zelk_merged_sampler.h"
#include "zelk_named_test_util.h"
#include "zelk_test_util.h"
#include "zelk_triangles_to_sample.h"

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;

namespace
{
//: The region's sampler: its class and record, or "null".
std::string describe(const zelk_region_to_sample* r)
{
  if (r == nullptr)
    return "null";
  if (r->sampler() == nullptr)
    return "no sampler";
  const zelk_region_sampler& s = *r->sampler();
  return s.is_a() + ":" + zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); });
}

class sampler_texts : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(sampler_texts, a_sampler_name_read_short_of_memory_is_lack_of_memory)
{
  zelk_register_once();
  const std::string text = GetParam();
  std::string normal_err;
  const std::string expected = describe(zelk_region_named(text, normal_err).get());

  const long bad_allocs = for_every_allocation([&](long n) {
    std::unique_ptr<zelk_region_to_sample> region;
    std::istringstream is(text);
    const attempt a =
        with_nth_failing(n, [&] { region.reset(zelk_region_to_sample::config_new_region(is, {}, nullptr)); });
    if (a.threw)
    {
      EXPECT_EQ(nullptr, region) << n;
      // At most the beginning of the report of a name that is not known.
      EXPECT_EQ(0u, normal_err.find(a.err)) << n << ": " << a.err;
    }
    else
    {
      EXPECT_EQ(expected, describe(region.get())) << n;
      EXPECT_EQ(normal_err, a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

INSTANTIATE_TEST_SUITE_P(texts, sampler_texts,
                         testing::Values("zelk_random_sampler {\n  n_samples: 3\n}\n",
                                         "an_unknown_sampler_of_some_length {\n}\n"));

TEST(zelk_config_alloc, a_merged_samplers_words_read_short_of_memory_are_lack_of_memory)
{
  zelk_register_once();
  zelk_triangles_to_sample region;
  region.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(0, 2, 3)});
  region.setControlPts(zelk_pts({{0, 0}, {12, 0}, {12, 10}, {0, 10}}));

  // Two members; and a member followed by a label that is not the block's.
  const std::string blocks[] = {
      "{\n  sampler: zelk_random_sampler {\n    n_samples: 3\n  }\n"
      "  sampler: zelk_random_sampler {\n    n_samples: 2\n  }\n}\n",
      "{\n  sampler: zelk_random_sampler {\n    n_samples: 3\n  }\n  an_unexpected_label_of_some_length: 1\n}\n",
  };
  for (const std::string& block : blocks)
  {
    SCOPED_TRACE(block);
    auto configure = [&](zelk_merged_sampler& m, bool& ok) {
      m.set_region(&region);
      std::istringstream is(block);
      ok = m.init_from_stream(is, {});
    };
    zelk_merged_sampler normal;
    bool normal_ok = false;
    testing::internal::CaptureStderr();
    configure(normal, normal_ok);
    const std::string normal_err = testing::internal::GetCapturedStderr();
    const std::string normal_record = zelk_record_bytes([&](vsl_b_ostream& os) { normal.b_write(os); });

    const long bad_allocs = for_every_allocation([&](long n) {
      zelk_merged_sampler m;
      bool ok = false;
      const attempt a = with_nth_failing(n, [&] { configure(m, ok); });
      if (!a.threw)
      {
        EXPECT_EQ(normal_ok, ok) << n;
        EXPECT_EQ(normal_err, a.err) << n;
        EXPECT_EQ(normal_record, zelk_record_bytes([&](vsl_b_ostream& os) { m.b_write(os); })) << n;
      }
      return a;
    });
    EXPECT_GT(bad_allocs, 0);
  }
}
