/*
 * Each chunk owns one heap block. allocate_bytes and free_bytes pair the aligned forms of operator
 * new and delete, the copy operations duplicate the bytes, and the move operations hand the
 * pointer over. The code keeps data_ null exactly when size_ is zero, which lets the memcpy calls
 * skip empty chunks.
 */
#include "vil_memory_chunk.h"

#include <cstring>
#include <new>

namespace
{
// Storage is allocated with the alignment of the widest scalar, so any pixel type may live in it.
unsigned char* allocate_bytes(std::size_t n)
{
  if (n == 0) return nullptr;
  // Memory from the aligned operator new must go back through the aligned operator delete with the
  // same alignment, as free_bytes does.
  return static_cast<unsigned char*>(::operator new(n, std::align_val_t(alignof(std::max_align_t))));
}

void free_bytes(unsigned char* p)
{
  if (p) ::operator delete(p, std::align_val_t(alignof(std::max_align_t)));
}
} // namespace

vil_memory_chunk::vil_memory_chunk(std::size_t n, vil_pixel_format pixel_format)
  : data_(allocate_bytes(n)), size_(n), pixel_format_(pixel_format)
{
}

vil_memory_chunk::vil_memory_chunk(const vil_memory_chunk& d)
  : data_(allocate_bytes(d.size_)), size_(d.size_), pixel_format_(d.pixel_format_)
{
  if (size_) std::memcpy(data_, d.data_, size_);
}

vil_memory_chunk& vil_memory_chunk::operator=(const vil_memory_chunk& d)
{
  if (this == &d) return *this;
  // With equal sizes no allocation happens, and the bytes are overwritten in place.
  set_size(d.size_, d.pixel_format_);
  if (size_) std::memcpy(data_, d.data_, size_);
  return *this;
}

vil_memory_chunk::vil_memory_chunk(vil_memory_chunk&& d) noexcept
  : data_(d.data_), size_(d.size_), pixel_format_(d.pixel_format_)
{
  // d keeps its pixel format but holds no bytes, so its destructor frees nothing.
  d.data_ = nullptr;
  d.size_ = 0;
}

vil_memory_chunk& vil_memory_chunk::operator=(vil_memory_chunk&& d) noexcept
{
  if (this == &d) return *this;
  release();
  data_ = d.data_;
  size_ = d.size_;
  pixel_format_ = d.pixel_format_;
  d.data_ = nullptr;
  d.size_ = 0;
  return *this;
}

vil_memory_chunk::~vil_memory_chunk() { release(); }

void vil_memory_chunk::release()
{
  free_bytes(data_);
  data_ = nullptr;
  size_ = 0;
}

void vil_memory_chunk::set_size(std::size_t n, vil_pixel_format pixel_format)
{
  if (size_ != n) {
    unsigned char* fresh = allocate_bytes(n);
    release();
    data_ = fresh;
    size_ = n;
  }
  pixel_format_ = pixel_format;
}
