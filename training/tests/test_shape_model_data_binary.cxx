// The binary record of a training-set description: bytes written by hand, every version read,
// round trips, the path variable, unknown versions and damaged streams.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <trov_shape_model_data.h>
#include <vsl/vsl_binary_io.h>
#include "training_test_util.h"

using training_test::bytes;
using training_test::scoped_env;

namespace
{
typedef std::vector<std::string> strings;

//: The record of the given version for the values of sample_description().
std::string record(int version, const std::string& model_dir = "/models/")
{
  // Each chained call appends one field in the order b_read consumes them, so the unconditional
  // part is the whole version 1 record and each later block is appended only from the version that
  // introduced it.
  bytes r;
  r.sint(version).str("faces").str(model_dir).str("face").str("/images/").str("/points/");
  r.modes(2, 30, 0.9).modes(1, 7, 0.5).modes(3, 9, 0.99);
  r.list({"a.pts", "b.pts"}).list({"a.png", "b.png"});
  r.str("png").sint(3000).str("RGB").str("AlignSimilarity2D").str("sampler").str("AlignLinear1D");
  r.str("EqualVar").str("GaussByte").sint(5).sint(3).sint(4).sint(1).sint(0).sint(300).dbl(1.5);
  r.flag(true).flag(false);
  // id_code is placed right after the two flags although it arrived in version 4, so record(4)
  // differs from record(3) in the middle: after the flags it holds X17, then profiles, pca+haar1d,
  // flipper and its list.
  if (version >= 4)
    r.str("X17");
  if (version >= 2)
    r.str("profiles").str("pca+haar1d");
  if (version >= 3)
    r.str("flipper").list({"1", "x"});
  if (version >= 5)
    r.str("face.tri").flag(true);
  if (version >= 6)
    r.str("Scaled");
  if (version >= 7)
    r.str("keys");
  if (version >= 8)
    r.str("kesp_no_limits");
  return r.b;
}

// Sets each field to the value record() writes for it, so that record(8) is exactly its serialised
// form, as bytes_of_version_8 checks.
trov_shape_model_data sample_description()
{
  trov_shape_model_data d;
  d.set_model_name("faces");
  d.set_model_dir("/models/");
  d.set_parts_file("face");
  d.set_image_dir("/images/");
  d.set_points_dir("/points/");
  kesp_n_modes m;
  m.set(2, 30, 0.9);
  d.set_shape_modes(m);
  m.set(1, 7, 0.5);
  d.set_tex_modes(m);
  m.set(3, 9, 0.99);
  d.set_combined_modes(m);
  d.files({"a.pts", "b.pts"}, {"a.png", "b.png"});
  d.set_image_format("png");
  d.set_n_pixels(3000);
  d.set_colour("RGB");
  d.set_shape_aligner("AlignSimilarity2D");
  d.set_tex_sampler("sampler");
  d.set_tex_aligner("AlignLinear1D");
  d.set_shape_wts("EqualVar");
  d.set_pyr_builder("GaussByte");
  d.set_max_im_pyr_levels(5);
  d.set_g_in_len(3);
  d.set_g_out_len(4);
  d.set_g_width(1);
  d.set_min_level(0);
  d.set_max_level(300);
  d.set_sample_int(1.5);
  d.set_use_grad(true);
  d.set_norm_grey(false);
  d.set_id_code("X17");
  d.set_point_finder("profiles");
  d.set_tex_model("pca+haar1d");
  d.set_shape_variant_maker("flipper");
  d.set_shape_variant_args({"1", "x"});
  d.set_tri_file("face.tri");
  d.set_restrict_points_to_parts(true);
  d.set_points_pyr_builder("Scaled");
  d.set_key_point_list("keys");
  d.set_params_limiter("kesp_no_limits");
  return d;
}

std::string written(const trov_shape_model_data& d)
{
  std::ostringstream os;
  {
    // The inner scope ends the stream object before os.str() is read; substr then drops the stream
    // header so the result compares directly with record(), which carries none.
    vsl_b_ostream bfs(&os);
    EXPECT_TRUE(d.b_write(bfs));
  }
  return os.str().substr(vsl_b_ostream::header_length);
}

//: Reads a record (the stream header is added) into d; returns b_read's result.
bool read_record(const std::string& rec, trov_shape_model_data& d)
{
  std::ostringstream header;
  {
    // A stream constructed over an empty string stream leaves just the header; prepending it lets
    // b_read start at the version number as it would in a real file.
    vsl_b_ostream bfs(&header);
  }
  std::istringstream is(header.str() + rec);
  vsl_b_istream bfs(&is);
  return d.b_read(bfs);
}

TEST(shape_model_data_binary, bytes_of_version_8)
{
  // With TSFPATH unset the directories are written exactly as stored, with no $(TSFPATH)
  // substitution, so the bytes match record(8).
  scoped_env env("TSFPATH", nullptr);
  EXPECT_EQ(record(8), written(sample_description()));
  // A default description, field by field.
  bytes r;
  r.sint(8).str("").str("").str("").str("").str("");
  r.modes(0, 999, 0.95).modes(0, 999, 0.95).modes(0, 999, 0.95);
  // Raw bytes stand where record() writes the two example lists with list().
  r.raw(0x82).raw(0x80).raw(0x82).raw(0x80);
  r.str("").sint(3000).str("Grey").str("AlignEuclid2D").str("zelk_triangle_sampler<vxl_byte>");
  r.str("AlignLinear1D").str("EqualVar").str("GaussByte").sint(5).sint(3).sint(3).sint(1).sint(0).sint(4);
  r.dbl(1.0).flag(true).flag(true).str("").str("local_models").str("pca").str("-").list({});
  // The version 2 to 8 fields at their defaults: empty id_code, local_models, pca, variant maker
  // "-" with no arguments, empty tri_file, false restriction, Same, empty key list and the limiter
  // text in block form.
  r.str("").flag(false).str("Same").str("").str("kesp_box_limits\n{\n  sd_limits: 3\n}");
  EXPECT_EQ(r.b, written(trov_shape_model_data()));
}

class binary_versions : public testing::TestWithParam<int>
{
};

TEST_P(binary_versions, read_fills_what_the_version_lacks)
{
  const int v = GetParam();
  trov_shape_model_data d;
  // Non-default starting values show what b_read does with a field the version lacks: below
  // version 5 tri_file keeps "before", while id_code and key_point_list are reset to empty rather
  // than keeping "old".
  d.set_tri_file("before");
  d.set_id_code("old");
  d.set_key_point_list("old");
  ASSERT_TRUE(read_record(record(v), d));

  trov_shape_model_data expected = sample_description();
  if (v < 4)
    expected.set_id_code("");
  if (v < 2) {
    expected.set_point_finder("");
    expected.set_tex_model("");
  }
  if (v < 3) {
    expected.set_shape_variant_maker("-");
    expected.set_shape_variant_args({});
  }
  if (v < 5) {
    expected.set_tri_file("before");
    expected.set_restrict_points_to_parts(false);
  }
  if (v < 6)
    expected.set_points_pyr_builder("Same");
  if (v < 7)
    expected.set_key_point_list("");
  if (v < 8)
    expected.set_params_limiter(trov_shape_model_data::default_params_limiter());

  // operator== does not compare id_code, tri_file, restrict_points_to_parts, points_pyr_builder or
  // shape_variant_args, so those are checked one by one.
  EXPECT_EQ(expected, d);
  EXPECT_EQ(expected.id_code(), d.id_code());
  EXPECT_EQ(expected.tri_file(), d.tri_file());
  EXPECT_EQ(expected.restrict_points_to_parts(), d.restrict_points_to_parts());
  EXPECT_EQ(expected.points_pyr_builder(), d.points_pyr_builder());
  EXPECT_EQ(expected.shape_variant_args(), d.shape_variant_args());
}

// Range excludes its upper bound, so versions 1 to 8 run.
INSTANTIATE_TEST_SUITE_P(all, binary_versions, testing::Range(1, 9));

TEST(shape_model_data_binary, round_trip_with_the_path_variable)
{
  // With TSFPATH at /data/, the writer puts the token in place of the /data/ prefix of model_dir,
  // also writes image_dir in token form, and leaves points_dir, which lies outside, as given;
  // reading expands the token back.
  scoped_env env("TSFPATH", "/data/");
  trov_shape_model_data d = sample_description();
  d.set_model_dir("/data/models/");
  d.set_image_dir("$(TSFPATH)/images/");
  d.set_points_dir("/other/points/");
  const std::string rec = written(d);
  EXPECT_NE(std::string::npos, rec.find("$(TSFPATH)/models/"));
  EXPECT_NE(std::string::npos, rec.find("$(TSFPATH)/images/"));
  EXPECT_NE(std::string::npos, rec.find("/other/points/"));

  trov_shape_model_data back;
  ASSERT_TRUE(read_record(rec, back));
  EXPECT_EQ(d, back);
  EXPECT_EQ("/data/models/", back.model_dir());
  EXPECT_EQ("/data/images/", back.image_dir());
  EXPECT_EQ(d.tri_file(), back.tri_file());
  EXPECT_EQ(d.shape_variant_args(), back.shape_variant_args());

  // Through the free operators and a file.
  {
    // The scope closes the file before it is opened for reading; the free vsl_b_write and
    // vsl_b_read must give the same description as the member calls.
    vsl_b_ofstream bfs("description.bin");
    vsl_b_write(bfs, d);
  }
  trov_shape_model_data from_file;
  vsl_b_ifstream ifs("description.bin");
  vsl_b_read(ifs, from_file);
  EXPECT_EQ(d, from_file);
}

TEST(shape_model_data_binary, damaged_records_leave_the_description_as_it_was)
{
  scoped_env env("TSFPATH", nullptr);
  const std::string rec = record(8);
  const trov_shape_model_data before = trov_shape_model_data();
  // Every proper prefix of the record, from one byte up to one short of the full length, must make
  // b_read fail and leave d equal to a default description; stderr is captured only to keep the
  // messages out of the test output.
  for (std::size_t n = 1; n < rec.size(); ++n) {
    trov_shape_model_data d;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_record(rec.substr(0, n), d)) << n;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(before, d) << n;
  }
  // A list that claims more names than the stream holds.
  bytes r;
  r.sint(8).str("").str("").str("").str("").str("").modes(0, 999, 0.95).modes(0, 999, 0.95).modes(0, 999, 0.95);
  r.sint(2).uint(2000000000).raw(0x00).str("a");
  trov_shape_model_data d;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read_record(r.b, d));
  testing::internal::GetCapturedStderr();
  // The failure comes after the names and mode blocks in the stream, yet d must still equal a
  // default description.
  EXPECT_EQ(before, d);
}

TEST(shape_model_data_binary, lists_of_different_lengths_are_refused)
{
  bytes r;
  // A complete version 1 record apart from the unequal lists (two points files, one image file),
  // so the length check is the only thing that can fail; the message is compared whole and no
  // example may be stored.
  r.sint(1).str("").str("").str("").str("").str("").modes(0, 999, 0.95).modes(0, 999, 0.95).modes(0, 999, 0.95);
  r.list({"a.pts", "b.pts"}).list({"a.png"});
  r.str("").sint(3000).str("Grey").str("a").str("s").str("t").str("w").str("p").sint(5).sint(3).sint(3).sint(1);
  r.sint(0).sint(4).dbl(1.0).flag(true).flag(true);
  trov_shape_model_data d;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read_record(r.b, d));
  EXPECT_EQ("I/O ERROR: trov_shape_model_data::b_read(vsl_b_istream&)\n"
            "           Different number of image and point files in the record.\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(0u, d.n_examples());
  EXPECT_EQ(trov_shape_model_data(), d);
}

TEST(shape_model_data_binary, unknown_versions_are_reported_and_leave_the_description)
{
  for (int v : {0, 9, -1}) {
    trov_shape_model_data d;
    d.set_model_name("kept");
    d.add_example("a.png", "a.pts");
    const trov_shape_model_data before = d;
    std::string rec = record(8);
    // Only the first byte of v's encoding replaces the version at the start of record(8); the rest
    // of the record is left as it is.
    rec[0] = bytes().sint(v).b[0];
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_record(rec, d));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trov_shape_model_data::b_read() Unexpected version number: " + std::to_string(v) + "\n");
    // d held a name and an example before the read, so an unknown version must leave existing
    // fields alone rather than reset them to defaults.
    EXPECT_EQ(d, before);
  }
}
} // namespace
