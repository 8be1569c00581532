// Binary records of vectors and matrices: bytes written out by hand, version-1 records, round trips,
// damaged streams, and the printed summaries.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <vnl/io/vnl_io_diag_matrix.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_matrix_fixed.h>
#include <vnl/io/vnl_io_vector.h>
#include <vnl/io/vnl_io_vector_fixed.h>
#include <vnl/vnl_diag_matrix.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_fixed.h>
#include <vnl/vnl_vector.h>
#include <vnl/vnl_vector_fixed.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vxl_config.h>

namespace
{
typedef std::vector<unsigned char> bytes;

// Every expected record starts with these bytes, which the binary stream writes once at its start.
const bytes header = {0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47};

bytes cat(std::initializer_list<bytes> parts)
{
  // The pieces are appended in the given order.
  bytes out;
  for (const bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Little-endian IEEE bytes of doubles, spelled out by hand for the values used here.
bytes le_double(double d)
{
  // Only the exact values below occur: 1, 2, 3, 4, 5, 6, -2.5, 0.5.
  const struct
  {
    double v;
    bytes b;
  } table[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}, {2.0, {0, 0, 0, 0, 0, 0, 0x00, 0x40}},
      {3.0, {0, 0, 0, 0, 0, 0, 0x08, 0x40}}, {4.0, {0, 0, 0, 0, 0, 0, 0x10, 0x40}},
      {5.0, {0, 0, 0, 0, 0, 0, 0x14, 0x40}}, {6.0, {0, 0, 0, 0, 0, 0, 0x18, 0x40}},
      {-2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}}, {0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
  };
  // The lookup uses exact equality. An unlisted value records a non-fatal failure and returns no
  // bytes, so the byte comparison that follows fails instead of crashing the test.
  for (const auto& t : table)
    if (t.v == d)
      return t.b;
  ADD_FAILURE() << "no hand-written bytes for " << d;
  return bytes();
}

bytes doubles(std::initializer_list<double> ds)
{
  bytes out;
  for (double d : ds)
  {
    // Each double contributes its eight hand-written bytes in turn.
    const bytes b = le_double(d);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

template <class T>
bytes write_record(const T& x)
{
  std::ostringstream s(std::ios::binary);
  {
    // The binary stream is scoped so that it is destroyed before s.str() is taken.
    vsl_b_ostream os(&s);
    vsl_b_write(os, x);
  }
  const std::string str = s.str();
  return bytes(str.begin(), str.end());
}

std::string as_string(const bytes& b) { return std::string(b.begin(), b.end()); }

// Reads one record from the given bytes; returns whether the stream is still good, and the error output.
template <class T>
bool read_record(const bytes& b, T& x, std::string* err = nullptr)
{
  std::istringstream s(as_string(b), std::ios::binary);
  vsl_b_istream is(&s);
  // stderr is captured only around the read, so the returned text holds just the messages
  // vsl_b_read printed for this record.
  testing::internal::CaptureStderr();
  vsl_b_read(is, x);
  const std::string e = testing::internal::GetCapturedStderr();
  if (err)
    *err = e;
  // The result is the stream state after the read, so a rejected record gives false.
  return !!is;
}

// A stream buffer that cannot seek, so the reader cannot know how many bytes remain.
class unseekable_buf : public std::streambuf
{
public:
  // Only the get area is set up. Seeking is left to std::streambuf's defaults, which report
  // failure, so the reader cannot learn how many bytes are left.
  explicit unseekable_buf(const std::string& data) : data_(data)
  {
    char* p = &data_[0];
    setg(p, p, p + data_.size());
  }

private:
  // The buffer keeps its own copy of the data, so the get-area pointers stay valid for as long as
  // the buffer exists.
  std::string data_;
};

template <class T>
bool read_record_unseekable(const bytes& b, T& x)
{
  unseekable_buf buf(as_string(b));
  std::istream s(&buf);
  vsl_b_istream is(&s);
  testing::internal::CaptureStderr();
  vsl_b_read(is, x);
  // The error text is discarded; only the stream state matters to callers.
  testing::internal::GetCapturedStderr();
  return !!is;
}

template <class T>
void round_trip(const T& x)
{
  // A default-constructed object is filled by the read and must compare equal to the original.
  T y;
  ASSERT_TRUE(read_record(write_record(x), y));
  EXPECT_TRUE(y == x);
}

template <class T>
std::string summary(const T& x)
{
  std::ostringstream s;
  vsl_print_summary(s, x);
  return s.str();
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Bytes written out by hand.

TEST(vnl_io, vector_record_bytes)
{
  EXPECT_EQ(write_record(vnl_vector<double>{1, 2, 3}), cat({header, {0x82, 0x83, 0xFF}, doubles({1, 2, 3})}));
  // An empty vector writes only the version and a zero length, with no flag and no block.
  EXPECT_EQ(write_record(vnl_vector<double>()), cat({header, {0x82, 0x80}}));
  // Integers: flag, byte count of the encoded values, the values.
  EXPECT_EQ(write_record(vnl_vector<int>{1, -1, 300}),
            cat({header, {0x82, 0x83, 0xFF, 0x84, 0x81, 0xFF, 0x2C, 0x82}}));
  // Bytes: flag false, then the raw bytes.
  EXPECT_EQ(write_record(vnl_vector<vxl_byte>{7, 200}), cat({header, {0x82, 0x82, 0x00, 0x07, 0xC8}}));
  // Floats: raw little-endian singles; 1.0f = 00 00 80 3F.
  EXPECT_EQ(write_record(vnl_vector<float>{1.0f}), cat({header, {0x82, 0x81, 0xFF, 0x00, 0x00, 0x80, 0x3F}}));
}

TEST(vnl_io, matrix_record_bytes)
{
  vnl_matrix<double> m(2, 3);
  m.copy_in(std::vector<double>{1, 2, 3, 4, 5, 6}.data());
  // A matrix record holds rows, then columns, then the flag and the values in row-major order.
  EXPECT_EQ(write_record(m), cat({header, {0x82, 0x82, 0x83, 0xFF}, doubles({1, 2, 3, 4, 5, 6})}));
  EXPECT_EQ(write_record(vnl_matrix<double>()), cat({header, {0x82, 0x80, 0x80}}));
  // A 3x0 matrix still stores its row count, so the shape survives even though there is no data.
  EXPECT_EQ(write_record(vnl_matrix<double>(3, 0)), cat({header, {0x82, 0x83, 0x80}}));
}

TEST(vnl_io, fixed_and_diag_record_bytes)
{
  // A fixed vector writes the same layout as a dynamic vector of the same length.
  EXPECT_EQ(write_record(vnl_vector_fixed<double, 2>(-2.5, 0.5)),
            cat({header, {0x82, 0x82, 0xFF}, doubles({-2.5, 0.5})}));
  vnl_matrix_fixed<double, 2, 1> f;
  f(0, 0) = 1;
  f(1, 0) = 2;
  EXPECT_EQ(write_record(f), cat({header, {0x82, 0x82, 0x81, 0xFF}, doubles({1, 2})}));
  // The diagonal matrix writes its own version byte, then its diagonal as a complete vector
  // record.
  EXPECT_EQ(write_record(vnl_diag_matrix<double>(vnl_vector<double>{4, 5})),
            cat({header, {0x81, 0x82, 0x82, 0xFF}, doubles({4, 5})}));
}

// ---------------------------------------------------------------------------------------------------
// Reading, including version 1 (no flag before the block).

TEST(vnl_io, reads_hand_written_records_of_both_versions)
{
  vnl_vector<double> v;
  ASSERT_TRUE(read_record(cat({header, {0x82, 0x83, 0xFF}, doubles({1, 2, 3})}), v));
  EXPECT_EQ(v, (vnl_vector<double>{1, 2, 3}));
  // A version-1 record has no flag: the doubles follow the length directly.
  ASSERT_TRUE(read_record(cat({header, {0x81, 0x82}, doubles({-2.5, 0.5})}), v));
  EXPECT_EQ(v, (vnl_vector<double>{-2.5, 0.5}));
  ASSERT_TRUE(read_record(cat({header, {0x81, 0x80}}), v));
  EXPECT_TRUE(v.empty());

  vnl_vector<int> vi;
  ASSERT_TRUE(read_record(cat({header, {0x81, 0x83, 0x84, 0x81, 0xFF, 0x2C, 0x82}}), vi));
  EXPECT_EQ(vi, (vnl_vector<int>{1, -1, 300}));

  // Byte blocks are accepted with either flag.
  vnl_vector<vxl_byte> vb;
  ASSERT_TRUE(read_record(cat({header, {0x82, 0x82, 0xFF, 0x07, 0xC8}}), vb));
  EXPECT_EQ(vb, (vnl_vector<vxl_byte>{7, 200}));

  vnl_matrix<double> m;
  // This version-1 matrix is 2x2 in row-major order, so (1, 0) is the third value, 3.
  ASSERT_TRUE(read_record(cat({header, {0x81, 0x82, 0x82}, doubles({1, 2, 3, 4})}), m));
  ASSERT_EQ(m.rows(), 2u);
  EXPECT_EQ(m(1, 0), 3.0);
  // Reading into a matrix that already holds data replaces both its shape and its values.
  ASSERT_TRUE(read_record(cat({header, {0x82, 0x81, 0x82, 0xFF}, doubles({5, 6})}), m));
  EXPECT_EQ(m.rows(), 1u);
  EXPECT_EQ(m(0, 1), 6.0);
  ASSERT_TRUE(read_record(cat({header, {0x82, 0x83, 0x80}}), m));
  EXPECT_EQ(m.rows(), 3u);
  EXPECT_EQ(m.cols(), 0u);

  vnl_vector_fixed<double, 2> vf;
  // Fixed-size forms also accept version-1 records.
  ASSERT_TRUE(read_record(cat({header, {0x81, 0x82}, doubles({4, 5})}), vf));
  EXPECT_EQ(vf, vnl_double_2(4, 5));
  vnl_matrix_fixed<double, 1, 2> mf;
  ASSERT_TRUE(read_record(cat({header, {0x81, 0x81, 0x82}, doubles({1, 2})}), mf));
  EXPECT_EQ(mf(0, 1), 2.0);
}

TEST(vnl_io, round_trips)
{
  vnl_matrix<double> big(37, 11);
  for (unsigned i = 0; i < big.size(); ++i)
    big.data_block()[i] = 0.25 * i - 17.0;
  round_trip(big);
  round_trip(vnl_matrix<float>(3, 4, -1.5f));
  // The cases include negative ints, unsigned values above 2^31, the extremes of a byte, a long
  // vector, fixed forms, and empty and non-empty diagonal matrices.
  round_trip(vnl_matrix<int>(2, 5, -70000));
  round_trip(vnl_vector<unsigned>{0u, 1u, 4000000000u});
  round_trip(vnl_vector<vxl_byte>{0, 255, 128});
  round_trip(vnl_vector<double>(1000, 3.0));
  round_trip(vnl_double_3(1, -2, 3));
  round_trip(vnl_matrix_fixed<float, 3, 2>(7.0f));
  round_trip(vnl_diag_matrix<double>(vnl_vector<double>{1, 2, 3}));
  round_trip(vnl_diag_matrix<double>());

  // Several records one after another.
  std::ostringstream s(std::ios::binary);
  {
    vsl_b_ostream os(&s);
    // The three records are written back to back. Each read below must consume exactly its own
    // record, or the next read starts in the wrong place.
    vsl_b_write(os, vnl_vector<double>{1, 2});
    vsl_b_write(os, big);
    vsl_b_write(os, vnl_vector<double>());
  }
  std::istringstream in(s.str(), std::ios::binary);
  vsl_b_istream is(&in);
  // c2 starts non-empty so the test shows that an empty record resizes the target to zero.
  vnl_vector<double> a, c2(4, 1.0);
  vnl_matrix<double> b;
  vsl_b_read(is, a);
  vsl_b_read(is, b);
  vsl_b_read(is, c2);
  ASSERT_TRUE(!!is);
  EXPECT_EQ(a, (vnl_vector<double>{1, 2}));
  EXPECT_EQ(b, big);
  EXPECT_TRUE(c2.empty());
}

TEST(vnl_io, reading_into_a_reference_of_the_right_size_fills_its_memory)
{
  double buf[3] = {0, 0, 0};
  vnl_vector_ref<double> r(3, buf);
  // A reference of the matching length is filled in place, so the values land in buf.
  ASSERT_TRUE(read_record(write_record(vnl_vector<double>{1, 2, 3}), r));
  EXPECT_EQ(buf[2], 3.0);
  std::string err;
  // A length-2 record cannot fit a length-3 reference. The read fails and buf keeps the 1 from the
  // earlier read, so the reference's memory is not written.
  EXPECT_FALSE(read_record(write_record(vnl_vector<double>{1, 2}), r, &err));
  EXPECT_NE(err.find("does not match the referenced length"), std::string::npos);
  EXPECT_EQ(buf[0], 1.0);
}

// ---------------------------------------------------------------------------------------------------
// Damaged streams leave the object as it was.

TEST(vnl_io, unknown_versions)
{
  const struct
  {
    bytes record;
    std::string message;
  } cases[] = {
      {{0x83, 0x81, 0xFF}, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector<T>&)\n"
                           "           Unknown version number 3\n"},
  };
  for (const auto& c : cases)
  {
    // The target starts as {9, 9}, so any partial write would show in the final comparison.
    vnl_vector<double> v{9, 9};
    std::string err;
    EXPECT_FALSE(read_record(cat({header, c.record}), v, &err));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(v, (vnl_vector<double>{9, 9}));
  }
  vnl_matrix<double> m(1, 1, 9.0);
  std::string err;
  EXPECT_FALSE(read_record(cat({header, {0x80, 0x81, 0x81}}), m, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_matrix<T>&)\n"
                 "           Unknown version number 0\n");
  EXPECT_EQ(m(0, 0), 9.0);

  vnl_diag_matrix<double> d(vnl_vector<double>{9});
  // The bytes after the version would form a valid vector record, but version 2 is unknown for the
  // diagonal matrix, so nothing is read.
  EXPECT_FALSE(read_record(cat({header, {0x82, 0x82, 0x81, 0xFF}, doubles({1})}), d, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_diag_matrix<T>&)\n"
                 "           Unknown version number 2\n");
  EXPECT_EQ(d.diagonal(), (vnl_vector<double>{9}));

  vnl_double_2 f(9, 9);
  EXPECT_FALSE(read_record(cat({header, {0x85, 0x82, 0xFF}, doubles({1, 2})}), f, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector_fixed<T,n>&)\n"
                 "           Unknown version number 5\n");
  EXPECT_EQ(f, vnl_double_2(9, 9));
}

TEST(vnl_io, fixed_size_mismatch)
{
  // The stored length is checked against n before anything is written, so a mismatch leaves f
  // untouched.
  vnl_double_3 f(9, 9, 9);
  std::string err;
  EXPECT_FALSE(read_record(write_record(vnl_vector_fixed<double, 2>(1, 2)), f, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector_fixed<T,n>&)\n"
                 "           Expected n=3, got 2\n");
  EXPECT_EQ(f, vnl_double_3(9, 9, 9));

  vnl_matrix_fixed<double, 2, 2> mf(9.0);
  // Both dimensions are compared, and the message reports the expected and stored shapes.
  EXPECT_FALSE(read_record(write_record(vnl_matrix_fixed<double, 2, 3>(1.0)), mf, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_matrix_fixed<T>&)\n"
                 "           Expected size 2,2; got 2,3\n");
  EXPECT_EQ(mf, (vnl_matrix_fixed<double, 2, 2>(9.0)));
}

TEST(vnl_io, truncated_records_leave_the_object_unchanged)
{
  const bytes full_v = write_record(vnl_vector<double>{1, 2, 3});
  const bytes full_m = write_record(vnl_matrix<double>(2, 2, 4.0));
  const bytes full_i = write_record(vnl_vector<int>{1, -1, 300});
  // Each cut keeps at least one byte past the header, and every prefix shorter than the full
  // record must fail without changing the target.
  for (std::size_t cut = header.size() + 1; cut < full_v.size(); ++cut)
  {
    vnl_vector<double> v{9};
    EXPECT_FALSE(read_record(bytes(full_v.begin(), full_v.begin() + cut), v)) << cut;
    EXPECT_EQ(v, (vnl_vector<double>{9})) << cut;
    // The unseekable buffer makes the reader find the end while reading, instead of checking the
    // remaining size first.
    EXPECT_FALSE(read_record_unseekable(bytes(full_v.begin(), full_v.begin() + cut), v)) << cut;
    EXPECT_EQ(v, (vnl_vector<double>{9})) << cut;
  }
  for (std::size_t cut = header.size() + 1; cut < full_m.size(); ++cut)
  {
    vnl_matrix<double> m(1, 1, 9.0);
    EXPECT_FALSE(read_record(bytes(full_m.begin(), full_m.begin() + cut), m)) << cut;
    EXPECT_EQ(m, vnl_matrix<double>(1, 1, 9.0)) << cut;
  }
  for (std::size_t cut = header.size() + 1; cut < full_i.size(); ++cut)
  {
    vnl_vector<int> v{9};
    EXPECT_FALSE(read_record(bytes(full_i.begin(), full_i.begin() + cut), v)) << cut;
    EXPECT_EQ(v, (vnl_vector<int>{9})) << cut;
  }
  const bytes full_f = write_record(vnl_double_3(1, 2, 3));
  vnl_double_3 f(9, 9, 9);
  // For the fixed vector, only the record missing its last byte is tried.
  EXPECT_FALSE(read_record(bytes(full_f.begin(), full_f.end() - 1), f));
  EXPECT_EQ(f, vnl_double_3(9, 9, 9));
}

TEST(vnl_io, huge_counts_are_refused_before_allocating)
{
  // 2^32 - 1 elements claimed, 3 present.
  const bytes v_huge = cat({header, {0x82, 0x7F, 0x7F, 0x7F, 0x7F, 0x8F, 0xFF}, doubles({1, 2, 3})});
  vnl_vector<double> v{9};
  std::string err;
  // On a seekable stream, the stored count is compared with the bytes that remain, and the record
  // is refused before any allocation.
  EXPECT_FALSE(read_record(v_huge, v, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_vector<T>&)\n"
                 "           Stored size 4294967295 is more than the stream holds\n");
  EXPECT_EQ(v, (vnl_vector<double>{9}));
  // On a stream that cannot tell its size the reader stops when the data runs out.
  EXPECT_FALSE(read_record_unseekable(v_huge, v));
  EXPECT_EQ(v, (vnl_vector<double>{9}));

  // 100000 x 100000 matrix claimed.
  const bytes m_huge = cat({header, {0x82, 0x20, 0x0D, 0x86, 0x20, 0x0D, 0x86, 0xFF}, doubles({1, 2})});
  vnl_matrix<double> m(1, 1, 9.0);
  // The claimed size is 100000 * 100000 = 10000000000 elements, the number in the message, against
  // two doubles present.
  EXPECT_FALSE(read_record(m_huge, m, &err));
  EXPECT_EQ(err, "I/O ERROR: vsl_b_read(vsl_b_istream&, vnl_matrix<T>&)\n"
                 "           Stored size 10000000000 is more than the stream holds\n");
  EXPECT_EQ(m, vnl_matrix<double>(1, 1, 9.0));
  EXPECT_FALSE(read_record_unseekable(m_huge, m));
  EXPECT_EQ(m, vnl_matrix<double>(1, 1, 9.0));
}

TEST(vnl_io, wrong_block_flag_is_refused)
{
  vnl_vector<double> v{9};
  std::string err;
  // A double block with the flag byte 0x00 is refused, unlike byte blocks, which take either flag.
  EXPECT_FALSE(read_record(cat({header, {0x82, 0x81, 0x00}, doubles({1})}), v, &err));
  EXPECT_NE(err.find("I/O ERROR: vsl_block_binary_read()"), std::string::npos);
  EXPECT_EQ(v, (vnl_vector<double>{9}));
}

TEST(vnl_io, failed_stream_reads_nothing)
{
  std::istringstream s("", std::ios::binary);
  testing::internal::CaptureStderr();
  // Building the binary stream on empty input fails while reading its header; the diagnostic
  // printed then is captured and discarded.
  vsl_b_istream is(&s);
  testing::internal::GetCapturedStderr();
  vnl_vector<double> v{9};
  // The read on the failed stream does nothing, so v keeps its value.
  vsl_b_read(is, v);
  EXPECT_EQ(v, (vnl_vector<double>{9}));
}

// ---------------------------------------------------------------------------------------------------
// Summaries.

TEST(vnl_io, summaries)
{
  vnl_matrix<double> m(2, 3);
  m.copy_in(std::vector<double>{1, 2, 3, 4, 5, 6}.data());
  // A 7x6 matrix exceeds the summary limits in both directions.
  vnl_matrix<int> wide(7, 6, 1);
  const struct
  {
    std::string got, want;
  } cases[] = {
      {summary(vnl_vector<double>{1, 2, 3}), "Len: 3 (1 2 3 )"},
      {summary(vnl_vector<double>()), "Len: 0 ()"},
      {summary(vnl_vector<int>{1, 2, 3, 4, 5, 6, 7}), "Len: 7 (1 2 3 4 5  ...)"},
      {summary(m), "Size: 2 x 3\n   (1 2 3 )\n   (4 5 6 )\n"},
      {summary(wide), "Size: 7 x 6\n"
                      "   (1 1 1 1 1 ...)\n   (1 1 1 1 1 ...)\n   (1 1 1 1 1 ...)\n   (1 1 1 1 1 ...)\n"
                      "   (1 1 1 1 1 ...)\n   (...\n"},
      {summary(vnl_diag_matrix<double>(vnl_vector<double>{1, 2})), "Diagonal: Len: 2 (1 2 )"},
      {summary(vnl_double_3(1, 2, 3)), "Len: 3 [fixed] (1 2 3 )"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want);

  // Rows are indented one level (two blanks) deeper than the caller's level.
  std::ostringstream s;
  // The increase and decrease are paired so that the stream's indent level ends where it started.
  vsl_indent_inc(s);
  vsl_print_summary(s, vnl_matrix<double>(1, 1, 7.0));
  vsl_indent_dec(s);
  EXPECT_EQ(s.str(), "Size: 1 x 1\n     (7 )\n");
}
