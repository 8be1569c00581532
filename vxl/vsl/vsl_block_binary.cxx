/*
 * Writes and reads blocks of values, each starting with a bool form flag: doubles and floats then
 * go raw, the integer types through the arbitrary-length integer block, and bytes as plain chars.
 * Each typed reader first checks the flag through vsl_block_binary_read_confirm_specialisation,
 * which stops reading and puts the stream into its bad state when the flag differs from the one
 * the type is written with. Byte blocks skip that check and take either flag.
 */
#include <vsl/vsl_block_binary.h>

#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>

bool vsl_block_binary_read_confirm_specialisation(vsl_b_istream& is, bool specialised)
{
  if (!is)
    return false;
  // b starts as the opposite of the expected flag, so only a read of the expected value itself
  // passes the check below.
  bool b = !specialised;
  vsl_b_read(is, b);
  if (!is)
    return false;
  if (b == specialised)
    return true;
  std::cerr << "I/O ERROR: vsl_block_binary_read()\n";
  // specialised true means the stored flag was false, i.e. the data holds element records rather
  // than a fast block.
  if (specialised)
    std::cerr << "           Data was saved using unspecialised slow form and is being loaded\n"
              << "           using specialised fast form.\n\n";
  else
    std::cerr << "           Data was saved using specialised fast form and is being loaded\n"
              << "           using unspecialised slow form.\n\n";
  vsl_detail::set_bad(is);
  return false;
}

void vsl_block_binary_write(vsl_b_ostream& os, const double* begin, std::size_t nelems)
{
  vsl_b_write(os, true);
  vsl_detail::write_raw(os, begin, nelems);
}

void vsl_block_binary_read(vsl_b_istream& is, double* begin, std::size_t nelems)
{
  if (vsl_block_binary_read_confirm_specialisation(is, true))
    vsl_detail::read_raw(is, begin, nelems);
}

void vsl_block_binary_write(vsl_b_ostream& os, const float* begin, std::size_t nelems)
{
  vsl_b_write(os, true);
  vsl_detail::write_raw(os, begin, nelems);
}

void vsl_block_binary_read(vsl_b_istream& is, float* begin, std::size_t nelems)
{
  if (vsl_block_binary_read_confirm_specialisation(is, true))
    vsl_detail::read_raw(is, begin, nelems);
}

#define VSL_INT_BLOCK(T)                                                            \
  void vsl_block_binary_write(vsl_b_ostream& os, const T* begin, std::size_t nelems) \
  {                                                                                 \
    vsl_b_write(os, true);                                                          \
    vsl_detail::write_int_block(os, begin, nelems);                                 \
  }                                                                                 \
  void vsl_block_binary_read(vsl_b_istream& is, T* begin, std::size_t nelems)      \
  {                                                                                 \
    if (vsl_block_binary_read_confirm_specialisation(is, true))                     \
      vsl_detail::read_int_block(is, begin, nelems, false);                         \
  }

// Each line defines the write and read pair for one integer type; both use the flag true, so any
// of them mismatches a generic block.
VSL_INT_BLOCK(long long)
VSL_INT_BLOCK(unsigned long long)
VSL_INT_BLOCK(long)
VSL_INT_BLOCK(unsigned long)
VSL_INT_BLOCK(int)
VSL_INT_BLOCK(unsigned int)
VSL_INT_BLOCK(short)
VSL_INT_BLOCK(unsigned short)
#undef VSL_INT_BLOCK

namespace
{
// Byte blocks: written unflagged-form (flag false) followed by the raw bytes; either flag is read.
void write_bytes(vsl_b_ostream& os, const void* begin, std::size_t nelems)
{
  // The flag false is written although read_bytes ignores its value, so byte blocks load whichever
  // form they were saved with.
  vsl_b_write(os, false);
  os.os().write(static_cast<const char*>(begin), static_cast<std::streamsize>(nelems));
}

void read_bytes(vsl_b_istream& is, void* begin, std::size_t nelems)
{
  if (!is)
    return;
  bool flag = false;
  // The flag is read only to step past it; its value is not compared.
  vsl_b_read(is, flag);
  if (!is)
    return;
  vsl_detail::read_chars(is, static_cast<char*>(begin), static_cast<std::streamsize>(nelems));
}
} // namespace

void vsl_block_binary_write(vsl_b_ostream& os, const unsigned char* begin, std::size_t nelems)
{
  write_bytes(os, begin, nelems);
}

void vsl_block_binary_read(vsl_b_istream& is, unsigned char* begin, std::size_t nelems)
{
  read_bytes(is, begin, nelems);
}

void vsl_block_binary_write(vsl_b_ostream& os, const signed char* begin, std::size_t nelems)
{
  write_bytes(os, begin, nelems);
}

void vsl_block_binary_read(vsl_b_istream& is, signed char* begin, std::size_t nelems)
{
  read_bytes(is, begin, nelems);
}
