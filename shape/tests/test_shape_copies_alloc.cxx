// Objects of the shape library that own their parts through pointers, made, copied, bound,
// assigned and read while memory runs out at one allocation after another: nothing is left behind,
// and an assignment, a binding or a read that fails leaves its object as it was.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_add_all_loaders.h>
#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>
#include <xulp_axis_gaussian.h>

#include "../trov_align_subset.h"
#include "../trov_mr_shape_model.h"
#include "../trov_points_pyramid.h"
#include "../trov_same_points_pyramid_builder.h"
#include "../trov_shape_model.h"
#include "../trov_shape_model_instance.h"
#include "../trov_shape_wt_fit.h"
#include "../trov_smi_level_changer.h"
#include "trov_shape_model_fixture.h"
#include "trov_test_util.h"

namespace
{
//: A model with every owned part: density, cache, limiter, aligner and weighted fitter.
trov_shape_model full_model()
{
  kesp_box_limits box;
  trov_shape_model m = trov_smf::model(&box);
  m.set_wt_fit(trov_shape_wt_fit_2d());
  return m;
}

//: An instance bound to model with parameters b, a similarity pose and an offset.
trov_shape_model_instance bound_instance(const trov_shape_model& model, const vnl_vector<double>& b)
{
  trov_shape_model_instance inst(model);
  inst.set_params(b);
  inst.pose(trov_smf::similarity(1.5, 0.3, 2, 1));
  inst.set_offset(vnl_vector<double>(2 * trov_smf::n_pts, 0.01));
  inst.set_reset_clears_offset(false);
  return inst;
}

//: What an instance is: its model, parameters, pose, offset and image-frame points.
std::pair<const void*, std::vector<double>> state(const trov_shape_model_instance& inst)
{
  std::vector<double> v(inst.params().begin(), inst.params().end());
  v.insert(v.end(), inst.pose().begin(), inst.pose().end());
  v.insert(v.end(), inst.offset().begin(), inst.offset().end());
  v.push_back(inst.reset_clears_offset() ? 1.0 : 0.0);
  const vnl_vector<double>& p = inst.points().vector();
  v.insert(v.end(), p.begin(), p.end());
  return {&inst.model(), v};
}

std::string record(const trov_shape_model& m)
{
  return trov_record_bytes([&](vsl_b_ostream& bos) { m.b_write(bos); });
}

std::string mr_record_of(const trov_mr_shape_model& m)
{
  return trov_record_bytes([&](vsl_b_ostream& bos) { m.b_write(bos); });
}

std::string subset_record_of(const trov_align_subset& a)
{
  return trov_record_bytes([&](vsl_b_ostream& bos) { a.b_write(bos); });
}

//: Reads x (b_read) from a binary stream holding the record bytes; true when the stream is good after it.
template <class T>
bool read_record(T& x, const std::string& bytes)
{
  std::istringstream iss(trov_stream_with(bytes));
  vsl_b_istream bis(&iss);
  x.b_read(bis);
  return !!bis;
}

//: The prototypes of every part that the records read here name.
void register_prototypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  kesp_add_all_loaders();
  vsl_add_to_binary_loader(xulp_axis_gaussian());
  vsl_add_to_binary_loader(trov_align_similar_2d());
  vsl_add_to_binary_loader(trov_align_subset());
  vsl_add_to_binary_loader(trov_shape_wt_fit_2d());
  vsl_add_to_binary_loader(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  vsl_add_to_binary_loader(trov_same_points_pyramid_builder());
  vsl_add_to_binary_loader(trov_smi_level_changer());
}

//: A multi-resolution model of n_levels levels whose single shape model is m.
trov_mr_shape_model mr_model(int n_levels, const trov_shape_model& m)
{
  trov_mr_shape_model mr;
  mr.set(n_levels, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), trov_same_points_pyramid_builder(),
         trov_smi_level_changer());
  mr.shapeModel(0) = m;
  return mr;
}
} // namespace

TEST(shape_copies_alloc, constructions_that_run_out_of_memory_leave_nothing_behind)
{
  const trov_shape_model model = full_model();
  const kesp_eigen_model vm = trov_smf::vector_model();
  const trov_align_similar_2d al = trov_smf::aligner();
  const trov_shape_model_instance inst = bound_instance(model, trov_vec({0.1, -0.05, 0.02}));
  const trov_align_subset subset(al, {0, 2, 4, 6});
  trov_mr_shape_model mr;
  mr.set(3, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), trov_same_points_pyramid_builder(),
         trov_smi_level_changer());
  const trov_same_points_pyramid_builder same_points;
  const trov_points_2d pts = trov_smf::points(trov_smf::mean_shape());
  trov_points_pyramid separate;
  separate.set_levels({pts.clone(), pts.clone()});

  orvane_expect_no_leak("shape model from a vector model and an aligner", [&] { trov_shape_model m(vm, al); });
  orvane_expect_no_leak("copy of a shape model", [&] { trov_shape_model m(model); });
  orvane_expect_no_leak("shape instance bound to a model", [&] { trov_shape_model_instance i(model); });
  orvane_expect_no_leak("copy of a bound shape instance", [&] { trov_shape_model_instance i(inst); });
  orvane_expect_no_leak("clone of a bound shape instance", [&] { delete inst.clone(); });
  orvane_expect_no_leak("subset aligner around an aligner", [&] { trov_align_subset s(al); });
  orvane_expect_no_leak("subset aligner with a subset", [&] { trov_align_subset s(al, {0, 2, 4}); });
  orvane_expect_no_leak("copy of a subset aligner", [&] { trov_align_subset s(subset); });
  orvane_expect_no_leak("pyramid of the same points", [&] {
    trov_points_pyramid p;
    same_points.build(p, pts);
  });
  orvane_expect_no_leak("copy of a pyramid of separate levels", [&] { trov_points_pyramid p(separate); });
  orvane_expect_no_leak("copy of a multi-resolution shape model", [&] { trov_mr_shape_model m(mr); });
  orvane_expect_no_leak("clone of a multi-resolution shape model", [&] { delete mr.clone(); });
}

TEST(shape_copies_alloc, assignments_and_bindings_that_run_out_of_memory_leave_the_object_as_it_was)
{
  const trov_shape_model model = full_model();
  // Another model: another mean, no box limits, no weighted fitter.
  kesp_eigen_model vm = trov_smf::vector_model();
  vm.set(trov_smf::modes(), trov_smf::mean_shape() * 1.1, 1.0, 0.001, trov_smf::mode_vars());
  const trov_shape_model other_model(vm, trov_smf::aligner());
  const trov_shape_model_instance other = bound_instance(other_model, trov_vec({-0.1, 0.05, 0.0}));

  orvane_expect_unchanged_on_failure(
      "shape instance assigned", [&] { return bound_instance(model, trov_vec({0.1, -0.05, 0.02})); },
      [&](trov_shape_model_instance& i) { i = other; }, state);
  orvane_expect_unchanged_on_failure(
      "shape instance bound to another model",
      [&] { return bound_instance(model, trov_vec({0.1, -0.05, 0.02})); },
      [&](trov_shape_model_instance& i) { i.set_model(other_model); }, state);
  orvane_expect_unchanged_on_failure(
      "shape model assigned", [&] { return trov_shape_model(model); },
      [&](trov_shape_model& m) { m = other_model; }, record);
  orvane_expect_unchanged_on_failure(
      "shape model set from a vector model and an aligner", [&] { return trov_shape_model(model); },
      [&](trov_shape_model& m) { m.set(vm, trov_smf::aligner()); }, record);
  orvane_expect_unchanged_on_failure(
      "shape model given another aligner", [&] { return trov_shape_model(model); },
      [&](trov_shape_model& m) { m.set_aligner(trov_align_subset(trov_smf::aligner())); }, record);
}

TEST(shape_copies_alloc, reads_that_run_out_of_memory_leave_nothing_behind_and_the_object_as_it_was)
{
  register_prototypes();
  const trov_shape_model model = full_model();
  const trov_align_subset subset(trov_smf::aligner(), {0, 2, 4, 6});
  const trov_mr_shape_model mr = mr_model(3, model);
  const std::string model_record = record(model);
  const std::string subset_record = subset_record_of(subset);
  const std::string mr_record = mr_record_of(mr);

  // Each record reads back whole, so that every part of it is read in the runs below.
  {
    trov_shape_model m;
    ASSERT_TRUE(read_record(m, model_record));
    ASSERT_EQ(record(m), model_record);
    trov_align_subset s;
    ASSERT_TRUE(read_record(s, subset_record));
    ASSERT_EQ(subset_record_of(s), subset_record);
    trov_mr_shape_model r;
    ASSERT_TRUE(read_record(r, mr_record));
    ASSERT_EQ(mr_record_of(r), mr_record);
  }

  // Every owned part read before the allocation that fails is let go.
  orvane_expect_no_leak("shape model read", [&] {
    trov_shape_model m;
    read_record(m, model_record);
  });
  orvane_expect_no_leak("subset aligner read", [&] {
    trov_align_subset s;
    read_record(s, subset_record);
  });
  orvane_expect_no_leak("multi-resolution shape model read", [&] {
    trov_mr_shape_model r;
    read_record(r, mr_record);
  });

  // A read that fails for want of memory keeps the model it was read into.
  kesp_eigen_model vm = trov_smf::vector_model();
  vm.set(trov_smf::modes(), trov_smf::mean_shape() * 1.1, 1.0, 0.001, trov_smf::mode_vars());
  const trov_shape_model other_model(vm, trov_smf::aligner());
  orvane_expect_unchanged_on_failure(
      "shape model read over another", [&] { return trov_shape_model(other_model); },
      [&](trov_shape_model& m) { read_record(m, model_record); }, record);
  orvane_expect_unchanged_on_failure(
      "multi-resolution shape model read over another", [&] { return mr_model(2, other_model); },
      [&](trov_mr_shape_model& r) { read_record(r, mr_record); }, mr_record_of);
}

namespace
{
//: What a subset aligner is: its record (the wrapped aligner with its reference, the subset), its
//  full reference shape, and what it makes of a shape: the pose from the chosen points of one
//  shape to those of another, applied to all of them.
std::pair<std::string, std::vector<double>> subset_state(const trov_align_subset& a)
{
  std::vector<double> v;
  if (a.aligner() != nullptr) {
    const vnl_vector<double>& normal = a.normal().vector();
    v.assign(normal.begin(), normal.end());
    const trov_points_2d from = trov_smf::points(trov_smf::mean_shape());
    trov_points_2d to = trov_smf::image_points(trov_vec({0.1, -0.05, 0.02}), trov_smf::similarity(1.5, 0.3, 2, 1));
    vnl_vector<double> pose;
    a.calcTrans(pose, from, to);
    v.insert(v.end(), pose.begin(), pose.end());
  }
  return {subset_record_of(a), v};
}

//: What a shape instance holds after a read: its record (class, pose, parameters), its model, the
//  parts a read drops (limiter, weighted fitter, offset) and the offset flag. Unlike state(), it
//  asks for no points, which an instance just read cannot give until it is bound again.
std::pair<std::string, std::vector<const void*>> read_state(const trov_shape_model_instance& inst)
{
  std::string r = trov_record_bytes([&](vsl_b_ostream& bos) { inst.b_write(bos); });
  r.append(reinterpret_cast<const char*>(inst.offset().data_block()), inst.offset().size() * sizeof(double));
  r += inst.reset_clears_offset() ? '1' : '0';
  return {r, {inst.is_bound() ? &inst.model() : nullptr, inst.params_limiter(), inst.wt_fit()}};
}

//: A similarity aligner whose reference is the mean shape scaled, turned and moved.
trov_align_similar_2d other_aligner()
{
  trov_align_similar_2d a;
  a.setNormal(trov_smf::image_points(trov_vec({0.3, 0.1, -0.2}), trov_smf::similarity(2.0, 0.5, 1, -1)));
  return a;
}
} // namespace

TEST(shape_copies_alloc, subset_aligners_read_set_or_given_a_reference_while_memory_runs_out_stay_as_they_were)
{
  register_prototypes();
  const trov_align_subset other(other_aligner(), {0, 2, 4, 6});
  const std::string other_record = subset_record_of(other);
  const auto make = [] { return trov_align_subset(trov_smf::aligner(), {1, 3, 5}); };
  const trov_points_2d shape =
      trov_smf::image_points(trov_vec({-0.1, 0.05, 0.03}), trov_smf::similarity(0.8, -0.2, 3, 2));

  orvane_expect_unchanged_on_failure(
      "subset aligner read over another", make,
      [&](trov_align_subset& a) { read_record(a, other_record); }, subset_state);
  orvane_expect_unchanged_on_failure(
      "subset aligner set to another aligner and subset", make,
      [&](trov_align_subset& a) { a.set(other_aligner(), {0, 2, 4, 6}); }, subset_state);
  orvane_expect_unchanged_on_failure(
      "subset aligner set to its own aligner and another subset", make,
      [&](trov_align_subset& a) { a.set(*a.aligner(), {0, 2, 4, 6}); }, subset_state);
  orvane_expect_unchanged_on_failure(
      "subset aligner given a reference shape", make, [&](trov_align_subset& a) { a.setNormal(shape); },
      subset_state);

  orvane_expect_no_leak("subset aligner set", [&] {
    trov_align_subset a = make();
    a.set(other_aligner(), {0, 2, 4, 6});
  });
  orvane_expect_no_leak("subset aligner given a reference shape", [&] {
    trov_align_subset a = make();
    a.setNormal(shape);
  });
}

TEST(shape_copies_alloc, shape_instances_read_while_memory_runs_out_leave_nothing_behind_and_stay_as_they_were)
{
  register_prototypes();
  const trov_shape_model model = full_model();
  const trov_shape_model_instance other = bound_instance(model, trov_vec({-0.1, 0.05, 0.0}));
  const std::string other_record = trov_record_bytes([&](vsl_b_ostream& bos) { other.b_write(bos); });

  orvane_expect_no_leak("bound shape instance read", [&] {
    trov_shape_model_instance i(model);
    read_record(i, other_record);
  });
  orvane_expect_unchanged_on_failure(
      "bound shape instance read over another",
      [&] { return bound_instance(model, trov_vec({0.1, -0.05, 0.02})); },
      [&](trov_shape_model_instance& i) { read_record(i, other_record); }, read_state);
}
