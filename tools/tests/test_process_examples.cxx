// The loop that fits the model to every example and writes the parameter files, driven through a
// stand-in iterator over examples of a generated set.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include <kesp_params_limiter.h>
#include <kesp_vector_model.h>
#include <trov_shape_model.h>
#include <zelk_app_model.h>
#include <zelk_merged_sampler.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>
#include <zelk_random_sampler.h>
#include <zelk_region_to_sample.h>
#include <zelk_texture_model.h>
#include <zelk_triangle_sampler.h>

#include <orvane_example_set.h>
#include <orvane_interrupt_writes.h>
#include <orvane_tool.h>

#include "orvane_test_examples.h"
#include "orvane_test_util.h"

using namespace orvane_test;

namespace
{
int count_file_lines(const std::string& path)
{
  const std::string text = read_file(path);
  int n = 0;
  for (char c : text)
    n += c == '\n' ? 1 : 0;
  return n;
}

class process_examples_test : public ::testing::Test
{
 protected:
  static std::string set_dir;
  static zelk_mr_app_model* model;

  static void SetUpTestSuite()
  {
    register_loaders();
    // Each test may run in a process of its own, at the same time as the others: each process
    // makes its own set.
    set_dir = scratch_dir("loop_set_" + std::to_string(::getpid()));
    ASSERT_TRUE(orvane_write_example_set(set_options(set_dir)));
    model = new zelk_mr_app_model;
    ASSERT_TRUE(model->read_from_file(set_dir + "/models/face.qmd"));
  }
  static void TearDownTestSuite()
  {
    delete model;
    model = nullptr;
    std::filesystem::remove_all(set_dir);
  }

  //: The generated set of the tests, in dir: six examples of 200 x 150 pixels, a one-level model.
  static orvane_example_set_options set_options(const std::string& dir)
  {
    orvane_example_set_options options;
    options.dir = dir;
    options.n_examples = 6;
    options.ni = 200;
    options.nj = 150;
    options.seed = 3;
    options.model.n_levels = 1;
    options.model.n_pixels = 400;
    return options;
  }

  //: Example k of the generated set under the points-file name name.
  static void add(orvane_fake_examples& ex, unsigned k, const std::string& name)
  {
    ex.add(name, set_dir + "/points/" + orvane_example_points_name(k),
           set_dir + "/images/" + orvane_example_image_name(k));
  }

  //: Runs the loop with cout and cerr captured.
  static int run(orvane_fake_examples& names, orvane_fake_examples& data, const zelk_mr_app_model& m,
                 const std::string& prefix, std::string& out, std::string& err, unsigned n_threads = 1)
  {
    capture co(std::cout);
    capture ce(std::cerr);
    const int n = process_examples(names, data, m, prefix, n_threads);
    out = co.text();
    err = ce.text();
    return n;
  }
};

std::string process_examples_test::set_dir;
zelk_mr_app_model* process_examples_test::model = nullptr;

//: The files of a directory tree and their contents.
std::map<std::string, std::string> files_in(const std::string& dir)
{
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), dir).string()] = read_file(e.path().string());
  return files;
}

//: Examples whose points raise an exception that is not a sampling failure at index bad.
class throwing_examples : public orvane_fake_examples
{
 public:
  int bad = -1;
  const trov_points& points() override
  {
    if (index() == bad)
      throw std::runtime_error("points of example " + std::to_string(bad) + " cannot be had");
    return orvane_fake_examples::points();
  }
  trov_marked_images* clone() const override { return new throwing_examples(*this); }
};
} // namespace

TEST_F(process_examples_test, writes_three_files_per_example_named_by_prefix_and_base_name)
{
  const std::string dir = scratch_dir("loop_files");
  std::filesystem::create_directories(dir + "/out/set1");
  orvane_fake_examples ex;
  add(ex, 0, "face_000.pts");
  add(ex, 1, "set1/b.pts");
  add(ex, 2, "abc");
  add(ex, 3, ".pts");
  std::string out, err;
  EXPECT_EQ(run(ex, ex, *model, dir + "/out/", out, err), 0);
  EXPECT_EQ(out, "face_000.pts : face_000\nset1/b.pts : set1/b\nabc : abc\n.pts : \n");
  EXPECT_EQ(err, "");

  const zelk_app_model& level = model->level(0);
  const int n_shape = level.shapeModel().n_params();
  const int n_tex = level.texture_model().n_params();
  const int n_app = level.n_params();
  ASSERT_GT(n_shape, 0);
  ASSERT_GT(n_tex, 0);
  ASSERT_GT(n_app, 0);
  for (const std::string base : {"face_000", "set1/b", "abc", ""})
  {
    EXPECT_EQ(count_file_lines(dir + "/out/" + base + ".b_shape"), n_shape) << base;
    EXPECT_EQ(count_file_lines(dir + "/out/" + base + ".b_tex"), n_tex) << base;
    EXPECT_EQ(count_file_lines(dir + "/out/" + base + ".b_app"), n_app) << base;
  }

  // A prefix without a trailing slash is joined to the base name as it is (the sub-directory of
  // set1/b then becomes xset1).
  std::filesystem::create_directories(dir + "/out/xset1");
  EXPECT_EQ(run(ex, ex, *model, dir + "/out/x", out, err), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/xface_000.b_app"));
}

TEST_F(process_examples_test, names_come_from_the_examples_and_points_and_images_from_the_marked_images)
{
  const std::string dir = scratch_dir("loop_roles");
  orvane_fake_examples names;
  orvane_fake_examples data;
  add(names, 0, "n0.pts");
  add(names, 1, "n1.pts");
  add(data, 0, "d0.pts");
  add(data, 1, "d1.pts");
  // The names iterator follows the data iterator only through the loop's calls on the data one,
  // so it stays on its first example: both examples are named n0.
  std::string out, err;
  EXPECT_EQ(run(names, data, *model, dir + "/", out, err), 0);
  EXPECT_EQ(out, "n0.pts : n0\nn0.pts : n0\n");
  EXPECT_TRUE(names.log.empty());
  const std::vector<std::string> expected = {"reset", "points 0", "image 0", "next", "points 1", "image 1", "next"};
  EXPECT_EQ(data.log, expected);
}

TEST_F(process_examples_test, every_example_is_fitted_afresh_whatever_came_before)
{
  const std::string dir = scratch_dir("loop_order");
  orvane_fake_examples forward;
  orvane_fake_examples backward;
  for (unsigned k = 0; k < 4; ++k)
  {
    add(forward, k, "e" + std::to_string(k) + ".pts");
    add(backward, 3 - k, "e" + std::to_string(3 - k) + ".pts");
  }
  std::string out, err;
  ASSERT_EQ(run(forward, forward, *model, dir + "/f_", out, err), 0);
  ASSERT_EQ(run(backward, backward, *model, dir + "/b_", out, err), 0);
  for (unsigned k = 0; k < 4; ++k)
    for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
    {
      const std::string name = "e" + std::to_string(k) + suffix;
      EXPECT_EQ(read_file(dir + "/f_" + name), read_file(dir + "/b_" + name)) << name;
    }
  // Different examples give different parameters.
  EXPECT_NE(read_file(dir + "/f_e0.b_app"), read_file(dir + "/f_e1.b_app"));
}

TEST_F(process_examples_test, a_later_example_with_the_same_base_name_replaces_the_files)
{
  const std::string dir = scratch_dir("loop_same_base");
  orvane_fake_examples both;
  add(both, 4, "x.pts");
  add(both, 5, "x.abc");
  orvane_fake_examples second;
  add(second, 5, "y.pts");
  std::string out, err;
  ASSERT_EQ(run(both, both, *model, dir + "/", out, err), 0);
  ASSERT_EQ(run(second, second, *model, dir + "/", out, err), 0);
  for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
    EXPECT_EQ(read_file(dir + "/x" + suffix), read_file(dir + "/y" + suffix)) << suffix;
}

TEST_F(process_examples_test, examples_that_cannot_be_fitted_are_reported_counted_and_skipped)
{
  const struct
  {
    const char* what;
    void (*spoil)(orvane_fake_examples::example&);
    const char* reason;
  } cases[] = {
      {"no points", [](orvane_fake_examples::example& e) { e.points = trov_points_2d(); }, "no points"},
      {"one point too few",
       [](orvane_fake_examples::example& e) {
         std::vector<vgl_point_2d<double>> p;
         e.points.get_vgl_points(p);
         p.pop_back();
         e.points.set_vgl_points(p);
       },
       "27 points, the model's shapes have 28"},
      {"no image", [](orvane_fake_examples::example& e) { e.image = fenk_image_2d_of<vxl_byte>(); }, "no image"},
      {"image of zero rows",
       [](orvane_fake_examples::example& e) { e.image = fenk_image_2d_of<vxl_byte>(200, 0, 1); }, "no image"},
      {"colour image",
       [](orvane_fake_examples::example& e) { e.image = fenk_image_2d_of<vxl_byte>(200, 150, 3); },
       "a 3-plane image, the model samples 1-plane images"},
      {"points that are not numbers",
       [](orvane_fake_examples::example& e) { e.points.vector().fill(std::numeric_limits<double>::quiet_NaN()); },
       "zelk_triangle_sampler<>: Points are NaNs."},
  };
  for (const auto& c : cases)
  {
    const std::string dir = scratch_dir("loop_bad");
    orvane_fake_examples ex;
    add(ex, 0, "good0.pts");
    add(ex, 1, "bad.pts");
    add(ex, 2, "good2.pts");
    c.spoil(ex.examples[1]);
    std::string out, err;
    EXPECT_EQ(run(ex, ex, *model, dir + "/", out, err), 1) << c.what;
    EXPECT_EQ(out, "good0.pts : good0\nbad.pts : bad\ngood2.pts : good2\n") << c.what;
    EXPECT_EQ(err, std::string("Unable to process example bad.pts : ") + c.reason + "\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.b_shape")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.b_app")) << c.what;
    EXPECT_TRUE(std::filesystem::exists(dir + "/good0.b_app")) << c.what;
    EXPECT_TRUE(std::filesystem::exists(dir + "/good2.b_app")) << c.what;
  }
}

TEST_F(process_examples_test, files_that_cannot_be_written_are_reported_and_the_loop_goes_on)
{
  const std::string dir = scratch_dir("loop_no_dir");
  orvane_fake_examples ex;
  add(ex, 0, "a.pts");
  add(ex, 1, "b.pts");
  std::string out, err;
  EXPECT_EQ(run(ex, ex, *model, dir + "/missing/", out, err), 2);
  EXPECT_EQ(out, "a.pts : a\nb.pts : b\n");
  std::string expected;
  for (const char* base : {"a", "b"})
    for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
      expected += "Failed to save to " + dir + "/missing/" + base + suffix + "\n";
  EXPECT_EQ(err, expected);
}

TEST_F(process_examples_test, a_file_the_system_has_no_memory_to_write_says_so_and_other_failures_do_not)
{
  // The system refuses the write of one of the three files of b: for want of memory (ENOMEM) the
  // report says so; a full disk or a device error keeps the plain report. Either way b is left
  // with none of its files (those of an earlier run included) and no temporary, and c is written.
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  const char* const suffixes[] = {".b_shape", ".b_tex", ".b_app"};
  for (const int error : {ENOMEM, ENOSPC, EIO})
    for (int i = 0; i < 3; ++i)
    {
      SCOPED_TRACE(std::to_string(error) + suffixes[i]);
      const std::string dir = scratch_dir("loop_write_refused");
      orvane_fake_examples ex;
      add(ex, 0, "a.pts");
      add(ex, 1, "b.pts");
      add(ex, 2, "c.pts");
      std::string out, err;
      ASSERT_EQ(run(ex, ex, *model, dir + "/", out, err), 0);
      std::map<std::string, std::string> expected = files_in(dir);
      for (const char* suffix : suffixes)
        expected.erase(std::string("b") + suffix);

      // The files are written one write each, a's three first.
      orvane_writes::fail_at(3 + i + 1, error);
      EXPECT_EQ(run(ex, ex, *model, dir + "/", out, err), 1);
      orvane_writes::fail_at(0, 0);
      EXPECT_EQ(err, "Failed to save to " + dir + "/b" + suffixes[i] + (error == ENOMEM ? " : not enough memory" : "") +
                         "\n");
      EXPECT_EQ(files_in(dir), expected);
    }
}

TEST_F(process_examples_test, a_file_that_cannot_be_written_leaves_its_example_without_any_of_its_files)
{
  // A directory in the way of one of the three files of e2, whose files from an earlier run are all
  // there: that file is reported, and e2 is left with none of its files (those written again are
  // removed again); the other examples are written as ever, and nothing else is left.
  for (const char* in_the_way : {".b_shape", ".b_tex", ".b_app"})
    for (unsigned threads : {1u, 3u})
    {
      SCOPED_TRACE(std::string(in_the_way) + ", threads " + std::to_string(threads));
      orvane_fake_examples ex;
      for (unsigned k = 0; k < 5; ++k)
        add(ex, k, "e" + std::to_string(k) + ".pts");
      const std::string dir = scratch_dir("loop_in_the_way");
      std::string out, err;
      ASSERT_EQ(run(ex, ex, *model, dir + "/", out, err), 0);
      std::map<std::string, std::string> expected = files_in(dir);
      ASSERT_EQ(expected.size(), 15u);
      const std::string blocked = dir + "/e2" + in_the_way;
      std::filesystem::remove(blocked);
      std::filesystem::create_directories(blocked + "/x");
      for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
        expected.erase(std::string("e2") + suffix);

      EXPECT_EQ(run(ex, ex, *model, dir + "/", out, err, threads), 1);
      EXPECT_EQ(out, "e0.pts : e0\ne1.pts : e1\ne2.pts : e2\ne3.pts : e3\ne4.pts : e4\n");
      EXPECT_EQ(err, "Failed to save to " + blocked + "\n");
      EXPECT_EQ(files_in(dir), expected);
      EXPECT_TRUE(std::filesystem::is_directory(blocked + "/x"));
    }
}

namespace
{
//: Examples for which memory cannot be had at index bad: for its points-file name, its image or its
//  image's name, as chosen.
class memoryless_examples : public orvane_fake_examples
{
 public:
  int bad = -1;
  bool no_name = false, no_image = false, no_image_name = false;
  std::string points_file_name() const override
  {
    if (no_name && index() == bad)
      throw std::bad_alloc();
    return orvane_fake_examples::points_file_name();
  }
  const fenk_image_2d_of<vxl_byte>& image() override
  {
    if (no_image && index() == bad)
      throw std::bad_alloc();
    return orvane_fake_examples::image();
  }
  std::string image_file_name() const override
  {
    if (no_image_name && index() == bad)
      throw std::bad_alloc();
    return orvane_fake_examples::image_file_name();
  }
  trov_marked_images* clone() const override { return new memoryless_examples(*this); }
};
} // namespace

TEST_F(process_examples_test, memory_refused_for_an_example_fails_that_example_only)
{
  // The example is reported (by its number when even its name cannot be had), has no files and no
  // console line when it has no name; the run goes on, on one thread as on several.
  const struct
  {
    bool no_name, no_image, no_image_name;
    const char* report;
  } cases[] = {
      {false, true, false, "Unable to process example e2.pts : not enough memory for the example with image image\n"},
      {false, true, true, "Unable to process example e2.pts : not enough memory\n"},
      {true, false, false, "Unable to process example number 3 : not enough memory for the example with image image\n"},
      {true, false, true, "Unable to process example number 3 : not enough memory\n"},
  };
  std::map<std::string, std::string> all_files;
  {
    orvane_fake_examples ex;
    for (unsigned k = 0; k < 5; ++k)
      add(ex, k, "e" + std::to_string(k) + ".pts");
    const std::string dir = scratch_dir("loop_memory_all");
    std::string out, err;
    ASSERT_EQ(run(ex, ex, *model, dir + "/", out, err), 0);
    all_files = files_in(dir);
  }
  for (const auto& c : cases)
    for (unsigned threads : {1u, 3u})
    {
      SCOPED_TRACE(std::string(c.report) + "threads " + std::to_string(threads));
      memoryless_examples ex;
      for (unsigned k = 0; k < 5; ++k)
        add(ex, k, "e" + std::to_string(k) + ".pts");
      ex.bad = 2;
      ex.no_name = c.no_name;
      ex.no_image = c.no_image;
      ex.no_image_name = c.no_image_name;
      const std::string dir = scratch_dir("loop_memory");
      std::string out, err;
      EXPECT_EQ(run(ex, ex, *model, dir + "/", out, err, threads), 1);
      EXPECT_EQ(out, std::string("e0.pts : e0\ne1.pts : e1\n") + (c.no_name ? "" : "e2.pts : e2\n") +
                         "e3.pts : e3\ne4.pts : e4\n");
      EXPECT_EQ(err, c.report);
      std::map<std::string, std::string> expected = all_files;
      for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
        expected.erase(std::string("e2") + suffix);
      EXPECT_EQ(files_in(dir), expected);
    }
}

TEST_F(process_examples_test, several_threads_write_what_one_thread_writes)
{
  const struct
  {
    const char* what;
    void (*spoil)(orvane_fake_examples&);
    bool unwritable; // the prefix names a directory that does not exist
  } cases[] = {
      {"all good", [](orvane_fake_examples&) {}, false},
      {"examples that fail",
       [](orvane_fake_examples& ex) {
         ex.examples[1].points = trov_points_2d();
         ex.examples[3].points.vector().fill(std::numeric_limits<double>::quiet_NaN());
         ex.examples[4].image = fenk_image_2d_of<vxl_byte>(200, 150, 3);
       },
       false},
      {"files that cannot be written", [](orvane_fake_examples&) {}, true},
  };
  for (const auto& c : cases)
    for (unsigned threads : {2u, 3u, 8u})
    {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      int status[2];
      std::string out[2], err[2];
      std::map<std::string, std::string> files[2];
      for (int run_k = 0; run_k < 2; ++run_k)
      {
        orvane_fake_examples ex;
        for (unsigned k = 0; k < 6; ++k)
          add(ex, k, "e" + std::to_string(k) + ".pts");
        c.spoil(ex);
        const std::string dir = scratch_dir("loop_threads");
        const std::string prefix = dir + (c.unwritable ? "/missing/" : "/");
        status[run_k] = run(ex, ex, *model, prefix, out[run_k], err[run_k], run_k == 0 ? 1 : threads);
        files[run_k] = files_in(dir);
        // The iterator is left past the last example, as on one thread.
        EXPECT_FALSE(ex.next());
      }
      EXPECT_EQ(status[1], status[0]);
      EXPECT_EQ(out[1], out[0]);
      EXPECT_EQ(err[1], err[0]);
      EXPECT_EQ(files[1], files[0]);
      EXPECT_EQ(err[0].empty(), &c == &cases[0]);
    }

  // A names iterator apart from the data iterator is not moved by the loop, on any thread.
  orvane_fake_examples names, data;
  for (unsigned k = 0; k < 4; ++k)
  {
    add(names, k, "n" + std::to_string(k) + ".pts");
    add(data, k, "d" + std::to_string(k) + ".pts");
  }
  std::string out, err;
  EXPECT_EQ(run(names, data, *model, scratch_dir("loop_threads_names") + "/", out, err, 3), 0);
  EXPECT_EQ(out, "n0.pts : n0\nn0.pts : n0\nn0.pts : n0\nn0.pts : n0\n");
}

TEST_F(process_examples_test, a_model_whose_samples_continue_from_the_earlier_ones_is_fitted_as_on_one_thread)
{
  // A random sampler's draws continue from one sample to the next: the fits of the examples are the
  // ones a walk over them in their order gives, on any number of threads.
  zelk_random_sampler random;
  random.set_n_samples(6);
  zelk_merged_sampler merged;
  merged.add_sampler(random);
  merged.add_sampler(zelk_triangle_sampler<vxl_byte>());
  const std::unique_ptr<zelk_region_to_sample> region(model->level(0).texture_model().region().clone());
  region->set_sampler(merged);
  const std::string dir = scratch_dir("random_set_" + std::to_string(::getpid()));
  orvane_example_set_options options = set_options(dir);
  options.model.region = region.get();
  ASSERT_TRUE(orvane_write_example_set(options));
  zelk_mr_app_model random_model;
  ASSERT_TRUE(random_model.read_from_file(dir + "/models/face.qmd"));

  std::string out_one, err_one;
  std::map<std::string, std::string> files_one;
  for (unsigned threads : {1u, 3u, 8u, 2u})
  {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    orvane_fake_examples ex;
    for (unsigned k = 0; k < 6; ++k)
      add(ex, k, "e" + std::to_string(k) + ".pts");
    const std::string out_dir = scratch_dir("random_out");
    std::string out, err;
    EXPECT_EQ(run(ex, ex, random_model, out_dir + "/", out, err, threads), 0) << err;
    if (threads == 1)
    {
      out_one = out;
      err_one = err;
      files_one = files_in(out_dir);
      EXPECT_EQ(files_one.size(), 18u);
      continue;
    }
    EXPECT_EQ(out, out_one);
    EXPECT_EQ(err, err_one);
    EXPECT_EQ(files_in(out_dir), files_one);
  }
}

TEST_F(process_examples_test, a_merged_sampler_is_judged_by_the_planes_its_members_sample)
{
  // The model's own sampler as the one member of a merged sampler whose own count of planes is 3:
  // the member samples the grey examples, so the model is accepted and fits them as the model
  // itself does; a colour example is refused with the member's planes.
  zelk_mr_app_model merged_model(*model);
  zelk_region_to_sample& region = merged_model.level(0).texture_model().region();
  zelk_merged_sampler merged;
  merged.add_sampler(*region.sampler());
  merged.set_n_default_planes(3);
  region.set_sampler(merged);
  std::string why;
  ASSERT_TRUE(zelk_model_can_fit(merged_model, why)) << why;

  std::map<std::string, std::string> files[2];
  for (int k = 0; k < 2; ++k)
  {
    orvane_fake_examples ex;
    for (unsigned j = 0; j < 3; ++j)
      add(ex, j, "e" + std::to_string(j) + ".pts");
    ex.examples[1].image = fenk_image_2d_of<vxl_byte>(200, 150, 3);
    const std::string dir = scratch_dir("loop_merged_" + std::to_string(k));
    std::string out, err;
    EXPECT_EQ(run(ex, ex, k == 0 ? *model : merged_model, dir + "/", out, err), 1) << k;
    EXPECT_EQ(err, "Unable to process example e1.pts : a 3-plane image, the model samples 1-plane images\n") << k;
    files[k] = files_in(dir);
  }
  EXPECT_EQ(files[0].size(), 6u);
  EXPECT_EQ(files[1], files[0]);
}

TEST_F(process_examples_test, an_error_on_a_worker_thread_is_raised_after_the_examples_before_it_are_written)
{
  // As on one thread: the lines and files of the examples before the failing one, its own line,
  // then the exception.
  for (unsigned threads : {1u, 4u})
  {
    throwing_examples ex;
    for (unsigned k = 0; k < 5; ++k)
      add(ex, k, "e" + std::to_string(k) + ".pts");
    ex.bad = 3;
    const std::string dir = scratch_dir("loop_threads_error");
    capture co(std::cout);
    EXPECT_THROW(process_examples(ex, ex, *model, dir + "/", threads), std::runtime_error) << threads;
    EXPECT_EQ(co.text(), "e0.pts : e0\ne1.pts : e1\ne2.pts : e2\ne3.pts : e3\n") << threads;
    for (unsigned k = 0; k < 3; ++k)
      EXPECT_TRUE(std::filesystem::exists(dir + "/e" + std::to_string(k) + ".b_app")) << k;
    EXPECT_FALSE(std::filesystem::exists(dir + "/e3.b_app"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/e4.b_app"));
  }
}

TEST_F(process_examples_test, a_set_without_examples_processes_nothing)
{
  orvane_fake_examples ex;
  std::string out, err;
  EXPECT_EQ(run(ex, ex, *model, scratch_dir("loop_empty") + "/", out, err), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(ex.log.empty());
}

TEST_F(process_examples_test, a_model_whose_lowest_level_lacks_a_part_processes_no_example)
{
  orvane_fake_examples ex;
  add(ex, 0, "a.pts");
  zelk_mr_app_model spoilt(*model);
  zelk_app_model bare;
  bare.texture_model() = spoilt.level(0).texture_model();
  spoilt.level(0) = bare;
  spoilt.link_levels();
  std::string out, err;
  EXPECT_EQ(run(ex, ex, spoilt, scratch_dir("loop_no_combined") + "/", out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "process_examples: level 0 has no combined model; no example is processed.\n");
  EXPECT_TRUE(ex.log.empty());
}

TEST_F(process_examples_test, a_model_without_levels_processes_no_example)
{
  orvane_fake_examples ex;
  add(ex, 0, "a.pts");
  add(ex, 1, "b.pts");
  const zelk_mr_app_model empty;
  std::string out, err;
  EXPECT_EQ(run(ex, ex, empty, scratch_dir("loop_no_levels") + "/", out, err), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "process_examples: the model has no levels; no example is processed.\n");
}

namespace
{
//: Starts threads until limit have been started, then refuses, as a system whose process limit is
//  reached does.
int threads_allowed = 0;
bool refused_for_memory = false;
std::thread limited_starter(std::function<void()> body)
{
  if (threads_allowed <= 0 && refused_for_memory)
    throw std::bad_alloc();
  if (threads_allowed <= 0)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  --threads_allowed;
  return std::thread(std::move(body));
}

//: Puts the standard thread starter back however the test ends.
struct standard_starter_after
{
  ~standard_starter_after() { zelk_set_thread_starter(nullptr); }
};
} // namespace

TEST_F(process_examples_test, threads_the_system_refuses_leave_the_work_to_those_that_started)
{
  standard_starter_after restore;
  orvane_fake_examples ex;
  for (unsigned k = 0; k < 12; ++k)
    add(ex, k % 6, "e" + std::to_string(k) + ".pts");
  ex.examples[5].points = trov_points_2d(); // one example fails, as on any thread
  const std::string one_dir = scratch_dir("loop_refused_one");
  std::string one_out, one_err;
  const int one_status = run(ex, ex, *model, one_dir + "/", one_out, one_err, 1);
  ASSERT_EQ(one_status, 1);

  const struct
  {
    int allowed;
    bool memory;
    const char* warning;
  } cases[] = {
      {0, false,
       "WARNING: no thread could be started (Resource temporarily unavailable); fitting on the main thread.\n"},
      {1, false,
       "WARNING: only 1 of 4 threads could be started (Resource temporarily unavailable); fitting on 1 thread.\n"},
      {3, false,
       "WARNING: only 3 of 4 threads could be started (Resource temporarily unavailable); fitting on 3 threads.\n"},
      {2, true, "WARNING: only 2 of 4 threads could be started (std::bad_alloc); fitting on 2 threads.\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.allowed);
    threads_allowed = c.allowed;
    refused_for_memory = c.memory;
    zelk_set_thread_starter(limited_starter);
    const std::string dir = scratch_dir("loop_refused");
    std::string out, err;
    EXPECT_EQ(run(ex, ex, *model, dir + "/", out, err, 4), one_status);
    EXPECT_EQ(out, one_out);
    // The warning comes after what the first example (fitted before any thread starts) wrote.
    EXPECT_EQ(err, c.warning + one_err);
    EXPECT_EQ(files_in(dir), files_in(one_dir));
    EXPECT_FALSE(ex.next());
  }
}

TEST_F(process_examples_test, many_examples_on_few_threads_are_written_as_on_one_thread)
{
  // More examples than the workers may fit ahead of the writing: the results go round the slots
  // that hold them many times.
  orvane_fake_examples ex;
  for (unsigned k = 0; k < 40; ++k)
    add(ex, k % 6, "e" + std::to_string(k) + ".pts");
  ex.examples[17].points = trov_points_2d();
  ex.examples[30].image = fenk_image_2d_of<vxl_byte>(200, 150, 3);
  std::string out[2], err[2];
  std::map<std::string, std::string> files[2];
  int status[2];
  for (int r = 0; r < 2; ++r)
  {
    const std::string dir = scratch_dir("loop_many");
    status[r] = run(ex, ex, *model, dir + "/", out[r], err[r], r == 0 ? 1 : 2);
    files[r] = files_in(dir);
  }
  EXPECT_EQ(status[0], 2);
  EXPECT_EQ(status[1], status[0]);
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(err[1], err[0]);
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(files[0].size(), 3u * 38u);
}

namespace
{
//: Examples whose image of example 1 is held back until the other threads have gone as far as
//  they can: the furthest example any thread reached meanwhile is kept.
class held_examples : public orvane_fake_examples
{
 public:
  static std::atomic<int> furthest;
  static std::atomic<int> furthest_while_held;

  void set_index(int i) override
  {
    orvane_fake_examples::set_index(i);
    int f = furthest;
    while (i > f && !furthest.compare_exchange_weak(f, i))
    {
    }
  }
  const fenk_image_2d_of<vxl_byte>& image() override
  {
    if (index() == 1)
    {
      // Wait until no thread has gone further for 300 ms (at most 10 s).
      int seen = furthest;
      auto quiet_since = std::chrono::steady_clock::now();
      const auto give_up = quiet_since + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < give_up &&
             std::chrono::steady_clock::now() - quiet_since < std::chrono::milliseconds(300))
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (furthest != seen)
        {
          seen = furthest;
          quiet_since = std::chrono::steady_clock::now();
        }
      }
      furthest_while_held = int(furthest);
    }
    return orvane_fake_examples::image();
  }
  trov_marked_images* clone() const override { return new held_examples(*this); }
};
std::atomic<int> held_examples::furthest(0);
std::atomic<int> held_examples::furthest_while_held(0);
} // namespace

TEST_F(process_examples_test, the_threads_fit_only_a_few_examples_ahead_of_the_one_written)
{
  // While example 1 cannot be written, the others are fitted only as far as a few examples per
  // thread beyond it; then the run ends as on one thread.
  const unsigned threads = 3;
  held_examples ex;
  for (unsigned k = 0; k < 120; ++k)
    add(ex, k % 6, "e" + std::to_string(k) + ".pts");
  held_examples::furthest = 0;
  held_examples::furthest_while_held = 0;
  std::string out, err;
  const std::string dir = scratch_dir("loop_held");
  EXPECT_EQ(run(ex, ex, *model, dir + "/", out, err, threads), 0);
  EXPECT_GE(held_examples::furthest_while_held, 2);
  EXPECT_LE(held_examples::furthest_while_held, 1 + 4 * int(threads));
  EXPECT_EQ(held_examples::furthest, 119);
  EXPECT_EQ(files_in(dir).size(), 3u * 120u);
}

namespace
{
//: A limiter that makes the first parameter not a number on the last of the calls a fit makes on
//  each example (the calls on each thread are counted): numbers the model check cannot see, which
//  appear after the last sampling of the fit.
class nan_limiter : public kesp_params_limiter
{
 public:
  static thread_local long calls;
  static int calls_per_example; // 0: no parameter is spoilt

  void set_pdf(const xulp_pdf_base* pdf) override { pdf_ = pdf; }
  const xulp_pdf_base* pdf() const override { return pdf_; }
  void set_acceptance(double) override {}
  void apply_limit(vnl_vector<double>& b) const override
  {
    ++calls;
    if (calls_per_example > 0 && calls % calls_per_example == 0 && !b.empty())
      b[0] = std::numeric_limits<double>::quiet_NaN();
  }
  kesp_params_limiter* clone() const override { return new nan_limiter(*this); }
  void print_summary(std::ostream&) const override {}
  void b_write(vsl_b_ostream&) const override {}
  void b_read(vsl_b_istream&) override {}

 private:
  const xulp_pdf_base* pdf_ = nullptr;
};
thread_local long nan_limiter::calls = 0;
int nan_limiter::calls_per_example = 0;
} // namespace

TEST_F(process_examples_test, an_example_whose_parameters_are_not_all_finite_is_reported_and_not_written)
{
  // A model that zelk_model_can_fit accepts but whose fit gives parameters that are not numbers.
  zelk_mr_app_model spoilt(*model);
  spoilt.level(0).model().set_params_limiter(nan_limiter());
  std::string why;
  ASSERT_TRUE(zelk_model_can_fit(spoilt, why)) << why;
  {
    orvane_fake_examples one;
    add(one, 0, "e0.pts");
    std::string out, err;
    nan_limiter::calls_per_example = 0;
    nan_limiter::calls = 0;
    ASSERT_EQ(run(one, one, spoilt, scratch_dir("loop_count_limits") + "/", out, err), 0);
    nan_limiter::calls_per_example = int(nan_limiter::calls);
    ASSERT_GT(nan_limiter::calls_per_example, 0);
  }
  for (unsigned threads : {1u, 3u})
  {
    nan_limiter::calls = 0;
    orvane_fake_examples ex;
    for (unsigned k = 0; k < 4; ++k)
      add(ex, k, "e" + std::to_string(k) + ".pts");
    const std::string dir = scratch_dir("loop_not_finite");
    std::string out, err;
    EXPECT_EQ(run(ex, ex, spoilt, dir + "/", out, err, threads), 4) << threads;
    std::string expected;
    for (unsigned k = 0; k < 4; ++k)
      expected += "Unable to process example e" + std::to_string(k) + ".pts : its fitted parameters are not all finite\n";
    EXPECT_EQ(err, expected);
    EXPECT_TRUE(files_in(dir).empty());
  }
}
