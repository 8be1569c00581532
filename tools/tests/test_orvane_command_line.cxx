// The orvane program from its command line to its exit status: usage, the description and model
// failures, output directories, examples it cannot process, and the parameter files of the small
// stored example set against their stored reference.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <kesp_eigen_model.h>
#include <trov_shape_model.h>
#include <trov_shape_model_data.h>
#include <trov_profile_sampler_2d.h>
#include <zelk_app_model.h>
#include <zelk_merged_sampler.h>
#include <zelk_mr_app_model.h>
#include <zelk_profile_set_sampler.h>
#include <zelk_texture_model.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

#include <orvane_tool.h>

#include <orvane_scoped_env.h>

#include "orvane_test_util.h"

using namespace orvane_test;

namespace
{
// Exactly the five lines print_usage writes to std::cout. The usage tests compare the whole
// standard output against this text, so a change to print_usage must be copied here word for word,
// trailing spaces included.
const char* const usage_text =
    "orvane -i raw_tsf  -d output_dir \n"
    "Loads TSF from raw_tsf.tsf \n"
    "For each set of points we match the model, computing the shape,\n"
    "texture and appearance parameters.  These are then saved to text files\n"
    "ptsname.b_shape, ptsname.b_tex, pts_name.b_app in the output_dir\n";

//: The option parser's list of the options, showing their current values.
std::string option_list(const std::string& i_value, const std::string& d_value)
{
  // The option parser's report when an option is missing. It is compared whole against standard
  // error, so the trailing " " without a newline matters. The quoted values are what the run
  // parsed: a missing option shows ''. Unlike the help switch's output checked further down, no
  // program name stands between "Usage:" and the options.
  return "Usage:  [-i string] [-d string] \n"
         "\n"
         "REQUIRED:\n"
         "\n"
         "Optional:\n"
         "  Switch Type   Help [default value] \n"
         "\n"
         "      -i string TSF file giving points + images  ['" + i_value + "']\n"
         "      -d string Base directory for data to be output.  ['" + d_value + "']\n"
         "      -? bool   Print this message\n"
         " ";
}

// The stored small set holds face_000 to face_005. The listing, the file loops and the "of 6
// examples" messages all rely on this count.
const int n_examples = 6;
// The three parameter files each example yields: shape, texture, then appearance.
const char* const suffixes[] = {".b_shape", ".b_tex", ".b_app"};

// Builds the name with k zero-padded to three digits. For example, k = 4 with ".b_tex" gives
// "face_004.b_tex". An empty suffix gives the bare name that the console listing shows after the
// colon.
std::string example_name(int k, const char* suffix)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "face_%03d%s", k, suffix);
  return buf;
}

//: A scratch copy of the stored example set, with an empty out/ directory.
std::string fresh_set(const std::string& name)
{
  // scratch_dir removes and recreates the folder. A test that calls fresh_set again with the same
  // name therefore starts each case from an untouched copy.
  const std::string dir = scratch_dir(name);
  copy_tree(std::string(ORVANE_TEST_DATA_DIR) + "/data/small_set", dir + "/set");
  // out/ starts empty because no_output_files asks whether it is empty. A run with a missing
  // output directory fails every save and does not create it, so the folder has to exist before
  // the run.
  std::filesystem::create_directories(dir + "/set/out");
  // The returned folder becomes the program's working directory. The relative paths in set.tsf
  // (models/, points/, images/) and the -d prefix resolve against it.
  return dir + "/set";
}

std::string reference_file(const std::string& name)
{
  // A reference that cannot be opened reads as an empty string. That is why the reference test
  // also demands a non-empty produced file.
  return read_file(std::string(ORVANE_TEST_DATA_DIR) + "/data/small_set_reference/" + name);
}

//: The console output of a run over the whole set.
std::string listing()
{
  // One model line, then "face_00k.pts : face_00k" for each example in set order. The tests expect
  // this exact text even when examples fail or several threads fit them.
  std::string s = "Loading Appearance Model from models/face.qmd\n";
  for (int k = 0; k < n_examples; ++k)
    s += example_name(k, ".pts") + " : " + example_name(k, "") + "\n";
  return s;
}

bool no_output_files(const std::string& dir)
{
  // std::filesystem::is_empty throws when the folder does not exist, so this check needs the out/
  // that fresh_set created.
  return std::filesystem::is_empty(dir);
}
} // namespace

// A clean run over the whole set: status 0, nothing on standard error, and all 18 parameter files
// byte-for-byte equal to the stored reference.
TEST(orvane_command_line, stored_set_gives_the_reference_parameter_files)
{
  const std::string set = fresh_set("reference");
  // -d is a prefix joined directly to each file name, so the trailing slash is what puts the files
  // inside out/.
  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, listing());
  EXPECT_EQ(r.err, "");
  for (int k = 0; k < n_examples; ++k)
    for (const char* suffix : suffixes)
    {
      const std::string name = example_name(k, suffix);
      const std::string produced = read_file(set + "/out/" + name);
      // Guards against a produced file and its reference both missing, which would compare equal
      // as two empty strings.
      EXPECT_FALSE(produced.empty()) << name;
      EXPECT_EQ(produced, reference_file(name)) << name << " differs from the reference; produced in " << set;
    }
}

// "set" gets ".tsf" appended when loaded. The prefix "out/run1_" yields names such as
// out/run1_face_004.b_shape; only example 4 is checked here.
TEST(orvane_command_line, description_name_without_suffix_and_prefix_without_slash)
{
  const std::string set = fresh_set("no_suffix");
  const run_result r = run_orvane(set, {"-i", "set", "-d", "out/run1_"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* suffix : suffixes)
    EXPECT_EQ(read_file(set + "/out/run1_" + example_name(4, suffix)), reference_file(example_name(4, suffix)));
}

// Each case leaves -i or -d empty, either by omitting it or by passing an empty word. run_in
// quotes every argument, so an empty word really reaches the parser.
TEST(orvane_command_line, either_option_missing_or_empty_prints_the_usage_and_ends_with_minus_one)
{
  const std::string set = fresh_set("usage");
  const struct
  {
    std::vector<std::string> args;
    const char* i_value;
    const char* d_value;
  } cases[] = {
      {{}, "", ""},
      {{"-i", "set.tsf"}, "set.tsf", ""},
      {{"-d", "out/"}, "", "out/"},
      {{"-i", "", "-d", "out/"}, "", "out/"},
      {{"-i", "set.tsf", "-d", ""}, "set.tsf", ""},
  };
  for (const auto& c : cases)
  {
    const std::vector<std::string>& args = c.args;
    std::string shown;
    for (const auto& a : args)
      shown += "[" + a + "] ";
    const run_result r = run_orvane(set, args);
    // Only the low 8 bits of an exit status reach the parent, so exit(-1) is observed as 255.
    EXPECT_EQ(r.status, 255) << shown; // exit(-1)
    EXPECT_EQ(r.out, usage_text) << shown;
    EXPECT_EQ(r.err, option_list(c.i_value, c.d_value)) << shown;
    EXPECT_TRUE(no_output_files(set + "/out")) << shown;
  }
}

// The help switch lists the options on standard error only and exits with 1. Checking rfind at
// position 0 tests that the text begins with the line shown.
TEST(orvane_command_line, help_switch_prints_the_option_list_and_ends_with_one)
{
  const std::string set = fresh_set("help");
  const run_result r = run_orvane(set, {"-?"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Here the program name appears after "Usage:", which the missing-option text above lacks.
  EXPECT_EQ(r.err.rfind("Usage: orvane [-i string] [-d string] \n", 0), 0u) << r.err;
  EXPECT_TRUE(no_output_files(set + "/out"));
}

// The scratch folder holds no description at all. Each case checks the name printed, which follows
// write_tsf_file_name's suffix rule.
TEST(orvane_command_line, description_that_cannot_be_loaded_is_named_as_opened)
{
  const std::string dir = scratch_dir("no_description");
  const struct
  {
    const char* arg;
    // Only ".tsf" or ".TSF" counts as a suffix. So "set" becomes "set.tsf", "set.tsf" stays,
    // "set.Tsf" becomes "set.Tsf.tsf", and "sub/SET.TSF" stays as it is.
    const char* line;
  } cases[] = {
      {"set", "Unable to load set.tsf\n"},
      {"set.tsf", "Unable to load set.tsf\n"},
      {"set.Tsf", "Unable to load set.Tsf.tsf\n"},
      {"sub/SET.TSF", "Unable to load sub/SET.TSF\n"},
  };
  for (const auto& c : cases)
  {
    const run_result r = run_orvane(dir, {"-i", c.arg, "-d", "out/"});
    EXPECT_EQ(r.status, 1) << c.arg;
    EXPECT_EQ(r.out, c.line) << c.arg;
  }
}

TEST(orvane_command_line, missing_model_file_stops_before_any_example)
{
  const std::string set = fresh_set("no_model");
  // Without the model the run stops in read_model. No "Loading" line appears and no parameter file
  // is written.
  std::filesystem::remove(set + "/models/face.qmd");
  run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unable to open models/face.qmd for input. Stopping.\n");
  EXPECT_TRUE(no_output_files(set + "/out"));

  // The model directory is joined to the model name without a separator.
  trov_shape_model_data data;
  // Rewrites the description with model_dir "models", which has no trailing slash. read_model
  // concatenates model_dir + model_name + ".qmd", giving the path checked below.
  ASSERT_TRUE(data.load(set + "/set.tsf"));
  data.set_model_dir("models");
  ASSERT_TRUE(data.save(set + "/joined.tsf"));
  r = run_orvane(set, {"-i", "joined.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to open modelsface.qmd for input. Stopping.\n");
}

TEST(orvane_command_line, model_file_that_is_not_a_vxl_stream_is_refused)
{
  const std::string set = fresh_set("not_vxl");
  const std::string valid = read_file(set + "/models/face.qmd");
  // The file opened: the message says what it holds instead of claiming it could not be opened.
  const std::string not_a_model = "Model file models/face.qmd is not a model file. Stopping.";
  const struct
  {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"text", "This is not a model file.\n", not_a_model},
      {"empty file", "", "Model file models/face.qmd is empty. Stopping."},
      {"wrong magic number", std::string("\x01\x00\x4e\x2c\x2b\x48", 6) + valid.substr(6), not_a_model},
      {"wrong stream version", std::string("\x02\x00", 2) + valid.substr(2), not_a_model},
  };
  for (const auto& c : cases)
  {
    write_file(set + "/models/face.qmd", c.bytes);
    const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    // The binary stream reports its own error line before the program's message, and the test
    // expects both.
    EXPECT_NE(r.err.find("I/O ERROR: vsl_b_istream::vsl_b_istream"), std::string::npos) << c.what;
    EXPECT_EQ(count_lines(r.err, c.message), 1) << c.what << "\n" << r.err;
    // The file did open, so read_model must take its "is empty" or "is not a model file" branch,
    // not the open-failure one.
    EXPECT_EQ(r.err.find("Unable to open"), std::string::npos) << c.what;
    EXPECT_TRUE(no_output_files(set + "/out")) << c.what;
  }

  // A directory in the model file's place cannot be opened as a file.
  std::filesystem::remove(set + "/models/face.qmd");
  // read_model checks is_directory first, so a directory gets the "Unable to open" message rather
  // than "not a regular file".
  std::filesystem::create_directories(set + "/models/face.qmd");
  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_lines(r.err, "Unable to open models/face.qmd for input. Stopping."), 1) << r.err;
}

// Every truncated file passes the stream's opening check, since the "Loading" line appears. The
// read then fails partway, and only the generic failure line is required.
TEST(orvane_command_line, model_file_that_ends_early_is_reported_before_any_example)
{
  const std::string set = fresh_set("truncated");
  const std::string valid = read_file(set + "/models/face.qmd");
  // The file must be large enough for the fractions and the "minus 9" and "minus 1" cuts to land
  // at distinct points well inside it.
  ASSERT_GT(valid.size(), 1000u);
  for (std::size_t length : {std::size_t(6), std::size_t(7), std::size_t(60), valid.size() / 3, valid.size() / 2,
                             valid.size() - 9, valid.size() - 1})
  {
    write_file(set + "/models/face.qmd", valid.substr(0, length));
    const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
    EXPECT_EQ(r.status, 1) << length;
    EXPECT_EQ(r.out, "Loading Appearance Model from models/face.qmd\n") << length;
    EXPECT_EQ(count_lines(r.err, "Failed to read model from models/face.qmd"), 1) << length << "\n" << r.err;
    EXPECT_TRUE(no_output_files(set + "/out")) << length;
  }
}

TEST(orvane_command_line, model_without_levels_is_refused)
{
  const std::string set = fresh_set("no_levels");
  // A default-constructed multi-resolution model writes a valid stream with no levels. It is read
  // whole, and zelk_model_can_fit is what refuses it.
  zelk_mr_app_model empty;
  ASSERT_TRUE(empty.write_to_file(set + "/models/face.qmd"));
  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Loading Appearance Model from models/face.qmd\n");
  EXPECT_EQ(r.err, "Failed to read model from models/face.qmd : the model has no levels.\n");
  EXPECT_TRUE(no_output_files(set + "/out"));
}

namespace
{
//: The example set's model with level 0 spoilt by spoil is refused before any example: the reason
// why after the read failure, status 1, no parameter file.
void expect_spoilt_model_refused(const char* tag, const std::string& why, void (*spoil)(zelk_app_model&))
{
  // Each call takes a fresh copy of the set. All the cases of one test can share a tag because
  // fresh_set wipes the previous copy.
  const std::string set = fresh_set(tag);
  zelk_mr_app_model model;
  // The stored model is read in this process, only level 0 is spoilt, and the result is written
  // back in the model file's place.
  ASSERT_TRUE(model.read_from_file(set + "/models/face.qmd"));
  spoil(model.level(0));
  ASSERT_TRUE(model.write_to_file(set + "/models/face.qmd"));
  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1) << why;
  EXPECT_EQ(r.out, "Loading Appearance Model from models/face.qmd\n") << why;
  // The program's full standard error must be exactly the read failure followed by
  // zelk_model_can_fit's reason.
  EXPECT_EQ(r.err, "Failed to read model from models/face.qmd : " + why + ".\n") << why;
  EXPECT_TRUE(no_output_files(set + "/out")) << why;
}
} // namespace

TEST(orvane_command_line, model_whose_first_level_lacks_a_part_of_the_fit_is_refused)
{
  // The model is read and written inside the test process, so the same prototypes the program
  // registers are registered here first.
  register_loaders();
  const struct
  {
    const char* why;
    void (*spoil)(zelk_app_model&);
  } cases[] = {
      {"the texture model of level 0 has no sampling region",
       [](zelk_app_model& level) {
         // A new texture model that keeps only the old shape model, leaving the texture model
         // without a sampling region.
         zelk_texture_model t;
         t.shape_model() = level.texture_model().shape_model();
         level.texture_model() = t;
       }},
      {"the sampling region of level 0 has no sampler",
       [](zelk_app_model& level) {
         // dynamic_cast on a reference throws std::bad_cast if the region is not a triangles
         // region. The rebuilt region copies the triangles and control points but sets no sampler.
         const zelk_triangles_to_sample& old =
             dynamic_cast<const zelk_triangles_to_sample&>(level.texture_model().region());
         zelk_triangles_to_sample region;
         region.set_triangles(old.triangles());
         region.setControlPts(old.controlPts());
         zelk_texture_model t;
         t.set(level.texture_model().shape_model(), region);
         level.texture_model() = t;
       }},
      {"level 0 has no combined model",
       [](zelk_app_model& level) {
         // A bare level that keeps only the texture model, so the combined model is absent.
         zelk_app_model bare;
         bare.texture_model() = level.texture_model();
         level = bare;
       }},
      // Parts that are all there but cannot work together: the examples are byte images, and the
      // profile-set sampler samples profiles regions only.
      {"the sampler of level 0 (zelk_triangle_sampler<float>) samples fenk_image_2d_of<float> images, not "
       "fenk_image_2d_of<vxl_byte>",
       [](zelk_app_model& level) { level.texture_model().region().set_sampler(zelk_triangle_sampler<float>()); }},
      // Members that sample images of different numbers of planes: no image suits them all (the
      // second member, a merged sampler without members whose own count is 3, adds no values, so
      // that the model's sizes still agree).
      {"the sampler of level 0 (zelk_merged_sampler) has members that sample images of different numbers of "
       "planes: member 0 a zelk_triangle_sampler<vxl_byte>, which samples 1-plane images, and member 1 a "
       "zelk_merged_sampler, which samples 3-plane images",
       [](zelk_app_model& level) {
         // A merged sampler with no members that reports 3 planes. It adds no sampled values, so
         // the model's vector sizes still match and only the plane check fails.
         zelk_merged_sampler colour;
         colour.set_n_default_planes(3);
         zelk_merged_sampler merged;
         merged.add_sampler(*level.texture_model().region().sampler());
         merged.add_sampler(colour);
         level.texture_model().region().set_sampler(merged);
       }},
      {"the sampler of level 0 (zelk_merged_sampler) has as member 0 a zelk_profile_set_sampler, which samples "
       "zelk_profiles_to_sample regions, not a zelk_triangles_to_sample",
       [](zelk_app_model& level) {
         // A profile-set sampler placed where the region is a triangles region, which the fitted
         // examples need.
         zelk_profile_set_sampler profiles;
         profiles.set_profile_sampler(trov_profile_sampler_2d<vxl_byte>());
         zelk_merged_sampler merged;
         merged.add_sampler(profiles);
         level.texture_model().region().set_sampler(merged);
       }},
  };
  // Every case runs the program separately on a fresh copy of the set.
  for (const auto& c : cases)
    expect_spoilt_model_refused("model_lacks_part", c.why, c.spoil);
}

TEST(orvane_command_line, output_directory_that_does_not_exist_fails_every_save_and_the_run)
{
  const std::string set = fresh_set("no_out_dir");
  // "missing/" does not exist. Each of the 18 saves is reported once, all six examples fail, and
  // the program never creates the folder.
  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "missing/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, listing());
  for (int k = 0; k < n_examples; ++k)
    for (const char* suffix : suffixes)
      EXPECT_EQ(count_lines(r.err, "Failed to save to missing/" + example_name(k, suffix)), 1) << k << suffix;
  EXPECT_EQ(count_lines(r.err, "6 of 6 examples could not be processed."), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(set + "/missing"));
}

// Three examples fail for different reasons. The check at the end shows that only their files are
// absent and that every other example is still written exactly as the reference.
TEST(orvane_command_line, examples_that_cannot_be_processed_are_reported_and_the_others_written)
{
  const std::string set = fresh_set("bad_examples");
  // Example 1: an image file that is not an image.
  write_file(set + "/images/face_001.jpg", "not an image\n");
  // Example 2: one point too few.
  write_file(set + "/points/face_002.pts", [] {
    // 27 points, one fewer than the model's 28, gives the size message checked below.
    std::string s = "version: 1\nn_points: 27\n{\n";
    for (int i = 0; i < 27; ++i)
      s += "100 " + std::to_string(50 + i) + "\n";
    return s + "}\n";
  }());
  // Example 3: no points at all.
  write_file(set + "/points/face_003.pts", "version: 1\nn_points: 0\n{\n}\n");

  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, listing());
  EXPECT_EQ(count_lines(r.err, "Unable to process example face_001.pts : no image"), 1) << r.err;
  EXPECT_EQ(count_lines(r.err, "Unable to process example face_002.pts : 27 points, the model's shapes have 28"), 1)
      << r.err;
  EXPECT_EQ(count_lines(r.err, "Unable to process example face_003.pts : no points"), 1) << r.err;
  EXPECT_EQ(count_lines(r.err, "3 of 6 examples could not be processed."), 1) << r.err;
  for (int k = 0; k < n_examples; ++k)
    for (const char* suffix : suffixes)
    {
      const std::string name = example_name(k, suffix);
      // Examples 1 to 3 are the damaged ones. Examples 0, 4 and 5 must match the reference despite
      // the failures between them.
      if (k >= 1 && k <= 3)
        EXPECT_FALSE(std::filesystem::exists(set + "/out/" + name)) << name;
      else
        EXPECT_EQ(read_file(set + "/out/" + name), reference_file(name)) << name;
    }
}

TEST(orvane_command_line, examples_whose_region_misses_their_image_are_reported_and_the_others_written)
{
  // The images are 200 x 150. Example 2's points move wholly off its image, example 4's just
  // beyond its bottom edge: sampling them reads nothing of the image, which is a failure, not a
  // texture of zeros.
  const std::string set = fresh_set("off_image");
  // Rewrites the coordinates between "{" and "}" of example k's points file, shifting each point
  // by dx and dy.
  const auto move = [&](int k, double dx, double dy) {
    const std::string path = set + "/points/" + example_name(k, ".pts");
    std::istringstream in(read_file(path));
    std::string line, moved;
    bool inside = false;
    while (std::getline(in, line))
    {
      // The "}" test comes before parsing and the "{" test after, so neither brace line is ever
      // read as coordinates.
      if (line == "}")
        inside = false;
      if (inside)
      {
        std::istringstream xy(line);
        double x = 0, y = 0;
        ASSERT_TRUE(xy >> x >> y) << line;
        // std::to_string writes six decimals. For example, 100 + 1000 becomes "1100.000000", which
        // the points reader still accepts.
        line = std::to_string(x + dx) + " " + std::to_string(y + dy);
      }
      if (line == "{")
        inside = true;
      moved += line + "\n";
    }
    write_file(path, moved);
  };
  // Moving x by 1000 puts every point far beyond the 200-pixel width. Moving y by 300 puts example
  // 4's points past the 150-pixel height.
  move(2, 1000.0, 0.0);
  move(4, 0.0, 300.0);

  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, listing());
  for (int k : {2, 4})
    EXPECT_EQ(count_lines(r.err, "Unable to process example " + example_name(k, ".pts") +
                                     " : zelk_triangle_sampler<>: Sampling completely outside image."),
              1)
        << r.err;
  EXPECT_EQ(count_lines(r.err, "2 of 6 examples could not be processed."), 1) << r.err;
  for (int k = 0; k < n_examples; ++k)
    for (const char* suffix : suffixes)
    {
      const std::string name = example_name(k, suffix);
      if (k == 2 || k == 4)
        EXPECT_FALSE(std::filesystem::exists(set + "/out/" + name)) << name;
      else
        EXPECT_EQ(read_file(set + "/out/" + name), reference_file(name)) << name;
    }
}

TEST(orvane_command_line, a_points_file_that_cannot_be_read_is_reported_and_the_others_written)
{
  const std::string set = fresh_set("garbage_points");
  // The file declares 28 points but breaks off after one point and a line of garbage, so the
  // points reader fails partway.
  write_file(set + "/points/face_002.pts", "version: 1\nn_points: 28\n{\n100 50\ngarbage\n");

  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, listing());  // every example is visited, the ones after the bad one too
  // The points reader prints its own error, and then the example is reported as having no points.
  EXPECT_EQ(count_lines(r.err, "ERROR: trov_sm_data_wrapper::getCurrentPoints(): Unable to load points file."), 1)
      << r.err;
  EXPECT_EQ(count_lines(r.err, "Unable to process example face_002.pts : no points"), 1) << r.err;
  EXPECT_EQ(count_lines(r.err, "1 of 6 examples could not be processed."), 1) << r.err;
  for (int k = 0; k < n_examples; ++k)
    for (const char* suffix : suffixes)
    {
      const std::string name = example_name(k, suffix);
      if (k == 2)
        EXPECT_FALSE(std::filesystem::exists(set + "/out/" + name)) << name;
      else
        EXPECT_EQ(read_file(set + "/out/" + name), reference_file(name)) << name;
    }
}

TEST(orvane_command_line, any_number_of_threads_writes_what_one_thread_writes)
{
  // Good examples, and between them examples that fail in every way the loop reports (an image
  // that is not one, points that cannot be read, an output directory that is missing for one of
  // them): console lines, messages, files and status do not depend on the number of threads.
  for (bool spoilt : {false, true})
  {
    std::vector<run_result> runs;
    std::vector<std::string> sets;
    for (const char* threads : {"1", "2", "4", "6"})
    {
      // Each thread count gets its own copy of the set, so runs never share an out/ folder.
      const std::string set = fresh_set(std::string("threads_") + threads + (spoilt ? "_spoilt" : ""));
      if (spoilt)
      {
        write_file(set + "/images/face_001.jpg", "not an image\n");
        write_file(set + "/points/face_004.pts", "version: 1\nn_points: 28\n{\n100 50\ngarbage\n");
        // face_003's files go to a directory that does not exist.
        std::filesystem::create_directories(set + "/out/face_003.b_shape/x");
      }
      // ORVANE_THREADS is passed through env on the command line, and orvane_thread_count reads
      // it.
      runs.push_back(run_orvane(set, {"-i", "set.tsf", "-d", "out/"}, {std::string("ORVANE_THREADS=") + threads}));
      sets.push_back(set);
    }
    for (std::size_t r = 0; r < runs.size(); ++r)
    {
      SCOPED_TRACE(sets[r]);
      EXPECT_EQ(runs[r].out, listing());
      // Standard error of every thread count must equal the single-thread run's, which tests both
      // the order and the content of the messages.
      EXPECT_EQ(runs[r].err, runs[0].err);
      EXPECT_EQ(runs[r].status, spoilt ? 1 : 0) << runs[r].err;
      for (int k = 0; k < n_examples; ++k)
        for (const char* suffix : suffixes)
        {
          const std::string name = example_name(k, suffix);
          const bool fails = spoilt && (k == 1 || k == 4);
          // face_003's .b_shape cannot be written: its other two files are removed again.
          const bool unwritable = spoilt && k == 3;
          if (fails || (unwritable && std::string(suffix) != ".b_shape"))
          {
            EXPECT_FALSE(std::filesystem::exists(sets[r] + "/out/" + name)) << name;
          }
          else if (!unwritable)
          {
            EXPECT_EQ(read_file(sets[r] + "/out/" + name), reference_file(name)) << name;
          }
        }
    }
    if (spoilt)
    {
      // The reports in the order of the examples (the image and points readers add lines of their
      // own before them).
      std::size_t at = 0;
      // The lines are searched in sequence, each after the end of the previous match, which checks
      // their order. The image reader's line ends with a space before the newline.
      for (const char* line : {"ERROR: Unable to load image file \n", "Unable to process example face_001.pts : no image\n",
                               "Failed to save to out/face_003.b_shape\n",
                               "ERROR: trov_sm_data_wrapper::getCurrentPoints(): Unable to load points file.\n",
                               "Unable to process example face_004.pts : no points\n",
                               "3 of 6 examples could not be processed.\n"})
      {
        const std::size_t found = runs[0].err.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << runs[0].err;
        at = found + std::strlen(line);
      }
      // Nothing may follow the summary line.
      EXPECT_EQ(at, runs[0].err.size());
    }
    else
      EXPECT_EQ(runs[0].err, "");
  }
}

TEST(orvane_command_line, a_thread_count_that_is_not_one_is_reported_and_all_cores_used)
{
  // Rejected values: "0" is below the range, "two" and "-3" are not whole numbers in range, "2000"
  // is above 1024, and "4 " has a trailing space, so it is not a whole number.
  for (const char* value : {"0", "two", "-3", "2000", "4 "})
  {
    const std::string set = fresh_set("bad_thread_count");
    const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"}, {std::string("ORVANE_THREADS=") + value});
    EXPECT_EQ(r.status, 0) << value;
    EXPECT_EQ(r.out, listing()) << value;
    // The warning must open standard error. The thread count it names after "fitting on " depends
    // on the machine, so only the part before it is compared.
    EXPECT_EQ(r.err.find(std::string("WARNING: ORVANE_THREADS=\"") + value +
                         "\" is not a number of threads from 1 to 1024; fitting on "),
              0u)
        << r.err;
    // The warning is the only line on standard error, and the run still completes with reference
    // files.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(read_file(set + "/out/face_005.b_app"), reference_file("face_005.b_app")) << value;
  }
}

TEST(orvane_command_line, description_without_examples_processes_nothing)
{
  const std::string set = fresh_set("no_examples");
  trov_shape_model_data data;
  ASSERT_TRUE(data.load(set + "/set.tsf"));
  // Keeps the description's model but removes every example. No example means none failed, so the
  // status is 0.
  data.clear_files();
  ASSERT_TRUE(data.save(set + "/empty.tsf"));
  const run_result r = run_orvane(set, {"-i", "empty.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Loading Appearance Model from models/face.qmd\n");
  EXPECT_TRUE(no_output_files(set + "/out"));
}

// ---------------------------------------------------------------------------------------------
// Damaged and unusual input ends the run in order: a message, status 1, never a signal.

namespace
{
using scoped_env = orvane_scoped_env;

//: The model file with the byte at `at` replaced by b.
std::string with_byte(const std::string& model, std::size_t at, char b)
{
  // at() throws std::out_of_range for a position past the end, failing the test instead of writing
  // out of bounds.
  std::string damaged = model;
  damaged.at(at) = b;
  return damaged;
}

//: The three parameter files of example k are those of the reference.
void expect_reference_files(const std::string& set, int k)
{
  for (const char* suffix : suffixes)
    EXPECT_EQ(read_file(set + "/out/" + example_name(k, suffix)), reference_file(example_name(k, suffix)))
        << example_name(k, suffix);
}

void expect_no_files(const std::string& set, int k)
{
  for (const char* suffix : suffixes)
    EXPECT_FALSE(std::filesystem::exists(set + "/out/" + example_name(k, suffix))) << example_name(k, suffix);
}
} // namespace

TEST(orvane_command_line, unknown_record_versions_and_class_names_in_the_model_end_with_status_one)
{
  const std::string set = fresh_set("model_versions");
  const std::string valid = read_file(set + "/models/face.qmd");
  // The class names are stored in the binary stream as text, so finding them gives anchors for the
  // edits below.
  const std::size_t texture = valid.find("zelk_texture_model");
  const std::size_t eigen = valid.find("kesp_eigen_model");
  ASSERT_NE(texture, std::string::npos);
  ASSERT_NE(eigen, std::string::npos);
  // The edits assume the two bytes just before the texture model's name are the level's version
  // and then the name's length. This assertion stops the test if the stream layout differs.
  ASSERT_EQ(valid.substr(texture - 2, 2), "\x81\x92") << "the level's version, then the name's length";
  std::string shifted = valid;
  shifted.erase(texture - 2, 1); // the level record one byte early: its name's length is read as the version
  const struct
  {
    const char* what;
    std::string model;
    std::string message;
  } cases[] = {
      {"the first version after the header", with_byte(valid, 6, '\x83'),
       "zelk_mr_app_model::b_read() Unexpected version number 3"},
      {"the level's version", with_byte(valid, texture - 2, '\x82'),
       "zelk_app_model::b_read() Unexpected version number 2"},
      {"the level's record shifted by one byte", shifted, "zelk_app_model::b_read() Unexpected version number 18"},
      {"the texture model's version", with_byte(valid, texture + 18, '\x82'),
       "zelk_texture_model::b_read() Unexpected version number 2"},
      {"the eigen model's version", with_byte(valid, eigen + 16, '\x82'),
       "kesp_eigen_model::b_read() Unexpected version number 2"},
      {"the texture model's class name", with_byte(with_byte(valid, texture + 7, '\x01'), texture + 8, '\xff'),
       "DerivedClass::load : Attempted to load object of type zelk_te\\x01\\xffure_model into object of type "
       "zelk_texture_model"},
      {"a class name through the loader", with_byte(valid, eigen + 15, '\x02'),
       " I/O ERROR: vsl_binary_loader<kesp_vector_model>::load_object: class name <kesp_eigen_mode\\x02> not in "
       "list of loaders"},
  };
  for (const auto& c : cases)
  {
    write_file(set + "/models/face.qmd", c.model);
    const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, "Loading Appearance Model from models/face.qmd\n") << c.what;
    // The reader's own message must appear once, followed by exactly one failure line from
    // read_model.
    EXPECT_EQ(count_lines(r.err, c.message), 1) << c.what << "\n" << r.err;
    EXPECT_EQ(count_lines(r.err, "Failed to read model from models/face.qmd"), 1) << c.what << "\n" << r.err;
    EXPECT_TRUE(no_output_files(set + "/out")) << c.what;
  }
}

TEST(orvane_command_line, malformed_training_set_blocks_are_reported_and_end_with_status_one)
{
  const std::string set = fresh_set("malformed_block");
  const std::string valid = read_file(set + "/set.tsf");
  const std::size_t block = valid.find("training_set:");
  ASSERT_NE(block, std::string::npos);
  // Everything before the training_set block is kept, so only the block itself is malformed in
  // each case.
  const std::string head = valid.substr(0, block);
  const struct
  {
    const char* block;
    const char* message;
  } cases[] = {
      {"training_set: { face_000.pts: face_000.png }\n",
       " expect ':' after point file name face_000.pts: obtained 'face_000.png'"},
      {"training_set: x\n", "Expect { after training_set: (Character was :`x'"},
      {"training_set:", "Expect { after training_set: (Character was :`'"},
      {"training_set: { face_000.pts : face_000.png\n", " expect ':' after point file name  obtained ''"},
  };
  for (const auto& c : cases)
  {
    write_file(set + "/bad.tsf", head + c.block);
    const run_result r = run_orvane(set, {"-i", "bad.tsf", "-d", "out/"});
    EXPECT_EQ(r.status, 1) << c.block;
    EXPECT_EQ(r.out, "Unable to load bad.tsf\n") << c.block;
    // The description loader prints its parse error and then the specific complaint on standard
    // error. The program itself reports only "Unable to load" on standard output.
    EXPECT_NE(r.err.find("trov_shape_model_data::load : Parse error in bad.tsf\n"), std::string::npos) << r.err;
    EXPECT_EQ(count_lines(r.err, c.message), 1) << c.block << "\n" << r.err;
    EXPECT_TRUE(no_output_files(set + "/out")) << c.block;
  }
}

// Without TSF_STOP_ON_MISSING_FILE set, a missing points or image file stops the run before any
// example writes a file.
TEST(orvane_command_line, a_missing_file_under_the_default_policy_stops_before_any_file_is_written)
{
  const struct
  {
    const char* remove;
    const char* message;
  } cases[] = {
      {"points/face_003.pts", "trov_sm_data_wrapper::getCurrentPoints(): Points file: points/face_003.pts does not exist."},
      {"images/face_004.png", "images/face_004.png"},
  };
  for (const auto& c : cases)
  {
    const std::string set = fresh_set("missing_default");
    std::filesystem::remove(set + "/" + c.remove);
    const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
    EXPECT_EQ(r.status, 1) << c.remove << "\n" << r.err;
    EXPECT_EQ(count_lines(r.err, c.message), 1) << c.remove << "\n" << r.err;
    EXPECT_TRUE(no_output_files(set + "/out")) << c.remove;
  }
}

TEST(orvane_command_line, stop_on_missing_file_keeps_the_files_written_before_it)
{
  // orvane_scoped_env sets the variable for this test's scope. The shell that run_in starts
  // inherits the test process's environment, so the program sees the stop policy.
  scoped_env stop("TSF_STOP_ON_MISSING_FILE", "");
  const struct
  {
    const char* remove;
    const char* message;
    // The index of the example whose file is removed. Examples before it must be complete, and it
    // and those after it must leave nothing, even with four threads.
    int first_missing;
  } cases[] = {
      {"points/face_003.pts", "trov_sm_data_wrapper::getCurrentPoints(): Points File points/face_003.pts does not exist.",
       3},
      {"images/face_004.png", "Image File images/face_004.png does not exist.", 4},
  };
  // On one thread and on several: the examples after the missing file leave no files.
  for (const char* threads : {"1", "4"})
    for (const auto& c : cases)
    {
      const std::string set = fresh_set("missing_stop");
      std::filesystem::remove(set + "/" + c.remove);
      const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"}, {std::string("ORVANE_THREADS=") + threads});
      EXPECT_EQ(r.status, 1) << c.remove << "\n" << r.err;
      EXPECT_EQ(count_lines(r.err, c.message), 1) << c.remove << "\n" << r.err;
      for (int k = 0; k < n_examples; ++k)
      {
        if (k < c.first_missing)
          expect_reference_files(set, k);
        else
          expect_no_files(set, k);
      }
    }
}

TEST(orvane_command_line, points_and_images_that_are_not_regular_files_fail_their_example_only)
{
  const std::string set = fresh_set("special_files");
  // An image that is a FIFO no one writes to, and points that are a file without end.
  std::filesystem::remove(set + "/images/face_001.jpg");
  // A FIFO with no writer, and below a link to /dev/zero. vil_load and loadPoints refuse both as
  // not regular files, so neither read waits or runs without end.
  ASSERT_EQ(::mkfifo((set + "/images/face_001.jpg").c_str(), 0644), 0);
  std::filesystem::remove(set + "/points/face_002.pts");
  std::filesystem::create_symlink("/dev/zero", set + "/points/face_002.pts");
  const run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, listing());
  EXPECT_EQ(count_lines(r.err, "vil_load: [images/face_001.jpg] is not a regular file"), 1) << r.err;
  EXPECT_EQ(count_lines(r.err, "Unable to process example face_001.pts : no image"), 1) << r.err;
  EXPECT_EQ(count_lines(r.err, "trov_points_io_2d::loadPoints() points/face_002.pts is not a regular file."), 1)
      << r.err;
  EXPECT_EQ(count_lines(r.err, "Unable to process example face_002.pts : no points"), 1) << r.err;
  EXPECT_EQ(count_lines(r.err, "2 of 6 examples could not be processed."), 1) << r.err;
  // Shows that nothing read from /dev/zero was echoed into the messages.
  EXPECT_LT(r.err.size(), 2000u) << "nothing is echoed at length";
  for (int k : {0, 3, 4, 5})
    expect_reference_files(set, k);
}

TEST(orvane_command_line, a_model_path_that_is_not_a_regular_file_is_refused_without_waiting)
{
  // A FIFO no one writes to would keep the program waiting to open it; a device would never end.
  const std::string set = fresh_set("model_fifo");
  std::filesystem::remove(set + "/models/face.qmd");
  // read_model tests is_regular_file before opening, so the FIFO is refused without waiting for a
  // writer.
  ASSERT_EQ(::mkfifo((set + "/models/face.qmd").c_str(), 0644), 0);
  run_result r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Model file models/face.qmd is not a regular file. Stopping.\n");
  EXPECT_TRUE(no_output_files(set + "/out"));

  std::filesystem::remove(set + "/models/face.qmd");
  std::filesystem::create_symlink("/dev/zero", set + "/models/face.qmd");
  r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Model file models/face.qmd is not a regular file. Stopping.\n");

  // A link to the model file is read as the file.
  std::filesystem::remove(set + "/models/face.qmd");
  std::filesystem::copy_file(std::string(ORVANE_TEST_DATA_DIR) + "/data/small_set/models/face.qmd",
                             set + "/face_copy.qmd");
  // is_regular_file follows links, so a link to a real model file passes the check and the run
  // succeeds.
  std::filesystem::create_symlink("../face_copy.qmd", set + "/models/face.qmd");
  r = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_reference_files(set, 0);
}

TEST(orvane_command_line, a_full_disk_leaves_no_partial_parameter_files)
{
  const std::string set = fresh_set("full_disk");
  // No file may grow past 0 bytes (the signal that would end the program is ignored, so the writes
  // fail as on a full disk); the program's own output goes through pipes, which the limit spares.
  write_file(set + "/limited.sh", "set -o pipefail\n"
                                  "{ (ulimit -f 0; trap '' XFSZ; exec \"$@\") 2>&1 1>&3 3>&- | cat > .stderr; } "
                                  "3>&1 | cat > .stdout\n");
  const std::string cmd = "cd " + quote(set) + " && bash limited.sh " + quote(ORVANE_PROGRAM) + " -i set.tsf -d out/";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  const std::string err = read_file(set + "/.stderr");
  EXPECT_EQ(read_file(set + "/.stdout"), listing());
  for (int k = 0; k < n_examples; ++k)
    for (const char* suffix : suffixes)
      EXPECT_EQ(count_lines(err, "Failed to save to out/" + example_name(k, suffix)), 1) << k << suffix << "\n" << err;
  EXPECT_EQ(count_lines(err, "6 of 6 examples could not be processed."), 1) << err;
  // With no file allowed to grow, every parameter file fails and is removed, so out/ stays empty.
  EXPECT_TRUE(no_output_files(set + "/out")) << "a parameter file is complete or absent";
}

namespace
{
//: Runs the program in dir with args under a limit of limit bytes on the size of the files it
//  writes; its output streams go through pipes, which the limit spares.
run_result run_with_file_size_limit(const std::string& dir, const std::vector<std::string>& args, rlim_t limit)
{
  int out_pipe[2], err_pipe[2];
  run_result r;
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)
    return r;
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = limit;
    if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0)
      ::_exit(120);
    std::vector<char*> argv{const_cast<char*>(ORVANE_PROGRAM)};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVANE_PROGRAM, argv.data());
    ::_exit(121);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The output is small: the pipes hold it all until the program ends.
  int status = 0;
  ::waitpid(pid, &status, 0);
  char buf[4096];
  for (auto [fd, text] : {std::make_pair(out_pipe[0], &r.out), std::make_pair(err_pipe[0], &r.err)})
  {
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
      text->append(buf, std::size_t(n));
    ::close(fd);
  }
  // A run ended by signal s gives -1000 - s, so a file-size signal that was not ignored would show
  // up as a status that cannot equal 1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return r;
}
} // namespace

TEST(orvane_command_line, a_file_size_limit_fails_the_files_it_stops_and_the_run_goes_on)
{
  // A limit of 47 bytes: the smaller parameter files fit, the larger are cut short (all three files
  // of face_005 fit; face_001 and face_004 have files on both sides of the limit). The limit's
  // signal does not end the program: each file it stops is reported, and an example with such a
  // file has none of its three files (those that fitted are removed again); the examples whose
  // files all fit are complete, and nothing else is left in the output directory.
  const std::string set = fresh_set("file_size_limit");
  // The expected outcome of each file is derived from the reference sizes. A reference longer than
  // 47 bytes is expected to fail, and its example to leave no files at all.
  const std::size_t limit = 47;
  const run_result r = run_with_file_size_limit(set, {"-i", "set.tsf", "-d", "out/"}, limit);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, listing());
  int n_failed_files = 0;
  std::string expected_err;
  int n_failed_examples = 0;
  int n_partly_written = 0; // examples with a file that fitted and one that did not
  for (int k = 0; k < n_examples; ++k)
  {
    int n_too_long = 0;
    for (const char* suffix : suffixes)
    {
      const std::string name = example_name(k, suffix);
      const std::string reference = reference_file(name);
      ASSERT_FALSE(reference.empty()) << name;
      if (reference.size() > limit)
      {
        expected_err += "Failed to save to out/" + name + "\n";
        ++n_failed_files;
        ++n_too_long;
      }
    }
    for (const char* suffix : suffixes)
    {
      const std::string name = example_name(k, suffix);
      if (n_too_long > 0)
        EXPECT_FALSE(std::filesystem::exists(set + "/out/" + name)) << name;
      else
        EXPECT_EQ(read_file(set + "/out/" + name), reference_file(name)) << name;
    }
    n_failed_examples += n_too_long > 0 ? 1 : 0;
    // Counts examples with some files that fit and some that did not. Those examples prove that
    // the files which fitted were removed again.
    n_partly_written += n_too_long > 0 && n_too_long < 3 ? 1 : 0;
  }
  // These assertions check that the limit really splits the data as described: some files fail,
  // some failing example had a file that fit, and not every example fails.
  ASSERT_GT(n_failed_files, 0);
  ASSERT_GT(n_partly_written, 0) << "the limit must let some file of a failing example be written";
  ASSERT_LT(n_failed_examples, n_examples);
  expected_err += std::to_string(n_failed_examples) + " of 6 examples could not be processed.\n";
  EXPECT_EQ(r.err, expected_err);
  // Only complete examples leave files, three each, and nothing else is in out/.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(set + "/out"), std::filesystem::directory_iterator()),
            3 * (n_examples - n_failed_examples));
}

TEST(orvane_command_line, a_model_with_a_number_that_is_not_finite_is_refused)
{
  register_loaders();
  const struct
  {
    const char* why;
    void (*spoil)(zelk_app_model&);
  } cases[] = {
      {"the shape weights of level 0 are not all finite",
       [](zelk_app_model& level) {
         // Sets the first shape weight to infinity and stores the level again with its own shape
         // model and combined model, so only the weights change.
         vnl_vector<double> w = level.shape_weights();
         w[0] = std::numeric_limits<double>::infinity();
         level.set(level.shapeModel(), level.model(), w);
       }},
      {"the combined model of level 0 (kesp_eigen_model) has a mean that is not finite",
       [](zelk_app_model& level) {
         // dynamic_cast throws std::bad_cast if the combined model is not an eigen model. The
         // mean's last entry becomes NaN, and the model is set again with its own vectors and
         // variances.
         kesp_eigen_model& e = dynamic_cast<kesp_eigen_model&>(level.model());
         vnl_vector<double> mean = e.mean();
         mean[mean.size() - 1] = std::numeric_limits<double>::quiet_NaN();
         const vnl_matrix<double> P = e.evecs();
         e.set(P, mean, vnl_vector<double>(e.total_var()), vnl_vector<double>(e.res_var()));
       }},
  };
  for (const auto& c : cases)
    expect_spoilt_model_refused("model_not_finite", c.why, c.spoil);
}

TEST(orvane_command_line, a_description_that_is_a_directory_cannot_be_loaded)
{
  const std::string set = fresh_set("description_directory");
  std::filesystem::create_directories(set + "/dir.tsf");
  const run_result r = run_orvane(set, {"-i", "dir.tsf", "-d", "out/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Unable to load dir.tsf\n");
  // The description loader reports the folder on standard error, and the program adds only "Unable
  // to load" on standard output.
  EXPECT_EQ(r.err, "Couldn't read dir.tsf : not a regular file\n");
}
