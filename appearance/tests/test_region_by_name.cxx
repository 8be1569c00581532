// Regions created from the class name of a sampler: the list of region prototypes that the
// registration fills, the lookup, the binding to a given region, and the warning for a name that
// is not in the list.

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../zelk_merged_sampler.h"
#include "../zelk_points_to_sample.h"
#include "../zelk_random_sampler.h"
#include "../zelk_triangle_sampler.h"
#include "../zelk_triangles_to_sample.h"
#include "zelk_named_test_util.h"

namespace
{
//: The sampler names of the list, in lookup order.
const std::vector<std::string> listed_names = {
    "zelk_points_sampler_byte",
    "zelk_triangle_sampler<vxl_byte>",
    "zelk_triangle_sampler<float>",
    "zelk_tri_grad_sampler<vxl_byte>",
    "zelk_tri_grad_sampler<float>",
    "zelk_tri_feature_sampler<vxl_byte>",
    "zelk_tri_feature_sampler<float>",
    "zelk_tri_cart_diff_invar_sampler<vxl_byte>",
    "zelk_tri_cart_diff_invar_sampler<float>",
    "zelk_merged_sampler",
    "zelk_random_sampler",
};

// Builds the exact warning that config_new_region prints for an unknown name. The count and the
// list come from names, and the hint about zelk_add_all_loaders is added only when names is empty.
std::string not_found_warning(const std::string& name, const std::vector<std::string>& names)
{
  std::string w = "WARNING: zelk_region_to_sample::config_new_region()\n"
                  "Unable to find a sampler that matches \"" +
                  name +
                  "\"\n"
                  "You may need to update your TSF file because the way of\n"
                  "specifying the sampler has changed.\n"
                  "See training/trov_shape_model_data.h for the training-set description format\n"
                  "and appearance/zelk_region_to_sample.h for naming a sampler when building a model\n"
                  " List of " +
                  std::to_string(names.size()) + " samplers:\n";
  for (const std::string& n : names)
    w += "  " + n + "\n";
  if (names.empty())
    w += "There are no samplers. Perhaps you need to call zelk_add_all_loaders() from main().\n";
  return w;
}
} // namespace

// First in this program: the list is empty until the registration runs.
TEST(zelk_region_by_name, before_registration_every_name_is_unknown)
{
  // region_prototypes() is shared by the whole process, so this test is meaningful only if it runs
  // before any registration. Otherwise it skips itself.
  if (!zelk_region_to_sample::region_prototypes().empty())
    GTEST_SKIP() << "the registration has already run in this process";
  std::string err;
  // With an empty list every name fails, and the warning shows a count of 0 followed by the hint
  // line.
  EXPECT_EQ(zelk_region_named("zelk_random_sampler { }", err), nullptr);
  EXPECT_EQ(err, not_found_warning("zelk_random_sampler", {}));
}

TEST(zelk_region_by_name, the_registration_fills_the_list_in_lookup_order)
{
  // Each later test calls this itself, so none of them depends on the order in which the tests
  // run.
  zelk_register_once();
  std::vector<std::string> names;
  for (const auto& entry : zelk_region_to_sample::region_prototypes())
  {
    // Each prototype is a region that holds a sampler, and that sampler points back to the same
    // region object.
    ASSERT_NE(entry->sampler(), nullptr);
    EXPECT_EQ(entry->sampler()->region_ptr(), entry.get()) << "each entry's sampler is bound to its region";
    names.push_back(entry->sampler()->is_a());
  }
  // The order of the list is the lookup order, so it is compared as a whole, not as a set.
  EXPECT_EQ(names, listed_names);
}

TEST(zelk_region_by_name, every_listed_name_creates_its_region_and_sampler)
{
  zelk_register_once();
  const struct
  {
    const char* text;
    const char* region;
  } cases[] = {
      {"zelk_points_sampler_byte {\n  n_default_planes: 3\n}\n", "zelk_points_to_sample"},
      {"zelk_triangle_sampler<vxl_byte> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_triangle_sampler<float> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_tri_grad_sampler<vxl_byte> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_tri_grad_sampler<float> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_tri_feature_sampler<vxl_byte> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_tri_feature_sampler<float> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_tri_cart_diff_invar_sampler<vxl_byte> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_tri_cart_diff_invar_sampler<float> {\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
      {"zelk_merged_sampler { }", "zelk_triangles_to_sample"},
      {"  \n zelk_random_sampler\n{\n  n_samples: 3\n  n_default_planes: 3\n}\n", "zelk_triangles_to_sample"},
  };
  // The cases are indexed in step with listed_names, so the two lists must stay the same length
  // and in the same order.
  ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), listed_names.size());
  for (std::size_t i = 0; i < listed_names.size(); ++i)
  {
    SCOPED_TRACE(cases[i].text);
    std::string err;
    const std::unique_ptr<zelk_region_to_sample> region = zelk_region_named(cases[i].text, err);
    ASSERT_NE(region, nullptr) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(region->is_a(), cases[i].region);
    ASSERT_NE(region->sampler(), nullptr);
    EXPECT_EQ(region->sampler()->is_a(), listed_names[i]);
    EXPECT_EQ(region->sampler()->region_ptr(), region.get());
    // The merged sampler's block is empty, so there is no plane count to check for it.
    if (listed_names[i] != "zelk_merged_sampler")
    {
      EXPECT_EQ(region->sampler()->n_default_planes(), 3u) << "the sampler read its block";
    }
  }
}

TEST(zelk_region_by_name, a_given_region_receives_the_sampler_before_it_reads_its_block)
{
  zelk_register_once();
  {
    // The inner scope closes the ofstream, so the file is complete on disk before the sampler
    // reads it.
    std::ofstream tri("square.tri");
    tri << "version: 1\nn_triangles: 2\n{\n { v1: 0 v2: 1 v3: 2 }\n { v1: 0 v2: 2 v3: 3 }\n}\n";
  }
  zelk_triangles_to_sample r;
  std::string err;
  const std::unique_ptr<zelk_region_to_sample> region =
      zelk_region_named("zelk_triangle_sampler<float> {\n  tri_filepath: square.tri\n  sample_interp: 0\n}\n", err, &r);
  // The file can be removed straight away, because the triangles were read during the call.
  std::remove("square.tri");
  ASSERT_NE(region, nullptr) << err;
  EXPECT_EQ(region->sampler()->is_a(), "zelk_triangle_sampler<float>");
  EXPECT_EQ(region->sampler()->sample_interp(), 0);
  EXPECT_EQ(region->sampler()->region_ptr(), &r) << "bound to the given region";
  EXPECT_EQ(r.triangles().size(), 2u) << "the triangles went to the given region";
  EXPECT_TRUE(static_cast<const zelk_triangles_to_sample&>(*region).triangles().empty());
  // The sampler is bound to r but owned by the returned region, so r's own sampler slot stays
  // empty.
  EXPECT_EQ(r.sampler(), nullptr) << "the returned region still owns the sampler";
}

TEST(zelk_region_by_name, names_that_are_not_listed_draw_the_warning_and_leave_the_block_unread)
{
  zelk_register_once();
  const struct
  {
    const char* text;
    const char* name;
  } cases[] = {
      {"zelk_triangle_sampler_float { n_default_planes: 3 }", "zelk_triangle_sampler_float"},  // older name
      {"Zelk_random_sampler { n_default_planes: 3 }", "Zelk_random_sampler"},
      {"zelk_random_sampler: { n_default_planes: 3 }", "zelk_random_sampler:"},
      {"zelk_triangles_to_sample { n_default_planes: 3 }", "zelk_triangles_to_sample"},  // a region's name
      {"zelk_random_sampler{ n_default_planes: 3 }", "zelk_random_sampler{"},  // a word ends at white space
  };
  for (const auto& c : cases)
  {
    std::istringstream is(c.text);
    testing::internal::CaptureStderr();
    // Called directly rather than through the helper, so that the rest of the stream can be
    // inspected afterwards.
    EXPECT_EQ(zelk_region_to_sample::config_new_region(is, {}, nullptr), nullptr) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), not_found_warning(c.name, listed_names));
    std::string rest;
    // Only the name word is consumed on failure. The property block stays in the stream, unread.
    std::getline(is, rest);
    EXPECT_NE(rest.find("n_default_planes: 3 }"), std::string::npos) << c.text << " left: " << rest;
  }

  std::string err;
  // Input that is only whitespace leaves an empty name, and that empty name is reported in the
  // warning.
  EXPECT_EQ(zelk_region_named(" \n\t ", err), nullptr);
  EXPECT_EQ(err, not_found_warning("", listed_names)) << "nothing left to read: an empty name";
}

TEST(zelk_region_by_name, a_failed_stream_gives_null_and_reads_and_prints_nothing)
{
  zelk_register_once();
  std::istringstream is("zelk_random_sampler { n_samples: 3 }");
  // With failbit already set, no name is read and nothing is printed.
  is.setstate(std::ios::failbit);
  testing::internal::CaptureStderr();
  EXPECT_EQ(zelk_region_to_sample::config_new_region(is, {}, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // After clearing the state, the first word is still the sampler name, so nothing was consumed.
  is.clear();
  std::string first;
  is >> first;
  EXPECT_EQ(first, "zelk_random_sampler");
}

TEST(zelk_region_by_name, a_refused_block_gives_null_after_the_samplers_own_message)
{
  zelk_register_once();
  std::string err;
  // The name is found, but the sampler refuses its block because of an unknown key. Only the
  // sampler's own error appears, not the not-found warning, and the result is null.
  EXPECT_EQ(zelk_region_named("zelk_random_sampler {\n  n_samples: 3\n  colour: red\n}\n", err), nullptr);
  EXPECT_EQ(err.rfind("ERROR: zelk_random_sampler::init_from_stream :\n", 0), 0u) << err;
  EXPECT_NE(err.find("colour: red"), std::string::npos) << err;
  EXPECT_EQ(err.find("WARNING"), std::string::npos) << err;
}

TEST(zelk_region_by_name, the_callers_extra_properties_reach_the_sampler)
{
  zelk_register_once();
  std::string err;
  const std::unique_ptr<zelk_region_to_sample> region =
      zelk_region_named("zelk_random_sampler {\n  n_samples: 3\n}\n", err, nullptr, {{"n_samples", "5"}, {"mine", "x"}});
  ASSERT_NE(region, nullptr) << err;
  EXPECT_EQ(region->sampler()->vector_size(), 5u);
}

TEST(zelk_region_by_name, created_regions_are_independent_of_the_list)
{
  zelk_register_once();
  std::string err;
  // Configuring a with n_samples 3 and then destroying it must leave the shared prototype as it
  // was.
  std::unique_ptr<zelk_region_to_sample> a = zelk_region_named("zelk_random_sampler {\n  n_samples: 3\n}\n", err);
  ASSERT_NE(a, nullptr);
  a.reset();
  const std::unique_ptr<zelk_region_to_sample> b = zelk_region_named("zelk_random_sampler { }", err);
  ASSERT_NE(b, nullptr);
  // b's empty block sets nothing, so its vector size of 0 shows that the prototype still has its
  // default n_samples.
  EXPECT_EQ(b->sampler()->vector_size(), 0u) << "the list's prototype kept its defaults";
}
