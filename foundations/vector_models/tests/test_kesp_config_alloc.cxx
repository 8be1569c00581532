// Words of a text configuration read while memory runs out at one allocation after another: a
// class name or a label too long for a string's own room allocates as it is read. Each run gives
// what a run with memory enough gives (the limiter, or the report of a name that is not known) or
// std::bad_alloc with nothing reported - never an empty name reported as unknown.

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include <kesp_n_modes.h>
#include <kesp_params_limiter.h>
#include <kesp_params_limiter_create.h>
#include <vsl/vsl_binary_io.h>

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;

namespace
{
//: The limiter's class and record, or "null".
std::string describe(const kesp_params_limiter* lim)
{
  if (lim == nullptr)
    return "null";
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    lim->b_write(bos);
  }
  return lim->is_a() + ":" + oss.str();
}

class limiter_texts : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(limiter_texts, a_class_name_read_short_of_memory_is_lack_of_memory)
{
  const std::string text = GetParam();
  testing::internal::CaptureStderr();
  const std::unique_ptr<kesp_params_limiter> normal(kesp_params_limiter_create(text));
  const std::string normal_err = testing::internal::GetCapturedStderr();
  const std::string expected = describe(normal.get());

  const long bad_allocs = for_every_allocation([&](long n) {
    std::unique_ptr<kesp_params_limiter> lim;
    const attempt a = with_nth_failing(n, [&] { lim.reset(kesp_params_limiter_create(text)); });
    if (a.threw)
    {
      EXPECT_EQ(nullptr, lim) << n;
      EXPECT_EQ("", a.err) << n;
    }
    else
    {
      EXPECT_EQ(expected, describe(lim.get())) << n;
      EXPECT_EQ(normal_err, a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

INSTANTIATE_TEST_SUITE_P(texts, limiter_texts,
                         testing::Values("kesp_ellipsoid_limits\n{\n  acceptance_prob: 0.98\n}\n",
                                         "kesp_prob_limits",
                                         "an_unknown_limiter_of_some_length\n{\n}\n"));

TEST(kesp_n_modes_alloc, a_label_read_short_of_memory_is_lack_of_memory)
{
  // A label that is not one of the block's: the usual message and false, the values before it
  // read; or std::bad_alloc with no message.
  const std::string text = "{ min: 2 an_unexpected_label_of_some_length: 3 }";
  const long bad_allocs = for_every_allocation([&](long n) {
    kesp_n_modes m;
    m.set(7, 8, 0.5);
    std::istringstream is(text);
    bool ok = true;
    const attempt a = with_nth_failing(n, [&] { ok = m.read(is); });
    if (!a.threw)
    {
      EXPECT_FALSE(ok) << n;
      EXPECT_EQ(2, m.min) << n;
      EXPECT_EQ("Unexpected label: <an_unexpected_label_of_some_length:>\n", a.err) << n;
    }
    else
    {
      EXPECT_EQ("", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}
