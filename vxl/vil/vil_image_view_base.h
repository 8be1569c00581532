#ifndef vil_image_view_base_h_
#define vil_image_view_base_h_
// The pixel-type-independent part of an image view: its size, class name, pixel format and
// one-line description, and the reference count used by vil_image_view_base_sptr.

#include <atomic>
#include <iosfwd>
#include <string>
#include <vil/vil_pixel_format.h>
#include <vil/vil_smart_ptr.h>

class vil_image_view_base
{
 public:
  virtual ~vil_image_view_base() = default;

  unsigned ni() const { return ni_; }
  unsigned nj() const { return nj_; }
  unsigned nplanes() const { return nplanes_; }
  //: Number of pixel values, ni * nj * nplanes.
  unsigned long size() const { return static_cast<unsigned long>(ni_) * nj_ * nplanes_; }

  //: Resizes, keeping the number of planes.
  virtual void set_size(unsigned ni, unsigned nj) = 0;
  virtual void set_size(unsigned ni, unsigned nj, unsigned nplanes) = 0;

  //: One-line description: nplanes " planes, each " ni " x " nj.
  virtual void print(std::ostream& os) const;
  virtual std::string is_a() const = 0;
  virtual bool is_class(std::string const& s) const;
  virtual vil_pixel_format pixel_format() const = 0;

  void ref() { ++reference_count_; }
  void unref()
  {
    if (--reference_count_ <= 0) delete this;
  }

 protected:
  vil_image_view_base() = default;
  vil_image_view_base(unsigned ni, unsigned nj, unsigned nplanes) : ni_(ni), nj_(nj), nplanes_(nplanes) {}
  // Copies the size only; a copy starts with no references.
  vil_image_view_base(const vil_image_view_base& b) : ni_(b.ni_), nj_(b.nj_), nplanes_(b.nplanes_) {}
  vil_image_view_base& operator=(const vil_image_view_base& b)
  {
    ni_ = b.ni_;
    nj_ = b.nj_;
    nplanes_ = b.nplanes_;
    return *this;
  }

  unsigned ni_ = 0;
  unsigned nj_ = 0;
  unsigned nplanes_ = 1;

 private:
  std::atomic<int> reference_count_{0};
};

typedef vil_smart_ptr<vil_image_view_base> vil_image_view_base_sptr;

//: The one-line description of the view.
std::ostream& operator<<(std::ostream& os, const vil_image_view_base& view);

#endif // vil_image_view_base_h_
