/*
 * Implements the byte-level layer of the binary format: the 7-bit arbitrary-length integer codec,
 * integer blocks built from it (a stored byte count, then the encoded values), raw little-endian
 * double and float blocks, 16-bit header values, and the vsl_detail reading helpers. Reads go
 * through read_chars, which takes bytes from the stream's buffer directly so that running out of
 * memory still comes out as std::bad_alloc. Large reads grow storage in 64 KiB steps unless the
 * stream confirms it holds the data. Integer block readers check the byte count against the
 * element count, read the bytes, and then require decoding to use them exactly; otherwise the
 * stream goes bad.
 */
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_block_binary.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <system_error>
#include <type_traits>

namespace
{
// Chunk used when a stream cannot tell how many bytes it still holds.
const std::size_t read_chunk = 1u << 16;

// The type's name in the decoding messages.
template <class T>
const char* int_name()
{
  // Any T other than the first seven types gets "unsigned long long"; this file instantiates the
  // chain only with its eight integer types.
  return std::is_same<T, short>::value                ? "short"
         : std::is_same<T, unsigned short>::value     ? "unsigned short"
         : std::is_same<T, int>::value                ? "int"
         : std::is_same<T, unsigned int>::value       ? "unsigned int"
         : std::is_same<T, long>::value               ? "long"
         : std::is_same<T, unsigned long>::value      ? "unsigned long"
         : std::is_same<T, long long>::value          ? "long long"
                                                      : "unsigned long long";
}

// Emits each value's 7-bit groups low first, with 0x80 marking the last byte. Signed values loop
// while the rest lies outside -64..63, so bit 6 of the final group carries the sign: 100 gives 64
// 80 and -100 gives 1C FF. Unsigned values loop while the rest exceeds 127: 128 gives 00 81 and
// 200 gives 48 81.
template <class T>
std::size_t encode(const T* ints, unsigned char* buffer, std::size_t count)
{
  unsigned char* out = buffer;
  for (std::size_t i = 0; i < count; ++i)
  {
    if (std::is_signed<T>::value)
    {
      // Widening to long long keeps the sign for the shift below, so a negative value converges to
      // -1, which lies inside -64..63 and ends the loop.
      long long v = static_cast<long long>(ints[i]);
      while (v > 63 || v < -64)
      {
        *out++ = static_cast<unsigned char>(v & 0x7f);
        v >>= 7; // arithmetic shift
      }
      *out++ = static_cast<unsigned char>((v & 0x7f) | 0x80);
    }
    else
    {
      unsigned long long v = static_cast<unsigned long long>(ints[i]);
      while (v > 127)
      {
        *out++ = static_cast<unsigned char>(v & 0x7f);
        v >>= 7;
      }
      *out++ = static_cast<unsigned char>(v | 0x80);
    }
  }
  return static_cast<std::size_t>(out - buffer);
}

// Both overflow paths of decode_one use this message, which names the public decoder even when the
// call comes from a block reader.
void too_large_message(const char* type)
{
  std::cerr << "\nI/O ERROR: vsl_convert_from_arbitrary_length(.., " << type << "*,..) has\n"
            << "attempted to convert a number that is too large to fit into a " << type << '\n';
}

// Decodes one value from buf[0..len). Returns bytes used; 0 when the buffer ends first (silent) and
// -1 when the value does not fit T (message written). The value is stored only on success.
template <class T>
long decode_one(const unsigned char* buf, std::size_t len, T& value)
{
  // The number of groups a value may span: 3 for 2-byte types, 5 for 4-byte types and 10 for
  // 8-byte types; a value still unterminated after that many bytes cannot fit T.
  const std::size_t max_bytes = VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T));
  // A 128-bit accumulator holds 10 groups (70 bits) plus the sign adjustment without overflow, so
  // the range test below sees the true value.
  __int128 acc = 0;
  std::size_t k = 0;
  for (;; ++k)
  {
    // The end-of-buffer test comes first, so when k reaches both len and max_bytes at once, the
    // result is the silent 0, not the message.
    if (k >= len)
      return 0;
    if (k >= max_bytes)
    {
      too_large_message(int_name<T>());
      return -1;
    }
    const unsigned char b = buf[k];
    const int shift = static_cast<int>(7 * k);
    // A byte without the top bit is a full 7-bit group, and more bytes follow it.
    if (!(b & 0x80))
    {
      acc += static_cast<__int128>(b) << shift;
      continue;
    }
    // In the final group of a signed value, bit 6 weighs -64 instead of +64: bytes 1C FF give 28 +
    // 63*128 - 64*128 = -100.
    if (std::is_signed<T>::value)
    {
      acc += static_cast<__int128>(b & 0x3f) << shift;
      if (b & 0x40)
        acc -= static_cast<__int128>(64) << shift;
    }
    else
      acc += static_cast<__int128>(b & 0x7f) << shift;
    break;
  }
  // Catches values that have an allowed byte count but still exceed T. For unsigned short, 7F 7F
  // 83 gives 127 + 127*128 + 3*16384 = 65535 and fits, while 7F 7F 84 gives 81919 and fails.
  if (acc < static_cast<__int128>(std::numeric_limits<T>::min()) ||
      acc > static_cast<__int128>(std::numeric_limits<T>::max()))
  {
    too_large_message(int_name<T>());
    return -1;
  }
  // Reached only on success, so a value that fails leaves the caller's element untouched.
  value = static_cast<T>(acc);
  // Bytes consumed, the terminating byte included.
  return static_cast<long>(k + 1);
}

// Decodes count values back to back and returns the total bytes consumed, or 0 as soon as one
// value fails; values decoded before the failure stay stored. The block readers compare the result
// with the buffer size to detect trailing bytes.
template <class T>
std::size_t decode(const unsigned char* buffer, std::size_t len, T* ints, std::size_t count)
{
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i)
  {
    // len - used cannot wrap, because decode_one never consumes more than the length it was given.
    const long n = decode_one(buffer + used, len - used, ints[i]);
    if (n <= 0)
      return 0;
    used += static_cast<std::size_t>(n);
  }
  return used;
}

// Encodes into a worst-case buffer, then writes the actual byte count ahead of the bytes, which is
// the layout read_int_block_bytes expects.
template <class T>
void write_int_block_payload(vsl_b_ostream& os, const T* begin, std::size_t n)
{
  std::vector<unsigned char> buf(n * VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T)));
  const std::size_t nbytes = vsl_convert_to_arbitrary_length(begin, buf.data(), n);
  vsl_b_write(os, nbytes);
  os.os().write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(nbytes));
}

// Writes the message of a corrupted integer block (old_form: of the unflagged form) and puts the
// stream into its bad state.
template <class T>
void corrupted_int_block(vsl_b_istream& is, bool old_form)
{
  // The two texts tell the unflagged vsl_b_read_block form apart from the flagged
  // vsl_block_binary_read form.
  if (old_form)
    std::cerr << "\nI/O ERROR: vsl_b_read_block(.., " << int_name<T>() << "*,..) :\n"
              << " Corrupted data stream\n";
  else
    std::cerr << "\nI/O ERROR: vsl_block_binary_read(.., " << int_name<T>() << "*,..) Corrupted data stream\n";
  vsl_detail::set_bad(is);
}

// Reads the byte count of an integer block of n values (the flag, if any, already read) and then
// its bytes into buf. False when nothing more is to be read: the stream failed, the bytes are not
// all there, or the count cannot hold n values (reported as a corrupted block).
template <class T>
bool read_int_block_bytes(vsl_b_istream& is, std::size_t n, bool old_form, std::vector<unsigned char>& buf)
{
  std::size_t nbytes = 0;
  vsl_b_read(is, nbytes);
  if (!is)
    return false;
  const std::size_t max_each = VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T));
  // Each value takes 1 to max_each bytes, so a valid count lies in [n, n*max_each]; for 3 ints
  // that is 3 to 15. The middle test rejects any n whose product would overflow, before the
  // product is formed.
  if (!(nbytes >= n && n <= std::numeric_limits<std::size_t>::max() / max_each && nbytes <= n * max_each))
  {
    corrupted_int_block<T>(is, old_form);
    return false;
  }
  // read_bytes bounds its allocation by what the stream delivers, so even a count that passed the
  // range test cannot allocate beyond the data.
  return vsl_detail::read_bytes(is, buf, nbytes, old_form ? "vsl_b_read_block()" : "vsl_block_binary_read()");
}

// Reads the byte count and the values of an integer block (with or without its flag, which the
// caller has handled). Writes old_form ? the old message : the current one on corruption.
template <class T>
void read_int_block_payload(vsl_b_istream& is, T* begin, std::size_t n, bool old_form)
{
  // A failed stream is left as it is, and begin is not written.
  if (!is)
    return;
  std::vector<unsigned char> buf;
  // Decoding must use the bytes exactly: a short result (a failed value gives 0) and leftover
  // bytes both count as corruption. With n = 0 and a zero count, the empty buffer decodes to 0 and
  // passes.
  if (read_int_block_bytes<T>(is, n, old_form, buf) && decode(buf.data(), buf.size(), begin, n) != buf.size())
    corrupted_int_block<T>(is, old_form);
}

template <class F>
void write_raw_impl(vsl_b_ostream& os, const F* p, std::size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // Big-endian hosts swap each element in a copy, so the caller's data stays unchanged while the
  // stream always receives little-endian bytes.
  char tmp[sizeof(F)];
  for (std::size_t i = 0; i < n; ++i)
  {
    std::memcpy(tmp, p + i, sizeof(F));
    vsl_swap_bytes(tmp, sizeof(F));
    os.os().write(tmp, sizeof(F));
  }
#else
  // Little-endian hosts already hold the stream's byte order and write the whole array in one
  // call.
  os.os().write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n * sizeof(F)));
#endif
}

template <class F>
bool read_raw_impl(vsl_b_istream& is, F* p, std::size_t n)
{
  if (!is)
    return false;
  // Reads into the destination directly; a short read leaves the elements it reached in an
  // unspecified state, which callers treat as a failed record.
  if (static_cast<std::size_t>(vsl_detail::read_chars(is, reinterpret_cast<char*>(p),
                                                       static_cast<std::streamsize>(n * sizeof(F)))) != n * sizeof(F))
    return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // The bytes are swapped in place, element by element, only after the whole read has succeeded.
  vsl_swap_bytes(reinterpret_cast<char*>(p), sizeof(F), n);
#endif
  return true;
}

template <class Container>
bool read_bytes_impl(vsl_b_istream& is, Container& dest, std::size_t n, const char* who)
{
  // dest is emptied first, so the failed-stream and too-long paths return with it empty.
  dest.clear();
  if (!is)
    return false;
  // Blocks of up to one chunk (64 KiB) are read without asking the stream's size, since their
  // allocation is already small.
  if (n > read_chunk)
  {
    // A negative value means the stream cannot tell its size; then nothing is reserved and dest
    // grows chunk by chunk.
    const std::streamoff left = is.bytes_left();
    if (left >= 0 && static_cast<unsigned long long>(left) < n)
    {
      std::cerr << "\nI/O ERROR: " << who << '\n'
                << "           Stored length " << n << " is more than the stream holds\n";
      vsl_detail::set_bad(is);
      return false;
    }
    if (left >= 0)
      dest.reserve(n);
  }
  std::size_t done = 0;
  while (done < n)
  {
    // For n = 200000 the steps are 65536, 65536, 65536 and 3392; dest is resized before each read,
    // so its memory tracks the data delivered.
    const std::size_t step = std::min(n - done, read_chunk);
    dest.resize(done + step);
    // On a short read dest keeps the size that includes the partial chunk, and read_chars has
    // already failed the stream.
    if (static_cast<std::size_t>(vsl_detail::read_chars(is, reinterpret_cast<char*>(&dest[done]),
                                                         static_cast<std::streamsize>(step))) != step)
      return false;
    done += step;
  }
  return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------------

#define VSL_AL_CONVERTERS(T)                                                                                \
  std::size_t vsl_convert_to_arbitrary_length(const T* ints, unsigned char* buffer, std::size_t count)    \
  {                                                                                                         \
    return encode(ints, buffer, count);                                                                     \
  }                                                                                                         \
  std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, T* ints, std::size_t count)  \
  {                                                                                                         \
    return decode(buffer, std::numeric_limits<std::size_t>::max(), ints, count);                           \
  }                                                                                                         \
  std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer,                       \
                                                        std::size_t buffer_length, T* ints,                \
                                                        std::size_t count)                                  \
  {                                                                                                         \
    return decode(buffer, buffer_length, ints, count);                                                      \
  }                                                                                                         \
  void vsl_b_write_block(vsl_b_ostream& os, const T* begin, std::size_t nelems)                            \
  {                                                                                                         \
    write_int_block_payload(os, begin, nelems);                                                             \
  }                                                                                                         \
  void vsl_b_read_block(vsl_b_istream& is, T* begin, std::size_t nelems)                                   \
  {                                                                                                         \
    read_int_block_payload(is, begin, nelems, true);                                                        \
  }

// Defines the public converters and the unflagged block readers and writers for the eight integer
// types. The unbounded decoder passes SIZE_MAX as the length, so only the per-type byte limit ends
// an unterminated value.
VSL_AL_CONVERTERS(unsigned long long)
VSL_AL_CONVERTERS(long long)
VSL_AL_CONVERTERS(unsigned long)
VSL_AL_CONVERTERS(long)
VSL_AL_CONVERTERS(unsigned int)
VSL_AL_CONVERTERS(int)
VSL_AL_CONVERTERS(unsigned short)
VSL_AL_CONVERTERS(short)

#undef VSL_AL_CONVERTERS

void vsl_b_write_block(vsl_b_ostream& os, const double* begin, std::size_t nelems)
{
  // In the unflagged form, doubles and floats are the raw little-endian bytes with no count.
  vsl_detail::write_raw(os, begin, nelems);
}

void vsl_b_read_block(vsl_b_istream& is, double* begin, std::size_t nelems)
{
  // The bool result is dropped; a short read shows only in the stream state.
  vsl_detail::read_raw(is, begin, nelems);
}

void vsl_b_write_block(vsl_b_ostream& os, const float* begin, std::size_t nelems)
{
  vsl_detail::write_raw(os, begin, nelems);
}

void vsl_b_read_block(vsl_b_istream& is, float* begin, std::size_t nelems)
{
  vsl_detail::read_raw(is, begin, nelems);
}

// ---------------------------------------------------------------------------------------------------

void vsl_b_write_uint_16(vsl_b_ostream& os, unsigned long n)
{
  // Values from 65536 up would lose bits, so the writer aborts instead of writing them.
  if (n >= 65536)
  {
    std::cerr << "vsl_b_write_uint_16: value " << n << " does not fit in 16 bits\n";
    std::abort();
  }
  // Low byte first: 0x1234 is written as 34 12.
  const char b[2] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff)};
  os.os().write(b, 2);
}

void vsl_b_read_uint_16(vsl_b_istream& is, unsigned long& n)
{
  n = 0;
  unsigned char b[2] = {0, 0};
  vsl_detail::read_chars(is, reinterpret_cast<char*>(b), 2);
  // Bytes 34 12 give 0x1234; on a short read the missing bytes stay 0 and read_chars has failed
  // the stream.
  n = static_cast<unsigned long>(b[0]) | (static_cast<unsigned long>(b[1]) << 8);
}

void vsl_b_write_int_16(vsl_b_ostream& os, long n)
{
  if (n < -32768 || n >= 32768)
  {
    std::cerr << "vsl_b_write_int_16: value " << n << " does not fit in 16 bits\n";
    std::abort();
  }
  // Masking to 16 bits gives the two's-complement pattern: -1 becomes 0xffff and is written FF FF,
  // and -32768 becomes 0x8000.
  const unsigned long u = static_cast<unsigned long>(n) & 0xffff;
  const char b[2] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff)};
  os.os().write(b, 2);
}

void vsl_b_read_int_16(vsl_b_istream& is, long& n)
{
  unsigned long u = 0;
  vsl_b_read_uint_16(is, u);
  // Bit 15 marks a negative value: 0xffff gives 65535 - 65536 = -1, while 0x7fff stays 32767.
  n = (u & 0x8000) ? static_cast<long>(u) - 65536 : static_cast<long>(u);
}

void vsl_swap_bytes(char* ptr, unsigned nbytes, std::size_t nelems)
{
  // ptr advances nbytes per element, so the elements must be contiguous; nbytes 1 or nelems 0
  // changes nothing.
  for (std::size_t i = 0; i < nelems; ++i, ptr += nbytes)
    std::reverse(ptr, ptr + nbytes);
}

// ---------------------------------------------------------------------------------------------------

namespace vsl_detail
{
// clear(badbit) sets the state to exactly badbit, dropping eofbit and failbit, which setstate
// would keep.
void set_bad(vsl_b_istream& is) { is.is().clear(std::ios::badbit); }

// Must run inside a catch handler: the bare throw rethrows the exception being handled, and the
// handlers below sort it by type.
void buffer_failed(vsl_b_istream& is)
{
  try
  {
    throw;
  }
  catch (const std::bad_alloc&)
  {
    throw;
  }
  catch (const std::system_error& e)
  {
    // std::ios_base::failure derives from std::system_error, so a buffer read that failed with
    // ENOMEM comes out as std::bad_alloc; other error codes fall through to the bad state.
    if (e.code() == std::errc::not_enough_memory)
      throw std::bad_alloc();
  }
  catch (...)
  {
  }
  // Reached for every exception that was not rethrown.
  is.is().setstate(std::ios::badbit);
}

std::streamsize read_chars(vsl_b_istream& is, char* p, std::streamsize n)
{
  std::istream& s = is.is();
  // Any of eofbit, failbit or badbit stops the read, and failbit is added, as istream::read does
  // for a stream that is not good.
  if (!s.good())
  {
    s.setstate(std::ios::failbit);
    return 0;
  }
  std::streambuf* sb = s.rdbuf();
  std::streamsize got = 0;
  try
  {
    // sgetn is called on the buffer instead of istream::read, whose own catch would turn a thrown
    // std::bad_alloc into badbit; a null buffer reads nothing.
    got = sb ? sb->sgetn(p, n) : 0;
  }
  catch (...)
  {
    // An error of the device (a directory opened as a file, for one), or no memory.
    buffer_failed(is);
    return 0;
  }
  // A short count, including the 0 from a null buffer, marks the end of data with eofbit and
  // failbit.
  if (got != n)
    s.setstate(std::ios::eofbit | std::ios::failbit);
  return got;
}

namespace
{
// Reads a record's version number; false when the stream failed before or during the read.
bool read_version_number(vsl_b_istream& is, short& ver)
{
  if (!is)
    return false;
  vsl_b_read(is, ver);
  return !!is;
}
} // namespace

bool read_version(vsl_b_istream& is, short& ver, short newest, const char* who)
{
  if (!read_version_number(is, ver))
    return false;
  // Version 0, negative versions and anything newer than newest are all rejected.
  if (ver >= 1 && ver <= newest)
    return true;
  std::cerr << "I/O ERROR: " << who << "\n           Unknown version number " << ver << '\n';
  set_bad(is);
  return false;
}

bool read_class_version(vsl_b_istream& is, short& ver, short newest, const char* who)
{
  if (!read_version_number(is, ver))
    return false;
  if (ver >= 1 && ver <= newest)
    return true;
  // who supplies its own trailing separator, so nothing is inserted before "Unexpected".
  std::cerr << who << "Unexpected version number " << ver << std::endl;
  set_bad(is);
  return false;
}

count_plan plan_for_count(const vsl_b_istream& is, std::size_t n, std::size_t min_bytes_each,
                          std::size_t memory_bytes_each)
{
  // The first test asks for room for n elements at the larger of the two sizes. For 1000 ints that
  // take at least 1 byte in the stream and 4 in memory, this is can_hold(1000, 4).
  if (is.can_hold(n, std::max(min_bytes_each, memory_bytes_each)))
    return count_plan::allocate;
  // When the stream's size is unknown, the caller must let storage grow with the data it reads.
  if (is.bytes_left() < 0)
    return count_plan::grow;
  // With a known size, the reader allocates only if the stream holds n minimal elements; otherwise
  // it refuses.
  return is.can_hold(n, min_bytes_each) ? count_plan::allocate : count_plan::refuse;
}

std::string printable(const std::string& text, std::size_t max_length)
{
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max_length; ++i)
  {
    // Each byte outside 0x20..0x7e becomes a four-character escape: a newline shows as \x0a and
    // byte 0xc3 as \xc3.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f)
      out += static_cast<char>(c);
    else
    {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // Only text strictly longer than max_length gets the ellipsis; text of exactly max_length comes
  // back whole.
  if (text.size() > max_length)
    out += "...";
  return out;
}

bool read_bytes(vsl_b_istream& is, std::vector<unsigned char>& dest, std::size_t n, const char* who)
{
  return read_bytes_impl(is, dest, n, who);
}

bool read_bytes(vsl_b_istream& is, std::string& dest, std::size_t n, const char* who)
{
  return read_bytes_impl(is, dest, n, who);
}

void write_raw(vsl_b_ostream& os, const double* p, std::size_t n) { write_raw_impl(os, p, n); }
void write_raw(vsl_b_ostream& os, const float* p, std::size_t n) { write_raw_impl(os, p, n); }
bool read_raw(vsl_b_istream& is, double* p, std::size_t n) { return read_raw_impl(is, p, n); }
bool read_raw(vsl_b_istream& is, float* p, std::size_t n) { return read_raw_impl(is, p, n); }

// Exports the file-local block payload routines to vsl_detail for the eight integer types, with
// old_form chosen by the caller instead of fixed to true as in vsl_b_read_block.
#define VSL_INT_BLOCK_HELPERS(T)                                                     \
  void write_int_block(vsl_b_ostream& os, const T* begin, std::size_t n)          \
  {                                                                                \
    write_int_block_payload(os, begin, n);                                         \
  }                                                                                \
  void read_int_block(vsl_b_istream& is, T* begin, std::size_t n, bool old_form)  \
  {                                                                                \
    read_int_block_payload(is, begin, n, old_form);                                \
  }
VSL_INT_BLOCK_HELPERS(unsigned long long)
VSL_INT_BLOCK_HELPERS(long long)
VSL_INT_BLOCK_HELPERS(unsigned long)
VSL_INT_BLOCK_HELPERS(long)
VSL_INT_BLOCK_HELPERS(unsigned int)
VSL_INT_BLOCK_HELPERS(int)
VSL_INT_BLOCK_HELPERS(unsigned short)
VSL_INT_BLOCK_HELPERS(short)
#undef VSL_INT_BLOCK_HELPERS
} // namespace vsl_detail

namespace
{
// Reads the form flag of a byte block and accepts either value; only a failed read stops the
// caller.
bool read_flag_any(vsl_b_istream& is)
{
  bool flag = false;
  vsl_b_read(is, flag);
  return !!is;
}

template <class F>
void grow_raw(vsl_b_istream& is, std::vector<F>& v, std::size_t n, bool old_form)
{
  // A new-form record carries a flag first, which vsl_block_binary_read_confirm_specialisation
  // must accept before any data is read.
  if (!old_form && !vsl_block_binary_read_confirm_specialisation(is, true))
    return;
  v.clear();
  // Elements per 64 KiB chunk are 8192 doubles or 16384 floats; v is resized chunk by chunk, so a
  // huge corrupt n costs only the data actually delivered.
  const std::size_t step = read_chunk / sizeof(F);
  for (std::size_t done = 0; done < n; done += step)
  {
    const std::size_t m = std::min(step, n - done);
    v.resize(done + m);
    // A short read leaves v sized through the partial chunk.
    if (!vsl_detail::read_raw(is, &v[done], m))
      return;
  }
}

template <class B>
void grow_bytes(vsl_b_istream& is, std::vector<B>& v, std::size_t n, bool old_form)
{
  // Unlike in grow_raw and grow_ints, the flag's value is not checked here.
  if (!old_form && !read_flag_any(is))
    return;
  std::vector<unsigned char> buf;
  // The bytes go into a temporary and v is assigned only when all n arrived, so v keeps its old
  // contents on failure.
  if (vsl_detail::read_bytes(is, buf, n, "vsl_b_read(vsl_b_istream&, vcl_vector<T>&)"))
    v.assign(reinterpret_cast<const B*>(buf.data()), reinterpret_cast<const B*>(buf.data()) + n);
}

template <class T>
void grow_ints(vsl_b_istream& is, std::vector<T>& v, std::size_t n, bool old_form)
{
  if (!old_form && !vsl_block_binary_read_confirm_specialisation(is, true))
    return;
  std::vector<unsigned char> buf;
  // The byte count is checked against n and the bytes are fully read before v is sized.
  if (!read_int_block_bytes<T>(is, n, old_form, buf))
    return;
  // n <= the byte count, which the stream has delivered: the allocation is bounded by real data.
  v.resize(n);
  // Exact use of the bytes is required, as in read_int_block_payload.
  if (decode(buf.data(), buf.size(), v.data(), n) != buf.size())
    corrupted_int_block<T>(is, old_form);
}
} // namespace

namespace vsl_detail
{
void read_vector_growing(vsl_b_istream& is, std::vector<double>& v, std::size_t n, bool old_form)
{
  grow_raw(is, v, n, old_form);
}
void read_vector_growing(vsl_b_istream& is, std::vector<float>& v, std::size_t n, bool old_form)
{
  grow_raw(is, v, n, old_form);
}
void read_vector_growing(vsl_b_istream& is, std::vector<unsigned char>& v, std::size_t n, bool old_form)
{
  grow_bytes(is, v, n, old_form);
}
void read_vector_growing(vsl_b_istream& is, std::vector<signed char>& v, std::size_t n, bool old_form)
{
  grow_bytes(is, v, n, old_form);
}
// Integer vectors of all eight widths take the grow_ints path.
#define VSL_GROW_INTS(T)                                                                        \
  void read_vector_growing(vsl_b_istream& is, std::vector<T>& v, std::size_t n, bool old_form) \
  {                                                                                             \
    grow_ints(is, v, n, old_form);                                                              \
  }
VSL_GROW_INTS(unsigned long long)
VSL_GROW_INTS(long long)
VSL_GROW_INTS(unsigned long)
VSL_GROW_INTS(long)
VSL_GROW_INTS(unsigned int)
VSL_GROW_INTS(int)
VSL_GROW_INTS(unsigned short)
VSL_GROW_INTS(short)
#undef VSL_GROW_INTS
} // namespace vsl_detail
