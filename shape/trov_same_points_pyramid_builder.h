#ifndef trov_same_points_pyramid_builder_h_
#define trov_same_points_pyramid_builder_h_
// trov_same_points_pyramid_builder: puts the same points on every level, so that all levels of a
// model share one point layout.

#include "trov_points_pyramid_builder.h"

class trov_same_points_pyramid_builder : public trov_points_pyramid_builder
{
 public:
  //: 5 levels.
  trov_same_points_pyramid_builder() = default;
  ~trov_same_points_pyramid_builder() override;

  void set_n_levels(int n) { n_levels_ = n; }
  int n_levels() const override { return n_levels_; }
  //: True.
  bool same_on_all_levels() const override { return true; }
  //: One clone of points on every level (a shared pyramid); no levels when n_levels() < 1.
  void build(trov_points_pyramid& pyramid, const trov_points& points) const override;
  //: out takes a copy of the coordinates of in; the level is not used.
  void coarser_points(trov_points& out, const trov_points& in, int level) const override;
  //: out takes a copy of the coordinates of in; the level is not used.
  void finer_points(trov_points& out, const trov_points& in, int level) const override;

  std::string is_a() const override;
  trov_points_pyramid_builder* clone() const override;
  //: "N.Levels: " and the number of levels, with no line end.
  void print_summary(std::ostream& os) const override;
  //: short 1, int number of levels.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Version 1 only (another version is reported and puts the stream into its bad state). A
  //  stored number of levels outside 0..max_levels puts the stream into its bad state and leaves
  //  the builder as it was.
  void b_read(vsl_b_istream& bfs) override;
  short version_no() const { return 1; }

  //: Largest number of levels a stored record may give.
  static const int max_levels = 1024;

 private:
  int n_levels_ = 5;
};

#endif // trov_same_points_pyramid_builder_h_
