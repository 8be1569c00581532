// The axis gaussian: log density, gradient, thresholds, nearest plausible point, records.

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <xulp_axis_gaussian.h>
#include <xulp_axis_gaussian_sampler.h>
#include <xulp_chi2.h>

#include "xulp_test_io.h"

namespace
{
// Copies the list into a new vector in order, so the size is the list length: {1.0, 2.0} gives a
// two-element vector.
vnl_vector<double> vec(std::initializer_list<double> v)
{
  vnl_vector<double> r(static_cast<unsigned>(v.size()));
  unsigned i = 0;
  for (double x : v)
    r[i++] = x;
  return r;
}

// Goes through set() rather than filling fields one by one, so the derived fields sd() and log_k()
// are computed as the tests below expect.
xulp_axis_gaussian gauss(std::initializer_list<double> mean, std::initializer_list<double> var)
{
  xulp_axis_gaussian g;
  g.set(vec(mean), vec(var));
  return g;
}

// Used to form the expected normaliser: log_k = -0.5 * (n * ln_2pi + sum of log variances).
const double ln_2pi = std::log(2.0 * 3.14159265358979323846);

// Compares with exact equality, so any rounding difference fails. The ASSERT on size only returns
// from this helper; the test itself carries on.
void expect_same_vector(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  ASSERT_EQ(a.size(), b.size());
  for (unsigned i = 0; i < a.size(); ++i)
    EXPECT_EQ(a[i], b[i]) << "element " << i;
}
} // namespace

TEST(xulp_axis_gaussian, log_density_matches_independent_values)
{
  struct log_p_case
  {
    xulp_axis_gaussian g;
    vnl_vector<double> x;
    double expected;
  };
  // Worked third case: log_k = -ln_2pi - 0.5*ln(4*0.25) = -1.8379; the squared distance is 2*2/4 +
  // 0.5*0.5/0.25 = 2, so log_p = -1.8379 - 1 = -2.8379.
  const log_p_case cases[] = {
    {gauss({0.0}, {1.0}), vec({0.0}), -0.91893853320467274},
    {gauss({0.0}, {1.0}), vec({1.0}), -1.41893853320467274},
    {gauss({1.0, 2.0}, {4.0, 0.25}), vec({3.0, 1.5}), -2.8378770664093455},
    {gauss({0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}), vec({1.0, 1.0, 1.0}), -4.5693620008947124},
  };
  for (const log_p_case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "dims " << c.g.n_dims());
    EXPECT_NEAR(c.g.log_p(c.x), c.expected, 1e-12);
    // The call operator gives the density itself, exp(log_p). These densities are below one, so a
    // tighter absolute tolerance still holds.
    EXPECT_NEAR(c.g(c.x), std::exp(c.expected), 1e-14);
  }
}

TEST(xulp_axis_gaussian, set_derives_log_k_and_sd)
{
  const xulp_axis_gaussian g = gauss({0.0, 0.0}, {1.0, 1.0});
  // With unit variances in two dimensions the variance term vanishes, leaving -ln_2pi. That is
  // also the log density at the mean, where the squared distance is zero.
  EXPECT_NEAR(g.log_k(), -ln_2pi, 1e-14);
  EXPECT_EQ(g.log_p(vec({0.0, 0.0})), g.log_k());

  const xulp_axis_gaussian h = gauss({5.0, -1.0, 2.0}, {4.0, 9.0, 0.25});
  expect_same_vector(h.sd(), vec({2.0, 3.0, 0.5}));
  // Each sd is the square root of its variance. The variance product 4*9*0.25 = 9 gives the log
  // term. The squared distance is 2*2/4 + 3*3/9 + 0.5*0.5/0.25 = 3 exactly, hence EXPECT_EQ.
  EXPECT_NEAR(h.log_k(), -0.5 * (3.0 * ln_2pi + std::log(9.0)), 1e-13);
  EXPECT_EQ(h.mahalanobis_sq(vec({7.0, 2.0, 2.5})), 3.0);
  EXPECT_EQ(h.n_dims(), 3u);
}

TEST(xulp_axis_gaussian, gradient_is_the_derivative_of_the_density)
{
  const xulp_axis_gaussian g = gauss({1.0, -2.0, 0.5}, {2.0, 0.5, 3.0});
  // The output vector starts at length 7 filled with 99, so the test also checks that gradient()
  // resizes it to n_dims() and overwrites every element.
  vnl_vector<double> grad(7, 99.0); // wrong length: resized
  double p = 0.0;

  g.gradient(grad, g.mean(), p);
  expect_same_vector(grad, vec({0.0, 0.0, 0.0}));
  // At the mean the gradient is zero and the density returned through p is the peak, exp(log_k).
  EXPECT_EQ(p, std::exp(g.log_k()));

  const vnl_vector<double> x = vec({1.7, -1.2, -0.4});
  g.gradient(grad, x, p);
  EXPECT_NEAR(p, g(x), 1e-15);
  // Central differences with step h have error of order h squared, well inside the 1e-8 tolerance.
  const double h = 1e-6;
  for (unsigned i = 0; i < 3; ++i)
  {
    vnl_vector<double> up = x, down = x;
    up[i] += h;
    down[i] -= h;
    EXPECT_NEAR(grad[i], (g(up) - g(down)) / (2 * h), 1e-8) << "element " << i;
  }
}

TEST(xulp_axis_gaussian, threshold_is_log_k_less_half_the_chi2_quantile)
{
  struct thresh_case
  {
    xulp_axis_gaussian g;
    double p;
    double chi2; // independent quantile
  };
  const thresh_case cases[] = {
    {gauss({0.0}, {1.0}), 0.95, 3.84145882069},
    {gauss({0.0, 0.0}, {1.0, 1.0}), 0.5, 1.38629436112},
    {gauss({3.0, 1.0, -1.0}, {0.5, 2.0, 8.0}), 0.995, 12.8381564666},
    {gauss({0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}), 0.99, 13.276704136},
  };
  for (const thresh_case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "dims " << c.g.n_dims() << " p " << c.p);
    // The quantile is found to within 0.001, and halving it gives about 0.0005 of error in the
    // threshold, hence the 0.0006 tolerance.
    EXPECT_NEAR(c.g.log_prob_thresh(c.p), c.g.log_k() - 0.5 * c.chi2, 0.0006);
    // Exact equality holds only because the same quantile routine is called with the same
    // tolerance of 0.001.
    EXPECT_EQ(c.g.log_prob_thresh(c.p),
              c.g.log_k() - 0.5 * xulp_chi2_for_cum_prob(c.p, c.g.n_dims(), 0.001));
  }
}

TEST(xulp_axis_gaussian, nearest_plausible)
{
  const xulp_axis_gaussian g = gauss({1.0, -1.0}, {4.0, 1.0});
  // For p = 0.9 in two dimensions, points count as plausible when their squared distance is below
  // the chi-squared quantile, about 4.6.
  const double thresh = g.log_prob_thresh(0.9);

  // Inside (and the mean itself): unchanged.
  for (const vnl_vector<double>& inside : {vec({1.0, -1.0}), vec({2.0, -0.5})})
  {
    // (2, -0.5) has squared distance 1/4 + 0.25/1 = 0.5, well inside the threshold.
    vnl_vector<double> x = inside;
    g.nearest_plausible(x, thresh);
    expect_same_vector(x, inside);
  }

  // Outside: moved along the line to the mean until its log density is the threshold.
  vnl_vector<double> x = vec({9.0, 3.0});
  g.nearest_plausible(x, thresh);
  EXPECT_NEAR(g.log_p(x), thresh, 1e-12);
  // The offset ratio 8:4 must survive, so the point moves along the straight line towards the
  // mean.
  EXPECT_NEAR((x[0] - 1.0) / (x[1] + 1.0), 8.0 / 4.0, 1e-12);
  // The point stops short of the mean and does not cross it.
  EXPECT_GT(x[0], 1.0);

  // A point on the boundary stays where it is.
  const vnl_vector<double> on = x;
  // The call is idempotent: a point already on the threshold is not moved again.
  g.nearest_plausible(x, thresh);
  EXPECT_NEAR(x[0], on[0], 1e-12);
  EXPECT_NEAR(x[1], on[1], 1e-12);
}

TEST(xulp_axis_gaussian, threshold_at_or_above_the_peak_moves_to_the_mean)
{
  const xulp_axis_gaussian g = gauss({1.0, -1.0}, {4.0, 1.0});
  // log_k is the largest log density, reached only at the mean, so both a threshold equal to it
  // and one above it must yield the mean exactly.
  for (double thresh : {g.log_k(), g.log_k() + 2.0})
  {
    vnl_vector<double> x = vec({3.0, 0.0});
    g.nearest_plausible(x, thresh);
    expect_same_vector(x, g.mean());
  }
}

namespace
{
// A sampler that reports every draw's log density to its owner.
class recording_sampler : public xulp_axis_gaussian_sampler
{
  // Not owned: points at the owning gaussian's vector, which must outlive the sampler.
  std::vector<double>* log_ps_;

 public:
  explicit recording_sampler(std::vector<double>* log_ps) : log_ps_(log_ps) {}
  // Draws as the base sampler does, then records the draw's log density under the model set with
  // set_model().
  void sample(vnl_vector<double>& x) override
  {
    xulp_axis_gaussian_sampler::sample(x);
    log_ps_->push_back(model()->log_p(x));
  }
  // The copy shares log_ps_, so clones record into the same vector.
  xulp_sampler_base* clone() const override { return new recording_sampler(*this); }
};

// An axis gaussian that uses the general, sampling threshold.
class sampled_gaussian : public xulp_axis_gaussian
{
 public:
  // Mutable because new_sampler() and log_prob_thresh() are const but must record draws here.
  mutable std::vector<double> log_ps;
  xulp_sampler_base* new_sampler() const override
  {
    // The caller of new_sampler() receives this heap object.
    recording_sampler* s = new recording_sampler(&log_ps);
    s->set_model(*this);
    return s;
  }
  // Skips the chi-squared override of the axis gaussian and calls the general base version, which
  // draws samples through new_sampler().
  double log_prob_thresh(double p) const override { return xulp_pdf_base::log_prob_thresh(p); }
};
} // namespace

TEST(xulp_pdf_base, sampling_threshold_takes_the_twentieth_value)
{
  sampled_gaussian g;
  g.set(vec({0.0, 1.0}), vec({1.0, 4.0}));

  // The expected draw counts are 20/(1-p) for p = 0.9, with the answer counted from the smallest
  // value, and 20/p for p = 0.5 and 0.2, counted from the largest: 200, 40 and 100.
  struct sampling_case
  {
    double p;
    std::size_t draws;
    bool smallest;
  };
  for (const sampling_case& c : {sampling_case{0.9, 200, true}, sampling_case{0.5, 40, false},
                                 sampling_case{0.2, 100, false}})
  {
    SCOPED_TRACE(testing::Message() << "p " << c.p);
    g.log_ps.clear();
    const double t = g.log_prob_thresh(c.p);
    ASSERT_EQ(g.log_ps.size(), c.draws);
    std::vector<double> sorted = g.log_ps;
    if (c.smallest)
      std::sort(sorted.begin(), sorted.end());
    else
      std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    // Index 19 is the twentieth value in the chosen order.
    EXPECT_EQ(t, sorted[19]);

    // Every call starts a fresh sampler from the fixed seed.
    const std::vector<double> first = g.log_ps;
    g.log_ps.clear();
    EXPECT_EQ(g.log_prob_thresh(c.p), t);
    // The same draws must come back in the same order, not merely the same threshold.
    EXPECT_EQ(g.log_ps, first);
  }
}

TEST(xulp_pdf_base, sampling_threshold_at_the_ends)
{
  sampled_gaussian g;
  g.set(vec({0.0}), vec({1.0}));
  // p = 1 admits every point, giving minus infinity, and p = 0 admits none, giving plus infinity.
  // Neither end draws any samples.
  EXPECT_EQ(g.log_prob_thresh(1.0), -HUGE_VAL);
  EXPECT_EQ(g.log_prob_thresh(0.0), HUGE_VAL);
  EXPECT_TRUE(g.log_ps.empty());
}

TEST(xulp_axis_gaussian, peaks_validity_and_names)
{
  const xulp_axis_gaussian g = gauss({4.0, 5.0}, {1.0, 1.0});
  EXPECT_EQ(g.n_peaks(), 1);
  // With one peak, even index 7 returns the mean.
  expect_same_vector(g.peak(7), g.mean());
  EXPECT_TRUE(g.is_valid_pdf());
  // A default gaussian has no dimensions and is not a valid density.
  EXPECT_FALSE(xulp_axis_gaussian().is_valid_pdf());

  EXPECT_EQ(g.is_a(), "xulp_axis_gaussian");
  EXPECT_TRUE(g.is_class("xulp_axis_gaussian"));
  EXPECT_TRUE(g.is_class("xulp_pdf_base"));
  EXPECT_FALSE(g.is_class("xulp_axis_gaussian_builder"));
}

TEST(xulp_axis_gaussian, copies_and_clones_are_independent)
{
  xulp_axis_gaussian g = gauss({1.0}, {4.0});
  // The clone is heap allocated and deleted by the caller at the end.
  xulp_pdf_base* c = g.clone();
  const xulp_axis_gaussian copy = g;
  // Resetting g to two dimensions must not reach the clone or the copy.
  g.set(vec({2.0, 3.0}), vec({1.0, 1.0}));
  EXPECT_EQ(c->n_dims(), 1u);
  EXPECT_EQ(copy.sd()[0], 2.0);
  // The clone still holds the old one-dimensional gaussian, so at its mean it gives the copy's
  // peak log density.
  EXPECT_EQ(c->log_p(vec({1.0})), copy.log_k());
  delete c;
}

TEST(xulp_axis_gaussianDeathTest, lengths_must_match)
{
  xulp_axis_gaussian g;
  // The death message must name the method; the brackets are escaped because the pattern is a
  // regular expression.
  EXPECT_DEATH(g.set(vec({1.0, 2.0}), vec({1.0})), "xulp_axis_gaussian::set\\(\\)");
  g.set(vec({1.0, 2.0}), vec({1.0, 1.0}));
  // log_p() reaches the length check through mahalanobis_sq(), so that is the name reported.
  EXPECT_DEATH(g.log_p(vec({1.0})), "xulp_axis_gaussian::mahalanobis_sq\\(\\)");
}

TEST(xulp_axis_gaussian, summary)
{
  std::ostringstream a;
  gauss({0.0, 0.0}, {1.0, 1.0}).print_summary(a);
  EXPECT_EQ(a.str(), "\nN. Dims: 2  Mean: (0 0 )  Variance: (1 1 )");

  std::ostringstream b;
  const xulp_axis_gaussian g = gauss({1.0, 2.0, 3.0, 4.0}, {0.5, 1.0, 2.0, 3.0});
  b << &g;
  // Streaming a pointer writes the class name, then the summary indented by two spaces. With four
  // dimensions, only the first three values are printed, followed by "...".
  EXPECT_EQ(b.str(), "xulp_axis_gaussian: \n  N. Dims: 4  Mean: (1 2 3 ...)  Variance: (0.5 1 2 ...)");

  std::ostringstream c;
  c << static_cast<const xulp_pdf_base*>(nullptr);
  EXPECT_EQ(c.str(), "No xulp_pdf_base defined.");
}

namespace
{
// Record of an axis gaussian with mean (1, 2) and variances (4, 0.5), written out by hand:
// version 1, base version 1, two vnl_vector<double> records (version 2, size, flag, doubles).
std::string hand_record()
{
  return xulp_bytes({0x81, 0x81,
                     0x82, 0x82, 0xFF,
                     0, 0, 0, 0, 0, 0, 0xF0, 0x3F,  // 1.0
                     0, 0, 0, 0, 0, 0, 0x00, 0x40,  // 2.0
                     0x82, 0x82, 0xFF,
                     0, 0, 0, 0, 0, 0, 0x10, 0x40,  // 4.0
                     0, 0, 0, 0, 0, 0, 0xE0, 0x3F}); // 0.5
}
} // namespace

TEST(xulp_axis_gaussian, record_bytes)
{
  const xulp_axis_gaussian g = gauss({1.0, 2.0}, {4.0, 0.5});
  // xulp_record_bytes collects whatever the lambda writes into a string for exact byte comparison.
  EXPECT_EQ(xulp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, g); }), hand_record());

  // As a polymorphic pointer: the class name first.
  const std::string name = "xulp_axis_gaussian";
  // Written through a base pointer, the record is prefixed with a byte and the class name, so a
  // reader can pick the right prototype.
  EXPECT_EQ(xulp_record_bytes([&](vsl_b_ostream& os) {
              vsl_b_write(os, static_cast<const xulp_pdf_base*>(&g));
            }),
            xulp_bytes({0x92}) + name + hand_record());
  // A null pointer is written as a marker string instead of an object.
  EXPECT_EQ(xulp_record_bytes([&](vsl_b_ostream& os) {
              vsl_b_write(os, static_cast<const xulp_pdf_base*>(nullptr));
            }),
            xulp_bytes({0x8C}) + "VSL_NULL_PTR");
}

TEST(xulp_axis_gaussian, reads_hand_written_record_and_derives_fields)
{
  xulp_record_reader r(hand_record());
  xulp_axis_gaussian g;
  vsl_b_read(r.bfs(), g);
  // !r.bfs() is true when the stream has failed, so this asserts the read succeeded.
  ASSERT_FALSE(!r.bfs());
  // The reader must have consumed every byte, with nothing left over or missing.
  EXPECT_TRUE(r.at_end());
  expect_same_vector(g.mean(), vec({1.0, 2.0}));
  expect_same_vector(g.variance(), vec({4.0, 0.5}));
  expect_same_vector(g.sd(), vec({2.0, std::sqrt(0.5)}));
  // The record holds only mean and variance, so sd and log_k must be recomputed on read to match a
  // set() call.
  EXPECT_EQ(g.log_k(), gauss({1.0, 2.0}, {4.0, 0.5}).log_k());
}

TEST(xulp_axis_gaussian, round_trip_through_the_loader)
{
  // Registers a prototype so that reading through a base pointer can create an object from the
  // class name. Without it the polymorphic read fails.
  vsl_add_to_binary_loader(xulp_axis_gaussian());
  // Tiny and huge values check that every double survives the round trip bit for bit.
  const xulp_axis_gaussian g = gauss({0.125, -3.0, 1e-300}, {1e-8, 2.0, 1e300});
  const std::string bytes = xulp_record_bytes([&](vsl_b_ostream& os) {
    vsl_b_write(os, static_cast<const xulp_pdf_base*>(&g));
    vsl_b_write(os, static_cast<const xulp_pdf_base*>(nullptr));
  });

  xulp_record_reader r(bytes);
  xulp_pdf_base* p = nullptr;
  // q starts non-null; reading the null record must leave it null.
  xulp_pdf_base* q = new xulp_axis_gaussian;
  vsl_b_read(r.bfs(), p);
  vsl_b_read(r.bfs(), q);
  ASSERT_FALSE(!r.bfs());
  EXPECT_EQ(q, nullptr);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->is_a(), "xulp_axis_gaussian");
  const xulp_axis_gaussian& h = static_cast<const xulp_axis_gaussian&>(*p);
  expect_same_vector(h.mean(), g.mean());
  expect_same_vector(h.variance(), g.variance());
  expect_same_vector(h.sd(), g.sd());
  EXPECT_EQ(h.log_k(), g.log_k());
  delete p;
}

TEST(xulp_axis_gaussian, unknown_versions_leave_the_density_and_make_the_stream_bad)
{
  struct bad_case
  {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // The first case changes the class version byte, and the second changes the base version byte
  // that follows it.
  const bad_case cases[] = {
    {"class version", xulp_bytes({0x82}) + hand_record().substr(1),
     "I/O ERROR: vsl_b_read(vsl_b_istream&, xulp_axis_gaussian &)\n"
     "           Unknown version number 2\n"},
    {"base version", xulp_bytes({0x81, 0x83}) + hand_record().substr(2),
     "I/O ERROR: vsl_b_read(vsl_b_istream&, xulp_pdf_base &) \n"
     "           Unknown version number 3\n"},
  };
  for (const bad_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    xulp_axis_gaussian g = gauss({7.0}, {9.0});
    xulp_record_reader r(c.bytes);
    testing::internal::CaptureStderr();
    // Calls b_read directly. On an unknown version it prints the message, marks the stream bad and
    // leaves the old gaussian untouched.
    g.b_read(r.bfs());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(r.bfs().is().bad());
    expect_same_vector(g.mean(), vec({7.0}));
    expect_same_vector(g.sd(), vec({3.0}));
  }
}

TEST(xulp_axis_gaussian, damaged_records_leave_the_density)
{
  std::string mismatched = hand_record();
  // Mean of one element instead of two: drop one double and correct the count.
  mismatched = mismatched.substr(0, 3) + xulp_bytes({0x81, 0xFF}) + mismatched.substr(5, 8) +
               mismatched.substr(21);
  // Cut partway through the second vector record.
  const std::string truncated = hand_record().substr(0, 30);

  for (const std::string& bytes : {mismatched, truncated})
  {
    xulp_axis_gaussian g = gauss({7.0}, {9.0});
    xulp_record_reader r(bytes);
    testing::internal::CaptureStderr();
    g.b_read(r.bfs());
    // The captured output is discarded; only the stream state and the object matter here.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!r.bfs());
    expect_same_vector(g.mean(), vec({7.0}));
    expect_same_vector(g.variance(), vec({9.0}));
    // Even the derived log_k is unchanged, so a failed read leaves no partly updated fields.
    EXPECT_EQ(g.log_k(), gauss({7.0}, {9.0}).log_k());
  }
}

TEST(xulp_axis_gaussian, reading_from_a_failed_stream_does_nothing)
{
  xulp_record_reader r(hand_record());
  // A stream already failed before the read.
  r.bfs().is().setstate(std::ios::failbit);
  xulp_axis_gaussian g = gauss({7.0}, {9.0});
  testing::internal::CaptureStderr();
  g.b_read(r.bfs());
  // Nothing is printed and nothing changes when the stream has already failed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expect_same_vector(g.mean(), vec({7.0}));
}
