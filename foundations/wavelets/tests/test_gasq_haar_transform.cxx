// The 1-d Haar transform and its inverse.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <gasq_haar_1d_transform.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>

static_assert(gasq_haar_scale * gasq_haar_scale > 0.4999999999 &&
                  gasq_haar_scale * gasq_haar_scale < 0.5000000001,
              "the Haar scale is a compile-time constant, sqrt(0.5)");

TEST(gasq_haar_1d_transform, scale_is_the_square_root_of_a_half)
{
  EXPECT_EQ(gasq_haar_scale, std::sqrt(0.5));
}

TEST(gasq_haar_1d_transform, known_transforms)
{
  const double c = gasq_haar_scale;
  struct transform_case
  {
    std::vector<double> in;
    std::vector<double> out;
  };
  const transform_case cases[] = {
    {{}, {}},
    {{7.0}, {7.0}},
    {{1.0, 2.0}, {3.0 * c, c}},
    // The third value has no partner: a second level would need a step of 4.
    {{1.0, 2.0, 3.0}, {3.0 * c, c, 3.0}},
    {{1.0, 2.0, 3.0, 4.0}, {5.0, c, 2.0, c}},
    // The fifth value passes through every level.
    {{1.0, 2.0, 3.0, 4.0, 5.0}, {5.0, c, 2.0, c, 5.0}},
    // The sum of the first four and the sum of the last two stay separate.
    {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, {5.0, c, 2.0, c, 11.0 * c, c}},
  };
  for (const transform_case& tc : cases)
  {
    std::vector<double> x = tc.in;
    gasq_haar_1d_transform(x.data(), x.size());
    ASSERT_EQ(x.size(), tc.out.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], tc.out[i], 1e-12) << "n = " << x.size() << ", element " << i;

    gasq_haar_1d_inverse(x.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], tc.in[i], 1e-12) << "inverse, n = " << x.size() << ", element " << i;
  }
}

TEST(gasq_haar_1d_transform, inverse_undoes_forward_and_keeps_the_length_for_every_n)
{
  vnl_random rng(9667566);
  for (unsigned n = 0; n <= 70; ++n)
  {
    vnl_vector<double> x(n);
    for (unsigned i = 0; i < n; ++i)
      x[i] = rng.drand64(-10.0, 10.0);
    vnl_vector<double> y = x;
    gasq_haar_1d_transform(y);
    // Orthonormal: the Euclidean length is kept.
    EXPECT_NEAR(y.squared_magnitude(), x.squared_magnitude(), 1e-9) << "n = " << n;
    gasq_haar_1d_inverse(y);
    for (unsigned i = 0; i < n; ++i)
      ASSERT_NEAR(y[i], x[i], 1e-12) << "n = " << n << ", element " << i;
  }
}
