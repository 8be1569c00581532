// The shape model: setting, default pose, weighted fitter, number of points, comparison, copies,
// printing and records (by hand and round trip); the model base's pointer records.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <kesp_add_all_loaders.h>
#include <kesp_eigen_model.h>
#include <xulp_axis_gaussian.h>

#include "../trov_align_cog_2d.h"
#include "../trov_align_identity.h"
#include "../trov_align_subset.h"
#include "../trov_align_zoom_2d.h"
#include "../trov_shape_model.h"
#include "../trov_shape_wt_fit.h"
#include "trov_shape_model_fixture.h"
#include "trov_test_util.h"

using namespace trov_smf;

namespace
{
// Registers, once per process, the prototypes the binary loader needs before it can read a record
// that names a class; the static flag lets every record test call this first without adding each
// prototype again. The order of registration does not matter to the tests, but any class named
// inside a record read here must appear in this list.
void register_prototypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  // The library's own loaders come first; the calls after it add the aligners, fitter and model
  // classes named in the hand-built records of this file.
  kesp_add_all_loaders();
  vsl_add_to_binary_loader(xulp_axis_gaussian());
  vsl_add_to_binary_loader(trov_align_similar_2d());
  vsl_add_to_binary_loader(trov_align_zoom_2d());
  vsl_add_to_binary_loader(trov_align_subset());
  vsl_add_to_binary_loader(trov_shape_wt_fit_2d());
  vsl_add_to_binary_loader(trov_shape_model());
}

// Returns only what b_write writes for the model itself, without a pointer record's class name, so
// tests can compare it with byte strings built by hand.
std::string record_of(const trov_shape_model& m)
{
  return trov_record_bytes([&](vsl_b_ostream& os) { m.b_write(os); });
}

// Feeds a record to b_read through the stream trov_stream_with prepares; the result is the
// stream's state after reading, so false means the read failed and the caller then checks what the
// model kept.
bool read_into(trov_shape_model& m, const std::string& record)
{
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  m.b_read(is);
  return !!is;
}

// The bytes a null pointer writes, as PointersThroughTheLoader checks; records use them wherever
// the vector model, aligner or fitter is unset.
const std::string null_ptr = trov_string_bytes("VSL_NULL_PTR");

//: The fixture aligner's reference shape: the mean, normalised again.
vnl_vector<double> reference() { return aligner().normal().vector(); }

//: The record of a similarity aligner whose reference is the fixture's mean.
std::string similarity_record()
{
  // The class name comes first, then the aligner's own fixed bytes and its reference vector, so a
  // change to how the similarity aligner writes itself changes every record built from this
  // string.
  return trov_string_bytes("trov_align_similar_2d") + trov_bytes({0x81, 0x81, 0x81}) +
         trov_vector_bytes(reference());
}

//: The record of a subset aligner wrapping the aligner whose pointer record is inner, choosing no
//  point.
std::string subset_record(const std::string& inner)
{
  // Placing inner between the fixed bytes lets subset records nest inside one another, which the
  // damaged-record cases need.
  return trov_string_bytes("trov_align_subset") + trov_bytes({0x81}) + inner + trov_bytes({0x82, 0x80});
}
} // namespace

TEST(ShapeModel, SetTakesClonesAndTheAlignersIdentity)
{
  const kesp_eigen_model em = vector_model();
  const trov_align_similar_2d al = aligner();
  // A default model has no vector model, no aligner and an empty pose; has_model and has_aligner
  // let callers check this without the accessors that abort.
  trov_shape_model m;
  EXPECT_FALSE(m.has_model());
  EXPECT_FALSE(m.has_aligner());
  EXPECT_TRUE(m.defaultPose().empty());
  m.set_wt_fit(trov_shape_wt_fit_2d());
  // set stores clones, so the addresses checked next differ from the locals; the pose becomes the
  // new aligner's identity, {1,0,0,0} for the similarity aligner.
  m.set(em, al);
  EXPECT_NE(&m.model(), &em);
  EXPECT_NE(&m.aligner(), &al);
  EXPECT_EQ(m.defaultPose(), (vnl_vector<double>{1, 0, 0, 0}));
  EXPECT_FALSE(m.has_wt_fit());  // set drops the fitter
  EXPECT_EQ(m.n_params(), 3);
  EXPECT_EQ(m.mode_variances(), mode_vars());
  EXPECT_EQ(m.reference_points().vector(), reference());

  // The pose set here is thrown away below: set_aligner replaces it with the new aligner's
  // identity, {1,0,0} for the zoom aligner, while the fitter set just before survives, unlike
  // after set.
  m.defaultPose(vnl_vector<double>{2, 0, 1, 1});
  m.set_wt_fit(trov_shape_wt_fit_2d());
  m.set_aligner(trov_align_zoom_2d());
  EXPECT_EQ(m.aligner().is_a(), "trov_align_zoom_2d");
  EXPECT_EQ(m.defaultPose(), (vnl_vector<double>{1, 0, 0}));
  EXPECT_TRUE(m.has_wt_fit());
  EXPECT_EQ(m.wt_fit()->is_a(), "trov_shape_wt_fit_2d");

  // A constructor that sets; a set from the model's own members.
  trov_shape_model m2(em, al);
  // Passing the model's own members to set must leave them readable while they are copied; the
  // mean and aligner class checked next show they are.
  m2.set(m2.model(), m2.aligner());
  EXPECT_EQ(m2.model().mean(), mean_shape());
  EXPECT_EQ(m2.aligner().is_a(), "trov_align_similar_2d");
}

TEST(ShapeModelDeathTest, MissingPartsAndWrongPoseAbort)
{
  trov_shape_model empty;
  // The messages name the accessor that fails: n_params and mode_variances abort inside model(),
  // reference_points and the pose setter inside aligner().
  EXPECT_DEATH(empty.model(), "trov_shape_model::model\\(\\) no model defined\\.");
  EXPECT_DEATH(empty.n_params(), "trov_shape_model::model\\(\\) no model defined\\.");
  EXPECT_DEATH(empty.mode_variances(), "trov_shape_model::model\\(\\) no model defined\\.");
  EXPECT_DEATH(empty.aligner(), "trov_shape_model::aligner\\(\\) no aligner defined\\.");
  EXPECT_DEATH(empty.reference_points(), "trov_shape_model::aligner\\(\\) no aligner defined\\.");
  EXPECT_DEATH(empty.defaultPose(vnl_vector<double>{1, 0, 0, 0}), "trov_shape_model::aligner\\(\\) no aligner defined\\.");
  const trov_shape_model m = trov_smf::model();
  trov_shape_model copy(m);
  // The length is checked against the aligner's pose size, here 4, and the message reports both
  // counts; the copy shows a copy keeps its aligner.
  EXPECT_DEATH(copy.defaultPose(vnl_vector<double>{1, 0, 0}),
               "trov_shape_model::defaultPose\\(\\) must have 4 elements in vector\\.\n3 were supplied\\.");
  trov_shape_model aligner_only;
  aligner_only.set_aligner(aligner());
  // With an aligner but no vector model, n_points still aborts in model(): the count comes from
  // the model, as the next test shows.
  EXPECT_DEATH(aligner_only.n_points(), "trov_shape_model::model\\(\\) no model defined\\.");
}

TEST(ShapeModel, NumberOfPoints)
{
  // An empty model gives 0 here rather than aborting, unlike the accessors above.
  EXPECT_EQ(trov_shape_model().n_points(), 0);
  EXPECT_EQ(trov_smf::model().n_points(), n_pts);
  // A reference shape of another size: the points of the model's mean count.
  trov_align_similar_2d small;
  // A 3-point reference shape does not change the count: it follows the model's mean, so n_pts is
  // expected both here and with the identity aligner's empty reference.
  small.setNormal(trov_pts2({{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(trov_shape_model(vector_model(), small).n_points(), n_pts);
  // An identity aligner whose reference is empty.
  EXPECT_EQ(trov_shape_model(vector_model(), trov_align_identity_2d()).n_points(), n_pts);
}

TEST(ShapeModel, ComparesClassesOnly)
{
  // b differs from a in pose and in the sign of its modes, yet the first case expects equality:
  // comparison looks at which classes of parts are present, not their values.
  trov_shape_model a = trov_smf::model();
  trov_shape_model b = trov_smf::model();
  b.defaultPose(vnl_vector<double>{3, 1, 4, 1});
  kesp_eigen_model other_modes = vector_model();
  other_modes.setEVecs(modes() * -1.0);
  b.set(other_modes, aligner());
  struct eq_case
  {
    const char* name;
    std::function<void(trov_shape_model&)> change;
    bool equal;
  };
  const eq_case cases[] = {
      {"values_differ", [](trov_shape_model&) {}, true},
      {"other_aligner", [](trov_shape_model& m) { m.set_aligner(trov_align_cog_2d()); }, false},
      {"with_fitter", [](trov_shape_model& m) { m.set_wt_fit(trov_shape_wt_fit_2d()); }, false},
      {"empty", [](trov_shape_model& m) { m = trov_shape_model(); }, false},
  };
  // Each case is compared in both directions so that == stays symmetric when only one side has a
  // fitter or a part.
  for (const auto& c : cases) {
    trov_shape_model changed = b;
    c.change(changed);
    EXPECT_EQ(a == changed, c.equal) << c.name;
    EXPECT_EQ(changed == a, c.equal) << c.name;
  }
  // Once both sides hold a fitter of the same class they compare equal again.
  a.set_wt_fit(trov_shape_wt_fit_2d());
  b.set_wt_fit(trov_shape_wt_fit_2d());
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(trov_shape_model() == trov_shape_model());
}

TEST(ShapeModel, CopiesAreDeep)
{
  trov_shape_model a = trov_smf::model();
  a.set_wt_fit(trov_shape_wt_fit_2d());
  a.defaultPose(vnl_vector<double>{2, 0, 0, 0});
  const trov_shape_model b(a);
  // clone returns a base pointer that the unique_ptr owns; the loop casts it back to compare it
  // with the copy made by the constructor.
  std::unique_ptr<trov_app_model_base> c(a.clone());
  for (const trov_shape_model* m : {&b, static_cast<const trov_shape_model*>(c.get())}) {
    EXPECT_NE(&m->model(), &a.model());
    EXPECT_NE(&m->aligner(), &a.aligner());
    EXPECT_NE(m->wt_fit(), a.wt_fit());
    EXPECT_EQ(m->defaultPose(), a.defaultPose());
    EXPECT_EQ(m->model().mean(), a.model().mean());
  }
  const auto& same_a = a;
  // Assigning a model to itself must keep its parts; the fitter is checked as a sign that nothing
  // was released.
  a = same_a;  // to itself: nothing changes
  EXPECT_TRUE(a.has_wt_fit());
  // Emptying a after the copies were made leaves b's parts in place, so the copy shares no owned
  // object with a.
  a = trov_shape_model();
  EXPECT_FALSE(a.has_model());
  EXPECT_TRUE(b.has_model());
}

TEST(ShapeModel, MovesTakeThePartsOverWithoutCopies)
{
  trov_shape_model a = trov_smf::model();
  a.set_wt_fit(trov_shape_wt_fit_2d());
  a.defaultPose(vnl_vector<double>{2, 0, 0, 0});
  // The addresses are kept so the moves below can be checked to hand over the same objects rather
  // than clones.
  const kesp_vector_model* vm = &a.model();
  const trov_aligner* al = &a.aligner();
  const trov_shape_wt_fit* fit = a.wt_fit();

  trov_shape_model b(std::move(a));
  EXPECT_EQ(&b.model(), vm);
  EXPECT_EQ(&b.aligner(), al);
  EXPECT_EQ(b.wt_fit(), fit);
  EXPECT_EQ(b.defaultPose(), (vnl_vector<double>{2, 0, 0, 0}));
  // The source is left with no parts and an empty pose after the move.
  EXPECT_FALSE(a.has_model());
  EXPECT_FALSE(a.has_aligner());
  EXPECT_FALSE(a.has_wt_fit());
  EXPECT_TRUE(a.defaultPose().empty());

  trov_shape_model c = trov_smf::model();
  // Moving into a model that already has parts replaces them with b's objects, again without
  // cloning.
  c = std::move(b);
  EXPECT_EQ(&c.model(), vm);
  EXPECT_EQ(c.wt_fit(), fit);
  EXPECT_FALSE(b.has_model());
}

TEST(ShapeModel, Printing)
{
  trov_shape_model m;
  m.set_aligner(aligner());
  m.defaultPose(vnl_vector<double>{1.5, 0, -2, 3});
  std::ostringstream os;
  os << m;
  // Without a vector model the first line prints a placeholder; the aligner prints its class and
  // the point count of its reference, 8 for the fixture.
  EXPECT_EQ(os.str(),
            "trov_shape_model: \n"
            "  Vector Model: No kesp_vector_model defined.\n"
            "  Aligner: trov_align_similar_2d: 8 points in normal()\n"
            "  Default Transform: (1.5,0,-2,3)\n"
            "  Weighted Fitter: None defined.");
  m.set_wt_fit(trov_shape_wt_fit_2d());
  std::ostringstream os2;
  // An empty model's summary starts with a newline; the '|' marks where the second summary begins
  // in the shared stream.
  trov_shape_model().print_summary(os2);
  os2 << '|';
  m.print_summary(os2);
  const std::string s = os2.str();
  const std::string first =
      "\nVector Model: No kesp_vector_model defined.\nAligner: No trov_aligner defined.\nDefault Transform: ()\n"
      "Weighted Fitter: None defined.|";
  // Only the last line of the second summary is checked, since the parts in between depend on the
  // aligner's own printing.
  const std::string last = "\nWeighted Fitter: trov_shape_wt_fit_2d";
  EXPECT_EQ(s.substr(0, first.size()), first);
  EXPECT_EQ(s.substr(s.size() - last.size()), last);
  // The vector model prints in its pointer form.
  std::ostringstream os3;
  trov_smf::model().print_summary(os3);
  // The vector model prints through its pointer form, which starts with the class name.
  EXPECT_NE(os3.str().find("Vector Model: kesp_eigen_model: \n"), std::string::npos);
}

//=======================================================================
// Records
//=======================================================================

TEST(ShapeModelRecord, BytesWrittenByHand)
{
  // The hand-built records name aligner and fitter classes, so their prototypes must be registered
  // before reading.
  register_prototypes();
  // Nothing set.
  const std::string empty = trov_bytes({0x81}) + null_ptr + null_ptr + trov_bytes({0x82, 0x80}) + null_ptr;
  EXPECT_EQ(record_of(trov_shape_model()), empty);

  // An aligner, a default pose and a weighted fitter; no vector model.
  trov_shape_model m;
  m.set_aligner(aligner());
  m.defaultPose(vnl_vector<double>{2, 0, 1, 1});
  m.set_wt_fit(trov_shape_wt_fit_2d());
  const std::string rec = trov_bytes({0x81}) + null_ptr + similarity_record() +
                          trov_vector_bytes(trov_vec({2, 0, 1, 1})) + trov_string_bytes("trov_shape_wt_fit_2d") +
                          trov_bytes({0x81});
  EXPECT_EQ(record_of(m), rec);

  // The target starts with a full model; reading replaces every part, so the vector model goes
  // because the record holds a null pointer for it.
  trov_shape_model back = trov_smf::model();
  ASSERT_TRUE(read_into(back, rec));
  EXPECT_FALSE(back.has_model());
  EXPECT_EQ(back.aligner().is_a(), "trov_align_similar_2d");
  EXPECT_EQ(back.reference_points().vector(), reference());
  EXPECT_EQ(back.defaultPose(), (vnl_vector<double>{2, 0, 1, 1}));
  ASSERT_TRUE(back.has_wt_fit());

  // Reading the empty record into the same model clears all three parts again.
  ASSERT_TRUE(read_into(back, empty));
  EXPECT_FALSE(back.has_model());
  EXPECT_FALSE(back.has_aligner());
  EXPECT_FALSE(back.has_wt_fit());
}

TEST(ShapeModelRecord, RoundTripWithAndWithoutFitter)
{
  register_prototypes();
  // Equality compares only which classes are present, so each round trip also checks pose, mean,
  // modes, variances and limiter class, and that writing the copy gives the same bytes.
  for (bool with_fitter : {false, true}) {
    trov_shape_model m = trov_smf::model();
    m.defaultPose(vnl_vector<double>{1.5, 0.5, 2, 3});
    if (with_fitter)
      m.set_wt_fit(trov_shape_wt_fit_2d());
    trov_shape_model back;
    ASSERT_TRUE(read_into(back, record_of(m)));
    EXPECT_TRUE(back == m);
    EXPECT_EQ(back.has_wt_fit(), with_fitter);
    EXPECT_EQ(back.defaultPose(), m.defaultPose());
    EXPECT_EQ(back.model().mean(), m.model().mean());
    EXPECT_EQ(static_cast<const kesp_eigen_model&>(back.model()).evecs(),
              static_cast<const kesp_eigen_model&>(m.model()).evecs());
    EXPECT_EQ(back.mode_variances(), m.mode_variances());
    // The limiter's class survives the round trip inside the vector model's record.
    EXPECT_EQ(back.model().params_limiter()->is_a(), "kesp_no_limits");
    EXPECT_EQ(record_of(back), record_of(m));
  }
}

TEST(ShapeModelRecord, DamagedRecordsLeaveTheModelAsItWas)
{
  register_prototypes();
  trov_shape_model m;
  m.set_aligner(aligner());
  const std::string good = record_of(m);
  // Each record must fail to read; the test demands that the target then keep its model, pose and
  // reference points, so reading has to build everything before it replaces anything.
  const std::string cases[] = {
      // a default pose of 3 values for a similarity aligner
      trov_bytes({0x81}) + null_ptr + similarity_record() + trov_vector_bytes(trov_vec({1, 0, 0})) + null_ptr,
      // an unknown weighted fitter
      trov_bytes({0x81}) + null_ptr + similarity_record() + trov_vector_bytes(trov_vec({1, 0, 0, 0})) +
          trov_string_bytes("trov_shape_wt_fit_3d"),
      // truncated
      good.substr(0, good.size() - 4),
      // subset aligners that wrap no aligner, at once or within another: their pose could not be
      // asked for (it was, and stopped the program)
      trov_bytes({0x81}) + null_ptr + subset_record(null_ptr) + trov_vector_bytes(trov_vec({1, 0, 0, 0})) + null_ptr,
      trov_bytes({0x81}) + null_ptr + subset_record(subset_record(null_ptr)) +
          trov_vector_bytes(trov_vec({1, 0, 0, 0})) + null_ptr,
  };
  for (const std::string& rec : cases) {
    // A fresh target for each case with a pose no record here holds, so any partial change would
    // show.
    trov_shape_model target = trov_smf::model();
    target.defaultPose(vnl_vector<double>{3, 0, 0, 0});
    EXPECT_FALSE(read_into(target, rec));
    EXPECT_TRUE(target.has_model());
    EXPECT_EQ(target.defaultPose(), (vnl_vector<double>{3, 0, 0, 0}));
    EXPECT_EQ(target.reference_points().vector(), reference());
  }
}

TEST(ShapeModelRecord, UnknownVersionIsReportedAndLeavesTheModel)
{
  trov_shape_model m = trov_smf::model();
  // The record's first byte is changed next; the expected message shows it is read as the version
  // number.
  const std::string before = trov_record_of(m);
  std::string rec = before;
  rec[0] = static_cast<char>(0x82);
  bool bad = false;
  // trov_read_reporting captures the message the reader prints and sets bad when the stream fails.
  EXPECT_EQ(trov_read_reporting(rec, [&](vsl_b_istream& is) { m.b_read(is); }, bad),
            "trov_shape_model::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  // The model's record afterwards matches the one taken before, so the failed read changed
  // nothing.
  EXPECT_EQ(trov_record_of(m), before);
}

TEST(ModelBaseRecord, PointersThroughTheLoader)
{
  register_prototypes();
  const trov_shape_model m = trov_smf::model();
  const trov_app_model_base* p = &m;
  // Writing through the base pointer puts the class name before the model's own record.
  const std::string rec = trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, p); });
  EXPECT_EQ(rec, trov_string_bytes("trov_shape_model") + record_of(m));
  {
    std::istringstream iss(trov_stream_with(rec));
    vsl_b_istream is(&iss);
    trov_app_model_base* back = nullptr;
    // The loader creates a new object of the named class; the caller owns it and deletes it below.
    vsl_b_read(is, back);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(!!is);
    EXPECT_TRUE(static_cast<const trov_shape_model&>(*back) == m);
    delete back;
  }
  // A null base pointer writes only the null-pointer bytes.
  EXPECT_EQ(trov_record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const trov_app_model_base*>(nullptr)); }),
            null_ptr);
  {
    std::istringstream iss(trov_stream_with(null_ptr));
    vsl_b_istream is(&iss);
    // Reading a null record into a pointer that held an object leaves the pointer null and the
    // stream good.
    trov_app_model_base* back = new trov_shape_model;
    vsl_b_read(is, back);
    EXPECT_EQ(back, nullptr);
    EXPECT_TRUE(!!is);
  }
  {
    // An unknown class name leaves the pointer null and puts the stream into its failed state.
    std::istringstream iss(trov_stream_with(trov_string_bytes("zelk_app_model")));
    vsl_b_istream is(&iss);
    trov_app_model_base* back = nullptr;
    vsl_b_read(is, back);
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(!!is);
  }
  std::ostringstream os;
  // Printing a null base pointer writes a placeholder instead of dereferencing it.
  os << static_cast<const trov_app_model_base*>(nullptr);
  EXPECT_EQ(os.str(), "No trov_app_model_base defined.");
}
