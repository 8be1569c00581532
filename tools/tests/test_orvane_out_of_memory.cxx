// Memory that cannot be had: an image too large to decode within the memory left, a model too large
// to read, and each allocation of the loop's work failing in turn. This program replaces the global
// operator new so that large allocations fail, or one chosen allocation
// (orvane_count_allocations.h), as they do when a process reaches its address-space limit. Reads of
// the description or of a points file that the system refuses for want of memory
// (orvane_failing_reads.h) are lack of memory as well.
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vil/file_formats/vil_tiff.h>
#include <vil/vil_image_view.h>
#include <vil/vil_load.h>
#include <vil/vil_save.h>

#include <orvane_count_allocations.h>
#include <orvane_failing_reads.h>
#include <orvane_scoped_env.h>
#include <orvane_tiff_private_tags.h>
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

//: What orvane_main did in the folder dir, on the set described there in set.tsf.
struct tool_run
{
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;
};

tool_run run_tool_in(const std::string& dir)
{
  const std::string out_dir = dir + "/out";
  std::filesystem::remove_all(out_dir);
  std::filesystem::create_directories(out_dir);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::string words[] = {"orvane", "-i", "set.tsf", "-d", "out/"};
  char* argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], &words[4][0], nullptr};
  int argc = 5;
  char** args = argv;
  tool_run r;
  {
    capture co(std::cout), ce(std::cerr);
    r.status = orvane_main(argc, args);
    r.out = co.text();
    r.err = ce.text();
  }
  std::filesystem::current_path(home);
  r.files = files_in(out_dir);
  return r;
}

//: Replaces the image of example k of the set in dir (its name in set.tsf included) by a TIFF file
// of the same pixels, with the private tags that libtiff warns about when tagged.
void make_tiff(const std::string& dir, unsigned k, bool tagged)
{
  const std::string name = orvane_example_image_name(k);
  const std::string tiff_name = name.substr(0, name.rfind('.')) + ".tif";
  const vil_image_view_base_sptr image = vil_load((dir + "/images/" + name).c_str());
  ASSERT_TRUE(image) << name;
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(vil_tiff_encode(*image, bytes));
  if (tagged)
    bytes = orvane_tiff_with_private_tags(bytes);
  ASSERT_FALSE(bytes.empty());
  write_file(dir + "/images/" + tiff_name, std::string(bytes.begin(), bytes.end()));
  std::filesystem::remove(dir + "/images/" + name);
  std::string tsf = read_file(dir + "/set.tsf");
  const std::size_t at = tsf.find(" : " + name);
  ASSERT_NE(at, std::string::npos) << name;
  tsf.replace(at + 3, name.size(), tiff_name);
  write_file(dir + "/set.tsf", tsf);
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
  // reported as failed, for lack of memory (a file that could not be saved for it says so: "Failed
  // to save to <file> : not enough memory"); nothing else is left.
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
    int n_saves_without_memory = 0;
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
      {
        n_saves_without_memory += line.rfind("Failed to save to ", 0) == 0 ? 1 : 0;
        EXPECT_TRUE((line.rfind("Unable to process example ", 0) == 0 &&
                     line.find(" : not enough memory") != std::string::npos) ||
                    (line.rfind("Failed to save to ", 0) == 0 &&
                     line.size() > 20 && line.compare(line.size() - 20, 20, " : not enough memory") == 0) ||
                    line.rfind("WARNING: ", 0) == 0 ||
                    line == "process_examples: not enough memory; no example is processed.")
            << line;
      }
      if (!failed)
      {
        EXPECT_EQ(n_failed, 0);
        break;
      }
      if (::testing::Test::HasFailure())
        break;
    }
    EXPECT_GT(n, 100) << "the loop allocates";
    // Saves that failed for want of memory were among them, and said so.
    EXPECT_GT(n_saves_without_memory, 0);
    std::cout << threads << (threads == 1 ? " thread: " : " threads: ") << n - 1 << " allocations failed in turn\n";
  }
  std::filesystem::remove_all(set);
}

TEST(orvane_out_of_memory, errno_left_at_enomem_by_allocations_that_succeed_changes_no_run)
{
  // Sets whose images are PNG, JPEG, TIFF, and TIFF with private tags that libtiff warns about,
  // grey and colour. Every allocation that succeeds leaves ENOMEM in errno, as glibc's malloc may
  // (on a thread, when it could not have a new heap of its own at first): on 1 and 3 threads the
  // run is the run without it, every example fitted.
  for (bool colour : {false, true})
  {
    SCOPED_TRACE(colour ? "colour" : "grey");
    const std::string set = scratch_dir("enomem_set_" + std::to_string(::getpid()));
    orvane_example_set_options options;
    options.dir = set;
    options.n_examples = 8;
    options.ni = 160;
    options.nj = 120;
    options.colour = colour;
    options.model.n_levels = 1;
    options.model.n_pixels = 300;
    ASSERT_TRUE(orvane_write_example_set(options));
    // Examples 0 and 1 keep their PNG and JPEG images.
    for (unsigned k : {2u, 3u})
      make_tiff(set, k, false);
    for (unsigned k : {4u, 5u, 6u})
      make_tiff(set, k, true);

    tool_run normal;
    {
      const orvane_scoped_env threads("ORVANE_THREADS", "1");
      normal = run_tool_in(set);
    }
    ASSERT_EQ(normal.status, 0) << normal.err;
    ASSERT_EQ(normal.err, "");
    ASSERT_EQ(normal.files.size(), 3u * options.n_examples);

    for (const char* n_threads : {"1", "3"})
    {
      SCOPED_TRACE(std::string(n_threads) + " threads");
      const orvane_scoped_env threads("ORVANE_THREADS", n_threads);
      tool_run r;
      {
        const orvane_enomem_left_behind enomem;
        r = run_tool_in(set);
      }
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, normal.err);
      EXPECT_EQ(r.out, normal.out);
      EXPECT_TRUE(r.files == normal.files);
    }
    std::filesystem::remove_all(set);
  }
}

namespace
{
//: orvane -i set.tsf -d out/ run in dir, with the n-th read of the file watched failing for want
// of memory (reads of chunk bytes); whether that read was made.
struct refused_run
{
  int status = -1;
  std::string out, err;
  bool read_failed = false;
};

refused_run run_with_read_refused(const std::string& dir, const std::string& watched, long n, std::size_t chunk)
{
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::filesystem::remove_all("out");
  std::filesystem::create_directories("out");
  std::string words[] = {"orvane", "-i", "set.tsf", "-d", "out/"};
  char* argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], &words[4][0], nullptr};
  refused_run r;
  {
    capture co(std::cout), ce(std::cerr);
    EXPECT_TRUE(orvane_reads::fail_nth(watched, n, ENOMEM, chunk)) << watched;
    r.status = orvane_main(5, argv);
    r.read_failed = orvane_reads::nth_failed();
    orvane_reads::stop();
    r.out = co.text();
    r.err = ce.text();
  }
  std::filesystem::current_path(home);
  return r;
}
} // namespace

TEST(orvane_out_of_memory, a_description_read_refused_for_want_of_memory_is_reported_as_lack_of_memory)
{
  // Every read of set.tsf failing in turn with ENOMEM (reads of a few bytes, so that the failing
  // read comes inside a word): the run stops at the description with its memory message.
  const std::string set = scratch_dir("refused_tsf_" + std::to_string(::getpid()));
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = 2;
  options.ni = 120;
  options.nj = 90;
  options.model.n_levels = 1;
  options.model.n_pixels = 200;
  ASSERT_TRUE(orvane_write_example_set(options));
  long n_failed = 0;
  for (long n = 1;; ++n)
  {
    SCOPED_TRACE("read " + std::to_string(n) + " of set.tsf failing");
    const refused_run r = run_with_read_refused(set, "set.tsf", n, 64);
    if (!r.read_failed)
    {
      EXPECT_EQ(r.status, 0) << r.err;
      break;
    }
    ++n_failed;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Unable to load set.tsf : not enough memory\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(set + "/out"));
    if (::testing::Test::HasFailure())
      break;
  }
  EXPECT_GT(n_failed, 2);
  std::filesystem::remove_all(set);
}

TEST(orvane_out_of_memory, a_points_read_refused_for_want_of_memory_fails_its_example_for_lack_of_memory)
{
  // Each read of one example's points file failing in turn with ENOMEM: that example alone is
  // reported, for lack of memory, and the run ends with status 1; the others are fitted.
  const std::string set = scratch_dir("refused_pts_" + std::to_string(::getpid()));
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = 3;
  options.ni = 120;
  options.nj = 90;
  options.model.n_levels = 1;
  options.model.n_pixels = 200;
  ASSERT_TRUE(orvane_write_example_set(options));
  const std::string points = orvane_example_points_name(1);
  const std::string base = points.substr(0, points.size() - 4);
  const orvane_scoped_env one_thread("ORVANE_THREADS", "1");

  const refused_run whole = run_with_read_refused(set, "set.tsf", 0, 0);  // no read fails
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::map<std::string, std::string> all_files = files_in(set + "/out");
  ASSERT_EQ(all_files.size(), 3u * options.n_examples);

  long n_failed = 0;
  for (long n = 1;; ++n)
  {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + points + " failing");
    const refused_run r = run_with_read_refused(set, "points/" + points, n, 16);
    if (!r.read_failed)
    {
      EXPECT_EQ(r.status, 0) << r.err;
      break;
    }
    ++n_failed;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to process example " + points + " : not enough memory for the example with image " +
                         orvane_example_image_name(1) + "\n1 of 3 examples could not be processed.\n");
    std::map<std::string, std::string> expected = all_files;
    for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
      expected.erase(base + suffix);
    EXPECT_EQ(files_in(set + "/out"), expected);
    if (::testing::Test::HasFailure())
      break;
  }
  EXPECT_GT(n_failed, 2);
  std::filesystem::remove_all(set);
}
