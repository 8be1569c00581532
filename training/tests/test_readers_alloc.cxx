// Memory that runs out while the training readers read. For a small sound file, every allocation
// of the read is made to fail in turn: the read then either gives its normal result or lets
// std::bad_alloc out with the object it reads into unchanged - it never reports the file as
// unreadable and never gives a shorter result. Damaged files keep their messages. The iterator
// over a training set lets the exception out and reads the file again on the next request. A read
// of the file that the system refuses for want of memory is lack of memory as well.
#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>
#include <orvane_failing_reads.h>

#include <fenk_image_2d_of.h>
#include <trov_byte_image_2d_io.h>
#include <trov_points_2d.h>
#include <trov_points_io_1d.h>
#include <trov_points_io_2d.h>
#include <trov_points_subset_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <vil/vil_image_view.h>
#include <vil/vil_save.h>
#include <vsl/vsl_binary_io.h>
#include <vul/vul_file.h>
#include "training_test_util.h"

using training_test::scoped_env;
using training_test::write_file;

using orvane_alloc::attempt;
using orvane_alloc::for_every_allocation;
using orvane_alloc::with_nth_failing;

namespace
{
// In the data below all x values come before all y values.
std::vector<double> values(const trov_points& p) { return std::vector<double>(p.vector().begin(), p.vector().end()); }

// Descriptions are compared through their written text, so any field a load changed shows as a
// difference.
std::string text_of(const trov_shape_model_data& d)
{
  std::ostringstream os;
  d.write(os);
  return os.str();
}

// ---------------------------------------------------------------------------------------------
// The training-set description

const char* const sound_tsf =
    "// A description that uses most of the text form\n"
    "model_name: face\n"
    "model_dir: models/\n"
    "parts_file: face\n"
    "tri_file: face\n"
    "image_dir: images/\n"
    "points_dir: points/\n"
    "shape_aligner: AlignSimilar2D\n"
    "shape_variant_maker: mirror { 3 1 2 }\n"
    "shape_modes: { min: 1 max: 20 prop: 0.98 }\n"
    "tex_modes: { min: 2 max: 30 prop: 0.9 }\n"
    "combined_modes: { max: 40 }\n"
    "params_limiter: kesp_ellipsoid_limits\n"
    "{\n"
    "  // a comment inside the block\n"
    "  accept_prop: 0.98\n"
    "}\n"
    "n_pixels: 5000\n"
    "colour: RGB // Alternatives\n"
    "tex_sampler: zelk_triangle_sampler<vxl_byte> { n_pixels: 200 }\n"
    "max_im_pyr_levels: 3\n"
    "min_level: 1\n"
    "max_level: 3\n"
    "sample_int: 0.5\n"
    "use_grad: 0\n"
    "norm_grey: 1\n"
    "id_code: X7\n"
    "restrict_points_to_parts: 1\n"
    "key_point_list: 0,5,9\n"
    "training_set:\n"
    "{\n"
    "  a_long_points_file_name_0.pts : a_long_image_file_name_0.png\n"
    "  // a comment among the examples\n"
    "  a_long_points_file_name_1.pts : a_long_image_file_name_1.png\n"
    "  a_long_points_file_name_2.pts : a_long_image_file_name_2.png\n"
    "}\n";

//: A description that holds something else than any file read here.
trov_shape_model_data earlier_description()
{
  // The fields set here differ from those of the files read in these tests, so a load that changed
  // the description partway would show in text_of.
  trov_shape_model_data d;
  d.set_model_name("earlier_model_with_a_long_name");
  d.set_points_dir("earlier_points/");
  d.set_n_pixels(123);
  d.files({"e0.pts", "e1.pts"}, {"e0.png", "e1.png"});
  return d;
}

//: Loads the text with every allocation failing in turn. The normal outcome is the load of the
//  text with memory enough: its result, state and messages.
void check_text_load(const std::string& text, long* bad_allocs)
{
  write_file("case.tsf", text);
  const trov_shape_model_data before = earlier_description();
  trov_shape_model_data normal = before;
  // The run with enough memory sets the result, the contents and the stderr text that every
  // attempt that does not throw must repeat.
  testing::internal::CaptureStderr();
  const bool normal_ok = normal.load("case.tsf");
  const std::string normal_err = testing::internal::GetCapturedStderr();

  *bad_allocs = for_every_allocation([&](long n) {
    trov_shape_model_data d = before;
    bool ok = false;
    // with_nth_failing runs the load with allocation n made to fail. The attempt records whether
    // std::bad_alloc came out and what was printed.
    const attempt a = with_nth_failing(n, [&] { ok = d.load("case.tsf"); });
    // A load that lets std::bad_alloc out must leave the description as it was and print nothing,
    // so no partial result and no report of a bad file escapes.
    if (a.threw) {
      EXPECT_EQ(text_of(before), text_of(d)) << "changed by a load that ran out of memory, at " << n;
      EXPECT_EQ("", a.err) << n;
    }
    else {
      // A load that absorbed the failure must match the normal one: the same return value,
      // contents and messages.
      EXPECT_EQ(normal_ok, ok) << n;
      EXPECT_EQ(text_of(normal), text_of(d)) << n;
      EXPECT_EQ(normal_err, a.err) << n;
    }
    return a;
  });
}
} // namespace

TEST(readers_alloc, description_text_loads_whole_or_not_at_all)
{
  long bad_allocs = 0;
  check_text_load(sound_tsf, &bad_allocs);
  EXPECT_GT(bad_allocs, 0);
}

TEST(readers_alloc, damaged_description_keeps_its_message)
{
  // A points name without its ":" word: the usual message and false, or std::bad_alloc.
  long bad_allocs = 0;
  // p1.pts and i1.png have no ':' between them, so the normal run fails. Under each failing
  // allocation the load must still fail with that message, or throw.
  check_text_load("model_name: m\ntraining_set: { p0.pts : i0.png p1.pts i1.png }\n", &bad_allocs);
  EXPECT_GT(bad_allocs, 0);

  // check_text_load only compares with the normal run, so the message itself is checked here.
  trov_shape_model_data d;
  write_file("damaged.tsf", "model_name: m\ntraining_set: { p0.pts : i0.png p1.pts i1.png }\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(d.load("damaged.tsf"));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("expect ':' after point file name p1.pts"));
}

TEST(readers_alloc, description_record_reads_whole_or_not_at_all)
{
  write_file("sound.tsf", sound_tsf);
  trov_shape_model_data expected;
  ASSERT_TRUE(expected.load("sound.tsf"));
  // The binary form of the sound description, read back below with each allocation failing in
  // turn.
  const std::string stream = training_test::stream_with(training_test::record_of(expected));
  const trov_shape_model_data before = earlier_description();

  const long bad_allocs = for_every_allocation([&](long n) {
    trov_shape_model_data d = before;
    std::istringstream is(stream);
    vsl_b_istream bfs(&is);
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = d.b_read(bfs); });
    if (a.threw)
      EXPECT_EQ(text_of(before), text_of(d)) << n;
    else {
      EXPECT_TRUE(ok) << n;
      // A read that did not throw must also leave the stream in a good state.
      EXPECT_TRUE(!!bfs) << n;
      EXPECT_EQ(text_of(expected), text_of(d)) << n;
      EXPECT_EQ("", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

// ---------------------------------------------------------------------------------------------
// Points files

namespace
{
struct points_case
{
  const char* name;
  std::function<trov_points_io*()> make;
  const char* text;
  bool ok;
  std::vector<double> xy;  // the points read (when ok)
  const char* err;         // the normal messages
};

// Makes gtest print a case by its name rather than its bytes.
void PrintTo(const points_case& c, std::ostream* os) { *os << c.name; }

trov_points_io* two_d() { return new trov_points_io_2d; }
// The subset reader keeps points 2 and 0 in that order. From the versioned file it gives (30, 31)
// and then (10.5, 11.25), x values first.
trov_points_io* subset() { return new trov_points_subset_io_2d({2, 0}); }
trov_points_io* one_d() { return new trov_points_io_1d; }

const char* const versioned =
    "version: 1\n"
    "// a comment\n"
    "image_size_x: 640\n"
    "image_size_y: 480\n"
    "n_points: 3\n"
    "{\n"
    "10.5 11.25\n"
    "20 21\n"
    "3.0e1 31\n"
    "}\n";

// Each case has a reader, the file text, whether it reads, the points (all x then all y) and the
// exact stderr of a normal read. The older form is a count followed by x y pairs. The damaged
// files run short of numbers.
const points_case points_cases[] = {
    {"versioned_2d", two_d, versioned, true, {10.5, 20, 30, 11.25, 21, 31}, ""},
    {"older_form_2d", two_d, "3 10 11 20 21 30 31", true, {10, 20, 30, 11, 21, 31},
     "trov_points_io_2d::loadPoints() Successfully loaded points in old format\n"},
    {"subset_2d", subset, versioned, true, {30, 10.5, 31, 11.25}, ""},
    {"one_d", one_d, "4\n0.5\n-1\n2.25\n1e3\n", true, {0.5, -1, 2.25, 1000}, ""},
    {"damaged_2d", two_d, "version: 1 n_points: 3 { 1 2 3 4 }", false, {},
     "trov_points_io_2d::read_points():  Unable to read point 2 of 3 points.\n"
     "Error loading points from case.pts\n"},
    {"damaged_1d", one_d, "3 1.5 x 2", false, {},
     "trov_points_io_1d::loadPoints():  Unable to read point 1 of 3 points.\n"},
};

class points_files : public testing::TestWithParam<points_case>
{
};
} // namespace

TEST_P(points_files, read_whole_or_leave_the_points_held)
{
  const points_case& c = GetParam();
  // The reader holds the points of an earlier file.
  std::unique_ptr<trov_points_io> earlier(c.make());
  const bool is_1d = earlier->is_a() == "trov_points_io_1d";
  // The earlier file differs from every case file, so points left over from a partial read would
  // not match.
  write_file("earlier.pts", is_1d ? "1 42" : "version: 1 n_points: 3 { 7 8 9 10 11 12 }");
  write_file("case.pts", c.text);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(earlier->loadPoints("earlier.pts"));
  // Throws away the earlier load's output so that it does not mix with later captures.
  testing::internal::GetCapturedStderr();
  const std::vector<double> before = values(earlier->points());
  const std::vector<bool> before_flags = earlier->point_flags();
  // A non-empty earlier set, so a reader that emptied its points would be caught.
  ASSERT_FALSE(before.empty());

  const long bad_allocs = for_every_allocation([&](long n) {
    // Each attempt works on a clone, so each one starts holding the earlier file's points.
    std::unique_ptr<trov_points_io> io(earlier->clone());
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = io->loadPoints("case.pts"); });
    if (a.threw) {
      EXPECT_EQ(before, values(io->points())) << n;
      EXPECT_EQ(before_flags, io->point_flags()) << n;
      // The old-form reader begins its line before it reads the points.
      if (std::string(c.name) != "older_form_2d") {
        EXPECT_EQ("", a.err) << n;
      }
    }
    else {
      EXPECT_EQ(c.ok, ok) << n;
      // If the case file cannot be read, the reader keeps the earlier points and flags. If it can,
      // there is one true flag per point: xy.size() / 2 flags for 2d and xy.size() for 1d.
      EXPECT_EQ(c.ok ? c.xy : before, values(io->points())) << n;
      EXPECT_EQ(c.ok ? std::vector<bool>(c.xy.size() / (is_1d ? 1 : 2), true) : before_flags, io->point_flags())
          << n;
      EXPECT_EQ(c.err, a.err) << n;
    }
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

INSTANTIATE_TEST_SUITE_P(files, points_files, testing::ValuesIn(points_cases),
                         [](const testing::TestParamInfo<points_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Image files

namespace
{
struct image_case
{
  const char* file;
  const char* colour;
  unsigned ni, nj, np;
};

void PrintTo(const image_case& c, std::ostream* os) { *os << c.file << " as '" << c.colour << "'"; }

const image_case image_cases[] = {
    {"grey.png", "", 5, 4, 1},     // kept as decoded
    {"rgb.png", "Grey", 5, 4, 1},  // made grey
    {"rgb.ppm", "", 5, 4, 3},      // colour kept
    {"grey16.png", "", 5, 4, 1},   // stretched onto bytes
};

void make_image_files()
{
  vil_image_view<vxl_byte> grey(5, 4, 1), rgb(5, 4, 3);
  vil_image_view<vxl_uint_16> wide(5, 4, 1);
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 5; ++i) {
      // Pixel values depend on i and j, and on p for colour, so a shifted or mixed decode would
      // not match.
      grey(i, j) = static_cast<vxl_byte>(10 * i + 50 * j);
      // The 16-bit values reach 1000*4 + 7*3 = 4021, beyond a byte, so the loader must map them
      // onto bytes.
      wide(i, j) = static_cast<vxl_uint_16>(1000 * i + 7 * j);
      for (unsigned p = 0; p < 3; ++p)
        rgb(i, j, p) = static_cast<vxl_byte>(20 * i + 30 * j + 60 * p);
    }
  ASSERT_TRUE(vil_save(grey, "grey.png"));
  ASSERT_TRUE(vil_save(rgb, "rgb.png"));
  ASSERT_TRUE(vil_save(rgb, "rgb.ppm"));
  ASSERT_TRUE(vil_save(wide, "grey16.png"));
  vil_image_view<vxl_byte> earlier(2, 3, 1);
  // A 2 by 3 image of 77s, a size none of the cases has, so an image left from it is easy to tell
  // apart.
  earlier.fill(77);
  ASSERT_TRUE(vil_save(earlier, "earlier.png"));
}

std::vector<int> pixels(const fenk_image_2d_of<vxl_byte>& im)
{
  const vil_image_view<vxl_byte>& v = im.image();
  // The first three entries are the width, height and planes. The pixels follow, plane by plane,
  // then row by row.
  std::vector<int> out = {int(v.ni()), int(v.nj()), int(v.nplanes())};
  for (unsigned p = 0; p < v.nplanes(); ++p)
    for (unsigned j = 0; j < v.nj(); ++j)
      for (unsigned i = 0; i < v.ni(); ++i)
        out.push_back(v(i, j, p));
  return out;
}

class image_files : public testing::TestWithParam<image_case>
{
};
} // namespace

TEST_P(image_files, decode_whole_or_leave_the_image_held)
{
  const image_case& c = GetParam();
  make_image_files();
  trov_byte_image_2d_io earlier;
  // The colour setting comes from the case: with "Grey" the colour PNG loads as one plane.
  ASSERT_TRUE(earlier.set_colour(c.colour));
  ASSERT_TRUE(earlier.loadTheImage("earlier.png", ""));
  // A translation that no load here produces, so the test can see whether the transform was
  // replaced.
  earlier.image().world_to_image().set_translation(3, 4);
  const std::vector<int> before = pixels(earlier.image());

  // The reference starts from the same state as each attempt, so its image and transform are what
  // a successful attempt must give.
  trov_byte_image_2d_io reference(earlier);
  ASSERT_TRUE(reference.loadTheImage(c.file, ""));
  const std::vector<int> expected = pixels(reference.image());
  ASSERT_EQ((std::vector<int>{int(c.ni), int(c.nj), int(c.np)}), std::vector<int>(expected.begin(), expected.begin() + 3));

  const long bad_allocs = for_every_allocation([&](long n) {
    trov_byte_image_2d_io io(earlier);
    bool ok = false;
    const attempt a = with_nth_failing(n, [&] { ok = io.loadTheImage(c.file, ""); });
    if (a.threw) {
      // On std::bad_alloc the earlier pixels and the earlier transform must remain.
      EXPECT_EQ(before, pixels(io.image())) << n;
      EXPECT_TRUE(io.image().world_to_image() == earlier.image().world_to_image()) << n;
    }
    else {
      // An attempt that absorbed the failure must report success: lack of memory must not look
      // like an unreadable file.
      EXPECT_TRUE(ok) << "the file was taken for unreadable at " << n;
      EXPECT_EQ(expected, pixels(io.image())) << n;
      EXPECT_TRUE(io.image().world_to_image() == reference.image().world_to_image()) << n;
    }
    EXPECT_EQ("", a.err) << n;
    return a;
  });
  EXPECT_GT(bad_allocs, 0);
}

INSTANTIATE_TEST_SUITE_P(files, image_files, testing::ValuesIn(image_cases));

// ---------------------------------------------------------------------------------------------
// The iterator over a training set

namespace
{
class iterator_alloc : public testing::Test
{
 protected:
  iterator_alloc() : stop_("TSF_STOP_ON_MISSING_FILE", nullptr), wait_("TSF_WAIT_ON_MISSING_FILE", nullptr) {}

  void SetUp() override
  {
    // The two examples have different point counts and images of different size and value, so data
    // from the wrong example cannot pass for the right one.
    vul_file::make_directory("set");
    write_file("set/p0.pts", "version: 1 n_points: 2 { 1 2 3 4 }");
    write_file("set/p1.pts", "version: 1 n_points: 3 { 5 6 7 8 9 10 }");
    vil_image_view<vxl_byte> a(3, 2, 1), b(4, 2, 1);
    a.fill(11);
    b.fill(22);
    ASSERT_TRUE(vil_save(a, "set/a.png"));
    ASSERT_TRUE(vil_save(b, "set/b.png"));
    data_.set_points_dir("set/");
    data_.set_image_dir("set/");
    data_.files({"p0.pts", "p1.pts"}, {"a.png", "b.png"});
  }

  //: The points and image of the current example, as a request gives them.
  static std::vector<double> request(trov_sm_data_wrapper& w, std::vector<int>* image)
  {
    // The points are requested before the image, which is the order every check here uses.
    const std::vector<double> p = values(w.points());
    *image = pixels(w.image());
    return p;
  }

  //: Every allocation of the requests for example `example` failing in turn (the iterator has
  //  served example 0 before when example is 1): the requests give the example's own points and
  //  image or std::bad_alloc, and the next requests, with memory enough, give them.
  void check(int example)
  {
    // Built the same way as each attempt's wrapper but with enough memory, so its requests give
    // the expected points and image.
    trov_sm_data_wrapper_2d reference(data_, -1, trov_sm_data_wrapper::check_all_first);
    reference.set_index(example);
    std::vector<int> image;
    const std::vector<double> points = request(reference, &image);
    // Example 0 holds (1, 2) and (3, 4), stored x values first as 1, 3, 2, 4. Example 1 holds
    // three points: 5, 7, 9, then 6, 8, 10.
    const std::vector<double> own = example == 0 ? std::vector<double>{1, 3, 2, 4} : std::vector<double>{5, 7, 9, 6, 8, 10};
    ASSERT_EQ(own, points);

    const long bad_allocs = for_every_allocation([&](long n) {
      trov_sm_data_wrapper_2d w(data_, -1, trov_sm_data_wrapper::check_all_first);
      // For example 1 the wrapper first serves example 0, so it holds another example's data when
      // the failing request comes.
      if (example > 0) {
        std::vector<int> first;
        request(w, &first);
        w.set_index(example);
      }
      std::vector<double> p;
      std::vector<int> im;
      const attempt a = with_nth_failing(n, [&] { p = request(w, &im); });
      if (!a.threw) {
        EXPECT_EQ(points, p) << n;
        EXPECT_EQ(image, im) << n;
      }
      // Even a request that absorbed the failure must not report a file as unloadable.
      EXPECT_EQ(std::string::npos, a.err.find("Unable to load")) << n << ": " << a.err;
      // Memory is back: the example's own files.
      testing::internal::CaptureStderr();
      p = request(w, &im);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(points, p) << "after a failure at " << n;
      EXPECT_EQ(image, im) << "after a failure at " << n;
      // Every point is flagged present, one flag per x, y pair.
      EXPECT_EQ(std::vector<bool>(points.size() / 2, true), w.point_flags()) << n;
      EXPECT_TRUE(w.points_present()) << n;
      // The retry must load quietly, with nothing printed that was left from the failed attempt.
      EXPECT_EQ("", err) << n;
      return a;
    });
    EXPECT_GT(bad_allocs, 0);
  }

  scoped_env stop_, wait_;
  trov_shape_model_data data_;
};
} // namespace

TEST_F(iterator_alloc, first_example_loads_whole_or_again)
{
  check(0);
}

TEST_F(iterator_alloc, next_example_never_gives_the_one_before)
{
  check(1);
}

TEST_F(iterator_alloc, unreadable_files_keep_their_messages)
{
  // The points file promises three points but gives two numbers, and the image file is not an
  // image.
  write_file("set/p1.pts", "version: 1 n_points: 3 { 5 6 }");
  write_file("set/b.png", "not an image");
  trov_sm_data_wrapper_2d w(data_, -1, trov_sm_data_wrapper::check_all_first);
  w.set_index(1);
  testing::internal::CaptureStderr();
  // Unreadable files give empty points and an empty image, points_present false, and both
  // messages.
  EXPECT_TRUE(w.points().vector().empty());
  EXPECT_FALSE(w.points_present());
  EXPECT_EQ(0u, w.image().image().size());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("Unable to load points file.")) << err;
  EXPECT_NE(std::string::npos, err.find("ERROR: Unable to load image file")) << err;
}

// ---------------------------------------------------------------------------------------------
// Reads of the file that fail: the system refusing a read for want of memory (ENOMEM) is lack of
// memory, std::bad_alloc with the object unchanged, wherever the read comes; any other read error
// (EIO) keeps its report.

namespace
{
// Reads of a few bytes each, so that the failing read comes inside a word, a number or a line.
const std::size_t small_reads = 5;
const std::size_t whole_reads = 0;
} // namespace

TEST(readers_reads, description_read_failing_for_want_of_memory_is_lack_of_memory)
{
  write_file("case.tsf", sound_tsf);
  const trov_shape_model_data before = earlier_description();
  trov_shape_model_data normal = before;
  ASSERT_TRUE(normal.load("case.tsf"));
  // Each test runs with both chunk settings.
  for (const std::size_t chunk : {whole_reads, small_reads}) {
    SCOPED_TRACE(chunk);
    // for_every_read calls the lambda with each read number n of the named file, and
    // with_nth_failing makes that read fail with the given errno.
    const long failed = orvane_reads::for_every_read([&](long n) {
      trov_shape_model_data d = before;
      bool ok = false;
      const orvane_reads::attempt a =
          orvane_reads::with_nth_failing("case.tsf", n, ENOMEM, chunk, [&] { ok = d.load("case.tsf"); });
      // A failing read must throw, and a throw must come only from a failing read.
      EXPECT_EQ(a.failed, a.threw) << "read " << n << ": " << a.err;
      if (a.threw) {
        // After the throw the description is as it was, and nothing has been printed.
        EXPECT_EQ(text_of(before), text_of(d)) << n;
        EXPECT_EQ("", a.err) << n;
      }
      else {
        EXPECT_TRUE(ok) << n;
        EXPECT_EQ(text_of(normal), text_of(d)) << n;
      }
      return a;
    });
    EXPECT_GT(failed, 0);
  }
}

TEST(readers_reads, description_read_failing_otherwise_keeps_its_report)
{
  write_file("case.tsf", sound_tsf);
  const long failed = orvane_reads::for_every_read([&](long n) {
    trov_shape_model_data d = earlier_description();
    bool ok = true;
    const orvane_reads::attempt a =
        orvane_reads::with_nth_failing("case.tsf", n, EIO, small_reads, [&] { ok = d.load("case.tsf"); });
    // EIO is a device error, not lack of memory, so it must never turn into std::bad_alloc.
    EXPECT_FALSE(a.threw) << n;
    if (a.failed) {
      EXPECT_FALSE(ok) << n;
      // The load fails with exactly this line, wherever in the file the read failed.
      EXPECT_EQ("Couldn't read case.tsf\n", a.err) << n;
    }
    return a;
  });
  // With 5-byte reads the description takes many reads, so more than ten failing positions must be
  // tried.
  EXPECT_GT(failed, 10);
}

TEST_P(points_files, a_read_failing_for_want_of_memory_is_lack_of_memory_and_others_keep_their_report)
{
  const points_case& c = GetParam();
  std::unique_ptr<trov_points_io> earlier(c.make());
  const bool is_1d = earlier->is_a() == "trov_points_io_1d";
  write_file("earlier.pts", is_1d ? "1 42" : "version: 1 n_points: 3 { 7 8 9 10 11 12 }");
  write_file("case.pts", c.text);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(earlier->loadPoints("earlier.pts"));
  testing::internal::GetCapturedStderr();
  const std::vector<double> before = values(earlier->points());

  for (const std::size_t chunk : {whole_reads, small_reads}) {
    SCOPED_TRACE(chunk);
    const long failed = orvane_reads::for_every_read([&](long n) {
      std::unique_ptr<trov_points_io> io(earlier->clone());
      bool ok = false;
      const orvane_reads::attempt a =
          orvane_reads::with_nth_failing("case.pts", n, ENOMEM, chunk, [&] { ok = io->loadPoints("case.pts"); });
      // A failing ENOMEM read must throw, and only such a read may.
      EXPECT_EQ(a.failed, a.threw) << "read " << n << ": " << a.err;
      if (a.threw) {
        EXPECT_EQ(before, values(io->points())) << n;
        // The old-form reader begins its line before it reads the points.
        if (std::string(c.name) != "older_form_2d") {
          EXPECT_EQ("", a.err) << n;
        }
      }
      else {
        EXPECT_EQ(c.ok, ok) << n;
        EXPECT_EQ(c.ok ? c.xy : before, values(io->points())) << n;
        EXPECT_EQ(c.err, a.err) << n;
      }
      return a;
    });
    EXPECT_GT(failed, 0);
  }

  // A device error: the points the file gave before it, or the reader's report of a file it
  // could not read, never std::bad_alloc.
  const long failed = orvane_reads::for_every_read([&](long n) {
    std::unique_ptr<trov_points_io> io(earlier->clone());
    bool ok = false;
    const orvane_reads::attempt a =
        orvane_reads::with_nth_failing("case.pts", n, EIO, small_reads, [&] { ok = io->loadPoints("case.pts"); });
    EXPECT_FALSE(a.threw) << n;
    // A read that succeeded in spite of the failing call must hold the case's points.
    if (ok) {
      EXPECT_EQ(c.xy, values(io->points())) << n;
    }
    else {
      EXPECT_EQ(before, values(io->points())) << n;
      // A read that failed keeps the earlier points and says so on stderr.
      EXPECT_NE("", a.err) << n;
    }
    return a;
  });
  EXPECT_GT(failed, 0);
}

TEST_F(iterator_alloc, a_points_read_failing_for_want_of_memory_is_lack_of_memory_and_read_again)
{
  const std::vector<double> own = {5, 7, 9, 6, 8, 10};
  const long failed = orvane_reads::for_every_read([&](long n) {
    trov_sm_data_wrapper_2d w(data_, -1, trov_sm_data_wrapper::check_all_first);
    // Example 1 is requested directly, and only reads of its points file fail.
    w.set_index(1);
    std::vector<double> p;
    std::vector<int> im;
    const orvane_reads::attempt a =
        orvane_reads::with_nth_failing("set/p1.pts", n, ENOMEM, small_reads, [&] { p = request(w, &im); });
    EXPECT_EQ(a.failed, a.threw) << "read " << n << ": " << a.err;
    // Nothing is printed even when the read throws: the wrapper must not report the points file as
    // unloadable.
    EXPECT_EQ("", a.err) << n;
    if (!a.threw) {
      EXPECT_EQ(own, p) << n;
    }
    // The reads are back: the example's own points.
    testing::internal::CaptureStderr();
    // The next request reads the file again and gets the example's points, with no stale state
    // left from the failed attempt.
    p = request(w, &im);
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << n;
    EXPECT_EQ(own, p) << n;
    EXPECT_TRUE(w.points_present()) << n;
    return a;
  });
  // The 5-byte reads give the points file several reads, and more than five failing positions must
  // be tried.
  EXPECT_GT(failed, 5);
}
