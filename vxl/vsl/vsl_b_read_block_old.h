#ifndef vsl_b_read_block_old_h_
#define vsl_b_read_block_old_h_
//:
// \file
// \brief Reader of the unflagged block form found in version-1 container records.
//
// Bytes as vsl_b_read_block (vsl_binary_explicit_io.h): no form flag; double/float raw; integers as
// byte count and values; other types as their records. The first call in a run writes
// "Function vsl_b_read_block_old() is deprecated." and a line end to std::cerr.

#include <cstddef>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

//: Writes the deprecation line the first time it is called in a run; later calls write nothing.
void vsl_b_read_block_old_deprecation_notice();

template <class T>
inline void vsl_b_read_block_old(vsl_b_istream& is, T* begin, std::size_t nelems)
{
  vsl_b_read_block_old_deprecation_notice();
  vsl_b_read_block(is, begin, nelems);
}

#endif // vsl_b_read_block_old_h_
