// Iteration over the examples of a training set: loading only when the example changes, the
// missing-file policies (files missing at the start and vanishing mid-run; the wait is tested
// through a replaced sleep), the environment's choice of policy, given points, clones and the
// 2-d variant with its colour mode and its restriction to the points of the parts.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fenk_image_2d_of.h>
#include <trov_byte_image_2d_io.h>
#include <trov_points_2d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper.h>
#include <trov_sm_data_wrapper_2d.h>
#include <vil/vil_image_view.h>
#include <vil/vil_save.h>
#include <vpl/vpl.h>
#include <vul/vul_file.h>
#include "training_test_util.h"

using training_test::scoped_env;
using training_test::write_file;

namespace
{
//: A versioned points file of n points (k, 100 + k) shifted by base.
void write_points(const std::string& path, int n, int base)
{
  // With n = 2 and base = 10 the body lists 10 110 and 11 111, so the first x of a file written
  // with base 10 * k is 10 * k, which the tests read back through vector()[0].
  std::ostringstream s;
  s << "version: 1\nn_points: " << n << "\n{\n";
  for (int k = 0; k < n; ++k)
    s << base + k << ' ' << 100 + base + k << '\n';
  s << "}\n";
  write_file(path, s.str());
}

//: A 2 x 2 grey image of one value.
void write_image(const std::string& path, vxl_byte value)
{
  // One plane, so the file is grey; the colour-mode test relies on this to have a grey file
  // refused in RGB mode.
  vil_image_view<vxl_byte> v(2, 2, 1);
  v.fill(value);
  ASSERT_TRUE(vil_save(v, path.c_str()));
}

//: Runs request, which must stop the run on a missing file: returns what went to the error stream
//  and sets stopped_on to the exception's text.
template <class F>
std::string stop_report(F request, std::string& stopped_on)
{
  // Cleared first so that a request which does not throw leaves it empty. Standard error is
  // captured before the call and read back after the catch, so the message the wrapper prints just
  // before throwing is part of the returned text.
  stopped_on.clear();
  testing::internal::CaptureStderr();
  try {
    request();
  }
  catch (const trov_sm_data_wrapper::missing_file& e) {
    stopped_on = e.what();
  }
  return testing::internal::GetCapturedStderr();
}

// Readers that count their loads.
int points_loads = 0;
// Being globals rather than members, the counts take in loads made through any copy that clone()
// produces, not only through the reader passed in.
int image_loads = 0;

class counting_points_io : public trov_points_io_2d
{
 public:
  bool loadPoints(const std::string& path) override
  {
    ++points_loads;
    return trov_points_io_2d::loadPoints(path);
  }
  // Returns the counting type, so a copy of this reader still adds to points_loads.
  trov_points_io* clone() const override { return new counting_points_io(*this); }
};

class counting_image_io : public trov_byte_image_2d_io
{
 public:
  bool loadTheImage(const std::string& path, const std::string& format) override
  {
    ++image_loads;
    return trov_byte_image_2d_io::loadTheImage(path, format);
  }
  // Returns the counting type, so a copy of this reader still adds to image_loads.
  trov_image_io* clone() const override { return new counting_image_io(*this); }
};

// The replaced sleep: records the requests and can restore a file on a chosen call.
std::vector<unsigned> sleeps;
std::string restore_path;
// Counted from 1 over every entry in sleeps since the last clear, not since the current request
// began.
int restore_on_call = 1;
void (*restore)(const std::string&) = nullptr;

// Records the request and returns at once, so the wait policy costs no real time. When the number
// of recorded sleeps equals restore_on_call, the file is written back; with restore_on_call = 2
// the wrapper sees the file missing twice, sleeps twice and finds it on its third look.
unsigned fake_sleep(unsigned seconds)
{
  sleeps.push_back(seconds);
  if (restore != nullptr && static_cast<int>(sleeps.size()) == restore_on_call)
    restore(restore_path);
  return 0;
}

void restore_points(const std::string& path) { write_points(path, 2, 50); }
void restore_image(const std::string& path) { write_image(path, 99); }

// The flattened vector holds all x values and then all y values, so two points (20, 120) and (21,
// 121) come out as 20, 21, 120, 121.
std::vector<double> values(const trov_points& p)
{
  return std::vector<double>(p.vector().begin(), p.vector().end());
}

class wrapper : public testing::Test
{
 protected:
  // Both policy variables are held unset for each test, so the environment the suite runs in
  // cannot override the policy a test passes to set.
  wrapper() : stop_("TSF_STOP_ON_MISSING_FILE", nullptr), wait_("TSF_WAIT_ON_MISSING_FILE", nullptr) {}

  void SetUp() override
  {
    // Every file is written again for each test, because several tests delete files from ex/.
    vul_file::make_directory("ex");
    // Bases 0, 10, 20, 30, 40 give each points file a distinct first x.
    for (int k = 0; k < 5; ++k)
      write_points("ex/p" + std::to_string(k) + ".pts", 2, 10 * k);
    write_image("ex/a.png", 1);
    write_image("ex/b.png", 2);
    data_.set_points_dir("ex/");
    data_.set_image_dir("ex/");
    // Example 1 repeats the image of example 0; example 3 repeats the points file of example 2.
    data_.files({"p0.pts", "p1.pts", "p2.pts", "p2.pts", "p4.pts"}, {"a.png", "a.png", "b.png", "a.png", "a.png"});
    // Zeroed after the files are written and before any wrapper exists, so each count covers only
    // the loads of the current test.
    points_loads = image_loads = 0;
    sleeps.clear();
    restore = nullptr;
    restore_on_call = 1;
    // Every sleep the wrapper requests goes to fake_sleep until TearDown puts back the default
    // with nullptr.
    vpl_set_sleep_function(fake_sleep);
  }
  void TearDown() override { vpl_set_sleep_function(nullptr); }

  // The wrapper is built from these two counting readers, so loads made through it show in
  // points_loads and image_loads.
  trov_sm_data_wrapper counting() { return trov_sm_data_wrapper(counting_points_io(), counting_image_io()); }

  scoped_env stop_, wait_;
  trov_shape_model_data data_;
};

TEST_F(wrapper, walks_the_examples_and_loads_only_on_change)
{
  trov_sm_data_wrapper w = counting();
  // -1 asks for every listed example; set only records the list and loads nothing.
  w.set(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  EXPECT_EQ(5, w.size());
  EXPECT_EQ(0, points_loads + image_loads);  // nothing loaded by set

  std::vector<double> first_x;
  int k = 0;
  // After reset example 0 is current, and next returns false once it has passed the last example,
  // hence the do-while.
  w.reset();
  do {
    EXPECT_EQ(k, w.index());
    EXPECT_EQ(data_.points_file(k), w.points_file_name());
    EXPECT_EQ(data_.image_file(k), w.image_file_name());
    EXPECT_EQ("ex/" + data_.points_file(k), w.points_path());
    const trov_points& p = w.points();
    first_x.push_back(p.vector()[0]);
    EXPECT_EQ(std::vector<bool>(2, true), w.point_flags());
    EXPECT_TRUE(w.points_present());
    const fenk_image_2d_of<vxl_byte>& im = w.image();
    // Only example 2 lists b.png, which was filled with 2; all the others list a.png, filled with
    // 1.
    EXPECT_EQ(k == 2 ? 2 : 1, im.image()(0, 0));
    // Asking again for the same example loads nothing.
    w.points();
    w.image();
    ++k;
  } while (w.next());
  EXPECT_EQ(5, k);
  // Example 3 reads p2.pts again, so its first x repeats the 20 of example 2.
  EXPECT_EQ((std::vector<double>{0, 10, 20, 20, 40}), first_x);
  EXPECT_EQ(5, points_loads);  // one per example, repeated name or not
  EXPECT_EQ(3, image_loads);   // a, (a), b, a, (a)

  // After the last next() the last example stays current.
  EXPECT_FALSE(w.next());
  EXPECT_EQ("p4.pts", w.points_file_name());
  EXPECT_EQ(40, w.points().vector()[0]);
  EXPECT_EQ(5, points_loads);
}

TEST_F(wrapper, index_clamping_and_counts)
{
  trov_sm_data_wrapper w = counting();
  // The second argument caps the number of examples: 3 keeps p0 to p2, so a third next fails and
  // example 2 stays current.
  w.set(data_, 3, 1);
  EXPECT_EQ(3, w.size());
  EXPECT_TRUE(w.next());
  EXPECT_TRUE(w.next());
  EXPECT_FALSE(w.next());
  EXPECT_EQ("p2.pts", w.points_file_name());
  // set_index clamps into 0 to size - 1: -5 becomes 0 and 99 becomes 2.
  w.set_index(-5);
  EXPECT_EQ(0, w.index());
  w.set_index(99);
  EXPECT_EQ(2, w.index());
  w.set_index(1);
  EXPECT_EQ("p1.pts", w.points_file_name());

  w.set(data_, 50, 1);  // more than listed: cut to the list
  EXPECT_EQ(5, w.size());
  w.set_index(50);
  EXPECT_EQ("p4.pts", w.points_file_name());

  // With zero examples every accessor gives an empty answer and neither reader is used.
  w.set(data_, 0, 1);
  EXPECT_EQ(0, w.size());
  EXPECT_EQ("", w.points_file_name());
  EXPECT_EQ(0, w.points().n_points());
  EXPECT_TRUE(w.point_flags().empty());
  EXPECT_FALSE(w.points_present());
  EXPECT_EQ(0u, w.image().image().size());
  EXPECT_EQ(0, points_loads + image_loads);
}

TEST_F(wrapper, environment_chooses_the_policy)
{
  // Each row gives the two environment values (nullptr meaning unset), the policy passed to set,
  // and the policy set must choose.
  const struct
  {
    const char* stop;
    const char* wait;
    int given;
    int policy;
  } table[] = {
    {nullptr, nullptr, 2, 2}, {"", nullptr, 2, 1},  {"0", nullptr, 3, 1},
    {nullptr, "", 0, 3},      {nullptr, "no", 2, 3}, {"", "", 2, 1},
  };
  // Traced from the rows: with neither variable set the given policy is kept; the stop variable
  // alone gives 1 whatever its value, even "0"; the wait variable alone gives 3, even "no" and
  // even over a given 0; with both set stop wins, giving 1.
  for (const auto& t : table) {
    scoped_env stop("TSF_STOP_ON_MISSING_FILE", t.stop);
    scoped_env wait("TSF_WAIT_ON_MISSING_FILE", t.wait);
    trov_sm_data_wrapper w = counting();
    w.set(data_, -1, t.given);
    EXPECT_EQ(t.policy, w.missing_file_policy());
    // Unlike set, set_missing_file_policy takes the value without consulting the environment.
    w.set_missing_file_policy(t.given);  // stored as given
    EXPECT_EQ(t.given, w.missing_file_policy());
  }
}

// ---------------------------------------------------------------------------------------------
// Policy 0: check all first

TEST_F(wrapper, check_all_first_stops_before_reading_anything)
{
  // p2.pts is removed before set, while example 0 is current and its own file exists.
  std::remove("ex/p2.pts");
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::check_all_first);
  std::string stopped_on;
  EXPECT_EQ(stop_report([&] { w.points(); }, stopped_on),
            "trov_sm_data_wrapper::getCurrentPoints(): Points file: ex/p2.pts does not exist.\n");
  EXPECT_EQ(stopped_on, "missing training file ex/p2.pts");
  // No points were read, not even p0.pts of the current example: the whole list is checked before
  // any load.
  EXPECT_EQ(0, points_loads);

  // Images are checked at the first image request, apart from the points check, so removing b.png
  // now is still caught.
  std::remove("ex/b.png");
  EXPECT_EQ(stop_report([&] { w.image(); }, stopped_on),
            "trov_sm_data_wrapper::image() :\nImage file :\nex/b.png\ndoes not exist.\n");
  EXPECT_EQ(stopped_on, "missing training file ex/b.png");
  EXPECT_EQ(0, image_loads);
}

// Once the up-front check has passed, a file that vanishes later is waited for rather than
// stopping the run.
TEST_F(wrapper, check_all_first_waits_for_a_file_that_vanishes_later)
{
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::check_all_first);
  w.points();
  w.image();
  std::remove("ex/p1.pts");
  std::remove("ex/b.png");
  restore = restore_points;
  restore_path = "ex/p1.pts";
  restore_on_call = 2;
  ASSERT_TRUE(w.next());
  testing::internal::CaptureStderr();
  // 50 is the first x of the file that restore_points writes back on the second sleep.
  EXPECT_EQ(50, w.points().vector()[0]);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("WARNING: ex/p1.pts can't be found\nGoing to sleep for 30 minutes\n"
            "WARNING: ex/p1.pts can't be found\nGoing to sleep for 30 minutes\n",
            err);
  EXPECT_EQ((std::vector<unsigned>{1800, 1800}), sleeps);

  restore = restore_image;
  restore_path = "ex/b.png";
  // Two sleeps are already recorded, so a count of 3 restores b.png on the first new sleep, giving
  // one warning.
  restore_on_call = 3;
  ASSERT_TRUE(w.next());
  testing::internal::CaptureStderr();
  EXPECT_EQ(99, w.image().image()(0, 0));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("WARNING: ex/b.png can't be found\nGoing to sleep for 30 minutes\n", err);
  EXPECT_EQ(3u, sleeps.size());
}

// ---------------------------------------------------------------------------------------------
// Policy 1: stop

TEST_F(wrapper, stop_stops_at_the_missing_file)
{
  // Under stop nothing is checked ahead: examples 0 and 1 load, and a missing file stops the run
  // only when its example is asked for.
  std::remove("ex/p4.pts");
  std::remove("ex/b.png");
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  w.points();
  w.image();
  w.set_index(2);
  std::string stopped_on;
  EXPECT_EQ(stop_report([&] { w.image(); }, stopped_on),
            "trov_sm_data_wrapper::image :\nImage File ex/b.png does not exist.\n");
  EXPECT_EQ(stopped_on, "missing training file ex/b.png");
  w.set_index(4);
  EXPECT_EQ(stop_report([&] { w.points(); }, stopped_on),
            "trov_sm_data_wrapper::getCurrentPoints(): Points File ex/p4.pts does not exist.\n");
  EXPECT_EQ(stopped_on, "missing training file ex/p4.pts");
  // Any policy outside the four named ones falls to the stop behaviour.
  w.set_missing_file_policy(7);  // unknown policies stop as well
  EXPECT_EQ(stop_report([&] { w.points(); }, stopped_on),
            "trov_sm_data_wrapper::getCurrentPoints(): Points File ex/p4.pts does not exist.\n");
  EXPECT_EQ(stopped_on, "missing training file ex/p4.pts");
  // Stop never sleeps.
  EXPECT_TRUE(sleeps.empty());
}

// A points file that exists but cannot be read is damaged input: whatever the policy, the example
// is reported once and answers as a skipped one, without the points of the example before it, and
// the next example loads as usual.
TEST_F(wrapper, unreadable_points_file_leaves_the_example_without_points_under_every_policy)
{
  const std::string error = "ERROR: trov_sm_data_wrapper::getCurrentPoints(): Unable to load points file.\n";
  // The file exists, so no missing-file policy applies; only the read fails.
  write_file("ex/p1.pts", "version: 1 n_points: 2 { 1 2 garbage");
  for (int policy : {trov_sm_data_wrapper::check_all_first, trov_sm_data_wrapper::stop_on_missing,
                     trov_sm_data_wrapper::skip_missing, trov_sm_data_wrapper::wait_on_missing}) {
    SCOPED_TRACE(policy);
    trov_sm_data_wrapper w = counting();
    w.set(data_, -1, policy);
    // Example 0 is loaded first so that example 1 can be seen not to keep its points.
    EXPECT_EQ(2, w.points().n_points());  // example 0 loads

    w.set_index(1);
    testing::internal::CaptureStderr();
    // Asked twice, so the error is shown to be printed once for the example.
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(0, w.points().n_points());
      EXPECT_TRUE(w.point_flags().empty());
      EXPECT_FALSE(w.points_present());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(std::string::npos, err.find(error)) << err;
    EXPECT_EQ(err.find(error), err.rfind(error)) << "reported once per example: " << err;

    w.set_index(2);
    // Example 2 reads p2.pts with base 20, giving points (20, 120) and (21, 121).
    EXPECT_EQ((std::vector<double>{20, 21, 120, 121}), values(w.points()));
    EXPECT_EQ(std::vector<bool>(2, true), w.point_flags());
    EXPECT_TRUE(w.points_present());

    // A copy made while the bad example is current answers as the wrapper does.
    w.set_index(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, w.points().n_points());
    // The copy, made while the unreadable example is current, also gives no points.
    trov_sm_data_wrapper copy(w);
    EXPECT_EQ(0, copy.points().n_points());
    EXPECT_FALSE(copy.points_present());
    testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(wrapper, unreadable_image_goes_on)
{
  // Even under stop, an image file that exists but cannot be read gives an empty image and the run
  // goes on.
  write_file("ex/b.png", "not an image");
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  w.set_index(2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(0u, w.image().image().size());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("ERROR: Unable to load image file \n"));
  // The points of the same example still load: first x 20 from p2.pts.
  EXPECT_EQ(20, w.points().vector()[0]);
}

// ---------------------------------------------------------------------------------------------
// Policy 2: skip

TEST_F(wrapper, skip_gives_empty_answers_and_warns_once_per_example)
{
  std::remove("ex/p1.pts");
  std::remove("ex/b.png");
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::skip_missing);
  w.set_index(1);
  testing::internal::CaptureStderr();
  // Three requests, yet a single warning for the example.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(0, w.points().n_points());
    EXPECT_TRUE(w.point_flags().empty());
    EXPECT_FALSE(w.points_present());
  }
  EXPECT_EQ("WARNING: ex/p1.pts doesn't exist\n", testing::internal::GetCapturedStderr());

  // Example 2: points present, image missing.
  w.next();  // example 2: points present, image missing
  testing::internal::CaptureStderr();
  EXPECT_EQ(2, w.points().n_points());
  EXPECT_TRUE(w.points_present());
  EXPECT_EQ(0u, w.image().image().size());
  EXPECT_EQ(0u, w.image().image().size());
  EXPECT_EQ("WARNING: ex/b.png doesn't exist\n", testing::internal::GetCapturedStderr());

  // Example 3 lists a.png, a name different from the b.png before it, so a.png is read again.
  w.next();  // example 3 lists a.png: loaded again
  EXPECT_EQ(1, w.image().image()(0, 0));
  EXPECT_EQ(2, w.points().n_points());

  // A file removed during the run is skipped in the same way as one missing from the start.
  std::remove("ex/p4.pts");  // vanishes while the run goes on
  w.next();
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, w.points().n_points());
  EXPECT_FALSE(w.points_present());
  EXPECT_EQ("WARNING: ex/p4.pts doesn't exist\n", testing::internal::GetCapturedStderr());
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(wrapper, skip_remembers_a_missing_image_for_following_examples_listing_it)
{
  // The two examples listing gone.png share the name, so the second neither looks for it again nor
  // warns.
  data_.files({"p0.pts", "p1.pts", "p2.pts"}, {"a.png", "gone.png", "gone.png"});
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::skip_missing);
  EXPECT_EQ(1, w.image().image()(0, 0));
  w.next();
  testing::internal::CaptureStderr();
  EXPECT_EQ(0u, w.image().image().size());
  w.next();
  EXPECT_EQ(0u, w.image().image().size());
  EXPECT_EQ("WARNING: ex/gone.png doesn't exist\n", testing::internal::GetCapturedStderr());
  // Only a.png was ever read.
  EXPECT_EQ(1, image_loads);
}

// ---------------------------------------------------------------------------------------------
// Policy 3: wait

TEST_F(wrapper, wait_sleeps_until_the_file_appears)
{
  std::remove("ex/p0.pts");
  std::remove("ex/a.png");
  restore = restore_points;
  restore_path = "ex/p0.pts";
  // The points file returns on the third sleep, so three 1800-second sleeps are recorded before
  // the load succeeds.
  restore_on_call = 3;
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::wait_on_missing);
  testing::internal::CaptureStderr();
  EXPECT_EQ(50, w.points().vector()[0]);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<unsigned>{1800, 1800, 1800}), sleeps);

  // Cleared here, so a count of 1 restores a.png on the first sleep of the image request.
  sleeps.clear();
  restore = restore_image;
  restore_path = "ex/a.png";
  restore_on_call = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(99, w.image().image()(0, 0));
  EXPECT_EQ("WARNING: ex/a.png can't be found\nGoing to sleep for 30 minutes\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(1u, sleeps.size());
}

TEST_F(wrapper, wait_from_the_environment_for_a_file_vanishing_mid_run)
{
  // The wait variable overrides the skip policy passed to set.
  scoped_env wait("TSF_WAIT_ON_MISSING_FILE", "");
  trov_sm_data_wrapper w = counting();
  w.set(data_, -1, trov_sm_data_wrapper::skip_missing);
  w.points();
  std::remove("ex/p1.pts");
  restore = restore_points;
  restore_path = "ex/p1.pts";
  // restore_on_call is still 1 from SetUp, so one sleep brings p1.pts back.
  w.next();
  testing::internal::CaptureStderr();
  EXPECT_EQ(50, w.points().vector()[0]);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(1u, sleeps.size());
}

// ---------------------------------------------------------------------------------------------

TEST_F(wrapper, given_points_replace_the_points_files_but_not_their_flags)
{
  trov_points_2d a, b;
  a.set(vnl_vector<double>{1, 2});
  b.set(vnl_vector<double>{3, 4, 5, 6});
  // One given points object per example; the wrapper answers with these objects themselves, not
  // with copies.
  const trov_points* given[] = {&a, &b};
  std::remove("ex/p1.pts");
  trov_sm_data_wrapper w = counting();
  // Two given points, so only two examples are used although data_ lists five.
  w.set_with_points(data_, given, 2, trov_sm_data_wrapper::skip_missing);
  EXPECT_EQ(2, w.size());
  EXPECT_EQ(&a, &w.points());
  EXPECT_EQ(0, points_loads);
  // The flags still come from the example's file, which costs one load.
  EXPECT_EQ(2u, w.point_flags().size());  // read from p0.pts
  EXPECT_EQ(1, points_loads);
  w.next();
  EXPECT_EQ(&b, &w.points());
  testing::internal::CaptureStderr();
  // Whether points are present is decided by the file, which the skip policy reports missing, even
  // though points were given.
  EXPECT_FALSE(w.points_present());
  EXPECT_EQ("WARNING: ex/p1.pts doesn't exist\n", testing::internal::GetCapturedStderr());

  // A plain set drops the given points, and points are read from the files again.
  w.set(data_, -1, trov_sm_data_wrapper::skip_missing);  // set clears the given points
  EXPECT_EQ(2, w.points().n_points());
}

TEST_F(wrapper, copies_continue_without_reloading_and_check_images_again)
{
  trov_sm_data_wrapper_2d w;
  // The 2-d variant built with defaults, then set like the base wrapper.
  w.set(data_, -1, trov_sm_data_wrapper::check_all_first);
  w.next();
  EXPECT_EQ(10, w.points().vector()[0]);
  w.image();
  std::remove("ex/p1.pts");
  std::remove("ex/b.png");

  // The clone belongs to the caller and is deleted below.
  trov_marked_images* c = w.clone();
  EXPECT_EQ("trov_sm_data_wrapper", c->is_a());
  EXPECT_EQ("trov_sm_data_wrapper", w.is_a());
  EXPECT_EQ(1, c->index());
  // The copy keeps the points already loaded for example 1, so the removal of p1.pts goes
  // unnoticed.
  EXPECT_EQ(10, c->points().vector()[0]);  // no reload: the file is gone
  std::string stopped_on;
  // The copy runs the up-front image check again, and the removed b.png stops it with the
  // check_all_first message.
  EXPECT_EQ(stop_report([&] { c->image(); }, stopped_on),
            "trov_sm_data_wrapper::image() :\nImage file :\nex/b.png\ndoes not exist.\n");
  // The original had passed its image check before b.png was removed, so it still serves a.png for
  // example 1.
  EXPECT_EQ(1, w.image().image()(0, 0));  // the original has checked its images already
  delete c;
}

TEST_F(wrapper, printing)
{
  trov_sm_data_wrapper w = counting();
  std::ostringstream os;
  // Nothing is printed while no shape model data is set.
  w.print_summary(os);
  EXPECT_EQ("", os.str());
  w.set(data_);
  // set with its default arguments uses all five examples; a null pointer prints a message of its
  // own.
  os << w << '|' << static_cast<const trov_marked_images*>(nullptr);
  EXPECT_EQ("trov_sm_data_wrapper:   5 examples.|No trov_marked_images defined.", os.str());
}

TEST_F(wrapper, misuse_stops_the_program)
{
  trov_sm_data_wrapper none;
  // A regular expression: the doubled backslash makes the star literal.
  const char* no_data = "trov_sm_data_wrapper::\\* : No SM_ShapeModelData object set.";
  EXPECT_DEATH(none.reset(), no_data);
  EXPECT_DEATH(none.next(), no_data);
  EXPECT_DEATH(none.image(), no_data);
  EXPECT_DEATH(none.points(), no_data);
  EXPECT_DEATH(none.pointsIO(), "trov_sm_data_wrapper::pointsIO\\(\\) None defined.");
  EXPECT_DEATH(none.imageIO(), "trov_sm_data_wrapper::imageIO\\(\\) None defined.");
  EXPECT_FALSE(none.has_shape_model_data());
  // Built with only an image reader, so points requests die on the missing points reader.
  trov_sm_data_wrapper image_only{trov_byte_image_2d_io()};
  image_only.set(data_, -1, 1);
  EXPECT_DEATH(image_only.points(), "trov_sm_data_wrapper::pointsIO\\(\\) None defined.");
}

// ---------------------------------------------------------------------------------------------
// The 2-d variant

TEST_F(wrapper, two_d_variant_gives_the_image_reader_the_colour_mode)
{
  // "RGB" gives the image reader colour mode 3; "Grey" below gives 1.
  data_.set_colour("RGB");
  trov_sm_data_wrapper_2d w(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  EXPECT_EQ(3, dynamic_cast<trov_byte_image_2d_io&>(w.imageIO()).colour());
  EXPECT_EQ("trov_points_io_2d", w.pointsIO().is_a());
  testing::internal::CaptureStderr();
  // The 2 x 2 files are grey, so RGB mode refuses them and the image is empty.
  EXPECT_EQ(0u, w.image().image().size());  // a grey image refused in RGB mode
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("require a colour image, image attempting to load is grey\nERROR: Unable to load image file \n", err);

  data_.set_colour("Grey");
  // set passes the new colour mode to the image reader.
  w.set(data_);
  EXPECT_EQ(1, dynamic_cast<trov_byte_image_2d_io&>(w.imageIO()).colour());
  EXPECT_EQ(1, w.image().image()(1, 1));
}

TEST_F(wrapper, two_d_variant_restricts_points_to_the_parts)
{
  vul_file::make_directory("model");
  // Part a lists indices 10 and 3 and part b lists 10 again; the reported subset has size 2, index
  // 10 counted once.
  write_file("model/face.parts",
             "part \"a\" {\n    indices(10,3)\n    form open_boundary\n    point_density 1\n    smooth\n}\n\n"
             "part \"b\" {\n    indices(10)\n    form set_of_points\n}\n");
  // Rewritten with 12 points, so that indices 10 and 3 exist.
  for (int k = 0; k < 5; ++k)
    write_points("ex/p" + std::to_string(k) + ".pts", 12, 10 * k);
  data_.set_model_dir("model/");
  data_.set_parts_file("face");
  data_.set_restrict_points_to_parts(true);

  trov_sm_data_wrapper_2d w;
  testing::internal::CaptureStdout();
  w.set(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  EXPECT_EQ("Loaded 2 parts.\nRestricting points to subset only - subset size =2\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ("trov_points_subset_io_2d", w.pointsIO().is_a());
  w.next();
  // Old points 10 and 3 of p1.pts: (20, 120) and (13, 113).
  EXPECT_EQ((std::vector<double>{20, 13, 120, 113}), values(w.points()));
  EXPECT_EQ(2u, w.point_flags().size());

  // Without the parts file the subset is empty and every point is kept.
  data_.set_parts_file("absent");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  w.set(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("Restricting points to subset only - subset size =0\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("Warning: Parts file model/absent.parts does not exist \n", err);
  EXPECT_EQ(12, w.points().n_points());

  // Not restricted: a plain 2-d reader again.
  data_.set_restrict_points_to_parts(false);
  // With restriction off, set puts back a plain 2-d points reader.
  w.set(data_, -1, trov_sm_data_wrapper::stop_on_missing);
  EXPECT_EQ("trov_points_io_2d", w.pointsIO().is_a());
}
} // namespace
