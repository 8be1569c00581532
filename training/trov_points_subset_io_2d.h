#ifndef trov_points_subset_io_2d_h_
#define trov_points_subset_io_2d_h_
//:
// \file
// \brief Reader of 2-d points files that keeps only a chosen list of points, in the list's order.

#include <vector>
#include "trov_points_io_2d.h"

class trov_points_subset_io_2d : public trov_points_io_2d
{
 public:
  //: Empty subset: every point is kept.
  trov_points_subset_io_2d() = default;
  //: Keeps the points whose indices the subset lists, in that order.
  explicit trov_points_subset_io_2d(const std::vector<unsigned>& subset) : subset_(subset) {}
  trov_points_subset_io_2d(const trov_points_subset_io_2d&) = default;
  trov_points_subset_io_2d& operator=(const trov_points_subset_io_2d&) = default;
  ~trov_points_subset_io_2d() override;

  //: Reads the whole file, then keeps the subset's points. An index not below the number of points
  //  in the file gives false with a message (the points then stay as read, unselected). Memory
  //  that runs out gives std::bad_alloc with the points held before.
  bool loadPoints(const std::string& path) override;

  const std::vector<unsigned>& subset() const { return subset_; }
  void set_subset(const std::vector<unsigned>& subset) { subset_ = subset; }

  std::string is_a() const override;
  trov_points_io* clone() const override;
  //: "Subset: " and the summary of the index list.
  void print_summary(std::ostream& os) const override;
  short version_no() const { return 1; }
  //: Version 1, the record of the 2-d reader, the subset.
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  std::vector<unsigned> subset_;
};

#endif // trov_points_subset_io_2d_h_
