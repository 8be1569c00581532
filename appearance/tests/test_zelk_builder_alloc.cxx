// Building a model when memory runs out at one allocation and comes back after it. This program
// replaces the global operator new (orvane_count_allocations.h) so that the N-th allocation fails
// once. For every N (or every step-th, ORVANE_ALLOC_SWEEP_STEP, coarser by default under the
// sanitizers), a build from example files on one and on two threads must either build the model a
// build with all the memory it needs builds, or say that it ran out of memory, return false and
// leave the model it was given as it was; nothing else (no exception, no crash, no other model
// reported as built). A read of an example's points file that the system refuses for want of
// memory stops a build in the same way.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_count_allocations.h>
#include <orvane_failing_reads.h>
#include <orvane_scoped_env.h>
#include <orvane_tiff_private_tags.h>

#include <vil/file_formats/vil_tiff.h>
#include <vil/vil_save.h>
#include <vul/vul_file.h>

#include <trov_points_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>

#include "zelk_builder_fixture.h"
#include "zelk_mr_app_model.h"
#include "zelk_mr_app_model_builder.h"
#include "zelk_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_TEST_SANITIZED 1
#endif
#endif

namespace
{
#ifdef ZELK_TEST_SANITIZED
const bool sanitized = true;
#else
const bool sanitized = false;
#endif

struct build_outcome
{
  bool built = false;
  bool threw = false;
  bool nth_failed = false;
  std::string model;
  std::string err;
};

std::string record_of(const zelk_mr_app_model& model)
{
  return zelk_record_bytes([&](vsl_b_ostream& bos) { model.b_write(bos); });
}

//: A build by a copy of configured from the examples of data, with the nth allocation failing
// (0: none).
build_outcome build_once(const zelk_mr_app_model_builder& configured, const trov_shape_model_data& data, long nth)
{
  build_outcome r;
  zelk_mr_app_model_builder builder(configured);
  trov_sm_data_wrapper_2d examples;
  examples.set(data, -1, trov_sm_data_wrapper::check_all_first);
  zelk_mr_app_model model;
  model.set_name("before");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  orvane_alloc::fail_nth(nth);
  try
  {
    r.built = builder.build(model, examples);
  }
  catch (...)
  {
    r.threw = true;
  }
  r.nth_failed = orvane_alloc::nth_failed();
  orvane_alloc::fail_nth(0);
  r.err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  r.model = record_of(model);
  return r;
}

//: Writes the examples of set as files in the working folder, points in <dir>/pts/e<j>.pts and
// images in <dir>/img/: PNG, JPEG, TIFF, and TIFF with private tags that libtiff warns about, in
// turn; and returns the description of them, read as colour.
trov_shape_model_data write_examples_in_four_formats(const zelk_test_examples& set, const std::string& dir,
                                                     const std::string& colour)
{
  vul_file::make_directory(dir);
  vul_file::make_directory(dir + "/pts");
  vul_file::make_directory(dir + "/img");
  trov_points_io_2d writer;
  std::vector<std::string> points_files, image_files;
  for (std::size_t j = 0; j < set.examples.size(); ++j)
  {
    const std::string name = "e" + std::to_string(j);
    EXPECT_TRUE(writer.savePoints(set.examples[j].points, dir + "/pts/" + name + ".pts"));
    points_files.push_back(name + ".pts");
    const vil_image_view_base& image = set.examples[j].image.image();
    const char* const extensions[] = {".png", ".jpg", ".tif", ".tif"};
    const std::string image_file = name + extensions[j % 4];
    image_files.push_back(image_file);
    if (j % 4 < 3)
    {
      EXPECT_TRUE(vil_save(image, (dir + "/img/" + image_file).c_str()));
      continue;
    }
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(vil_tiff_encode(image, bytes));
    bytes = orvane_tiff_with_private_tags(bytes);
    EXPECT_FALSE(bytes.empty());
    std::ofstream(dir + "/img/" + image_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  trov_shape_model_data data;
  data.set_points_dir(dir + "/pts/");
  data.set_image_dir(dir + "/img/");
  data.set_colour(colour);
  data.files(points_files, image_files);
  return data;
}

//: Every step-th allocation of a run of n allocations is made to fail: ORVANE_ALLOC_SWEEP_STEP, or
// a step that tries about 2000 of them (about 600 under the sanitizers, whose builds are several
// times slower: the sweep keeps to well under a minute there, even beside other tests).
long sweep_step(long n)
{
  if (const char* s = std::getenv("ORVANE_ALLOC_SWEEP_STEP"))
    return std::max(1L, std::atol(s));
  return std::max(1L, n / (sanitized ? 600 : 2000));
}
} // namespace

TEST(zelk_builder_alloc, a_build_that_runs_out_of_memory_fails_cleanly_or_builds_the_model)
{
  zelk_test_register_builder_loaders();
  const trov_shape_model_data data = zelk_test_write_examples(zelk_test_training_set(6), std::size_t(-1));
  const zelk_mr_app_model_builder configured = zelk_test_mr_builder(2, 200);
  zelk_mr_app_model before;
  before.set_name("before");
  const std::string unchanged = record_of(before);

  std::string normal;
  for (const char* threads : {"1", "2"})
  {
    const orvane_scoped_env use("ORVANE_THREADS", threads);
    const long start = orvane_alloc::total();
    const build_outcome whole = build_once(configured, data, 0);
    const long n = orvane_alloc::total() - start;
    ASSERT_TRUE(whole.built && !whole.threw) << whole.err;
    if (normal.empty())
      normal = whole.model;
    ASSERT_TRUE(whole.model == normal) << threads << " threads";

    const long step = sweep_step(n);
    int n_failed_builds = 0;
    for (long nth = 1; nth <= n + step; nth += step)
    {
      const build_outcome r = build_once(configured, data, nth);
      SCOPED_TRACE(std::string(threads) + " threads, allocation " + std::to_string(nth) + " of " +
                   std::to_string(n) + " failing");
      ASSERT_FALSE(r.threw) << r.err;
      if (r.built)
      {
        ASSERT_TRUE(r.model == normal) << r.err;
      }
      else
      {
        ++n_failed_builds;
        ASSERT_TRUE(r.nth_failed) << r.err;
        ASSERT_TRUE(r.model == unchanged) << r.err;
        ASSERT_NE(r.err.find("Not enough memory; no model built."), std::string::npos) << r.err;
      }
    }
    EXPECT_GT(n_failed_builds, 0) << threads << " threads";
  }
}

// errno left at ENOMEM by every allocation that succeeds (as glibc's malloc may leave it) is no lack
// of memory: a build from PNG, JPEG and TIFF files (TIFF files that libtiff warns about among them)
// builds the model it builds without it, byte for byte, on 1 and 3 threads.
TEST(zelk_builder_alloc, a_build_is_the_same_when_allocations_leave_enomem_behind)
{
  zelk_test_register_builder_loaders();
  struct kind
  {
    unsigned n_planes;
    const char* colour;
  };
  for (const kind& k : {kind{1, "Grey"}, kind{3, "RGB"}})
  {
    SCOPED_TRACE(k.colour);
    const trov_shape_model_data data = write_examples_in_four_formats(
        zelk_test_training_set(8, k.n_planes), std::string("formats_") + k.colour, k.colour);
    const zelk_mr_app_model_builder configured = zelk_test_mr_builder(2, 200, k.n_planes);
    build_outcome normal;
    {
      const orvane_scoped_env use("ORVANE_THREADS", "1");
      normal = build_once(configured, data, 0);
    }
    ASSERT_TRUE(normal.built && !normal.threw) << normal.err;
    for (const char* threads : {"1", "3"})
    {
      SCOPED_TRACE(std::string(threads) + " threads");
      const orvane_scoped_env use("ORVANE_THREADS", threads);
      build_outcome r;
      {
        const orvane_enomem_left_behind enomem;
        r = build_once(configured, data, 0);
      }
      EXPECT_FALSE(r.threw);
      EXPECT_TRUE(r.built) << r.err;
      EXPECT_EQ(normal.err, r.err);
      EXPECT_TRUE(r.model == normal.model);
    }
  }
}

TEST(zelk_builder_alloc, a_points_read_refused_for_want_of_memory_stops_the_build_and_leaves_out_no_example)
{
  // The system refuses one read of an example's points file for want of memory (ENOMEM), each
  // read in turn, reads of the whole file and of a few bytes: no example is left out for it; the
  // build says it ran out of memory, gives false and leaves the model as it was.
  zelk_test_register_builder_loaders();
  const trov_shape_model_data data = zelk_test_write_examples(zelk_test_training_set(6), std::size_t(-1));
  const zelk_mr_app_model_builder configured = zelk_test_mr_builder(2, 200);
  zelk_mr_app_model before;
  before.set_name("before");
  const std::string unchanged = record_of(before);
  const std::string path = data.points_dir() + data.points_file(2);

  for (const char* threads : {"1", "2"})
  {
    const orvane_scoped_env use("ORVANE_THREADS", threads);
    const build_outcome whole = build_once(configured, data, 0);
    ASSERT_TRUE(whole.built && !whole.threw) << whole.err;
    for (const std::size_t chunk : {std::size_t(0), std::size_t(16)})
    {
      long n_failed = 0;
      for (long n = 1;; ++n)
      {
        SCOPED_TRACE(std::string(threads) + " threads, read " + std::to_string(n) + " of " + path +
                     " failing, reads of " + std::to_string(chunk));
        ASSERT_TRUE(orvane_reads::fail_nth(path, n, ENOMEM, chunk));
        const build_outcome r = build_once(configured, data, 0);
        const bool failed = orvane_reads::nth_failed();
        orvane_reads::stop();
        ASSERT_FALSE(r.threw) << r.err;
        if (!failed)
        {
          ASSERT_TRUE(r.built) << r.err;
          ASSERT_TRUE(r.model == whole.model);
          break;
        }
        ++n_failed;
        ASSERT_FALSE(r.built) << r.err;
        ASSERT_TRUE(r.model == unchanged) << r.err;
        ASSERT_NE(r.err.find("Not enough memory; no model built."), std::string::npos) << r.err;
        ASSERT_EQ(r.err.find("left out"), std::string::npos) << r.err;
        ASSERT_EQ(r.err.find("Unable to load"), std::string::npos) << r.err;
      }
      EXPECT_GT(n_failed, 0);
    }
  }
}
