// Aligner records: every class round-trips through the pointer loader, records against bytes
// written by hand, unknown versions and class names, damaged records, and printing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vsl/vsl_binary_loader.h>

#include "../trov_align_abs_sum_1d.h"
#include "../trov_align_affine_2d.h"
#include "../trov_align_cog_2d.h"
#include "../trov_align_cog_rgb.h"
#include "../trov_align_identity.h"
#include "../trov_align_linear_1d.h"
#include "../trov_align_linear_rgb.h"
#include "../trov_align_similar_2d.h"
#include "../trov_align_subset.h"
#include "../trov_align_zoom_2d.h"
#include "trov_test_util.h"

namespace
{
// Registers the prototypes as the shape library does, once per test program.
void register_prototypes()
{
  // The static flag makes every later call return at once, so each test can call this freely.
  static bool done = false;
  if (done)
    return;
  done = true;
  // The loader picks a prototype by class name. The points classes are registered too, because
  // aligner records hold their reference as a pointer; see the identity bytes below.
  vsl_add_to_binary_loader(trov_align_abs_sum_1d());
  vsl_add_to_binary_loader(trov_align_affine_2d());
  vsl_add_to_binary_loader(trov_align_cog_2d());
  vsl_add_to_binary_loader(trov_align_cog_rgb());
  // Only the 1d and 2d identity classes are registered, not trov_align_identity itself. The
  // unregistered class test relies on this.
  vsl_add_to_binary_loader(trov_align_identity_1d());
  vsl_add_to_binary_loader(trov_align_identity_2d());
  vsl_add_to_binary_loader(trov_align_linear_1d());
  vsl_add_to_binary_loader(trov_align_linear_rgb());
  vsl_add_to_binary_loader(trov_align_similar_2d());
  vsl_add_to_binary_loader(trov_align_zoom_2d());
  vsl_add_to_binary_loader(trov_align_subset());
  vsl_add_to_binary_loader(trov_points_2d());
  vsl_add_to_binary_loader(trov_points_1d());
}

std::string pointer_bytes(const trov_aligner* a)
{
  // The pointer form writes the class name and then the record, or only the null-pointer name for
  // nullptr, as the hand-written bytes below show.
  return trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, a); });
}

// The caller owns the returned aligner. It stays null if nothing could be read, and ok tells
// whether the stream is still good after the read.
trov_aligner* read_pointer(const std::string& record, bool* ok = nullptr)
{
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  trov_aligner* a = nullptr;
  vsl_b_read(is, a);
  if (ok)
    *ok = !!is;
  return a;
}

trov_points_2d shape4() { return trov_pts2({{0, 0}, {3, 1}, {4, 5}, {-1, 3}}); }

// An aligner with a reference set and its flags changed from the defaults.
struct record_case
{
  std::string name;
  std::function<trov_aligner*()> make;
};

// Each make returns a new aligner that the caller owns.
std::vector<record_case> record_cases()
{
  // Returns a so that a new aligner and its reference fit in one expression.
  auto with_normal = [](trov_aligner* a, const trov_points& p) {
    a->setNormal(p);
    return a;
  };
  // The lambdas capture tex by value, so they stay usable after record_cases returns.
  const trov_points_1d tex = trov_pts1({4, 8, 1, 9, 3, 5});
  return {
    {"similar", [=] { return with_normal(new trov_align_similar_2d, shape4()); }},
    {"zoom", [=] { return with_normal(new trov_align_zoom_2d, shape4()); }},
    {"affine", [=] { return with_normal(new trov_align_affine_2d, shape4()); }},
    {"cog_2d", [=] { return with_normal(new trov_align_cog_2d, shape4()); }},
    {"identity_2d", [=] { return with_normal(new trov_align_identity_2d, shape4()); }},
    {"identity_1d", [=] { return with_normal(new trov_align_identity_1d, tex); }},
    {"identity_1d_empty", [] { return new trov_align_identity_1d; }},
    {"subset",
     [=] { return with_normal(new trov_align_subset(trov_align_zoom_2d(), {3, 0, 2}), shape4()); }},
    {"linear_1d",
     [=] {
       auto* a = new trov_align_linear_1d;
       a->set_match_variance(true);
       return with_normal(a, tex);
     }},
    {"abs_sum_1d", [=] { return with_normal(new trov_align_abs_sum_1d, tex); }},
    {"cog_rgb", [=] { return with_normal(new trov_align_cog_rgb(true), tex); }},
    {"linear_rgb", [=] { return with_normal(new trov_align_linear_rgb(true), tex); }},
  };
}

// gtest prints each parameter by its case name.
void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }

class record_test : public testing::TestWithParam<record_case>
{
 protected:
  // Registers the prototypes before each parameterised test.
  void SetUp() override { register_prototypes(); }
};
} // namespace

TEST_P(record_test, round_trips_through_the_loader)
{
  std::unique_ptr<trov_aligner> a(GetParam().make());
  const std::string bytes = pointer_bytes(a.get());
  bool ok = false;
  std::unique_ptr<trov_aligner> b(read_pointer(bytes, &ok));
  ASSERT_TRUE(ok);
  ASSERT_NE(b, nullptr);
  // The loader must rebuild the same class, and the same class of reference.
  EXPECT_EQ(b->is_a(), a->is_a());
  EXPECT_EQ(b->normal().is_a(), a->normal().is_a());
  if (a->is_a() == "trov_align_subset") {
    // The record holds the wrapped aligner only: the full reference is not stored, and the one
    // read back is a copy of the wrapped aligner's (the chosen points).
    const trov_aligner* inner = static_cast<const trov_align_subset&>(*a).aligner();
    EXPECT_EQ(b->normal().vector(), inner->normal().vector());
  }
  else
    EXPECT_EQ(b->normal().vector(), a->normal().vector());
  // Summaries are compared as a further check that the state matches.
  std::ostringstream sa, sb;
  a->print_summary(sa);
  b->print_summary(sb);
  EXPECT_EQ(sb.str(), sa.str());
  // Everything written is read back: the record written again is the same.
  EXPECT_EQ(pointer_bytes(b.get()), bytes);
}

// Every cut prefix must fail and leave the object exactly as it was.
TEST_P(record_test, damaged_records_never_change_the_object)
{
  std::unique_ptr<trov_aligner> a(GetParam().make());
  const std::string bytes = trov_record_bytes([&](vsl_b_ostream& os) { a->b_write(os); });
  // cut never reaches bytes.size(), so every read is short by at least one byte.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    std::istringstream iss(trov_stream_with(bytes.substr(0, cut)));
    vsl_b_istream is(&iss);
    std::unique_ptr<trov_aligner> b(GetParam().make());
    // The reference given to b differs from the one in bytes, so any partly applied read would
    // change what b writes back.
    b->setNormal(b->normal().n_dims() == 2 ? static_cast<const trov_points&>(trov_pts2({{1, 1}, {2, 3}, {5, 5}, {0, 7}}))
                                           : static_cast<const trov_points&>(trov_pts1({7, 7, 7})));
    const std::string before = trov_record_bytes([&](vsl_b_ostream& os) { b->b_write(os); });
    // Error reports are captured and thrown away; only the stream state and the object matter
    // here.
    testing::internal::CaptureStderr();
    b->b_read(is);
    testing::internal::GetCapturedStderr();
    // On failure the message shows the prefix length.
    EXPECT_TRUE(!is) << cut;
    EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { b->b_write(os); }), before) << cut;
  }
}

// Each instance is named after its case, for example
// all_aligners/record_test.round_trips_through_the_loader/subset.
INSTANTIATE_TEST_SUITE_P(all_aligners, record_test, testing::ValuesIn(record_cases()),
                         [](const testing::TestParamInfo<record_case>& info) { return info.param.name; });

TEST(aligner_records, similar_2d_against_bytes_written_by_hand)
{
  trov_align_similar_2d a;
  a.setNormal(trov_pts2({{-1, 0}, {1, 0}}));  // already centred, radius 1
  const std::string record =
    trov_bytes({0x81, 0x81, 0x81}) + trov_vector_bytes(trov_vec({-1, 1, 0, 0}));
  // The plain record and the pointer form are compared byte for byte.
  EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, a); }), record);
  // The pointer form is the class name followed by the very same record.
  EXPECT_EQ(pointer_bytes(&a), trov_string_bytes("trov_align_similar_2d") + record);
  EXPECT_EQ(pointer_bytes(nullptr), trov_string_bytes("VSL_NULL_PTR"));

  register_prototypes();
  // The similar record read under the zoom name yields a zoom aligner. The loader picks the class
  // from the name, not from the record.
  std::unique_ptr<trov_aligner> b(read_pointer(trov_string_bytes("trov_align_zoom_2d") + record));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->is_a(), "trov_align_zoom_2d");
  EXPECT_EQ(b->normal().vector(), trov_vec({-1, 1, 0, 0}));
}

TEST(aligner_records, texture_identity_and_subset_against_bytes_written_by_hand)
{
  register_prototypes();
  // The version and reference bytes of a texture aligner, reused by the three records below.
  const std::string tex = trov_bytes({0x81, 0x81}) + trov_vector_bytes(trov_vec({0.5, -0.5}));

  // linear_1d: normal, tangent_plane_, match_variance_.
  std::unique_ptr<trov_aligner> lin(read_pointer(trov_string_bytes("trov_align_linear_1d") + trov_bytes({0x81}) + tex +
                                                 trov_bytes({0x00, 0xFF})));
  ASSERT_NE(lin, nullptr);
  // The two checks fix the order of the trailing flags: tangent_plane first, then match_variance.
  EXPECT_TRUE(static_cast<trov_align_linear_1d&>(*lin).match_variance());
  EXPECT_FALSE(static_cast<trov_align_linear_1d&>(*lin).tangent_plane());
  EXPECT_EQ(lin->normal().vector(), trov_vec({0.5, -0.5}));

  // cog_rgb: normal, packed_rgb_; linear_rgb: normal, tangent_plane_, packed_rgb_.
  std::unique_ptr<trov_aligner> cog(
    read_pointer(trov_string_bytes("trov_align_cog_rgb") + trov_bytes({0x81}) + tex + trov_bytes({0xFF})));
  ASSERT_NE(cog, nullptr);
  EXPECT_TRUE(static_cast<trov_align_cog_rgb&>(*cog).packed_rgb());
  std::unique_ptr<trov_aligner> rgb(
    read_pointer(trov_string_bytes("trov_align_linear_rgb") + trov_bytes({0x81}) + tex + trov_bytes({0xFF, 0x00})));
  ASSERT_NE(rgb, nullptr);
  // Same order for linear_rgb: tangent_plane, then packed_rgb.
  EXPECT_TRUE(static_cast<trov_align_linear_rgb&>(*rgb).tangent_plane());
  EXPECT_FALSE(static_cast<trov_align_linear_rgb&>(*rgb).packed_rgb());

  // A default identity_2d: the identity record (version, reference pointer) under its own name.
  const std::string identity =
    trov_bytes({0x81}) + trov_string_bytes("trov_points_2d") + trov_bytes({0x81, 0x81, 0x82, 0x80});
  trov_align_identity_2d id2;
  EXPECT_EQ(pointer_bytes(&id2), trov_string_bytes("trov_align_identity_2d") + identity);
  trov_align_identity none;
  // A default trov_align_identity holds no reference, which is written as the null-pointer name.
  EXPECT_EQ(trov_record_bytes([&](vsl_b_ostream& os) { none.b_write(os); }),
            trov_bytes({0x81}) + trov_string_bytes("VSL_NULL_PTR"));

  // subset: version, the wrapped aligner as a pointer, the index list (std::vector<unsigned>).
  const std::string subset = trov_string_bytes("trov_align_subset") + trov_bytes({0x81}) +
                             trov_string_bytes("trov_align_similar_2d") +
                             trov_bytes({0x81, 0x81, 0x81}) + trov_vector_bytes(trov_vec({0, 1, 2, 0, 0, 1})) +
                             trov_bytes({0x82, 0x82, 0xFF, 0x82, 0x82, 0x80});
  bool ok = false;
  std::unique_ptr<trov_aligner> sub(read_pointer(subset, &ok));
  ASSERT_TRUE(ok);
  ASSERT_NE(sub, nullptr);
  const trov_align_subset& s = static_cast<const trov_align_subset&>(*sub);
  // The index list reads back in its written order.
  EXPECT_EQ(s.subset(), (std::vector<unsigned>{2, 0}));
  ASSERT_NE(s.aligner(), nullptr);
  EXPECT_EQ(s.aligner()->is_a(), "trov_align_similar_2d");
  EXPECT_EQ(s.normal().is_a(), "trov_points_2d");  // the class of the wrapped aligner's reference
  EXPECT_EQ(s.normal().vector(), trov_vec({0, 1, 2, 0, 0, 1}));
  // Writing the loaded aligner again gives back the exact input.
  EXPECT_EQ(pointer_bytes(sub.get()), subset);
}

TEST(aligner_records, a_null_wrapped_aligner_round_trips)
{
  register_prototypes();
  trov_align_subset none;
  bool ok = false;
  // A subset with no wrapped aligner writes a null pointer, and reading that back must still
  // succeed.
  std::unique_ptr<trov_aligner> b(read_pointer(pointer_bytes(&none), &ok));
  ASSERT_TRUE(ok);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<trov_align_subset&>(*b).aligner(), nullptr);
  std::ostringstream os;
  b->print_summary(os);
  EXPECT_EQ(os.str(), "Subset aligner: No trov_aligner defined.");
}

TEST(aligner_records, subset_aligners_nested_too_deep_are_refused_before_they_exhaust_the_stack)
{
  register_prototypes();
  // Each subset aligner's record holds the one it wraps: max_nesting of them read; one more is
  // refused, and so are a hundred thousand (about 2 MB), which read one inside another overflowed
  // the stack.
  const trov_align_zoom_2d zoom;
  // before and after are the wrapped record's bytes on either side of the zoom record, so depth
  // copies of before, then inner, then depth copies of after form depth subsets, each wrapping the
  // next.
  const std::string inner = pointer_bytes(&zoom);
  const trov_align_subset one(zoom, {});
  const std::string wrapped = pointer_bytes(&one);
  const std::size_t at = wrapped.find(inner);
  ASSERT_NE(at, std::string::npos);
  const std::string before = wrapped.substr(0, at), after = wrapped.substr(at + inner.size());
  for (unsigned depth : {trov_align_subset::max_nesting, trov_align_subset::max_nesting + 1, 100000u})
  {
    std::string record;
    for (unsigned k = 0; k < depth; ++k)
      record += before;
    record += inner;
    for (unsigned k = 0; k < depth; ++k)
      record += after;
    bool ok = false;
    testing::internal::CaptureStderr();
    std::unique_ptr<trov_aligner> a(read_pointer(record, &ok));
    const std::string err = testing::internal::GetCapturedStderr();
    // Up to the limit, the read succeeds and reports nothing.
    if (depth <= trov_align_subset::max_nesting)
    {
      EXPECT_TRUE(ok) << depth << err;
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_FALSE(ok) << depth;
    // The expected text names 32 as the limit.
    EXPECT_NE(err.find("I/O ERROR: trov_align_subset::b_read(vsl_b_istream&)\n           Subset aligners nested more "
                       "than 32 deep\n"),
              std::string::npos)
        << err;
  }
}

TEST(aligner_records, unregistered_class_name_fails_with_the_loader_report)
{
  register_prototypes();
  // Built with a 2-D reference so that it writes under the unregistered base class name.
  trov_align_identity id(trov_points_2d{});
  const std::string bytes = pointer_bytes(&id);
  // 20 bytes is the length of trov_string_bytes for this 19-character name.
  ASSERT_EQ(bytes.substr(0, 20), trov_string_bytes("trov_align_identity"));
  testing::internal::CaptureStderr();
  bool ok = true;
  trov_aligner* a = read_pointer(bytes, &ok);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  // A refused class name leaves the pointer null.
  EXPECT_EQ(a, nullptr);
  EXPECT_NE(err.find("I/O ERROR: vsl_binary_loader<trov_aligner>::load_object: class name <trov_align_identity> "
                     "not in list of loaders"),
            std::string::npos)
    << err;
  // The report goes on to list the registered loaders, trov_align_similar_2d among them.
  EXPECT_NE(err.find("trov_align_similar_2d\n"), std::string::npos);
}

TEST(aligner_records, reading_a_pointer_from_a_bad_stream_changes_nothing)
{
  register_prototypes();
  std::istringstream iss(trov_stream_with(trov_string_bytes("trov_align_similar_2d")));
  vsl_b_istream is(&iss);
  // The stream is made bad before anything is read.
  is.is().clear(std::ios::badbit);
  trov_align_cog_2d kept;
  trov_aligner* a = &kept;
  vsl_b_read(is, a);
  // The pointer still points at kept: it was neither replaced nor deleted.
  EXPECT_EQ(a, &kept);
}

TEST(aligner_records, printing)
{
  trov_align_similar_2d a;
  a.setNormal(shape4());
  std::ostringstream os;
  // Printing through a base pointer names the class and the reference's point count; a null
  // pointer prints a fixed text.
  os << static_cast<const trov_aligner*>(&a);
  EXPECT_EQ(os.str(), "trov_align_similar_2d: 4 points in normal()");
  std::ostringstream none;
  none << static_cast<const trov_aligner*>(nullptr);
  EXPECT_EQ(none.str(), "No trov_aligner defined.");
  std::ostringstream id;
  id << static_cast<const trov_aligner&>(trov_align_identity_1d());
  EXPECT_EQ(id.str(), "trov_align_identity_1d:  Uses trov_points_1d");
}

// Each class's b_read must report the version shown in its message, make the stream bad and leave
// the object as it was.
TEST(aligner_records, unknown_versions_are_reported_and_make_the_stream_bad)
{
  struct version_case
  {
    std::function<trov_aligner*()> make;
    const char* message;
  };
  const version_case cases[] = {
    {[] { return new trov_align_similar_2d; }, "trov_align_similar_2d::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_zoom_2d; }, "trov_align_zoom_2d::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_affine_2d; }, "trov_align_affine_2d::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_cog_2d; }, "trov_align_cog_2d::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_identity_2d; }, "trov_align_identity::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_subset; }, "trov_align_subset::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_linear_1d; }, "trov_align_linear_1d::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_abs_sum_1d; }, "trov_align_abs_sum_1d::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_cog_rgb; }, "trov_align_cog_rgb::b_read() Unexpected version number 2\n"},
    {[] { return new trov_align_linear_rgb; }, "trov_align_linear_rgb::b_read() Unexpected version number 2\n"},
  };
  for (const version_case& c : cases) {
    std::unique_ptr<trov_aligner> a(c.make());
    // The object's own record before the read, for comparison after it.
    const std::string before = trov_record_of(*a);
    bool bad = false;
    EXPECT_EQ(trov_read_reporting(trov_bytes({0x82, 0x81, 0x81, 0x82, 0x80}),
                                  [&](vsl_b_istream& is) { a->b_read(is); }, bad),
              c.message);
    EXPECT_TRUE(bad) << c.message;
    // The record afterwards must match: the read changed nothing.
    EXPECT_EQ(trov_record_of(*a), before) << c.message;
  }
}
