#ifndef vsl_block_binary_h_
#define vsl_block_binary_h_
//:
// \file
// \brief Records of blocks of values, as the containers write them after their element count.
//
// A block starts with a form flag (a bool). Blocks of double or float (flag true) hold the raw
// little-endian values; blocks of the integer types (flag true) hold the total byte count of the encoded
// values (unsigned arbitrary-length) and then the arbitrary-length values back to back. Blocks of bytes
// (unsigned/signed char) are written with flag false followed by the raw bytes; both flags are accepted
// when reading them. Every other type (plain char, bool, strings, classes, pointers) is written with flag
// false followed by the elements' own records.
//
// A reader that finds the other flag than the one its type is written with writes
// "I/O ERROR: vsl_block_binary_read()" and an explanation to std::cerr, puts the stream into its bad
// state and reads nothing more. The count n is never read or written here; callers size the memory and
// must check n against the stream (vsl_b_istream::can_hold) before allocating.

#include <cstddef>

#include <vsl/vsl_binary_io.h>

//: Reads the form flag of a block and checks that it says `specialised`; on a mismatch writes the
// message and puts the stream into its bad state. False when the block must not be read further.
bool vsl_block_binary_read_confirm_specialisation(vsl_b_istream& is, bool specialised);

void vsl_block_binary_write(vsl_b_ostream& os, const double* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, double* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const float* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, float* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const long long* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, long long* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const unsigned long long* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, unsigned long long* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const long* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, long* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const unsigned long* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, unsigned long* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const int* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, int* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const unsigned int* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, unsigned int* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const short* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, short* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const unsigned short* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, unsigned short* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const unsigned char* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, unsigned char* begin, std::size_t nelems);
void vsl_block_binary_write(vsl_b_ostream& os, const signed char* begin, std::size_t nelems);
void vsl_block_binary_read(vsl_b_istream& is, signed char* begin, std::size_t nelems);

//: Any other type: flag false, then each element's record.
template <class T>
inline void vsl_block_binary_write(vsl_b_ostream& os, const T* begin, std::size_t nelems)
{
  vsl_b_write(os, false);
  for (std::size_t i = 0; i < nelems; ++i)
    vsl_b_write(os, begin[i]);
}

//: Any other type: flag false, then each element's record (reading stops when the stream fails).
template <class T>
inline void vsl_block_binary_read(vsl_b_istream& is, T* begin, std::size_t nelems)
{
  if (!vsl_block_binary_read_confirm_specialisation(is, false))
    return;
  for (std::size_t i = 0; i < nelems && !!is; ++i)
    vsl_b_read(is, begin[i]);
}

#endif // vsl_block_binary_h_
