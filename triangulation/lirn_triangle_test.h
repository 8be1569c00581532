#ifndef lirn_triangle_test_h_
#define lirn_triangle_test_h_
// lirn_triangle_test: a point-in-triangle test prepared once per triangle (points in a fixed
// orientation, edge vectors and a slightly grown bounding box), so that each query costs a box
// test and at most three cross products. Also the rasterisation of one triangle into a byte mask
// and the searches of a list of tests.

#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

class lirn_triangle_test
{
 public:
  //: The triangle (0,0), (0,0), (0,0).
  lirn_triangle_test() = default;
  //: Stores p1, p2, p3, or p1, p3, p2 when (p2 - p1) x (p3 - p1) > 0, so that the stored points
  //  A, B, C have (B - A) x (C - A) <= 0.
  lirn_triangle_test(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                     const vgl_point_2d<double>& p3);
  void set(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2, const vgl_point_2d<double>& p3);

  //: True when (x, y) lies in the triangle; points on an edge or at a vertex are inside.
  bool inside(double x, double y) const
  {
    if (x < min_x_ || y < min_y_ || x > max_x_ || y > max_y_)
      return false;
    if (ab_.x() * (y - a_.y()) - ab_.y() * (x - a_.x()) > 0)
      return false;
    if (bc_.x() * (y - b_.y()) - bc_.y() * (x - b_.x()) > 0)
      return false;
    if (ca_.x() * (y - c_.y()) - ca_.y() * (x - c_.x()) > 0)
      return false;
    return true;
  }

  const vgl_point_2d<double>& a() const { return a_; }
  const vgl_point_2d<double>& b() const { return b_; }
  const vgl_point_2d<double>& c() const { return c_; }
  //: The bounding box of the three points, grown by 0.0001 on every side.
  double min_x() const { return min_x_; }
  double min_y() const { return min_y_; }
  double max_x() const { return max_x_; }
  double max_y() const { return max_y_; }

 private:
  vgl_point_2d<double> a_, b_, c_;
  vgl_vector_2d<double> ab_, bc_, ca_;
  double min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
};

//: Sets to value every pixel (i, j) of plane 0 of mask whose point (i, j) lies in the triangle
//  p1, p2, p3. Only the pixels in the triangle's grown box and in the mask are visited; a
//  triangle with a point that is not finite sets nothing.
void lirn_fill_triangle(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                        const vgl_point_2d<double>& p3, vil_image_view<vxl_byte>& mask, vxl_byte value);

//: Index of the first test that holds at (x, y); -1 when none does.
int lirn_find_triangle(double x, double y, const std::vector<lirn_triangle_test>& tests);
//: Index of the triangle whose centroid is nearest to (x, y) (the first of equally near ones);
//  -1 for an empty list.
int lirn_nearest_triangle(double x, double y, const std::vector<lirn_triangle_test>& tests);

#endif // lirn_triangle_test_h_
