// vpl_sleep through a replaceable function, and vpl_unlink.
#include <cstdio>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <vpl/vpl.h>

namespace
{
// Each argument passed to fake_sleep is appended here, so the test can check which calls reached
// the installed function and in what order.
std::vector<unsigned> sleep_calls;
unsigned fake_sleep(unsigned s)
{
  sleep_calls.push_back(s);
  return 0;
}
unsigned other_sleep(unsigned) { return 42; }
} // namespace

TEST(vpl, sleep_function_is_replaceable)
{
  sleep_calls.clear();
  vpl_set_sleep_function(&fake_sleep);
  EXPECT_EQ(vpl_sleep(3), 0u);
  EXPECT_EQ(vpl_sleep(0), 0u);
  EXPECT_EQ(sleep_calls, (std::vector<unsigned>{3, 0}));
  // Installing a function returns the one it replaces, which here is fake_sleep.
  EXPECT_EQ(vpl_set_sleep_function(&other_sleep), &fake_sleep);
  EXPECT_EQ(vpl_sleep(1), 42u);
  vpl_set_sleep_function(nullptr); // the real sleep again
  // With null installed the real sleep is used again: zero seconds returns 0, and sleep_calls
  // keeps its two entries because fake_sleep is no longer called.
  EXPECT_EQ(vpl_sleep(0), 0u);
  EXPECT_EQ(sleep_calls.size(), 2u);
}

TEST(vpl, unlink)
{
  const char* path = "vpl_unlink_test.txt";
  std::ofstream(path) << "x";
  EXPECT_EQ(vpl_unlink(path), 0);
  EXPECT_FALSE(std::ifstream(path).good());
  EXPECT_EQ(vpl_unlink(path), -1);
}
