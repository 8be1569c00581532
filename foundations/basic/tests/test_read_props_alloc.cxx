// Memory that runs out while a property block is read: every allocation of the read failing in
// turn gives either the normal result or std::bad_alloc - never a block or a map cut short.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <string>

#include <orvane_alloc_failures.h>

#include "../ozb_parse_block.h"
#include "../ozb_read_props.h"

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;

namespace
{
// Labels and values longer than a string's own room, comment lines, a label whose colon stands
// apart, a nested block and a block after a value.
const char* const sound_block =
    "// a comment before the block\n"
    "{\n"
    "  a_rather_long_label_name: a rather long value on its line\n"
    "  // a comment inside\n"
    "  second_label_of_some_length : second value of some length\n"
    "  nested_block_label: {\n"
    "    inner_label_of_some_length: inner value of some length\n"
    "  }\n"
    "  value_with_block: kesp_box_limits_of_some_length\n"
    "  {\n"
    "    sd_limits: 3\n"
    "  }\n"
    "}\n"
    "text after the block\n";

std::string render(const ozb_read_props_type& props)
{
  std::string s;
  for (const auto& e : props)
    s += e.first + "=" + e.second + ";";
  return s;
}
} // namespace

TEST(read_props_alloc, map_read_whole_or_not_at_all)
{
  std::istringstream normal_is(sound_block);
  const std::string normal = render(ozb_read_props(normal_is));
  ASSERT_NE(std::string::npos, normal.find("value_with_block=kesp_box_limits_of_some_length\n{"));

  const long bad_allocs = for_every_allocation([&](long n) {
    std::istringstream is(sound_block);
    std::string got;
    const attempt a = with_nth_failing(n, [&] { got = render(ozb_read_props(is)); });
    if (!a.threw)
    {
      EXPECT_EQ(normal, got) << n;
      EXPECT_EQ("", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

TEST(read_props_alloc, block_cut_whole_or_not_at_all)
{
  // The block itself, after the comment line before it.
  const std::string text = std::string(sound_block).substr(std::string(sound_block).find('{'));
  std::istringstream normal_is(text);
  const std::string normal = ozb_parse_block(normal_is);
  ASSERT_NE(std::string::npos, normal.find("inner_label_of_some_length"));

  const long bad_allocs = for_every_allocation([&](long n) {
    std::istringstream is(text);
    std::string got;
    const attempt a = with_nth_failing(n, [&] { got = ozb_parse_block(is); });
    if (!a.threw)
    {
      EXPECT_EQ(normal, got) << n;
      EXPECT_EQ("", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}
