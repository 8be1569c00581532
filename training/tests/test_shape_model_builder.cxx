// The single-level shape-model builder: the mean by repeated alignment (its pass limit and its
// end), the model it builds (modes, default pose, weighted fitter), the variant makers, the
// examples it leaves out and the builds it refuses, copies and setters, printing and its record.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kesp_eigen_model.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_no_limits.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_data_wrapper_mixer.h>
#include <trov_align_linear_1d.h>
#include <trov_points_1d.h>
#include <trov_align_identity.h>
#include <trov_align_similar_2d.h>
#include <trov_points_2d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_builder.h>
#include <trov_shape_model_instance.h>
#include <trov_shape_variant_maker.h>
#include <trov_shape_wt_fit.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <trov_points_io_2d.h>
#include <vul/vul_file.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_pdf_base.h>

#include <orvane_failing_reads.h>

#include "shape_builder_test_util.h"
#include "training_test_util.h"

namespace
{
using sbt::similarity_builder;
using sbt::vector_list;

//: A similarity aligner that counts the calls of setNormal (over all its clones) and can move
//  every new reference a little, so that the mean never settles.
int set_normal_calls = 0;
// When set, each setNormal call adds 1e-3 times the running call count to element 0 of the new
// reference, so no two references are alike and the mean's settling test never passes; it is
// shared global state, so every test that sets it puts it back to false.
bool restless = false;
// All alignment maths is inherited unchanged from the similarity aligner; only setNormal is
// observed and, when restless is on, disturbed.
class watched_aligner : public trov_align_similar_2d
{
 public:
  // Counts first, then normalises through the base class, then disturbs, so the drift lands on the
  // reference the base class has just stored rather than being normalised away.
  void setNormal(const trov_points& pts) override
  {
    ++set_normal_calls;
    trov_align_similar_2d::setNormal(pts);
    // Example: on the third call element 0 moves by 0.003 and on the fourth by 0.004, so
    // successive references differ by a growing amount.
    if (restless)
      normal().vector()[0] += 1e-3 * set_normal_calls;
  }
  // Returning a watched_aligner keeps the counting and the drift in any copy the builder makes
  // through clone; a plain similarity clone would make the counts in the tests below stay at zero.
  trov_aligner* clone() const override { return new watched_aligner(*this); }
};

//: A variant maker for the tests: k copies of the mean, each shifted in x by its index + 1.
class shift_maker : public trov_shape_variant_maker
{
 public:
  // k only sets what n_variants reports; make_variants fills as many slots as the caller's vector
  // already holds, so callers size it to n_variants first.
  explicit shift_maker(unsigned k = 2) : k_(k) {}
  // Ignores every argument and always reports success.
  bool set_from_args(const std::vector<std::string>&) override { return true; }
  unsigned n_variants() const override { return k_; }
  // Each variant starts as the mean's vector and adds 0.01*(i+1)*(p%3) to entry p of the first n
  // entries; the weights cycle 0, 1, 2, so points 0, 3 and 6 stay put and the variants carry
  // variation that the training shapes alone do not.
  void make_variants(std::vector<vnl_vector<double>>& variants, const trov_points& mean) override
  {
    // n is half the vector length; for 8 two-dimensional points the vector has 16 entries, n is 8,
    // and variant 2 (i=2) moves entry 4 by 0.03*(4%3)=0.03.
    const unsigned n = unsigned(mean.vector().size() / 2);
    for (unsigned i = 0; i < variants.size(); ++i)
    {
      variants[i] = mean.vector();
      for (unsigned p = 0; p < n; ++p)
        variants[i][p] += 0.01 * (i + 1) * (p % 3);
    }
  }
  std::string is_a() const override { return "shift_maker"; }
  trov_shape_variant_maker* clone() const override { return new shift_maker(*this); }
  void print_summary(std::ostream& os) const override { os << k_ << " shifts"; }
  // Writes only a version short; k_ is not in the record, so a maker read back keeps whatever k_
  // it was made with.
  void b_write(vsl_b_ostream& bfs) const override { vsl_b_write(bfs, short(1)); }
  void b_read(vsl_b_istream& bfs) override
  {
    // The version is read and dropped, consuming exactly what b_write wrote.
    short v = 0;
    vsl_b_read(bfs, v);
  }

 private:
  unsigned k_;
};

// Models are compared through their binary records, so equal strings mean the saved models agree
// byte for byte.
std::string model_bytes(const trov_shape_model& m) { return sbt::record_of(m); }

//: The model's mean shape (the aligner's reference) under its default pose.
vnl_vector<double> mean_under_default_pose(const trov_shape_model& m)
{
  trov_points_2d p;
  // Starts from the aligner's reference, the normalised mean, as a 2-d point set.
  p.set(m.aligner().normal().vector());
  // Moves the reference in place into the frame of the model's default pose.
  m.aligner().applyTrans(p, m.defaultPose());
  return p.vector();
}

using sbt::printed;
} // namespace

// ---------------------------------------------------------------------------------------------
// The mean shape

TEST(trov_shape_model_builder, similarity_copies_give_the_normalised_first_shape_after_one_pass_and_no_variation)
{
  // The same parameter vector placed under three different similarity transforms, so after
  // alignment the three shapes coincide exactly.
  const vector_list shapes = {
      trov_smf::image_points(vnl_vector<double>{0.1, 0.0, 0.0}, trov_smf::similarity(30, 0.4, 5, 6)).vector(),
      trov_smf::image_points(vnl_vector<double>{0.1, 0.0, 0.0}, trov_smf::similarity(12, -1.0, -40, 9)).vector(),
      trov_smf::image_points(vnl_vector<double>{0.1, 0.0, 0.0}, trov_smf::similarity(55, 2.5, 3, 300)).vector()};
  kesp_eigen_model_builder eb;
  eb.set_params_limiter(kesp_no_limits());
  // The builder is handed a watched_aligner so its setNormal calls are counted.
  trov_shape_model_builder b(eb, watched_aligner());
  // The globals are reset here because earlier tests may have left them changed.
  set_normal_calls = 0;
  restless = false;
  trov_shape_model model;
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), 3));

  // One pass: the normalisation of the first shape, then the one of the first estimate.
  EXPECT_EQ(set_normal_calls, 2);
  // The expected reference is made by hand from the first shape alone.
  trov_align_similar_2d ref;
  ref.setNormal(trov_smf::points(shapes[0]));
  // The model's aligner, the builder's own aligner and the model's mean all hold that reference,
  // so the builder keeps the final reference after the build.
  EXPECT_LT(sbt::max_diff(model.aligner().normal().vector(), ref.normal().vector()), 1e-12);
  EXPECT_LT(sbt::max_diff(b.aligner().normal().vector(), ref.normal().vector()), 1e-12);
  EXPECT_LT(sbt::max_diff(model.model().mean(), ref.normal().vector()), 1e-12);
  // No variation: the density's variances sit at their floor.
  for (unsigned i = 0; i < model.model().total_var().size(); ++i)
    EXPECT_LT(model.model().total_var()[i], 1e-20);
  // The mode variances may be tiny but must not exceed 1e-8.
  for (unsigned i = 0; i < model.mode_variances().size(); ++i)
    EXPECT_LE(model.mode_variances()[i], 1e-8);
}

TEST(trov_shape_model_builder, a_mean_that_never_settles_stops_after_40_passes)
{
  const vector_list shapes = sbt::training_shapes(5);
  kesp_eigen_model_builder eb;
  trov_shape_model_builder b(eb, watched_aligner());
  set_normal_calls = 0;
  // With drift on, each pass produces a reference different from the last one.
  restless = true;
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  trov_points_2d mean;
  b.mean_shape(mean, data);
  // Reset at once so later tests see the plain aligner even if the checks below fail.
  restless = false;
  // One call normalises the first shape and one call follows each pass, as the first test's count
  // of 2 for one pass shows; 40 passes therefore give 1 + 40 = 41.
  EXPECT_EQ(set_normal_calls, 41);
  // The result is the aligner's reference after the last pass.
  EXPECT_EQ(mean.vector(), b.aligner().normal().vector());
}

// With one shape there is nothing to vary, so the model has no parameters and its mean is that
// shape's normalised form.
TEST(trov_shape_model_builder, a_single_shape_gives_its_normalised_form_and_no_modes)
{
  const vector_list shapes = sbt::training_shapes(1);
  trov_shape_model_builder b = similarity_builder();
  trov_shape_model model;
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), 1));
  trov_align_similar_2d ref;
  ref.setNormal(trov_smf::points(shapes[0]));
  EXPECT_LT(sbt::max_diff(model.model().mean(), ref.normal().vector()), 1e-12);
  EXPECT_EQ(model.n_params(), 0);
  // The default pose carries the mean back onto the original shape, within 1e-9.
  EXPECT_LT(sbt::max_diff(mean_under_default_pose(model), shapes[0]), 1e-9);
}

// ---------------------------------------------------------------------------------------------
// The model

TEST(trov_shape_model_builder, the_model_reproduces_every_training_shape_and_starts_at_the_first_ones_pose)
{
  const vector_list shapes = sbt::training_shapes(9);
  trov_shape_model_builder b = similarity_builder();
  trov_shape_model model;
  // Nine shapes, of which the variation can be reproduced by the single mode checked below.
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), unsigned(shapes.size())));

  // The shapes vary along one direction of the mean's frame only.
  EXPECT_EQ(model.n_params(), 1);
  EXPECT_EQ(model.aligner().is_a(), "trov_align_similar_2d");
  // Exact equality: the model's mean vector is the aligner's reference itself, not an
  // approximation of it.
  EXPECT_EQ(model.model().mean(), model.aligner().normal().vector());
  // A model only gets a weighted fitter when the builder was given one.
  EXPECT_FALSE(model.has_wt_fit());
  for (const vnl_vector<double>& s : shapes)
  {
    trov_shape_model_instance inst(model);
    // Each training shape is fitted with its own instance, so no state passes from one fit to the
    // next.
    inst.fitToPoints(trov_smf::points(s), 5);
    EXPECT_LT(sbt::max_diff(inst.points().vector(), s), 1e-6);
  }

  // The default pose is the pose of the first shape relative to the mean, not the identity.
  vnl_vector<double> first_pose;
  // Computes the pose that maps the reference onto the first shape; the default pose must match
  // it.
  model.aligner().calcTrans(first_pose, model.aligner().normal(), trov_smf::points(shapes[0]));
  EXPECT_LT(sbt::max_diff(model.defaultPose(), first_pose), 1e-12);
  // A scale above 10 shows the first shape is far larger than the mean's normalised frame, so the
  // pose really moves the mean.
  EXPECT_GT(model.aligner().scale(model.defaultPose()), 10.0);
}

TEST(trov_shape_model_builder, the_model_gets_a_clone_of_the_weighted_fitter)
{
  const vector_list shapes = sbt::training_shapes(4);
  trov_shape_model_builder b = similarity_builder();
  // The builder stores a fitter of its own, and has_wt_fit then reports true.
  b.set_wt_fit(trov_shape_wt_fit_2d());
  ASSERT_TRUE(b.has_wt_fit());
  trov_shape_model model;
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), 4));
  ASSERT_TRUE(model.has_wt_fit());
  EXPECT_EQ(model.wt_fit()->is_a(), "trov_shape_wt_fit_2d");
  // Different pointers: the model owns a separate clone, so the builder's fitter can change
  // without touching the model.
  EXPECT_NE(model.wt_fit(), b.wt_fit());
}

TEST(trov_shape_model_builder, the_vector_model_builder_chooses_the_modes)
{
  const vector_list shapes = sbt::training_shapes(6);
  trov_shape_model_builder b = similarity_builder();
  // Only the vector-model builder's mode choice is changed; the same kind of data gives one mode
  // elsewhere, and here it gives none.
  b.vmBuilder().set_mode_choice(0, 0, 0.98);
  trov_shape_model model;
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), 6));
  EXPECT_EQ(model.n_params(), 0);
}

// ---------------------------------------------------------------------------------------------
// Variant makers

TEST(trov_shape_model_builder, variants_are_built_with_the_training_shapes_after_two_lines)
{
  const vector_list shapes = sbt::training_shapes(5);
  trov_shape_model_builder with = similarity_builder();
  with.set_variant_maker(shift_maker(3));
  trov_shape_model model;
  CaptureStdout();
  // The two announcement lines go to stdout; the count of 8 is the 5 shapes plus the 3 variants.
  ASSERT_TRUE(with.build_from_vectors(model, shapes.data(), 5));
  // The second line is padded with spaces so that its text lines up under the text after the first
  // line's prefix.
  EXPECT_EQ(GetCapturedStdout(), "trov_shape_model_builder::build() Generated 3 variants on mean.\n"
                                 "                                  Building from 8 examples.\n");

  // The same model as the one built from the shapes and the variants of their mean.
  trov_shape_model_builder plain = similarity_builder();
  // The expected model is rebuilt by hand: the mean from a plain builder, variants made on that
  // mean, then the variants appended after the shapes.
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
  trov_points_2d mean;
  plain.mean_shape(mean, data);
  vector_list all = shapes;
  vector_list variants(3);
  shift_maker(3).make_variants(variants, mean);
  all.insert(all.end(), variants.begin(), variants.end());
  trov_shape_model expected;
  ASSERT_TRUE(plain.build_from_vectors(expected, all.data(), unsigned(all.size())));
  // Byte-equal records show that the variants are made on the mean shape that mean_shape gives and
  // are placed after the training shapes.
  EXPECT_EQ(model_bytes(model), model_bytes(expected));
  // The shifts add directions of variation, so the model has more modes than the one the shapes
  // alone give.
  EXPECT_GT(model.n_params(), 1);
}

TEST(trov_shape_model_builder, without_a_variant_maker_only_the_training_shapes_count)
{
  const vector_list shapes = sbt::training_shapes(5);
  trov_shape_model_builder b = similarity_builder();
  EXPECT_FALSE(b.has_variant_maker());
  trov_shape_model model;
  CaptureStdout();
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), 5));
  // Without a variant maker nothing at all is printed to stdout.
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(model.n_params(), 1);
}

// ---------------------------------------------------------------------------------------------
// Examples: the ones left out, the builds refused

TEST(trov_shape_model_builder, examples_without_points_or_with_another_number_are_named_and_left_out)
{
  const vector_list shapes = sbt::training_shapes(4);
  sbt::memory_examples examples;
  // The first 14 doubles of the first shape, so 7 points against the 8 of the other examples.
  vnl_vector<double> short_shape(shapes[0].data_block(), 14);  // 7 points where the others have 8
  // Put first so the test shows that the expected count of 8 is not taken from the first example
  // read.
  examples.add("short_first.pts", short_shape);
  examples.add("a.pts", shapes[0]);
  examples.add("missing.pts", vnl_vector<double>());
  examples.add("b.pts", shapes[1]);
  examples.add("c.pts", shapes[2]);
  examples.add("d.pts", shapes[3]);

  trov_shape_model_builder b = similarity_builder();
  trov_shape_model model;
  CaptureStderr();
  ASSERT_TRUE(b.build_from_examples(model, examples));
  // One stderr line per skipped example, naming it, in the order the examples are met.
  EXPECT_EQ(GetCapturedStderr(),
            "trov_shape_model_builder::build_from_examples() Example short_first.pts has 7 points, not 8; left out.\n"
            "trov_shape_model_builder::build_from_examples() Example missing.pts has no points; left out.\n");

  trov_shape_model expected;
  ASSERT_TRUE(similarity_builder().build_from_vectors(expected, shapes.data(), 4));
  // The model matches the one built from the four good shapes alone, so skipped examples leave no
  // trace in it.
  EXPECT_EQ(model_bytes(model), model_bytes(expected));
}

TEST(trov_shape_model_builder, a_training_set_with_missing_and_damaged_points_files_builds_from_the_rest)
{
  // Both variables are cleared for the duration of the test so the outer environment cannot change
  // how the run handles missing files.
  const training_test::scoped_env stop("TSF_STOP_ON_MISSING_FILE", nullptr);
  const training_test::scoped_env wait("TSF_WAIT_ON_MISSING_FILE", nullptr);
  const vector_list shapes = sbt::training_shapes(4);
  vul_file::make_directory("pts");
  trov_points_io_2d writer;
  for (int j = 0; j < 4; ++j)
    ASSERT_TRUE(writer.savePoints(trov_smf::points(shapes[std::size_t(j)]), "pts/s" + std::to_string(j) + ".pts"));
  // Declares 8 points but holds two, the second with a non-numeric coordinate.
  training_test::write_file("pts/damaged.pts", "version: 1\nn_points: 8\n{\n1 2\n3 x\n");
  trov_shape_model_data data;
  data.set_points_dir("pts/");
  data.set_image_dir("pts/");
  data.files({"s0.pts", "gone.pts", "s1.pts", "damaged.pts", "s2.pts", "s3.pts"},
             {"i.png", "i.png", "i.png", "i.png", "i.png", "i.png"});
  trov_sm_data_wrapper_2d examples;
  // The wrapper is built over a list that includes a file that does not exist and one that cannot
  // be read.
  examples.set(data, -1, trov_sm_data_wrapper::skip_missing);

  trov_shape_model model;
  CaptureStderr();
  CaptureStdout();
  ASSERT_TRUE(similarity_builder().build_from_examples(model, examples));
  // Stdout output is captured and then dropped; only stderr is checked.
  GetCapturedStdout();
  const std::string err = GetCapturedStderr();
  // Both the absent and the unreadable file are reported the same way, as having no points.
  EXPECT_NE(err.find("trov_shape_model_builder::build_from_examples() Example gone.pts has no points; left out.\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("trov_shape_model_builder::build_from_examples() Example damaged.pts has no points; left out.\n"),
            std::string::npos)
      << err;
  // The model of the four files that could be read, as they read.
  vector_list read_back;
  // The expected shapes are loaded back from disk, so any change made by writing and reading the
  // text files affects both sides alike.
  for (int j = 0; j < 4; ++j)
  {
    ASSERT_TRUE(writer.loadPoints("pts/s" + std::to_string(j) + ".pts"));
    read_back.push_back(writer.points().vector());
  }
  trov_shape_model expected;
  ASSERT_TRUE(similarity_builder().build_from_vectors(expected, read_back.data(), 4));
  EXPECT_EQ(model_bytes(model), model_bytes(expected));
}

TEST(trov_shape_model_builder, a_points_read_refused_for_want_of_memory_stops_the_build_and_leaves_out_no_example)
{
  // The system refuses one read of an example's points file for want of memory (ENOMEM), each
  // read in turn: no example is left out for it; the build says it ran out of memory, gives false
  // and leaves the model as it was.
  const training_test::scoped_env stop("TSF_STOP_ON_MISSING_FILE", nullptr);
  const training_test::scoped_env wait("TSF_WAIT_ON_MISSING_FILE", nullptr);
  const vector_list shapes = sbt::training_shapes(4);
  vul_file::make_directory("pts");
  trov_points_io_2d writer;
  for (int j = 0; j < 4; ++j)
    ASSERT_TRUE(writer.savePoints(trov_smf::points(shapes[std::size_t(j)]), "pts/s" + std::to_string(j) + ".pts"));
  trov_shape_model_data data;
  data.set_points_dir("pts/");
  data.set_image_dir("pts/");
  data.files({"s0.pts", "s1.pts", "s2.pts", "s3.pts"}, {"i.png", "i.png", "i.png", "i.png"});

  // Built from only 2 shapes, so its record differs from a model of all four and an untouched
  // model can be told apart from a rebuilt one.
  trov_shape_model before;
  ASSERT_TRUE(similarity_builder().build_from_vectors(before, shapes.data(), 2));
  const std::string before_bytes = model_bytes(before);
  std::string normal_bytes;
  {
    trov_sm_data_wrapper_2d examples;
    examples.set(data, -1, trov_sm_data_wrapper::skip_missing);
    trov_shape_model model;
    ASSERT_TRUE(similarity_builder().build_from_examples(model, examples));
    normal_bytes = model_bytes(model);
  }

  // The whole sweep runs twice, once with each chunk value passed to with_nth_failing.
  for (const std::size_t chunk : {std::size_t(0), std::size_t(16)})
  {
    const long failed = orvane_reads::for_every_read([&](long n) {
      SCOPED_TRACE("read " + std::to_string(n) + " of pts/s2.pts failing, reads of " + std::to_string(chunk));
      trov_sm_data_wrapper_2d examples;
      examples.set(data, -1, trov_sm_data_wrapper::skip_missing);
      // Each attempt starts from a copy of the 2-shape model so a refused build can be checked to
      // have left it unchanged.
      trov_shape_model model = before;
      bool built = true;
      const orvane_reads::attempt a = orvane_reads::with_nth_failing(
          "pts/s2.pts", n, ENOMEM, chunk, [&] { built = similarity_builder().build_from_examples(model, examples); });
      // Running out of memory must be reported through the return value and the message, never by
      // an exception escaping the build.
      EXPECT_FALSE(a.threw);
      if (a.failed)
      {
        EXPECT_FALSE(built);
        // The exact message, with no line about a skipped example, since an ENOMEM read must not
        // be treated as a missing file.
        EXPECT_EQ("trov_shape_model_builder::build_from_examples() Not enough memory; no model built.\n", a.err);
        EXPECT_EQ(before_bytes, model_bytes(model));
      }
      else
      {
        EXPECT_TRUE(built);
        // When the nth read was not failed, the result matches the normal build exactly.
        EXPECT_EQ(normal_bytes, model_bytes(model));
      }
      return a;
    });
    // At least one attempt must actually have failed, or the checks above would have tested
    // nothing.
    EXPECT_GT(failed, 0);
  }
}

TEST(trov_shape_model_builder, a_build_without_shapes_says_so_and_leaves_the_model_as_it_was)
{
  const vector_list shapes = sbt::training_shapes(3);
  trov_shape_model before;
  ASSERT_TRUE(similarity_builder().build_from_vectors(before, shapes.data(), 3));
  const std::string before_bytes = model_bytes(before);

  sbt::memory_examples unusable;
  // Every coordinate is 2.5, so all points coincide; it is counted as not usable, along with the
  // empty one.
  unusable.add("flat.pts", vnl_vector<double>(shapes[0].size(), 2.5));
  unusable.add("empty.pts", vnl_vector<double>());
  sbt::memory_examples none;
  ozb_data_array_wrapper<vnl_vector<double>> no_data;
  // Even with a variant maker, a build with no shapes is refused before any variants are made, as
  // the empty stdout check shows.
  trov_shape_model_builder with_variants = similarity_builder();
  with_variants.set_variant_maker(shift_maker(2));

  const struct
  {
    const char* name;
    std::function<bool(trov_shape_model&)> build;
    const char* message;
  } cases[] = {
      {"no usable example",
       [&](trov_shape_model& m) { return similarity_builder().build_from_examples(m, unusable); },
       "trov_shape_model_builder::build_from_examples() 0 usable examples; at least 1 is needed. No model built.\n"},
      {"no examples", [&](trov_shape_model& m) { return similarity_builder().build_from_examples(m, none); },
       "trov_shape_model_builder::build_from_examples() 0 usable examples; at least 1 is needed. No model built.\n"},
      {"no vectors", [&](trov_shape_model& m) { return similarity_builder().build_from_vectors(m, nullptr, 0); },
       "trov_shape_model_builder::build() No shapes supplied; no model built.\n"},
      {"no vectors, with variants", [&](trov_shape_model& m) { return with_variants.build(m, no_data); },
       "trov_shape_model_builder::build() No shapes supplied; no model built.\n"},
      {"no shapes", [&](trov_shape_model& m) { return similarity_builder().build_from_shapes(m, no_data); },
       "trov_shape_model_builder::build_from_shapes() No shapes supplied; no model built.\n"},
  };
  // Every case must return false, print nothing on stdout, put its message on stderr and leave the
  // copied model byte for byte as it was.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    trov_shape_model model = before;
    CaptureStderr();
    CaptureStdout();
    EXPECT_FALSE(c.build(model));
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(model_bytes(model), before_bytes);
  }
}

TEST(trov_shape_model_builderDeathTest, a_build_needs_an_aligner_and_a_vector_model_builder)
{
  const vector_list shapes = sbt::training_shapes(3);
  trov_shape_model model;
  // A default-constructed builder has no aligner; the build aborts inside the aligner accessor
  // rather than returning false.
  EXPECT_DEATH(trov_shape_model_builder().build_from_vectors(model, shapes.data(), 3),
               "trov_shape_model_builder::aligner\\(\\) no aligner defined.");
  EXPECT_DEATH(trov_shape_model_builder().vmBuilder(), "trov_shape_model_builder::vmBuilder\\(\\) no model defined.");
  EXPECT_DEATH(trov_shape_model_builder().variant_maker(),
               "trov_shape_model_builder::variant_maker\\(\\) no variant maker defined.");
  ozb_data_array_wrapper<vnl_vector<double>> no_data;
  trov_points_2d mean;
  trov_shape_model_builder b = similarity_builder();
  // mean_shape aborts on empty data, whereas build returns false on it.
  EXPECT_DEATH(b.mean_shape(mean, no_data), "trov_shape_model_builder::mean_shape\\(\\) No shapes supplied.");
}

// ---------------------------------------------------------------------------------------------
// Copies and setters

TEST(trov_shape_model_builder, copies_are_deep_and_setters_take_the_builders_own_members)
{
  trov_shape_model_builder b = similarity_builder();
  b.set_variant_maker(shift_maker(2));
  b.set_wt_fit(trov_shape_wt_fit_2d());
  const std::string bytes = sbt::record_of(b);

  // The copy writes the same record but holds separate members, each checked by address.
  trov_shape_model_builder copy(b);
  EXPECT_EQ(sbt::record_of(copy), bytes);
  EXPECT_NE(&copy.aligner(), &b.aligner());
  EXPECT_NE(&copy.vmBuilder(), &b.vmBuilder());
  EXPECT_NE(&copy.variant_maker(), &b.variant_maker());
  EXPECT_NE(copy.wt_fit(), b.wt_fit());
  // Changing the copy's vector-model builder leaves the original's max_modes untouched.
  copy.vmBuilder().set_max_modes(3);
  EXPECT_NE(b.vmBuilder().max_modes(), 3);

  trov_shape_model_builder assigned;
  assigned = b;
  EXPECT_EQ(sbt::record_of(assigned), bytes);
  const trov_shape_model_builder& same = assigned;
  // Self-assignment keeps the record unchanged.
  assigned = same;
  EXPECT_EQ(sbt::record_of(assigned), bytes);

  // Each setter is given the builder's own member; the record must stay the same, so each setter
  // has to take its copy before it gives up the member it replaces.
  b.set(b.vmBuilder(), b.aligner());
  b.set_variant_maker(b.variant_maker());
  b.set_wt_fit(*b.wt_fit());
  EXPECT_EQ(sbt::record_of(b), bytes);

  // set replaces the vector-model builder and the aligner only.
  b.set(kesp_eigen_model_builder(), trov_align_identity_2d());
  EXPECT_EQ(b.aligner().is_a(), "trov_align_identity_2d");
  EXPECT_TRUE(b.has_variant_maker());
  EXPECT_TRUE(b.has_wt_fit());
}

// ---------------------------------------------------------------------------------------------
// Printing and the record

TEST(trov_shape_model_builder, printing)
{
  EXPECT_EQ(printed(trov_shape_model_builder()), "trov_shape_model_builder: \n"
                                                 "  V.M.Builder: No kesp_vector_model_builder defined.\n"
                                                 "  Aligner: No trov_aligner defined.\n"
                                                 "  Variant Maker: No trov_shape_variant_maker defined.");
  trov_shape_model_builder b = similarity_builder();
  b.set_variant_maker(shift_maker(2));
  b.set_wt_fit(trov_shape_wt_fit_2d());
  const std::string s = printed(b);
  EXPECT_EQ(s.find("trov_shape_model_builder: \n  V.M.Builder: kesp_eigen_model_builder: "), 0u) << s;
  EXPECT_NE(s.find("\n  Aligner: trov_align_similar_2d: "), std::string::npos) << s;
  EXPECT_NE(s.find("\n  Variant Maker: shift_maker: 2 shifts"), std::string::npos) << s;
  // The weighted fitter is never printed.
  EXPECT_EQ(s.find("wt_fit"), std::string::npos) << s;
}

TEST(trov_shape_model_builder, record_written_by_hand)
{
  const std::string null_ptr = trov_string_bytes("VSL_NULL_PTR");
  // After the version byte, one null marker for each of the four members: the vector-model
  // builder, the aligner, the variant maker and the weighted fitter.
  EXPECT_EQ(sbt::record_of(trov_shape_model_builder()), trov_bytes({0x81}) + null_ptr + null_ptr + null_ptr + null_ptr);

  // The members in their order, each as its class name and record.
  kesp_eigen_model_builder eb;
  trov_align_similar_2d al;
  trov_shape_model_builder b(eb, al);
  b.set_wt_fit(trov_shape_wt_fit_2d());
  // Each present member is written as its class name followed by its own record, and the absent
  // variant maker as the null marker, in the same order as above.
  const std::string expected = trov_bytes({0x81}) + trov_string_bytes("kesp_eigen_model_builder") + sbt::record_of(eb) +
                               trov_string_bytes("trov_align_similar_2d") + sbt::record_of(al) + null_ptr +
                               trov_string_bytes("trov_shape_wt_fit_2d") + sbt::record_of(trov_shape_wt_fit_2d());
  EXPECT_EQ(sbt::record_of(b), expected);

  // And back.
  sbt::register_library_loaders();
  std::istringstream iss(trov_stream_with(expected));
  vsl_b_istream is(&iss);
  trov_shape_model_builder back;
  vsl_b_read(is, back);
  ASSERT_FALSE(!is);
  EXPECT_EQ(back.vmBuilder().is_a(), "kesp_eigen_model_builder");
  EXPECT_EQ(back.aligner().is_a(), "trov_align_similar_2d");
  EXPECT_FALSE(back.has_variant_maker());
  ASSERT_TRUE(back.has_wt_fit());
  // Writing the builder read back gives the same bytes.
  EXPECT_EQ(sbt::record_of(back), expected);
}

TEST(trov_shape_model_builder, a_built_builder_round_trips_through_the_registration)
{
  sbt::register_library_loaders();
  const vector_list shapes = sbt::training_shapes(5);
  trov_shape_model_builder b{kesp_eigen_model_builder(), trov_align_similar_2d()};
  b.set_wt_fit(trov_shape_wt_fit_2d());
  trov_shape_model model;
  ASSERT_TRUE(b.build_from_vectors(model, shapes.data(), 5));
  const std::string bytes = sbt::record_of(b);

  std::istringstream iss(trov_stream_with(bytes));
  vsl_b_istream is(&iss);
  trov_shape_model_builder back;
  vsl_b_read(is, back);
  ASSERT_FALSE(!is);
  EXPECT_EQ(sbt::record_of(back), bytes);
  // The build changed the aligner's reference, and the record carries that reference.
  EXPECT_EQ(back.aligner().normal().vector(), b.aligner().normal().vector());

  // The builder read back builds the same model.
  trov_shape_model again;
  // The builder read back gives a model byte-equal to the original's.
  ASSERT_TRUE(back.build_from_vectors(again, shapes.data(), 5));
  EXPECT_EQ(model_bytes(again), model_bytes(model));
}

TEST(trov_shape_model_builder, a_bad_record_leaves_the_builder_as_it_was)
{
  sbt::register_library_loaders();
  const std::string null_ptr = trov_string_bytes("VSL_NULL_PTR");
  // A well-formed vector-model builder entry, so later cases fail only on what follows it.
  const std::string eigen = trov_string_bytes("kesp_eigen_model_builder") + sbt::record_of(kesp_eigen_model_builder());
  const struct
  {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"version 2", trov_bytes({0x82}) + null_ptr + null_ptr + null_ptr + null_ptr,
       "trov_shape_model_builder::b_read() Unexpected version number 2\n"},
      {"version 0", trov_bytes({0x80}), "trov_shape_model_builder::b_read() Unexpected version number 0\n"},
      {"unknown aligner", trov_bytes({0x81}) + eigen + trov_string_bytes("no_such_aligner"),
       "class name <no_such_aligner> not in list of loaders"},
      {"a variant maker (none is registered)",
       trov_bytes({0x81}) + eigen + null_ptr + trov_string_bytes("shift_maker") + trov_bytes({0x81}) + null_ptr,
       "class name <shift_maker> not in list of loaders"},
      {"truncated", trov_bytes({0x81}) + eigen + null_ptr, ""},
  };
  trov_shape_model_builder b = similarity_builder();
  // The builder starts with a variant maker, so a refused read that changed it would show.
  b.set_variant_maker(shift_maker(2));
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    sbt::expect_refused(b, c.bytes, c.message);
  }
}

TEST(trov_shape_model_builder, the_mean_of_shapes_in_an_array_is_the_same_on_any_number_of_threads)
{
  // Shapes held in an array are aligned on several threads; the mean is the one the walk over a
  // wrapper of another kind (here a mixer with nothing mixed in) gives on one thread, bit for bit.
  const vector_list shapes = sbt::training_shapes(37);
  vector_list textures;
  for (int j = 0; j < 37; ++j)
  {
    // 50 values per texture, each an offset and gain of a sine varying with j, so the
    // gain-and-offset aligner has real work to do.
    vnl_vector<double> t(50);
    for (unsigned i = 0; i < t.size(); ++i)
      t[i] = 100.0 + 3.0 * j + 20.0 * std::sin(0.3 * i + 0.1 * j) * (1.0 + 0.01 * j);
    textures.push_back(t);
  }
  const vector_list nothing;
  const struct
  {
    const char* what;
    const vector_list* data;
    std::function<std::unique_ptr<trov_points>()> points;
    std::function<trov_shape_model_builder()> builder;
  } cases[] = {
      {"similarity, 2-d shapes", &shapes, [] { return std::unique_ptr<trov_points>(new trov_points_2d); },
       [] { return sbt::similarity_builder(); }},
      {"gain and offset, textures", &textures, [] { return std::unique_ptr<trov_points>(new trov_points_1d); },
       [] { return trov_shape_model_builder(kesp_eigen_model_builder(), trov_align_linear_1d()); }},
  };
  // Restored when the test ends; it is set to 1 before each expected mean is computed.
  orvane_scoped_env threads_env("ORVANE_THREADS", "1");
  for (const auto& c : cases)
  {
    threads_env.set("1");
    ozb_data_array_wrapper<vnl_vector<double>> array(*c.data);
    ozb_data_array_wrapper<vnl_vector<double>> none(nothing);
    // A mixer over the array and an empty wrapper holds the same examples, but as a wrapper of
    // another kind its walk runs on one thread.
    ozb_data_wrapper_mixer<vnl_vector<double>> walked(array, none);
    trov_shape_model_builder one = c.builder();
    const std::unique_ptr<trov_points> expected = c.points();
    one.mean_shape(*expected, walked);
    for (const char* threads : {"1", "2", "5"})
    {
      threads_env.set(threads);
      trov_shape_model_builder b = c.builder();
      const std::unique_ptr<trov_points> mean = c.points();
      b.mean_shape(*mean, array);
      // Exact vector equality: the threaded mean must match the one-thread walk bit for bit, for
      // 1, 2 and 5 threads.
      EXPECT_TRUE(mean->vector() == expected->vector()) << c.what << ", " << threads << " threads";
    }
  }
}
