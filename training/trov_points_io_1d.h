#ifndef trov_points_io_1d_h_
#define trov_points_io_1d_h_
//:
// \file
// \brief Reader and writer of 1-d points files: the number of points n, then n values (one per
// line when written; any white space when read).

#include <iosfwd>
#include <string>
#include <vector>

#include <trov_points_1d.h>
#include "trov_points_io.h"

class trov_points_io_1d : public trov_points_io
{
 public:
  trov_points_io_1d();
  trov_points_io_1d(const trov_points_io_1d&) = default;
  trov_points_io_1d& operator=(const trov_points_io_1d&) = default;
  ~trov_points_io_1d() override;

  trov_points& points() override { return points_; }
  std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() const override { return present_; }
  trov_points& missing_points() override { return missing_points_; }

  //: Reads a 1-d points file; on failure (the file is not a regular file - a device or a FIFO is
  //  never opened - or cannot be opened, the count is not a
  //  non-negative integer, a value is missing or not a number) a message goes to the error stream,
  //  the result is false and the points held before are kept unchanged. Memory that runs out gives
  //  std::bad_alloc, the points held before likewise unchanged.
  bool loadPoints(const std::string& path) override;
  bool savePoints(const trov_points& points, const std::string& path) override;

  std::string is_a() const override;
  trov_points_io* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  trov_points_1d points_;
  trov_points_1d missing_points_;
  std::vector<bool> flags_;
  bool present_ = true;
};

#endif // trov_points_io_1d_h_
