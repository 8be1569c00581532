// The registration of the appearance library's classes: records naming them read back through the
// loaders of their bases, under the current and the older class names; a class that is not
// registered cannot be read.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>

#include <zelk_add_all_loaders.h>
#include <zelk_merged_sampler.h>
#include <zelk_random_sampler.h>
#include <zelk_region_sampler.h>
#include <zelk_region_to_sample.h>
#include <zelk_triangle_sampler.h>

namespace
{
//: A sampler pointer record: the class name, then a triangle sampler's record (version 2) with
// nearest-pixel sampling, bilinear warping and 3 planes.
std::string sampler_record(const std::string& name)
{
  // The record is the class name followed by the body that b_write produces, which is the layout a
  // base-pointer read expects. The loader reads the name, looks for a registered prototype whose
  // is_a() matches it, and reads the body into that prototype's clone.
  std::ostringstream buf;
  vsl_b_ostream os(&buf);
  zelk_triangle_sampler<float> s;
  s.set_sample_interp(0);
  s.set_warp_interp(1);
  s.set_n_default_planes(3);
  vsl_b_write(os, name);
  s.b_write(os);
  return buf.str();
}

zelk_region_sampler* read_sampler(const std::string& bytes, std::string& err)
{
  std::istringstream in(bytes);
  vsl_b_istream is(&in);
  zelk_region_sampler* p = nullptr;
  std::stringstream captured;
  // cerr is pointed at a local buffer so that the loader's error text can be returned to the test.
  // It is put back before the function returns, because captured is destroyed at return and cerr
  // must not be left writing into it.
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  vsl_b_read(is, p);
  std::cerr.rdbuf(old);
  err = captured.str();
  // A failed lookup leaves the stream failed. The marker records that failure in err, so callers
  // can check it from err alone.
  if (!is)
    err += "(stream failed)";
  return p;
}
} // namespace

TEST(zelk_add_all_loaders, samplers_read_back_under_current_and_older_names)
{
  // Each test registers the loaders again. A later test shows that every call appends a further
  // prototype of each class, so repeated calls make the list longer, and lookups still find a
  // match.
  zelk_add_all_loaders();
  // The same triangle-sampler record is read under two template spellings and two older names.
  // is_a() is expected to give back exactly the name that was read, so each older name needs its
  // own registered prototype.
  for (const std::string name : {"zelk_triangle_sampler<vxl_byte>", "zelk_triangle_sampler<float>",
                                 "zelk_triangle_sampler_byte", "zelk_triangle_sampler_float"})
  {
    std::string err;
    zelk_region_sampler* p = read_sampler(sampler_record(name), err);
    ASSERT_NE(p, nullptr) << name << ": " << err;
    EXPECT_EQ(err, "") << name;
    EXPECT_EQ(p->is_a(), name);
    // Both values come from the record body set in sampler_record, so they show that the body was
    // read into the object the loader found.
    EXPECT_EQ(p->sample_interp(), 0) << name;
    EXPECT_EQ(p->n_default_planes(), 3u) << name;
    delete p;
  }
}

TEST(zelk_add_all_loaders, the_points_sampler_is_not_registered)
{
  zelk_add_all_loaders();
  std::string err;
  // The name is not registered. The read must return null, name the class in its error and leave
  // the stream failed.
  zelk_region_sampler* p = read_sampler(sampler_record("zelk_points_sampler_byte"), err);
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(err.find("zelk_points_sampler_byte"), std::string::npos) << err;
  EXPECT_NE(err.find("(stream failed)"), std::string::npos) << err;

  // Nor is the points region: a region created by sampler name can be written, not read back.
  std::istringstream text("zelk_points_sampler_byte\n{\n}\n");
  zelk_region_to_sample* region = zelk_region_to_sample::config_new_region(text, {}, nullptr);
  ASSERT_NE(region, nullptr);
  std::ostringstream buf;
  {
    vsl_b_ostream os(&buf);
    // Writing through the base pointer puts the object's class name first. It is that name,
    // zelk_points_to_sample, that the read cannot find.
    vsl_b_write(os, static_cast<const zelk_region_to_sample*>(region));
  }
  delete region;
  std::istringstream in(buf.str());
  vsl_b_istream is(&in);
  zelk_region_to_sample* back = nullptr;
  // gtest's stderr capture is used here because read_sampler only reads region samplers, not
  // regions.
  testing::internal::CaptureStderr();
  vsl_b_read(is, back);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(back, nullptr);
  EXPECT_FALSE(!!is);
  EXPECT_NE(err.find("class name <zelk_points_to_sample> not in list of loaders"), std::string::npos) << err;
}

TEST(zelk_add_all_loaders, merged_and_random_samplers_read_back_with_their_members)
{
  zelk_add_all_loaders();
  zelk_merged_sampler merged;
  zelk_random_sampler random;
  // Four samples show up as the read-back member's vector_size(), so the random sampler's own
  // state is checked, not just its class.
  random.set_n_samples(4);
  merged.add_sampler(random);
  merged.add_sampler(zelk_triangle_sampler<float>());
  std::ostringstream buf;
  {
    vsl_b_ostream os(&buf);
    // The write goes through the base pointer so that the record starts with the merged sampler's
    // name, and the nested samplers' names follow inside it.
    vsl_b_write(os, static_cast<const zelk_region_sampler*>(&merged));
  }
  std::istringstream in(buf.str());
  vsl_b_istream is(&in);
  zelk_region_sampler* back = nullptr;
  vsl_b_read(is, back);
  ASSERT_TRUE(!!is);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->is_a(), "zelk_merged_sampler");
  // The is_a() check just above is what justifies this static_cast.
  const zelk_merged_sampler& m = static_cast<const zelk_merged_sampler&>(*back);
  ASSERT_EQ(m.samplers().size(), 2u);
  EXPECT_EQ(m.samplers()[0]->vector_size(), 4u);
  EXPECT_EQ(m.samplers()[1]->is_a(), "zelk_triangle_sampler<float>");
  delete back;
}

TEST(zelk_add_all_loaders, each_call_adds_one_prototype_of_every_sampler_class)
{
  // The reference to the loader's prototype list is taken before the call. Every entry from index
  // before onward was therefore added by this one call.
  const std::vector<zelk_region_sampler*>& prototypes = vsl_binary_loader<zelk_region_sampler>::instance().object();
  const std::size_t before = prototypes.size();
  zelk_add_all_loaders();
  std::vector<std::string> names;
  for (std::size_t i = before; i < prototypes.size(); ++i)
    names.push_back(prototypes[i]->is_a());
  // Fourteen prototypes are added in a fixed order: the current template names, then the merged
  // and random samplers, then the older names of the triangle and gradient samplers.
  EXPECT_EQ(names,
            (std::vector<std::string>{"zelk_triangle_sampler<vxl_byte>", "zelk_triangle_sampler<float>",
                                      "zelk_tri_grad_sampler<vxl_byte>", "zelk_tri_grad_sampler<float>",
                                      "zelk_tri_cart_diff_invar_sampler<vxl_byte>",
                                      "zelk_tri_cart_diff_invar_sampler<float>", "zelk_tri_feature_sampler<vxl_byte>",
                                      "zelk_tri_feature_sampler<float>", "zelk_merged_sampler", "zelk_random_sampler",
                                      "zelk_triangle_sampler_byte", "zelk_triangle_sampler_float",
                                      "zelk_tri_grad_sampler_byte", "zelk_tri_grad_sampler_float"}));
}
