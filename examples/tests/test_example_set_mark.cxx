// The mark of a complete example set: written last, after the model, saying what made the set;
// removed before anything else is written, so that a run that fails leaves a set without it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane_example_set.h>

namespace
{
std::string read_file(const std::string& path)
{
  std::ifstream ifs(path.c_str(), std::ios::binary);
  std::ostringstream ss;
  ss << ifs.rdbuf();
  return ss.str();
}

orvane_example_set_options small_set(const std::string& dir)
{
  orvane_example_set_options options;
  options.dir = dir;
  options.n_examples = 3;
  options.ni = 96;
  options.nj = 80;
  options.seed = 7;
  options.model.n_levels = 1;
  options.model.n_pixels = 100;
  return options;
}

bool write_quietly(const orvane_example_set_options& options, std::string* err = nullptr)
{
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool ok = orvane_write_example_set(options);
  testing::internal::GetCapturedStdout();
  const std::string e = testing::internal::GetCapturedStderr();
  if (err)
    *err = e;
  return ok;
}
} // namespace

TEST(orvane_example_set_mark, is_written_last_with_the_options_that_make_the_set)
{
  const struct
  {
    bool colour;
    unsigned levels;
    const char* line;
  } cases[] = {{false, 1, "orvane_make_examples -n 3 -w 96 -h 80 -s 7 -l 1 -p 100\n"},
               {true, 2, "orvane_make_examples -n 3 -w 96 -h 80 -s 7 -l 2 -p 100 -c\n"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all("set");
    orvane_example_set_options options = small_set("set");
    options.colour = c.colour;
    options.model.n_levels = int(c.levels);
    ASSERT_TRUE(write_quietly(options));
    EXPECT_EQ(read_file(std::string("set/") + orvane_example_set_mark), c.line);
    // Written after every other file of the set.
    const auto mark_time = std::filesystem::last_write_time(std::string("set/") + orvane_example_set_mark);
    for (const auto& e : std::filesystem::recursive_directory_iterator("set"))
    {
      if (e.is_regular_file())
      {
        EXPECT_LE(e.last_write_time(), mark_time) << e.path();
      }
    }
  }
}

TEST(orvane_example_set_mark, a_run_that_fails_or_makes_no_model_leaves_no_mark_of_the_set_it_rewrote)
{
  // Each run goes over a complete set; a folder in the way of a file makes it fail there.
  const struct
  {
    const char* blocked; // made a folder (with a file in it), or nothing
    bool build_model;
    const char* message; // on the error stream; empty: the run succeeds
  } cases[] = {
      {"", false, ""},
      {"models/face.tri", true, "orvane_build_example_model: cannot write set/models/face.tri"},
      {"models/face.qmd", true, "orvane_write_example_set: cannot write set/models/face.qmd"},
      {"set.tsf", true, "orvane_write_example_set: cannot write set/set.tsf"},
      {"set.complete", true, "orvane_write_example_set: cannot remove set/set.complete"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string("blocked: ") + c.blocked);
    std::filesystem::remove_all("set");
    ASSERT_TRUE(write_quietly(small_set("set")));
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string("set/") + orvane_example_set_mark));
    if (*c.blocked != '\0')
    {
      const std::string blocked = std::string("set/") + c.blocked;
      std::filesystem::remove(blocked);
      std::filesystem::create_directories(blocked + "/inside");
    }
    orvane_example_set_options options = small_set("set");
    options.build_model = c.build_model;
    std::string err;
    const bool ok = write_quietly(options, &err);
    EXPECT_EQ(ok, *c.message == '\0') << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (std::string(c.blocked) != orvane_example_set_mark)
    {
      EXPECT_FALSE(std::filesystem::exists(std::string("set/") + orvane_example_set_mark));
    }
  }
}
