// Memory that runs out while the training-set description is written: every allocation of the
// save failing in turn, over an earlier file. The save either writes the whole text, as with
// memory enough, or lets std::bad_alloc out and leaves the earlier file; it never writes a text
// cut short (a mode choice or a number whose own text could not grow) and never reports false.
// The text form written to a stream lets std::bad_alloc out the same way.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include <trov_shape_model_data.h>
#include "training_test_util.h"

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;
using training_test::write_file;

namespace
{
std::string read_file(const std::string& path)
{
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

//: A description whose mode choices and sampling interval need more digits than the default six,
//  so that their texts are made again at higher precisions, and whose lines outgrow a short string.
trov_shape_model_data description()
{
  write_file("source.tsf",
             "model_name: a_model_with_a_rather_long_name\n"
             "shape_modes: { min: 1 max: 20 prop: 0.98765432109876 }\n"
             "tex_modes: { min: 2 max: 30 prop: 0.1 }\n"
             "combined_modes: { min: 3 max: 40 prop: 0.333333333333333 }\n"
             "sample_int: 0.123456789\n"
             "training_set:\n{\n"
             "  a_long_points_file_name_0.pts : a_long_image_file_name_0.png\n"
             "  a_long_points_file_name_1.pts : a_long_image_file_name_1.png\n"
             "}\n");
  trov_shape_model_data d;
  EXPECT_TRUE(d.load("source.tsf"));
  return d;
}
} // namespace

TEST(writers_alloc, a_description_is_saved_whole_or_not_at_all)
{
  const trov_shape_model_data d = description();
  ASSERT_TRUE(d.save("whole.tsf"));
  const std::string whole = read_file("whole.tsf");
  ASSERT_NE(whole.find("shape_modes:  { min: 1 max: 20 prop: 0.98765432109876 } \n"), std::string::npos) << whole;
  ASSERT_NE(whole.find("sample_int: 0.123456789\n"), std::string::npos) << whole;

  const std::string earlier = "// an earlier description\nmodel_name: earlier\n";
  const long n_threw = for_every_allocation([&](long n) {
    write_file("case.tsf", earlier);
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = d.save("case.tsf"); });
    const std::string now = read_file("case.tsf");
    if (a.threw)
    {
      EXPECT_EQ(earlier, now) << "allocation " << n << ": std::bad_alloc, and the earlier file is not kept";
    }
    else
    {
      EXPECT_TRUE(ok) << "allocation " << n << " failing: false instead of std::bad_alloc";
      EXPECT_EQ(whole, now) << "allocation " << n << " failing: not the whole text";
    }
    return a;
  });
  EXPECT_GT(n_threw, 0);
  std::filesystem::remove("case.tsf");
  std::filesystem::remove("whole.tsf");
  std::filesystem::remove("source.tsf");
}

TEST(writers_alloc, the_text_form_written_to_a_stream_is_whole_or_bad_alloc)
{
  const trov_shape_model_data d = description();
  std::ostringstream normal;
  d.write(normal);
  const long n_threw = for_every_allocation([&](long n) {
    std::ostringstream os;
    const attempt a = with_nth_failing(n, [&] { d.write(os); });
    if (!a.threw)
    {
      EXPECT_EQ(normal.str(), os.str()) << "allocation " << n << " failing: a text cut short, and no std::bad_alloc";
    }
    return a;
  });
  EXPECT_GT(n_threw, 0);
  std::filesystem::remove("source.tsf");
}
