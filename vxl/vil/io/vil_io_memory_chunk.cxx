/*
 * Writes and reads binary records of vil_memory_chunk, and of shared pointers to chunks, on vsl
 * streams. Writing a chunk emits its version, component format, component count and components,
 * with with_component_type picking the C++ component type. Reading checks the format, asks
 * vsl_detail::plan_for_count how to treat the stored count, then either sizes a fresh chunk at
 * once or collects components as they arrive; the caller's chunk is replaced only after a read
 * that leaves the stream good. Shared-pointer records use the stream's serialisation table, so a
 * chunk's data is written once and later references carry only its serial number. keep_alive holds
 * a reference to each such chunk per stream, so an address the stream remembers stays valid.
 */
#include "vil_io_memory_chunk.h"

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_block_binary.h>
#include <vxl_config.h>

namespace
{
// Written at the head of every chunk record and every shared-pointer record; both readers pass 2
// to vsl_detail::read_version, and version 2 selects the block layout for components.
const short chunk_version = 2;
const short sptr_version = 2;

// Chunks recorded in a stream are kept alive while the stream remembers them, so that a later
// record that refers to one by its serial number never meets a freed (or reused) address.
struct keep_alive
{
  // One table serves every stream in the process, so each access locks this.
  std::mutex mutex;
  // Outer key is the stream's address; inner key is the serial number the stream gave the chunk.
  // The smart pointer holds a reference, keeping the chunk alive after the caller drops its own.
  std::map<const void*, std::map<unsigned long, vil_memory_chunk_sptr>> chunks;
};
keep_alive& kept()
{
  static keep_alive* k = new keep_alive; // never destroyed: streams may outlive static destruction
  return *k;
}

// Before storing the new entry, drops every entry of this stream that still_recorded no longer
// confirms, such as entries left by a stream that earlier had the same address or records the
// stream has forgotten. This bounds the table by what the stream itself remembers.
template <class Stream, class Still>
void keep(const Stream& s, unsigned long serial, vil_memory_chunk* chunk, Still still_recorded)
{
  keep_alive& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  auto& mine = k.chunks[&s];
  for (auto it = mine.begin(); it != mine.end();)
    if (!still_recorded(it->first, it->second.ptr()))
      it = mine.erase(it);
    else
      ++it;
  mine[serial] = chunk;
}

// An entry stays while the output stream still gives the chunk's address the stored serial number.
void keep_written(vsl_b_ostream& os, unsigned long serial, vil_memory_chunk* chunk)
{
  keep(os, serial, chunk,
       [&](unsigned long id, vil_memory_chunk* p) { return os.get_serial_number(static_cast<void*>(p)) == id; });
}

// An entry stays while the input stream still maps the stored serial number to the chunk's
// address.
void keep_read(vsl_b_istream& is, unsigned long serial, vil_memory_chunk* chunk)
{
  keep(is, serial, chunk,
       [&](unsigned long id, vil_memory_chunk* p) { return is.get_serialisation_pointer(id) == static_cast<void*>(p); });
}

// Adds no newline, so a caller can append details; vsl_b_read below appends the format and '\n'.
void io_error(const char* what)
{
  std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vil_memory_chunk&)\n           " << what;
}

template <class T>
void write_components(vsl_b_ostream& os, const vil_memory_chunk& chunk, std::size_t n)
{
  // The first n components are written as one block, whatever the chunk's size beyond them.
  vsl_block_binary_write(os, static_cast<const T*>(chunk.const_data()), n);
}

// Reads n components of type T into chunk (already sized), as a block (version 2) or one by one.
template <class T>
void read_components(vsl_b_istream& is, short version, vil_memory_chunk& chunk, std::size_t n)
{
  T* data = static_cast<T*>(chunk.data());
  // Version 2 holds one block; older records hold each component on its own. That loop stops at
  // the first failed read, leaving later components as allocated.
  if (version == 2)
    vsl_block_binary_read(is, data, n);
  else
    for (std::size_t k = 0; k < n && !!is; ++k) vsl_b_read(is, data[k]);
}

// As read_components, for a stream that cannot tell its size: the components are collected as they
// arrive (so a damaged count costs no more memory than the data read) and copied into chunk, which is
// sized only once all n have been read. Bools are collected as bytes.
template <class T>
void read_components_growing(vsl_b_istream& is, short version, vil_memory_chunk& chunk, unsigned long n)
{
  using stored = typename std::conditional<std::is_same<T, bool>::value, unsigned char, T>::type;
  std::vector<stored> buffer;
  // Version 2 blocks of non-bool components go through read_vector_growing; bools, and every
  // version 1 record, are read one value at a time.
  if (version == 2 && !std::is_same<T, bool>::value)
    vsl_detail::read_vector_growing(is, buffer, n, false);
  else
  {
    // The bool block starts with a flag that must not mark the specialised layout; otherwise
    // nothing is read.
    if (version == 2 && !vsl_block_binary_read_confirm_specialisation(is, false))
      return;
    for (unsigned long k = 0; k < n; ++k)
    {
      T x{};
      vsl_b_read(is, x);
      if (!is) return;
      // Bools are stored as 0 or 1 bytes, and converted back when copied into the chunk.
      buffer.push_back(static_cast<stored>(x));
    }
  }
  // Only a complete read of n components reaches the allocation below.
  if (!is || buffer.size() != n) return;
  // Sized from the count now proved by the data read, keeping the format fresh was built with; 6
  // components of vxl_uint_16 make 12 bytes.
  chunk = vil_memory_chunk(n * sizeof(T), vil_pixel_format_component_format(chunk.pixel_format()));
  T* data = static_cast<T*>(chunk.data());
  for (unsigned long k = 0; k < n; ++k) data[k] = static_cast<T>(buffer[k]);
}

// Smallest number of stream bytes one stored component takes.
std::size_t min_bytes(vil_pixel_format f)
{
  // Passed to plan_for_count as the least each stored component can cost; a count that cannot fit
  // is refused and reported as a chunk larger than the stream.
  if (f == VIL_PIXEL_FORMAT_FLOAT) return 4;
  if (f == VIL_PIXEL_FORMAT_DOUBLE) return 8;
  return 1;
}

// Calls fn with a null pointer of the component type, so a generic lambda can take T from the
// pointer's type. It returns false for any format not listed, and fn is then not called.
template <class F>
bool with_component_type(vil_pixel_format f, F fn)
{
  switch (f) {
    case VIL_PIXEL_FORMAT_BYTE: fn(static_cast<unsigned char*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_SBYTE: fn(static_cast<signed char*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_UINT_16: fn(static_cast<vxl_uint_16*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_INT_16: fn(static_cast<vxl_int_16*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_UINT_32: fn(static_cast<vxl_uint_32*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_INT_32: fn(static_cast<vxl_int_32*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_UINT_64: fn(static_cast<unsigned long long*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_INT_64: fn(static_cast<long long*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_FLOAT: fn(static_cast<float*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_DOUBLE: fn(static_cast<double*>(nullptr)); return true;
    case VIL_PIXEL_FORMAT_BOOL: fn(static_cast<bool*>(nullptr)); return true;
    default: return false;
  }
}
} // namespace

void vsl_b_write(vsl_b_ostream& os, const vil_memory_chunk& chunk)
{
  // Composite formats are written by their component format, and the count below is in components.
  const vil_pixel_format f = vil_pixel_format_component_format(chunk.pixel_format());
  vsl_b_write(os, chunk_version);
  vsl_b_write(os, int(f));
  const unsigned size_each = vil_pixel_format_sizeof_components(f);
  // A 12-byte chunk of VIL_PIXEL_FORMAT_UINT_16 gives n = 6. A format whose component size is 0
  // writes n = 0.
  const std::size_t n = size_each ? chunk.size() / size_each : 0;
  vsl_b_write(os, static_cast<unsigned long>(n));
  with_component_type(f, [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    write_components<T>(os, chunk, n);
  });
}

void vsl_b_read(vsl_b_istream& is, vil_memory_chunk& chunk)
{
  short version = 0;
  if (!vsl_detail::read_version(is, version, 2, "vsl_b_read(vsl_b_istream&, vil_memory_chunk&)")) return;
  int format = 0;
  unsigned long n = 0;
  vsl_b_read(is, format);
  vsl_b_read(is, n);
  if (!is) return;
  const vil_pixel_format f = vil_pixel_format(format);
  // Validity is checked before asking for the size, so an unknown integer from the stream never
  // reaches vil_pixel_format_sizeof_components.
  const unsigned size_each = vil_pixel_format_is_valid(format) ? vil_pixel_format_sizeof_components(f) : 0;
  // The writer stores only component formats, so a composite or zero-size format marks a damaged
  // record.
  if (size_each == 0 || vil_pixel_format_component_format(f) != f) {
    io_error("Unknown pixel format ");
    std::cerr << format << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  std::size_t bytes = 0;
  // refuse ends the read below; grow collects components as they arrive; any other plan allocates
  // all n at once.
  const vsl_detail::count_plan plan = vsl_detail::plan_for_count(is, n, min_bytes(f), size_each);
  // A count whose byte size overflows std::size_t is refused with the same message.
  if (plan == vsl_detail::count_plan::refuse ||
      __builtin_mul_overflow(std::size_t(n), std::size_t(size_each), &bytes)) {
    io_error("Stored chunk is larger than the stream\n");
    vsl_detail::set_bad(is);
    return;
  }
  // Under grow the chunk starts empty, and read_components_growing sizes it only once all n
  // components have arrived.
  vil_memory_chunk fresh(plan == vsl_detail::count_plan::grow ? 0 : bytes, f);
  with_component_type(f, [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    if (plan == vsl_detail::count_plan::grow)
      read_components_growing<T>(is, version, fresh, n);
    else
      read_components<T>(is, version, fresh, n);
  });
  // On any failure chunk keeps its old contents; fresh, with whatever it had read, is discarded.
  if (!is) return;
  chunk = std::move(fresh);
}

void vsl_b_write(vsl_b_ostream& os, const vil_memory_chunk* p)
{
  vsl_detail::write_owned_pointer(os, p);
}

void vsl_b_read(vsl_b_istream& is, vil_memory_chunk*& p)
{
  vsl_detail::read_owned_pointer(is, p);
}

void vsl_b_write(vsl_b_ostream& os, const vil_memory_chunk_sptr& p)
{
  vsl_b_write(os, sptr_version);
  // A null pointer is true with serial 0, and no chunk follows it.
  if (!p) {
    vsl_b_write(os, true);
    vsl_b_write(os, 0ul);
    return;
  }
  void* key = static_cast<void*>(p.ptr());
  // 0 means this stream has not yet recorded the chunk.
  unsigned long id = os.get_serial_number(key);
  if (id == 0) {
    // The chunk is kept alive before its record is written, so the serial number stays tied to
    // this chunk for as long as the stream remembers it.
    id = os.add_serialisation_record(key);
    keep_written(os, id, p.ptr());
    vsl_b_write(os, true);
    vsl_b_write(os, id);
    vsl_b_write(os, static_cast<const vil_memory_chunk*>(p.ptr()));
  }
  else {
    // Later references carry only the serial number, which the reader maps back to the chunk it
    // already built.
    vsl_b_write(os, false);
    vsl_b_write(os, id);
  }
}

void vsl_b_read(vsl_b_istream& is, vil_memory_chunk_sptr& p)
{
  short version = 0;
  if (!vsl_detail::read_version(is, version, 2, "vsl_b_read(vsl_b_istream&, vil_smart_ptr<T>&)")) return;
  bool first_time = false;
  unsigned long id = 0;
  vsl_b_read(is, first_time);
  vsl_b_read(is, id);
  if (!is) return;
  // Serial 0 gives a null pointer whatever first_time says.
  if (id == 0) {
    p = nullptr;
    return;
  }
  void* known = is.get_serialisation_pointer(id);
  // A first record must name a serial the stream does not know yet, and a later one must name a
  // known serial; any other combination is damage.
  if (first_time != (known == nullptr)) {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vil_smart_ptr<T>&)\n"
              << "           De-serialisation failure\n";
    vsl_detail::set_bad(is);
    return;
  }
  if (!first_time) {
    // Shares the chunk read earlier, so views from one stream that referred to one chunk use one
    // block of memory again.
    p = static_cast<vil_memory_chunk*>(known);
    return;
  }
  vil_memory_chunk* read = nullptr;
  vsl_b_read(is, read);
  // Owns the chunk until it passes to the smart pointer, so a failed read frees it.
  std::unique_ptr<vil_memory_chunk> owned(read);
  if (!is) return;
  vil_memory_chunk* chunk = owned.get();
  vil_memory_chunk_sptr fresh = owned.release(); // null when the record held a null pointer
  if (chunk) {
    // Kept alive first: the stream must never remember a chunk that a failed allocation frees.
    keep_read(is, id, chunk);
    is.add_serialisation_record(id, static_cast<void*>(chunk));
  }
  // p changes only here, or to null for a null record, after the stream has stayed good.
  p = fresh;
}

void vsl_print_summary(std::ostream& os, const vil_memory_chunk& chunk)
{
  os << "vil_memory_chunk containing " << chunk.size() << " bytes of " << chunk.pixel_format();
}
