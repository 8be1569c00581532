#ifndef trov_points_2d_h_
#define trov_points_2d_h_
// trov_points_2d: a set of n 2-d points held as one vector of length 2n: all n x values first,
// then all n y values. Point i is (element i, element n + i).

#include <vector>

#include <vgl/vgl_box_2d.h>
#include <vgl/vgl_point_2d.h>

#include "trov_points.h"

class fenk_transform_2d;

class trov_points_2d : public trov_points
{
 public:
  trov_points_2d() = default;
  trov_points_2d(const trov_points_2d&) = default;
  trov_points_2d& operator=(const trov_points_2d&) = default;
  ~trov_points_2d() override;

  //: Copy v; an odd length is a fault of the caller and aborts.
  void set(const vnl_vector<double>& v) override;
  int n_points() const override { return static_cast<int>(v_.size() / 2); }
  int n_dims() const override { return 2; }
  void get_points(std::vector<trov_point>& pts) const override;
  void set_points(const std::vector<trov_point>& pts) override;
  double scale() const override;
  trov_point cog() const override;
  void scale_by(double s) override;
  void translate_by(const trov_point& t) override;
  void bounds(trov_point& lo, trov_point& hi) const override;

  std::string is_a() const override;
  trov_points* clone() const override;
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

  //: Replace the points by those of p (x values first, then y values).
  void set_vgl_points(const std::vector<vgl_point_2d<double>>& p);
  //: Fill p with the points; empty when the vector holds fewer than two values.
  void get_vgl_points(std::vector<vgl_point_2d<double>>& p) const;
  //: Point i; requires 0 <= i < n_points() (not checked).
  vgl_point_2d<double> point(int i) const
  {
    const std::size_t n = v_.size() / 2;
    return vgl_point_2d<double>(v_[i], v_[n + i]);
  }
  //: Smallest box holding every point; an empty box for an empty set.
  vgl_box_2d<double> bounding_box() const;
  //: Replace every point p by T(p).
  void transform_by(const fenk_transform_2d& T);
};

#endif // trov_points_2d_h_
