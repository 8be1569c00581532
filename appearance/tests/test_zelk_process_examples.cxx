// Tests of the parameter files written by the tool's loop and of the base-name rule.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>

#include <zelk_process_examples.h>

namespace
{
std::string tmp_path(const std::string& name)
{
  return std::string(ORVANE_TEST_TMP_DIR) + "/" + name;
}

std::string read_file(const std::string& path)
{
  std::ifstream ifs(path.c_str(), std::ios::binary);
  std::ostringstream ss;
  ss << ifs.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path)
{
  return std::ifstream(path.c_str()).good();
}

//: The names of the entries of dir that begin with start, sorted.
std::vector<std::string> files_named(const std::string& dir, const std::string& start)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
  {
    const std::string name = e.path().filename().string();
    if (name.compare(0, start.size(), start) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
} // namespace

TEST(save_vector, the_file_appears_whole_under_its_name_and_nothing_else_is_left)
{
  const std::string dir = tmp_path("whole");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/a.b_app";
  // A temporary that a stopped process of the same number left is replaced, and is no output.
  const std::string stale = path + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream ofs(stale.c_str());
    ofs << "9\n9\n9\n";
  }
  ASSERT_TRUE(save_vector(path, vnl_vector<double>(2, 0.5)));
  EXPECT_EQ(read_file(path), "0.5\n0.5\n");
  EXPECT_EQ(files_named(dir, ""), std::vector<std::string>{"a.b_app"});
  // A file being replaced keeps its old contents until the new ones are complete: the old file
  // is replaced by another one, so a reader that opened it still reads the old values.
  std::ifstream old_reader(path.c_str());
  ASSERT_TRUE(save_vector(path, vnl_vector<double>(1, 2.0)));
  std::stringstream old_text;
  old_text << old_reader.rdbuf();
  EXPECT_EQ(old_text.str(), "0.5\n0.5\n");
  EXPECT_EQ(read_file(path), "2\n");
  EXPECT_EQ(files_named(dir, ""), std::vector<std::string>{"a.b_app"});

  // A link to a regular file is written through, as before: the link stays a link.
  const std::string target = dir + "/target";
  const std::string link = dir + "/link.b_app";
  {
    std::ofstream ofs(target.c_str());
    ofs << "old\n";
  }
  ASSERT_EQ(::symlink(std::filesystem::absolute(target).c_str(), link.c_str()), 0);
  ASSERT_TRUE(save_vector(link, vnl_vector<double>(1, 3.0)));
  EXPECT_EQ(read_file(target), "3\n");
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::filesystem::remove_all(dir);
}

TEST(save_vector, one_value_per_line_in_the_default_format)
{
  const double values[] = {1.0, -0.5, 0.1234567, 1e-7, 123456789.0, -2.5e-20, 0.0, 100000.0, 1000000.0};
  const vnl_vector<double> v(values, sizeof values / sizeof values[0]);
  const std::string path = tmp_path("values.b_shape");
  ASSERT_TRUE(save_vector(path, v));
  EXPECT_EQ(read_file(path), "1\n-0.5\n0.123457\n1e-07\n1.23457e+08\n-2.5e-20\n0\n100000\n1e+06\n");
}

TEST(save_vector, empty_vector_gives_an_empty_file_and_existing_files_are_replaced)
{
  const std::string path = tmp_path("replaced.b_tex");
  {
    std::ofstream ofs(path.c_str());
    ofs << "old contents that are longer than the new ones\n1\n2\n3\n";
  }
  ASSERT_TRUE(save_vector(path, vnl_vector<double>()));
  EXPECT_EQ(read_file(path), "");
  ASSERT_TRUE(save_vector(path, vnl_vector<double>(2, 3.0)));
  EXPECT_EQ(read_file(path), "3\n3\n");
}

TEST(save_vector, a_vector_of_n_values_gives_n_lines)
{
  vnl_vector<double> v(37);
  for (unsigned i = 0; i < v.size(); ++i)
    v[i] = 0.25 * i - 3.0;
  const std::string path = tmp_path("lines.b_app");
  ASSERT_TRUE(save_vector(path, v));
  std::ifstream ifs(path.c_str());
  std::string line;
  unsigned n = 0;
  while (std::getline(ifs, line))
  {
    EXPECT_DOUBLE_EQ(std::stod(line), v[n]);
    ++n;
  }
  EXPECT_EQ(n, v.size());
}

TEST(save_vector, a_file_that_cannot_be_opened_gives_false_and_writes_nothing)
{
  const std::string path = tmp_path("no_such_directory/a.b_shape");
  EXPECT_FALSE(save_vector(path, vnl_vector<double>(3, 1.0)));
  EXPECT_FALSE(file_exists(path));
  // A directory cannot be opened as a file either.
  EXPECT_FALSE(save_vector(std::string(ORVANE_TEST_TMP_DIR), vnl_vector<double>(3, 1.0)));
}

TEST(save_vector, a_write_that_fails_leaves_no_partial_file)
{
  // A file size limit of 10 bytes stands for a full disk: the first line fits, the rest does not.
  // The limit's signal is ignored so that the write itself fails, as on a full disk.
  const std::string fresh = tmp_path("full.b_shape");
  const std::string replaced = tmp_path("replaced_full.b_shape");
  {
    std::ofstream ofs(replaced.c_str());
    ofs << "1\n";
  }
  std::remove(fresh.c_str());
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool fresh_saved = save_vector(fresh, vnl_vector<double>(100, 0.123456));
  const bool replaced_saved = save_vector(replaced, vnl_vector<double>(100, 0.123456));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(fresh_saved);
  EXPECT_FALSE(replaced_saved);
  EXPECT_FALSE(file_exists(fresh));
  EXPECT_FALSE(file_exists(replaced));
  // Nor is the temporary the values were written under left behind.
  EXPECT_EQ(files_named(ORVANE_TEST_TMP_DIR, "full.b_shape"), std::vector<std::string>{});
  EXPECT_EQ(files_named(ORVANE_TEST_TMP_DIR, "replaced_full.b_shape"), std::vector<std::string>{});

  // A write to something that is not a regular file fails the same way, and the path is left alone.
  const std::string link = tmp_path("full_link.b_shape");
  std::remove(link.c_str());
  ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
  EXPECT_FALSE(save_vector(link, vnl_vector<double>(3, 1.0)));
  struct stat st;
  EXPECT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(zelk_example_base_name, drops_the_last_four_characters)
{
  struct
  {
    const char* name;
    const char* base;
  } cases[] = {
      {"img001.pts", "img001"},  // the usual case
      {"set1/a.pts", "set1/a"},  // a sub-directory stays in the base name
      {"face.points", "face.po"}, // always four characters, whatever the extension
      {".pts", ""},              // exactly four characters: empty base name
      {"abc", "abc"},            // fewer than four: used whole
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zelk_example_base_name(c.name), c.base) << c.name;
}
