// Stream header, basic type records and the arbitrary-length integer encoding.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <streambuf>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

#include "vsl_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ----------------------------------------------------------------------------------------------------
// Header

TEST(vsl_stream, output_stream_writes_header)
{
  // Constructing a vsl_b_ostream alone writes the six-byte header into ss; no record has been
  // written yet.
  std::ostringstream ss;
  vsl_b_ostream os(&ss);
  EXPECT_EQ(hex(ss.str()), "01 00 4E 2C 2B 47");
  EXPECT_FALSE(!os);
}

TEST(vsl_stream, input_stream_accepts_header)
{
  // vsl_test_input puts a valid header in front of the given byte, so construction prints nothing
  // and the one body byte reads back as 5.
  CaptureStderr();
  vsl_test_input in(bytes({0x85}));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_FALSE(!in.is);
  EXPECT_EQ(in.is.version_no(), 1);
  int n = 0;
  vsl_b_read(in.is, n);
  EXPECT_EQ(n, 5);
}

TEST(vsl_stream, input_stream_header_errors)
{
  // The messages are compared in full, so any change to the reader's wording or spacing breaks
  // this test.
  const std::string magic_msg =
      "\nI/O ERROR: vsl_b_istream::vsl_b_istream(vcl_istream *is)\n"
      "           The input stream does not appear to be a binary VXL stream.\n"
      "           Can't find correct magic number.\n";
  auto version_msg = [](int v) {
    return "\nI/O ERROR: vsl_b_istream::vsl_b_istream(vcl_istream *is)\n"
           "             The stream's leading version number is " +
           std::to_string(v) + ". Expected value 1.\n";
  };
  struct Case
  {
    std::string data;
    std::string message;
    unsigned short version;
  };
  // Empty input gives both messages with version 0; a wrong magic byte gives only the magic
  // message with version 1; version 2 with a correct magic gives only the version message; the
  // four-byte case reads version 257 and then runs out inside the magic number.
  const Case cases[] = {
      {"", magic_msg + version_msg(0), 0},
      {bytes({0x01, 0x00, 0x4e, 0x2c, 0x2b, 0x48}), magic_msg, 1},
      {bytes({0x01, 0x00, 0x4f, 0x2c, 0x2b, 0x47}), magic_msg, 1},
      {bytes({0x02, 0x00, 0x4e, 0x2c, 0x2b, 0x47}), version_msg(2), 2},
      {bytes({0x01, 0x01, 0x4e, 0x2c}), magic_msg + version_msg(257), 257},
  };
  for (const Case& c : cases)
  {
    std::istringstream ss(c.data);
    CaptureStderr();
    vsl_b_istream is(&ss);
    EXPECT_EQ(GetCapturedStderr(), c.message) << hex(c.data);
    EXPECT_TRUE(!is);
    // However the header failed, the eofbit and failbit of a short read are not left on the
    // underlying stream; badbit alone marks it.
    EXPECT_EQ(ss.rdstate(), std::ios::badbit) << "only badbit remains";
    // version_no() keeps the number read even when the header is refused, and 0 when nothing could
    // be read.
    EXPECT_EQ(is.version_no(), c.version);
  }
}

// A file that cannot be opened leaves the stream failed but, unlike a bad header, prints nothing.
TEST(vsl_stream, missing_file_is_failed_without_message)
{
  CaptureStderr();
  vsl_b_ifstream is("no_such_directory/no_such_file.bin");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_TRUE(!is);
  EXPECT_FALSE(is.is_open());
}

namespace
{
// A device that gives the bytes it holds and then fails to read, as std::filebuf reports a failed
// read: a std::ios_base::failure carrying the system's error code.
class failing_device : public std::streambuf
{
 public:
  // data_ is held by the device itself, so the get area set from it stays valid for the device's
  // lifetime.
  failing_device(const std::string& data, int error) : data_(data), error_(error)
  {
    char* p = &data_[0];
    // The whole of data_ is the get area; once those bytes are used the next read calls underflow.
    setg(p, p, p + data_.size());
  }

 protected:
  int_type underflow() override
  {
    // Throws instead of returning end of file, carrying the errno value as a generic error code so
    // the reader can tell ENOMEM apart from other errors.
    throw std::ios_base::failure("read error", std::error_code(error_, std::generic_category()));
  }

 private:
  std::string data_;
  int error_;
};
} // namespace

// The device failing for want of memory is std::bad_alloc, wherever it fails (in the header, in the
// bytes of an integer, in a block of bytes); any other error of the device is the bad state, as before.
TEST(vsl_stream, a_device_out_of_memory_is_bad_alloc_other_device_errors_a_bad_stream)
{
  const std::string body = record_bytes([](vsl_b_ostream& os) {
    vsl_b_write(os, 300u); // two bytes
    vsl_b_write(os, 2.5);  // eight bytes
  });
  struct where
  {
    const char* name;
    std::string data; // what the device gives before failing
  };
  // The three cut points: partway through the six-byte header, after the first of the integer's
  // two bytes, and after three of the double's eight bytes (5 = 2 bytes of 300u + 3 of 2.5).
  const where cases[] = {{"in the header", vsl_header().substr(0, 3)},
                         {"in an integer", vsl_header() + body.substr(0, 1)},
                         {"in a double", vsl_header() + body.substr(0, 5)}};
  // vsl_b_istream reads the header in its constructor, so in the first case the device fails
  // before either value is read.
  auto read_all = [](std::istream& in) {
    vsl_b_istream is(&in);
    unsigned u = 0;
    double d = 0;
    vsl_b_read(is, u);
    vsl_b_read(is, d);
  };
  for (const where& c : cases)
  {
    SCOPED_TRACE(c.name);
    // ENOMEM must leave read_all as std::bad_alloc, not as a stream state.
    failing_device no_memory(c.data, ENOMEM);
    std::istream a(&no_memory);
    CaptureStderr();
    EXPECT_THROW(read_all(a), std::bad_alloc);
    GetCapturedStderr();

    // Any other errno, here EIO, must not throw; it ends as badbit on the std::istream.
    failing_device broken(c.data, EIO);
    std::istream b(&broken);
    CaptureStderr();
    EXPECT_NO_THROW(read_all(b));
    GetCapturedStderr();
    EXPECT_TRUE(b.bad());
  }
}

TEST(vsl_stream, file_round_trip)
{
  const std::string path = "vsl_file_round_trip.bin";
  {
    vsl_b_ofstream os(path);
    ASSERT_FALSE(!os);
    vsl_b_write(os, 42);
    vsl_b_write(os, std::string("orvane"));
    vsl_b_write(os, 2.5);
    os.close();
  }
  std::ifstream raw(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  // 6 header bytes + 1 for 42 + 7 for the string (one length byte and six characters) + 8 for the
  // double.
  EXPECT_EQ(content.size(), 6u + 1 + 7 + 8);
  EXPECT_EQ(content.substr(0, 6), vsl_header());

  vsl_b_ifstream is(path);
  int i = 0;
  std::string s;
  double d = 0;
  vsl_b_read(is, i);
  vsl_b_read(is, s);
  vsl_b_read(is, d);
  EXPECT_FALSE(!is);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(s, "orvane");
  EXPECT_EQ(d, 2.5);
  // bytes_left of 0 shows the three reads consumed the file exactly, with no trailing bytes.
  EXPECT_EQ(is.bytes_left(), 0);
  is.close();
  // The file is removed only after is is closed.
  std::remove(path.c_str());
}

// ----------------------------------------------------------------------------------------------------
// Serialisation records

TEST(vsl_stream, serialisation_records)
{
  std::ostringstream ss;
  vsl_b_ostream os(&ss);
  int a = 0, b = 0;
  // Serial numbers start at 1, so 0 means the pointer has no record; an optional other-data value
  // is stored with each record.
  EXPECT_EQ(os.get_serial_number(&a), 0u);
  EXPECT_EQ(os.add_serialisation_record(&a, 7), 1u);
  EXPECT_EQ(os.add_serialisation_record(&b), 2u);
  EXPECT_EQ(os.get_serial_number(&a), 1u);
  EXPECT_EQ(os.get_serial_number(&b), 2u);
  EXPECT_EQ(os.get_serialisation_other_data(&a), 7);
  EXPECT_TRUE(os.set_serialisation_other_data(&b, 3));
  EXPECT_EQ(os.get_serialisation_other_data(&b), 3);
  // Clearing forgets all pointers and restarts numbering, so b recorded again gets 1.
  os.clear_serialisation_records();
  EXPECT_EQ(os.get_serial_number(&a), 0u);
  EXPECT_EQ(os.add_serialisation_record(&b), 1u);

  // On input, records are keyed by the serial number the caller gives rather than assigned; an
  // unknown number yields nullptr, and setting other data for it returns false.
  vsl_test_input in("");
  EXPECT_EQ(in.is.get_serialisation_pointer(1), nullptr);
  in.is.add_serialisation_record(1, &a, 5);
  EXPECT_EQ(in.is.get_serialisation_pointer(1), &a);
  EXPECT_EQ(in.is.get_serialisation_other_data(1), 5);
  EXPECT_TRUE(in.is.set_serialisation_other_data(1, 6));
  EXPECT_EQ(in.is.get_serialisation_other_data(1), 6);
  EXPECT_FALSE(in.is.set_serialisation_other_data(2, 6));
  in.is.clear_serialisation_records();
  EXPECT_EQ(in.is.get_serialisation_pointer(1), nullptr);
}

// Recording the same object twice, or a null object, is a programming error and aborts with these
// messages rather than returning a serial number.
TEST(vsl_stream_death, serialisation_record_misuse_aborts)
{
  std::ostringstream ss;
  vsl_b_ostream os(&ss);
  int a = 0;
  os.add_serialisation_record(&a);
  EXPECT_DEATH(os.add_serialisation_record(&a), "object recorded twice");
  EXPECT_DEATH(os.add_serialisation_record(nullptr), "null object");
}

// ----------------------------------------------------------------------------------------------------
// Arbitrary-length integers

TEST(vsl_al_int, signed_and_unsigned_encodings)
{
  struct Case
  {
    long long value;
    std::string signed_form;
    std::string unsigned_form; // empty: not applicable
  };
  // At 64 and 127 the signed form needs a second byte that the unsigned form does not, and at
  // 16383 a third; negative values have no unsigned form.
  const Case cases[] = {
      {0, "80", "80"},          {1, "81", "81"},          {2, "82", "82"},
      {63, "BF", "BF"},         {64, "40 80", "C0"},      {127, "7F 80", "FF"},
      {128, "00 81", "00 81"},  {300, "2C 82", "2C 82"},  {8191, "7F BF", "7F BF"},
      {16383, "7F 7F 80", "7F FF"},
      {-1, "FF", ""},           {-64, "C0", ""},          {-65, "3F FF", ""},
      {-128, "00 FF", ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<long>(c.value)); })),
              c.signed_form)
        << c.value;
    // The same value written as int and as long must give the same bytes, so records written with
    // one width can be read with another.
    EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<int>(c.value)); })),
              c.signed_form)
        << "width does not change the encoding: " << c.value;
    if (c.unsigned_form.empty())
      continue;
    EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<unsigned>(c.value)); })),
              c.unsigned_form)
        << c.value;
    // The unsigned decoder reads the signed form of a non-negative value correctly.
    std::string s = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<long>(c.value)); });
    vsl_test_input in(s);
    // 12345 equals no case value, so a read that left u untouched would be caught.
    unsigned long u = 12345;
    vsl_b_read(in.is, u);
    EXPECT_FALSE(!in.is);
    EXPECT_EQ(u, static_cast<unsigned long>(c.value));
  }
}

// Checks the encoded size against VSL_MAX_ARBITRARY_INT_BUFF_LENGTH for T, reads back into r
// preset to a value other than v so a read that changed nothing cannot pass, and checks with
// bytes_left of 0 that the whole record was consumed.
template <class T>
void expect_round_trip(T v)
{
  const std::string s = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, v); });
  EXPECT_LE(s.size(), static_cast<std::size_t>(VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T))));
  vsl_test_input in(s);
  T r = T(v == 0 ? 1 : 0);
  vsl_b_read(in.is, r);
  EXPECT_FALSE(!in.is);
  EXPECT_EQ(r, v);
  EXPECT_EQ(in.is.bytes_left(), 0);
}

template <class T>
void expect_extremes_round_trip()
{
  // min + 1 and max - 1 are cast back to T because arithmetic on short types promotes to int; for
  // unsigned types T(-1) is the maximum again.
  for (T v : {std::numeric_limits<T>::min(), T(std::numeric_limits<T>::min() + 1), T(0), T(1), T(-1),
              T(std::numeric_limits<T>::max() - 1), std::numeric_limits<T>::max()})
    expect_round_trip(v);
}

TEST(vsl_al_int, extremes_round_trip)
{
  expect_extremes_round_trip<short>();
  expect_extremes_round_trip<unsigned short>();
  expect_extremes_round_trip<int>();
  expect_extremes_round_trip<unsigned int>();
  expect_extremes_round_trip<long>();
  expect_extremes_round_trip<unsigned long>();
  expect_extremes_round_trip<long long>();
  expect_extremes_round_trip<unsigned long long>();
}

// Each body runs past the most bytes its type may take before the value ends; the reader must
// print the too-big message naming the type, leave the target at 17 and fail the stream.
TEST(vsl_al_int, unterminated_integer_is_too_big)
{
  const std::string tail =
      "           Integer too big. Likely cause either file corruption, or\n"
      "           file was created on platform with larger integer sizes.\n";
  {
    vsl_test_input in(bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x81}));
    int n = 17;
    CaptureStderr();
    vsl_b_read(in.is, n);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream &, int& )\n" + tail);
    EXPECT_EQ(n, 17);
    // Only badbit is left set, the same state a bad header leaves.
    EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
  }
  {
    vsl_test_input in(bytes({0x01, 0x01, 0x01, 0x81}));
    unsigned short n = 17;
    CaptureStderr();
    vsl_b_read(in.is, n);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream &, unsigned short& )\n" + tail);
    EXPECT_EQ(n, 17);
    EXPECT_TRUE(!in.is);
  }
  {
    // 10 bytes are allowed for 64-bit values, 11 are not.
    vsl_test_input in(bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81}));
    long n = 17;
    CaptureStderr();
    vsl_b_read(in.is, n);
    EXPECT_EQ(GetCapturedStderr(), "I/O ERROR: vsl_b_read(vsl_b_istream &, long& )\n" + tail);
    EXPECT_EQ(n, 17);
  }
}

TEST(vsl_al_int, value_that_does_not_fit_is_refused)
{
  struct Case
  {
    std::string data;
    std::string type;
  };
  // Terminated within the byte limit, but too large for the type.
  const Case cases[] = {
      {bytes({0x7f, 0x7f, 0x7f, 0x7f, 0x90}), "unsigned int"}, // 2^32
      {bytes({0x00, 0x00, 0x00, 0x00, 0x88}), "int"},          // 2^31
      {bytes({0x00, 0x00, 0x84}), "unsigned short"},           // 2^16
      {bytes({0x00, 0x00, 0xfd}), "short"},                    // -49152
  };
  // Each branch reads into a variable of the named type preset to 3; all must refuse the value,
  // leave the variable at 3, print the conversion message naming the type and fail the stream.
  for (const Case& c : cases)
  {
    vsl_test_input in(c.data);
    CaptureStderr();
    if (c.type == "unsigned int")
    {
      unsigned n = 3;
      vsl_b_read(in.is, n);
      EXPECT_EQ(n, 3u);
    }
    else if (c.type == "int")
    {
      int n = 3;
      vsl_b_read(in.is, n);
      EXPECT_EQ(n, 3);
    }
    else if (c.type == "unsigned short")
    {
      unsigned short n = 3;
      vsl_b_read(in.is, n);
      EXPECT_EQ(n, 3);
    }
    else
    {
      short n = 3;
      vsl_b_read(in.is, n);
      EXPECT_EQ(n, 3);
    }
    EXPECT_EQ(GetCapturedStderr(), "\nI/O ERROR: vsl_convert_from_arbitrary_length(.., " + c.type +
                                       "*,..) has\nattempted to convert a number that is too large to fit "
                                       "into a " +
                                       c.type + "\n");
    EXPECT_TRUE(!in.is) << c.type;
  }
}

TEST(vsl_al_int, buffer_converters)
{
  const int values[] = {0, 1, -1, 300, -65, 64, INT_MAX, INT_MIN};
  // Room for eight ints at their longest encoding, although these values take only 19 bytes.
  unsigned char buf[8 * VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(int))];
  const std::size_t n = vsl_convert_to_arbitrary_length(values, buf, 8);
  // 0, 1 and -1 take one byte each; 300, -65 and 64 take two (as in the single-value table);
  // INT_MAX and INT_MIN take five each.
  EXPECT_EQ(n, 1u + 1 + 1 + 2 + 2 + 2 + 5 + 5);
  // The first nine bytes are those of 0, 1, -1, 300, -65 and 64 written one by one.
  EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(buf), 9)), "80 81 FF 2C 82 3F FF 40 80");

  int back[8] = {};
  // Decoding returns the number of bytes consumed, which must match what encoding produced.
  EXPECT_EQ(vsl_convert_from_arbitrary_length(buf, back, 8), n);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(back[i], values[i]);

  int bounded[8] = {};
  // The bounded decoder reads at most the given byte count; returning 0 signals that a value did
  // not end within it, so no partial count is ever reported.
  EXPECT_EQ(vsl_convert_from_arbitrary_length_bounded(buf, n, bounded, 8), n);
  EXPECT_EQ(bounded[7], INT_MIN);
  // The buffer ends inside the last value.
  EXPECT_EQ(vsl_convert_from_arbitrary_length_bounded(buf, n - 1, bounded, 8), 0u);

  const unsigned long long big = std::numeric_limits<unsigned long long>::max();
  unsigned char b2[10];
  // The largest unsigned long long needs 10 bytes, the same ten-byte limit the too-big test allows
  // for 64-bit values.
  EXPECT_EQ(vsl_convert_to_arbitrary_length(&big, b2), 10u);
  unsigned long long r = 0;
  EXPECT_EQ(vsl_convert_from_arbitrary_length(b2, &r), 10u);
  EXPECT_EQ(r, big);
}

// ----------------------------------------------------------------------------------------------------
// Other basic types

TEST(vsl_basic, fixed_size_records)
{
  // bool is a single byte of all ones or all zeros, chars are their raw byte, and floating values
  // are their IEEE-754 bytes, least significant first.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, true); })), "FF");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, false); })), "00");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 'A'); })), "41");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, static_cast<signed char>(-2)); })), "FE");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, static_cast<unsigned char>(200)); })), "C8");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 1.0); })), "00 00 00 00 00 00 F0 3F");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, -2.5); })), "00 00 00 00 00 00 04 C0");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 1.0f); })), "00 00 80 3F");
}

TEST(vsl_basic, fixed_size_reads)
{
  // Fifteen bytes: two bools, one signed char, four for the float and eight for the double.
  vsl_test_input in(bytes({0x01, 0x00, 0xfe, 0x00, 0x00, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0x04, 0xc0}));
  bool t = false, f = true;
  signed char c = 0;
  float x = 0;
  double d = 0;
  vsl_b_read(in.is, t);
  vsl_b_read(in.is, f);
  vsl_b_read(in.is, c);
  vsl_b_read(in.is, x);
  vsl_b_read(in.is, d);
  EXPECT_FALSE(!in.is);
  EXPECT_TRUE(t) << "any non-zero byte reads as true";
  EXPECT_FALSE(f);
  EXPECT_EQ(c, -2);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(d, -2.5);
}

TEST(vsl_basic, strings)
{
  // A string is its length as an arbitrary-length integer followed by its raw bytes, with no
  // terminator; the text VSL_NULL_PTR gets no special treatment.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::string("ab")); })), "82 61 62");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::string()); })), "80");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::string("VSL_NULL_PTR")); })),
            "8C 56 53 4C 5F 4E 55 4C 4C 5F 50 54 52");
  const std::string s64(64, 'x');
  const std::string r64 = record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, s64); });
  EXPECT_EQ(hex(r64.substr(0, 3)), "40 80 78") << "the length uses the signed form";
  // 2 length bytes + 64 characters = 66.
  EXPECT_EQ(r64.size(), 66u);

  // Strings longer than 32767 characters keep their length.
  std::string big(40000, 'q');
  big[39999] = 'z';
  // The embedded-null case checks that the length, not a terminator, bounds what is read.
  for (const std::string& s : {s64, big, std::string("a\0b", 3)})
  {
    vsl_test_input in(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, s); }));
    std::string r = "old";
    vsl_b_read(in.is, r);
    EXPECT_FALSE(!in.is);
    EXPECT_EQ(r, s);
  }
}

TEST(vsl_basic, c_strings)
{
  // A C string is written with its terminating zero and no length; the reader stops after the
  // zero, so the integer that follows is read from the right place.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, "ab"); })), "61 62 00");
  vsl_test_input in(bytes({0x61, 0x62, 0x00, 0x85}));
  // Preset to other characters so the check shows the reader wrote the terminator itself.
  char buf[8] = "zzzzzzz";
  vsl_b_read(in.is, buf);
  EXPECT_STREQ(buf, "ab");
  int n = 0;
  vsl_b_read(in.is, n);
  EXPECT_EQ(n, 5);
}

TEST(vsl_basic, truncated_reads_leave_values_unchanged)
{
  {
    // Three of a double's eight bytes: the read fails and d keeps 7.0 rather than a partial value.
    vsl_test_input in(bytes({0x00, 0x00, 0x00}));
    double d = 7.0;
    vsl_b_read(in.is, d);
    EXPECT_TRUE(!in.is);
    EXPECT_EQ(d, 7.0);
  }
  {
    vsl_test_input in(bytes({0x01, 0x02}));
    int n = 7;
    vsl_b_read(in.is, n);
    EXPECT_TRUE(!in.is);
    EXPECT_EQ(n, 7);
  }
  {
    // The length claims more characters than follow, so the read fails without assigning the two
    // that are present.
    vsl_test_input in(bytes({0x85, 0x61, 0x62}));
    std::string s = "old";
    vsl_b_read(in.is, s);
    EXPECT_TRUE(!in.is);
    EXPECT_EQ(s, "old");
  }
  {
    // An empty body: even a one-byte bool cannot be read, and b keeps true.
    vsl_test_input in("");
    bool b = true;
    vsl_b_read(in.is, b);
    EXPECT_TRUE(!in.is);
    EXPECT_TRUE(b);
  }
}

TEST(vsl_basic, readers_do_nothing_on_failed_stream)
{
  vsl_test_input in(bytes({0x85, 0x85, 0x81, 0x61}));
  // With failbit already set, readers must return at once without consuming bytes or changing
  // their targets.
  in.ss.setstate(std::ios::failbit);
  int n = 1;
  std::string s = "keep";
  vsl_b_read(in.is, n);
  vsl_b_read(in.is, s);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s, "keep");
  in.ss.clear();
  vsl_b_read(in.is, n);
  // n becomes 5 only if the first byte was still unread when the stream was cleared.
  EXPECT_EQ(n, 5) << "nothing was consumed while the stream was failed";
}

TEST(vsl_basic, huge_string_length_is_refused_without_allocating)
{
  // Length 2^40 followed by three bytes.
  std::string data = record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 1ul << 40); }) + "abc";
  vsl_test_input in(data);
  std::string s = "old";
  CaptureStderr();
  vsl_b_read(in.is, s);
  const std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("I/O ERROR: vsl_b_read(vsl_b_istream&, std::string&)"), std::string::npos) << err;
  EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
  EXPECT_EQ(s, "old");
}

TEST(vsl_basic, huge_string_length_on_unseekable_stream_stops_at_end_of_data)
{
  std::string data = record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, 1ul << 40); }) + "abc";
  vsl_unseekable_input in(data);
  // bytes_left is -1 when the size is unknown, so the reader cannot refuse the length up front and
  // must instead fail when the data ends.
  EXPECT_EQ(in.is.bytes_left(), -1);
  std::string s = "old";
  vsl_b_read(in.is, s);
  EXPECT_TRUE(!in.is);
  EXPECT_EQ(s, "old");
}

TEST(vsl_basic, can_hold)
{
  // can_hold(n, size) compares n * size with bytes_left: 12500 * 8 = 100000 fits exactly, 12501 *
  // 8 = 100008 does not.
  vsl_test_input in(std::string(100000, 'x'));
  EXPECT_EQ(in.is.bytes_left(), 100000);
  EXPECT_TRUE(in.is.can_hold(100000, 1));
  EXPECT_FALSE(in.is.can_hold(100001, 1));
  EXPECT_TRUE(in.is.can_hold(12500, 8));
  EXPECT_FALSE(in.is.can_hold(12501, 8));
  // max / 2 * 8 would wrap around in std::size_t; the check must still refuse it.
  EXPECT_FALSE(in.is.can_hold(std::numeric_limits<std::size_t>::max() / 2, 8)) << "overflow";
  EXPECT_EQ(in.is.bytes_left(), 100000) << "asking does not move the read position";

  // A stream that cannot tell its size promises 64 KiB and no more: larger amounts are read as they
  // arrive.
  vsl_unseekable_input un("");
  // On an unseekable stream 8192 * 8 = 65536 bytes, the 64 KiB promised, is accepted and 8193 * 8
  // = 65544 is not; readers beyond that must grow as data arrives.
  EXPECT_TRUE(un.is.can_hold(1000, 8));
  EXPECT_TRUE(un.is.can_hold(8192, 8));
  EXPECT_FALSE(un.is.can_hold(8193, 8));
  EXPECT_FALSE(un.is.can_hold(std::size_t(1) << 30, 8));
}

// ----------------------------------------------------------------------------------------------------
// Fixed-size 16-bit helpers

TEST(vsl_explicit, sixteen_bit_values)
{
  // The 16-bit helpers always write exactly two bytes, least significant first, regardless of
  // value, unlike the arbitrary-length encoding.
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write_uint_16(os, 0x1234); })), "34 12");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write_int_16(os, -2); })), "FE FF");
  vsl_test_input in(bytes({0x34, 0x12, 0xfe, 0xff}));
  unsigned long u = 0;
  long s = 0;
  // The 16-bit readers fill an unsigned long and a long; the signed reader gives back -2 from the
  // two bytes written for -2 above.
  vsl_b_read_uint_16(in.is, u);
  vsl_b_read_int_16(in.is, s);
  EXPECT_EQ(u, 0x1234u);
  EXPECT_EQ(s, -2);
}

// Values outside the 16-bit range abort rather than being truncated: 65536 is one above the
// unsigned maximum, -32769 one below the signed minimum.
TEST(vsl_explicit_death, sixteen_bit_range)
{
  std::ostringstream ss;
  vsl_b_ostream os(&ss);
  EXPECT_DEATH(vsl_b_write_uint_16(os, 65536), "does not fit in 16 bits");
  EXPECT_DEATH(vsl_b_write_int_16(os, -32769), "does not fit in 16 bits");
}
