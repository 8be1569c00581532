// Binary records of image views and memory chunks: the bytes of the worked example, shared
// chunks, round trips, and damaged records.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>
#include <vil/io/vil_io_image_view.h>
#include <vil/io/vil_io_memory_chunk.h>
#include <vil/vil_crop.h>
#include <vil/vil_image_view.h>
#include <vil/vil_plane.h>
#include <vsl/vsl_binary_io.h>

namespace
{
typedef std::vector<unsigned char> bytes;

// The bytes a writer puts after the stream header.
template <class F>
bytes record_of(F write)
{
  // The vsl stream lives in its own scope so that it is destroyed, with everything it wrote,
  // before s.str() takes the bytes.
  std::ostringstream s(std::ios::binary);
  {
    vsl_b_ostream os(&s);
    write(os);
  }
  const std::string all = s.str();
  // Drops the six header bytes so that records compare without them; reader puts the same six
  // bytes back in front.
  return bytes(all.begin() + 6, all.end());
}

// An input stream over the header and the given record bytes.
struct reader
{
  // s is declared before is on purpose: members are built in declaration order, and is is given
  // &s.
  std::istringstream s;
  vsl_b_istream is;
  explicit reader(const bytes& b)
    : s(std::string("\x01\x00\x4e\x2c\x2b\x47", 6) + std::string(b.begin(), b.end()), std::ios::binary), is(&s)
  {
  }
};

// The small image most tests use: one plane, 2 x 1, holding 10 then 20; the damage tests rely on
// v(0, 0) staying 10.
vil_image_view<vxl_byte> ten_twenty()
{
  vil_image_view<vxl_byte> v;
  v.set_size(2, 1, 1);
  v(0, 0) = 10;
  v(1, 0) = 20;
  return v;
}
} // namespace

TEST(vil_io_image_view, worked_example_bytes)
{
  const bytes expected = {0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0xFF, 0x81,
                          0xFF, 0x82, 0x87, 0x82, 0x00, 0x0A, 0x14, 0x80};
  vil_image_view<vxl_byte> v = ten_twenty();
  EXPECT_EQ(expected, record_of([&](vsl_b_ostream& os) { vsl_b_write(os, v); }));

  // The bytes just checked must read back into equal pixels, with the steps the record holds.
  reader r(expected);
  vil_image_view<vxl_byte> back;
  vsl_b_read(r.is, back);
  // !r.is tests the failure state of the stream; ASSERT stops the test before it compares a view
  // that a failed read left unchanged.
  ASSERT_FALSE(!r.is);
  EXPECT_TRUE(vil_image_view_deep_equality(v, back));
  EXPECT_EQ(1, back.istep());
  EXPECT_EQ(2, back.jstep());
}

TEST(vil_io_image_view, float_chunk_and_offset_bytes)
{
  // A float view fixes the record layout of a chunk and a pixel value that are not bytes; the
  // whole record is compared.
  vil_image_view<float> f(1, 1);
  f(0, 0) = 1.0f;
  const bytes expected = {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x82, 0xFF, 0x81,
                          0xFF, 0x82, 0x89, 0x81, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x80};
  EXPECT_EQ(expected, record_of([&](vsl_b_ostream& os) { vsl_b_write(os, f); }));
}

TEST(vil_io_image_view, second_view_of_a_chunk_refers_to_it_by_serial_number)
{
  vil_image_view<vxl_byte> v = ten_twenty();
  // A 1 x 1 view of the pixel 20 that lies on v's chunk, one element after v's top-left.
  vil_image_view<vxl_byte> right = vil_crop(v, 1, 1, 0, 1);
  // Both views go into one stream, so the second finds its chunk already written and refers back
  // to it instead of repeating the pixels.
  const bytes b = record_of([&](vsl_b_ostream& os) {
    vsl_b_write(os, v);
    vsl_b_write(os, right);
  });
  // Second record: version, 1 1 1, steps 1 2 2, then "82 00 81" and offset 1.
  const bytes second = {0x81, 0x81, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0x00, 0x81, 0x81};
  // The first record is the 18 bytes of the worked example; the second holds only the back
  // reference and the view's own fields.
  ASSERT_EQ(18u + second.size(), b.size());
  EXPECT_EQ(second, bytes(b.begin() + 18, b.end()));

  reader r(b);
  vil_image_view<vxl_byte> a2, r2;
  vsl_b_read(r.is, a2);
  vsl_b_read(r.is, r2);
  ASSERT_FALSE(!r.is);
  // Reading restores the sharing: both views hold one chunk, so 99 written at r2(0, 0) shows up at
  // a2(1, 0).
  EXPECT_EQ(a2.memory_chunk(), r2.memory_chunk());
  EXPECT_EQ(20, r2(0, 0));
  r2(0, 0) = 99;
  EXPECT_EQ(99, a2(1, 0));
}

TEST(vil_io_image_view, chunk_stays_alive_for_later_records_of_the_stream)
{
  vil_image_view<vxl_byte> v = ten_twenty();
  const bytes b = record_of([&](vsl_b_ostream& os) {
    vsl_b_write(os, v);
    vsl_b_write(os, v);
  });
  reader r(b);
  {
    vil_image_view<vxl_byte> first;
    vsl_b_read(r.is, first);
  } // the only view of the chunk is gone; the stream still refers to it
  // The first view read has been destroyed, yet the back reference in the second record must still
  // resolve to the chunk holding 10 and 20.
  vil_image_view<vxl_byte> second;
  vsl_b_read(r.is, second);
  ASSERT_FALSE(!r.is);
  EXPECT_EQ(10, second(0, 0));
  EXPECT_EQ(20, second(1, 0));
}

TEST(vil_io_image_view, round_trips_keep_layout_and_values)
{
  // A 3 x 2 image of 3 interleaved planes, so istep is 3 and planestep 1, which is checked after
  // the read.
  vil_image_view<vxl_uint_16> il(3, 2, 1, 3);
  // Values 7, 1007, 2007 and so on, written in memory order, so every element differs and any
  // layout error shows; the largest, 17007, fits in 16 bits.
  for (unsigned k = 0; k < il.size(); ++k) il.top_left_ptr()[k] = vxl_uint_16(1000 * k + 7);
  vil_image_view<double> d(2, 3, 2);
  for (unsigned k = 0; k < d.size(); ++k) d.top_left_ptr()[k] = -0.5 * k;
  vil_image_view<vxl_uint_32> big(2, 2);
  // 4000000000 lies above the int32 range, so this checks that unsigned 32-bit values come back
  // unchanged.
  big.fill(4000000000u);
  vil_image_view<float> ext_data(2, 2);
  ext_data.fill(3.5f);
  // A view on memory it does not own, with istep 1, jstep 2 and planestep 4 from the constructor
  // arguments; its values must still come back.
  vil_image_view<float> external(ext_data.top_left_ptr(), 2, 2, 1, 1, 2, 4); // no chunk
  vil_image_view<vxl_byte> empty;

  const bytes b = record_of([&](vsl_b_ostream& os) {
    vsl_b_write(os, il);
    // Plane 2 of il lies on il's chunk, so its record refers back to it and p2 ends up sharing
    // il2's chunk.
    vsl_b_write(os, vil_plane(il, 2));
    vsl_b_write(os, d);
    vsl_b_write(os, big);
    vsl_b_write(os, external);
    vsl_b_write(os, empty);
  });
  reader r(b);
  vil_image_view<vxl_uint_16> il2, p2;
  vil_image_view<double> d2;
  vil_image_view<vxl_uint_32> big2;
  vil_image_view<float> ext2;
  // empty2 starts as 4 x 4, so the checks below show that an empty record resets the view rather
  // than leaving it as it was.
  vil_image_view<vxl_byte> empty2(4, 4);
  vsl_b_read(r.is, il2);
  vsl_b_read(r.is, p2);
  vsl_b_read(r.is, d2);
  vsl_b_read(r.is, big2);
  vsl_b_read(r.is, ext2);
  vsl_b_read(r.is, empty2);
  ASSERT_FALSE(!r.is);
  EXPECT_TRUE(vil_image_view_deep_equality(il, il2));
  EXPECT_EQ(3, il2.istep());
  EXPECT_EQ(1, il2.planestep());
  EXPECT_EQ(il2.memory_chunk(), p2.memory_chunk());
  EXPECT_EQ(il(2, 1, 2), p2(2, 1));
  EXPECT_TRUE(vil_image_view_deep_equality(d, d2));
  EXPECT_TRUE(vil_image_view_deep_equality(big, big2));
  EXPECT_TRUE(vil_image_view_deep_equality(external, ext2));
  EXPECT_EQ(0u, empty2.ni());
  EXPECT_EQ(0u, empty2.nplanes());
}

TEST(vil_io_image_view, pointer_form)
{
  vil_image_view<vxl_byte> v = ten_twenty();
  const vil_image_view<vxl_byte>* none = nullptr;
  const bytes b = record_of([&](vsl_b_ostream& os) {
    vsl_b_write(os, &v);
    vsl_b_write(os, none);
  });
  // The first byte and the last byte are the markers that the pointer form writes for a present
  // view and for a null one.
  EXPECT_EQ(0xFF, b[0]);
  EXPECT_EQ(0x00, b.back());
  reader r(b);
  vil_image_view<vxl_byte>* p = nullptr;
  // q starts non-null, so the test shows that a null record sets the pointer to null.
  vil_image_view<vxl_byte>* q = new vil_image_view<vxl_byte>(3, 3);
  vsl_b_read(r.is, p);
  vsl_b_read(r.is, q);
  // vsl_b_read allocated *p and the test owns it, hence the delete below.
  ASSERT_TRUE(p);
  EXPECT_EQ(20, (*p)(1, 0));
  EXPECT_EQ(nullptr, q);
  delete p;
}

TEST(vil_io_image_view, later_byte_block_flag_is_accepted)
{
  // The same record with the block flag of later writers (FF) instead of 00.
  const bytes b = {0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0xFF, 0x81,
                   0xFF, 0x82, 0x87, 0x82, 0xFF, 0x0A, 0x14, 0x80};
  // This differs from the worked example in one byte only, and the read must still succeed.
  reader r(b);
  vil_image_view<vxl_byte> v;
  vsl_b_read(r.is, v);
  ASSERT_FALSE(!r.is);
  EXPECT_EQ(20, v(1, 0));
}

TEST(vil_io_memory_chunk, version_1_chunk_holds_elements_one_by_one)
{
  // uint16 chunk version 1: format 5, n 2, then each value as an unsigned AL-int (300, 1).
  const bytes b = {0x81, 0x85, 0x82, 0x2C, 0x82, 0x81};
  reader r(b);
  vil_memory_chunk c;
  vsl_b_read(r.is, c);
  ASSERT_FALSE(!r.is);
  // size() counts bytes: two 16-bit elements give 4.
  ASSERT_EQ(4u, c.size());
  EXPECT_EQ(300, static_cast<const vxl_uint_16*>(c.const_data())[0]);
  EXPECT_EQ(1, static_cast<const vxl_uint_16*>(c.const_data())[1]);
}

TEST(vil_io_memory_chunk, null_smart_pointer_bytes)
{
  vil_memory_chunk_sptr none;
  EXPECT_EQ(bytes({0x82, 0xFF, 0x80}), record_of([&](vsl_b_ostream& os) { vsl_b_write(os, none); }));
}

namespace
{
// Reads a byte view from damaged bytes; the view must stay as it was and the stream go bad with
// a message naming the record.
void expect_refused(const bytes& b, const std::string& message_part)
{
  // Many cases share this helper, so each failure is labelled with the message that was expected.
  SCOPED_TRACE(message_part);
  reader r(b);
  vil_image_view<vxl_byte> v = ten_twenty();
  // The copy shares the chunk and the steps, so v == before holds only if the read left v on the
  // same memory.
  const vil_image_view<vxl_byte> before = v;
  // The readers report errors on standard error; capturing it lets the test look for the message.
  testing::internal::CaptureStderr();
  vsl_b_read(r.is, v);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(!r.is);
  EXPECT_TRUE(v == before);
  // The pixel is checked as well, so a read that wrote into the shared chunk is caught.
  EXPECT_EQ(10, v(0, 0));
  EXPECT_NE(std::string::npos, err.find(message_part)) << err;
}
} // namespace

TEST(vil_io_image_view, damaged_records_are_refused)
{
  // The prefix the view reader prints; cases whose fault is found in the chunk or smart-pointer
  // reader expect those readers' messages instead.
  const std::string view_msg = "I/O ERROR: vsl_b_read(vsl_b_istream&, vil_image_view<T>&)\n";
  // Unknown view version.
  expect_refused({0x82, 0x82, 0x81, 0x81}, view_msg + "           Unknown version number 2\n");
  // A view of 3 pixels on a chunk of 2.
  expect_refused({0x81, 0x83, 0x81, 0x81, 0x81, 0x83, 0x83, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x87, 0x82, 0x00, 0x0A,
                  0x14, 0x80},
                 view_msg);
  // Top-left beyond the chunk.
  expect_refused({0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x87, 0x82, 0x00, 0x0A,
                  0x14, 0x81},
                 view_msg);
  // Negative step leading out of the chunk.
  expect_refused({0x81, 0x82, 0x81, 0x81, 0xFF, 0x82, 0x82, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x87, 0x82, 0x00, 0x0A,
                  0x14, 0x80},
                 view_msg);
  // A float chunk under a byte view.
  expect_refused({0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x89, 0x81, 0xFF, 0x00,
                  0x00, 0x80, 0x3F, 0x80},
                 view_msg);
  // Unknown pixel format 11.
  expect_refused({0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x8B, 0x82, 0x00, 0x0A,
                  0x14, 0x80},
                 "I/O ERROR: vsl_b_read(vsl_b_istream&, vil_memory_chunk&)\n           Unknown pixel format 11\n");
  // A chunk that claims far more elements than the stream holds.
  expect_refused({0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0xFF, 0x81, 0xFF, 0x82, 0x87, 0x7F, 0x7F, 0x7F,
                  0x7F, 0x83, 0x00, 0x0A},
                 "vil_memory_chunk");
  // "Already written" for a serial number the stream has never seen.
  expect_refused({0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0x00, 0x85, 0x80},
                 "I/O ERROR: vsl_b_read(vsl_b_istream&, vil_smart_ptr<T>&)\n           De-serialisation failure\n");
  // Unknown smart-pointer version.
  expect_refused({0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x83, 0xFF, 0x81},
                 "vil_smart_ptr<T>&)\n           Unknown version number 3\n");
}

TEST(vil_io_image_view, truncated_records_leave_the_view_alone)
{
  const bytes full = {0x81, 0x82, 0x81, 0x81, 0x81, 0x82, 0x82, 0x82, 0xFF, 0x81,
                      0xFF, 0x82, 0x87, 0x82, 0x00, 0x0A, 0x14, 0x80};
  // Every prefix of the worked example, from 1 byte up to one byte short of the whole, must fail
  // the stream without touching the view.
  for (std::size_t len = 1; len < full.size(); ++len) {
    reader r(bytes(full.begin(), full.begin() + long(len)));
    vil_image_view<vxl_byte> v = ten_twenty();
    const vil_image_view<vxl_byte> before = v;
    testing::internal::CaptureStderr();
    vsl_b_read(r.is, v);
    // Captured only to keep the error messages out of the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!r.is) << len;
    EXPECT_TRUE(v == before) << len;
  }
}

TEST(vil_io_image_view, failed_stream_reads_nothing)
{
  reader r(bytes{0x81});
  // The stream has failed before the read starts, so vsl_b_read must leave v exactly as it was.
  r.is.is().setstate(std::ios::badbit);
  vil_image_view<vxl_byte> v = ten_twenty();
  const vil_image_view<vxl_byte> before = v;
  vsl_b_read(r.is, v);
  EXPECT_TRUE(v == before);
}

TEST(vil_io_image_view, summary_is_the_one_line_description)
{
  std::ostringstream s;
  vsl_print_summary(s, ten_twenty());
  EXPECT_EQ("1 planes, each 2 x 1", s.str());
}
