#ifndef vil_test_png_chunks_h_
#define vil_test_png_chunks_h_
// PNG files written chunk by chunk, for the tests of the image readers.
#include <vector>

#include <zlib.h>

namespace vil_test
{
typedef std::vector<unsigned char> bytes;

//: Appends v as four big-endian bytes.
inline void put_be32(bytes& b, unsigned long v)
{
  b.push_back((v >> 24) & 0xff), b.push_back((v >> 16) & 0xff), b.push_back((v >> 8) & 0xff), b.push_back(v & 0xff);
}

//: Appends a chunk of the given four-letter type holding data, with its length and CRC.
inline void png_chunk(bytes& out, const char* type, const bytes& data)
{
  put_be32(out, data.size());
  bytes td(type, type + 4);
  td.insert(td.end(), data.begin(), data.end());
  out.insert(out.end(), td.begin(), td.end());
  put_be32(out, crc32(0L, td.data(), uInt(td.size())));
}

const bytes png_signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
} // namespace vil_test

#endif // vil_test_png_chunks_h_
