// The axis gaussian sampler: reproducible draws from its fixed seed.

#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <xulp_axis_gaussian.h>
#include <xulp_axis_gaussian_sampler.h>

namespace
{
xulp_axis_gaussian mean_1_m2_sd_2_3()
{
  vnl_vector<double> mean(2), var(2);
  mean[0] = 1.0;
  mean[1] = -2.0;
  var[0] = 4.0;
  var[1] = 9.0;
  xulp_axis_gaussian g;
  g.set(mean, var);
  return g;
}

// The first standard normal deviates of the generator seeded with 9667566, worked out from the
// generator's algorithm (subtract-with-borrow, polar method) independently of this code.
const double z[] = {1.6182284364707626, 0.57955386992551439, 0.29394226932227724,
                    0.16217358211493535};
} // namespace

TEST(xulp_axis_gaussian_sampler, draws_follow_the_seeded_generator)
{
  const xulp_axis_gaussian g = mean_1_m2_sd_2_3();
  std::unique_ptr<xulp_sampler_base> s(g.new_sampler());
  EXPECT_EQ(s->is_a(), "xulp_axis_gaussian_sampler");
  EXPECT_EQ(s->model(), &g);

  vnl_vector<double> x;
  s->sample(x);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], 1.0 + 2.0 * z[0], 1e-14);
  EXPECT_NEAR(x[1], -2.0 + 3.0 * z[1], 1e-14);
  s->sample(x);
  EXPECT_NEAR(x[0], 1.0 + 2.0 * z[2], 1e-14);
  EXPECT_NEAR(x[1], -2.0 + 3.0 * z[3], 1e-14);
}

TEST(xulp_axis_gaussian_sampler, fresh_samplers_clones_and_reseeding)
{
  const xulp_axis_gaussian g = mean_1_m2_sd_2_3();
  std::unique_ptr<xulp_sampler_base> a(g.new_sampler());
  std::unique_ptr<xulp_sampler_base> b(g.new_sampler());
  vnl_vector<double> xa, xb;
  a->sample(xa);
  b->sample(xb);
  EXPECT_EQ(xa, xb);

  // A clone carries on from the same generator state.
  std::unique_ptr<xulp_sampler_base> c(a->clone());
  a->sample(xa);
  c->sample(xb);
  EXPECT_EQ(xa, xb);

  // Another seed gives other draws; the default seed starts the sequence again.
  a->reseed(1234);
  a->sample(xa);
  std::unique_ptr<xulp_sampler_base> fresh(g.new_sampler());
  fresh->sample(xb);
  EXPECT_NE(xa, xb);
  a->reseed(xulp_axis_gaussian_sampler::default_seed);
  a->sample(xa);
  EXPECT_EQ(xa, xb);
}

TEST(xulp_axis_gaussian_sampler, lists_are_filled_in_order_without_resizing)
{
  const xulp_axis_gaussian g = mean_1_m2_sd_2_3();
  std::unique_ptr<xulp_sampler_base> s(g.new_sampler());
  std::unique_ptr<xulp_sampler_base> ref(g.new_sampler());

  std::vector<vnl_vector<double>> samples(5);
  vnl_vector<double> p;
  s->draw_samples_with_density(samples, p);
  ASSERT_EQ(samples.size(), 5u);
  ASSERT_EQ(p.size(), 5u);
  vnl_vector<double> x;
  for (unsigned i = 0; i < 5; ++i)
  {
    ref->sample(x);
    EXPECT_EQ(samples[i], x);
    EXPECT_EQ(p[i], g(samples[i]));
  }

  std::vector<vnl_vector<double>> more(3);
  s->get_samples(more);
  for (unsigned i = 0; i < 3; ++i)
  {
    ref->sample(x);
    EXPECT_EQ(more[i], x);
  }
}

TEST(xulp_axis_gaussian_sampler, summary_names_the_density)
{
  const xulp_axis_gaussian g = mean_1_m2_sd_2_3();
  std::unique_ptr<xulp_sampler_base> s(g.new_sampler());
  std::ostringstream os;
  os << s.get();
  EXPECT_EQ(os.str(), "xulp_axis_gaussian_sampler:   PDF: xulp_axis_gaussian: \n"
                      "    N. Dims: 2  Mean: (1 -2 )  Variance: (4 9 )");
  std::ostringstream none;
  none << static_cast<const xulp_sampler_base*>(nullptr);
  EXPECT_EQ(none.str(), "No xulp_sampler_base defined.");
}

TEST(xulp_axis_gaussian_samplerDeathTest, sampling_without_a_density_aborts)
{
  xulp_axis_gaussian_sampler s;
  vnl_vector<double> x;
  EXPECT_DEATH(s.sample(x), "xulp_axis_gaussian_sampler::sample\\(\\) No model defined\\.");
}
