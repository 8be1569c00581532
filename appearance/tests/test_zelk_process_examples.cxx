// Tests of the parameter files written by the tool's loop and of the base-name rule.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>

#include <fenk_image_2d_of.h>
#include <lirn_tri_vertices.h>
#include <trov_points_2d.h>
#include <zelk_merged_sampler.h>
#include <zelk_process_examples.h>
#include <zelk_random_sampler.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

#include "zelk_test_util.h"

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

namespace
{
//: A byte triangle sampler of n_planes planes.
zelk_triangle_sampler<vxl_byte> triangles_of(unsigned n_planes)
{
  zelk_triangle_sampler<vxl_byte> s;
  s.set_n_default_planes(n_planes);
  return s;
}

//: A merged sampler of the given members, with its own n_default_planes own_planes.
zelk_merged_sampler merged_of(std::initializer_list<zelk_region_sampler*> members, unsigned own_planes = 1)
{
  zelk_merged_sampler m;
  for (zelk_region_sampler* s : members)
    m.add_sampler(*s);
  m.set_n_default_planes(own_planes);
  return m;
}
} // namespace

TEST(zelk_unusable_example, gives_the_first_reason_and_judges_planes_by_what_the_sampler_samples)
{
  // A 12 x 10 rectangle of two triangles; the examples' points are its corners.
  zelk_triangles_to_sample region;
  region.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(0, 2, 3)});
  const trov_points_2d corners = zelk_pts({{0, 0}, {12, 0}, {12, 10}, {0, 10}});
  region.setControlPts(corners);
  zelk_triangle_sampler<vxl_byte> grey = triangles_of(1), colour = triangles_of(3);
  zelk_random_sampler random;
  random.set_n_samples(2);
  const std::string differ =
      "the model's sampler (zelk_merged_sampler) has members that sample images of different numbers of planes: "
      "member 0 a zelk_triangle_sampler<vxl_byte>, which samples 1-plane images, and member 1 a "
      "zelk_triangle_sampler<vxl_byte>, which samples 3-plane images";
  const struct
  {
    const char* what;
    zelk_region_sampler* sampler; // bound to the region below
    trov_points_2d points;
    unsigned image_planes; // 0: no image
    std::string why;
  } cases[] = {
      {"no points", &grey, trov_points_2d(), 1, "no points"},
      {"other points", &grey, zelk_pts({{0, 0}, {1, 1}, {2, 2}}), 1, "3 points, the model's shapes have 4"},
      {"no image", &grey, corners, 0, "no image"},
      {"a grey example", &grey, corners, 1, ""},
      {"a colour example of a grey sampler", &grey, corners, 3, "a 3-plane image, the model samples 1-plane images"},
      {"a colour example of a colour sampler", &colour, corners, 3, ""},
  };
  for (const auto& c : cases)
  {
    c.sampler->set_region(&region);
    const fenk_image_2d_of<vxl_byte> image =
        c.image_planes ? fenk_image_2d_of<vxl_byte>(30, 20, c.image_planes) : fenk_image_2d_of<vxl_byte>();
    EXPECT_EQ(zelk_unusable_example(c.points, image, 4, *c.sampler), c.why) << c.what;
  }

  // A merged sampler samples what its members sample, whatever its own count says; members that
  // differ suit no image, and the sampler says why.
  zelk_triangle_sampler<float> floats;
  const struct
  {
    const char* what;
    std::shared_ptr<zelk_region_sampler> sampler;
    std::string grey_why, colour_why;
  } merged_cases[] = {
      {"colour members", std::make_shared<zelk_merged_sampler>(merged_of({&colour, &colour})),
       "a 1-plane image, the model samples 3-plane images", ""},
      {"grey members, its own count 3", std::make_shared<zelk_merged_sampler>(merged_of({&grey, &random}, 3)), "",
       "a 3-plane image, the model samples 1-plane images"},
      {"members that differ", std::make_shared<zelk_merged_sampler>(merged_of({&grey, &colour})), differ, differ},
      {"a member of another pixel type", std::make_shared<zelk_merged_sampler>(merged_of({&grey, &floats})),
       "the model's sampler (zelk_merged_sampler) has as member 1 a zelk_triangle_sampler<float>, which samples "
       "fenk_image_2d_of<float> images, not fenk_image_2d_of<vxl_byte>",
       "a 3-plane image, the model samples 1-plane images"},
      {"a sampler of another pixel type", std::make_shared<zelk_triangle_sampler<float>>(floats),
       "the model's sampler (zelk_triangle_sampler<float>) samples fenk_image_2d_of<float> images, not "
       "fenk_image_2d_of<vxl_byte>",
       "a 3-plane image, the model samples 1-plane images"},
  };
  for (const auto& c : merged_cases)
  {
    c.sampler->set_region(&region);
    EXPECT_EQ(zelk_unusable_example(corners, fenk_image_2d_of<vxl_byte>(30, 20, 1), 4, *c.sampler), c.grey_why)
        << c.what;
    EXPECT_EQ(zelk_unusable_example(corners, fenk_image_2d_of<vxl_byte>(30, 20, 3), 4, *c.sampler), c.colour_why)
        << c.what;
  }
}
