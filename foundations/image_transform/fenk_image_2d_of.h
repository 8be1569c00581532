#ifndef fenk_image_2d_of_h_
#define fenk_image_2d_of_h_
// 2-d image of pixels of type T (vxl_byte, float, or double for computed images such as
// resampled grids) with a world-to-image transform.
// Copies share the pixels (VXL view semantics); deep_copy duplicates them.

#include <iosfwd>
#include <string>
#include <vil/vil_image_view.h>
#include <vxl_config.h>
#include "fenk_image_2d.h"

template <class T>
class fenk_image_2d_of : public fenk_image_2d
{
 public:
  //: Empty view, identity transform.
  fenk_image_2d_of() = default;
  //: New ni x nj view with nplanes planes stored plane after plane; identity transform.
  fenk_image_2d_of(unsigned ni, unsigned nj, unsigned nplanes = 1);
  //: Shares the view's pixels, copies the transform.
  fenk_image_2d_of(const vil_image_view<T>& view, const fenk_transform_2d& w2i);
  fenk_image_2d_of(const fenk_image_2d_of&) = default;
  fenk_image_2d_of& operator=(const fenk_image_2d_of&) = default;
  ~fenk_image_2d_of() override;

  //: Resize the view to ni x nj (planes kept; negative sizes count as 0) and set the
  //  transform to the translation by (-i0, -j0), so that world (i0, j0) is pixel (0, 0).
  void set_valid_region(int i0, int ni, int j0, int nj);

  //: Copy the transform and a deep copy of the source's pixels.
  void deep_copy(const fenk_image_2d_of& src);

  vil_image_view<T>& image() { return image_; }
  const vil_image_view<T>& image() const { return image_; }

  const vil_image_view_base& image_base() const override { return image_; }

  //: Same view of the same pixels and equal transforms; false for another class.
  bool equals(const fenk_image& other) const override;
  std::string is_a() const override;
  bool is_class(const std::string& name) const override;
  fenk_image* clone() const override;
  void print_summary(std::ostream& os) const override;
  void print_all(std::ostream& os) const override;
  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  vil_image_view<T> image_;
};

extern template class fenk_image_2d_of<vxl_byte>;
extern template class fenk_image_2d_of<float>;
extern template class fenk_image_2d_of<double>;

#endif // fenk_image_2d_of_h_
