// Reading through ozb_reading: an exception thrown while a stream reads (its buffer running out of
// memory, or a read of its file that the system refused for want of memory) comes out as
// std::bad_alloc instead of a bad stream; any other failure of the buffer
// leaves the stream bad, as before; the caller's exception mask is as it was afterwards. The
// property-block readers let std::bad_alloc out of their streams. Writing through ozb_writing: a
// std::bad_alloc thrown while a stream writes (its text growing) comes out instead of a stream
// that is only bad; a write of the file that fails leaves the stream bad and ends the writing.

#include <gtest/gtest.h>

#include <cerrno>
#include <ios>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>

#include "../ozb_parse_block.h"
#include "../ozb_read_props.h"
#include "../ozb_stream_alloc.h"
#include "ozb_capture.h"

namespace
{
//: What a buffer throws where its text ends.
enum class failure
{
  no_memory,        // std::bad_alloc
  device_no_memory, // a read of the file refused for want of memory, as std::filebuf reports it
  device_error,     // a read of the file failing otherwise (EIO), as std::filebuf reports it
  other             // an exception of another kind
};

//: Gives the characters of a text, then, where the text ends, throws what it was made to throw
//  instead of ending.
class failing_buffer : public std::streambuf
{
 public:
  failing_buffer(const std::string& text, failure f) : text_(text), failure_(f)
  {
    setg(&text_[0], &text_[0], &text_[0] + text_.size());
  }

 protected:
  int_type underflow() override
  {
    switch (failure_)
    {
      case failure::no_memory:
        throw std::bad_alloc();
      case failure::device_no_memory:
        throw std::ios_base::failure("error reading the file", std::error_code(ENOMEM, std::generic_category()));
      case failure::device_error:
        throw std::ios_base::failure("error reading the file", std::error_code(EIO, std::generic_category()));
      case failure::other:
        break;
    }
    throw std::runtime_error("read error");
  }

 private:
  std::string text_;
  failure failure_;
};

struct reading_case
{
  const char* name;
  failure what;
  bool out_of_memory;
};

void PrintTo(const reading_case& c, std::ostream* os) { *os << c.name; }

class reading : public testing::TestWithParam<reading_case>
{
};
} // namespace

TEST_P(reading, lets_only_running_out_of_memory_out)
{
  const bool oom = GetParam().out_of_memory;

  // Without the helper the stream takes either for a bad input.
  {
    failing_buffer buffer("word_without_end", GetParam().what);
    std::istream is(&buffer);
    std::string w;
    EXPECT_NO_THROW(is >> w);
    EXPECT_TRUE(is.bad());
  }
  // A word, a number and a line.
  for (int what = 0; what < 3; ++what)
  {
    SCOPED_TRACE(what);
    failing_buffer buffer("12345", GetParam().what);
    std::istream is(&buffer);
    std::string s;
    double d = 0;
    auto read = [&] {
      if (what == 0)
        ozb_extract(is, s);
      else if (what == 1)
        ozb_extract(is, d);
      else
        ozb_getline(is, s);
    };
    if (oom)
      EXPECT_THROW(read(), std::bad_alloc);
    else
      EXPECT_NO_THROW(read());
    EXPECT_TRUE(is.bad());
    EXPECT_EQ(std::ios::goodbit, is.exceptions());
  }
}

TEST_P(reading, property_blocks)
{
  const bool oom = GetParam().out_of_memory;
  {
    failing_buffer buffer("{\n  a: 1\n  b: {\n    c: 2\n", GetParam().what);
    std::istream is(&buffer);
    ozb_capture err(std::cerr);
    if (oom)
      EXPECT_THROW(ozb_parse_block(is), std::bad_alloc);
    else
    {
      EXPECT_EQ("{}", ozb_parse_block(is));
      EXPECT_NE(std::string::npos, err.str().find("Read problem (possibly end-of-file) before closing '}'"));
    }
    EXPECT_TRUE(is.bad());
  }
  {
    failing_buffer buffer("{\n  a: 1\n  b: two", GetParam().what);
    std::istream is(&buffer);
    ozb_capture err(std::cerr);
    if (oom)
      EXPECT_THROW(ozb_read_props(is), std::bad_alloc);
    else
    {
      const ozb_read_props_type props = ozb_read_props(is);
      EXPECT_EQ("1", props.at("a"));
    }
    EXPECT_EQ(std::ios::goodbit, is.exceptions());
  }
}

INSTANTIATE_TEST_SUITE_P(buffers, reading,
                         testing::Values(reading_case{"out_of_memory", failure::no_memory, true},
                                         reading_case{"file_read_refused_for_want_of_memory", failure::device_no_memory, true},
                                         reading_case{"file_read_error", failure::device_error, false},
                                         reading_case{"read_error", failure::other, false}),
                         [](const testing::TestParamInfo<reading_case>& i) { return std::string(i.param.name); });

TEST(ozb_reading, keeps_a_callers_mask_and_exceptions)
{
  // The caller's own exception passes through, the mask restored.
  std::istringstream is("1 2");
  EXPECT_THROW(ozb_reading(is, [] { throw std::logic_error("the caller's"); }), std::logic_error);
  EXPECT_EQ(std::ios::goodbit, is.exceptions());

  // A stream with a mask of its own keeps it.
  std::istringstream masked("x");
  masked.exceptions(std::ios::failbit);
  int v = 0;
  EXPECT_THROW(ozb_extract(masked, v), std::ios_base::failure);
  EXPECT_EQ(std::ios::failbit, masked.exceptions());

  // Ordinary reading is unchanged: the end of the input and a word that is no number.
  std::istringstream text("7 x");
  EXPECT_TRUE(ozb_extract(text, v));
  EXPECT_EQ(7, v);
  EXPECT_FALSE(ozb_extract(text, v));
  EXPECT_TRUE(text.fail());
  EXPECT_FALSE(text.bad());
}

namespace
{
//: Takes size characters, then fails as it was made to: runs out of memory (std::bad_alloc), or
//  cannot write its file (overflow gives eof, as std::filebuf does after a failed write), or throws
//  an exception of another kind.
class failing_output : public std::streambuf
{
 public:
  failing_output(std::size_t size, failure f) : text_(size, '\0'), failure_(f)
  {
    setp(&text_[0], &text_[0] + text_.size());
  }
  std::string text() const { return std::string(pbase(), pptr()); }

 protected:
  int_type overflow(int_type) override
  {
    switch (failure_)
    {
      case failure::no_memory:
        throw std::bad_alloc();
      case failure::device_no_memory:
        throw std::ios_base::failure("error writing the file", std::error_code(ENOMEM, std::generic_category()));
      case failure::device_error:
        return traits_type::eof();
      case failure::other:
        break;
    }
    throw std::runtime_error("write error");
  }

 private:
  std::string text_;
  failure failure_;
};

class writing : public testing::TestWithParam<reading_case>
{
};
} // namespace

TEST_P(writing, lets_only_running_out_of_memory_out)
{
  const bool oom = GetParam().out_of_memory;

  // Without the helper the stream takes either for a failed write.
  {
    failing_output buffer(4, GetParam().what);
    std::ostream os(&buffer);
    EXPECT_NO_THROW(os << 12345.5);
    EXPECT_TRUE(os.bad());
  }
  // Text, a number and a character; what follows the failure is not written.
  for (int what = 0; what < 3; ++what)
  {
    SCOPED_TRACE(what);
    failing_output buffer(4, GetParam().what);
    std::ostream os(&buffer);
    bool went_on = false;
    auto write = [&] {
      ozb_writing(os, [&] {
        os << "ab";
        if (what == 0)
          os << "cdef";
        else if (what == 1)
          os << 12345.5;
        else
          os << 'c' << 'd' << 'e';
        went_on = true;
      });
    };
    if (oom)
      EXPECT_THROW(write(), std::bad_alloc);
    else
      EXPECT_NO_THROW(write());
    EXPECT_TRUE(os.bad());
    EXPECT_FALSE(went_on);
    EXPECT_EQ(std::ios::goodbit, os.exceptions());
    EXPECT_EQ(4u, buffer.text().size());
  }
}

INSTANTIATE_TEST_SUITE_P(buffers, writing,
                         testing::Values(reading_case{"out_of_memory", failure::no_memory, true},
                                         reading_case{"file_write_refused_for_want_of_memory", failure::device_no_memory, true},
                                         reading_case{"file_write_error", failure::device_error, false},
                                         reading_case{"write_error", failure::other, false}),
                         [](const testing::TestParamInfo<reading_case>& i) { return std::string(i.param.name); });

TEST(ozb_writing, keeps_a_callers_mask_and_exceptions_and_writes_as_usual)
{
  // What is written is what the stream writes without the helper.
  std::ostringstream os;
  os.precision(17);
  ozb_writing(os, [&] { os << "x: " << 0.1 << ' ' << 42 << '\n'; });
  EXPECT_EQ("x: 0.10000000000000001 42\n", os.str());
  EXPECT_TRUE(os.good());
  EXPECT_EQ(std::ios::goodbit, os.exceptions());

  // The caller's own exception passes through, the mask restored.
  EXPECT_THROW(ozb_writing(os, [] { throw std::logic_error("the caller's"); }), std::logic_error);
  EXPECT_EQ(std::ios::goodbit, os.exceptions());
  EXPECT_TRUE(os.good());

  // A stream with a mask of its own keeps it and throws as it asks.
  failing_output full(0, failure::device_error);
  std::ostream masked(&full);
  masked.exceptions(std::ios::failbit);
  EXPECT_NO_THROW(ozb_writing(masked, [&] { masked << 'x'; }));
  EXPECT_TRUE(masked.bad());
  EXPECT_EQ(std::ios::failbit, masked.exceptions());
  EXPECT_THROW(ozb_writing(masked, [&] { masked << 'x'; }), std::ios_base::failure);

  // One that is bad already stays as it is: nothing more is written, nothing thrown.
  failing_output none(0, failure::no_memory);
  std::ostream bad(&none);
  bad.setstate(std::ios::badbit);
  EXPECT_NO_THROW(ozb_writing(bad, [&] { bad << "text"; }));
  EXPECT_TRUE(bad.bad());

  // A stream flushed after every output (as std::cerr) is left to itself: running out of memory
  // there leaves it bad, as without the helper.
  failing_output unbuffered(0, failure::no_memory);
  std::ostream console(&unbuffered);
  console.setf(std::ios::unitbuf);
  EXPECT_NO_THROW(ozb_writing(console, [&] { console << "text"; }));
  EXPECT_TRUE(console.bad());
  EXPECT_EQ(std::ios::goodbit, console.exceptions());
}
