// The limiter that does nothing, and limiters as polymorphic pointers.

#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include <kesp_box_limits.h>
#include <kesp_ellipsoid_limits.h>
#include <kesp_no_limits.h>
#include <kesp_prob_limits.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include "kesp_test_io.h"
#include "kesp_test_util.h"

namespace
{
// Adds each limiter to the binary loader so that pointer reads can create them by class name. The
// static flag lets several tests call this without adding the same entries again.
void register_limiters()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(kesp_box_limits());
  vsl_add_to_binary_loader(kesp_prob_limits());
  vsl_add_to_binary_loader(kesp_ellipsoid_limits());
  vsl_add_to_binary_loader(kesp_no_limits());
}
} // namespace

// Binding a density and setting an acceptance change nothing here: even a value of 1e9 passes
// through apply_limit unchanged.
TEST(kesp_no_limits, leaves_everything_unchanged)
{
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({1.0}));
  kesp_no_limits lim;
  lim.set_pdf(&g);
  EXPECT_EQ(lim.pdf(), &g);
  lim.set_acceptance(0.5);
  vnl_vector<double> b = kesp_vec({1e9});
  lim.apply_limit(b);
  EXPECT_EQ(b, kesp_vec({1e9}));

  // The summary has no line end.
  std::ostringstream os;
  lim.print_summary(os);
  EXPECT_EQ(os.str(), "No parameter limits.");
  EXPECT_EQ(lim.is_a(), "kesp_no_limits");
}

// The record holds only the version, and a good read uses up exactly that byte.
TEST(kesp_no_limits, record_is_only_the_version)
{
  kesp_no_limits lim;
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, lim); }), kesp_bytes({0x81}));

  kesp_record_reader good(kesp_bytes({0x81}));
  lim.b_read(good.bfs());
  EXPECT_FALSE(!good.bfs());
  EXPECT_TRUE(good.at_end());

  // An unknown version writes a message and puts the stream into its bad state.
  kesp_record_reader bad(kesp_bytes({0x82}));
  testing::internal::CaptureStderr();
  lim.b_read(bad.bfs());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "I/O ERROR: vsl_b_read(vsl_b_istream&, kesp_no_limits&) \n"
            "           Unknown version number 2\n");
  EXPECT_TRUE(bad.bfs().is().bad());
}

TEST(kesp_params_limiter, pointers_round_trip_through_the_loader)
{
  register_limiters();

  kesp_box_limits box;
  box.set_n_sds(2.0);
  box.set_limits(kesp_vec({-1.0, -2.0}), kesp_vec({1.0, 2.0}));
  kesp_prob_limits prob;
  prob.set_acceptance(0.9);
  kesp_ellipsoid_limits ellipsoid;
  ellipsoid.set_acceptance(0.98);
  kesp_no_limits none;

  // Each limiter is written through a base-class pointer, and a null pointer is written last. This
  // checks that the loader restores the right dynamic type and keeps each object's own settings.
  const std::string bytes = kesp_record_bytes([&](vsl_b_ostream& os) {
    vsl_b_write(os, static_cast<const kesp_params_limiter*>(&box));
    vsl_b_write(os, static_cast<const kesp_params_limiter*>(&prob));
    vsl_b_write(os, static_cast<const kesp_params_limiter*>(&ellipsoid));
    vsl_b_write(os, static_cast<const kesp_params_limiter*>(&none));
    vsl_b_write(os, static_cast<const kesp_params_limiter*>(nullptr));
  });
  // The class name comes first, then the class's own record.
  EXPECT_EQ(bytes.substr(0, 16), kesp_bytes({0x8F}) + "kesp_box_limits");

  kesp_record_reader r(bytes);
  // The fifth slot starts non-null, so the test shows that reading the null-pointer record sets it
  // to nullptr.
  kesp_params_limiter* read[5] = {nullptr, nullptr, nullptr, nullptr, new kesp_no_limits};
  for (kesp_params_limiter*& p : read)
    vsl_b_read(r.bfs(), p);
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  const char* names[] = {"kesp_box_limits", "kesp_prob_limits", "kesp_ellipsoid_limits",
                         "kesp_no_limits"};
  for (int i = 0; i < 4; ++i)
  {
    ASSERT_NE(read[i], nullptr);
    EXPECT_EQ(read[i]->is_a(), names[i]);
    EXPECT_EQ(read[i]->pdf(), nullptr); // the record carries no density
  }
  EXPECT_EQ(read[4], nullptr);

  // Settings made before writing survive the round trip: the box's n_sds and limits, and the
  // acceptance of prob and ellipsoid.
  const kesp_box_limits& rb = static_cast<const kesp_box_limits&>(*read[0]);
  EXPECT_EQ(rb.n_sds(), 2.0);
  EXPECT_EQ(rb.b_max(), kesp_vec({1.0, 2.0}));
  EXPECT_EQ(static_cast<const kesp_prob_limits&>(*read[1]).acceptance(), 0.9);
  EXPECT_EQ(static_cast<const kesp_ellipsoid_limits&>(*read[2]).acceptance(), 0.98);

  // Once bound, the box's limits come from the density.
  const xulp_axis_gaussian g = kesp_zero_mean_gaussian(kesp_vec({9.0}));
  // Binding replaces the explicit limits. Variance 9 gives an sd of 3, and 2.0 sds gives a b_max
  // of 6.0, one element long to match the density.
  read[0]->set_pdf(&g);
  EXPECT_EQ(rb.b_max(), kesp_vec({6.0}));

  // All five slots are deleted, including any that hold nullptr, because deleting a null pointer
  // does nothing.
  for (kesp_params_limiter* p : read)
    delete p;
}

// The class name "kesp_wall" is not registered. The message names it and lists the registered
// classes (checked through "kesp_ellipsoid_limits"), the pointer becomes null and the stream goes
// bad.
TEST(kesp_params_limiter, unknown_class_name_gives_null_and_a_bad_stream)
{
  register_limiters();
  const std::string bytes =
    kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, std::string("kesp_wall")); });
  kesp_record_reader r(bytes + kesp_bytes({0x81}));
  kesp_params_limiter* p = new kesp_box_limits;
  testing::internal::CaptureStderr();
  vsl_b_read(r.bfs(), p);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vsl_binary_loader<kesp_params_limiter>::load_object: class name <kesp_wall>"),
            std::string::npos);
  EXPECT_NE(err.find("kesp_ellipsoid_limits\n"), std::string::npos);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(r.bfs().is().bad());
}

// Printing a pointer writes the class name, a colon and the summary. A null pointer prints a fixed
// sentence instead.
TEST(kesp_params_limiter, printing_pointers)
{
  kesp_no_limits none;
  std::ostringstream a;
  a << static_cast<const kesp_params_limiter*>(&none);
  EXPECT_EQ(a.str(), "kesp_no_limits: No parameter limits.");
  std::ostringstream b;
  b << static_cast<const kesp_params_limiter*>(nullptr);
  EXPECT_EQ(b.str(), "No kesp_params_limiter defined.");
}
