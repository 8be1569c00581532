// vul_file, vul_string, vul_sprintf.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <vul/vul_file.h>
#include <vul/vul_sprintf.h>
#include <vul/vul_string.h>

TEST(vul_file, exists_and_is_directory)
{
  const std::string dir = "vul_file_test_dir";
  const std::string file = dir + "/f.txt";
  vul_file::make_directory(dir);
  std::ofstream(file) << "12345";
  EXPECT_TRUE(vul_file::exists(file));
  EXPECT_TRUE(vul_file::exists(dir)) << "directories exist too";
  EXPECT_FALSE(vul_file::is_directory(file));
  EXPECT_TRUE(vul_file::is_directory(dir));
  EXPECT_FALSE(vul_file::exists(dir + "/missing"));
  EXPECT_FALSE(vul_file::is_directory(dir + "/missing"));
  EXPECT_EQ(vul_file::size(file), 5u);
  EXPECT_EQ(vul_file::size(dir + "/missing"), 0u);
  EXPECT_FALSE(vul_file::get_cwd().empty());
  std::remove(file.c_str());
}

TEST(vul_file, path_names)
{
  struct Case
  {
    std::string path, extension, stripped, directory_stripped, dirname;
  };
  const Case cases[] = {
      {"a/b.png", ".png", "a/b", "b.png", "a"},
      {"b.tar.gz", ".gz", "b.tar", "b.tar.gz", "."},
      {"dir.d/noext", "", "dir.d/noext", "noext", "dir.d"},
      {"/top", "", "/top", "top", "/"},
      {"", "", "", "", "."},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(vul_file::extension(c.path), c.extension) << c.path;
    EXPECT_EQ(vul_file::strip_extension(c.path), c.stripped) << c.path;
    EXPECT_EQ(vul_file::strip_directory(c.path), c.directory_stripped) << c.path;
    EXPECT_EQ(vul_file::dirname(c.path), c.dirname) << c.path;
  }
  EXPECT_EQ(vul_file::basename("x/y/model.qmd", ".qmd"), "model");
  EXPECT_EQ(vul_file::basename("x/y/model.qmd", ".png"), "model.qmd");
  EXPECT_EQ(vul_file::basename("x/y/model.qmd"), "model.qmd");
}

TEST(vul_string, to_bool)
{
  struct Case
  {
    const char* text;
    bool value;
  };
  const Case cases[] = {
      {"yes", true},   {"YES", true},    {"True", true},  {"1", true},      {"on", true},
      {" yes ", true}, {"\ttrue\n", true}, {"", false},   {"y", false},     {"01", false},
      {"no", false},   {"false", false}, {"0", false},    {"o n", false},   {"yes please", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vul_string_to_bool(c.text), c.value) << '"' << c.text << '"';
}

TEST(vul_string, numbers_and_case)
{
  EXPECT_EQ(vul_string_atoi("42x"), 42);
  EXPECT_EQ(vul_string_atoi("x"), 0);
  EXPECT_DOUBLE_EQ(vul_string_atof("-2.5e1"), -25.0);
  std::string s = "MiXed";
  EXPECT_EQ(vul_string_upcase(s), "MIXED");
  EXPECT_EQ(vul_string_downcase(s), "mixed");
}

TEST(vul_sprintf, formats_like_printf)
{
  EXPECT_EQ(std::string(vul_sprintf("%f", 0.05)), "0.050000");
  EXPECT_EQ(std::string(vul_sprintf("zelk_tri_feature_sampler<>: relative scale = %f. Is too far from 1.0", 13.0)),
            "zelk_tri_feature_sampler<>: relative scale = 13.000000. Is too far from 1.0");
  EXPECT_EQ(std::string(vul_sprintf("%d-%s", 7, "x")), "7-x");
  const std::string big(100000, 'a');
  const vul_sprintf s("[%s]", big.c_str());
  EXPECT_EQ(s.size(), 100002u) << "long output is not cut";
  EXPECT_STREQ(static_cast<const char*>(vul_sprintf("%03d", 5)), "005");
}
