#ifndef fenk_image_2d_h_
#define fenk_image_2d_h_
// 2-d image with a world-to-image transform; the pixels belong to the derived class.

#include <string>
#include <vector>
#include "fenk_image.h"
#include "fenk_transform_2d.h"

class vil_image_view_base;

class fenk_image_2d : public fenk_image
{
 public:
  //: Identity transform.
  fenk_image_2d() = default;
  explicit fenk_image_2d(const fenk_transform_2d& w2i) : world2im_(w2i) {}
  fenk_image_2d(const fenk_image_2d&) = default;
  fenk_image_2d& operator=(const fenk_image_2d&) = default;
  ~fenk_image_2d() override;

  //: 2.
  unsigned n_dims() const override { return 2; }
  //: (ni, nj) of the view.
  std::vector<unsigned> image_size() const override;
  //: World box spanned by the centres of the four corner pixels.
  void world_bounds(std::vector<double>& b_lo, std::vector<double>& b_hi) const override;

  std::string is_a() const override;
  bool is_class(const std::string& name) const override;

  //: The image view, untyped.
  virtual const vil_image_view_base& image_base() const = 0;

  //: World-to-image transform.
  fenk_transform_2d& world_to_image() { return world2im_; }
  const fenk_transform_2d& world_to_image() const { return world2im_; }

 protected:
  fenk_transform_2d world2im_;
};

#endif // fenk_image_2d_h_
