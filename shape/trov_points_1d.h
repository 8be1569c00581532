#ifndef trov_points_1d_h_
#define trov_points_1d_h_
// trov_points_1d: a set of 1-d points, one value per point; texture vectors travel as 1-d sets
// so that the texture aligners can normalise them through the aligner interface.

#include <vector>

#include "trov_points.h"

class trov_points_1d : public trov_points
{
 public:
  trov_points_1d() = default;
  trov_points_1d(const trov_points_1d&) = default;
  trov_points_1d& operator=(const trov_points_1d&) = default;
  ~trov_points_1d() override;

  //: Copy v (any length).
  void set(const vnl_vector<double>& v) override { v_ = v; }
  int n_points() const override { return static_cast<int>(v_.size()); }
  int n_dims() const override { return 1; }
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
};

#endif // trov_points_1d_h_
