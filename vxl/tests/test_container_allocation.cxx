// Containers of the VXL layer and their binary records when an allocation fails: every operation that
// allocates either gives its normal result, or lets std::bad_alloc out and leaves the object as it was
// (never with a size and no storage), and the same operation works afterwards. A record read while
// memory runs out is std::bad_alloc, never a stream put into its bad state.

#include <cerrno>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vnl/io/vnl_io_diag_matrix.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_vector.h>
#include <vnl/vnl_diag_matrix.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_fixed.h>
#include <vnl/vnl_vector.h>
#include <vnl/vnl_vector_fixed.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_list_io.h>
#include <vsl/vsl_map_io.h>
#include <vsl/vsl_set_io.h>
#include <vsl/vsl_vector_io.h>
#include <vul/vul_file.h>

#include "../vsl/tests/vsl_test_util.h"
#include "allocation_failures.h"

using allocation_failures::for_each_failing_allocation;
using allocation_failures::outcome;

namespace
{
// A container whose size says it holds elements must have storage for them.
template <class C>
bool consistent(const C& c)
{
  // An empty container passes whatever data_block holds; a size of 5 with a null block fails,
  // which is the state a failed allocation would leave if the size were changed before the
  // storage.
  return c.size() == 0 || c.data_block() != nullptr;
}

// Runs every case on a copy of its starting value, failing each allocation in turn.
template <class C>
struct container_case
{
  // Shown through SCOPED_TRACE, so a failure message names the case.
  const char* name;
  // Copied anew for every run, so each failing allocation starts from the same value.
  C start;
  // Must be deterministic: the result of one run with nothing failing is the reference for every
  // other run.
  std::function<void(C&)> op;
};

// Requires C to be copyable, comparable with == and printable by gtest. Every outcome ends
// compared with the normal result: a throw is checked against start and then redone, an absorbed
// failure or a run with no failure must already match.
template <class C>
void check_cases(const std::vector<container_case<C>>& cases)
{
  for (const container_case<C>& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Computed before the loop with no failure armed, so it is the reference result.
    C normal = c.start;
    c.op(normal);
    for_each_failing_allocation([&]() { return c.start; }, c.op, [&](C& v, outcome o, long n) {
      // Only the n-th allocation fails, once, so running op again inside check allocates normally.
      if (o == outcome::threw)
      {
        EXPECT_EQ(c.start, v) << "allocation " << n;
        EXPECT_TRUE(consistent(v)) << "allocation " << n;
        // After this call v should equal normal, so the comparison below covers this outcome too.
        c.op(v); // works once memory is there again
      }
      // For outcome::absorbed this means op swallowed the failure and still produced the normal
      // result.
      EXPECT_EQ(normal, v) << "allocation " << n << ": " << allocation_failures::name(o);
      EXPECT_TRUE(consistent(v));
    });
  }
}

// Consecutive values from 'from': counting_vector(3) is 1 2 3, counting_vector(7, 10) is 10
// through 16.
vnl_vector<double> counting_vector(std::size_t n, double from = 1)
{
  vnl_vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = from + double(i);
  return v;
}

// Counts row by row: counting_matrix(2, 3) is [1 2 3; 4 5 6], and counting_matrix(4, 5, 20) has
// rows starting at 20, 25, 30 and 35.
vnl_matrix<double> counting_matrix(unsigned r, unsigned c, double from = 1)
{
  vnl_matrix<double> m(r, c);
  for (unsigned i = 0; i < r; ++i)
    for (unsigned j = 0; j < c; ++j)
      m(i, j) = from + i * c + j;
  return m;
}
} // namespace

// Every case starts from 'three', so a case that changes the size must replace the storage.
TEST(container_allocation, vnl_vector_operations_leave_the_vector_as_it_was)
{
  const vnl_vector<double> three = counting_vector(3);
  const vnl_vector<double> seven = counting_vector(7, 10);
  const vnl_matrix<double> m43 = counting_matrix(4, 3);
  // Plain memory holding 10 to 16, for the constructor that copies from a pointer and a length.
  std::vector<double> block(seven.begin(), seven.end());
  // A fixed-size vector, so the "copy from a reference" case copies from storage that vnl_vector
  // does not own.
  vnl_vector_fixed<double, 4> fixed(1.0, 2.0, 3.0, 4.0);
  // Worked values: "arithmetic" gives (1 2 3)*2 + (1 2 3) - 1 = 2 5 8. "matrix product" turns the
  // 3 values into 4 through the 4x3 m43. "extract" takes 4 values from index 2 of seven: 12 13 14
  // 15.
  check_cases<vnl_vector<double>>({
    {"set_size", three, [](vnl_vector<double>& v) { v.set_size(5); }},
    {"set_size, then set_size again", three, [](vnl_vector<double>& v) { v.set_size(5); v.set_size(5); }},
    {"copy assignment of another size", three, [&](vnl_vector<double>& v) { v = seven; }},
    {"copy from a reference", three, [&](vnl_vector<double>& v) { v = vnl_vector<double>(fixed.as_ref()); }},
    {"copy of a block", three, [&](vnl_vector<double>& v) { v = vnl_vector<double>(block.data(), block.size()); }},
    {"fill constructor", three, [](vnl_vector<double>& v) { v = vnl_vector<double>(6, 2.5); }},
    {"initializer list", three, [](vnl_vector<double>& v) { v = {4.0, 5.0, 6.0, 7.0}; }},
    {"arithmetic", three, [&](vnl_vector<double>& v) { v = (v * 2.0 + three) - 1.0; }},
    {"matrix product", three, [&](vnl_vector<double>& v) { v.pre_multiply(m43); }},
    {"extract", three, [&](vnl_vector<double>& v) { v = seven.extract(4, 2); }},
    {"text into a sized vector", three,
     [](vnl_vector<double>& v) {
       // A vector that already has a size reads that many values, here exactly its 3.
       std::istringstream s("7.25 8.5 9.125");
       EXPECT_TRUE(v.read_ascii(s));
     }},
    {"text into an empty vector", vnl_vector<double>(),
     [](vnl_vector<double>& v) {
       // The vector starts empty, so the number of values it ends with comes from the text; 17 of
       // them.
       std::istringstream s("1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5 11.5 12.5 13.5 14.5 15.5 16.5 17.5");
       EXPECT_TRUE(v.read_ascii(s));
     }},
  });
}

TEST(container_allocation, vnl_matrix_operations_leave_the_matrix_as_it_was)
{
  // Starting from 2x3, each case below ends with another shape or another size.
  const vnl_matrix<double> m23 = counting_matrix(2, 3);
  const vnl_matrix<double> m45 = counting_matrix(4, 5, 20);
  // Worked shapes: "product" gives 2x6 from a 3x6 right factor. "transpose in place" gives 3x2.
  // "extract" gives the 2x2 block at row 1, column 1 of m45: 26 27 / 31 32. "copy of a block"
  // reads m45's 20 values as 5x4.
  check_cases<vnl_matrix<double>>({
    {"set_size", m23, [](vnl_matrix<double>& m) { m.set_size(4, 4); }},
    {"copy assignment of another size", m23, [&](vnl_matrix<double>& m) { m = m45; }},
    {"copy from a reference", m23, [&](vnl_matrix<double>& m) { m = vnl_matrix<double>(m45.as_ref()); }},
    {"copy of a block", m23, [&](vnl_matrix<double>& m) { m = vnl_matrix<double>(m45.data_block(), 5, 4); }},
    {"fill constructor", m23, [](vnl_matrix<double>& m) { m = vnl_matrix<double>(3, 3, 1.5); }},
    {"product", m23, [&](vnl_matrix<double>& m) { m *= counting_matrix(3, 6); }},
    {"transpose in place", m23, [](vnl_matrix<double>& m) { m.inplace_transpose(); }},
    {"transpose", m23, [](vnl_matrix<double>& m) { m = m.transpose(); }},
    {"extract", m23, [&](vnl_matrix<double>& m) { m = m45.extract(2, 2, 1, 1); }},
    {"text into a sized matrix", m23,
     [](vnl_matrix<double>& m) {
       // Six values fill the 2x3 matrix that is already sized.
       std::istringstream s("1.25 2.25 3.25\n4.25 5.25 6.25\n");
       EXPECT_TRUE(m.read_ascii(s));
     }},
    {"text into an empty matrix", vnl_matrix<double>(),
     [](vnl_matrix<double>& m) {
       // The empty matrix takes its shape from the text. Whatever shape it reads, the reference
       // result is read from the same text.
       std::istringstream s("\n1.125 2.125 3.125\n4.125 5.125 6.125\n7.125 8.125 9.125\n");
       EXPECT_TRUE(m.read_ascii(s));
     }},
  });
}

TEST(container_allocation, diagonal_and_fixed_sizes)
{
  // The diagonal is 1 2 3.
  const vnl_diag_matrix<double> d(counting_vector(3));
  // Both operations change the diagonal's length, from 3 to 6 or to 9.
  for (auto op : std::vector<std::function<void(vnl_diag_matrix<double>&)>>{
           [](vnl_diag_matrix<double>& x) { x.set_diagonal(counting_vector(6, 5)); },
           [](vnl_diag_matrix<double>& x) { x.resize(9); }})
  {
    // This is the reference result, made with no failure armed.
    vnl_diag_matrix<double> normal = d;
    op(normal);
    // No consistent check here, since that helper expects a data_block member.
    for_each_failing_allocation([&]() { return d; }, op, [&](vnl_diag_matrix<double>& x, outcome o, long) {
      // After a throw the matrix must be d. Running op again must then give the same result as
      // normal.
      if (o == outcome::threw)
      {
        EXPECT_EQ(d, x);
        op(x);
      }
      EXPECT_EQ(normal, x);
    });
  }

  // Text read into fixed sizes: std::bad_alloc while a number is read is never a failed read.
  const vnl_vector_fixed<double, 3> v0(1.0, 2.0, 3.0);
  // A vnl_vector_fixed keeps its values inline. The allocations that fail are those of the string
  // stream and of reading the numbers.
  for_each_failing_allocation([&]() { return v0; },
                              [](vnl_vector_fixed<double, 3>& v) {
                                std::istringstream s("4.0625 5.0625 6.0625");
                                s >> v;
                                // Reached only when op returns. A failure that was absorbed must
                                // not show as a failed read.
                                EXPECT_FALSE(s.fail());
                              },
                              [&](vnl_vector_fixed<double, 3>& v, outcome o, long) {
                                const vnl_vector_fixed<double, 3> read(4.0625, 5.0625, 6.0625);
                                // A throw leaves the three values v0; every other outcome must
                                // hold the three values that were read.
                                EXPECT_EQ((o == outcome::threw ? v0 : read), v);
                              });
}

// ---------------------------------------------------------------------------------------------------
// Binary records

namespace
{
// A record held in a stream, and the object it is read into.
template <class T>
struct reading
{
  // make sets exactly one of the two pointers, so is() and stream() pick whichever is set.
  std::unique_ptr<vsl_test_input> seekable;
  std::unique_ptr<vsl_unseekable_input> unseekable;
  T value;
  vsl_b_istream& is() { return seekable ? seekable->is : unseekable->is; }
  // The underlying std::istream, so its bad bit can be checked apart from the vsl stream's state.
  std::istream& stream() { return seekable ? static_cast<std::istream&>(seekable->ss) : unseekable->in; }
};

// Equal lets the caller compare types whose == does not fit this check.
template <class T, class Equal>
void check_record(const char* name, const T& stored, const T& before, Equal equal)
{
  // The record is written once, before any failure is armed.
  const std::string body = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, stored); });
  // Each record is read both from a stream that can seek and from one that cannot.
  for (bool seekable : {true, false})
  {
    SCOPED_TRACE(std::string(name) + (seekable ? ", seekable stream" : ", stream that cannot seek"));
    // reading holds unique_ptrs, so it is passed around inside a shared_ptr, which
    // for_each_failing_allocation can copy.
    auto make = [&]() {
      auto r = std::make_shared<reading<T>>();
      if (seekable)
        r->seekable.reset(new vsl_test_input(body));
      else
        r->unseekable.reset(new vsl_unseekable_input(body));
      // The target starts as 'before', so a read that throws can be checked for not having changed
      // it.
      r->value = before;
      return r;
    };
    const long failures = for_each_failing_allocation(
        make, [](std::shared_ptr<reading<T>>& r) { vsl_b_read(r->is(), r->value); },
        [&](std::shared_ptr<reading<T>>& r, outcome o, long n) {
          if (o == outcome::threw)
          {
            EXPECT_TRUE(equal(before, r->value)) << "allocation " << n << ": changed by a failed read";
            EXPECT_FALSE(r->stream().bad()) << "allocation " << n << ": running out of memory is no bad stream";
            // r's stream has been partly consumed, so the read that must now succeed needs a new
            // stream of the same bytes.
            std::shared_ptr<reading<T>> again = make();
            vsl_b_read(again->is(), again->value);
            EXPECT_TRUE(!!again->is() && equal(stored, again->value));
            // The return skips the checks below, which are for absorbed failures and for runs in
            // which nothing failed.
            return;
          }
          // An absorbed failure must leave the vsl stream good. If it fails the stream, that
          // failure would look like a damaged record.
          EXPECT_TRUE(!!r->is()) << "allocation " << n << ": a failure taken for bad content";
          EXPECT_TRUE(equal(stored, r->value)) << "allocation " << n;
        });
    // At least one allocation failed, so reading this record allocates.
    EXPECT_GT(failures, 0);
  }
}

template <class T>
void check_record(const char* name, const T& stored, const T& before)
{
  // The default comparison is the type's own ==.
  check_record(name, stored, before, [](const T& a, const T& b) { return a == b; });
}
} // namespace

TEST(container_allocation, records_read_while_memory_runs_out_leave_the_object_as_it_was)
{
  // In every case, 'before' differs from 'stored' in size, so the read must replace the storage.
  check_record("vnl_vector<double>", counting_vector(5), counting_vector(2, 40));
  // 10000 doubles of 8 bytes each, which is 80000 bytes.
  check_record("vnl_vector<double> of 80 KB", counting_vector(10000), counting_vector(2, 40));
  vnl_vector<int> ints(6);
  // The values run from -2500 to 2500 in steps of 1000, so negative numbers are in the record too.
  for (int i = 0; i < 6; ++i)
    ints[i] = 1000 * i - 2500;
  check_record("vnl_vector<int>", ints, vnl_vector<int>(2, 7));
  check_record("vnl_matrix<double>", counting_matrix(3, 4), counting_matrix(2, 2, 50));
  check_record("vnl_diag_matrix<double>", vnl_diag_matrix<double>(counting_vector(4)), vnl_diag_matrix<double>(2, 9.0));
  check_record("std::vector<vnl_vector<double>>", std::vector<vnl_vector<double>>{counting_vector(3), counting_vector(2, 8)},
               std::vector<vnl_vector<double>>{counting_vector(1, 99)});
  check_record("std::vector<double>", std::vector<double>{1.5, 2.5, 3.5}, std::vector<double>{9.0});
  check_record("std::vector<std::string>", std::vector<std::string>{"a fairly long string, beyond any SSO", "b"},
               std::vector<std::string>{"before"});
  check_record("std::list<int>", std::list<int>{3, 1, 4, 1, 5}, std::list<int>{2});
  check_record("std::map<std::string, double>", std::map<std::string, double>{{"one", 1.0}, {"two", 2.0}},
               std::map<std::string, double>{{"zero", 0.0}});
  check_record("std::set<unsigned long>", std::set<unsigned long>{7, 11, 13}, std::set<unsigned long>{1});
  check_record("std::string", std::string("a string that does not fit in a small-string buffer"),
               std::string("as it was, also long enough to be allocated"));
}

// A binary file opened with every allocation failing in turn, the C library's included (the FILE
// that fopen makes for the std::ifstream, the stream's buffer): either the file is open and its
// records read, or std::bad_alloc comes out and the file is closed; never a stream that says an
// existing file is not open. A missing file is simply not open.
TEST(container_allocation, binary_files_opened_while_memory_runs_out_are_open_or_bad_alloc)
{
  const std::string path = std::string(ORVANE_TEST_TMP_DIR) + "/opened.bsl";
  const std::string stored = "a record long enough to be allocated, beyond any SSO";
  {
    // The writer is in its own scope, so its file is closed before the reads.
    vsl_b_ofstream os(path);
    vsl_b_write(os, stored);
  }
  // The count of open descriptors before any run. Each run must end with the same count.
  const long fds = allocation_failures::open_descriptors();
  long in_c_library = 0;
  for_each_failing_allocation(
      []() { return std::string("nothing read"); },
      [&](std::string& s) {
        vsl_b_ifstream is(path);
        // An existing file that is not open gives "not open", which then fails the comparison with
        // stored.
        if (!is.is_open())
          s = "not open";
        else
          vsl_b_read(is, s);
      },
      [&](std::string& s, outcome o, long n) {
        // Counts runs whose failed allocation was one of the C library's. This shows that fopen's
        // own memory was among those made to fail.
        if (o != outcome::no_failure && orvane_alloc::nth_failed_in_c_library())
          ++in_c_library;
        EXPECT_EQ(fds, allocation_failures::open_descriptors()) << "allocation " << n << ": the file is left open";
        if (o != outcome::threw)
        {
          EXPECT_EQ(stored, s) << "allocation " << n;
        }
      });
  orvane_expect_no_leak("opening a binary file", [&]() { vsl_b_ifstream is(path); });

  // errno holding ENOMEM from before says nothing about a file that is not there.
  errno = ENOMEM;
  std::unique_ptr<vsl_b_ifstream> missing;
  // Building the stream must not throw, even with ENOMEM in errno.
  EXPECT_NO_THROW(missing.reset(new vsl_b_ifstream(std::string(ORVANE_TEST_TMP_DIR) + "/no_such_file.bsl")));
  EXPECT_FALSE(missing->is_open());
  EXPECT_TRUE(!*missing);

  // in_c_library can only be above zero when the C library's allocations can be made to fail.
  if (!orvane_alloc::c_library_fails())
    GTEST_SKIP() << "malloc belongs to the sanitizer: only operator new failed";
  EXPECT_GT(in_c_library, 0);
}

// Files and paths looked at while every allocation that succeeds leaves ENOMEM in errno (as glibc's
// malloc may): what is there is read, what is not there is not, and no lack of memory is seen.
TEST(container_allocation, files_and_paths_are_as_they_are_when_allocations_leave_enomem_behind)
{
  const std::string dir = ORVANE_TEST_TMP_DIR;
  const std::string path = dir + "/left_enomem.bsl";
  const std::string stored = "a record long enough to be allocated, beyond any SSO";
  const vnl_vector<double> values = counting_vector(5);
  {
    vsl_b_ofstream os(path);
    vsl_b_write(os, stored);
    vsl_b_write(os, values);
  }
  const std::string text = dir + "/left_enomem.txt";
  // The temporary stream is closed at the end of the statement, before the file is read.
  std::ofstream(text) << "1.5 2.5 3.5\n";
  const std::string missing = dir + "/no_such_file.bsl";
  const std::string in_missing_folder = dir + "/no_such_folder/file";

  // The object lives to the end of the test, so every read and query below runs with it in place.
  const orvane_enomem_left_behind enomem;
  {
    // errno is set before each call, so ENOMEM is present even in a call that allocates nothing.
    errno = ENOMEM;
    std::unique_ptr<vsl_b_ifstream> is;
    ASSERT_NO_THROW(is.reset(new vsl_b_ifstream(path)));
    ASSERT_TRUE(is->is_open());
    std::string s;
    vnl_vector<double> v;
    // The string is read first, in the order the records were written.
    vsl_b_read(*is, s);
    vsl_b_read(*is, v);
    EXPECT_TRUE(!!*is);
    EXPECT_EQ(stored, s);
    EXPECT_TRUE(values == v);
  }
  for (const std::string& p : {missing, in_missing_folder})
  {
    errno = ENOMEM;
    std::unique_ptr<vsl_b_ifstream> is;
    ASSERT_NO_THROW(is.reset(new vsl_b_ifstream(p))) << p;
    EXPECT_FALSE(is->is_open()) << p;
    EXPECT_TRUE(!*is) << p;
  }
  {
    errno = ENOMEM;
    std::ifstream is(text);
    // Size 3, so exactly the three numbers are read, and v[1] is 2.5.
    vnl_vector<double> v(3);
    ASSERT_NO_THROW(is >> v);
    EXPECT_TRUE(!!is);
    EXPECT_EQ(2.5, v[1]);
  }

  struct path_case
  {
    std::string path;
    bool exists, directory, regular;
    unsigned long size;
  };
  // The expected sizes of existing paths come from vul_file::size itself, so the later check tests
  // that calls made with ENOMEM in errno agree. Paths that do not exist expect 0.
  const path_case cases[] = {{path, true, false, true, vul_file::size(path)},
                             {dir, true, true, false, vul_file::size(dir)},
                             {missing, false, false, false, 0},
                             {in_missing_folder, false, false, false, 0}};
  // A file size of zero would make the size check prove nothing.
  ASSERT_GT(cases[0].size, 0u);
  for (const path_case& c : cases)
  {
    SCOPED_TRACE(c.path);
    // errno is reset before each call, since the previous call may have changed it.
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_EQ(c.exists, vul_file::exists(c.path)));
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_EQ(c.directory, vul_file::is_directory(c.path)));
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_EQ(c.regular, vul_file::is_regular_file(c.path)));
    errno = ENOMEM;
    EXPECT_NO_THROW(EXPECT_EQ(c.size, vul_file::size(c.path)));
  }
}

// ---------------------------------------------------------------------------------------------------
// Polymorphic records

namespace
{
// The interface that vsl_binary_loader works through: a name from is_a, a copy from clone, and the
// binary write and read.
struct shape_base
{
  virtual ~shape_base() = default;
  virtual std::string is_a() const = 0;
  virtual shape_base* clone() const = 0;
  virtual void b_write(vsl_b_ostream& os) const = 0;
  virtual void b_read(vsl_b_istream& is) = 0;
};

struct polygon : shape_base
{
  std::vector<double> corners;
  std::string is_a() const override { return "polygon"; }
  // Returns a new object that the caller owns.
  shape_base* clone() const override { return new polygon(*this); }
  void b_write(vsl_b_ostream& os) const override { vsl_b_write(os, corners); }
  void b_read(vsl_b_istream& is) override { vsl_b_read(is, corners); }
};
} // namespace

// Defines the loader for shape_base in this file.
VSL_BINARY_LOADER_INSTANTIATE(shape_base);

TEST(container_allocation, polymorphic_records_give_the_object_or_a_null_pointer)
{
  // A single loader, kept across runs, so each run reads the prototype count at that moment as its
  // 'before'.
  vsl_binary_loader<shape_base>& loader = vsl_binary_loader<shape_base>::instance();
  // Registering: the prototype is added, or nothing is (and nothing leaks).
  for_each_failing_allocation([&]() { return loader.object().size(); },
                              [&](std::size_t&) { loader.add(polygon()); },
                              [&](std::size_t& before, outcome o, long) {
                                // A throw adds nothing. Every other outcome adds exactly one
                                // prototype.
                                EXPECT_EQ(before + (o == outcome::threw ? 0 : 1), loader.object().size());
                              });
  polygon stored;
  stored.corners = {1, 2, 3, 4, 5, 6};
  // The polymorphic record is written once, with no failure armed.
  const std::string body = record_bytes([&](vsl_b_ostream& os) { vsl_b_write_polymorphic(os, static_cast<const shape_base*>(&stored)); });
  struct read_state
  {
    std::shared_ptr<vsl_test_input> in;
    shape_base* p = nullptr;
  };
  for_each_failing_allocation(
      [&]() {
        read_state s;
        s.in = std::make_shared<vsl_test_input>(body);
        // p starts non-null, so the check after a throw can see that the read set it to null.
        s.p = new polygon;
        return s;
      },
      [&](read_state& s) { vsl_b_read_polymorphic(s.in->is, s.p); },
      [&](read_state& s, outcome o, long n) {
        // After std::bad_alloc the pointer must be null rather than a partly read object.
        if (o == outcome::threw)
          EXPECT_EQ(nullptr, s.p) << "allocation " << n;
        else
        {
          ASSERT_NE(nullptr, s.p) << "allocation " << n;
          EXPECT_EQ(stored.corners, static_cast<polygon*>(s.p)->corners);
          EXPECT_TRUE(!!s.in->is);
        }
        // Deletes in every outcome; after a throw p is null, and deleting a null pointer does
        // nothing.
        delete s.p;
      });
}
