#ifndef vil_memory_image_h_
#define vil_memory_image_h_
// An image resource held in memory. Images read from files are held this way: get_view() shares
// the decoded pixels, get_copy_view() copies them.

#include <string>
#include <vil/vil_image_resource.h>
#include <vil/vil_image_view_base.h>

class vil_memory_image : public vil_image_resource
{
 public:
  //: New pixels of the given size and scalar format (byte, sbyte, 16- and 32-bit integers, float,
  //  double, bool; any other format gives an empty image).
  vil_memory_image(unsigned ni, unsigned nj, unsigned nplanes, vil_pixel_format format);
  //: Shares the pixels of view; file_format names the file they came from ("" for none).
  explicit vil_memory_image(const vil_image_view_base& view, const std::string& file_format = "");

  unsigned nplanes() const override { return view_->nplanes(); }
  unsigned ni() const override { return view_->ni(); }
  unsigned nj() const override { return view_->nj(); }
  vil_pixel_format pixel_format() const override { return view_->pixel_format(); }

  vil_image_view_base_sptr get_copy_view(unsigned i0, unsigned n_i, unsigned j0, unsigned n_j) const override;
  vil_image_view_base_sptr get_view(unsigned i0, unsigned n_i, unsigned j0, unsigned n_j) const override;
  bool put_view(const vil_image_view_base& view, unsigned i0 = 0, unsigned j0 = 0) override;

  //: Answers vil_property_memory only; "pixel_size", "offset" and the rest are absent.
  bool get_property(char const* tag, void* property_value = nullptr) const override;
  char const* file_format() const override { return file_format_.empty() ? nullptr : file_format_.c_str(); }

 private:
  vil_image_view_base_sptr view_;
  std::string file_format_;
};

//: A memory resource sharing the pixels of view.
vil_image_resource_sptr vil_new_image_resource_of_view(const vil_image_view_base& view);

//: A memory resource with new pixels.
vil_image_resource_sptr vil_new_image_resource(unsigned ni, unsigned nj, unsigned nplanes, vil_pixel_format format);

#endif // vil_memory_image_h_
