#ifndef vil_image_resource_h_
#define vil_image_resource_h_
// An image source (a file that has been read, an image in memory): its size, pixel format,
// views of its pixels and its properties.

#include <atomic>
#include <vil/vil_image_view_base.h>
#include <vil/vil_pixel_format.h>
#include <vil/vil_smart_ptr.h>

class vil_image_resource
{
 public:
  virtual ~vil_image_resource() = default;

  virtual unsigned nplanes() const = 0;
  virtual unsigned ni() const = 0;
  virtual unsigned nj() const = 0;
  //: Format of one component of a pixel (VIL_PIXEL_FORMAT_BYTE for an 8-bit colour image).
  virtual vil_pixel_format pixel_format() const = 0;

  //: A view of the window of n_i x n_j pixels at (i0, j0) in memory of its own; null when the
  //  window is not inside the image.
  virtual vil_image_view_base_sptr get_copy_view(unsigned i0, unsigned n_i, unsigned j0, unsigned n_j) const = 0;
  vil_image_view_base_sptr get_copy_view() const { return get_copy_view(0, ni(), 0, nj()); }

  //: A view of the window; it may share the resource's own pixels. Null when the window is not
  //  inside the image.
  virtual vil_image_view_base_sptr get_view(unsigned i0, unsigned n_i, unsigned j0, unsigned n_j) const
  {
    return get_copy_view(i0, n_i, j0, n_j);
  }
  //: A view of the whole image.
  vil_image_view_base_sptr get_view() const { return get_view(0, ni(), 0, nj()); }

  //: Writes view into the image at (i0, j0); false when it does not fit or its type differs.
  virtual bool put_view(const vil_image_view_base& view, unsigned i0 = 0, unsigned j0 = 0) = 0;

  //: Asks for a property (vil_property.h); false when the resource does not know it, in which case
  //  *property_value is left untouched.
  virtual bool get_property(char const* tag, void* property_value = nullptr) const = 0;

  //: Tag of the file format the image came from ("png", "jpeg", ...), or null.
  virtual char const* file_format() const { return nullptr; }

  void ref() { ++reference_count_; }
  void unref()
  {
    if (--reference_count_ <= 0) delete this;
  }

 protected:
  vil_image_resource() = default;
  vil_image_resource(const vil_image_resource&) {}
  vil_image_resource& operator=(const vil_image_resource&) { return *this; }

 private:
  std::atomic<int> reference_count_{0};
};

typedef vil_smart_ptr<vil_image_resource> vil_image_resource_sptr;

#endif // vil_image_resource_h_
