// The Haar compressor, its builder and their records.

#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <gasq_haar_1d_compressor.h>
#include <gasq_haar_1d_compressor_builder.h>
#include <gasq_haar_1d_transform.h>
#include <ozb_data_array_wrapper.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include "gasq_test_io.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace
{
vnl_vector<double> vec(std::initializer_list<double> v)
{
  return vnl_vector<double>(v);
}

//: Builds a compressor from vectors, returning what the builder printed.
std::string build(gasq_haar_1d_compressor& comp, const std::vector<vnl_vector<double>>& data,
                  double fraction)
{
  // Builds one compressor from the plain vector list.
  ozb_data_array_wrapper<vnl_vector<double>> wrapper(data);
  // build always prints its "Retaining k of d" line on std::cout; capturing it keeps test output
  // quiet and lets tests check the text.
  CaptureStdout();
  gasq_haar_1d_compressor_builder().build(comp, wrapper, fraction);
  return GetCapturedStdout();
}

//: Vectors of length 4 whose Haar coefficients have the given standard deviations about the
// coefficients of mean: two samples per vector, at +sd and -sd on every coefficient.
std::vector<vnl_vector<double>> data_with_coefficient_sds(const vnl_vector<double>& mean,
                                                          const vnl_vector<double>& sds)
{
  // Transforming the mean gives its coefficients t. The samples t + sds and t - sds are
  // transformed back, so coefficient i has mean t[i] and, with divisor n = 2, variance sds[i]^2;
  // for example, sd 3 gives t ± 3 and variance 9.
  vnl_vector<double> t = mean;
  gasq_haar_1d_transform(t);
  std::vector<vnl_vector<double>> data;
  for (double sign : {1.0, -1.0})
  {
    vnl_vector<double> x = t + sign * sds;
    gasq_haar_1d_inverse(x);
    data.push_back(x);
  }
  return data;
}
} // namespace

TEST(gasq_haar_1d_compressor, compress_then_decompress_with_every_coefficient_restores_the_vector)
{
  vnl_random rng(1234);
  // Lengths 1, 5 and 13 are not powers of two, so values with no partner at some level are covered
  // alongside 8.
  for (unsigned n : {1u, 5u, 8u, 13u})
  {
    vnl_vector<double> mean(n);
    std::vector<int> all;
    for (unsigned i = 0; i < n; ++i)
    {
      mean[i] = rng.drand64(-1.0, 1.0);
      // Every index is kept, listed from high to low, so the round trip must be exact whatever the
      // order of the indices.
      all.push_back(int(n - 1 - i));
    }
    gasq_haar_1d_compressor comp;
    comp.set(mean, all);

    vnl_vector<double> x(n);
    for (unsigned i = 0; i < n; ++i)
      x[i] = rng.drand64(-5.0, 5.0);
    vnl_vector<double> params;
    comp.compress(params, x);
    // The parameter vector has one entry per retained index, and here every index is retained.
    ASSERT_EQ(params.size(), n);
    vnl_vector<double> back;
    comp.decompress(back, params);
    ASSERT_EQ(back.size(), n);
    for (unsigned i = 0; i < n; ++i)
      EXPECT_NEAR(back[i], x[i], 1e-12) << "n = " << n;
  }
}

TEST(gasq_haar_1d_compressor, partial_retention_gives_mean_plus_retained_part)
{
  const double c = gasq_haar_scale;
  gasq_haar_1d_compressor comp;
  // The mean is all ones and only coefficient 2 is kept.
  comp.set(vec({1.0, 1.0, 1.0, 1.0}), {2});
  // x - mean = (0, 2, 3, 4); coefficient 2 of its transform is the difference of the pair sums.
  vnl_vector<double> diff = vec({0.0, 2.0, 3.0, 4.0});
  vnl_vector<double> t = diff;
  gasq_haar_1d_transform(t);
  vnl_vector<double> params;
  comp.compress(params, diff + vec({1.0, 1.0, 1.0, 1.0}));
  ASSERT_EQ(params.size(), 1u);
  EXPECT_NEAR(params[0], t[2], 1e-12);
  // Level 1 gives 2c and 7c as pair sums; level 2 gives coefficient 2 as (7c - 2c)c = 5 * 0.5 =
  // 2.5.
  EXPECT_NEAR(t[2], ((3.0 + 4.0) * c - (0.0 + 2.0) * c) * c, 1e-12);

  // Expected reconstruction: a coefficient vector holding only the retained value, inverted, then
  // shifted by the mean; dropped coefficients contribute zero.
  vnl_vector<double> only(4, 0.0);
  only[2] = t[2];
  gasq_haar_1d_inverse(only);
  vnl_vector<double> back;
  comp.decompress(back, params);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_NEAR(back[i], 1.0 + only[i], 1e-12);
}

TEST(gasq_haar_1d_compressor, names_and_summary)
{
  gasq_haar_1d_compressor comp;
  comp.set(vec({1.0, 2.0, 3.0}), {2, 0});
  EXPECT_EQ(comp.is_a(), "gasq_haar_1d_compressor");
  EXPECT_TRUE(comp.is_class("gasq_haar_1d_compressor"));
  EXPECT_FALSE(comp.is_class("gasq_vector_compressor"));
  std::ostringstream os;
  comp.print_summary(os);
  // The summary text starts with a space and counts the indices (2) against the mean length (3).
  EXPECT_EQ(os.str(), " Retain 2 of 3 values.");
  std::ostringstream ptr;
  // Goes through the pointer overload of operator<<, whose null branch prints this text.
  ptr << static_cast<const gasq_vector_compressor*>(nullptr);
  EXPECT_EQ(ptr.str(), "No gasq_vector_compressor defined.");
}

TEST(gasq_haar_1d_compressor, misuse_aborts)
{
  gasq_haar_1d_compressor comp;
  // Index 2 is outside a mean of length 2. EXPECT_DEATH runs the call in a child process, so comp
  // is still usable afterwards.
  EXPECT_DEATH(comp.set(vec({1.0, 2.0}), {2}), "gasq_haar_1d_compressor::set\\(\\) Index 2");
  comp.set(vec({1.0, 2.0}), {1});
  vnl_vector<double> p;
  // compress needs x to have the mean's length, 2.
  EXPECT_DEATH(comp.compress(p, vec({1.0})), "compress\\(\\) Vector has 1 elements, expected 2");
  vnl_vector<double> x;
  // decompress needs params to have one entry per retained index, here 1.
  EXPECT_DEATH(comp.decompress(x, vec({1.0, 2.0})), "decompress\\(\\) Parameter vector has 2");
}

TEST(gasq_haar_1d_compressor, record_bytes_match_the_format)
{
  gasq_haar_1d_compressor comp;
  comp.set(vec({1.0, 2.0}), {1, 0});
  const std::string expected = gasq_bytes({0x81,                   // version 1
                                           0x82, 0x82, 0xFF}) +     // vector v2, 2 elements, block
                               gasq_double_bytes(1.0) + gasq_double_bytes(2.0) +
                               gasq_bytes({0x82, 0x82, 0xFF, 0x82, 0x81, 0x80}); // std::vector<int>
  // gasq_record_bytes drops the stream header, so this compares only the record written by
  // vsl_b_write.
  EXPECT_EQ(gasq_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, comp); }), expected);

  gasq_haar_1d_compressor back;
  // The reader puts a header back in front of the same bytes. at_end then shows that b_read
  // consumed the whole record and nothing past it.
  gasq_record_reader r(expected);
  back.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back.mean(), comp.mean());
  EXPECT_EQ(back.indices(), comp.indices());
  EXPECT_EQ(back.haar_mean(), comp.haar_mean()); // recomputed, not stored
}

TEST(gasq_haar_1d_compressor, bad_records_leave_the_compressor_and_set_the_stream_bad)
{
  gasq_haar_1d_compressor comp;
  comp.set(vec({5.0, 6.0}), {0});
  const vnl_vector<double> hm = comp.haar_mean();

  struct bad_case
  {
    std::string bytes;
    std::string message;
  };
  const bad_case cases[] = {
    {gasq_bytes({0x82}), "I/O ERROR: gasq_haar_1d_compressor::b_read(vsl_b_istream&) \n"
                         "           Unknown version number 2\n"},
    // Index 3 in a vector of 2 elements.
    {gasq_bytes({0x81, 0x82, 0x82, 0xFF}) + gasq_double_bytes(1.0) + gasq_double_bytes(2.0) +
         gasq_bytes({0x82, 0x81, 0xFF, 0x81, 0x83}),
     "I/O ERROR: gasq_haar_1d_compressor::b_read(vsl_b_istream&) \n"
     "           Index 3 outside a vector of 2 elements\n"},
    // A negative index.
    {gasq_bytes({0x81, 0x82, 0x81, 0xFF}) + gasq_double_bytes(1.0) +
         gasq_bytes({0x82, 0x81, 0xFF, 0x81, 0xC1}),
     ""},
  };
  // Each malformed record must report on std::cerr and put the stream into its bad state, and must
  // leave mean, indices and haar_mean as set above.
  for (const bad_case& bc : cases)
  {
    gasq_record_reader r(bc.bytes);
    CaptureStderr();
    comp.b_read(r.bfs());
    const std::string err = GetCapturedStderr();
    // An empty expected message means only part of the text is checked: the third case must report
    // its index against a vector of 1 element.
    if (!bc.message.empty())
      EXPECT_EQ(err, bc.message);
    else
      EXPECT_NE(err.find("outside a vector of 1 elements"), std::string::npos) << err;
    EXPECT_TRUE(r.bfs().is().bad());
    EXPECT_EQ(comp.mean(), vec({5.0, 6.0}));
    EXPECT_EQ(comp.indices(), std::vector<int>{0});
    EXPECT_EQ(comp.haar_mean(), hm);
  }

  // Truncated record: the stream fails, nothing changes.
  gasq_record_reader r(gasq_bytes({0x81, 0x82, 0x82, 0xFF, 0x00}));
  CaptureStderr();
  comp.b_read(r.bfs());
  // The text on std::cerr is discarded; only the failed stream and the unchanged mean are checked.
  GetCapturedStderr();
  EXPECT_FALSE(!!r.bfs());
  EXPECT_EQ(comp.mean(), vec({5.0, 6.0}));
}

TEST(gasq_haar_1d_compressor, pointer_round_trip_through_the_loader)
{
  // Registers a prototype so the pointer read below finds a class for the stored name
  // "gasq_haar_1d_compressor".
  vsl_add_to_binary_loader(gasq_haar_1d_compressor());
  gasq_haar_1d_compressor comp;
  comp.set(vec({1.0, 2.0, 3.0}), {2, 1});
  std::ostringstream buf(std::ios::out | std::ios::binary);
  {
    vsl_b_ostream os(&buf);
    vsl_b_write(os, static_cast<const gasq_vector_compressor*>(&comp));
    // A null pointer follows in the same stream, to check that it reads back as null.
    vsl_b_write(os, static_cast<const gasq_vector_compressor*>(nullptr));
  }
  std::istringstream in(buf.str(), std::ios::in | std::ios::binary);
  vsl_b_istream is(&in);
  gasq_vector_compressor* p = nullptr;
  // q starts non-null so the test shows that reading the null record sets it to null.
  gasq_vector_compressor* q = new gasq_haar_1d_compressor;
  vsl_b_read(is, p);
  vsl_b_read(is, q);
  ASSERT_FALSE(!is);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(q, nullptr);
  const gasq_haar_1d_compressor* h = dynamic_cast<const gasq_haar_1d_compressor*>(p);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->mean(), comp.mean());
  EXPECT_EQ(h->indices(), comp.indices());
  // The object created by the loader's read belongs to the caller.
  delete p;
}

TEST(gasq_haar_1d_compressor_builder, keeps_the_coefficients_of_largest_variance_first)
{
  // Coefficient standard deviations 1, 3, 0, 2: variances 1, 9, 0, 4 (total 14).
  const vnl_vector<double> mean = vec({1.0, 2.0, 4.0, 8.0});
  const std::vector<vnl_vector<double>> data = data_with_coefficient_sds(mean, vec({1.0, 3.0, 0.0, 2.0}));

  struct fraction_case
  {
    double fraction;
    std::vector<int> indices;
  };
  // With variances 9, 4, 1 and 0 the order of taking is 1, 3, 0, 2, and the threshold is fraction
  // * 14. Fraction 0 takes nothing because 0 < 0 is false.
  const fraction_case cases[] = {
    {0.5, {1}},          // 9 >= 7
    {0.9, {1, 3}},       // 9 < 12.6, 13 >= 12.6
    {0.95, {1, 3, 0}},   // 13 < 13.3
    {0.0, {}},
  };
  for (const fraction_case& fc : cases)
  {
    gasq_haar_1d_compressor comp;
    const std::string out = build(comp, data, fc.fraction);
    EXPECT_EQ(comp.indices(), fc.indices) << "fraction " << fc.fraction;
    EXPECT_EQ(out, "gasq_haar_1d_compressor_builder::build() Retaining " +
                       std::to_string(fc.indices.size()) + " of 4\n");
    // The two samples cancel about t in coefficient space and the transform is linear, so the
    // sample mean equals mean.
    for (unsigned i = 0; i < 4; ++i)
      EXPECT_NEAR(comp.mean()[i], mean[i], 1e-12);
  }
}

TEST(gasq_haar_1d_compressor_builder, equal_variances_take_the_higher_index_first)
{
  // Coefficients 0 and 2 have equal variance, the others none; with 0.5 only one is needed.
  const std::vector<vnl_vector<double>> data{vec({0.0, 0.0, 0.0, 0.0}), vec({0.0, 0.0, 2.0, 2.0})};
  gasq_haar_1d_compressor comp;
  // The threshold is 0.5 * 2 = 1. Coefficient 2 brings the running sum to 1, which is not below 1,
  // so the loop stops.
  build(comp, data, 0.5);
  EXPECT_EQ(comp.indices(), std::vector<int>{2});
  // The threshold is 1.5. After coefficient 2 the sum of 1 is still below it, so coefficient 0
  // follows and reaches 2.
  build(comp, data, 0.75);
  EXPECT_EQ(comp.indices(), (std::vector<int>{2, 0}));
  // Fraction 1: the two coefficients reach the total, so the zero-variance ones are not taken.
  build(comp, data, 1.0);
  EXPECT_EQ(comp.indices(), (std::vector<int>{2, 0}));
}

TEST(gasq_haar_1d_compressor_builder, equal_vectors_retain_nothing)
{
  const std::vector<vnl_vector<double>> data(3, vec({1.0, 2.0, 3.0, 4.0, 5.0}));
  gasq_haar_1d_compressor comp;
  // Every sample equals the mean, so every variance and the total are 0; 0 < 0.98 * 0 is false and
  // no coefficient is taken.
  EXPECT_EQ(build(comp, data, 0.98), "gasq_haar_1d_compressor_builder::build() Retaining 0 of 5\n");
  EXPECT_TRUE(comp.indices().empty());
  // params starts with 3 elements so the test shows that compress resizes it to the number of
  // retained indices, 0.
  vnl_vector<double> params(3, 1.0);
  comp.compress(params, vec({9.0, 9.0, 9.0, 9.0, 9.0}));
  EXPECT_EQ(params.size(), 0u);
  vnl_vector<double> x;
  // With nothing retained, decompression yields the mean itself, 1 to 5, at full length.
  comp.decompress(x, params);
  EXPECT_EQ(x.size(), 5u);
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_NEAR(x[i], i + 1.0, 1e-12);
}

TEST(gasq_haar_1d_compressor_builder, misuse_aborts)
{
  gasq_haar_1d_compressor comp;
  std::vector<vnl_vector<double>> none;
  ozb_data_array_wrapper<vnl_vector<double>> empty(none);
  // An empty wrapper triggers the no-samples abort.
  EXPECT_DEATH(gasq_haar_1d_compressor_builder().build(comp, empty, 0.9), "No samples supplied.");
  std::vector<vnl_vector<double>> ragged{vec({1.0, 2.0}), vec({1.0})};
  ozb_data_array_wrapper<vnl_vector<double>> r(ragged);
  // Sample 1, counting from 0, is shorter than sample 0, whose length 2 sets the expected length.
  EXPECT_DEATH(gasq_haar_1d_compressor_builder().build(comp, r, 0.9), "Sample 1 has 1 elements");
}

TEST(gasq_haar_1d_compressor_builder, record_and_names)
{
  gasq_haar_1d_compressor_builder b;
  // The builder's record is only its version number.
  EXPECT_EQ(gasq_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, b); }), gasq_bytes({0x81}));
  EXPECT_EQ(b.is_a(), "gasq_haar_1d_compressor_builder");
  EXPECT_FALSE(b.is_class("gasq_vector_compressor_builder"));
  std::unique_ptr<gasq_vector_compressor> c(b.new_compressor());
  EXPECT_EQ(c->is_a(), "gasq_haar_1d_compressor");

  gasq_record_reader good(gasq_bytes({0x81}));
  b.b_read(good.bfs());
  EXPECT_FALSE(!good.bfs());

  gasq_record_reader bad(gasq_bytes({0x83}));
  CaptureStderr();
  b.b_read(bad.bfs());
  EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: gasq_haar_1d_compressor_builder::b_read(vsl_b_istream&) \n"
                                 "           Unknown version number 3\n");
  EXPECT_TRUE(bad.bfs().is().bad());

  // No prototype is registered for the builders: a stored builder cannot be read back.
  std::ostringstream buf(std::ios::out | std::ios::binary);
  {
    vsl_b_ostream os(&buf);
    // The pointer write stores the class name, but no builder prototype was added. The read below
    // therefore reports that name on std::cerr, leaves p null and fails the stream.
    vsl_b_write(os, static_cast<const gasq_vector_compressor_builder*>(&b));
  }
  std::istringstream in(buf.str(), std::ios::in | std::ios::binary);
  vsl_b_istream is(&in);
  gasq_vector_compressor_builder* p = nullptr;
  CaptureStderr();
  vsl_b_read(is, p);
  EXPECT_NE(GetCapturedStderr().find("gasq_haar_1d_compressor_builder"), std::string::npos);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(!is);
}
