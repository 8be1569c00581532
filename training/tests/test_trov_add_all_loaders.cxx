// The registration of the shape library's classes: every prototype goes to the loader of its base
// in the registration order, records naming them read back through the loaders of their bases; the
// image reader, which is not registered, cannot be read.
#include <cstddef>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>
#include <vsl/vsl_vector_io.h>

#include <trov_2d_grid_sampler.h>
#include <trov_aligner.h>
#include <trov_ami_level_changer.h>
#include <trov_app_model_base.h>
#include <trov_app_model_instance_base.h>
#include <trov_compute_dir.h>
#include <trov_compute_wt_mat.h>
#include <trov_factor_est_base.h>
#include <trov_image_io.h>
#include <trov_mr_app_model_base.h>
#include <trov_mram_builder_base.h>
#include <trov_points.h>
#include <trov_points_io.h>
#include <trov_points_pyramid_builder.h>
#include <trov_points_subset_io_2d.h>
#include <trov_profile_sampler.h>
#include <trov_shape_updater.h>
#include <trov_shape_wt_fit.h>

#include <trov_add_all_loaders.h>

#include "training_test_util.h"

namespace
{
//: A stream holding a subset reader's pointer record over the indices 3, 0 and 2.
std::string subset_reader_record()
{
  // The pointer record is written by hand: the class name the loader looks up, then the version of
  // the subset reader, then the version of its 2-d points reader base, then the indices.
  std::ostringstream buf;
  vsl_b_ostream os(&buf);
  vsl_b_write(os, std::string("trov_points_subset_io_2d"));
  vsl_b_write(os, short(1)); // trov_points_subset_io_2d version
  vsl_b_write(os, short(1)); // trov_points_io_2d version
  // The indices are out of order, so a reader that sorted them would fail the check in
  // expect_subset_reader.
  vsl_b_write(os, std::vector<unsigned>{3, 0, 2});
  return buf.str();
}

// Reads the record through the loader of trov_points_io, which has to find the subset reader by
// the name in the record; the indices must come back as 3, 0, 2 in that order.
void expect_subset_reader(const std::string& bytes)
{
  std::istringstream in(bytes);
  vsl_b_istream is(&in);
  trov_points_io* p = nullptr;
  vsl_b_read(is, p);
  // The ASSERTs stop the test before p is dereferenced if the stream went bad or nothing was made.
  ASSERT_FALSE(!is);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->is_a(), "trov_points_subset_io_2d");
  const trov_points_subset_io_2d* s = dynamic_cast<const trov_points_subset_io_2d*>(p);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->subset(), (std::vector<unsigned>{3, 0, 2}));
  // The object read is owned by the caller of vsl_b_read.
  delete p;
}

//: Every class the registration adds, in its order, with the base whose loader receives it.
const std::pair<const char*, const char*> registered[] = {
    {"trov_aligner", "trov_align_abs_sum_1d"},
    {"trov_aligner", "trov_align_affine_2d"},
    {"trov_aligner", "trov_align_cog_2d"},
    {"trov_aligner", "trov_align_cog_rgb"},
    {"trov_aligner", "trov_align_identity_1d"},
    {"trov_aligner", "trov_align_identity_2d"},
    {"trov_aligner", "trov_align_linear_1d"},
    {"trov_aligner", "trov_align_linear_rgb"},
    {"trov_aligner", "trov_align_similar_2d"},
    {"trov_aligner", "trov_align_zoom_2d"},
    {"trov_aligner", "trov_align_subset"},
    {"trov_compute_wt_mat", "trov_compute_wt_mat_1d"},
    {"trov_compute_wt_mat", "trov_compute_wt_mat_2d"},
    {"trov_mr_app_model_base", "trov_mr_shape_model"},
    {"trov_mram_builder_base", "trov_mr_shape_model_builder"},
    {"trov_points", "trov_points_1d"},
    {"trov_points", "trov_points_2d"},
    {"trov_points_io", "trov_points_io_1d"},
    {"trov_points_io", "trov_points_io_2d"},
    {"trov_points_io", "trov_points_subset_io_2d"},
    {"trov_points_pyramid_builder", "trov_same_points_pyramid_builder"},
    {"trov_app_model_base", "trov_shape_model"},
    {"trov_app_model_instance_base", "trov_shape_model_instance"},
    {"trov_shape_wt_fit", "trov_shape_wt_fit_2d"},
    {"trov_ami_level_changer", "trov_smi_level_changer"},
    {"trov_shape_updater", "trov_linear_shape_updater"},
    {"trov_shape_updater", "trov_compose_shape_updater_2d"},
    {"trov_compute_dir", "trov_normals_from_parts_2d"},
    {"trov_2d_grid_sampler", "trov_2d_grid_sampler_of<float>"},
    {"trov_2d_grid_sampler", "trov_2d_grid_sampler_of<vxl_byte>"},
    {"trov_profile_sampler", "trov_profile_sampler_2d<float>"},
    {"trov_profile_sampler", "trov_profile_sampler_2d<vxl_byte>"},
    {"trov_profile_sampler", "trov_wide_profile_sampler_2d<float>"},
    {"trov_profile_sampler", "trov_wide_profile_sampler_2d<vxl_byte>"},
    {"trov_factor_est_base", "trov_factor_est"},
};

//: The class names of the prototypes of the loader of Base, from the first-th on.
template <class Base>
std::vector<std::string> prototype_names(std::size_t first)
{
  // Starting at first skips the prototypes that were already in the loader. The loader is a single
  // instance for the whole process, so earlier calls of trov_add_all_loaders have left entries in
  // it.
  std::vector<std::string> names;
  const std::vector<Base*>& all = vsl_binary_loader<Base>::instance().object();
  for (std::size_t i = first; i < all.size(); ++i)
    names.push_back(all[i]->is_a());
  return names;
}

template <class Base>
std::size_t prototype_count()
{
  // Used as the mark taken before a registration, to be passed to prototype_names afterwards.
  return vsl_binary_loader<Base>::instance().object().size();
}

//: The loader of every base of the shape library: its prototype count, and the names from a
//  position on.
struct loader_probe
{
  // The two functions hide Base, so the loaders of different bases can sit in one map under their
  // base's name.
  std::function<std::size_t()> count;
  std::function<std::vector<std::string>(std::size_t)> names;
};

template <class Base>
loader_probe probe()
{
  return {&prototype_count<Base>, &prototype_names<Base>};
}

std::map<std::string, loader_probe> shape_library_loaders()
{
  // trov_image_io has no row in the registration table, so its expected list stays empty and the
  // test checks that registration adds nothing to its loader.
  return {{"trov_aligner", probe<trov_aligner>()},
          {"trov_compute_wt_mat", probe<trov_compute_wt_mat>()},
          {"trov_mr_app_model_base", probe<trov_mr_app_model_base>()},
          {"trov_mram_builder_base", probe<trov_mram_builder_base>()},
          {"trov_points", probe<trov_points>()},
          {"trov_points_io", probe<trov_points_io>()},
          {"trov_points_pyramid_builder", probe<trov_points_pyramid_builder>()},
          {"trov_app_model_base", probe<trov_app_model_base>()},
          {"trov_app_model_instance_base", probe<trov_app_model_instance_base>()},
          {"trov_shape_wt_fit", probe<trov_shape_wt_fit>()},
          {"trov_ami_level_changer", probe<trov_ami_level_changer>()},
          {"trov_shape_updater", probe<trov_shape_updater>()},
          {"trov_compute_dir", probe<trov_compute_dir>()},
          {"trov_2d_grid_sampler", probe<trov_2d_grid_sampler>()},
          {"trov_profile_sampler", probe<trov_profile_sampler>()},
          {"trov_factor_est_base", probe<trov_factor_est_base>()},
          {"trov_image_io", probe<trov_image_io>()}};
}

//: Writes every prototype of Base as a pointer record and reads it back through the loader.
template <class Base>
void expect_pointer_round_trip()
{
  // Each prototype is written as a pointer record and read back; an equal is_a shows the loader
  // picked the prototype that matches the class name.
  for (const Base* proto : vsl_binary_loader<Base>::instance().object())
  {
    SCOPED_TRACE(proto->is_a());
    // pointer_round_trip gives null when the stream went bad, which the ASSERT turns into a
    // failure for this prototype.
    const std::unique_ptr<Base> p = training_test::pointer_round_trip(proto);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->is_a(), proto->is_a());
  }
}
} // namespace

TEST(trov_add_all_loaders, registered_classes_read_back_through_their_bases)
{
  // Without registration the loader would not know the subset reader's name and the read would
  // fail.
  trov_add_all_loaders();
  expect_subset_reader(subset_reader_record());

  std::vector<std::string> aligners;
  for (const trov_aligner* a : vsl_binary_loader<trov_aligner>::instance().object())
    aligners.push_back(a->is_a());
  // The whole list is compared, so both the set of aligners and their registration order must
  // match.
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
    // The record names the image reader and gives it version 1, the form a registered class would
    // read.
    vsl_b_write(os, std::string("trov_byte_image_2d_io"));
    vsl_b_write(os, short(1));
  }
  std::istringstream in(buf.str());
  vsl_b_istream is(&in);
  trov_image_io* p = nullptr;
  std::stringstream err;
  // std::cerr is redirected to capture the loader's message about the unknown name. It is restored
  // before any check, so failure output goes to the real error stream.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  vsl_b_read(is, p);
  std::cerr.rdbuf(old);
  // An unknown class name leaves the stream bad and the pointer null.
  EXPECT_TRUE(!is);
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(err.str().find("trov_byte_image_2d_io"), std::string::npos) << err.str();
}

TEST(trov_add_all_loaders, registering_twice_keeps_reading_unchanged)
{
  // Holds a reference to the loader's vector, so each size read below reflects the calls made
  // since.
  const std::vector<trov_points_io*>& prototypes = vsl_binary_loader<trov_points_io>::instance().object();
  const std::size_t before = prototypes.size();
  trov_add_all_loaders();
  // Each call appends the three readers again: the second call brings the count to 6, so
  // duplicates are kept rather than dropped.
  EXPECT_EQ(prototypes.size() - before, 3u); // the 1-d, 2-d and subset readers
  trov_add_all_loaders();
  EXPECT_EQ(prototypes.size() - before, 6u);
  // With the duplicate prototypes present, the subset reader is still found and reads the same
  // indices.
  expect_subset_reader(subset_reader_record());
}

TEST(trov_add_all_loaders, every_class_goes_to_the_loader_of_its_base_in_order)
{
  std::map<std::string, loader_probe> loaders = shape_library_loaders();
  std::map<std::string, std::size_t> before;
  std::map<std::string, std::vector<std::string>> expected;
  for (const auto& l : loaders)
  {
    before[l.first] = l.second.count();
    // Creates an empty expectation for every probed base, so a loader with no row in the table is
    // checked to gain no prototypes.
    expected[l.first];
  }
  for (const auto& row : registered)
  {
    // A base missing from the probed loaders would make its rows go unchecked, so the test stops
    // here instead.
    ASSERT_EQ(loaders.count(row.first), 1u) << row.first;
    expected[row.first].push_back(row.second);
  }

  trov_add_all_loaders();
  for (const auto& l : loaders)
    EXPECT_EQ(l.second.names(before[l.first]), expected[l.first]) << "loader of " << l.first;
}

TEST(trov_add_all_loaders, samplers_directions_and_estimator_read_back_through_their_bases)
{
  trov_add_all_loaders();
  // These bases hold samplers, direction computers and the estimator, so every prototype
  // registered for them is read back through its base's loader.
  expect_pointer_round_trip<trov_compute_dir>();
  expect_pointer_round_trip<trov_2d_grid_sampler>();
  expect_pointer_round_trip<trov_profile_sampler>();
  expect_pointer_round_trip<trov_factor_est_base>();
}
