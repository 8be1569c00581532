#ifndef fenk_gaussian_pyramid_builder_2d_h_
#define fenk_gaussian_pyramid_builder_2d_h_
// Builds gaussian pyramids of 2-d images: each level smoothed and half the size of the
// one below, its transform keeping world points in place. Instantiated for vxl_byte.

#include <iosfwd>
#include <string>
#include <vxl_config.h>
#include "fenk_image_2d_of.h"
#include "fenk_image_pyramid_builder.h"

template <class T>
class fenk_gaussian_pyramid_builder_2d : public fenk_image_pyramid_builder
{
 public:
  //: At most 99 levels, 5-tap filter, coarsest level at least 5 x 5.
  fenk_gaussian_pyramid_builder_2d() = default;
  ~fenk_gaussian_pyramid_builder_2d() override;

  fenk_image_pyramid* new_image_pyramid() const override;

  //: Largest number of levels (>= 1, aborts otherwise).
  void setMaxLevels(int max_l) override;
  int max_levels() const override { return max_levels_; }

  //: Level 0 shares the image's pixels (image must be a fenk_image_2d_of<T>);
  //  levels are reused when the pyramid already holds images of this class.
  void build(fenk_image_pyramid& image_pyr, const fenk_image& image) const override;

  //: Adds the missing levels on top of the existing ones (level 0 must exist).
  void extend(fenk_image_pyramid& image_pyr) const override;

  //: 2.
  double scale_step() const override { return 2.0; }

  std::string is_a() const override;
  bool is_class(const std::string& name) const override;
  fenk_image_pyramid_builder* clone() const override;
  //: Writes nothing.
  void print_summary(std::ostream& os) const override;
  short version_no() const { return 2; }
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

  //: Bounds of the coarsest level: a level k is built while ni/2^k >= min_x_size and
  //  nj/2^k >= min_y_size.
  virtual void set_min_size(int min_x_size, int min_y_size);
  int min_x_size() const { return min_x_size_; }
  int min_y_size() const { return min_y_size_; }

  //: Width of the smoothing filter (3 or 5; other values abort in gauss_reduce).
  unsigned filter_width() const { return filter_width_; }
  void set_filter_width(unsigned w) { filter_width_ = w; }

  //: Smooth and subsample src into dest ((ni+1)/2 x (nj+1)/2); dest's transform becomes
  //  the halving after src's transform.
  void gauss_reduce(const fenk_image_2d_of<T>& src, fenk_image_2d_of<T>& dest) const;

  //: Make the pyramid hold n_levels images of this class, keeping those it already has.
  void check_pyr(fenk_image_pyramid& im_pyr, int n_levels) const;

 private:
  int n_levels_for(unsigned ni, unsigned nj) const;
  int n_levels_for_extend(unsigned ni, unsigned nj) const;
  [[noreturn]] void wrong_level_class(const fenk_image* level) const;

  int max_levels_ = 99;
  mutable fenk_image_2d_of<T> work_im_;
  unsigned filter_width_ = 5;
  int min_x_size_ = 5;
  int min_y_size_ = 5;
};

extern template class fenk_gaussian_pyramid_builder_2d<vxl_byte>;

#endif // fenk_gaussian_pyramid_builder_2d_h_
