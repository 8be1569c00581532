#ifndef fenk_image_pyramid_h_
#define fenk_image_pyramid_h_
// One image with transform per resolution level, level 0 the finest.

#include <iosfwd>
#include <vector>
#include "fenk_image.h"

class fenk_image_pyramid
{
 public:
  //: No levels, base pixel width 1, scale step 2.
  fenk_image_pyramid() = default;
  //: Clones every level image of the other (clones share their pixels).
  fenk_image_pyramid(const fenk_image_pyramid& that);
  fenk_image_pyramid& operator=(const fenk_image_pyramid& that);
  virtual ~fenk_image_pyramid();

  int lo() const { return 0; }
  //: Number of levels - 1 (-1 when empty).
  int hi() const { return int(image_.size()) - 1; }
  int n_levels() const { return int(image_.size()); }

  //: Image at level L, lo() <= L <= hi() (aborts otherwise).
  fenk_image& operator()(int L);
  const fenk_image& operator()(int L) const;

  //: World width of a pixel at level 0.
  double base_pixel_width() const { return base_pixel_width_; }
  //: Ratio of the pixel widths of successive levels.
  double scale_step() const { return scale_step_; }
  void set_widths(double base_pixel_width, double scale_step);

  //: The level images (owned), through which builders add and remove levels.
  std::vector<fenk_image*>& data() { return image_; }
  const std::vector<fenk_image*>& data() const { return image_; }

  //: Unless there are already n > 0 levels whose level 0 is of the prototype's class,
  //  replace every level by n clones of the prototype (n >= 0).
  void resize(int n, const fenk_image& prototype);

  void print_summary(std::ostream& os) const;
  void print_all(std::ostream& os) const;

 private:
  void deleteImages();
  void check_level(int L, const char* where) const;

  std::vector<fenk_image*> image_;
  double base_pixel_width_ = 1.0;
  double scale_step_ = 2.0;
};

std::ostream& operator<<(std::ostream& os, const fenk_image_pyramid& p);
std::ostream& operator<<(std::ostream& os, const fenk_image_pyramid* p);
void vsl_print_summary(std::ostream& os, const fenk_image_pyramid& p);
void vsl_print_summary(std::ostream& os, const fenk_image_pyramid* p);

#endif // fenk_image_pyramid_h_
