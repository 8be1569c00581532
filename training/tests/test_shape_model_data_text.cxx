// Training-set descriptions in their text form: keys and defaults, comments, obsolete keys,
// malformed example lists, the path variable, the writer and write-then-read identity.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <trov_shape_model_data.h>
#include "training_test_util.h"

using training_test::read_file;
using training_test::scoped_env;
using training_test::write_file;

namespace
{
typedef std::vector<std::string> strings;

//: Writes text to case.tsf and loads it; the error stream is returned in err.
bool load_text(const std::string& text, trov_shape_model_data& d, std::string& err)
{
  // load adds .tsf to a name lacking it, so this opens case.tsf; stderr is captured for the whole
  // load so callers can match its messages.
  write_file("case.tsf", text);
  testing::internal::CaptureStderr();
  const bool ok = d.load("case");
  err = testing::internal::GetCapturedStderr();
  return ok;
}

struct text_case
{
  const char* name;
  const char* text;
  bool result;
  const char* err;  // expected part of the error stream ("" for none expected)
  // Runs after the load whether it succeeded or failed, so failing cases can check which values
  // were set before the parse stopped.
  std::function<void(const trov_shape_model_data&)> check;
};

// Lets gtest print a failing parameter by its case name instead of the struct's bytes.
void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }

class text_cases : public testing::TestWithParam<text_case>
{
};

TEST_P(text_cases, read)
{
  const text_case& c = GetParam();
  scoped_env env("TSFPATH", "C:\\data\\");
  trov_shape_model_data d;
  std::string err;
  EXPECT_EQ(c.result, load_text(c.text, d, err)) << err;
  // An empty expected text means stderr must be entirely empty; otherwise the expected text need
  // only occur somewhere in it.
  if (c.err[0] != '\0')
    EXPECT_NE(std::string::npos, err.find(c.err)) << err;
  else
    EXPECT_EQ("", err);
  c.check(d);
}

// Gives every key once. Partial mode blocks keep the defaults for what they omit: tex_modes names
// only max, so min stays 0 and prop 0.95; combined_modes gives prop before min and max stays 999.
// The commented example line is skipped, leaving a.pts and c.pts, both with a.jpg.
const char* const every_key =
  "model_name: faces\n"
  "model_dir: $(TSFPATH)\\faces\\models\\\n"
  "parts_file: face_parts\n"
  "tri_file: face.tri\n"
  "image_dir: /images/\n"
  "points_dir: pts\\dir\\\n"
  "shape_variant_maker: flipper { 1 2 x }\n"
  "shape_modes: { min: 2 max: 20 prop: 0.9 }\n"
  "tex_modes: { max: 30 }\n"
  "combined_modes: { prop: 0.99 min: 1 }\n"
  "params_limiter: kesp_prob_limits\n"
  "{\n"
  "  // a comment line inside the block\n"
  "  p_min: 0.01\n"
  "}\n"
  "n_pixels: 5000\n"
  "colour: RGB\n"
  "shape_aligner: AlignSimilarity2D\n"
  "tex_sampler: zelk_gradient_sampler<vxl_byte> { scale: 2 }\n"
  "tex_aligner: None\n"
  "tex_model: pca+haar1d\n"
  "point_finder: profiles\n"
  "restrict_points_to_parts: 1\n"
  "max_im_pyr_levels: 3\n"
  "shape_wts: EqualEffect\n"
  "training_set: {\n"
  "  a.pts : a.jpg\n"
  "  // b.pts : b.jpg\n"
  "  c.pts : a.jpg }\n"
  "g_in_len: 4\n"
  "g_out_len: 5\n"
  "g_width: 2\n"
  "sample_int: 0.5\n"
  "max_level: 3\n"
  "min_level: 1\n"
  "pyr_builder: GaussFloat\n"
  "points_pyr_builder: Scaled\n"
  "use_grad: 0\n"
  "norm_grey: 0\n"
  "image_format: png\n"
  "key_point_list: keys.txt\n"
  "id_code: X17\n";

void check_every_key(const trov_shape_model_data& d)
{
  EXPECT_EQ("faces", d.model_name());
  EXPECT_EQ("C:/data/faces/models/", d.model_dir());
  EXPECT_EQ("face_parts", d.parts_file());
  EXPECT_EQ("face.tri", d.tri_file());
  EXPECT_EQ("/images/", d.image_dir());
  // Backslashes become slashes even in a value with no $(TSFPATH) token.
  EXPECT_EQ("pts/dir/", d.points_dir());
  EXPECT_EQ("flipper", d.shape_variant_maker());
  EXPECT_EQ((strings{"1", "2", "x"}), d.shape_variant_args());
  EXPECT_EQ(2, d.shape_modes().min);
  EXPECT_EQ(20, d.shape_modes().max);
  EXPECT_DOUBLE_EQ(0.9, d.shape_modes().prop);
  EXPECT_EQ(0, d.tex_modes().min);
  EXPECT_EQ(30, d.tex_modes().max);
  EXPECT_DOUBLE_EQ(0.95, d.tex_modes().prop);
  EXPECT_EQ(1, d.combined_modes().min);
  EXPECT_EQ(999, d.combined_modes().max);
  EXPECT_DOUBLE_EQ(0.99, d.combined_modes().prop);
  // The stored limiter text loses the comment line that sat inside its block but keeps the other
  // lines as written.
  EXPECT_EQ("kesp_prob_limits\n{\n  p_min: 0.01\n}", d.params_limiter());
  EXPECT_EQ(5000, d.n_pixels());
  EXPECT_EQ("RGB", d.colour());
  EXPECT_EQ("AlignSimilarity2D", d.shape_aligner());
  EXPECT_EQ("zelk_gradient_sampler<vxl_byte> { scale: 2 }", d.tex_sampler());
  EXPECT_EQ("None", d.tex_aligner());
  EXPECT_EQ("pca+haar1d", d.tex_model());
  EXPECT_EQ("profiles", d.point_finder());
  EXPECT_TRUE(d.restrict_points_to_parts());
  EXPECT_EQ(3, d.max_im_pyr_levels());
  EXPECT_EQ("EqualEffect", d.shape_wts());
  EXPECT_EQ((strings{"a.pts", "c.pts"}), d.points_files());
  EXPECT_EQ((strings{"a.jpg", "a.jpg"}), d.image_files());
  EXPECT_EQ(4, d.g_in_len());
  EXPECT_EQ(5, d.g_out_len());
  EXPECT_EQ(2, d.g_width());
  EXPECT_DOUBLE_EQ(0.5, d.sample_int());
  EXPECT_EQ(3, d.max_level());
  EXPECT_EQ(1, d.min_level());
  EXPECT_EQ("GaussFloat", d.pyr_builder());
  EXPECT_EQ("Scaled", d.points_pyr_builder());
  EXPECT_FALSE(d.use_grad());
  EXPECT_FALSE(d.norm_grey());
  EXPECT_EQ("png", d.image_format());
  EXPECT_EQ("keys.txt", d.key_point_list());
  EXPECT_EQ("X17", d.id_code());
}

// The fields operator== does not compare are checked separately against their defaults.
void check_defaults(const trov_shape_model_data& d)
{
  EXPECT_EQ(trov_shape_model_data(), d);
  EXPECT_EQ("Same", d.points_pyr_builder());
  EXPECT_FALSE(d.restrict_points_to_parts());
  EXPECT_EQ("", d.id_code());
  EXPECT_EQ("", d.tri_file());
  EXPECT_TRUE(d.shape_variant_args().empty());
}

// Cases below without a check line of their own: a comment of about 300 characters must not hide
// the key after it; max_im_pyr_levels of 0 or -3 becomes 1; a flag is set by 2 and cleared by 0,
// -1 or -4; key_point_list "-" stores an empty name; a variant maker with no brace list fails but
// keeps its name, and an unclosed list keeps the words read so far.
const text_case cases[] = {
  {"every_key", every_key, true, "", check_every_key},
  {"empty_file", "", true, "", check_defaults},
  {"only_comments", "// one\n//two words\n   //note\n// last line without end", true, "", check_defaults},
  {"comment_longer_than_the_old_buffer",
   "// xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
   "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
   "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
   "n_pixels: 12\n",
   true, "", [](const trov_shape_model_data& d) { EXPECT_EQ(12, d.n_pixels()); }},
  {"last_value_wins", "n_pixels: 1 n_pixels: 2\ncolour: RGB colour: Grey", true, "",
   [](const trov_shape_model_data& d) {
     // Later values replace earlier ones, even with several keys on one line.
     EXPECT_EQ(2, d.n_pixels());
     EXPECT_EQ("Grey", d.colour());
   }},
  {"layers_are_levels", "min_layer: 2 max_layer: 6", true, "",
   [](const trov_shape_model_data& d) {
     // min_layer and max_layer are read into the level fields.
     EXPECT_EQ(2, d.min_level());
     EXPECT_EQ(6, d.max_level());
   }},
  {"max_im_pyr_levels_zero", "max_im_pyr_levels: 0", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ(1, d.max_im_pyr_levels()); }},
  {"max_im_pyr_levels_negative", "max_im_pyr_levels: -3", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ(1, d.max_im_pyr_levels()); }},
  {"restrict_two", "restrict_points_to_parts: 2", true, "",
   [](const trov_shape_model_data& d) { EXPECT_TRUE(d.restrict_points_to_parts()); }},
  {"restrict_minus_one_and_flags_zero", "restrict_points_to_parts: -1 use_grad: 0 norm_grey: -4", true, "",
   [](const trov_shape_model_data& d) {
     EXPECT_FALSE(d.restrict_points_to_parts());
     EXPECT_FALSE(d.use_grad());
     EXPECT_FALSE(d.norm_grey());
   }},
  {"key_point_list_dash", "key_point_list: -", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ("", d.key_point_list()); }},
  {"variant_maker_dash_empties_args", "shape_variant_maker: m { a } shape_variant_maker: -", true, "",
   [](const trov_shape_model_data& d) {
     // A dash as maker name clears the arguments given earlier by m { a }.
     EXPECT_EQ("-", d.shape_variant_maker());
     EXPECT_TRUE(d.shape_variant_args().empty());
   }},
  {"variant_maker_followed_by_label", "shape_variant_maker: flip n_pixels: 4", false,
   "trov_shape_model_data::read_string_list() Expecting {, got: n_pixels:",
   [](const trov_shape_model_data& d) { EXPECT_EQ("flip", d.shape_variant_maker()); }},
  {"variant_maker_list_not_closed", "shape_variant_maker: flip { a b", false,
   "trov_shape_model_data::read_string_list() Unable to find closing }",
   [](const trov_shape_model_data& d) { EXPECT_EQ((strings{"a", "b"}), d.shape_variant_args()); }},
  {"limiter_name_only", "params_limiter: kesp_no_limits\nn_pixels: 7", true, "",
   [](const trov_shape_model_data& d) {
     // With no block, the next line's key is read normally. In the next cases an empty {} after
     // the name is dropped, and a block after the limiter name is stored after a newline although
     // a space preceded it, while a tex_sampler block keeps the space it had.
     EXPECT_EQ("kesp_no_limits", d.params_limiter());
     EXPECT_EQ(7, d.n_pixels());
   }},
  {"limiter_empty_block", "params_limiter: kesp_no_limits {}", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ("kesp_no_limits", d.params_limiter()); }},
  {"limiter_with_block", "params_limiter: kesp_box_limits { sd_limits: 2 }", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ("kesp_box_limits\n{ sd_limits: 2 }", d.params_limiter()); }},
  {"sampler_with_block", "tex_sampler: s {\n  a: 1\n}", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ("s {\n  a: 1\n}", d.tex_sampler()); }},
  {"faulty_mode_braces", "shape_modes: [ min: 3 ]", false, "Expected `{`, got: `[`",
   [](const trov_shape_model_data& d) { EXPECT_EQ(0, d.shape_modes().min); }},
  {"faulty_mode_value", "n_pixels: 9 shape_modes: { min: x }\ncolour: RGB", false, "Unknown label `' in file case.tsf",
   [](const trov_shape_model_data& d) {
     // The load stops at the bad mode value: n_pixels, read before it, keeps 9, and colour, after
     // it, stays at its default Grey. Wrong braces likewise fail and leave shape_modes min at 0.
     EXPECT_EQ(9, d.n_pixels());
     EXPECT_EQ("Grey", d.colour());
   }},
  {"unknown_label", "n_pixels: 9\nbogus: 1 2 3\ncolour: RGB\n", false,
   "trov_shape_model_data::load :\nUnknown label `bogus:' in file case.tsf\nRest of line is :  1 2 3\n",
   [](const trov_shape_model_data& d) {
     // An unknown label stops the load too: later keys are not read and the rest of its line is
     // echoed. In the next two cases an unreadable number is reported as an empty unknown label,
     // and a number missing at the end of the file fails and leaves n_pixels at 3000.
     EXPECT_EQ(9, d.n_pixels());
     EXPECT_EQ("Grey", d.colour());
   }},
  {"number_not_readable", "n_pixels: 9 n_pixels: many\ncolour: RGB\n", false,
   "Unknown label `' in file case.tsf\nRest of line is : \n",
   [](const trov_shape_model_data& d) { EXPECT_EQ(9, d.n_pixels()); }},
  {"number_missing_at_end", "colour: RGB\nn_pixels:", false, "Value missing or unreadable at the end of file case.tsf",
   [](const trov_shape_model_data& d) { EXPECT_EQ(3000, d.n_pixels()); }},
  {"obsolete_keys",
   "min_modes: 3 max_modes: 4 amount_des: 0.9 align_control: { a b { c } n_pixels: 5 "
   "max_approx_error: 2 approx_dist_type: a b c measured_parts_file: p colour: RGB",
   true,
   "case.tsf : min_modes no longer used.\nUse shape_modes: option instead.\n"
   "case.tsf : max_modes no longer used.\nUse shape_modes: option instead.\n"
   "case.tsf : amount_des no longer used.\nUse shape_modes: option instead.\n"
   "case.tsf : align_control no longer used.\n"
   "case.tsf : max_approx_error no longer used.\n"
   "case.tsf : approx_dist_type no longer used.\n"
   "case.tsf : measured_parts_file no longer used\n",
   [](const trov_shape_model_data& d) {
     // Obsolete keys only warn and the load succeeds. The skipped align_control block ends at the
     // first }, so nested braces are not counted and n_pixels: 5 after it is still read;
     // measured_parts_file takes one value, so colour follows normally. In the next case an
     // align_control block that never closes runs to the end of the file and still succeeds.
     EXPECT_EQ(5, d.n_pixels());
     EXPECT_EQ("RGB", d.colour());
   }},
  {"align_control_to_end", "align_control: { never closed", true, "align_control no longer used.",
   check_defaults},
  {"examples_with_comments", "training_set:\n{\n  // skipped : x\n  //note : n.jpg\n  a : b\n}", true, "",
   [](const trov_shape_model_data& d) {
     // Inside training_set a lone // starts a comment to the end of the line, but //note is an
     // ordinary points file name, unlike at top level where only_comments treats //two as a
     // comment.
     EXPECT_EQ((strings{"//note", "a"}), d.points_files());
     EXPECT_EQ((strings{"n.jpg", "b"}), d.image_files());
   }},
  {"image_name_may_be_a_brace", "training_set: { a : } }", true, "",
   [](const trov_shape_model_data& d) {
     // After the colon the next word is taken as the image name even when it is }, and the
     // following } closes the list.
     EXPECT_EQ((strings{"a"}), d.points_files());
     EXPECT_EQ((strings{"}"}), d.image_files());
   }},
  {"backslashes_without_token", "image_dir: C:\\images\\faces\\", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ("C:/images/faces/", d.image_dir()); }},
  {"token_with_backslashes", "points_dir: $(TSFPATH)\\faces\\points\\", true, "",
   [](const trov_shape_model_data& d) { EXPECT_EQ("C:/data/faces/points/", d.points_dir()); }},
  // Empty word values, as the writer writes them: the next key is not taken as the value.
  {"empty_name_before_key", "model_name: \nmodel_dir: /m/\n", true, "",
   [](const trov_shape_model_data& d) {
     // The value's line is blank and the next word, on a later line, is a key, so the value stays
     // empty and model_dir is still read; compare key_as_value_on_same_line.
     EXPECT_EQ("", d.model_name());
     EXPECT_EQ("/m/", d.model_dir());
   }},
  {"empty_colour_before_comment", "colour:  // Alternatives: Grey,RGB,...\n// c\ntex_sampler: s\n", true, "",
   [](const trov_shape_model_data& d) {
     // A lone // on the value's line also leaves the value empty, and the rest of that line and
     // the following comment line are skipped.
     EXPECT_EQ("", d.colour());
     EXPECT_EQ("s", d.tex_sampler());
   }},
  {"empty_value_at_end", "n_pixels: 4\nid_code:", true, "",
   [](const trov_shape_model_data& d) {
     // At the end of the file an empty word value is accepted and the load succeeds, unlike a
     // missing number.
     EXPECT_EQ("", d.id_code());
     EXPECT_EQ(4, d.n_pixels());
   }},
  {"empty_variant_maker", "shape_variant_maker: \nshape_modes: { min: 1 }", true, "",
   [](const trov_shape_model_data& d) {
     // An empty maker name needs no brace list, so the mode block on the next line is read.
     EXPECT_EQ("", d.shape_variant_maker());
     EXPECT_EQ(1, d.shape_modes().min);
   }},
  {"empty_limiter", "params_limiter: \nn_pixels: 2", true, "",
   [](const trov_shape_model_data& d) {
     EXPECT_EQ("", d.params_limiter());
     EXPECT_EQ(2, d.n_pixels());
   }},
  {"network_directory", "image_dir: //server/share/\nmodel_name: m", true, "",
   [](const trov_shape_model_data& d) {
     // A value beginning with // is kept as a value; only a lone // or one in label position
     // starts a comment.
     EXPECT_EQ("//server/share/", d.image_dir());
     EXPECT_EQ("m", d.model_name());
   }},
  // Values on the next line still read as they always did.
  {"value_on_next_line", "model_name:\n\n  faces\nimage_format:\npng", true, "",
   [](const trov_shape_model_data& d) {
     // Blank lines before the value are skipped when the next word is not a key.
     EXPECT_EQ("faces", d.model_name());
     EXPECT_EQ("png", d.image_format());
   }},
  {"key_as_value_on_same_line", "model_name: parts_file:\nn_pixels: 3", true, "",
   [](const trov_shape_model_data& d) {
     // A word ending in : on the same line as the key is taken as its value, so parts_file stays
     // empty and n_pixels is read as the next key.
     EXPECT_EQ("parts_file:", d.model_name());
     EXPECT_EQ("", d.parts_file());
     EXPECT_EQ(3, d.n_pixels());
   }},
};

// Names each instantiated test after its case name.
INSTANTIATE_TEST_SUITE_P(descriptions, text_cases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<text_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(shape_model_data_text, token_without_variable_is_kept_with_a_message)
{
  // With TSFPATH unset the token is kept in the value, backslashes still become slashes, and the
  // load succeeds after one message.
  scoped_env env("TSFPATH", nullptr);
  trov_shape_model_data d;
  std::string err;
  EXPECT_TRUE(load_text("model_dir: $(TSFPATH)\\m\\", d, err));
  EXPECT_EQ("ERROR: No such environment variable TSFPATH\n", err);
  EXPECT_EQ("$(TSFPATH)/m/", d.model_dir());
}

TEST(shape_model_data_text, load_keeps_names_and_lists_that_the_file_does_not_give)
{
  trov_shape_model_data d;
  d.set_model_name("m");
  d.set_image_dir("/i/");
  d.files({"p"}, {"i"});
  d.set_n_pixels(1);
  std::string err;
  // A file without those keys leaves model_name, image_dir and the example list as they were, but
  // n_pixels returns to its default 3000.
  ASSERT_TRUE(load_text("// nothing\n", d, err));
  EXPECT_EQ("m", d.model_name());
  EXPECT_EQ("/i/", d.image_dir());
  EXPECT_EQ(1u, d.n_examples());
  EXPECT_EQ(3000, d.n_pixels());

  // An explicit empty list does empty the examples.
  ASSERT_TRUE(load_text("training_set: { }", d, err));
  EXPECT_EQ(0u, d.n_examples());
}

TEST(shape_model_data_text, long_words_are_read_whole)
{
  const std::string name(300, 'n');
  trov_shape_model_data d;
  std::string err;
  // Words of over 300 characters come back whole in both lists and as a name.
  ASSERT_TRUE(load_text("training_set: { " + name + ".pts : " + name + ".png }\nmodel_name: " + name, d, err));
  EXPECT_EQ((strings{name + ".pts"}), d.points_files());
  EXPECT_EQ((strings{name + ".png"}), d.image_files());
  EXPECT_EQ(name, d.model_name());
}

TEST(shape_model_data_text, a_long_unknown_label_is_echoed_cut_short)
{
  const std::string label(5000, 'q');
  trov_shape_model_data d;
  std::string err;
  // Both echoes are cut to 254 characters plus ...: the label shows 254 q, and the rest of the
  // line, whose first character is the space after the colon, shows that space and 253 r.
  EXPECT_FALSE(load_text(label + ": " + std::string(5000, 'r') + "\n", d, err));
  EXPECT_EQ(err, "trov_shape_model_data::load :\nUnknown label `" + std::string(254, 'q') + "...' in file case.tsf\n"
                 "Rest of line is :  " + std::string(253, 'r') + "...\n");
}

TEST(shape_model_data_text, only_a_regular_file_is_read)
{
  // special_files gives pairs of a description and a path; each path is renamed to end in .tsf so
  // load opens that path as given.
  for (const auto& f : training_test::special_files("description")) {
    const std::string name = f.second + ".tsf";
    std::rename(f.second.c_str(), name.c_str());
    trov_shape_model_data d;
    d.set_model_name("kept");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.load(name)) << f.first;  // returns at once: a FIFO is not waited on
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't read " + name + " : not a regular file\n") << f.first;
    // The name set beforehand survives the refusal.
    EXPECT_EQ(d.model_name(), "kept") << f.first;
  }
}

TEST(shape_model_data_text, a_directory_of_two_slashes_reads_back_as_written)
{
  // "\\server" style values with nothing after the pair: the stored "//" must not be written as
  // the word that opens a comment.
  trov_shape_model_data d;
  // Both spellings are stored as //; the writer must emit two backslashes so the reader does not
  // take the value for a comment opener.
  d.set_model_dir("\\\\");
  d.set_image_dir("//");
  d.set_points_dir("\\\\");
  EXPECT_EQ(d.model_dir(), "//");
  ASSERT_TRUE(d.save("slashes"));
  EXPECT_NE(read_file("slashes.tsf").find("model_dir: \\\\\n"), std::string::npos) << read_file("slashes.tsf");
  trov_shape_model_data back;
  ASSERT_TRUE(back.load("slashes"));
  EXPECT_EQ(back.model_dir(), "//");
  EXPECT_EQ(back.image_dir(), "//");
  EXPECT_EQ(back.points_dir(), "//");
  EXPECT_TRUE(back == d);
}

TEST(shape_model_data_text, file_name_suffix_rule)
{
  const struct
  {
    const char* given;
    const char* opened;
  } names[] = {{"faces", "faces.tsf"},        {"faces.tsf", "faces.tsf"}, {"FACES.TSF", "FACES.TSF"},
               {"faces.Tsf", "faces.Tsf.tsf"}, {".tsf", ".tsf.tsf"},       {"a.tsfx", "a.tsfx.tsf"}};
  for (const auto& n : names) {
    // The suffix is added unless the name already ends in .tsf or .TSF after at least one other
    // character: mixed case .Tsf, a bare .tsf and .tsfx all get .tsf appended.
    EXPECT_EQ(n.opened, trov_shape_model_data::tsf_file_name(n.given)) << n.given;
    trov_shape_model_data d;
    d.set_n_pixels(77);
    // save and load apply the same rule, so the file appears under the opened name and reads back
    // n_pixels 77.
    ASSERT_TRUE(d.save(n.given));
    EXPECT_NE("", read_file(n.opened)) << n.given;
    trov_shape_model_data e;
    ASSERT_TRUE(e.load(n.given));
    EXPECT_EQ(77, e.n_pixels());
  }
}

TEST(shape_model_data_text, missing_file)
{
  trov_shape_model_data d;
  d.set_n_pixels(5);
  d.set_model_name("kept");
  testing::internal::CaptureStderr();
  // The missing file still resets n_pixels from 5 to 3000 while model_name stays; save into a
  // directory that does not exist returns false.
  EXPECT_FALSE(d.load("no/such/file"));
  EXPECT_EQ("Couldn't open no/such/file.tsf\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(3000, d.n_pixels());
  EXPECT_EQ("kept", d.model_name());
  EXPECT_FALSE(d.save("no/such/dir/x"));
}

// ---------------------------------------------------------------------------------------------
// Malformed example lists fail the load with the parse error, and the lists stay as they were.

TEST(shape_model_data_text, malformed_example_lists_fail_the_load)
{
  const std::string parse_error = "trov_shape_model_data::load : Parse error in bad.tsf\n";
  const struct
  {
    const char* text;
    std::string message;
  } bad[] = {
    {"training_set: a.pts : a.jpg", parse_error + "Expect { after training_set: (Character was :`a'\n"},
    {"training_set: x", parse_error + "Expect { after training_set: (Character was :`x'\n"},
    {"training_set:", parse_error + "Expect { after training_set: (Character was :`'\n"},
    {"training_set: { a.pts: b.jpg }", parse_error + " expect ':' after point file name a.pts: obtained 'b.jpg'\n"},
    {"training_set: { a.pts b.jpg }", parse_error + " expect ':' after point file name a.pts obtained 'b.jpg'\n"},
    {"training_set: { a.pts : b.jpg", parse_error + " expect ':' after point file name  obtained ''\n"},
    {"training_set: { a.pts : b.jpg // c.pts : d.jpg", parse_error + " expect ':' after point file name  obtained ''\n"},
  };
  // Each text fails at the example list; the message is compared whole and both lists keep the
  // single pair added before the load. An unclosed list, with or without a trailing comment,
  // reaches the end of the file and reports empty names.
  for (const auto& b : bad) {
    write_file("bad.tsf", b.text);
    trov_shape_model_data d;
    d.add_example("kept.png", "kept.pts");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.load("bad")) << b.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), b.message) << b.text;
    EXPECT_EQ(d.points_files(), std::vector<std::string>{"kept.pts"}) << b.text;
    EXPECT_EQ(d.image_files(), std::vector<std::string>{"kept.png"}) << b.text;
  }
}

TEST(shape_model_data_text_death, files_of_different_lengths)
{
  trov_shape_model_data d;
  // Unlike b_read, which reports unequal lists and returns false, files() ends the process with
  // this message.
  EXPECT_DEATH(d.files({"a", "b"}, {"c"}),
               "trov_shape_model_data::files - Different number of image and point files specified.");
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(shape_model_data_text, writer_text)
{
  // With TSFPATH unset the directories are written as stored. parts_file, tri_file, image_format,
  // key_point_list and id_code are empty, and their lines are absent, as the next test shows by
  // setting them.
  scoped_env env("TSFPATH", nullptr);
  trov_shape_model_data d;
  d.set_model_name("faces");
  d.set_model_dir("/m/");
  d.set_image_dir("/i/");
  d.set_points_dir("/p/");
  d.add_example("a.jpg", "a.pts");
  d.add_example("b.jpg", "b.pts");
  std::ostringstream os;
  os << d;
  // sample_int 1.0 is printed as 1, and restrict_points_to_parts is written even at its default 0.
  EXPECT_EQ("// Shape Model Data\n"
            "model_name: faces\n"
            "model_dir: /m/\n"
            "image_dir: /i/\n"
            "points_dir: /p/\n"
            "// Alternatives: radial,quellar,sunras,bmp \n"
            "// shape_aligner can be None, AlignCoG2D, AlignEuclid2D, ...\n"
            "shape_aligner: AlignEuclid2D\n"
            "shape_variant_maker: -\n"
            "shape_modes:  { min: 0 max: 999 prop: 0.95 } \n"
            "tex_modes:  { min: 0 max: 999 prop: 0.95 } \n"
            "combined_modes:  { min: 0 max: 999 prop: 0.95 } \n"
            "params_limiter: kesp_box_limits\n"
            "{\n"
            "  sd_limits: 3\n"
            "}\n"
            "n_pixels: 3000\n"
            "colour: Grey // Alternatives: Grey,RGB,...\n"
            "// Texture Sampler can be tri_raw, tri_edge...\n"
            "tex_sampler: zelk_triangle_sampler<vxl_byte>\n"
            "// tex_aligner can be None, AlignLinear1D, ...\n"
            "tex_aligner: AlignLinear1D\n"
            "// shape_wts define how to compute relative scaling of shape & tex.\n"
            "// shape_wts can be `EqualVar', `EqualEffect',...\n"
            "shape_wts: EqualVar\n"
            "// point_finder defines point finder used for ASM search\n"
            "point_finder: local_models\n"
            "// tex_model defines type of model to represent texture statistics, eg: pca, pca+haar1d\n"
            "tex_model: pca\n"
            "// Image Pyramid Builder can be gauss_byte, gauss_float, grad_float ...\n"
            "pyr_builder: GaussByte\n"
            "points_pyr_builder: Same\n"
            "max_im_pyr_levels: 5\n"
            "\n"
            "// Levels of multi-res model to build :\n"
            "min_level: 0\n"
            "max_level: 4\n"
            "\n"
            "// For ASM profile models : \n"
            "g_in_len: 3\n"
            "g_out_len: 3\n"
            "g_width: 1\n"
            "sample_int: 1\n"
            "use_grad: 1\n"
            "norm_grey: 1\n"
            "restrict_points_to_parts: 0\n"
            "\n"
            "// Details of points : images\n"
            "training_set:\n"
            "{\n"
            "  a.pts : a.jpg\n"
            "  b.pts : b.jpg\n"
            "}\n",
            os.str());
}

TEST(shape_model_data_text, writer_optional_lines_and_variant_args)
{
  scoped_env env("TSFPATH", nullptr);
  trov_shape_model_data d;
  d.set_parts_file("pp");
  d.set_tri_file("tt");
  d.set_image_format("png");
  d.set_key_point_list("kk");
  d.set_id_code("ii");
  d.set_shape_variant_maker("flip");
  d.set_shape_variant_args({"a", "b"});
  d.set_restrict_points_to_parts(true);
  std::ostringstream os;
  d.write(os);
  const std::string s = os.str();
  // Each optional line has a fixed place: parts_file and tri_file after model_dir, image_format
  // after the image alternatives comment, key_point_list after max_im_pyr_levels, id_code between
  // norm_grey and restrict_points_to_parts. The variant arguments are written as { a b  }, a space
  // after each word and one more before the brace.
  EXPECT_NE(std::string::npos, s.find("model_dir: \nparts_file: pp\ntri_file: tt\nimage_dir: "));
  EXPECT_NE(std::string::npos, s.find("sunras,bmp \nimage_format: png\n// shape_aligner"));
  EXPECT_NE(std::string::npos, s.find("shape_variant_maker: flip { a b  }\n"));
  EXPECT_NE(std::string::npos, s.find("max_im_pyr_levels: 5\nkey_point_list: kk\n\n"));
  EXPECT_NE(std::string::npos, s.find("norm_grey: 1\nid_code: ii\nrestrict_points_to_parts: 1\n"));
}

TEST(shape_model_data_text, path_variable_on_writing)
{
  trov_shape_model_data d;
  {
    scoped_env env("TSFPATH", "C:\\data\\");
    // The setter already expands the token and turns backslashes into slashes, as model_dir()
    // shows; on writing, both it and image_dir, given as the expanded path, are contracted to the
    // token, while points_dir outside C:/data/ stays as given.
    d.set_model_dir("$(TSFPATH)\\faces\\models\\");
    d.set_image_dir("C:\\data\\faces\\images\\");
    d.set_points_dir("/elsewhere/points/");
    EXPECT_EQ("C:/data/faces/models/", d.model_dir());
    std::ostringstream os;
    d.write(os);
    EXPECT_NE(std::string::npos, os.str().find("model_dir: $(TSFPATH)/faces/models/\n"));
    EXPECT_NE(std::string::npos, os.str().find("image_dir: $(TSFPATH)/faces/images/\n"));
    EXPECT_NE(std::string::npos, os.str().find("points_dir: /elsewhere/points/\n"));
    // The value must prefix a whole directory name.
    EXPECT_EQ("C:/database/", trov_shape_model_data::contract_path_variable("C:/database/"));
    EXPECT_EQ("$(TSFPATH)/", trov_shape_model_data::contract_path_variable("C:\\data\\"));
  }
  {
    scoped_env env("TSFPATH", nullptr);
    std::ostringstream os;
    d.write(os);
    EXPECT_NE(std::string::npos, os.str().find("model_dir: C:/data/faces/models/\n"));
    // Unset: the expanded path is written as stored, and contract_path_variable leaves even
    // backslashes unchanged.
    EXPECT_EQ("a\\b\\", trov_shape_model_data::contract_path_variable("a\\b\\"));
  }
  {
    scoped_env env("TSFPATH", "");
    // An empty value expands the token to nothing and is never used to contract.
    EXPECT_EQ("/faces/", trov_shape_model_data::expand_path_variable("$(TSFPATH)/faces/"));
    EXPECT_EQ("/faces/", trov_shape_model_data::contract_path_variable("/faces/"));
  }
  {
    // A value without a trailing slash still contracts /data/x/ to $(TSFPATH)/x/; empty input
    // stays empty both ways.
    scoped_env env("TSFPATH", "/data");
    EXPECT_EQ("/data/x/", trov_shape_model_data::expand_path_variable("$(TSFPATH)/x/"));
    EXPECT_EQ("$(TSFPATH)/x/", trov_shape_model_data::contract_path_variable("/data/x/"));
    EXPECT_EQ("", trov_shape_model_data::expand_path_variable(""));
    EXPECT_EQ("", trov_shape_model_data::contract_path_variable(""));
  }
}

// ---------------------------------------------------------------------------------------------
// Write, then read back

//: Every field away from its default.
trov_shape_model_data full_description()
{
  // Every field differs from its default. The long fractions 0.987654321 and 0.123456789 check
  // that the writer keeps enough digits, since expect_same compares prop and sample_int exactly.
  // points_dir starts with two backslashes, which the setter stores as slashes.
  trov_shape_model_data d;
  d.set_model_name("faces");
  d.set_model_dir("/data/models/");
  d.set_parts_file("face");
  d.set_tri_file("face.tri");
  d.set_image_dir("/data/images/");
  d.set_points_dir("\\\\server\\points\\");
  kesp_n_modes m;
  m.set(2, 30, 0.987654321);
  d.set_shape_modes(m);
  m.set(1, 7, 0.5);
  d.set_tex_modes(m);
  m.set(3, 9, 0.9);
  d.set_combined_modes(m);
  d.set_params_limiter("kesp_prob_limits\n{\n  p_min: 0.01\n}");
  d.set_tex_model("pca+haar1d");
  d.files({"a.pts", "b.pts", "c.pts"}, {"a.png", "a.png", "c.png"});
  d.set_image_format("png");
  d.set_colour("RGB");
  d.set_n_pixels(1234);
  d.set_shape_aligner("AlignSimilarity2D");
  d.set_tex_sampler("zelk_gradient_sampler<vxl_byte> {\n  scale: 2\n}");
  d.set_tex_aligner("None");
  d.set_shape_wts("EqualEffect");
  d.set_pyr_builder("GaussFloat");
  d.set_points_pyr_builder("Scaled");
  d.set_max_im_pyr_levels(3);
  d.set_point_finder("profiles");
  d.set_shape_variant_maker("flipper");
  d.set_shape_variant_args({"1", "x"});
  d.set_g_in_len(4);
  d.set_g_out_len(5);
  d.set_g_width(2);
  d.set_min_level(1);
  d.set_max_level(3);
  d.set_sample_int(0.123456789);
  d.set_use_grad(false);
  d.set_norm_grey(false);
  d.set_id_code("X17");
  d.set_restrict_points_to_parts(true);
  d.set_key_point_list("keys");
  return d;
}

//: Every word-valued field empty.
trov_shape_model_data empty_description()
{
  // Word-valued fields are empty and one example keeps the list non-empty: the reader must take
  // each blank value as empty rather than swallow the next key.
  trov_shape_model_data d;
  d.set_params_limiter("");
  d.set_tex_model("");
  d.set_colour("");
  d.set_shape_aligner("");
  d.set_tex_sampler("");
  d.set_tex_aligner("");
  d.set_shape_wts("");
  d.set_pyr_builder("");
  d.set_points_pyr_builder("");
  d.set_point_finder("");
  d.set_shape_variant_maker("");
  d.files({"a.pts"}, {"a.png"});
  return d;
}

void expect_same(const trov_shape_model_data& a, const trov_shape_model_data& b)
{
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.tri_file(), b.tri_file());
  EXPECT_EQ(a.id_code(), b.id_code());
  EXPECT_EQ(a.restrict_points_to_parts(), b.restrict_points_to_parts());
  EXPECT_EQ(a.points_pyr_builder(), b.points_pyr_builder());
  EXPECT_EQ(a.shape_variant_args(), b.shape_variant_args());
  // Compared directly because operator== tolerates a small difference in sample_int, as the
  // equality test shows.
  EXPECT_EQ(a.shape_modes().prop, b.shape_modes().prop);
  EXPECT_EQ(a.sample_int(), b.sample_int());
}

TEST(shape_model_data_text, write_then_read_gives_the_same_description)
{
  const char* const tsfpath[] = {nullptr, "/data"};
  const trov_shape_model_data descriptions[] = {trov_shape_model_data(), full_description(), empty_description()};
  for (const char* v : tsfpath) {
    scoped_env env("TSFPATH", v);
    for (const trov_shape_model_data& d : descriptions) {
      ASSERT_TRUE(d.save("round_trip"));
      trov_shape_model_data back;
      std::string err;
      testing::internal::CaptureStderr();
      EXPECT_TRUE(back.load("round_trip"));
      err = testing::internal::GetCapturedStderr();
      EXPECT_EQ("", err);
      expect_same(d, back);
      // Only full_description has a model_dir, and with TSFPATH at /data its /data/models/ must be
      // written with the token.
      if (v != nullptr && !d.model_dir().empty()) {
        EXPECT_NE(std::string::npos, read_file("round_trip.tsf").find("model_dir: $(TSFPATH)/models/\n"));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

TEST(shape_model_data, equality_ignores_the_fields_it_does_not_compare)
{
  trov_shape_model_data a, b;
  b.set_tri_file("t");
  b.set_id_code("i");
  b.set_restrict_points_to_parts(true);
  b.set_points_pyr_builder("x");
  b.set_shape_variant_args({"z"});
  // A difference of 5e-9 in sample_int counts as equal and 2e-8 does not; key_point_list and
  // params_limiter are compared.
  b.set_sample_int(1.0 + 5e-9);
  EXPECT_EQ(a, b);
  b.set_sample_int(1.0 + 2e-8);
  EXPECT_NE(a, b);
  b = a;
  b.set_key_point_list("k");
  EXPECT_NE(a, b);
  b = a;
  b.set_params_limiter("kesp_no_limits");
  EXPECT_NE(a, b);
}

TEST(shape_model_data, add_example_with_and_without_check)
{
  trov_shape_model_data d;
  // Arguments are image then points. With the check only an exact repeat of a pair is skipped;
  // pairs sharing one name are added, and the unchecked call adds the repeat.
  d.add_example("a.png", "a.pts", true);
  d.add_example("a.png", "a.pts", true);   // already listed as one pair
  d.add_example("a.png", "b.pts", true);   // new points file
  d.add_example("b.png", "a.pts", true);   // new image file
  d.add_example("a.png", "a.pts", false);  // no check
  EXPECT_EQ((strings{"a.pts", "b.pts", "a.pts", "a.pts"}), d.points_files());
  EXPECT_EQ((strings{"a.png", "a.png", "b.png", "a.png"}), d.image_files());
  // Example 0 also names a.png, yet the expected result for index 1 is 1 and 3; an index past the
  // end gives an empty list.
  EXPECT_EQ((std::vector<unsigned>{1, 3}), d.examples_with_same_image(1));
  EXPECT_EQ((std::vector<unsigned>{2}), d.examples_with_same_image(2));
  EXPECT_TRUE(d.examples_with_same_image(9).empty());
  d.clear_files();
  EXPECT_EQ(0u, d.n_examples());
}

TEST(shape_model_data, deprecated_accessors_warn_once_each)
{
  trov_shape_model_data d;
  testing::internal::CaptureStderr();
  EXPECT_EQ(3, d.gInLen());
  EXPECT_EQ(3, d.gInLen());
  d.setSampleInterval(2.0);
  EXPECT_EQ(2.0, d.sampleInterval());
  d.setUseGrad(false);
  EXPECT_FALSE(d.useGrad());
  // setProfileLengths sets the in, out and width lengths in that order.
  d.setProfileLengths(6, 7, 8);
  EXPECT_EQ(7, d.gOutLen());
  EXPECT_EQ(8, d.gWidth());
  const std::string err = testing::internal::GetCapturedStderr();
  // Each deprecated function warns only on its first call: gInLen is called twice but listed once.
  EXPECT_EQ("Function trov_shape_model_data::gInLen() is deprecated.\n"
            "Function trov_shape_model_data::setSampleInterval() is deprecated.\n"
            "Function trov_shape_model_data::sampleInterval() is deprecated.\n"
            "Function trov_shape_model_data::setUseGrad() is deprecated.\n"
            "Function trov_shape_model_data::useGrad() is deprecated.\n"
            "Function trov_shape_model_data::setProfileLengths() is deprecated.\n"
            "Function trov_shape_model_data::gOutLen() is deprecated.\n"
            "Function trov_shape_model_data::gWidth() is deprecated.\n",
            err);
  EXPECT_EQ(6, d.g_in_len());
}
} // namespace
