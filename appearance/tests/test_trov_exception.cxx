// The sampling exceptions: each can be caught as itself and as every base, and carries exactly
// the message it was given.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "../trov_exception.h"

namespace
{
//: Which handler of a chain of catch clauses, most derived first, a thrown object reaches.
template <class E>
std::string caught_as(const E& e)
{
  try
  {
    throw e;
  }
  catch (const trov_exception_instance_has_bad_scale&)
  {
    return "bad_scale";
  }
  catch (const trov_exception_instance_outside_image&)
  {
    return "outside_image";
  }
  catch (const trov_exception_instance_degeneracy&)
  {
    return "degeneracy";
  }
  catch (const trov_exception&)
  {
    return "trov_exception";
  }
  catch (const std::runtime_error&)
  {
    return "runtime_error";
  }
  return "none";
}

//: True when e thrown is caught by a handler of type H, with the message intact.
template <class H, class E>
bool caught_by(const E& e, const std::string& message)
{
  try
  {
    throw e;
  }
  catch (const H& h)
  {
    return message == h.what();
  }
  catch (...)
  {
    return false;
  }
}
} // namespace

TEST(trov_exception, each_class_reaches_its_own_handler_first)
{
  EXPECT_EQ(caught_as(trov_exception_instance_has_bad_scale("s")), "bad_scale");
  EXPECT_EQ(caught_as(trov_exception_instance_outside_image("o")), "outside_image");
  EXPECT_EQ(caught_as(trov_exception_instance_degeneracy("d")), "degeneracy");
  EXPECT_EQ(caught_as(trov_exception("t")), "trov_exception");
}

TEST(trov_exception, bad_scale_is_caught_as_every_base_with_its_message)
{
  const std::string msg = "zelk_tri_feature_sampler<>: relative scale = 20.000000. Is too far from 1.0";
  const trov_exception_instance_has_bad_scale e(msg);
  EXPECT_TRUE(caught_by<trov_exception_instance_has_bad_scale>(e, msg));
  EXPECT_TRUE(caught_by<trov_exception_instance_degeneracy>(e, msg));
  EXPECT_TRUE(caught_by<trov_exception>(e, msg));
  EXPECT_TRUE(caught_by<std::runtime_error>(e, msg));
  EXPECT_TRUE(caught_by<std::exception>(e, msg));
  EXPECT_FALSE(caught_by<trov_exception_instance_outside_image>(e, msg));
}

TEST(trov_exception, outside_image_and_degeneracy_are_caught_as_their_bases)
{
  const std::string out = "zelk_tri_feature_sampler<>: Sampling completely outside image.";
  const trov_exception_instance_outside_image o(out);
  EXPECT_TRUE(caught_by<trov_exception_instance_degeneracy>(o, out));
  EXPECT_TRUE(caught_by<std::runtime_error>(o, out));
  EXPECT_FALSE(caught_by<trov_exception_instance_has_bad_scale>(o, out));

  const std::string nan = "zelk_triangle_sampler<>: Points are NaNs.";
  const trov_exception_instance_degeneracy d(nan);
  EXPECT_TRUE(caught_by<trov_exception>(d, nan));
  EXPECT_FALSE(caught_by<trov_exception_instance_outside_image>(d, nan));
}
