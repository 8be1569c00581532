/*
 * Holds one counted reference to an intrusively counted object. Every non-null pointer held costs
 * one ref(), which is released by one unref() when the holder lets it go. Moves hand the reference
 * over without touching the count.
 */
#ifndef vil_smart_ptr_h_
#define vil_smart_ptr_h_
// Intrusive reference-counting pointer. T provides ref() and unref(); unref() deletes the object
// when the last reference goes.

#include <cstddef>
#include <utility>

template <class T>
class vil_smart_ptr
{
 public:
  vil_smart_ptr() = default;
  vil_smart_ptr(T* p) : ptr_(p) { if (ptr_) ptr_->ref(); }
  vil_smart_ptr(const vil_smart_ptr& p) : ptr_(p.ptr_) { if (ptr_) ptr_->ref(); }
  // The source is left null, so its destructor releases nothing.
  vil_smart_ptr(vil_smart_ptr&& p) noexcept : ptr_(p.ptr_) { p.ptr_ = nullptr; }
  ~vil_smart_ptr() { if (ptr_) ptr_->unref(); }

  vil_smart_ptr& operator=(const vil_smart_ptr& p) { return operator=(p.ptr_); }
  vil_smart_ptr& operator=(vil_smart_ptr&& p) noexcept
  {
    if (this != &p) {
      T* old = ptr_;
      ptr_ = p.ptr_;
      p.ptr_ = nullptr;
      if (old) old->unref();
    }
    return *this;
  }
  // The new object is referenced before the old one is released, so assigning a pointer kept alive
  // only by the old object stays valid. Assigning the pointer already held changes nothing.
  vil_smart_ptr& operator=(T* p)
  {
    if (ptr_ != p) {
      T* old = ptr_;
      ptr_ = p;
      if (ptr_) ptr_->ref();
      if (old) old->unref();
    }
    return *this;
  }

  T* ptr() const { return ptr_; }
  T* as_pointer() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  bool operator!() const { return ptr_ == nullptr; }
  bool is_null() const { return ptr_ == nullptr; }

  bool operator==(const T* p) const { return ptr_ == p; }
  bool operator!=(const T* p) const { return ptr_ != p; }
  bool operator==(const vil_smart_ptr& p) const { return ptr_ == p.ptr_; }
  bool operator!=(const vil_smart_ptr& p) const { return ptr_ != p.ptr_; }
  bool operator<(const vil_smart_ptr& p) const { return ptr_ < p.ptr_; }

 private:
  T* ptr_ = nullptr;
};

#endif // vil_smart_ptr_h_
