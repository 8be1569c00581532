#ifndef vsl_binary_explicit_io_h_
#define vsl_binary_explicit_io_h_
//:
// \file
// \brief Byte-level helpers of the binary format: the arbitrary-length integer encoding on buffers,
// fixed-size 16-bit values, byte order, and the oldest (unflagged) block records.
//
// Arbitrary-length integers: 7 payload bits per byte, least significant group first; the last byte has
// its top bit (0x80) set. Unsigned values end when the rest fits in 7 bits; signed values end when the
// rest fits in 7 bits as a two's-complement number (bit 6 of the last group is the sign).
// Examples: 0 -> 80, 300 -> 2C 82, unsigned 64 -> C0, signed 64 -> 40 80, -1 -> FF, -65 -> 3F FF.

#include <cstddef>
#include <ios>
#include <memory>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>

//: Largest number of bytes the encoding of an integer of size_of_type bytes can take.
#define VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(size_of_type) \
  (((size_of_type) * 8) / 7 + ((((size_of_type) * 8) % 7) ? 1 : 0))

// ---------------------------------------------------------------------------------------------------
// Arbitrary-length encoding of count integers into buffer; returns the number of bytes written.
// The buffer must hold count * VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(type)) bytes.

std::size_t vsl_convert_to_arbitrary_length(const unsigned long long* ints, unsigned char* buffer,
                                            std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const long long* ints, unsigned char* buffer,
                                            std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const unsigned long* ints, unsigned char* buffer,
                                            std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const long* ints, unsigned char* buffer, std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const unsigned int* ints, unsigned char* buffer,
                                            std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const int* ints, unsigned char* buffer, std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const unsigned short* ints, unsigned char* buffer,
                                            std::size_t count = 1);
std::size_t vsl_convert_to_arbitrary_length(const short* ints, unsigned char* buffer, std::size_t count = 1);

// ---------------------------------------------------------------------------------------------------
// Decoding of count integers from buffer; returns the number of bytes used, or 0 when a value does not
// fit the type (a message "I/O ERROR: vsl_convert_from_arbitrary_length(.., TYPE*,..) has ..." goes to
// std::cerr and that value is left unchanged). These forms trust the buffer to hold count complete
// values; use the _bounded forms on data from outside.

std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, unsigned long long* ints,
                                              std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, long long* ints,
                                              std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, unsigned long* ints,
                                              std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, long* ints, std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, unsigned int* ints,
                                              std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, int* ints, std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, unsigned short* ints,
                                              std::size_t count = 1);
std::size_t vsl_convert_from_arbitrary_length(const unsigned char* buffer, short* ints, std::size_t count = 1);

//: As vsl_convert_from_arbitrary_length, never reading beyond buffer[buffer_length - 1]. Returns 0
// (silently) when the buffer ends before count values are complete.
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      unsigned long long* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      long long* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      unsigned long* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      long* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      unsigned int* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      int* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      unsigned short* ints, std::size_t count);
std::size_t vsl_convert_from_arbitrary_length_bounded(const unsigned char* buffer, std::size_t buffer_length,
                                                      short* ints, std::size_t count);

// ---------------------------------------------------------------------------------------------------
// Fixed-size 16-bit values (used for the stream header).

//: Writes the low two bytes of n, little-endian. Aborts unless n < 65536.
void vsl_b_write_uint_16(vsl_b_ostream& os, unsigned long n);
//: Reads two bytes into the low bytes of n (n is zeroed first; missing bytes stay zero).
void vsl_b_read_uint_16(vsl_b_istream& is, unsigned long& n);
//: Writes the low two bytes of n. Aborts unless -32768 <= n < 32768.
void vsl_b_write_int_16(vsl_b_ostream& os, long n);
//: Reads two bytes into n, sign-extending from bit 15.
void vsl_b_read_int_16(vsl_b_istream& is, long& n);

//: Reverses the byte order of nelems elements of nbytes bytes each, in place.
void vsl_swap_bytes(char* ptr, unsigned nbytes, std::size_t nelems = 1);

// ---------------------------------------------------------------------------------------------------
// Oldest block records (no form flag): floating point values as raw little-endian bytes; integers as the
// total byte count (unsigned arbitrary-length) followed by the arbitrary-length values; other types as
// their records one after another.

void vsl_b_write_block(vsl_b_ostream& os, const double* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, double* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const float* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, float* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const long long* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, long long* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const unsigned long long* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, unsigned long long* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const long* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, long* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const unsigned long* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, unsigned long* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const int* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, int* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const unsigned int* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, unsigned int* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const short* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, short* begin, std::size_t nelems);
void vsl_b_write_block(vsl_b_ostream& os, const unsigned short* begin, std::size_t nelems);
void vsl_b_read_block(vsl_b_istream& is, unsigned short* begin, std::size_t nelems);

template <class T>
inline void vsl_b_write_block(vsl_b_ostream& os, const T* begin, std::size_t nelems)
{
  for (std::size_t i = 0; i < nelems; ++i)
    vsl_b_write(os, begin[i]);
}

template <class T>
inline void vsl_b_read_block(vsl_b_istream& is, T* begin, std::size_t nelems)
{
  for (std::size_t i = 0; i < nelems && !!is; ++i)
    vsl_b_read(is, begin[i]);
}

// ---------------------------------------------------------------------------------------------------
// Helpers shared by the readers of this layer (not part of VXL's interface).
namespace vsl_detail
{
//: Puts the stream into its bad state (badbit only).
void set_bad(vsl_b_istream& is);

//: Reads n bytes into p straight from the stream's buffer, as istream::read does, except that running
// out of memory underneath comes out of the call as std::bad_alloc instead of being turned into the
// stream's bad state (see buffer_failed). Returns the number of bytes read; fewer than n leave the
// stream failed (end of data), and nothing is read from a stream that is not good.
std::streamsize read_chars(vsl_b_istream& is, char* p, std::streamsize n);

//: For the handler of an exception that came out of the stream's buffer while reading (call it inside
// catch (...)): running out of memory goes on as std::bad_alloc, whether the buffer threw
// std::bad_alloc itself or passed on an error of the system that is ENOMEM (std::filebuf throws a
// std::ios_base::failure with the read's error code). Any other error of the device puts the stream
// into its bad state, as the stream's own reading does.
void buffer_failed(vsl_b_istream& is);

//: Reads the version number that starts a record into ver. False when the stream has failed (before
// or during the read), and when the version is not between 1 and newest: then "I/O ERROR: " who
// (the reader, e.g. "vsl_b_read(vsl_b_istream&, vgl_point_2d<T>&)"), a line end,
// "           Unknown version number " ver and a line end go to std::cerr and the stream goes bad.
bool read_version(vsl_b_istream& is, short& ver, short newest, const char* who);

//: As read_version, for the records that name themselves in their own words on a version they do
// not know: who (e.g. "ozb_thing::b_read() ") then "Unexpected version number " ver and a line end go
// to std::cerr and the stream goes bad.
bool read_class_version(vsl_b_istream& is, short& ver, short newest, const char* who);

//: Text read from a stream, made safe to print in a message: printable ASCII characters are kept,
// every other byte is shown as \xHH, and text longer than max_length characters is cut there and
// ends in "...". Text that is printable and short enough comes back unchanged.
std::string printable(const std::string& text, std::size_t max_length = 100);

//: How a reader takes n stored elements that take at least min_bytes_each bytes each in the stream
// and memory_bytes_each bytes each in memory.
enum class count_plan
{
  allocate, //!< allocate room for all n, then read: at most 64 KiB, or at most
            //   memory_bytes_each / min_bytes_each times what the stream is known to hold
  grow,     //!< the stream cannot tell its size: let the storage grow with the data actually read
  refuse    //!< the stream is known to hold fewer than n elements (or the amount overflows)
};
count_plan plan_for_count(const vsl_b_istream& is, std::size_t n, std::size_t min_bytes_each,
                          std::size_t memory_bytes_each);

//: Reads n bytes into dest. Checks first that the stream can hold them (when it can tell) and otherwise
// grows dest in bounded steps, so a corrupt n never allocates more than the stream delivers. Returns
// false when the bytes are not all there: the stream is then failed (end of data) or bad (n known to be
// too large). who names the reader in the "I/O ERROR: " message written in the latter case.
bool read_bytes(vsl_b_istream& is, std::vector<unsigned char>& dest, std::size_t n, const char* who);
bool read_bytes(vsl_b_istream& is, std::string& dest, std::size_t n, const char* who);

//: Writes n doubles/floats as little-endian IEEE bytes (one write call on little-endian hosts).
void write_raw(vsl_b_ostream& os, const double* p, std::size_t n);
void write_raw(vsl_b_ostream& os, const float* p, std::size_t n);
//: Reads n doubles/floats written by write_raw into p. Returns false (stream failed) on a short read.
bool read_raw(vsl_b_istream& is, double* p, std::size_t n);
bool read_raw(vsl_b_istream& is, float* p, std::size_t n);

//: Integer block payload: the byte count (unsigned arbitrary-length) and the values. The reader checks
// the count against n and against the stream, and reports a corrupted block (old_form selects the
// message of the unflagged form) by putting the stream into its bad state.
#define VSL_DETAIL_INT_BLOCK_DECL(T)                                        \
  void write_int_block(vsl_b_ostream& os, const T* begin, std::size_t n); \
  void read_int_block(vsl_b_istream& is, T* begin, std::size_t n, bool old_form);
VSL_DETAIL_INT_BLOCK_DECL(unsigned long long)
VSL_DETAIL_INT_BLOCK_DECL(long long)
VSL_DETAIL_INT_BLOCK_DECL(unsigned long)
VSL_DETAIL_INT_BLOCK_DECL(long)
VSL_DETAIL_INT_BLOCK_DECL(unsigned int)
VSL_DETAIL_INT_BLOCK_DECL(int)
VSL_DETAIL_INT_BLOCK_DECL(unsigned short)
VSL_DETAIL_INT_BLOCK_DECL(short)
#undef VSL_DETAIL_INT_BLOCK_DECL

//: Reads the block of n elements of a container record into v when the stream cannot tell its size:
// v grows in bounded steps as data arrives (integer blocks: the bytes are read before v is sized), so
// a corrupt n costs no more memory than the stream delivers. old_form: no form flag (version-1
// records). On failure the stream is failed or bad and v holds what was read.
void read_vector_growing(vsl_b_istream& is, std::vector<double>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<float>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<unsigned char>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<signed char>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<unsigned long long>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<long long>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<unsigned long>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<long>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<unsigned int>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<int>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<unsigned short>& v, std::size_t n, bool old_form);
void read_vector_growing(vsl_b_istream& is, std::vector<short>& v, std::size_t n, bool old_form);

//: Writes the record of a plain (not polymorphic) pointer: bool false for null, else bool true and
// the object's record.
template <class T>
void write_owned_pointer(vsl_b_ostream& os, const T* p)
{
  vsl_b_write(os, p != nullptr);
  if (p)
    vsl_b_write(os, *p);
}

//: Reads a record written by write_owned_pointer into p, which owns its object. A null record
// deletes the object and sets p null; otherwise a fresh object is read and replaces (and deletes)
// the old one only when its record was read whole. Nothing happens on a failed stream.
template <class T>
void read_owned_pointer(vsl_b_istream& is, T*& p)
{
  if (!is)
    return;
  bool not_null = false;
  vsl_b_read(is, not_null);
  if (!is)
    return;
  if (!not_null)
  {
    delete p;
    p = nullptr;
    return;
  }
  std::unique_ptr<T> fresh(new T);
  vsl_b_read(is, *fresh);
  if (!is)
    return;
  delete p;
  p = fresh.release();
}

//: Smallest number of bytes an element of a block takes in the stream.
template <class T>
struct block_min_bytes
{
  static const std::size_t value = 1;
};
template <>
struct block_min_bytes<double>
{
  static const std::size_t value = 8;
};
template <>
struct block_min_bytes<float>
{
  static const std::size_t value = 4;
};
} // namespace vsl_detail

#endif // vsl_binary_explicit_io_h_
