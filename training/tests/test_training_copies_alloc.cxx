// Training objects that own their parts through pointers, made, copied and assigned while memory
// runs out at one allocation after another: nothing is left behind, and an assignment that fails
// leaves its object as it was.

#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_no_limits.h>
#include <trov_align_similar_2d.h>
#include <trov_byte_image_2d_io.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_points_io_1d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_wt_fit.h>
#include <trov_sm_data_wrapper.h>
#include <vsl/vsl_binary_io.h>

namespace
{
//: A builder with all its parts: vector-model builder, aligner and weighted fitter.
trov_shape_model_builder full_builder()
{
  // The builder constructor takes the vector-model builder and the aligner, and the weighted
  // fitter is added afterwards with set_wt_fit, so this builder holds all three parts and a copy
  // or assignment of it has each of them to allocate.
  trov_shape_model_builder b{kesp_eigen_model_builder(), trov_align_similar_2d()};
  b.set_wt_fit(trov_shape_wt_fit_2d());
  return b;
}

// Serialises the builder with b_write into a string, which is the snapshot
// orvane_expect_unchanged_on_failure compares before and after a failed assignment.
std::string record(const trov_shape_model_builder& b)
{
  std::ostringstream oss;
  {
    // The inner block ends the binary stream before oss.str() is read.
    vsl_b_ostream bos(&oss);
    b.b_write(bos);
  }
  return oss.str();
}

//: Which readers a wrapper holds (the objects themselves), and where it stands.
std::tuple<const void*, const void*, int, int> readers(trov_sm_data_wrapper& w)
{
  // Takes the addresses of the readers rather than their values, so a failed assignment must keep
  // the very same reader objects; size and index record where the wrapper stands.
  return {&w.pointsIO(), &w.imageIO(), w.size(), w.index()};
}
} // namespace

TEST(training_copies_alloc, constructions_that_run_out_of_memory_leave_nothing_behind)
{
  const trov_points_io_2d points_io;
  const trov_byte_image_2d_io image_io;
  const trov_sm_data_wrapper wrapper(points_io, image_io);
  const trov_shape_model_builder builder = full_builder();
  const kesp_eigen_model_builder eb;
  const trov_align_similar_2d aligner;
  trov_mr_shape_model_builder mr_builder;
  // Two resolution levels built from the full builder over a Gaussian pyramid of byte images, so
  // the copy below has a builder at each level to duplicate.
  mr_builder.set_with_n_levels(builder, 2, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);

  // Each lambda makes its object and lets it go out of scope or deletes it, so any memory still
  // held afterwards belongs to the construction under test.
  orvane_expect_no_leak("training-set wrapper with two readers",
                        [&] { trov_sm_data_wrapper w(points_io, image_io); });
  orvane_expect_no_leak("copy of a training-set wrapper", [&] { trov_sm_data_wrapper w(wrapper); });
  orvane_expect_no_leak("clone of a training-set wrapper", [&] { delete wrapper.clone(); });
  orvane_expect_no_leak("shape model builder from its parts", [&] { trov_shape_model_builder b(eb, aligner); });
  orvane_expect_no_leak("copy of a shape model builder", [&] { trov_shape_model_builder b(builder); });
  orvane_expect_no_leak("copy of a multi-resolution shape model builder",
                        [&] { trov_mr_shape_model_builder b(mr_builder); });
}

TEST(training_copies_alloc, assignments_that_run_out_of_memory_leave_the_object_as_it_was)
{
  // Holds a 1-d points reader where the wrapper made below holds a 2-d one, so a completed
  // assignment would change what readers() returns.
  const trov_sm_data_wrapper other{trov_points_io_1d(), trov_byte_image_2d_io()};
  kesp_eigen_model_builder eb;
  // The no-limits limiter makes other_builder's record differ from full_builder's, so a half-done
  // assignment shows up in record().
  eb.set_params_limiter(kesp_no_limits());
  trov_shape_model_builder other_builder(eb, trov_align_similar_2d());

  // The arguments are the label, a factory giving a fresh object for each attempt, the action that
  // may run out of memory, and the snapshot to compare.
  orvane_expect_unchanged_on_failure(
      "training-set wrapper assigned",
      [] { return trov_sm_data_wrapper(trov_points_io_2d(), trov_byte_image_2d_io()); },
      [&](trov_sm_data_wrapper& w) { w = other; }, readers);
  orvane_expect_unchanged_on_failure(
      "shape model builder assigned", [] { return full_builder(); },
      [&](trov_shape_model_builder& b) { b = other_builder; }, record);
  orvane_expect_unchanged_on_failure(
      "shape model builder given new parts", [] { return full_builder(); },
      [&](trov_shape_model_builder& b) { b.set(eb, trov_align_similar_2d()); }, record);
}
