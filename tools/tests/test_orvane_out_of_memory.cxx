// Memory that cannot be had: an image too large to decode within the memory left, a model too large
// to read, and each allocation of the loop's work failing in turn. This program replaces the global
// operator new so that large allocations fail, or one chosen allocation
// (orvane_count_allocations.h), as they do when a process reaches its address-space limit.
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vil/vil_image_view.h>
#include <vil/vil_save.h>

#include <orvane_count_allocations.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>

#include <orvane_example_set.h>
#include <orvane_tool.h>

#include "orvane_test_examples.h"
#include "orvane_test_util.h"

using namespace orvane_test;

namespace
{
//: The files of a directory and their contents.
std::map<std::string, std::string> files_in(const std::string& dir)
{
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = read_file(e.path().string());
  return files;
}
} // namespace

TEST(orvane_out_of_memory, an_image_that_cannot_be_decoded_for_lack_of_memory_fails_its_example_only)
{
  register_loaders();
  const std::string set = scratch_dir("oom_set_" + std::to_string(::getpid()));
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = 7;
  options.ni = 200;
  options.nj = 150;
  options.seed = 5;
  options.model.n_levels = 1;
  options.model.n_pixels = 400;
  ASSERT_TRUE(orvane_write_example_set(options));
  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(set + "/models/face.qmd"));

  // A PNG image of 4096 x 4096 grey pixels (16 MB decoded, a few kilobytes of file) in place of
  // the image of the first example that has a PNG image.
  unsigned big = 0;
  while (big < options.n_examples && orvane_example_image_name(big).find(".png") == std::string::npos)
    ++big;
  ASSERT_LT(big, options.n_examples);
  {
    vil_image_view<vxl_byte> image(4096, 4096);
    image.fill(90);
    ASSERT_TRUE(vil_save(image, (set + "/images/" + orvane_example_image_name(big)).c_str()));
  }

  trov_shape_model_data data;
  ASSERT_TRUE(data.load(set + "/set.tsf"));
  data.set_image_dir(set + "/images/");
  data.set_points_dir(set + "/points/");
  const std::string points_name = orvane_example_points_name(big);
  const std::string base = points_name.substr(0, points_name.size() - 4);

  // Without a limit every example is fitted.
  std::map<std::string, std::string> all_files;
  {
    trov_sm_data_wrapper_2d examples;
    examples.set(data, -1, 0);
    const std::string out = scratch_dir("oom_unlimited") + "/";
    capture co(std::cout), ce(std::cerr);
    ASSERT_EQ(process_examples(examples, examples, model, out, 1), 0) << ce.text();
    all_files = files_in(out);
  }
  ASSERT_EQ(all_files.size(), 3u * options.n_examples);

  for (unsigned threads : {1u, 3u})
  {
    SCOPED_TRACE(threads);
    trov_sm_data_wrapper_2d examples;
    examples.set(data, -1, 0);
    const std::string out = scratch_dir("oom_limited") + "/";
    int n_failed = -1;
    std::string err;
    {
      capture co(std::cout), ce(std::cerr);
      orvane_alloc::fail_from(std::size_t(8) << 20);
      n_failed = process_examples(examples, examples, model, out, threads);
      orvane_alloc::fail_from(0);
      err = ce.text();
    }
    EXPECT_EQ(n_failed, 1);
    EXPECT_EQ(err, "Unable to process example " + points_name + " : not enough memory for the example with image " +
                       orvane_example_image_name(big) + "\n");
    std::map<std::string, std::string> expected = all_files;
    for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
      expected.erase(base + suffix);
    EXPECT_EQ(files_in(out), expected);
  }
  std::filesystem::remove_all(set);
}

TEST(orvane_out_of_memory, a_model_that_cannot_have_its_memory_is_reported_and_ends_the_run_with_status_one)
{
  // Every allocation of 64 kB or more fails: the model's modes (4000 texture samples) cannot be read.
  const std::string set = scratch_dir("oom_model_" + std::to_string(::getpid()));
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = 4;
  options.ni = 200;
  options.nj = 150;
  options.model.n_levels = 1;
  options.model.n_pixels = 4000;
  ASSERT_TRUE(orvane_write_example_set(options));
  std::filesystem::create_directories(set + "/out");
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(set);
  std::string words[] = {"orvane", "-i", "set.tsf", "-d", "out/"};
  char* argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], &words[4][0], nullptr};
  int argc = 5;
  char** args = argv;
  int status = -1;
  std::string out, err;
  {
    capture co(std::cout), ce(std::cerr);
    orvane_alloc::fail_from(std::size_t(64) << 10);
    status = orvane_main(argc, args);
    orvane_alloc::fail_from(0);
    out = co.text();
    err = ce.text();
  }
  std::filesystem::current_path(home);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Loading Appearance Model from models/face.qmd\n");
  EXPECT_EQ(err, "Failed to read model from models/face.qmd : not enough memory\n");
  EXPECT_TRUE(std::filesystem::is_empty(set + "/out"));
  std::filesystem::remove_all(set);
}

TEST(orvane_out_of_memory, each_allocation_of_the_loop_that_fails_leaves_each_example_all_new_all_old_or_without_files)
{
  // Examples served from memory (no reader is involved), whose files from an earlier run ("old")
  // are all there. With each allocation of the loop failing in turn, on 1 and 3 threads: every
  // example has its three new files, or (it could not be fitted) its three old ones, or (a file
  // could not be written) none; the examples that are not all new are the ones counted and
  // reported as failed, for lack of memory; nothing else is left.
  register_loaders();
  const std::string set = scratch_dir("oom_loop_" + std::to_string(::getpid()));
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = 4;
  options.ni = 120;
  options.nj = 90;
  options.model.n_levels = 1;
  options.model.n_pixels = 200;
  ASSERT_TRUE(orvane_write_example_set(options));
  zelk_mr_app_model model;
  ASSERT_TRUE(model.read_from_file(set + "/models/face.qmd"));
  orvane_fake_examples ex;
  for (unsigned k = 0; k < options.n_examples; ++k)
    ex.add("e" + std::to_string(k) + ".pts", set + "/points/" + orvane_example_points_name(k),
           set + "/images/" + orvane_example_image_name(k));
  const char* const suffixes[] = {".b_shape", ".b_tex", ".b_app"};

  const std::string out = set + "/out/";
  std::map<std::string, std::string> new_files;
  {
    std::filesystem::create_directories(out);
    capture co(std::cout), ce(std::cerr);
    ASSERT_EQ(process_examples(ex, ex, model, out, 1), 0) << ce.text();
    new_files = files_in(out);
  }
  ASSERT_EQ(new_files.size(), 12u);

  for (unsigned threads : {1u, 3u})
  {
    long n = 1;
    for (;; ++n)
    {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", allocation " + std::to_string(n));
      std::filesystem::remove_all(out);
      std::filesystem::create_directories(out);
      for (const auto& f : new_files)
        write_file(out + f.first, "old\n");
      int n_failed = -1;
      std::string err;
      bool failed = false;
      {
        capture co(std::cout), ce(std::cerr);
        orvane_alloc::fail_nth(n);
        n_failed = process_examples(ex, ex, model, out, threads);
        failed = orvane_alloc::nth_failed();
        orvane_alloc::fail_nth(0);
        err = ce.text();
      }
      // A capture whose text could not grow leaves its stream bad.
      std::cout.clear();
      std::cerr.clear();
      const std::map<std::string, std::string> files = files_in(out);
      int not_new = 0;
      for (unsigned k = 0; k < options.n_examples; ++k)
      {
        int n_new = 0, n_old = 0, n_absent = 0;
        for (const char* suffix : suffixes)
        {
          const std::string name = "e" + std::to_string(k) + suffix;
          const auto f = files.find(name);
          if (f == files.end())
            ++n_absent;
          else if (f->second == "old\n")
            ++n_old;
          else
          {
            EXPECT_EQ(f->second, new_files[name]) << name;
            ++n_new;
          }
        }
        EXPECT_TRUE(n_new == 3 || n_old == 3 || n_absent == 3) << "e" << k << ": " << n_new << " new, " << n_old
                                                               << " old, " << n_absent << " absent";
        not_new += n_new == 3 ? 0 : 1;
      }
      EXPECT_EQ(n_failed, not_new);
      for (const auto& f : files)
        EXPECT_EQ(new_files.count(f.first), 1u) << f.first << ": nothing else is left";
      std::istringstream lines(err);
      std::string line;
      while (std::getline(lines, line))
        EXPECT_TRUE((line.rfind("Unable to process example ", 0) == 0 &&
                     line.find(" : not enough memory") != std::string::npos) ||
                    (line.rfind("Failed to save to ", 0) == 0 &&
                     line.size() > 20 && line.compare(line.size() - 20, 20, " : not enough memory") == 0) ||
                    line.rfind("WARNING: ", 0) == 0 ||
                    line == "process_examples: not enough memory; no example is processed.")
            << line;
      if (!failed)
      {
        EXPECT_EQ(n_failed, 0);
        break;
      }
      if (::testing::Test::HasFailure())
        break;
    }
    EXPECT_GT(n, 100) << "the loop allocates";
    std::cout << threads << (threads == 1 ? " thread: " : " threads: ") << n - 1 << " allocations failed in turn\n";
  }
  std::filesystem::remove_all(set);
}
