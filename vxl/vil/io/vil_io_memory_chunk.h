#ifndef vil_io_memory_chunk_h_
#define vil_io_memory_chunk_h_
// Binary records of memory chunks and of shared pointers to them.
//
// Chunk (version 2): short 2; the component pixel format as int; the number of components n as
// unsigned; a block of the n components. Version 1 (components one by one, no block flag) is
// read too.
//
// Shared pointer (version 2): a null pointer is short 2, true, 0. The first time a chunk is written
// to a stream: short 2, true, its serial number in the stream (1, 2, ...), true (not null) and the
// chunk record; every later time: short 2, false, the serial number. Views read from one stream
// that referred to one chunk share it again.

#include <iosfwd>
#include <vil/vil_memory_chunk.h>
#include <vsl/vsl_binary_io.h>

void vsl_b_write(vsl_b_ostream& os, const vil_memory_chunk& chunk);
//: Reads a chunk record; a damaged record puts the stream into its bad state with an
//  "I/O ERROR: " message and leaves chunk as it was.
void vsl_b_read(vsl_b_istream& is, vil_memory_chunk& chunk);

//: Raw pointer form: bool not-null, then the record.
void vsl_b_write(vsl_b_ostream& os, const vil_memory_chunk* p);
void vsl_b_read(vsl_b_istream& is, vil_memory_chunk*& p);

void vsl_b_write(vsl_b_ostream& os, const vil_memory_chunk_sptr& p);
//: Reads a shared-pointer record; on a damaged record the stream goes bad and p is unchanged.
void vsl_b_read(vsl_b_istream& is, vil_memory_chunk_sptr& p);

void vsl_print_summary(std::ostream& os, const vil_memory_chunk& chunk);

#endif // vil_io_memory_chunk_h_
