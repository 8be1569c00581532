#ifndef trov_normals_from_parts_2d_h_
#define trov_normals_from_parts_2d_h_
//:
// \file
// \brief trov_normals_from_parts_2d: the direction of each point is the normal of the outline of
// the part it belongs to, taken from the point's two neighbours along that part. It also records
// per point whether it is searched along its normal only, in the whole plane, or not at all.

#include <iosfwd>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>

#include <trov_parts.h>

#include "trov_compute_dir.h"

class trov_normals_from_parts_2d : public trov_compute_dir
{
 public:
  //: How a point is searched: not at all (in no part), along its normal (met once, in an outline
  //  part), in the plane (met in more than one part, or in a set-of-points part). The value is
  //  the code stored in records.
  enum search_type : int { no_search = 0, search_1d = 1, search_2d = 2 };

  //: Empty tables, no parts.
  trov_normals_from_parts_2d() = default;
  ~trov_normals_from_parts_2d() override;

  //: Stores a copy of the parts and empties the tables; they are built by the first compute_dirs,
  //  for the number of points given there. The count of points in no part keeps its value until
  //  then. No part prints
  //  "WARNING: trov_normals_from_parts_2d: Empty parts supplied!!!".
  void set_parts(const trov_parts& parts);

  //: Stores the parts and builds the tables for n points at once. A part index above n - 1 prints
  //  "trov_normals_from_parts_2d::set Parts refers to index I which is higher than n-1" and
  //  aborts; no part gives the warning of set_parts.
  void set(const trov_parts& parts, int n);

  //: dirs := one unit direction per table entry, in point order (built first from pending parts).
  //  A point with two neighbours gets the bisector of its corner, with one the normal of its
  //  segment (the segment turned a quarter turn counter-clockwise), with none (1, 0, 0, 0).
  //  Fewer points than table entries is misuse: message and abort.
  void compute_dirs(std::vector<trov_point>& dirs, const std::vector<trov_point>& points) override;

  //: Per point: its search type.
  const std::vector<search_type>& search_types() const { return search_type_; }
  //: Per point: the index of the point before it along its part, -1 for none.
  const std::vector<int>& prev_neighbours() const { return prev_; }
  //: Per point: the index of the point after it along its part, -1 for none.
  const std::vector<int>& next_neighbours() const { return next_; }
  //: The number of points in no part.
  int n_no_part() const { return n_no_part_; }
  //: The parts waiting for the tables to be built (none once they are built).
  const trov_parts& parts() const { return parts_; }

  //: "trov_normals_from_parts_2d".
  std::string is_a() const override;
  trov_compute_dir* clone() const override;
  //: A line end, then per point: i, ")  ", "No Search ", "Search 1D " or "Search 2D ",
  //  "Neighbours: ", the previous index, ",", the next index and a line end.
  void print_summary(std::ostream& os) const override;
  //: short 2; previous and next neighbours as std::vector<int> records; the search types as a
  //  vector record of ints one by one (flag false); int number of points in no part; the parts.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads versions 1 (no parts) and 2. Another version prints
  //  "trov_normals_from_parts_2d::b_read() Unexpected version number N"; tables that disagree
  //  (lengths, neighbours outside -1 .. n-1, search types outside 0 .. 2, a count of points in no
  //  part that is not the count of search type 0, or a negative count with empty tables, which
  //  set_parts leaves behind with the count of the tables before) print an "I/O ERROR: " message.
  //  Either puts the
  //  stream into its bad state and leaves the computer as it was.
  void b_read(vsl_b_istream& bfs) override;
  short version_no() const { return 2; }

 private:
  //: The tables for n points from the stored parts, which are then emptied. Part indices that
  //  are negative or not below n are skipped with a warning.
  void build_neighbours(int n);

  std::vector<search_type> search_type_;
  std::vector<int> prev_;
  std::vector<int> next_;
  int n_no_part_ = 0;
  trov_parts parts_;
};

//: A search type as the int of its record.
void vsl_b_write(vsl_b_ostream& bfs, trov_normals_from_parts_2d::search_type t);
//: An int read into a search type (not checked here; the computer's reader checks the range).
void vsl_b_read(vsl_b_istream& bfs, trov_normals_from_parts_2d::search_type& t);

#endif // trov_normals_from_parts_2d_h_
