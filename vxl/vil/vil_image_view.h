#ifndef vil_image_view_h_
#define vil_image_view_h_
// vil_image_view<T>: a view of a multi-plane image of scalar pixels held in shared memory.
//
// Pixel (i, j, p) lies at top_left_ptr()[i*istep() + j*jstep() + p*planestep()]. Copying or
// assigning a view shares the pixels (the memory chunk is reference counted); deep_copy duplicates
// them. Views made by set_size store the planes one after another (istep 1, jstep ni,
// planestep ni*nj); the image files give interleaved views (istep nplanes, planestep 1).

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vil/vil_image_view_base.h>
#include <vil/vil_memory_chunk.h>
#include <vil/vil_pixel_format.h>
#include <vxl_config.h>

//: The text that names the pixel type in class names ("vxl_byte", "float", ...).
inline const char* vil_pixel_type_name(const vxl_byte*) { return "vxl_byte"; }
inline const char* vil_pixel_type_name(const vxl_sbyte*) { return "vxl_sbyte"; }
inline const char* vil_pixel_type_name(const vxl_uint_16*) { return "vxl_uint_16"; }
inline const char* vil_pixel_type_name(const vxl_int_16*) { return "vxl_int_16"; }
inline const char* vil_pixel_type_name(const vxl_uint_32*) { return "vxl_uint_32"; }
inline const char* vil_pixel_type_name(const vxl_int_32*) { return "vxl_int_32"; }
inline const char* vil_pixel_type_name(const vxl_uint_64*) { return "vxl_uint_64"; }
inline const char* vil_pixel_type_name(const vxl_int_64*) { return "vxl_int_64"; }
inline const char* vil_pixel_type_name(const float*) { return "float"; }
inline const char* vil_pixel_type_name(const double*) { return "double"; }
inline const char* vil_pixel_type_name(const bool*) { return "bool"; }

template <class T>
class vil_image_view : public vil_image_view_base
{
 public:
  typedef T pixel_type;
  typedef T* iterator;
  typedef const T* const_iterator;

  //: Empty view: 0 x 0 pixels, 1 plane, no memory.
  vil_image_view() = default;

  //: New memory for n_planes * n_interleaved_planes planes of ni x nj pixels. With
  //  n_interleaved_planes > 1 the planes are interleaved (istep = number of planes, planestep 1).
  vil_image_view(unsigned n_i, unsigned n_j, unsigned n_planes = 1, unsigned n_interleaved_planes = 1)
  {
    if (n_interleaved_planes > 1) {
      istep_ = static_cast<std::ptrdiff_t>(n_planes * n_interleaved_planes);
      planestep_ = 1;
      nplanes_ = 0; // forces allocation
      set_size(n_i, n_j, n_planes * n_interleaved_planes);
    }
    else {
      nplanes_ = 0;
      set_size(n_i, n_j, n_planes);
    }
  }

  //: View of memory owned elsewhere (no chunk; the caller keeps the memory alive).
  vil_image_view(const T* top_left, unsigned n_i, unsigned n_j, unsigned n_planes, std::ptrdiff_t i_step,
                 std::ptrdiff_t j_step, std::ptrdiff_t plane_step)
  {
    set_to_memory(top_left, n_i, n_j, n_planes, i_step, j_step, plane_step);
  }

  //: View of part of a memory chunk, which it shares.
  vil_image_view(const vil_memory_chunk_sptr& chunk, const T* top_left, unsigned n_i, unsigned n_j,
                 unsigned n_planes, std::ptrdiff_t i_step, std::ptrdiff_t j_step, std::ptrdiff_t plane_step)
    : vil_image_view_base(n_i, n_j, n_planes), top_left_(const_cast<T*>(top_left)), istep_(i_step),
      jstep_(j_step), planestep_(plane_step), ptr_(chunk)
  {
  }

  //: Shares the pixels of another view of the same pixel type; any other view gives an empty view.
  vil_image_view(const vil_image_view_base& base) { operator=(base); }
  vil_image_view(const vil_image_view_base_sptr& base) { operator=(base); }

  vil_image_view(const vil_image_view& v) = default;
  vil_image_view& operator=(const vil_image_view& v) = default;

  vil_image_view& operator=(const vil_image_view_base& rhs)
  {
    if (static_cast<const vil_image_view_base*>(this) == &rhs) return *this;
    const vil_image_view<T>* that = dynamic_cast<const vil_image_view<T>*>(&rhs);
    if (that)
      *this = *that;
    else
      set_to_memory(nullptr, 0, 0, 0, 0, 0, 0);
    return *this;
  }
  vil_image_view& operator=(const vil_image_view_base_sptr& rhs)
  {
    if (!rhs)
      set_to_memory(nullptr, 0, 0, 0, 0, 0, 0);
    else
      operator=(*rhs);
    return *this;
  }

  ~vil_image_view() override = default;

  // Layout
  T* top_left_ptr() { return top_left_; }
  const T* top_left_ptr() const { return top_left_; }
  std::ptrdiff_t istep() const { return istep_; }
  std::ptrdiff_t jstep() const { return jstep_; }
  std::ptrdiff_t planestep() const { return planestep_; }
  const vil_memory_chunk_sptr& memory_chunk() const { return ptr_; }
  vil_memory_chunk_sptr& memory_chunk() { return ptr_; }

  //: True when the view holds pixels.
  explicit operator bool() const { return top_left_ != nullptr; }

  //: Bytes spanned by the pixel values (size() * sizeof(T)).
  std::size_t size_bytes() const { return std::size_t(size()) * sizeof(T); }

  //: True when the pixel values fill one block of memory without gaps.
  bool is_contiguous() const
  {
    std::ptrdiff_t s[3] = {istep_, jstep_, planestep_};
    std::ptrdiff_t n[3] = {std::ptrdiff_t(ni_), std::ptrdiff_t(nj_), std::ptrdiff_t(nplanes_)};
    for (int a = 0; a < 3; ++a)
      if (s[a] < 0) s[a] = -s[a];
    // order by step
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        if (s[b] < s[a] || (s[b] == s[a] && n[b] < n[a])) {
          std::swap(s[a], s[b]);
          std::swap(n[a], n[b]);
        }
    std::ptrdiff_t expected = 1;
    for (int a = 0; a < 3; ++a) {
      if (n[a] <= 1) continue;
      if (s[a] != expected) return false;
      expected *= n[a];
    }
    return true;
  }

  //: Lowest address of a contiguous view, and one past its end.
  T* begin()
  {
    T* p = top_left_;
    if (istep_ < 0 && ni_ > 0) p += istep_ * std::ptrdiff_t(ni_ - 1);
    if (jstep_ < 0 && nj_ > 0) p += jstep_ * std::ptrdiff_t(nj_ - 1);
    if (planestep_ < 0 && nplanes_ > 0) p += planestep_ * std::ptrdiff_t(nplanes_ - 1);
    return p;
  }
  const T* begin() const { return const_cast<vil_image_view*>(this)->begin(); }
  T* end() { return begin() + size(); }
  const T* end() const { return begin() + size(); }

  // Pixel access (not checked)
  T& operator()(unsigned i, unsigned j) { return top_left_[istep_ * i + jstep_ * j]; }
  const T& operator()(unsigned i, unsigned j) const { return top_left_[istep_ * i + jstep_ * j]; }
  T& operator()(unsigned i, unsigned j, unsigned p) { return top_left_[istep_ * i + jstep_ * j + planestep_ * p]; }
  const T& operator()(unsigned i, unsigned j, unsigned p) const
  {
    return top_left_[istep_ * i + jstep_ * j + planestep_ * p];
  }

  bool in_range(int i, int j) const { return i >= 0 && j >= 0 && unsigned(i) < ni_ && unsigned(j) < nj_; }
  bool in_range(int i, int j, int p) const { return in_range(i, j) && p >= 0 && unsigned(p) < nplanes_; }

  //: Resizes, keeping the number of planes.
  void set_size(unsigned n_i, unsigned n_j) override { set_size(n_i, n_j, nplanes_); }

  //: Resizes. Nothing happens when the size is unchanged (the pixels are kept, and so is any
  //  sharing); otherwise new memory is allocated. A view whose planes were interleaved
  //  (istep = nplanes, planestep 1) keeps that layout; every other view gets planes stored one
  //  after another.
  void set_size(unsigned n_i, unsigned n_j, unsigned n_planes) override
  {
    if (n_i == ni_ && n_j == nj_ && n_planes == nplanes_) return;
    const bool interleaved = n_planes > 1 && istep_ == std::ptrdiff_t(n_planes) && planestep_ == 1;
    std::size_t n = 0;
    if (__builtin_mul_overflow(std::size_t(n_i), std::size_t(n_j), &n) ||
        __builtin_mul_overflow(n, std::size_t(n_planes), &n) || __builtin_mul_overflow(n, sizeof(T), &n)) {
      std::cerr << "vil_image_view<" << vil_pixel_type_name(static_cast<const T*>(nullptr))
                << ">::set_size(): image of " << n_i << " x " << n_j << " x " << n_planes << " is too large\n";
      std::abort();
    }
    if (n == 0) {
      ptr_ = nullptr;
      top_left_ = nullptr;
    }
    else {
      ptr_ = new vil_memory_chunk(n, vil_pixel_format_component_format(vil_pixel_format_of(T())));
      top_left_ = static_cast<T*>(ptr_->data());
    }
    ni_ = n_i;
    nj_ = n_j;
    nplanes_ = n_planes;
    if (interleaved) {
      istep_ = std::ptrdiff_t(n_planes);
      jstep_ = std::ptrdiff_t(n_i) * istep_;
      planestep_ = 1;
    }
    else {
      istep_ = 1;
      jstep_ = std::ptrdiff_t(n_i);
      planestep_ = std::ptrdiff_t(n_i) * std::ptrdiff_t(n_j);
    }
  }

  //: Makes the view look at memory owned elsewhere; the chunk is released.
  void set_to_memory(const T* top_left, unsigned n_i, unsigned n_j, unsigned n_planes, std::ptrdiff_t i_step,
                     std::ptrdiff_t j_step, std::ptrdiff_t plane_step)
  {
    ptr_ = nullptr;
    top_left_ = const_cast<T*>(top_left);
    ni_ = n_i;
    nj_ = n_j;
    nplanes_ = n_planes;
    istep_ = i_step;
    jstep_ = j_step;
    planestep_ = plane_step;
  }

  //: Makes this view a copy of src in new memory of its own (interleaved if src is interleaved).
  void deep_copy(const vil_image_view<T>& src)
  {
    if (this == &src) {
      vil_image_view<T> tmp(src);
      deep_copy(tmp);
      return;
    }
    const bool interleaved = src.nplanes() > 1 && src.istep() == std::ptrdiff_t(src.nplanes()) &&
                             src.planestep() == 1;
    vil_image_view<T> fresh;
    if (interleaved) {
      fresh.istep_ = std::ptrdiff_t(src.nplanes());
      fresh.planestep_ = 1;
    }
    fresh.nplanes_ = 0;
    fresh.set_size(src.ni(), src.nj(), src.nplanes());
    for (unsigned p = 0; p < src.nplanes(); ++p)
      for (unsigned j = 0; j < src.nj(); ++j) {
        const T* s = src.top_left_ + p * src.planestep_ + j * src.jstep_;
        T* d = fresh.top_left_ + p * fresh.planestep_ + j * fresh.jstep_;
        if (src.istep_ == 1 && fresh.istep_ == 1)
          std::memcpy(static_cast<void*>(d), static_cast<const void*>(s), sizeof(T) * src.ni());
        else
          for (unsigned i = 0; i < src.ni(); ++i, s += src.istep_, d += fresh.istep_) *d = *s;
      }
    *this = fresh;
  }

  //: Sets every pixel of every plane to value.
  void fill(T value)
  {
    for (unsigned p = 0; p < nplanes_; ++p)
      for (unsigned j = 0; j < nj_; ++j) {
        T* row = top_left_ + p * planestep_ + j * jstep_;
        for (unsigned i = 0; i < ni_; ++i, row += istep_) *row = value;
      }
  }

  //: Releases the memory; ni = nj = nplanes = 0.
  void clear()
  {
    ptr_ = nullptr;
    top_left_ = nullptr;
    ni_ = nj_ = nplanes_ = 0;
  }

  //: True when both views look at the same pixels in the same way (values are not compared).
  bool operator==(const vil_image_view_base& rhs) const
  {
    const vil_image_view<T>* that = dynamic_cast<const vil_image_view<T>*>(&rhs);
    if (!that) return false;
    if (this == that) return true;
    if (!top_left_ && !that->top_left_) return true;
    if (ptr_ != that->ptr_ || top_left_ != that->top_left_ || nplanes_ != that->nplanes_ || ni_ != that->ni_ ||
        nj_ != that->nj_ || istep_ != that->istep_ || jstep_ != that->jstep_)
      return false;
    return nplanes_ <= 1 || planestep_ == that->planestep_;
  }
  bool operator!=(const vil_image_view_base& rhs) const { return !operator==(rhs); }

  //: An arbitrary but consistent order, for containers of views.
  bool operator<(const vil_image_view_base& rhs) const
  {
    if (rhs.pixel_format() != pixel_format()) return pixel_format() < rhs.pixel_format();
    const vil_image_view<T>& that = static_cast<const vil_image_view<T>&>(rhs);
    if (ptr_ != that.ptr_) return ptr_ < that.ptr_;
    if (top_left_ != that.top_left_) return top_left_ < that.top_left_;
    if (ni_ != that.ni_) return ni_ < that.ni_;
    if (nj_ != that.nj_) return nj_ < that.nj_;
    if (nplanes_ != that.nplanes_) return nplanes_ < that.nplanes_;
    if (istep_ != that.istep_) return istep_ < that.istep_;
    if (jstep_ != that.jstep_) return jstep_ < that.jstep_;
    return planestep_ < that.planestep_;
  }

  //: True when both views share the same memory chunk and first pixel.
  bool is_same(const vil_image_view<T>& other) const { return ptr_ == other.ptr_ && top_left_ == other.top_left_; }

  std::string is_a() const override
  {
    return std::string("vil_image_view<") + vil_pixel_type_name(static_cast<const T*>(nullptr)) + ">";
  }
  bool is_class(std::string const& s) const override
  {
    return s == is_a() || vil_image_view_base::is_class(s);
  }
  vil_pixel_format pixel_format() const override { return vil_pixel_format_of(T()); }

 protected:
  T* top_left_ = nullptr;
  std::ptrdiff_t istep_ = 0;
  std::ptrdiff_t jstep_ = 0;
  std::ptrdiff_t planestep_ = 0;
  vil_memory_chunk_sptr ptr_;
};

//: True when both views have the same size and the same pixel values.
template <class T>
bool vil_image_view_deep_equality(const vil_image_view<T>& a, const vil_image_view<T>& b)
{
  if (a.ni() != b.ni() || a.nj() != b.nj() || a.nplanes() != b.nplanes()) return false;
  for (unsigned p = 0; p < a.nplanes(); ++p)
    for (unsigned j = 0; j < a.nj(); ++j)
      for (unsigned i = 0; i < a.ni(); ++i)
        if (!(a(i, j, p) == b(i, j, p))) return false;
  return true;
}

#endif // vil_image_view_h_
