// Appearance objects that own their parts through pointers, made, copied, bound, assigned and read
// while memory runs out at one allocation after another: nothing is left behind, and an assignment,
// a binding or a read that fails leaves its object as it was.

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>

#include <trov_normals_from_parts_2d.h>
#include <trov_profile_sampler_2d.h>

#include "zelk_app_model.h"
#include "zelk_app_model_builder.h"
#include "zelk_app_model_instance.h"
#include "zelk_builder_fixture.h"
#include "zelk_merged_sampler.h"
#include "zelk_model_fixture.h"
#include "zelk_mr_app_model.h"
#include "zelk_mr_app_model_builder.h"
#include "zelk_profile_set_sampler.h"
#include "zelk_profiles_to_sample.h"
#include "zelk_test_util.h"
#include "zelk_texture_model.h"
#include "zelk_texture_model_builder.h"
#include "zelk_texture_model_instance.h"
#include "zelk_triangle_sampler.h"
#include "zelk_triangles_to_sample.h"

namespace
{
// Returns the bytes that x's b_write produces. The tests below take two objects with equal records
// to hold the same saved state.
template <class T>
std::string record(const T& x)
{
  return zelk_record_bytes([&](vsl_b_ostream& bos) { x.b_write(bos); });
}

//: A texture instance's record and the objects it refers to and owns.
std::pair<std::string, std::pair<const void*, const void*>> instance_state(const zelk_texture_model_instance& i)
{
  // The record alone would not show a failed assignment that kept the bytes but changed which
  // model the instance refers to or which sampler object it owns. Both addresses are therefore
  // compared as well.
  return {record(i), {&i.model(), i.sampler_ptr()}};
}

//: Reads x (b_read) from a binary stream holding the record bytes; true when the stream is good
//  after it.
template <class T>
bool read_record(T& x, const std::string& bytes)
{
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream bis(&iss);
  x.b_read(bis);
  // Gives the stream's state after b_read, not whether x changed. The no-leak and
  // unchanged-on-failure runs ignore the result because a run may stop inside the read.
  return !!bis;
}

// A profile-set sampler holding a default-constructed byte profile sampler. It is used as a member
// of regions and merged samplers, and as the starting object in the settings tests.
zelk_profile_set_sampler profile_set_sampler()
{
  zelk_profile_set_sampler s;
  s.set_profile_sampler(trov_profile_sampler_2d<vxl_byte>());
  return s;
}
} // namespace

TEST(zelk_copies_alloc, constructions_that_run_out_of_memory_leave_nothing_behind)
{
  // Registers loaders first, so the polymorphic parts that these copies and reads name can be
  // made.
  zelk_test_register_loaders();
  const zelk_test_level one(2, 1);
  const zelk_mr_app_model mr = zelk_test_mr_model(2, true);
  const zelk_texture_model texture = zelk_test_triangle_texture_model();
  const zelk_texture_model_instance texture_inst(texture);
  const zelk_app_model_instance app_inst(one.level);
  const zelk_triangles_to_sample region = zelk_test_object_region();
  const zelk_app_model_builder level_builder = zelk_test_level_builder();
  const zelk_mr_app_model_builder mr_builder = zelk_test_mr_builder(2, 200);
  const zelk_profile_set_sampler profiles = profile_set_sampler();
  // The profiles region gets a direction computer and a sampler, so copying it copies parts it
  // holds.
  zelk_profiles_to_sample profile_region;
  profile_region.set_direction_computer(trov_normals_from_parts_2d());
  profile_region.set_sampler(profiles);
  // Two members of different types, so copying merged copies each of them.
  zelk_merged_sampler merged;
  merged.add_sampler(zelk_triangle_sampler<vxl_byte>());
  merged.add_sampler(profiles);

  // Each lambda builds one object from a fixture and destroys it at its end. Whatever a
  // constructor allocated before the failing allocation must therefore be released while it
  // unwinds.
  orvane_expect_no_leak("copy of an appearance model", [&] { zelk_app_model m(one.level); });
  orvane_expect_no_leak("copy of a multi-resolution appearance model", [&] { zelk_mr_app_model m(mr); });
  orvane_expect_no_leak("copy of a texture model", [&] { zelk_texture_model m(texture); });
  orvane_expect_no_leak("texture instance bound to a model", [&] { zelk_texture_model_instance i(texture); });
  orvane_expect_no_leak("copy of a texture instance", [&] { zelk_texture_model_instance i(texture_inst); });
  orvane_expect_no_leak("appearance instance bound to a model", [&] { zelk_app_model_instance i(one.level); });
  orvane_expect_no_leak("copy of an appearance instance", [&] { zelk_app_model_instance i(app_inst); });
  orvane_expect_no_leak("copy of a triangles region", [&] { zelk_triangles_to_sample r(region); });
  orvane_expect_no_leak("copy of a texture model builder",
                        [&] { zelk_texture_model_builder b(level_builder.texture_builder()); });
  orvane_expect_no_leak("copy of an appearance model builder", [&] { zelk_app_model_builder b(level_builder); });
  orvane_expect_no_leak("copy of a multi-resolution builder", [&] { zelk_mr_app_model_builder b(mr_builder); });
  orvane_expect_no_leak("copy of a profile-set sampler", [&] { zelk_profile_set_sampler s(profiles); });
  orvane_expect_no_leak("copy of a profiles region", [&] { zelk_profiles_to_sample r(profile_region); });
  orvane_expect_no_leak("copy of a merged sampler", [&] { zelk_merged_sampler m(merged); });
  // Builds an empty merged sampler and adds one member to it.
  orvane_expect_no_leak("sampler added to a merged sampler", [&] {
    zelk_merged_sampler m;
    m.add_sampler(profiles);
  });
}

TEST(zelk_copies_alloc, assignments_that_run_out_of_memory_leave_the_object_as_it_was)
{
  zelk_test_register_loaders();
  const zelk_test_level one(2, 1);
  const zelk_test_level two(3, 2, 1.0);
  const zelk_texture_model texture = zelk_test_triangle_texture_model();
  const zelk_texture_model other_texture = zelk_test_texture_model(2);
  const zelk_texture_model_instance other_inst(other_texture);
  zelk_merged_sampler merged;
  merged.add_sampler(zelk_triangle_sampler<vxl_byte>());
  merged.add_sampler(profile_set_sampler());

  // The first lambda makes a fresh target for each run, so every failure point starts from the
  // same state. The last argument gives the value that must match before and after a failing run.
  orvane_expect_unchanged_on_failure(
      "appearance model assigned", [&] { return zelk_app_model(one.level); },
      [&](zelk_app_model& m) { m = two.level; }, record<zelk_app_model>);
  orvane_expect_unchanged_on_failure(
      "texture model assigned", [&] { return zelk_texture_model(texture); },
      [&](zelk_texture_model& m) { m = other_texture; }, record<zelk_texture_model>);
  // Uses instance_state rather than the record, so a change of bound model or sampler object also
  // counts as a change.
  orvane_expect_unchanged_on_failure(
      "texture instance assigned", [&] { return zelk_texture_model_instance(texture); },
      [&](zelk_texture_model_instance& i) { i = other_inst; }, instance_state);
  // An empty merged sampler is assigned one with two members.
  orvane_expect_unchanged_on_failure(
      "merged sampler assigned", [] { return zelk_merged_sampler(); },
      [&](zelk_merged_sampler& m) { m = merged; }, record<zelk_merged_sampler>);
}

TEST(zelk_copies_alloc, reads_that_run_out_of_memory_leave_nothing_behind)
{
  zelk_test_register_loaders();
  const zelk_test_level one(2, 1);
  const zelk_app_model_instance app_inst(one.level);
  const zelk_mr_app_model mr = zelk_test_mr_model(2, true);
  const std::string level_record = record(one.level);
  const std::string inst_record = record(app_inst);
  const std::string mr_record = record(mr);

  // Each record reads back whole, so that every part of it is read in the runs below.
  {
    zelk_app_model m;
    // ASSERT stops the test here, since the runs below would then not read every part of the
    // record.
    ASSERT_TRUE(read_record(m, level_record));
    ASSERT_EQ(record(m), level_record);
    zelk_app_model_instance i;
    ASSERT_TRUE(read_record(i, inst_record));
    ASSERT_EQ(record(i), inst_record);
    zelk_mr_app_model r;
    ASSERT_TRUE(read_record(r, mr_record));
    ASSERT_EQ(record(r), mr_record);
  }

  // Every owned part read before the allocation that fails is let go.
  orvane_expect_no_leak("appearance model read", [&] {
    zelk_app_model m;
    // The result is ignored: in most runs the read stops at the failing allocation.
    read_record(m, level_record);
  });
  orvane_expect_no_leak("appearance instance read", [&] {
    zelk_app_model_instance i;
    read_record(i, inst_record);
  });
  orvane_expect_no_leak("appearance instance bound to a model, read", [&] {
    // Binding first means the read runs over parts the binding already made, not over an empty
    // instance.
    zelk_app_model_instance i(one.level);
    read_record(i, inst_record);
  });
  orvane_expect_no_leak("multi-resolution appearance model read", [&] {
    zelk_mr_app_model r;
    read_record(r, mr_record);
  });
}

TEST(zelk_copies_alloc, model_reads_that_run_out_of_memory_leave_the_model_as_it_was)
{
  zelk_test_register_loaders();
  const zelk_test_level one(2, 1);
  const zelk_test_level two(3, 2, 1.0);
  const std::string level_record = record(one.level);
  // other_mr is built with other arguments and is the object that the mr record is read over.
  const std::string mr_record = record(zelk_test_mr_model(2, true));
  const zelk_mr_app_model other_mr = zelk_test_mr_model(1, false, "other");

  // The model starts as two.level and reads one.level's record.
  orvane_expect_unchanged_on_failure(
      "appearance model read over another", [&] { return zelk_app_model(two.level); },
      [&](zelk_app_model& m) { read_record(m, level_record); }, record<zelk_app_model>);
  orvane_expect_unchanged_on_failure(
      "multi-resolution appearance model read over another", [&] { return zelk_mr_app_model(other_mr); },
      [&](zelk_mr_app_model& r) { read_record(r, mr_record); }, record<zelk_mr_app_model>);
}

namespace
{
//: What an appearance instance is: its record (texture instance, shape instance, c, limiter), its
//  model and the parts it owns or refers to.
std::pair<std::string, std::vector<const void*>> app_state(const zelk_app_model_instance& i)
{
  // is_bound guards both model() calls, so an unbound instance contributes nullptr there. Cache,
  // limiters and sampler are compared by address: a failed operation that replaced or dropped any
  // of them differs from the saved state.
  const zelk_texture_model_instance& ti = i.texture_instance();
  return {record(i),
          {i.is_bound() ? &i.model() : nullptr, i.cache(), i.limiter(), ti.is_bound() ? &ti.model() : nullptr,
           ti.sampler_ptr(), ti.shape_instance().params_limiter(), i.shape_instance().params_limiter()}};
}

//: What a texture instance is: its record, its model, its sampler and the limiter of its texture
//  shape instance (which a read drops and a binding makes).
std::pair<std::string, std::vector<const void*>> texture_state(const zelk_texture_model_instance& i)
{
  // Same scheme as app_state, limited to what a texture instance holds.
  return {record(i), {i.is_bound() ? &i.model() : nullptr, i.sampler_ptr(), i.shape_instance().params_limiter()}};
}

//: The prototypes that the sampler records read here name, besides those of the model tests.
void register_sampler_loaders()
{
  // The static flag makes every later call return at once, so each prototype is added to the
  // binary loader only once in the process.
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(trov_profile_sampler_2d<vxl_byte>());
  vsl_add_to_binary_loader(zelk_profile_set_sampler());
  vsl_add_to_binary_loader(zelk_merged_sampler());
}

//: Settings of the base sampler other than the defaults.
template <class S>
S with_other_settings(S s)
{
  // The interpolation and plane settings differ from the defaults. A read or assignment that
  // applied only some of them then shows as a different record.
  s.set_sample_interp(2);
  s.set_warp_interp(0);
  s.set_n_default_planes(3);
  return s;
}
} // namespace

TEST(zelk_copies_alloc, instances_read_bound_or_assigned_while_memory_runs_out_stay_as_they_were)
{
  zelk_test_register_loaders();
  const zelk_test_level one(2, 1);
  const zelk_test_level two(3, 2, 1.0);
  const zelk_texture_model texture = zelk_test_texture_model(1);
  const zelk_texture_model other_texture = zelk_test_texture_model(2);

  // The records read: instances of the same models with other parameters and poses.
  zelk_app_model_instance app_other(one.level);
  // app_other and texture_other are bound to the same models as the instances below but hold other
  // parameters and poses. Their records therefore differ from those instances' in these values.
  app_other.set_params(vnl_vector<double>{0.2, -0.1, 0.05});
  app_other.pose(vnl_vector<double>{1.2, 0.1, 3.0, -2.0});
  const std::string app_record = record(app_other);
  zelk_texture_model_instance texture_other(texture);
  texture_other.set_params(vnl_vector<double>{0.3});
  texture_other.set_pose(vnl_vector<double>{1.5, 2.0});
  const std::string texture_record = record(texture_other);

  // Returns by value, so each run gets a fresh bound instance with its own parameters.
  const auto bound_app = [&] {
    zelk_app_model_instance i(one.level);
    i.set_params(vnl_vector<double>{-0.1, 0.05, 0.02});
    return i;
  };
  // Made by reading a bound instance's record rather than by binding, so its state is what a read
  // alone leaves.
  const auto unbound_app = [&] {
    zelk_app_model_instance i;
    read_record(i, record(bound_app()));
    return i;
  };
  const auto bound_texture = [&] {
    zelk_texture_model_instance i(texture);
    i.set_params(vnl_vector<double>{-0.2});
    return i;
  };
  const auto unbound_texture = [&] {
    zelk_texture_model_instance i;
    read_record(i, record(bound_texture()));
    return i;
  };
  // A texture instance that has fitted a texture holds the working vectors of its mode-space fit.
  zelk_texture_model_instance fitted(other_texture);
  // After this fit, fitted holds the working vectors that the assignment at the end of the runs
  // must copy.
  fitted.sample_and_fit(zelk_test_image(), zelk_test_shape(4.0 * std::sqrt(2.0), 10.0, 10.0));
  zelk_app_model_instance app_two(two.level);
  // app_two is bound to two.level and has fitted, so assigning it brings a model and fitted state
  // both unlike bound_app's.
  app_two.fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 10.0));

  // The same incoming record is read over an instance that was bound and over one that was only
  // read.
  orvane_expect_unchanged_on_failure(
      "bound appearance instance read over another", bound_app,
      [&](zelk_app_model_instance& i) { read_record(i, app_record); }, app_state);
  orvane_expect_unchanged_on_failure(
      "unbound appearance instance read over another", unbound_app,
      [&](zelk_app_model_instance& i) { read_record(i, app_record); }, app_state);
  // Binding to two.level replaces the model and what the binding made; a failing run must keep the
  // old ones.
  orvane_expect_unchanged_on_failure(
      "appearance instance bound to another model", bound_app,
      [&](zelk_app_model_instance& i) { i.set_model(two.level); }, app_state);
  orvane_expect_unchanged_on_failure(
      "appearance instance assigned", bound_app, [&](zelk_app_model_instance& i) { i = app_two; }, app_state);
  orvane_expect_unchanged_on_failure(
      "bound texture instance read over another", bound_texture,
      [&](zelk_texture_model_instance& i) { read_record(i, texture_record); }, texture_state);
  orvane_expect_unchanged_on_failure(
      "unbound texture instance read over another", unbound_texture,
      [&](zelk_texture_model_instance& i) { read_record(i, texture_record); }, texture_state);
  // Rebinding the texture instance to other_texture; texture_state also covers the limiter that a
  // binding makes.
  orvane_expect_unchanged_on_failure(
      "texture instance bound to another model", bound_texture,
      [&](zelk_texture_model_instance& i) { i.set_model(other_texture); }, texture_state);
  orvane_expect_unchanged_on_failure(
      "texture instance assigned one that has fitted a texture", bound_texture,
      [&](zelk_texture_model_instance& i) { i = fitted; }, texture_state);

  // Reading over a bound instance must release the parts the read replaces, as well as any it made
  // before failing.
  orvane_expect_no_leak("bound texture instance read", [&] {
    zelk_texture_model_instance i = bound_texture();
    read_record(i, texture_record);
  });
  // Rebinding must release what the first binding made.
  orvane_expect_no_leak("appearance instance bound to another model", [&] {
    zelk_app_model_instance i = bound_app();
    i.set_model(two.level);
  });
  orvane_expect_no_leak("texture instance bound to another model", [&] {
    zelk_texture_model_instance i = bound_texture();
    i.set_model(other_texture);
  });
}

TEST(zelk_copies_alloc, samplers_read_or_assigned_while_memory_runs_out_keep_their_settings)
{
  zelk_test_register_loaders();
  // Adds the profile, profile-set and merged sampler prototypes, which these sampler records name.
  register_sampler_loaders();
  const zelk_profile_set_sampler profiles = with_other_settings(profile_set_sampler());
  zelk_merged_sampler merged;
  merged.add_sampler(zelk_triangle_sampler<vxl_byte>());
  merged.add_sampler(profile_set_sampler());
  // with_other_settings takes merged by value, changes the copy's settings and returns it, and the
  // result is assigned back.
  merged = with_other_settings(merged);
  const std::string profiles_record = record(profiles);
  const std::string merged_record = record(merged);

  // Each run reads the changed settings over a sampler that has the default ones.
  orvane_expect_unchanged_on_failure(
      "profile-set sampler read over another", profile_set_sampler,
      [&](zelk_profile_set_sampler& s) { read_record(s, profiles_record); }, record<zelk_profile_set_sampler>);
  // Assigning the changed sampler must, on failure, leave the default settings in place.
  orvane_expect_unchanged_on_failure(
      "profile-set sampler assigned", profile_set_sampler,
      [&](zelk_profile_set_sampler& s) { s = profiles; }, record<zelk_profile_set_sampler>);
  // An empty merged sampler reads a record holding two members and the changed settings.
  orvane_expect_unchanged_on_failure(
      "merged sampler read over another", [] { return zelk_merged_sampler(); },
      [&](zelk_merged_sampler& m) { read_record(m, merged_record); }, record<zelk_merged_sampler>);

  // Reading a profile-set sampler must release any part it made before the failing allocation.
  orvane_expect_no_leak("profile-set sampler read", [&] {
    zelk_profile_set_sampler s;
    read_record(s, profiles_record);
  });
  // Reading the merged record must release each member sampler already made when an allocation
  // fails.
  orvane_expect_no_leak("merged sampler read", [&] {
    zelk_merged_sampler m;
    read_record(m, merged_record);
  });
}
