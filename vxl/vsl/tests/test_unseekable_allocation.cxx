// Container records read from a stream that cannot tell its size (a model read through a pipe): a
// damaged count in a short input must not make the reader allocate room for what the count claims.
// Every allocation of the test process passes through the operator new below, which records the
// largest single request made while a record is read.

#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vil/io/vil_io_image_view.h>
#include <vil/io/vil_io_memory_chunk.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_list_io.h>
#include <vsl/vsl_map_io.h>
#include <vsl/vsl_set_io.h>
#include <vsl/vsl_vector_io.h>
#include <vxl_config.h>

#include "vsl_test_util.h"

namespace
{
// Set only around the single read done by largest_allocation, so allocations made by gtest, by the
// setup of the cases and by the captured stderr are not counted.
bool watching = false;
std::size_t largest = 0;

// Shared by both replaced operator new forms: records the request size while watching, asks malloc
// for at least one byte so a zero-size new still gets a distinct non-null pointer, and turns a
// malloc failure into std::bad_alloc as operator new must.
void* allocate(std::size_t n)
{
  if (watching && n > largest)
    largest = n;
  void* p = std::malloc(n ? n : 1);
  if (p == nullptr)
    throw std::bad_alloc();
  return p;
}
} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// Every delete form, sized ones included, is replaced so that memory taken from malloc above goes
// back through free and never through the library's own delete.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace
{
// The encoding of an unsigned count.
std::string count_bytes(unsigned long n)
{
  // record_bytes gives only the bytes of the record, with no stream header, so a count can be
  // spliced into a hand-built body in front of or behind other record bytes.
  return record_bytes([n](vsl_b_ostream& os) { vsl_b_write(os, n); });
}

// Reads body through read from a stream that cannot seek; returns the largest single allocation
// made meanwhile, and whether the stream ended in a failed state.
std::size_t largest_allocation(const std::string& body, const std::function<void(vsl_b_istream&)>& read,
                               bool& failed)
{
  // An unseekable input reports bytes_left() as -1, so readers cannot compare a count with the
  // size of the input and must grow as data arrives.
  vsl_unseekable_input in(body);
  // Readers print I/O errors to stderr; capturing and discarding them keeps the test log readable.
  testing::internal::CaptureStderr();
  // largest is reset before watching starts, so each case reports only the allocations of its own
  // read.
  largest = 0;
  watching = true;
  read(in.is);
  watching = false;
  testing::internal::GetCapturedStderr();
  // Read after the reader returns: every case must leave the stream failed, since each body ends
  // long before the elements it claims.
  failed = !in.is;
  return largest;
}

// 2^26 elements of 8 bytes would need 512 MiB, about two thousand times bound, so a reader that
// trusted the count would fail the check at once.
const unsigned long claimed = 1ul << 26; // 64 M elements, in a body of a few dozen bytes
// 256 KiB is four times the 64 KiB that can_hold promises on a stream of unknown size, so a reader
// may grow in a few steps but may not jump toward the claimed count.
const std::size_t bound = 256 * 1024;    // what any one allocation may take meanwhile
} // namespace

TEST(unseekable_allocation, damaged_counts_of_container_records_allocate_no_more_than_a_few_steps)
{
  std::vector<std::string> strings{"kept"};
  std::vector<double> doubles{1.0};
  std::vector<int> ints{1};
  std::vector<std::vector<int>> nested{{1}};
  std::list<int> list{1};
  std::set<int> set{1};
  std::map<int, std::string> map{{1, "a"}};
  std::string text = "kept";
  vnl_vector<double> vd(1, 1.0);
  vnl_vector<int> vi(1, 1);
  vnl_matrix<double> md(1, 1, 1.0);
  vnl_matrix<int> mi(1, 1, 1);
  vil_memory_chunk chunk;
  vil_image_view<vxl_byte> image;

  // Element bytes given after the damaged count for the string-vector case; they are far fewer
  // than the claimed count.
  const std::string some_strings = bytes({0x82, 0x61, 0x62, 0x81, 0x63});
  // 24 bytes can hold at most three 8-byte values against the 2^26 claimed.
  const std::string some_bytes(24, '\x01');
  // Each case pairs a body whose count is damaged and whose data is cut short with a reader into
  // one of the objects declared above, which keep their contents across cases so a failed read can
  // be checked not to have replaced them.
  const struct
  {
    const char* what;
    std::string body;
    std::function<void(vsl_b_istream&)> read;
  } cases[] = {
      {"std::vector<std::string>", bytes({0x82}) + count_bytes(claimed) + bytes({0x00}) + some_strings,
       [&](vsl_b_istream& is) { vsl_b_read(is, strings); }},
      {"std::vector<double>", bytes({0x82}) + count_bytes(claimed) + bytes({0xff}) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, doubles); }},
      {"std::vector<int>", bytes({0x82}) + count_bytes(claimed) + bytes({0xff}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, ints); }},
      {"std::vector<std::vector<int>>", bytes({0x82}) + count_bytes(claimed) + bytes({0x00}) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, nested); }},
      {"std::list<int>", bytes({0x81}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, list); }},
      {"std::set<int>", bytes({0x81}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, set); }},
      {"std::map<int, std::string>", bytes({0x81}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, map); }},
      {"std::string", count_bytes(claimed) + some_bytes, [&](vsl_b_istream& is) { vsl_b_read(is, text); }},
      {"vnl_vector<double>", bytes({0x82}) + count_bytes(claimed) + bytes({0xff}) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, vd); }},
      {"vnl_vector<int>", bytes({0x82}) + count_bytes(claimed) + bytes({0xff}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, vi); }},
      {"vnl_matrix<double>", bytes({0x82}) + count_bytes(8192) + count_bytes(8192) + bytes({0xff}) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, md); }},
      {"vnl_matrix<int>",
       bytes({0x82}) + count_bytes(8192) + count_bytes(8192) + bytes({0xff}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, mi); }},
      {"vil_memory_chunk of 32-bit integers",
       bytes({0x82}) + record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, int(VIL_PIXEL_FORMAT_INT_32)); }) +
           count_bytes(claimed) + bytes({0xff}) + count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, chunk); }},
      {"vil_memory_chunk of doubles (version 1: one value after another)",
       bytes({0x81}) + record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, int(VIL_PIXEL_FORMAT_DOUBLE)); }) +
           count_bytes(claimed) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, chunk); }},
      {"vil_memory_chunk of bools",
       bytes({0x82}) + record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, int(VIL_PIXEL_FORMAT_BOOL)); }) +
           count_bytes(claimed) + bytes({0x00}) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, chunk); }},
      {"vil_image_view<vxl_byte>",
       bytes({0x81}) + count_bytes(8192) + count_bytes(8192) + count_bytes(1) +
           record_bytes([](vsl_b_ostream& os) {
             vsl_b_write(os, std::ptrdiff_t(1));
             vsl_b_write(os, std::ptrdiff_t(8192));
             vsl_b_write(os, std::ptrdiff_t(8192 * 8192));
             vsl_b_write(os, short(2)); // the chunk's smart pointer record: version, first time, serial
             vsl_b_write(os, true);
             vsl_b_write(os, 1ul);
             vsl_b_write(os, true); // the chunk's own pointer record: not null
             vsl_b_write(os, short(2));
             vsl_b_write(os, int(VIL_PIXEL_FORMAT_BYTE));
             // The chunk claims 8192 * 8192 = 67108864 bytes, 64 MiB, against the few dozen bytes
             // that actually follow.
             vsl_b_write(os, 8192ul * 8192ul);
           }) +
           bytes({0x00}) + some_bytes,
       [&](vsl_b_istream& is) { vsl_b_read(is, image); }},
  };
  // The same objects are read into by several cases, for example chunk three times; each failure
  // is reported under the case's what label.
  for (const auto& c : cases)
  {
    bool failed = false;
    EXPECT_LE(largest_allocation(c.body, c.read, failed), bound) << c.what;
    EXPECT_TRUE(failed) << c.what << ": the input ends long before the elements claimed";
  }
  // Checked after all cases: these objects still hold their starting values, so a failed read did
  // not partly fill or replace them; chunk was default-constructed with size 0 and is still empty.
  EXPECT_EQ(strings, std::vector<std::string>{"kept"}) << "a vector that grows is swapped in only when complete";
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(vd.size(), 1u);
  EXPECT_EQ(mi.rows(), 1u);
  EXPECT_EQ(chunk.size(), 0u);
}

// Records whose data really is present must still come through whole when the readers grow in
// steps on an unseekable stream.
TEST(unseekable_allocation, records_that_fit_are_read_whole_through_a_pipe)
{
  // Larger than 64 KiB, so the readers take the growing path, and read back exactly.
  std::vector<int> ints(50000);
  for (std::size_t i = 0; i < ints.size(); ++i)
    ints[i] = int(i * 7919 % 100003) - 50000;
  std::vector<std::string> strings(5000, "abc");
  // 300 * 40 doubles are 96000 bytes, above the 64 KiB can_hold grants, so the matrix reader also
  // takes the growing path.
  vnl_matrix<double> m(300, 40);
  for (unsigned i = 0; i < m.rows(); ++i)
    for (unsigned j = 0; j < m.cols(); ++j)
      m(i, j) = i * 0.5 - j;
  // 4 * 30000 = 120000 bytes, holding exactly 30000 32-bit integers.
  vil_memory_chunk chunk(4 * 30000, VIL_PIXEL_FORMAT_INT_32);
  for (int i = 0; i < 30000; ++i)
    static_cast<vxl_int_32*>(chunk.data())[i] = i * 3 - 7;
  // All four records share one body, so each reader must stop exactly at the end of its own record
  // for the next one to start in the right place.
  const std::string body = record_bytes([&](vsl_b_ostream& os) {
    vsl_b_write(os, ints);
    vsl_b_write(os, strings);
    vsl_b_write(os, m);
    vsl_b_write(os, chunk);
  });
  vsl_unseekable_input in(body);
  std::vector<int> ints_back;
  std::vector<std::string> strings_back;
  vnl_matrix<double> m_back;
  vil_memory_chunk chunk_back;
  vsl_b_read(in.is, ints_back);
  vsl_b_read(in.is, strings_back);
  vsl_b_read(in.is, m_back);
  vsl_b_read(in.is, chunk_back);
  // An assertion, so the comparisons below are not made against objects read from a failed stream.
  ASSERT_FALSE(!in.is);
  EXPECT_EQ(ints_back, ints);
  EXPECT_EQ(strings_back, strings);
  EXPECT_EQ(m_back, m);
  // An assertion, because the loop below indexes 30000 elements of chunk_back and would run past a
  // shorter chunk.
  ASSERT_EQ(chunk_back.size(), chunk.size());
  EXPECT_EQ(chunk_back.pixel_format(), VIL_PIXEL_FORMAT_INT_32);
  for (int i = 0; i < 30000; ++i)
    ASSERT_EQ(static_cast<const vxl_int_32*>(chunk_back.const_data())[i], i * 3 - 7) << i;
}
