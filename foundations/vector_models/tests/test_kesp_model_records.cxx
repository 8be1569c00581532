// Records of the models, caches and builders: bytes written out by hand, round trips through the
// loaders after kesp_add_all_loaders, and damaged records.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gasq_haar_1d_compressor.h>
#include <gasq_haar_1d_compressor_builder.h>
#include <kesp_box_limits.h>
#include <kesp_compressed_vector_model.h>
#include <kesp_compressed_vector_model_builder.h>
#include <kesp_compressed_vector_model_cache.h>
#include <kesp_eigen_model.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_eigen_model_cache.h>
#include <kesp_ellipsoid_limits.h>
#include <kesp_no_limits.h>
#include <kesp_prob_limits.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_data_collector_base.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.h>
#include <xulp_axis_gaussian.h>
#include <xulp_axis_gaussian_builder.h>

#include "kesp_model_test_util.h"
#include "kesp_test_io.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace
{
// Checks the binary records of vector models, caches, builders and limiters. An eigen model's
// record is compared against bytes assembled by hand, records are read back through the
// polymorphic loaders, and damaged, truncated, mis-sized, over-nested or unknown-version records
// must be refused with the object left unchanged. The helpers dbl, vec and str assemble record
// fragments, and eigen_record joins the fields of one small model in the order the model writes
// them, so a test can replace one field and resend the whole record. round_trip writes an object
// through its base-class pointer, reads it back through the loader and requires byte-identical
// output. register_all must run before a loader reads.
std::string dbl(double x)
{
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i)
    s[i] = reinterpret_cast<const char*>(&x)[i];
  return s;
}

//: A vector of doubles as VXL writes it (fewer than 128 elements).
std::string vec(std::initializer_list<double> v)
{
  // A count under 128 fits in the one byte 0x80 + n; an empty vector ends there, without the byte
  // that non-empty vectors carry before their elements.
  std::string s = kesp_bytes({0x82, 0x80 + int(v.size())});
  if (v.size() == 0)
    return s;
  s += kesp_bytes({0xFF});
  for (double x : v)
    s += dbl(x);
  return s;
}

//: A short string (fewer than 128 characters) as VXL writes it.
std::string str(const std::string& t)
{
  // The length byte is 0x80 + n, which only holds for strings shorter than 128 characters.
  return kesp_bytes({0x80 + int(t.size())}) + t;
}

//: The parts of the record of a small eigen model: mean (1, 2), one mode (1, 0), density variance
// 4, an eigen cache, no limiter, 7 samples.
struct eigen_record
{
  std::string version = kesp_bytes({0x81});
  std::string base_version = kesp_bytes({0x82});
  std::string mean = vec({1.0, 2.0});
  std::string total_var = vec({});
  std::string res_var = vec({});
  // These are the total and residual variances that small_eigen_model passes to set, 5.0 and 0.5.
  std::string scalars = dbl(5.0) + dbl(0.5);
  std::string pdf = str("xulp_axis_gaussian") + kesp_bytes({0x81, 0x81}) + vec({0.0}) + vec({4.0});
  // The cache's own record ends with its mean override, empty here.
  std::string cache = str("kesp_eigen_model_cache") + kesp_bytes({0x81, 0x81}) + vec({});
  std::string limiter = str("VSL_NULL_PTR");
  std::string n_samples = kesp_bytes({0x87});
  std::string evecs = kesp_bytes({0x82, 0x82, 0x81, 0xFF}) + dbl(1.0) + dbl(0.0);
  std::string projected_mean = vec({1.0});

  std::string bytes() const
  {
    // The order must be the order in which the model writes its parts, or the byte comparison
    // fails.
    return version + base_version + mean + total_var + res_var + scalars + pdf + cache + limiter +
           n_samples + evecs + projected_mean;
  }
};

kesp_eigen_model small_eigen_model()
{
  // P is 2×1, holding the single mode (1, 0).
  vnl_matrix<double> P(2, 1, 0.0);
  P(0, 0) = 1.0;
  kesp_eigen_model model;
  model.set(P, vnl_vector<double>{1.0, 2.0}, 5.0, 0.5, vnl_vector<double>{4.0});
  model.set_n_samples(7);
  return model;
}

//: Bytes of a polymorphic pointer record.
template <class B>
std::string pointer_bytes(const B* p)
{
  return kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, p); });
}

//: Writes p through its pointer record, reads it back through the loader, and checks that the
// object read writes the same bytes. Returns the object read.
template <class B>
std::unique_ptr<B> round_trip(const B& obj)
{
  const std::string bytes = pointer_bytes(&obj);
  kesp_record_reader r(bytes);
  B* back = nullptr;
  // Reading through a base-class pointer makes the loader choose the class from the record's name.
  vsl_b_read(r.bfs(), back);
  EXPECT_FALSE(!r.bfs()) << obj.is_a();
  // at_end shows the whole record was consumed, with nothing left unread.
  EXPECT_TRUE(r.at_end()) << obj.is_a();
  std::unique_ptr<B> owned(back);
  if (!owned)
  {
    ADD_FAILURE() << "nothing read for " << obj.is_a();
    return owned;
  }
  EXPECT_EQ(owned->is_a(), obj.is_a());
  // Writing the object that was read must give the same bytes, so every part written survived
  // reading.
  EXPECT_EQ(pointer_bytes(owned.get()), bytes) << obj.is_a();
  return owned;
}

//: Registers what the tool registers itself, and the builders' parts that this library leaves
// unregistered, so that every record can be read back here.
void register_all()
{
  // The three extra prototypes are added at most once per process; adding them again would append
  // duplicates to the loaders' lists.
  static bool done = false;
  kesp_register_once();
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(gasq_haar_1d_compressor());
  vsl_add_to_binary_loader(xulp_axis_gaussian_builder());
  vsl_add_to_binary_loader(gasq_haar_1d_compressor_builder());
}

//: A density builder that no loader knows.
class unregistered_builder : public xulp_axis_gaussian_builder
{
 public:
  // No loader holds a prototype of this name, so a record naming it cannot be read.
  std::string is_a() const override { return "unregistered_builder"; }
  xulp_builder_base* clone() const override { return new unregistered_builder(*this); }
};
} // namespace

TEST(kesp_model_records, eigen_model_bytes_match_the_format)
{
  register_all();
  const kesp_eigen_model model = small_eigen_model();
  const eigen_record rec;
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, model); }), rec.bytes());

  kesp_eigen_model back;
  kesp_record_reader r(rec.bytes());
  vsl_b_read(r.bfs(), back);
  ASSERT_FALSE(!r.bfs());
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back.mean(), model.mean());
  EXPECT_EQ(back.evecs(), model.evecs());
  EXPECT_EQ(back.projected_mean(), model.projected_mean());
  EXPECT_EQ(back.total_variance(), 5.0);
  EXPECT_EQ(back.residual_variance(), 0.5);
  EXPECT_EQ(back.n_samples(), 7);
  EXPECT_EQ(back.n_params(), 1u);
  EXPECT_EQ(back.pdf()->variance(), vnl_vector<double>(1, 4.0));
  EXPECT_EQ(back.params_limiter(), nullptr);
  // After reading, the cache points at the model that was read.
  EXPECT_EQ(back.cache().model_ptr(), &back);
}

TEST(kesp_model_records, version_1_base_record_keeps_the_sample_count)
{
  register_all();
  eigen_record rec;
  // This older base record has no sample-count field, so that part is removed.
  rec.base_version = kesp_bytes({0x81});
  rec.n_samples.clear();
  for (int before : {0, 25})
  {
    kesp_eigen_model model;
    model.set_n_samples(before);
    kesp_record_reader r(rec.bytes());
    vsl_b_read(r.bfs(), model);
    ASSERT_FALSE(!r.bfs());
    EXPECT_TRUE(r.at_end());
    // The sample count keeps whatever value it had before reading, 0 or 25.
    EXPECT_EQ(model.n_samples(), before);
    EXPECT_EQ(model.evecs().cols(), 1u);
  }
}

TEST(kesp_model_records, limiter_is_bound_after_reading_unless_there_is_no_density)
{
  register_all();
  eigen_record rec;
  rec.limiter = str("kesp_no_limits") + kesp_bytes({0x81});
  kesp_eigen_model model;
  kesp_record_reader r(rec.bytes());
  vsl_b_read(r.bfs(), model);
  ASSERT_FALSE(!r.bfs());
  ASSERT_NE(model.params_limiter(), nullptr);
  // A limiter that was read is bound to the model's density.
  EXPECT_EQ(model.params_limiter()->pdf(), model.pdf());

  // With a null density the limiter is still read, but it is left unbound.
  rec.pdf = str("VSL_NULL_PTR");
  kesp_eigen_model no_pdf;
  kesp_record_reader r2(rec.bytes());
  vsl_b_read(r2.bfs(), no_pdf);
  ASSERT_FALSE(!r2.bfs());
  EXPECT_EQ(no_pdf.pdf(), nullptr);
  ASSERT_NE(no_pdf.params_limiter(), nullptr);
  EXPECT_EQ(no_pdf.params_limiter()->pdf(), nullptr);
}

TEST(kesp_model_records, parts_that_disagree_in_size_are_refused)
{
  register_all();
  struct damage
  {
    std::function<void(eigen_record&)> apply;
    std::string message;
  };
  // Each damage changes one part so that it disagrees with the mean's 2 elements or the model's 1
  // mode.
  const damage cases[] = {
    {[](eigen_record& r) { r.evecs = kesp_bytes({0x82, 0x83, 0x81, 0xFF}) + dbl(1.0) + dbl(0.0) + dbl(0.0); },
     "Mean has 2 elements, modes 3 rows"},
    {[](eigen_record& r) { r.projected_mean = vec({1.0, 1.0}); }, "Model has 1 modes, projected mean 2 elements"},
    {[](eigen_record& r) {
       r.pdf = str("xulp_axis_gaussian") + kesp_bytes({0x81, 0x81}) + vec({0.0, 0.0}) + vec({4.0, 4.0});
     },
     "Model has 1 modes, density 2 dimensions"},
    {[](eigen_record& r) { r.total_var = vec({1.0}); }, "Mean has 2 elements, total variances 1"},
    {[](eigen_record& r) { r.res_var = vec({1.0, 2.0, 3.0}); }, "Mean has 2 elements, residual variances 3"},
    // A cache made for another class of model would stop the program when the model is used.
    {[](eigen_record& r) {
       const kesp_compressed_vector_model_cache other;
       r.cache = pointer_bytes<kesp_vector_model_cache>(&other);
     },
     "A kesp_compressed_vector_model_cache cannot serve a kesp_eigen_model"},
  };
  // The original has a different shape (3 dimensions, 2 modes), so any partial update would show
  // in its bytes.
  const kesp_eigen_model original = kesp_make_eigen_model(kesp_orthonormal_modes(3, 2));
  const std::string original_bytes = pointer_bytes<kesp_vector_model>(&original);
  for (const damage& dm : cases)
  {
    eigen_record rec;
    dm.apply(rec);
    // The record is read into a copy of the original, which must be byte-identical afterwards:
    // sizes are checked before anything is assigned.
    kesp_eigen_model model(original);
    kesp_record_reader r(rec.bytes());
    CaptureStderr();
    vsl_b_read(r.bfs(), model);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: kesp_eigen_model::b_read(vsl_b_istream&) \n           " +
                                     dm.message + "\n");
    EXPECT_TRUE(r.bfs().is().bad());
    EXPECT_EQ(pointer_bytes<kesp_vector_model>(&model), original_bytes) << dm.message;
  }

  // A truncated record fails the stream and changes nothing either.
  const std::string full = eigen_record().bytes();
  // The record is cut near its start, at its middle and one byte short of its end.
  for (std::size_t cut : {std::size_t(5), full.size() / 2, full.size() - 1})
  {
    kesp_eigen_model model(original);
    kesp_record_reader r(full.substr(0, cut));
    CaptureStderr();
    vsl_b_read(r.bfs(), model);
    // The error text is discarded; only the failed stream and the unchanged model matter here.
    GetCapturedStderr();
    EXPECT_TRUE(!r.bfs());
    EXPECT_EQ(pointer_bytes<kesp_vector_model>(&model), original_bytes) << "cut at " << cut;
  }
}

TEST(kesp_model_records, a_model_read_without_a_part_it_needs_says_which)
{
  register_all();
  // Records may hold "VSL_NULL_PTR" for a cache and still be read; the model then cannot turn
  // vectors into parameters, and use_problem says so before anything uses it.
  const kesp_eigen_model eigen = small_eigen_model();
  const std::vector<vnl_vector<double>> data = {{1.0, 2.0, 3.0, 4.0}, {2.0, 0.0, 1.0, 5.0}, {0.0, 3.0, 2.0, 1.0}};
  kesp_compressed_vector_model compressed;
  ozb_data_array_wrapper<vnl_vector<double>> w(data);
  CaptureStdout();
  // Building prints to stdout, which is captured to keep the output quiet.
  kesp_compressed_vector_model_builder().build(compressed, w);
  GetCapturedStdout();
  EXPECT_EQ(eigen.use_problem(), "");
  EXPECT_EQ(compressed.use_problem(), "");
  EXPECT_EQ(kesp_compressed_vector_model().use_problem(), "has no compressor");

  const kesp_eigen_model_cache cache;
  const std::string cache_bytes = pointer_bytes<kesp_vector_model_cache>(&cache);
  const std::string null_bytes = str("VSL_NULL_PTR");
  const struct
  {
    const kesp_vector_model* model;
    const char* problem;
  } cases[] = {
      {&eigen, "has no cache"},
      {&compressed, "has a top model (kesp_eigen_model) that has no cache"},
  };
  for (const auto& c : cases)
  {
    std::string bytes = pointer_bytes(c.model);
    // The model's cache record equals a default cache's record, so finding it locates the cache
    // inside the model's record; it is then replaced by a null pointer record.
    const std::size_t at = bytes.find(cache_bytes);
    ASSERT_NE(at, std::string::npos) << c.problem;
    bytes.replace(at, cache_bytes.size(), null_bytes);
    kesp_record_reader r(bytes);
    kesp_vector_model* read = nullptr;
    vsl_b_read(r.bfs(), read);
    std::unique_ptr<kesp_vector_model> owned(read);
    ASSERT_FALSE(!r.bfs()) << c.problem;
    ASSERT_NE(owned, nullptr);
    // The compressed model reports the problem through its top model.
    EXPECT_EQ(owned->use_problem(), c.problem);
  }
}

TEST(kesp_model_records, compressed_models_nested_too_deep_are_refused_before_they_exhaust_the_stack)
{
  register_all();
  // A compressed model whose top model is a compressed model of the same vectors, and so on: the
  // compressor keeps every one of the four values, so each level agrees in size with the next.
  const std::vector<vnl_vector<double>> data = {
      {1.0, 2.0, 3.0, 4.0}, {2.0, 0.0, 1.0, 5.0}, {0.0, 3.0, 2.0, 1.0}, {4.0, 1.0, 0.0, 2.0}};
  kesp_compressed_vector_model_builder builder;
  builder.set_compression_fraction(1.0);
  ozb_data_array_wrapper<vnl_vector<double>> w(data);
  kesp_compressed_vector_model inner;
  CaptureStdout();
  builder.build(inner, w);
  GetCapturedStdout();
  ASSERT_NE(inner.compressor(), nullptr);
  kesp_compressed_vector_model outer;
  // outer wraps inner as its top model, with the same compressor, mean and variances.
  outer.set(inner, *inner.compressor(), inner.mean(), inner.total_var(), inner.res_var());
  const std::string inner_bytes = pointer_bytes<kesp_vector_model>(&inner);
  const std::string outer_bytes = pointer_bytes<kesp_vector_model>(&outer);
  // Splitting outer's record around inner's gives a prefix and a suffix, so a record of any depth
  // can be built by repeating them around inner.
  const std::size_t at = outer_bytes.find(inner_bytes);
  ASSERT_NE(at, std::string::npos);
  const std::string before = outer_bytes.substr(0, at), after = outer_bytes.substr(at + inner_bytes.size());
  const unsigned max = kesp_compressed_vector_model::max_nesting;
  // The innermost compressed model counts as one level.
  for (unsigned depth : {max - 1, max, 100000u})
  {
    std::string record;
    for (unsigned k = 0; k < depth; ++k)
      record += before;
    record += inner_bytes;
    for (unsigned k = 0; k < depth; ++k)
      record += after;
    kesp_record_reader r(record);
    kesp_vector_model* model = nullptr;
    CaptureStderr();
    vsl_b_read(r.bfs(), model);
    const std::string err = GetCapturedStderr();
    std::unique_ptr<kesp_vector_model> owned(model);
    if (depth < max)
    {
      EXPECT_FALSE(!r.bfs()) << depth << err;
      EXPECT_TRUE(r.at_end()) << depth;
      continue;
    }
    EXPECT_TRUE(!r.bfs()) << depth;
    EXPECT_NE(err.find("I/O ERROR: kesp_compressed_vector_model::b_read(vsl_b_istream&) \n           Compressed "
                       "models nested more than 32 deep\n"),
              std::string::npos)
        << err;
  }
}

TEST(kesp_model_records, unknown_versions)
{
  register_all();
  // Each class names itself; the stream goes bad and the object stays as it was.
  kesp_eigen_model model = small_eigen_model();
  kesp_eigen_model_cache cache;
  {
    // The cache first gets a mean override, so a failed read that reset it would change the state.
    kesp_record_reader with_mean(kesp_bytes({0x81, 0x81}) + vec({3.0, 4.0}));
    vsl_b_read(with_mean.bfs(), cache);
    ASSERT_EQ(cache.mean_override(), (vnl_vector<double>{3.0, 4.0}));
  }
  kesp_eigen_model_builder builder;
  eigen_record model_v2;
  model_v2.version = kesp_bytes({0x82});
  eigen_record base_v3;
  base_v3.base_version = kesp_bytes({0x83});
  const auto read_model = [&](vsl_b_istream& is) { vsl_b_read(is, model); };
  const auto read_cache = [&](vsl_b_istream& is) { vsl_b_read(is, cache); };
  const auto read_builder = [&](vsl_b_istream& is) { vsl_b_read(is, builder); };
  // The state joins the model, cache and builder records, and must be the same after each failed
  // read.
  const auto state = [&] {
    return pointer_bytes<kesp_vector_model>(&model) + kesp_record_bytes([&](vsl_b_ostream& os) {
             vsl_b_write(os, cache);
             vsl_b_write(os, builder);
           });
  };
  const std::string before = state();
  const struct
  {
    std::string record;
    std::function<void(vsl_b_istream&)> read;
    const char* message;
  } version_cases[] = {
    {model_v2.bytes(), read_model, "kesp_eigen_model::b_read() Unexpected version number 2\n"},
    {base_v3.bytes(), read_model, "kesp_vector_model::b_read() Unexpected version number 3\n"},
    {kesp_bytes({0x82, 0x81, 0x82, 0x80}), read_cache, "kesp_eigen_model_cache::b_read() Unexpected version number 2\n"},
    {kesp_bytes({0x81, 0x82, 0x82, 0x80}), read_cache, "kesp_vector_model_cache::b_read() Unexpected version number 2\n"},
    {kesp_bytes({0x82}), read_builder, "kesp_eigen_model_builder::b_read() Unexpected version number 2\n"},
    {kesp_bytes({0x81, 0x82}), read_builder, "kesp_vector_model_builder::b_read() Unexpected version number 2\n"},
  };
  for (const auto& c : version_cases)
  {
    kesp_record_reader r(c.record);
    CaptureStderr();
    c.read(r.bfs());
    EXPECT_EQ(GetCapturedStderr(), c.message);
    EXPECT_TRUE(r.bfs().is().bad()) << c.message;
    EXPECT_EQ(state(), before) << c.message;
  }

  // The compressed classes report the version and leave the object as it was.
  struct reported
  {
    std::function<void(vsl_b_istream&)> read;
    std::string cls;
  };
  kesp_compressed_vector_model cm;
  kesp_compressed_vector_model_cache cc;
  kesp_compressed_vector_model_builder cb;
  const reported cases[] = {
    {[&](vsl_b_istream& is) { vsl_b_read(is, cm); }, "kesp_compressed_vector_model"},
    {[&](vsl_b_istream& is) { vsl_b_read(is, cc); }, "kesp_compressed_vector_model_cache"},
    {[&](vsl_b_istream& is) { vsl_b_read(is, cb); }, "kesp_compressed_vector_model_builder"},
  };
  for (const reported& rc : cases)
  {
    // The record is a single byte holding an unknown version.
    kesp_record_reader r(kesp_bytes({0x83}));
    CaptureStderr();
    rc.read(r.bfs());
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: " + rc.cls + "::b_read(vsl_b_istream&) \n"
                                   "           Unknown version number 3\n");
    EXPECT_TRUE(r.bfs().is().bad());
  }
  // The builder keeps its default compression fraction and top builder after the failed read.
  EXPECT_DOUBLE_EQ(cb.compression_fraction(), 0.98);
  EXPECT_NE(cb.top_builder(), nullptr);
}

TEST(kesp_model_records, eigen_cache_bytes_and_the_unbound_cache_read)
{
  register_all();
  kesp_eigen_model model = small_eigen_model();
  kesp_vector_model_cache& cache = model.cache();
  cache.setMean(vnl_vector<double>{3.0, 4.0});
  // The cache record holds its mean override but no model, so the cache read back is unbound.
  const std::string expected = kesp_bytes({0x81, 0x81}) + vec({3.0, 4.0});
  EXPECT_EQ(kesp_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, cache); }), expected);

  kesp_eigen_model_cache back;
  kesp_record_reader r(expected);
  vsl_b_read(r.bfs(), back);
  ASSERT_FALSE(!r.bfs());
  EXPECT_EQ(back.model_ptr(), nullptr);
  EXPECT_EQ(back.mean_override(), (vnl_vector<double>{3.0, 4.0}));
  // Binding through set_cache leaves the model's cache with no mean override, even though back
  // carried (3, 4).
  model.set_cache(back);
  EXPECT_TRUE(model.cache().mean_override().empty());
}

TEST(kesp_model_records, every_record_round_trips_after_registration)
{
  register_all();

  // Eigen model with each limiter, built from data.
  const unsigned d = 6;
  const vnl_matrix<double> P = kesp_orthonormal_modes(d, 3, 31);
  const std::vector<vnl_vector<double>> data =
    kesp_samples_in_span(P, kesp_random_vector(d, 1), vnl_vector<double>{3.0, 2.0, 1.0}, 20);
  const kesp_box_limits box;
  const kesp_prob_limits prob;
  const kesp_ellipsoid_limits ellipsoid;
  const kesp_no_limits none;
  // Each kind of limiter must come back with the same class, bound to the density of the model
  // read.
  for (const kesp_params_limiter* lim : std::vector<const kesp_params_limiter*>{&box, &prob, &ellipsoid, &none})
  {
    kesp_eigen_model_builder builder;
    builder.set_params_limiter(*lim);
    kesp_eigen_model model;
    ozb_data_array_wrapper<vnl_vector<double>> w(data);
    builder.build(model, w);
    std::unique_ptr<kesp_vector_model> back = round_trip<kesp_vector_model>(model);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->params_limiter()->is_a(), lim->is_a());
    EXPECT_EQ(back->params_limiter()->pdf(), back->pdf());
    EXPECT_EQ(back->cache().model_ptr(), back.get());
    EXPECT_EQ(back->n_samples(), 20);
  }

  // Caches.
  kesp_eigen_model_cache ec;
  round_trip<kesp_vector_model_cache>(ec);

  // Compressed model, its cache and both builders.
  std::vector<vnl_vector<double>> long_data;
  // Ten random 16-element vectors feed the compressed builder.
  for (unsigned s = 0; s < 10; ++s)
    long_data.push_back(kesp_random_vector(16, 40 + s));
  kesp_compressed_vector_model_builder cbuilder;
  kesp_compressed_vector_model cmodel;
  ozb_data_array_wrapper<vnl_vector<double>> lw(long_data);
  CaptureStdout();
  cbuilder.build(cmodel, lw);
  GetCapturedStdout();
  std::unique_ptr<kesp_vector_model> cback = round_trip<kesp_vector_model>(cmodel);
  ASSERT_TRUE(cback);
  EXPECT_EQ(cback->n_params(), cmodel.n_params());
  // The compressed model's cache is cloned so it can be passed to round_trip as an owned object.
  std::unique_ptr<kesp_vector_model_cache> ccache(cmodel.cache().clone());
  round_trip<kesp_vector_model_cache>(*ccache);
  round_trip<kesp_vector_model_builder>(cbuilder);
  round_trip<kesp_vector_model_builder>(kesp_eigen_model_builder());
}

TEST(kesp_model_records, a_builder_with_an_unregistered_density_builder_cannot_be_read)
{
  register_all();
  // Writing this builder works; reading it fails and names the unregistered class.
  const kesp_eigen_model_builder builder{unregistered_builder()};
  kesp_record_reader r(pointer_bytes<kesp_vector_model_builder>(&builder));
  kesp_vector_model_builder* back = nullptr;
  CaptureStderr();
  vsl_b_read(r.bfs(), back);
  EXPECT_NE(GetCapturedStderr().find("unregistered_builder"), std::string::npos);
  EXPECT_TRUE(!r.bfs());
  // back is deleted whether or not the failed read left an object there.
  delete back;
}

TEST(kesp_model_records, a_default_eigen_builder_reads_back_after_the_library_registration_alone)
{
  // Its density builder, an xulp_axis_gaussian_builder, is registered with the library's classes.
  kesp_add_all_loaders();
  kesp_eigen_model_builder builder;
  builder.set_params_limiter(kesp_no_limits());
  const std::unique_ptr<kesp_vector_model_builder> back = round_trip<kesp_vector_model_builder>(builder);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pdf_builder().is_a(), "xulp_axis_gaussian_builder");
  ASSERT_NE(back->params_limiter(), nullptr);
  EXPECT_EQ(back->params_limiter()->is_a(), "kesp_no_limits");
}

TEST(kesp_model_records, registration_adds_one_prototype_of_each_class_in_order)
{
  register_all();
  // Counts are taken before registration, so tail lists only the prototypes added by this call.
  const std::size_t n_lim = vsl_binary_loader<kesp_params_limiter>::instance().object().size();
  const std::size_t n_vm = vsl_binary_loader<kesp_vector_model>::instance().object().size();
  const std::size_t n_b = vsl_binary_loader<kesp_vector_model_builder>::instance().object().size();
  const std::size_t n_c = vsl_binary_loader<kesp_vector_model_cache>::instance().object().size();
  const std::size_t n_pb = vsl_binary_loader<xulp_builder_base>::instance().object().size();
  const std::size_t n_dc = vsl_binary_loader<ozb_data_collector_base>::instance().object().size();
  kesp_add_all_loaders();

  auto tail = [](const auto& objects, std::size_t from) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < objects.size(); ++i)
      names.push_back(objects[i]->is_a());
    return names;
  };
  using names = std::vector<std::string>;
  EXPECT_EQ(tail(vsl_binary_loader<kesp_params_limiter>::instance().object(), n_lim),
            (names{"kesp_box_limits", "kesp_prob_limits", "kesp_ellipsoid_limits", "kesp_no_limits"}));
  EXPECT_EQ(tail(vsl_binary_loader<kesp_vector_model>::instance().object(), n_vm),
            (names{"kesp_eigen_model", "kesp_compressed_vector_model"}));
  EXPECT_EQ(tail(vsl_binary_loader<kesp_vector_model_builder>::instance().object(), n_b),
            (names{"kesp_eigen_model_builder", "kesp_compressed_vector_model_builder"}));
  EXPECT_EQ(tail(vsl_binary_loader<kesp_vector_model_cache>::instance().object(), n_c),
            (names{"kesp_eigen_model_cache", "kesp_compressed_vector_model_cache"}));
  EXPECT_EQ(tail(vsl_binary_loader<xulp_builder_base>::instance().object(), n_pb),
            (names{"xulp_axis_gaussian_builder"}));
  EXPECT_EQ(tail(vsl_binary_loader<ozb_data_collector_base>::instance().object(), n_dc),
            (names{"ozb_memory_data_collector"}));

  // Registered twice, loading still works (the first prototype is taken).
  const kesp_eigen_model model = small_eigen_model();
  // With duplicate prototypes a round trip still reproduces the same bytes.
  round_trip<kesp_vector_model>(model);
  EXPECT_EQ(vsl_binary_loader<kesp_vector_model>::instance().is_a(), "vsl_binary_loader<kesp_vector_model>");
  EXPECT_EQ(vsl_binary_loader<kesp_vector_model_builder>::instance().is_a(),
            "vsl_binary_loader<kesp_vector_model_builder>");
  EXPECT_EQ(vsl_binary_loader<kesp_vector_model_cache>::instance().is_a(),
            "vsl_binary_loader<kesp_vector_model_cache>");
}
