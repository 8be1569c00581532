// The registration of the shape library's classes: records naming them read back through the
// loaders of their bases; the image reader, which is not registered, cannot be read.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>
#include <vsl/vsl_vector_io.h>

#include <trov_aligner.h>
#include <trov_image_io.h>
#include <trov_points_io.h>
#include <trov_points_subset_io_2d.h>

#include <trov_add_all_loaders.h>

namespace
{
//: A stream holding a subset reader's pointer record over the indices 3, 0 and 2.
std::string subset_reader_record()
{
  std::ostringstream buf;
  vsl_b_ostream os(&buf);
  vsl_b_write(os, std::string("trov_points_subset_io_2d"));
  vsl_b_write(os, short(1)); // trov_points_subset_io_2d version
  vsl_b_write(os, short(1)); // trov_points_io_2d version
  vsl_b_write(os, std::vector<unsigned>{3, 0, 2});
  return buf.str();
}

void expect_subset_reader(const std::string& bytes)
{
  std::istringstream in(bytes);
  vsl_b_istream is(&in);
  trov_points_io* p = nullptr;
  vsl_b_read(is, p);
  ASSERT_FALSE(!is);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->is_a(), "trov_points_subset_io_2d");
  const trov_points_subset_io_2d* s = dynamic_cast<const trov_points_subset_io_2d*>(p);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->subset(), (std::vector<unsigned>{3, 0, 2}));
  delete p;
}
} // namespace

TEST(trov_add_all_loaders, registered_classes_read_back_through_their_bases)
{
  trov_add_all_loaders();
  expect_subset_reader(subset_reader_record());

  std::vector<std::string> aligners;
  for (const trov_aligner* a : vsl_binary_loader<trov_aligner>::instance().object())
    aligners.push_back(a->is_a());
  EXPECT_EQ(aligners, (std::vector<std::string>{"trov_align_abs_sum_1d", "trov_align_affine_2d", "trov_align_cog_2d",
                                                "trov_align_cog_rgb", "trov_align_identity_1d",
                                                "trov_align_identity_2d", "trov_align_linear_1d",
                                                "trov_align_linear_rgb", "trov_align_similar_2d",
                                                "trov_align_zoom_2d", "trov_align_subset"}));
}

TEST(trov_add_all_loaders, the_image_reader_is_not_registered)
{
  trov_add_all_loaders();
  std::ostringstream buf;
  {
    vsl_b_ostream os(&buf);
    vsl_b_write(os, std::string("trov_byte_image_2d_io"));
    vsl_b_write(os, short(1));
  }
  std::istringstream in(buf.str());
  vsl_b_istream is(&in);
  trov_image_io* p = nullptr;
  std::stringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  vsl_b_read(is, p);
  std::cerr.rdbuf(old);
  EXPECT_TRUE(!is);
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(err.str().find("trov_byte_image_2d_io"), std::string::npos) << err.str();
}

TEST(trov_add_all_loaders, registering_twice_keeps_reading_unchanged)
{
  const std::vector<trov_points_io*>& prototypes = vsl_binary_loader<trov_points_io>::instance().object();
  const std::size_t before = prototypes.size();
  trov_add_all_loaders();
  EXPECT_EQ(prototypes.size() - before, 3u); // the 1-d, 2-d and subset readers
  trov_add_all_loaders();
  EXPECT_EQ(prototypes.size() - before, 6u);
  expect_subset_reader(subset_reader_record());
}
