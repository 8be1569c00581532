// Tests of the vector normalisers and the robust kernel: their arithmetic, records and loaders.

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include "zelk_crop_vector_range.h"
#include "zelk_model_test_io.h"
#include "zelk_rkernel_zero_high.h"
#include "zelk_stretch_vector_range.h"

namespace
{

// The size check is an ASSERT, so a length mismatch returns from this helper before any element is
// indexed; each element is then compared to within 1e-9, and a failure names its index.
void expect_vector(const vnl_vector<double>& v, const std::vector<double>& expected)
{
  ASSERT_EQ(v.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(v[i], expected[i], 1e-9) << "element " << i;
}

// Turns a brace list into a vnl_vector of the same length, so the table rows and the kernel tests
// can give their data inline.
vnl_vector<double> vec(const std::vector<double>& values)
{
  vnl_vector<double> v(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    v[i] = values[i];
  return v;
}

// One table row: a label for the trace, a normaliser reached only through the base class, the
// input and the expected output of apply.
struct normaliser_case
{
  const char* name;
  std::shared_ptr<zelk_vector_normaliser> normaliser;
  std::vector<double> in;
  std::vector<double> out;
};

} // namespace

TEST(zelk_normalisers, apply_table)
{
  // Worked rows: "stretch defaults" maps 2..6 onto 0..255, so the midpoint 4 gives 127.5. In "all
  // positive", 4 reaches hi (200) and 1 lands a quarter of the way from mid to hi, 125. Inputs
  // with no spread (one element, all equal) give lo, and all-zero input about a mid gives mid.
  const std::vector<normaliser_case> cases = {
    {"crop clamps both ends", std::make_shared<zelk_crop_vector_range>(0.0, 255.0), {-3, 10, 300}, {0, 10, 255}},
    {"crop keeps the bounds", std::make_shared<zelk_crop_vector_range>(0.0, 255.0), {0, 255}, {0, 255}},
    {"stretch defaults", std::make_shared<zelk_stretch_vector_range>(), {2, 4, 6}, {0, 127.5, 255}},
    {"stretch lo hi", std::make_shared<zelk_stretch_vector_range>(-1.0, 1.0), {10, 20, 30}, {-1, 0, 1}},
    {"stretch about mid", std::make_shared<zelk_stretch_vector_range>(0.0, 128.0, 255.0), {-2, 0, 1}, {0, 128, 192}},
    {"stretch about mid, zeros", std::make_shared<zelk_stretch_vector_range>(0.0, 128.0, 255.0), {0, 0}, {128, 128}},
    {"stretch about mid, all positive", std::make_shared<zelk_stretch_vector_range>(0.0, 100.0, 200.0), {1, 4}, {125, 200}},
    {"stretch about mid, all negative", std::make_shared<zelk_stretch_vector_range>(0.0, 100.0, 200.0), {-4, -2}, {0, 50}},
    {"stretch one element", std::make_shared<zelk_stretch_vector_range>(), {42}, {0}},
    {"stretch empty", std::make_shared<zelk_stretch_vector_range>(), {}, {}},
    {"stretch all equal goes to lo", std::make_shared<zelk_stretch_vector_range>(10.0, 20.0), {5, 5, 5}, {10, 10, 10}},
  };
  for (const normaliser_case& c : cases)
  {
    // Every row runs through the same lines, so the trace is what tells a failure's row.
    SCOPED_TRACE(c.name);
    vnl_vector<double> v = vec(c.in);
    c.normaliser->apply(v);
    expect_vector(v, c.out);
    // The rows with no spread would otherwise hide a non-number behind the expected values, so
    // each result is also required to be a number.
    for (std::size_t i = 0; i < v.size(); ++i)
      EXPECT_FALSE(std::isnan(v[i]));
  }
}

TEST(zelk_normalisers, frames_and_names)
{
  // Only stretch is required to report that it works in the model frame; crop is required not to.
  EXPECT_FALSE(zelk_crop_vector_range().in_model_frame());
  EXPECT_TRUE(zelk_stretch_vector_range().in_model_frame());
  EXPECT_EQ(zelk_crop_vector_range().is_a(), "zelk_crop_vector_range");
  EXPECT_EQ(zelk_stretch_vector_range().is_a(), "zelk_stretch_vector_range");
  EXPECT_EQ(zelk_rkernel_zero_high().is_a(), "zelk_rkernel_zero_high");
}

TEST(zelk_normalisers, stretch_setters)
{
  zelk_stretch_vector_range s(0.0, 50.0, 100.0);
  // The two-value set clears use_mid but leaves the earlier mid of 50 in place; the three-value
  // set turns use_mid back on.
  s.set(1.0, 2.0);
  EXPECT_FALSE(s.use_mid());
  EXPECT_EQ(s.mid(), 50.0);
  s.set(1.0, 3.0, 5.0);
  EXPECT_TRUE(s.use_mid());
  EXPECT_EQ(s.lo(), 1.0);
  EXPECT_EQ(s.mid(), 3.0);
  EXPECT_EQ(s.hi(), 5.0);
}

TEST(zelk_normalisers, summaries)
{
  std::ostringstream a, b, c, d;
  const zelk_stretch_vector_range plain(0.0, 255.0);
  // Streaming a base pointer prints is_a(), a colon and a space, then the summary, which itself
  // starts with a space; hence the two spaces.
  a << static_cast<const zelk_vector_normaliser*>(&plain);
  EXPECT_EQ(a.str(), "zelk_stretch_vector_range:  Range: [0,255]");
  zelk_stretch_vector_range mid(0.0, 128.0, 255.0);
  mid.print_summary(b);
  EXPECT_EQ(b.str(), " Range: [0,128,255]");
  zelk_crop_vector_range crop(1.0, 2.0);
  crop.print_summary(c);
  EXPECT_EQ(c.str(), "");
  const zelk_vector_normaliser* none = nullptr;
  const zelk_robust_kernel* no_kernel = nullptr;
  // Null pointers of either base print a "No ... defined." line instead, and the kernel prints its
  // default thresh of 2.
  d << none << '|' << no_kernel << '|' << zelk_rkernel_zero_high();
  EXPECT_EQ(d.str(), "No zelk_vector_normaliser defined.|No zelk_robust_kernel defined.|"
                     "zelk_rkernel_zero_high:  thresh: 2");
}

TEST(zelk_robust_kernel, zero_high)
{
  zelk_rkernel_zero_high k;
  vnl_vector<double> v = vec({1, 1, 1, 1, 10});
  // With the default thresh 2: rms of {1,1,1,1,10} is sqrt(104/5), about 4.56, so b is about 9.12;
  // only the 10 exceeds it and becomes 0.
  k.apply(v);
  expect_vector(v, {1, 1, 1, 1, 0});

  vnl_vector<double> zeros(4);
  // All zeros give rms 0 and b 0; every element sits exactly at b and so is kept.
  k.apply(zeros);
  expect_vector(zeros, {0, 0, 0, 0});

  // Elements exactly at +-b stay: (3, -3) has rms 3, b = 3 with thresh 1.
  k.set_thresh(1.0);
  vnl_vector<double> edge = vec({3, -3});
  k.apply(edge);
  expect_vector(edge, {3, -3});

  // A negative thresh is required to be stored as its magnitude.
  k.set_thresh(-3.0);
  EXPECT_EQ(k.thresh(), 3.0);
}

TEST(zelk_normalisers, record_bytes_by_hand)
{
  const std::string crop = zelk_record_bytes([](vsl_b_ostream& bfs) { zelk_crop_vector_range(-1.5, 2.0).b_write(bfs); });
  // Each record opens with the version byte 0x81, then its doubles in field order.
  EXPECT_EQ(crop, zelk_bytes({0x81}) + zelk_double_bytes(-1.5) + zelk_double_bytes(2.0));

  const std::string stretch =
    zelk_record_bytes([](vsl_b_ostream& bfs) { zelk_stretch_vector_range(1.0, 2.0, 3.0).b_write(bfs); });
  // The stretch record ends with one more byte after its three doubles: 0x81 for this three-value
  // constructor, which sets use_mid.
  EXPECT_EQ(stretch, zelk_bytes({0x81}) + zelk_double_bytes(1.0) + zelk_double_bytes(2.0) +
                       zelk_double_bytes(3.0) + zelk_bytes({0x81}));

  const std::string kernel = zelk_record_bytes([](vsl_b_ostream& bfs) { zelk_rkernel_zero_high().b_write(bfs); });
  EXPECT_EQ(kernel, zelk_bytes({0x81}) + zelk_double_bytes(2.0));

  // A hand-written stretch record without use_mid reads with the flag clear.
  zelk_record_reader r(zelk_bytes({0x81}) + zelk_double_bytes(4.0) + zelk_double_bytes(5.0) +
                       zelk_double_bytes(6.0) + zelk_bytes({0x80}));
  zelk_stretch_vector_range s(0.0, 1.0, 2.0);
  // The read is required to overwrite every field, use_mid included, and to consume the record
  // exactly.
  s.b_read(r.bfs());
  EXPECT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(s.lo(), 4.0);
  EXPECT_EQ(s.mid(), 5.0);
  EXPECT_EQ(s.hi(), 6.0);
  EXPECT_FALSE(s.use_mid());
}

TEST(zelk_normalisers, pointer_round_trip_through_loaders)
{
  // Reading through a base pointer builds the concrete type from the name in the stream, so each
  // type must be registered with the binary loader before the reads below.
  vsl_add_to_binary_loader(zelk_crop_vector_range());
  vsl_add_to_binary_loader(zelk_stretch_vector_range());
  vsl_add_to_binary_loader(zelk_rkernel_zero_high());

  zelk_stretch_vector_range s(-2.0, 7.0);
  zelk_rkernel_zero_high k;
  k.set_thresh(3.5);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& bfs) {
    vsl_b_write(bfs, static_cast<const zelk_vector_normaliser*>(&s));
    vsl_b_write(bfs, static_cast<const zelk_vector_normaliser*>(nullptr));
    vsl_b_write(bfs, static_cast<const zelk_robust_kernel*>(&k));
  });
  zelk_record_reader r(bytes);
  zelk_vector_normaliser* n1 = nullptr;
  // n2 starts out holding an object, so the test can check that reading the null record leaves it
  // null.
  zelk_vector_normaliser* n2 = new zelk_crop_vector_range;
  zelk_robust_kernel* k1 = nullptr;
  vsl_b_read(r.bfs(), n1);
  vsl_b_read(r.bfs(), n2);
  vsl_b_read(r.bfs(), k1);
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(n1->is_a(), "zelk_stretch_vector_range");
  const auto* s1 = dynamic_cast<const zelk_stretch_vector_range*>(n1);
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->lo(), -2.0);
  EXPECT_EQ(s1->hi(), 7.0);
  EXPECT_FALSE(s1->use_mid());
  EXPECT_EQ(n2, nullptr);
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(dynamic_cast<const zelk_rkernel_zero_high*>(k1)->thresh(), 3.5);
  // The pointers made by the reads belong to the caller.
  delete n1;
  delete k1;
}

TEST(zelk_normalisers, truncated_record_leaves_object)
{
  const std::string full = zelk_record_bytes([](vsl_b_ostream& bfs) { zelk_crop_vector_range(1.0, 2.0).b_write(bfs); });
  // Three bytes are cut from the end, so the second double cannot be read whole and the stream
  // goes bad.
  zelk_record_reader r(full.substr(0, full.size() - 3));
  zelk_crop_vector_range c(7.0, 8.0);
  c.b_read(r.bfs());
  EXPECT_TRUE(!r.bfs());
  // min keeps 7 even though its bytes were complete: nothing may be stored unless the whole record
  // reads.
  EXPECT_EQ(c.min(), 7.0);
  EXPECT_EQ(c.max(), 8.0);
}

using zelk_normalisers_death = ::testing::Test;

TEST(zelk_normalisers, unknown_versions_are_reported_and_leave_the_object)
{
  // The version byte 0x82 is one that none of the three readers accepts; the trailing doubles and
  // byte are enough for the longest record, stretch's.
  const std::string v2 = zelk_bytes({0x82}) + zelk_double_bytes(0.0) + zelk_double_bytes(0.0) +
                         zelk_double_bytes(0.0) + zelk_bytes({0x80});
  zelk_crop_vector_range crop;
  zelk_stretch_vector_range stretch;
  zelk_rkernel_zero_high kernel;
  const struct
  {
    std::function<std::string()> record;
    std::function<void(vsl_b_istream&)> read;
    const char* message;
  } cases[] = {
      {[&] { return zelk_record_bytes([&](vsl_b_ostream& os) { crop.b_write(os); }); },
       [&](vsl_b_istream& is) { crop.b_read(is); }, "zelk_crop_vector_range::b_read() Unexpected version number 2\n"},
      {[&] { return zelk_record_bytes([&](vsl_b_ostream& os) { stretch.b_write(os); }); },
       [&](vsl_b_istream& is) { stretch.b_read(is); },
       "zelk_stretch_vector_range::b_read() Unexpected version number 2\n"},
      {[&] { return zelk_record_bytes([&](vsl_b_ostream& os) { kernel.b_write(os); }); },
       [&](vsl_b_istream& is) { kernel.b_read(is); }, "zelk_rkernel_zero_high::b_read() Unexpected version number 2\n"},
  };
  for (const auto& c : cases) {
    // Each object's record is taken before and after the failed read, to show the read changed
    // nothing.
    const std::string before = c.record();
    bool bad = false;
    // The read must report the class and the version it rejected, and must set bad.
    EXPECT_EQ(zelk_read_reporting(v2, c.read, bad), c.message);
    EXPECT_TRUE(bad) << c.message;
    EXPECT_EQ(c.record(), before) << c.message;
  }
}
