#ifndef vil_memory_chunk_h_
#define vil_memory_chunk_h_
// A block of pixel memory shared by image views through reference counting.

#include <atomic>
#include <cstddef>
#include <vil/vil_pixel_format.h>
#include <vil/vil_smart_ptr.h>

class vil_memory_chunk
{
 public:
  vil_memory_chunk() = default;
  //: Allocates n bytes (not initialised), tagged with the component format of the pixels held.
  vil_memory_chunk(std::size_t n, vil_pixel_format pixel_format);
  //: Deep copy of the bytes and the format; the new chunk has no references. The assignment
  //  allocates before it changes anything: when that fails (std::bad_alloc) the chunk is as it was.
  vil_memory_chunk(const vil_memory_chunk&);
  vil_memory_chunk& operator=(const vil_memory_chunk&);
  //: Takes the bytes and the format of d, which is left empty; reference counts stay where they are.
  vil_memory_chunk(vil_memory_chunk&& d) noexcept;
  vil_memory_chunk& operator=(vil_memory_chunk&& d) noexcept;
  virtual ~vil_memory_chunk();

  void* data() { return data_; }
  const void* const_data() const { return data_; }
  //: Number of bytes held.
  std::size_t size() const { return size_; }
  vil_pixel_format pixel_format() const { return pixel_format_; }

  //: Makes the chunk hold n bytes (the old contents are lost when the size changes). The new bytes
  //  are allocated first: when that fails (std::bad_alloc) the chunk is as it was.
  void set_size(std::size_t n, vil_pixel_format pixel_format);

  void ref() { ++ref_count_; }
  void unref()
  {
    if (--ref_count_ == 0) delete this;
  }
  int ref_count() const { return ref_count_; }

 private:
  void release();

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  vil_pixel_format pixel_format_ = VIL_PIXEL_FORMAT_UNKNOWN;
  std::atomic<int> ref_count_{0};
};

typedef vil_smart_ptr<vil_memory_chunk> vil_memory_chunk_sptr;

#endif // vil_memory_chunk_h_
