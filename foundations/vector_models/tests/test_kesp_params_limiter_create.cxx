// Creating a limiter from a type name and a property block.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <kesp_box_limits.h>
#include <kesp_ellipsoid_limits.h>
#include <kesp_no_limits.h>
#include <kesp_params_limiter_create.h>
#include <kesp_prob_limits.h>

TEST(kesp_params_limiter_create, types_and_settings)
{
  // Each case holds the description text, the is_a result expected, and the value compared against
  // the matching getter of the created limiter.
  struct create_case
  {
    const char* text;
    const char* type;
    double value; // n_sds for the box, acceptance probability for prob and ellipsoid
  };
  // These cases show the defaults used when no block is given: 3.0 sds for the box and 0.995
  // acceptance for prob. They also show that leading spaces, "//" comment lines inside the block,
  // and a label with no value (which keeps the default) are all accepted.
  const create_case cases[] = {
    {"kesp_box_limits", "kesp_box_limits", 3.0},
    {"kesp_box_limits\n{\n  sd_limits: 2.5\n}\n", "kesp_box_limits", 2.5},
    {"kesp_box_limits\n{\n  // how wide\n  sd_limits: 1.75\n}", "kesp_box_limits", 1.75},
    {"kesp_box_limits\nsd_limits:", "kesp_box_limits", 3.0}, // present but empty: default
    {"kesp_prob_limits\n{\n  acceptance_prob: 0.9\n}\n", "kesp_prob_limits", 0.9},
    {"kesp_prob_limits", "kesp_prob_limits", 0.995},
    {"kesp_ellipsoid_limits\n{\n  acceptance_prob: 0.98\n}\n", "kesp_ellipsoid_limits", 0.98},
    {"  kesp_no_limits\n", "kesp_no_limits", 0.0},
    {"kesp_no_limits\n{\n}\n", "kesp_no_limits", 0.0},
  };
  for (const create_case& c : cases)
  {
    SCOPED_TRACE(c.text);
    // A successful creation must write nothing to std::cerr.
    testing::internal::CaptureStderr();
    std::unique_ptr<kesp_params_limiter> lim(kesp_params_limiter_create(std::string(c.text)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(lim, nullptr);
    EXPECT_EQ(lim->is_a(), c.type);
    // A newly created limiter has no density bound to it.
    EXPECT_EQ(lim->pdf(), nullptr);
    // The dynamic_cast checks pick out the branch for the created type, so each value is compared
    // only against the getter that type has.
    if (const auto* box = dynamic_cast<const kesp_box_limits*>(lim.get()))
    {
      EXPECT_EQ(box->n_sds(), c.value);
    }
    if (const auto* prob = dynamic_cast<const kesp_prob_limits*>(lim.get()))
    {
      EXPECT_EQ(prob->acceptance(), c.value);
    }
    if (const auto* ell = dynamic_cast<const kesp_ellipsoid_limits*>(lim.get()))
    {
      EXPECT_EQ(ell->acceptance(), c.value);
    }
  }
}

// An unknown type name gives a two-line message and a null result.
TEST(kesp_params_limiter_create, unknown_type)
{
  testing::internal::CaptureStderr();
  kesp_params_limiter* lim = kesp_params_limiter_create(std::string("kesp_fence\n{\n  a: 1\n}\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: kesp_params_limiter_create :\n"
            "Unknown params_limiter type: kesp_fence\n");
  EXPECT_EQ(lim, nullptr);
}

TEST(kesp_params_limiter_create, unknown_label_lists_unknown_and_valid_names)
{
  testing::internal::CaptureStderr();
  kesp_params_limiter* lim = kesp_params_limiter_create(
    std::string("kesp_box_limits\n{\n  sd_limits: 2.5\n  colour: red\n}\n"));
  // The message lists the unknown labels with their values as a block. It then lists the labels
  // valid for the type, which for the box is only sd_limits, each followed by an empty value.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: kesp_params_limiter_create :\n"
            "Some unknown property labels in  description \n"
            "List of unknown properties is : \n"
            "{\n"
            "  colour: red\n"
            "}\n"
            "\n"
            "List of valid property names is:\n"
            "{\n"
            "  sd_limits: \n"
            "}\n");
  EXPECT_EQ(lim, nullptr);

  // kesp_no_limits accepts no labels at all.
  testing::internal::CaptureStderr();
  // acceptance_prob is valid for other limiter types but is still an unknown label for
  // kesp_no_limits.
  lim = kesp_params_limiter_create(std::string("kesp_no_limits\n{\n  acceptance_prob: 0.9\n}\n"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  acceptance_prob: 0.9\n"), std::string::npos);
  EXPECT_EQ(lim, nullptr);
}
