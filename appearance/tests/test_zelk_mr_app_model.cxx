// Tests of the multi-resolution appearance model and the model file.

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_vector_model.h>
#include <trov_mr_app_model_base.h>
#include <trov_smi_level_changer.h>

#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_model_fixture.h"
#include "zelk_model_test_io.h"
#include "zelk_mr_app_model.h"

namespace
{

// Loaders are registered before each test, so records holding polymorphic parts can be read back
// through their registered prototypes.
class zelk_mr_app_model_test : public ::testing::Test
{
 protected:
  void SetUp() override { zelk_test_register_loaders(); }
};

//: The summary, less the addresses that caches print of the model they were last bound to.
std::string summary(const zelk_mr_app_model& m)
{
  std::ostringstream os;
  m.print_summary(os);
  // Only "Model address: " followed by digits is replaced. Summaries of two models at different
  // addresses can then be compared as strings.
  return std::regex_replace(os.str(), std::regex("Model address: [0-9]+"), "Model address: X");
}

std::string record(const zelk_mr_app_model& m)
{
  // Written through the base-class overload of vsl_b_write, the same path used for a model file,
  // but into a string.
  return zelk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, static_cast<const trov_mr_app_model_base&>(m)); });
}

//: The three parameter vectors of one example fitted on level 0.
struct fitted
{
  // The shape parameters, the texture parameters and the combined parameters of one fit.
  vnl_vector<double> b_s, b_t, c;
};

fitted fit_example(const zelk_mr_app_model& m)
{
  zelk_app_model_instance inst;
  // The fit always runs on the lowest level, whatever the model's level range.
  inst.set_model(m.level(m.min_level()));
  // reset before fit, so the result depends only on the model and the fixed example image and
  // shape.
  inst.reset();
  inst.fit(zelk_test_image(), zelk_test_shape(5.0, 10.0, 11.0));
  return {inst.shape_instance().params(), inst.texture_instance().params(), inst.params()};
}

void expect_linked(const zelk_mr_app_model& m)
{
  for (int L = m.min_level(); L <= m.max_level(); ++L)
    EXPECT_EQ(m.level(L).shape_model_ptr(), &m.shape_model().shapeModel(L)) << "level " << L;
  // The dynamic_cast on a reference throws if the level changer is not a
  // zelk_app_model_level_changer, which fails the test.
  const auto& lc = dynamic_cast<const zelk_app_model_level_changer&>(m.levelChanger());
  // With one shape model the appearance changer has no shape changer of its own. With per-level
  // shape models it must use the shape model's changer itself.
  if (m.shape_model().single_model())
    EXPECT_EQ(lc.shape_level_changer(), nullptr);
  else
    EXPECT_EQ(lc.shape_level_changer(), &m.shape_model().levelChanger());
}

//: The bytes of a base record whose three objects are absent.
std::string null_base_bytes()
{
  const std::string null_ptr = zelk_string_bytes("VSL_NULL_PTR");
  // A version byte, then three null-pointer markers in place of the base record's three objects.
  return zelk_bytes({0x81}) + null_ptr + null_ptr + null_ptr;
}

} // namespace

TEST_F(zelk_mr_app_model_test, model_file_round_trip_gives_same_summary_and_parameters)
{
  // Three levels sharing one shape model, with a name, so the name's part of the record is tested
  // too.
  const zelk_mr_app_model m = zelk_test_mr_model(3, false, "face model");
  ASSERT_TRUE(m.write_to_file("model.qmd"));

  zelk_mr_app_model back;
  {
    vsl_b_ifstream bfs("model.qmd");
    ASSERT_FALSE(!bfs);
    // Read through the base class, as vsl_b_read reads a model file.
    vsl_b_read(bfs, static_cast<trov_mr_app_model_base&>(back));
    ASSERT_FALSE(!bfs);
    // Nothing follows the record.
    EXPECT_EQ(bfs.is().peek(), std::char_traits<char>::eof());
  }
  EXPECT_EQ(back.name(), "face model");
  EXPECT_EQ(back.min_level(), 0);
  EXPECT_EQ(back.max_level(), 2);
  EXPECT_EQ(summary(back), summary(m));
  expect_linked(back);
  for (int L = 0; L <= 2; ++L)
    EXPECT_TRUE(back.level(L) == m.level(L));

  const fitted a = fit_example(m);
  const fitted b = fit_example(back);
  // Fitting the original and the read-back model to the same example gives bitwise equal
  // parameters. The read model holds the same numbers, not approximate ones.
  EXPECT_EQ(a.b_s, b.b_s);
  EXPECT_EQ(a.b_t, b.b_t);
  EXPECT_EQ(a.c, b.c);
  // The fixture's combined model has three parameters.
  EXPECT_EQ(a.c.size(), 3u);
}

TEST_F(zelk_mr_app_model_test, model_with_triangle_sampling_round_trips_through_a_file)
{
  zelk_mr_app_model m = zelk_test_mr_model(1, false, "triangles");
  const zelk_texture_model tm = zelk_test_triangle_texture_model();
  // More than four sample positions, so the triangle region holds real content to carry through
  // the file.
  ASSERT_GT(tm.region().n_pixels(), 4u);
  {
    zelk_app_model& level = m.level(0);
    std::unique_ptr<kesp_vector_model> c = zelk_test_combined_model(vnl_vector<double>(3, 1.0));
    // The level is reset with the model's own shape model, a 3-element combined model and two
    // shape weights of 2.0. Passing the model's own shape model keeps the level linked.
    level.set(m.shape_model().shapeModel(0), tm, *c, vnl_vector<double>(2, 2.0));
  }
  ASSERT_TRUE(m.write_to_file("triangles.qmd"));
  zelk_mr_app_model back;
  ASSERT_TRUE(back.read_from_file("triangles.qmd"));
  EXPECT_EQ(summary(back), summary(m));
  // The region keeps its class through the file.
  EXPECT_EQ(back.level(0).texture_model().region().is_a(), "zelk_triangles_to_sample");

  const fitted a = fit_example(m);
  const fitted b = fit_example(back);
  ASSERT_EQ(a.b_t.size(), 1u);
  // Exactly one texture parameter, and it is finite. A fit whose sampling produced NaN would fail
  // here.
  EXPECT_TRUE(std::isfinite(a.b_t[0]));
  EXPECT_EQ(a.b_s, b.b_s);
  EXPECT_EQ(a.b_t, b.b_t);
  EXPECT_EQ(a.c, b.c);
}

TEST_F(zelk_mr_app_model_test, per_level_shape_models_round_trip_with_linked_changers)
{
  zelk_mr_app_model m = zelk_test_mr_model(2, true);
  expect_linked(m);
  // The record of a model with per-level shape models.
  const std::string bytes = record(m);
  zelk_record_reader r(bytes);
  zelk_mr_app_model back;
  back.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  // The reader must stop exactly at the end of the record.
  EXPECT_TRUE(r.at_end());
  EXPECT_FALSE(back.shape_model().single_model());
  expect_linked(back);
  // Writing the read-back model gives the same bytes, so nothing is lost or added in the round
  // trip.
  EXPECT_EQ(record(back), bytes);
}

TEST_F(zelk_mr_app_model_test, empty_records_by_hand)
{
  // Version 2: base record, name "ab", an empty shape model, no levels.
  const std::string shape = zelk_bytes({0x81}) + null_base_bytes() + zelk_bytes({0x80, 0x80, 0x80, 0xFF});
  const std::string v2 = zelk_bytes({0x82}) + null_base_bytes() + zelk_bytes({0x82, 'a', 'b'}) + shape +
                         zelk_bytes({0x80});
  zelk_mr_app_model m;
  m.set_name("ab");
  // A fresh model that has only a name writes exactly this byte sequence.
  EXPECT_EQ(record(m), v2);
  // With no levels, max_level is -1.
  EXPECT_EQ(m.max_level(), -1);

  zelk_mr_app_model back;
  // A name is set first, so the test shows the read replaces it.
  back.set_name("old");
  zelk_record_reader r(v2);
  back.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back.name(), "ab");
  EXPECT_EQ(back.max_level(), -1);

  // Version 1 has no name: it reads with the name "".
  const std::string v1 = zelk_bytes({0x81}) + null_base_bytes() + shape + zelk_bytes({0x80});
  zelk_record_reader r1(v1);
  // back already holds "ab" from the read above. A version-1 read must clear it to "", not keep
  // it.
  back.b_read(r1.bfs());
  ASSERT_FALSE(!r1.bfs());
  EXPECT_TRUE(r1.at_end());
  EXPECT_EQ(back.name(), "");
}

TEST_F(zelk_mr_app_model_test, version_1_record_of_a_full_model_reads_with_empty_name)
{
  const zelk_mr_app_model m = zelk_test_mr_model(2, false, "named");
  // A version-1 record: the version-2 record without its name.
  const std::string v2 = record(m);
  // The base record alone, written on its own so its length can be used to find where the name
  // begins.
  const std::string base = zelk_record_bytes([&](vsl_b_ostream& bfs) { m.trov_mr_app_model_base::b_write(bfs); });
  const std::string name = zelk_string_bytes("named");
  // In v2 the name lies right after the version byte and the base record. This is checked before
  // those bytes are cut.
  ASSERT_EQ(v2.substr(1 + base.size(), name.size()), name);
  // Version byte 0x81, then the base record, then everything after the name.
  const std::string v1 = zelk_bytes({0x81}) + v2.substr(1, base.size()) + v2.substr(1 + base.size() + name.size());
  zelk_record_reader r(v1);
  zelk_mr_app_model back;
  back.set_name("x");
  back.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back.name(), "");
  EXPECT_EQ(back.max_level(), 1);
  // The full model's levels, and their links, come back from the version-1 record.
  expect_linked(back);
}

TEST_F(zelk_mr_app_model_test, level_count_is_written_unsigned)
{
  const zelk_mr_app_model m = zelk_test_mr_model(3, false, "");
  // Everything in the record before the level count: version, base record, one more byte, and the
  // shape model's record.
  const std::string head = zelk_bytes({0x82}) +
                           zelk_record_bytes([&](vsl_b_ostream& bfs) { m.trov_mr_app_model_base::b_write(bfs); }) +
                           zelk_bytes({0x80}) + zelk_record_bytes([&](vsl_b_ostream& bfs) { m.shape_model().b_write(bfs); });
  const std::string level = zelk_record_bytes([&](vsl_b_ostream& bfs) { m.level(0).b_write(bfs); });
  // The byte for a count of 3 levels, then three level records. The fixture's levels write equal
  // bytes, so the same level record is repeated.
  EXPECT_EQ(record(m), head + zelk_bytes({0x83}) + level + level + level);
}

TEST_F(zelk_mr_app_model_test, level_counts_from_64_read_back)
{
  // Counts 64 to 127 are one unsigned byte with bit 6 set (64 is 0xC0); they read back unchanged.
  zelk_mr_app_model m;
  // A shape model set up with one model. All 64 levels are then linked to shapeModel(0).
  m.shape_model().set(1);
  m.levels().resize(64);
  // resize leaves the new levels unlinked, so link_levels must run before the record is written.
  m.link_levels();
  const std::string bytes = record(m);
  const std::string head = zelk_bytes({0x82}) +
                           zelk_record_bytes([&](vsl_b_ostream& bfs) { m.trov_mr_app_model_base::b_write(bfs); }) +
                           zelk_bytes({0x80}) + zelk_record_bytes([&](vsl_b_ostream& bfs) { m.shape_model().b_write(bfs); });
  ASSERT_EQ(bytes.substr(0, head.size()), head);
  // The single count byte for 64, as the comment above says.
  EXPECT_EQ(static_cast<unsigned char>(bytes[head.size()]), 0xC0);

  zelk_record_reader r(bytes);
  zelk_mr_app_model back;
  back.b_read(r.bfs());
  ASSERT_FALSE(!r.bfs());
  EXPECT_EQ(back.max_level(), 63);
  // The last level, 63, is linked to the one shape model after the read.
  EXPECT_EQ(back.level(63).shape_model_ptr(), &back.shape_model().shapeModel(0));
}

TEST_F(zelk_mr_app_model_test, clone_and_assignment_relink_to_their_own_shape_models)
{
  for (bool per_level : {false, true})
  {
    SCOPED_TRACE(per_level ? "per-level shape models" : "one shape model");
    zelk_mr_app_model m = zelk_test_mr_model(2, per_level);
    // clone returns a base pointer, owned at once by a unique_ptr.
    std::unique_ptr<trov_mr_app_model_base> c(m.clone());
    const auto& copy = dynamic_cast<const zelk_mr_app_model&>(*c);
    expect_linked(copy);
    // The clone holds a shape model of its own, not the source's.
    EXPECT_NE(&copy.shape_model().shapeModel(0), &m.shape_model().shapeModel(0));
    EXPECT_EQ(summary(copy), summary(m));

    zelk_mr_app_model assigned;
    assigned = m;
    expect_linked(assigned);
    // Assignment also relinks. The assigned model's level 1 points into the assigned model, not
    // into m.
    EXPECT_NE(assigned.level(1).shape_model_ptr(), m.level(1).shape_model_ptr());

    // The copy stays usable after the source is gone.
    zelk_mr_app_model* source = new zelk_mr_app_model(m);
    zelk_mr_app_model survivor(*source);
    delete source;
    // The copy still fits after its source is deleted, and gives the same combined parameters as
    // m. A level left pointing at the source's shape model would read freed memory here.
    const fitted a = fit_example(survivor);
    const fitted b = fit_example(m);
    EXPECT_EQ(a.c, b.c);
  }
}

TEST_F(zelk_mr_app_model_test, set_allow_mean_changes_reaches_the_working_changer)
{
  zelk_mr_app_model single = zelk_test_mr_model(2, false);
  // With one shape model the flag lands on the appearance level changer itself.
  single.set_allow_mean_changes(true);
  EXPECT_TRUE(dynamic_cast<const zelk_app_model_level_changer&>(single.levelChanger()).allow_mean_changes());

  zelk_mr_app_model per_level = zelk_test_mr_model(2, true);
  per_level.set_allow_mean_changes(true);
  // With per-level shape models the appearance changer's own flag stays false. The flag goes to
  // the shape model's changer, as its summary shows below.
  EXPECT_FALSE(dynamic_cast<const zelk_app_model_level_changer&>(per_level.levelChanger()).allow_mean_changes());
  std::ostringstream os;
  per_level.shape_model().levelChanger().print_summary(os);
  EXPECT_NE(os.str().find("Changes to mean allowed."), std::string::npos);
}

TEST_F(zelk_mr_app_model_test, truncated_model_file_gives_a_bad_stream)
{
  const zelk_mr_app_model m = zelk_test_mr_model(2, true, "whole");
  const std::string bytes = record(m);
  // Every proper prefix, from the empty string to the record less its last byte.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
  {
    zelk_record_reader r(bytes.substr(0, cut));
    // A one-level model named "before". Every failed read must leave both its name and its level
    // count as they were.
    zelk_mr_app_model back = zelk_test_mr_model(1, false, "before");
    back.b_read(r.bfs());
    EXPECT_TRUE(!r.bfs()) << "cut at " << cut;
    EXPECT_EQ(back.name(), "before") << "cut at " << cut;
    EXPECT_EQ(back.max_level(), 0) << "cut at " << cut;
  }

  // The same through a file on disk.
  {
    std::ofstream f("truncated.qmd", std::ios::binary);
    // A file with the stream header followed by only half the record.
    const std::string whole = zelk_stream_header() + bytes;
    f.write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  }
  zelk_mr_app_model back;
  vsl_b_ifstream bfs("truncated.qmd");
  ASSERT_FALSE(!bfs);
  // The read through the base class must also fail, and back keeps its default of no levels.
  vsl_b_read(bfs, static_cast<trov_mr_app_model_base&>(back));
  EXPECT_TRUE(!bfs);
  EXPECT_EQ(back.max_level(), -1);
  // read_from_file reports the same truncation as false.
  EXPECT_FALSE(back.read_from_file("truncated.qmd"));
}

TEST_F(zelk_mr_app_model_test, absurd_or_inconsistent_records_are_refused)
{
  const zelk_mr_app_model empty;
  // The record of an empty model, whose last byte is the level count.
  const std::string empty_bytes = record(empty); // ends with the level count 0x80
  ASSERT_EQ(static_cast<unsigned char>(empty_bytes.back()), 0x80);
  // Everything before the level count. Different count bytes are appended to it below.
  const std::string head = empty_bytes.substr(0, empty_bytes.size() - 1);

  zelk_mr_app_model too_many_for_the_stream;
  zelk_mr_app_model two_per_level_shapes = zelk_test_mr_model(2, true);
  zelk_mr_app_model three_levels = two_per_level_shapes;
  // A copy of level 0 is added as a third level, but the shape model still has only two models.
  three_levels.levels().push_back(three_levels.levels()[0]); // no third shape model
  zelk_mr_app_model short_weights = zelk_test_mr_model(2, false);
  // Level 1 is given one shape weight, while its shape model has two parameters.
  short_weights.levels()[1].set(short_weights.shape_model().shapeModel(1), short_weights.levels()[1].model(),
                                vnl_vector<double>(1, 2.0));
  zelk_mr_app_model wrong_changer = zelk_test_mr_model(2, true);
  // A level changer of a class the appearance model does not accept. Its record is written as it
  // is.
  wrong_changer.setLevelChanger(trov_smi_level_changer());
  zelk_mr_app_model wrong_combined = zelk_test_mr_model(1, false);
  {
    std::unique_ptr<kesp_vector_model> c = zelk_test_combined_model(vnl_vector<double>(4, 1.0));
    // A combined model of 4 elements, which the level's other parts do not match.
    wrong_combined.levels()[0].set(wrong_combined.shape_model().shapeModel(0), *c, vnl_vector<double>(2, 2.0));
  }

  struct row
  {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const row rows[] = {
    {"2000 levels", head + zelk_bytes({0x50, 0x8F}), "claims 2000 levels"},
    // A count within the limit but beyond what follows fails on reading the missing levels.
    {"100 levels in an empty stream", head + zelk_bytes({0xE4}), nullptr},
    {"more levels than shape models", record(three_levels), "3 levels, its shape model 2 shape models"},
    {"short shape weights", record(short_weights), "Level 1: 1 shape weights for 2 shape parameters"},
    {"combined model of another size", record(wrong_combined), "the combined model has vectors of 4 elements"},
    {"level changer of another class", record(wrong_changer), "trov_smi_level_changer, not a zelk_app_model_level_changer"},
  };
  for (const row& c : rows)
  {
    SCOPED_TRACE(c.name);
    zelk_record_reader r(c.bytes);
    // Each read goes into a one-level model named "kept". A refused record must leave it whole:
    // name, levels and links.
    zelk_mr_app_model back = zelk_test_mr_model(1, false, "kept");
    ::testing::internal::CaptureStderr();
    back.b_read(r.bfs());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!r.bfs());
    if (c.message)
    {
      EXPECT_NE(err.find("I/O ERROR: zelk_mr_app_model::b_read"), std::string::npos) << err;
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(back.name(), "kept");
    EXPECT_EQ(back.max_level(), 0);
    expect_linked(back);
  }
}

TEST_F(zelk_mr_app_model_test, summary_lines)
{
  const zelk_mr_app_model m = zelk_test_mr_model(2, false, "unprinted name");
  const std::string s = summary(m);
  // The summary begins with a newline.
  EXPECT_EQ(s.substr(0, 1), "\n");
  EXPECT_NE(s.find("\ntrov_mr_shape_model: "), std::string::npos);
  EXPECT_NE(s.find("\nLevel Range: 0..1\n"), std::string::npos);
  EXPECT_NE(s.find("\nLevel 0) : zelk_app_model: "), std::string::npos);
  EXPECT_NE(s.find("\nLevel 1) : zelk_app_model: "), std::string::npos);
  // The summary leaves the model's name out.
  EXPECT_EQ(s.find("unprinted"), std::string::npos); // the name is not printed
  std::ostringstream os;
  os << static_cast<const trov_mr_app_model_base&>(m);
  // The stream operator prints the class name first.
  EXPECT_EQ(os.str().substr(0, 19), "zelk_mr_app_model: ");
}

TEST_F(zelk_mr_app_model_test, points_pyramid_builder_comes_from_the_shape_model)
{
  const zelk_mr_app_model m = zelk_test_mr_model(2, true);
  // The points pyramid builder comes from the shape model, which here uses the fixture's levels
  // points builder.
  EXPECT_EQ(m.pointsPyrBuilder().is_a(), "zelk_test_levels_points_builder");
}

using zelk_mr_app_model_death = zelk_mr_app_model_test;

TEST_F(zelk_mr_app_model_test, unknown_version_is_reported_and_leaves_the_model)
{
  zelk_mr_app_model m = zelk_test_mr_model(2, true);
  const std::string before = zelk_record_bytes([&](vsl_b_ostream& bfs) { m.b_write(bfs); });
  std::string v3 = before;
  // Only the version byte is changed, to 3.
  v3[0] = char(0x83);
  bool bad = false;
  EXPECT_EQ(zelk_read_reporting(v3, [&](vsl_b_istream& is) { m.b_read(is); }, bad),
            "zelk_mr_app_model::b_read() Unexpected version number 3\n");
  EXPECT_TRUE(bad);
  // After the refused read, the model writes the same bytes as before it.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& bfs) { m.b_write(bfs); }), before);
}

TEST_F(zelk_mr_app_model_death, misuse)
{
  // Asking an empty model for level 0 aborts with the range message.
  EXPECT_DEATH(zelk_mr_app_model().level(0), "zelk_mr_app_model::level\\(\\) Level 0 is not in the range 0..-1");
  EXPECT_DEATH(
    {
      zelk_mr_app_model m = zelk_test_mr_model(2, true);
      m.setLevelChanger(trov_smi_level_changer());
      m.link_levels();
    },
    "zelk_mr_app_model::link_level_changers\\(\\) The level changer is a trov_smi_level_changer");
  // A shape model given a level changer that link_level_changers cannot use. The abort comes from
  // the base class, which reports no level changer.
  EXPECT_DEATH(
    {
      zelk_mr_app_model m;
      m.shape_model().set(2, fenk_gaussian_pyramid_builder_2d<vxl_byte>(), zelk_test_levels_points_builder(),
                          trov_smi_level_changer());
      m.link_level_changers();
    },
    "trov_mr_app_model_base::levelChanger\\(\\) No level changer specified.");
}
