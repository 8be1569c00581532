// Training shapes seen in the frame of a reference shape: alignment on reset and next, the pose,
// jumps, clones, and the text dump of the aligned shapes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ozb_data_array_wrapper.h>
#include <trov_align_identity.h>
#include <trov_align_similar_2d.h>
#include <trov_aligned_shape_data.h>
#include <trov_points_2d.h>

#include "shape_builder_test_util.h"
#include "training_test_util.h"

namespace
{
using sbt::vector_list;

// Three poses, each with its own scale, angle and position; the first two arguments span a large
// and a small scale and angles of both signs.
const vnl_vector<double> poses[] = {trov_smf::similarity(20, 0.3, 5, -7), trov_smf::similarity(0.5, -2.0, 1, 2),
                                    trov_smf::similarity(3, 1.0, -100, 40)};

//: The reference (the test model's mean) under each of the poses.
vector_list posed_references()
{
  vector_list v;
  // Each reference is the mean shape (all three parameters zero) placed under one pose, so
  // aligning it back to the mean should recover exactly that pose.
  for (const vnl_vector<double>& pose : poses)
    v.push_back(trov_smf::image_points(vnl_vector<double>(3, 0.0), pose).vector());
  return v;
}
} // namespace

TEST(trov_aligned_shape_data, every_shape_is_mapped_into_the_reference_frame_and_its_pose_kept)
{
  const vector_list shapes = posed_references();
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  const trov_points_2d ref = trov_smf::points(trov_smf::mean_shape());
  // Every shape is a posed copy of the reference, so the aligned shape should equal the reference
  // up to rounding.
  trov_aligned_shape_data aligned(data, trov_align_similar_2d(), ref);

  // Before the first reset: the reference, and no pose.
  EXPECT_EQ(aligned.current(), ref.vector());
  // No shape has been aligned yet, so the pose vector is still empty.
  EXPECT_EQ(aligned.pose().size(), 0u);
  EXPECT_EQ(aligned.size(), 3u);

  // The reset aligns shape 0; each next aligns the following shape.
  aligned.reset();
  for (unsigned i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(aligned.index(), i);
    EXPECT_LT(sbt::max_diff(aligned.current(), ref.vector()), 1e-12);
    EXPECT_LT(sbt::max_diff(aligned.pose(), poses[i]), 1e-12);
    // next returns true while another shape follows and false after the third (i = 2).
    EXPECT_EQ(aligned.next(), i < 2);
  }

  // A jump walks reset and next: shape 1 and its pose.
  aligned.set_index(1);
  EXPECT_LT(sbt::max_diff(aligned.pose(), poses[1]), 1e-12);
  // Jumping back to an earlier index must recover that shape's pose too, not just continue
  // forward.
  aligned.set_index(0);
  EXPECT_LT(sbt::max_diff(aligned.pose(), poses[0]), 1e-12);
  // The wrapped data is not touched.
  EXPECT_EQ(shapes, posed_references());
}

TEST(trov_aligned_shape_data, an_identity_aligner_gives_the_shapes_as_they_are)
{
  const vector_list shapes = posed_references();
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  // The identity aligner leaves each shape unchanged, so exact equality is expected rather than a
  // tolerance.
  trov_aligned_shape_data aligned(data, trov_align_identity_2d(), trov_smf::points(trov_smf::mean_shape()));
  aligned.reset();
  // The return of next is not checked here; the loop bound alone counts the three shapes.
  for (unsigned i = 0; i < 3; ++i, aligned.next())
    EXPECT_EQ(aligned.current(), shapes[i]);
}

TEST(trov_aligned_shape_data, a_clone_walks_the_same_data_on_its_own)
{
  const vector_list shapes = posed_references();
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  const trov_points_2d ref = trov_smf::points(trov_smf::mean_shape());
  std::unique_ptr<ozb_data_wrapper<vnl_vector<double>>> clone;
  {
    trov_aligned_shape_data aligned(data, trov_align_similar_2d(), ref);
    // The original wrapper is destroyed before the clone is used, so the clone must work without
    // it.
    clone.reset(aligned.clone());
  }
  EXPECT_EQ(clone->is_a(), "trov_aligned_shape_data");
  EXPECT_TRUE(clone->is_class("trov_aligned_shape_data"));
  // is_class answers false for the base-class name here, so it matches only the exact class.
  EXPECT_FALSE(clone->is_class("ozb_data_wrapper"));
  clone->set_index(2);
  // pose() belongs to the derived class, so the clone is cast back to reach it.
  EXPECT_LT(sbt::max_diff(static_cast<trov_aligned_shape_data&>(*clone).pose(), poses[2]), 1e-12);
  EXPECT_LT(sbt::max_diff(clone->current(), ref.vector()), 1e-12);
}

TEST(trov_aligned_shape_data, save_aligned_points_writes_one_line_per_shape)
{
  // Values chosen to show the formatting: 123.45678 rounds to 123.4568, -0.00001 prints as
  // -0.0000, and an exact zero prints as a bare 0.
  const vector_list shapes = {vnl_vector<double>{1.5, 0.0, -2.25, 10.0}, vnl_vector<double>{0.0, 123.45678, 0.0, -0.00001}};
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  // With the identity aligner and a zero reference of two points, the written values are the
  // inputs as given.
  trov_aligned_shape_data aligned(data, trov_align_identity_2d(), trov_smf::points(vnl_vector<double>(4, 0.0)));
  CaptureStdout();
  EXPECT_TRUE(aligned.save_aligned_points("aligned.txt"));
  EXPECT_EQ(GetCapturedStdout(), "saved aligned points data to : aligned.txt\n");
  // Each value takes a width of 8 with four decimals, then one space, and each shape ends its line
  // with a newline.
  EXPECT_EQ(training_test::read_file("aligned.txt"), "  1.5000        0  -2.2500  10.0000 \n"
                                                     "       0 123.4568        0  -0.0000 \n");
}

TEST(trov_aligned_shape_data, save_aligned_points_reports_a_file_it_cannot_open)
{
  const vector_list shapes = posed_references();
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  trov_aligned_shape_data aligned(data, trov_align_similar_2d(), trov_smf::points(trov_smf::mean_shape()));
  CaptureStdout();
  CaptureStderr();
  // The directory does not exist, so the open fails and no success message reaches stdout.
  EXPECT_FALSE(aligned.save_aligned_points("no_such_dir/aligned.txt"));
  EXPECT_EQ(GetCapturedStderr(),
            "trov_aligned_shape_data::save_aligned_points() Unable to open no_such_dir/aligned.txt for writing.\n");
  EXPECT_EQ(GetCapturedStdout(), "");

  // A file that opens but cannot take the data.
  CaptureStdout();
  CaptureStderr();
  // /dev/full opens but rejects every write, which gives the separate write-failure message.
  EXPECT_FALSE(aligned.save_aligned_points("/dev/full"));
  EXPECT_EQ(GetCapturedStderr(), "trov_aligned_shape_data::save_aligned_points() Failed to write /dev/full\n");
  EXPECT_EQ(GetCapturedStdout(), "");
}
